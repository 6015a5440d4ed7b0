// The preset group of one block and mode of a panel page (or of the RADIOS block or the CDU):
// a list whose first entry is "-- Presets --" and the buttons New, Save, Rename and Delete.
// The page owns the groups through one PresetGroups per page and answers them as PresetHost.
#pragma once

#include "vri/presets.h"

#include <QGroupBox>

#include <set>
#include <utility>
#include <vector>

class QComboBox;
class QPushButton;

namespace mervo::vri {

// What a preset group needs from the page it sits on.
class PresetHost {
public:
    virtual ~PresetHost() = default;
    // Some slot of the block and mode changed (the page's "Mark changed").
    virtual void markChanged(int block, int mode) = 0;
    // Every change mark cleared, header Save and Revert disabled (the page's "Clear changes").
    virtual void clearChanges() = 0;
    // The slots changed underneath the page (a preset applied, a configuration reloaded).
    virtual void refreshSlots() = 0;
    // The mode-switcher lock recomputed from the USER slots of a mode after a preset applied.
    virtual void recomputeSwitcherLock(int mode) = 0;
    // Saves the aircraft configuration and reads it back, after a preset's Save or Rename, and
    // asks the framework to reload as the header Save does. False when the file could not be
    // written: the page's edits stay.
    virtual bool saveAircraftConfig() = 0;
};

class PresetGroup : public QGroupBox {
    Q_OBJECT
public:
    // block 1..4 (RADIOS: mode 1) or 9 for the CDU; mode 1..3.
    PresetGroup(int block, int mode, QWidget* parent = nullptr);

    int block() const { return block_; }
    int mode() const { return mode_; }
    QComboBox* list() const { return list_; }
    QPushButton* newButton() const { return new_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* renameButton() const { return rename_; }
    QPushButton* deleteButton() const { return delete_; }

    // The block's modified mark: something changed while a preset was selected here.
    bool modified() const { return modified_; }
    void setModified(bool m) { modified_ = m; }
    // "1_2" (block, mode) or "CDU": the default names of the group and its widgets end with it.
    QString suffix() const;

private:
    bool modified_ = false;
    int block_;
    int mode_;
    QComboBox* list_ = nullptr;
    QPushButton* new_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* rename_ = nullptr;
    QPushButton* delete_ = nullptr;
};

// All preset groups of one page. The page creates its groups, adds them here and forwards
// the events below; lists and buttons follow the preset rules from here on. A group may be
// added at any time: it takes the current lists and activity.
class PresetGroups {
public:
    explicit PresetGroups(PresetHost& host) : host_(host) {}

    void add(PresetGroup* group);
    // panel: the panel type 1..3, or 4 for the CDU page.
    void rebuildLists(int panel);
    // Every list shows "-- Presets --"; Save, Rename and Delete disabled.
    void resetLists();
    // Part of the page's "Mark changed": true when a preset is selected at that block and mode
    // (its Save button is then enabled).
    bool markModified(int block, int mode);
    // Part of the page's "Clear changes".
    void clearModified();
    // The block and mode's mode-3 box or activity: New (and the list) enabled or not.
    void setActive(int block, int mode, bool active);

    int panel() const { return panel_; }
    const PresetLists& lists() const { return lists_; }

private:
    // The panel value of a group: 4 for the CDU, else the page's panel type.
    int panelOf(const PresetGroup* g) const { return g->block() == kCdu ? kCduPanel : panel_; }
    std::optional<std::filesystem::path> selectedFile(const PresetGroup* g) const;
    void fillList(PresetGroup* g);
    void activate(PresetGroup* g, bool active);
    void apply(PresetGroup* g);
    void onNew(PresetGroup* g);
    void onSave(PresetGroup* g);
    void onRename(PresetGroup* g);
    void onDelete(PresetGroup* g);
    // Writes the selected or a new preset and selects it; false when nothing was written.
    bool write(PresetGroup* g, const std::filesystem::path& file, const std::string& name);

    PresetHost& host_;
    std::vector<PresetGroup*> groups_;
    int panel_ = 0;
    PresetLists lists_;
    std::set<std::pair<int, int>> inactive_; // block, mode
};

} // namespace mervo::vri
