/*
 * Draws pmMain from the ActionMenu data tree and ties its clicks to the controller.
 * renderActionMenu walks the entries recursively into QMenus, with each icon drawn once per number
 * and cached. ActionMenuHub owns the data, cache, controller, pickers and menu; aircraftMenuLoader
 * fills the data from the current module and settings and then renders. Each popup first adjusts
 * the data for the column or panel title, re-renders and then shows. DialogPickers reach the
 * shared dialogs through appWindows and give nullopt when a dialog is absent or cancelled.
 */
#include "modules/ui/action_menu_view.h"

#include "editor/ui/editor_window.h"
#include "log/event_log.h"
#include "modules/ui/input_dialog.h"
#include "modules/ui/macros_window.h"
#include "modules/ui/sim_controls_window.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "state/ui/app_windows.h"
#include "util/text.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <map>

namespace mervo {
namespace {

// Each icon is 16 by 16 on a transparent ground; a number without a case gives a blank icon.
QIcon drawIcon(int n) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (n) {
    case 0: // remove: a red cross
        p.setPen(QPen(QColor(0xc0, 0x30, 0x30), 2.4));
        p.drawLine(4, 4, 12, 12);
        p.drawLine(12, 4, 4, 12);
        break;
    case 1: // module: a blue aircraft tile
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2f, 0x6d, 0xb0));
        p.drawRoundedRect(1, 1, 14, 14, 3, 3);
        p.setBrush(Qt::white);
        p.drawRect(7, 3, 2, 10);
        p.drawRect(3, 7, 10, 2);
        p.drawRect(5, 11, 6, 1);
        break;
    case 2: { // library: a green book
        p.setPen(QPen(QColor(0x1f, 0x5e, 0x2e), 1));
        p.setBrush(QColor(0x3c, 0x9a, 0x52));
        p.drawRect(3, 2, 10, 12);
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(5, 5, 11, 5);
        p.drawLine(5, 8, 11, 8);
        break;
    }
    case 10: { // edit: a pencil
        QPainterPath path;
        path.moveTo(3, 13);
        path.lineTo(4, 10);
        path.lineTo(11, 3);
        path.lineTo(13, 5);
        path.lineTo(6, 12);
        path.closeSubpath();
        p.setPen(QPen(QColor(0x6b, 0x4a, 0x12), 1));
        p.setBrush(QColor(0xf0, 0xb4, 0x3c));
        p.drawPath(path);
        break;
    }
    default:
        break;
    }
    return QIcon(pm);
}

// Captions are shown as they are: "&" is no accelerator marker here.
QString literal(const std::string& caption) {
    return QString::fromStdString(caption).replace("&", "&&");
}

// A submenu gets its children rendered into it by the same function, so the tree can nest to any
// depth.
void renderInto(const std::vector<MenuEntry>& entries, QMenu* menu,
                const std::function<void(const MenuEntry&)>& clicked) {
    for (const MenuEntry& e : entries) {
        switch (e.kind) {
        case MenuEntry::Kind::Separator: {
            QAction* s = menu->addSeparator();
            s->setEnabled(e.enabled);
            break;
        }
        case MenuEntry::Kind::Submenu: {
            QMenu* sub = menu->addMenu(literal(e.caption));
            if (e.icon >= 0)
                sub->setIcon(actionMenuIcon(e.icon));
            sub->setEnabled(e.enabled);
            sub->setToolTipsVisible(true);
            renderInto(e.children, sub, clicked);
            break;
        }
        case MenuEntry::Kind::Item: {
            QAction* a = menu->addAction(literal(e.caption));
            if (e.icon >= 0)
                a->setIcon(actionMenuIcon(e.icon));
            a->setEnabled(e.enabled);
            if (e.role == MenuEntry::Role::EditFile)
                a->setToolTip(QString::fromStdString(e.payload));
            // The lambda keeps a pointer into `entries`, so that tree must still exist, at the
            // same addresses, whenever one of these actions fires.
            const MenuEntry* entry = &e;
            QObject::connect(a, &QAction::triggered, menu, [entry, clicked] { clicked(*entry); });
            break;
        }
        }
    }
}

} // namespace

