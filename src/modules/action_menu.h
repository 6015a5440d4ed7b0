// The action menu shared by the joystick, MCP and CDU pages, built as data; the GUI renders
// it. Choosing an entry changes the page's target slot through the interfaces below.
#pragma once

#include "state/folders.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mervo {

struct MenuEntry {
    enum class Kind { Item, Separator, Submenu };
    enum class Role {
        None,
        Function, // payload: the action string
        CopyUnshifted,
        CopyShifted,
        CreateAlternative,
        Shift,
        RecordKey,
        SetControl,
        SetMacro,
        DoNothing,
        Remove,
        EditFile, // payload: the file's full path (also the entry's hint)
        Title,
    };
    Kind kind = Kind::Item;
    std::string caption;
    int icon = -1; // image of the menu's image list; -1 none
    bool enabled = true;
    Role role = Role::None;
    std::string payload;
    std::vector<MenuEntry> children;

    bool operator==(const MenuEntry&) const = default;

    static MenuEntry separator() {
        return MenuEntry{Kind::Separator, {}, -1, true, Role::None, {}, {}};
    }
};

enum class MenuPage { Other, Joystick, Mcp, Cdu };

inline constexpr const char* kCopyUnshifted = "Copy Unshifted \"On Press\" action";
inline constexpr const char* kCopyShifted = "Copy Shifted \"On Press\" action";
inline constexpr const char* kCreateAlternative = "Create alternative of \"On Press\" action";
inline constexpr const char* kRecordKeypress = "Record keypress";
inline constexpr const char* kSetFsxControl = "Set FSX Control";
inline constexpr const char* kSetFsuipcMacro = "Set FSUIPC Macro";
inline constexpr const char* kRemoveAssignment = "Remove assignment";

struct ActionMenu {
    std::vector<MenuEntry> entries;
    bool operator==(const ActionMenu&) const = default;
    int functionCount() const;
    // Finds the first entry (depth first) with this caption.
    const MenuEntry* find(const std::string& caption) const;
};

struct MenuContext {
    MenuPage page = MenuPage::Other;
    std::string moduleName; // empty: placeholder selected
    bool developer = false;
    bool startupDone = true;
};

// The pieces of the rebuild that belong to the pages.
class MenuLoaderHost {
public:
    virtual ~MenuLoaderHost() = default;
    virtual void reloadPanelAssignments(MenuPage /*page*/) {}
    virtual void refreshModuleHeader() {}
};

// A built menu and what it was built from (the page kind, the module, the developer switch and
// the size and time of every file read), so that entering a page again need not read and scan
// every library.
struct ActionMenuCache {
    std::string sources;
    std::vector<MenuEntry> built;
    bool unchanged = false; // the last call left the menu exactly as it was
};

// Rebuilds `menu` for the module and page; false (menu untouched) while start-up is unfinished
// or no module is selected. With a cache, a menu built from the same files is copied from it.
bool aircraftMenuLoader(const Folders& f, const MenuContext& ctx, ActionMenu& menu,
                        MenuLoaderHost* host = nullptr, ActionMenuCache* cache = nullptr);

// Joystick grid column click: enables the copy entries for column `column` (1..9).
void setCopyEntriesEnabled(ActionMenu& menu, int column);
// Panel pages: a disabled title and separator at the top, replacing the previous pair.
void setPanelTitle(ActionMenu& menu, const std::string& title);

// The joystick page's slot under the menu.
class JoystickSlotTarget {
public:
    virtual ~JoystickSlotTarget() = default;
    // The remembered target column (then cleared), else the grid's focused column; 1..9.
    virtual int targetColumn() = 0;
    // The grid text of a column of the focused row.
    virtual std::string slotText(int column) = 0;
    // Grid row and assignment array take the value; changed, not inherited, change flag set,
    // save and revert enabled.
    virtual void storeSlot(int column, const std::string& action) = 0;
    // Clears the module's array entry and shows the fallback module's action for the slot, if
    // it has one, as inherited.
    virtual void inheritFromFallback(int column) = 0;
    virtual void repaintRow() = 0;
};

struct PanelBlock {
    int block = 0; // 1 EFIS, 2 MCP/FCU, 3 USER, 4 RADIOS, 9 CDU
    int mode = 1;
};

// The MCP or CDU page's current panel label.
class PanelLabelTarget {
public:
    virtual ~PanelLabelTarget() = default;
    virtual std::string labelName() = 0;
    virtual std::string labelText() = 0;
    // Sets the text and turns the font red.
    virtual void setLabelText(const std::string& text) = 0;
    virtual std::optional<std::string> labelTextOf(const std::string& name) = 0;
    // Sets another label's text and turns its font red.
    virtual void setLabelTextOf(const std::string& name, const std::string& text) = 0;
    virtual PanelBlock currentBlock() = 0;
    // Change flag, preset marked modified, save and revert enabled; no block on the CDU page.
    virtual void markChanged(std::optional<PanelBlock> block) = 0;
};

struct ControlPick {
    std::string name, number, parameter;
};

// The modal pickers of the special entries.
class ActionPickers {
public:
    virtual ~ActionPickers() = default;
    virtual std::optional<std::string> recordKey() = 0; // key text
    virtual std::optional<ControlPick> pickControl() = 0;
    virtual std::optional<std::string> pickMacro() = 0; // command text
};

class ActionMenuController {
public:
    void setPage(MenuPage page) { page_ = page; }
    MenuPage page() const { return page_; }
    void setJoystickTarget(JoystickSlotTarget* t) { joystick_ = t; }
    void setPanelTarget(PanelLabelTarget* t) { panel_ = t; }
    void setPickers(ActionPickers* p) { pickers_ = p; }
    void setEditorOpener(std::function<void(const std::filesystem::path&)> f) {
        openEditor_ = std::move(f);
    }
    // The file MakeAlternative searches (the selected module's actions, or lib-fallback.lua).
    void setAlternativeSource(std::function<std::filesystem::path()> f) {
        alternativeSource_ = std::move(f);
    }
    // Whether the selected module is the fallback module.
    void setFallbackQuery(std::function<bool()> f) { isFallback_ = std::move(f); }

    // Any entry of the menu.
    void entryClicked(const MenuEntry& entry);
    // A menu entry by caption (first "&" dropped; "Remove assignment" means "empty").
    void menuEntryClick(const std::string& caption,
                        MenuEntry::Role role = MenuEntry::Role::Function);
    void specialEntryClick(const std::string& caption);
    void AssignmentSpecial(const std::string& action);

private:
    std::string alternativeOf(const std::string& caption);
    void panelClick(const std::string& k);
    MenuPage page_ = MenuPage::Other;
    JoystickSlotTarget* joystick_ = nullptr;
    PanelLabelTarget* panel_ = nullptr;
    ActionPickers* pickers_ = nullptr;
    std::function<void(const std::filesystem::path&)> openEditor_;
    std::function<std::filesystem::path()> alternativeSource_;
    std::function<bool()> isFallback_;
};

} // namespace mervo
