// The VRI MCP page: the MCP Combo of the panel type in force as a picture with a hotspot on
// every control, the block jumps, and per block the mode tabs, the mode-3 box and the slot
// lines of each mode with their ident and preset group; the RADIOS block below the USER
// block. Laid out from vri/panel_layout.h; the slots are vriConfig()'s.
#pragma once

#include "vri/ui/panel_page.h"
#include "vri/ui/preset_group.h"

#include <array>
#include <map>
#include <memory>
#include <set>

class QCheckBox;
class QLineEdit;
class QStackedWidget;
class QTabBar;

namespace mervo {
class PictureButton;
}

namespace mervo::vri {

class McpPage : public PanelPage, public PresetHost {
    Q_OBJECT
public:
    explicit McpPage(QWidget* parent = nullptr);
    ~McpPage() override;

    // The header button: rebuilds the preset lists and enters the page as one operation.
    bool enterFromHeader();
    // Entering the page (GotoVRI); false when the MCP is disabled or has no type.
    bool GotoVRI();
    // The header Save (Ctrl: Propagate) while this page is current; false when the file was
    // not written (the edits are kept).
    bool save(bool ctrl);

    int type() const { return type_; }
    int block() const { return block_; }
    int mode() const { return modes_[size_t(block_ - 1)]; }
    // Block jumps and mode tabs, as their clicks do.
    void showBlock(int block);
    void selectMode(int mode);
    void setMode3Enabled(int block, bool on);
    bool switchersLocked() const { return locked_; }
    void setSwitchersLocked(bool locked);
    // Slots to lines, after a load or anything else that changed them underneath.
    void refreshSlots() override;
    void adaptToPanelType(bool repaint = true);

    PresetGroups* presets() const;
    Hotspot* hotspot(const std::string& name) const;
    QTabBar* modeTabs(int block) const { return tabs_[size_t(block - 1)]; }
    QCheckBox* mode3Box(int block) const { return mode3_[size_t(block - 1)]; }
    // nullptr until the block and mode were first shown.
    QLineEdit* identBox(int block, int mode) const;

    // PanelLabelTarget
    PanelBlock currentBlock() override { return {block_, mode()}; }
    void markChanged(std::optional<PanelBlock> block) override;
    // PresetHost
    void markChanged(int block, int mode) override { markChanged(PanelBlock{block, mode}); }
    void clearChanges() override;
    void recomputeSwitcherLock(int mode) override;
    bool saveAircraftConfig() override;
    // MenuLoaderHost: a menu rebuild outside the page's own entry reloads the file.
    void reloadPanelAssignments(MenuPage page) override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    int menuType() const override { return type_; }
    MenuPage menuPage() const override { return MenuPage::Mcp; }
    Slot& slotOf(const SlotLineLabel& l) override;
    SlotLineLabel* lineOf(Hotspot* h, size_t slot) override;
    Hotspot* hotspotOf(SlotLineLabel* l) override;
    bool hotspotActive(Hotspot* h) override;
    void resetPresetLists() override;

private:
    struct FamilyWidgets;
    void ensureBuilt(int type);
    void ensureBlock(int block);
    void ensureMode(int block, int mode);
    QWidget* buildPicture(int type, int block);
    QWidget* buildBlock(Family f, int block, QWidget* parent);
    void buildModePage(Family f, int block, int mode);
    QWidget* buildGroups(Family f, int type, int block, int mode, QWidget* parent);
    QWidget* buildRadios(Family f, QWidget* parent);
    FamilyWidgets& fam() const;
    void ensureLines(int block, int mode);
    void ensurePicture(int type, int block);
    void adaptLine(SlotLineLabel* l);
    void loadConfig();
    void recomputeLockAfterLoad();
    void showModeTabs();
    std::string moduleName() const;

    int type_ = 0;
    int block_ = 1;
    std::array<int, 3> modes_ = {1, 1, 1};
    bool locked_ = true;

    QStackedWidget* pictures_ = nullptr;
    QStackedWidget* blocks_ = nullptr;
    std::array<QTabBar*, 3> tabs_{};
    std::array<QCheckBox*, 3> mode3_{};
    std::map<std::pair<int, int>, int> pictureIndex_; // (type, block) -> page
    std::map<int, std::vector<Hotspot*>> hotspots_;   // by type
    std::map<int, std::vector<PictureButton*>> jumps_;
    std::set<PictureButton*> touchedJumps_; // since their last reset
    std::array<std::unique_ptr<FamilyWidgets>, 2> families_;
};

} // namespace mervo::vri