// Keyed by icon number; an icon is drawn on its first request and reused afterwards.
QIcon actionMenuIcon(int n) {
    static std::map<int, QIcon> cache;
    auto it = cache.find(n);
    if (it == cache.end())
        it = cache.emplace(n, drawIcon(n)).first;
    return it->second;
}

void renderActionMenu(const ActionMenu& menu, QMenu* target,
                      const std::function<void(const MenuEntry&)>& clicked) {
    // Cleared first so entries from an earlier render do not pile up.
    target->clear();
    target->setToolTipsVisible(true);
    renderInto(menu.entries, target, clicked);
}

// nullopt when no input dialog exists; otherwise whatever its recordKey returns.
std::optional<std::string> DialogPickers::recordKey() {
    InputDialog* d = appWindows().input;
    if (!d)
        return std::nullopt;
    return d->recordKey();
}

// The picker runs modally, and its result is read only when it was accepted.
std::optional<ControlPick> DialogPickers::pickControl() {
    SimControlsWindow* d = appWindows().fsxControls;
    if (!d || d->exec() != QDialog::Accepted)
        return std::nullopt;
    return d->result();
}

std::optional<std::string> DialogPickers::pickMacro() {
    MacrosWindow* d = appWindows().macros;
    if (!d || d->exec() != QDialog::Accepted)
        return std::nullopt;
    return d->command();
}

// The controller keeps a pointer to the member pickers_, which lives as long as the hub. The
// editor opener does nothing while no editor window exists.
ActionMenuHub::ActionMenuHub() {
    menu_.setObjectName("pmMain");
    controller_.setPickers(&pickers_);
    controller_.setEditorOpener([](const std::filesystem::path& file) {
        if (EditorWindow* e = appWindows().editor)
            e->openFile(QString::fromStdString(text::pathToUtf8(file)));
    });
}

// The page is stored first so that rebuild() reloads the same page. A false result from the loader
// means no render and no signal. An unchanged cache skips the render but still emits menuRebuilt.
void ActionMenuHub::aircraftMenuLoader(MenuPage page) {
    page_ = page;
    controller_.setPage(page);
    MenuContext ctx;
    ctx.page = page;
    ctx.moduleName = currentModule().moduleName;
    ctx.developer = eventLog().settings().developer;
    ctx.startupDone = startupDone_;
    if (mervo::aircraftMenuLoader(programFolders(), ctx, data_, this, &cache_)) {
        // pmMain still shows the data when the loader left it as it was.
        if (!cache_.unchanged)
            render();
        emit menuRebuilt();
    }
}

void ActionMenuHub::render() {
    renderActionMenu(data_, &menu_, [this](const MenuEntry& e) { controller_.entryClicked(e); });
}

// The data is changed, then re-rendered, so the popup shows copy entries that match `column`.
void ActionMenuHub::popupForColumn(int column, const QPoint& pos) {
    setCopyEntriesEnabled(data_, column);
    render();
    popup(pos);
}

void ActionMenuHub::popupForPanelLabel(const std::string& title, const QPoint& pos) {
    setPanelTitle(data_, title);
    render();
    popup(pos);
}

void ActionMenuHub::popup(const QPoint& pos) {
    menu_.popup(pos);
}

// Forwarded only when a host was set; otherwise nothing happens.
void ActionMenuHub::reloadPanelAssignments(MenuPage page) {
    if (loaderHost_)
        loaderHost_->reloadPanelAssignments(page);
}

void ActionMenuHub::refreshModuleHeader() {
    if (loaderHost_)
        loaderHost_->refreshModuleHeader();
    // Emitted whether or not a host is set.
    emit moduleHeaderRefresh();
}

ActionMenuHub& actionMenuHub() {
    // Allocated once and never deleted, so the hub is not destroyed at program exit.
    static ActionMenuHub* hub = new ActionMenuHub;
    return *hub;
}

} // namespace mervo
