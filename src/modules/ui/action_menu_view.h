// pmMain: the action menu rendered from its data tree, and the hub the assignment pages use.
#pragma once

#include "modules/action_menu.h"

#include <QMenu>
#include <QObject>

namespace mervo {

// Icon n of the menu's image list (0 remove, 1 module, 2 library, 10 edit).
QIcon actionMenuIcon(int n);

// Renders `menu` into `target` (cleared first); a click calls `clicked` with the entry.
void renderActionMenu(const ActionMenu& menu, QMenu* target,
                      const std::function<void(const MenuEntry&)>& clicked);

// The special entries' pickers: the input dialog, the control picker and the macro picker.
class DialogPickers : public ActionPickers {
public:
    std::optional<std::string> recordKey() override;
    std::optional<ControlPick> pickControl() override;
    std::optional<std::string> pickMacro() override;
};

// The one action menu of the program. Pages set their target, rebuild on entry and pop the
// menu up; the module bar rebuilds it after a module match.
class ActionMenuHub : public QObject, public MenuLoaderHost {
    Q_OBJECT
public:
    ActionMenuHub();

    ActionMenuController& controller() { return controller_; }
    const ActionMenu& data() const { return data_; }
    QMenu* pmMain() { return &menu_; }

    // aircraftMenuLoader for the selected module and `page`; re-renders pmMain.
    void aircraftMenuLoader(MenuPage page);
    // Rebuild for the page last used.
    void rebuild() { aircraftMenuLoader(page_); }
    void setStartupDone(bool done) { startupDone_ = done; }
    void setLoaderHost(MenuLoaderHost* host) { loaderHost_ = host; }

    // Joystick grid column click: enables the copy entries and pops up at `pos`.
    void popupForColumn(int column, const QPoint& pos);
    // Panel label click: the title pair at the top, then the popup.
    void popupForPanelLabel(const std::string& title, const QPoint& pos);
    void popup(const QPoint& pos);

    void reloadPanelAssignments(MenuPage page) override;
    void refreshModuleHeader() override;

signals:
    void menuRebuilt();
    void moduleHeaderRefresh();

private:
    void render();
    ActionMenu data_;
    ActionMenuCache cache_;
    ActionMenuController controller_;
    DialogPickers pickers_;
    QMenu menu_;
    MenuPage page_ = MenuPage::Other;
    bool startupDone_ = true;
    MenuLoaderHost* loaderHost_ = nullptr;
};

ActionMenuHub& actionMenuHub();

} // namespace mervo
