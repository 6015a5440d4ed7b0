// The VRI CDU page: the CDU as a picture with a hotspot on every key, the slot lines of its
// 71 entries in their groups, its ident and its preset group.
#pragma once

#include "vri/ui/panel_page.h"
#include "vri/ui/preset_group.h"

#include <memory>
#include <vector>

class QLineEdit;

namespace mervo::vri {

class CduPage : public PanelPage, public PresetHost {
    Q_OBJECT
public:
    explicit CduPage(QWidget* parent = nullptr);
    ~CduPage() override;

    // The header button: rebuilds the preset list and enters the page as one operation.
    bool enterFromHeader();
    // Entering the page (GotoCDU); false when the CDU is disabled.
    bool GotoCDU();
    // The header Save; false when the file was not written (the edits are kept).
    bool save();

    PresetGroups* presets() const { return presets_.get(); }
    QLineEdit* identBox() const { return ident_; }
    Hotspot* hotspot(const std::string& name) const;

    // PanelLabelTarget
    PanelBlock currentBlock() override { return {kCdu, 1}; }
    void markChanged(std::optional<PanelBlock> block) override;
    // PresetHost
    void markChanged(int block, int mode) override { markChanged(PanelBlock{block, mode}); }
    void clearChanges() override;
    void refreshSlots() override;
    void recomputeSwitcherLock(int) override {}
    bool saveAircraftConfig() override;
    // MenuLoaderHost: a menu rebuild outside the page's own entry reloads the file.
    void reloadPanelAssignments(MenuPage page) override;

protected:
    int menuType() const override { return vriConfig().panelType; }
    MenuPage menuPage() const override { return MenuPage::Cdu; }
    Slot& slotOf(const SlotLineLabel& l) override;
    SlotLineLabel* lineOf(Hotspot* h, size_t slot) override;
    Hotspot* hotspotOf(SlotLineLabel* l) override;
    bool hotspotActive(Hotspot*) override { return true; }
    void resetPresetLists() override;

private:
    void loadConfig();
    // Clear changes without painting the lines.
    void clearMarks();
    std::unique_ptr<PresetGroups> presets_;
    std::vector<Hotspot*> hotspots_;
    std::vector<SlotLineLabel*> byIndex_; // by CDU entry
    QLineEdit* ident_ = nullptr;
};

} // namespace mervo::vri
