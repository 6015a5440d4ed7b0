/*
 * Keeps the main window's page stack, its four page buttons and the Save/Revert pair in step. The
 * joystick and panel pages report edits and saves through signals; these set two unsaved flags,
 * enable Save/Revert and show the saved tick, while Save and Revert clicks go to whichever page is
 * shown. gotoMainPage, goHome and the tracer pair switch the stack index, set each button's
 * Choose/Unchoose look and record the page in pageState_. A start page requested while edits are
 * held waits in startPageRequested_ until the edits are saved or dropped.
 */
#include "app/ui/page_navigator.h"

#include "hid/hid_config.h"
#include "hid/ui/joystick_page.h"
#include "util/dialogs.h"
#include "util/ui/picture_button.h"
#include "vri/ui/cdu_page.h"
#include "vri/ui/mcp_page.h"
#include "vri/vri_config.h"

#include <QLabel>
#include <QStackedWidget>
#include <QTimer>

namespace mervo {

PageNavigator::PageNavigator(const Parts& parts, QObject* parent) : QObject(parent), p_(parts) {
    connect(p_.joystickPage, &hid::JoystickPage::unsavedChanged, this,
            [this](bool unsaved) { setUnsavedJoystickChanges(unsaved); });
    connect(p_.joystickPage, &hid::JoystickPage::saved, this, [this] { showSavedTick(); });
    connect(p_.joystickPage, &hid::JoystickPage::revertRequested, this, [this] {
        // A revert is carried out by running the selection again through the optional callback;
        // with no callback set, the request does nothing.
        if (p_.rerunSelection)
            p_.rerunSelection();
    });
    for (vri::PanelPage* page : std::initializer_list<vri::PanelPage*>{p_.mcpPage, p_.cduPage}) {
        connect(page, &vri::PanelPage::unsavedChanged, this,
                [this](bool unsaved) { setUnsavedPanelChanges(unsaved); });
        connect(page, &vri::PanelPage::saved, this, [this] { showSavedTick(); });
        connect(page, &vri::PanelPage::revertRequested, this, [this] {
            if (p_.rerunSelection)
                p_.rerunSelection();
        });
    }
    // Only the MCP page takes the Ctrl state, as a flag to its save; on the start or tracer page
    // the click does nothing.
    connect(p_.save, &PictureButton::clicked, this, [this](Qt::KeyboardModifiers mods) {
        switch (currentPage()) {
        case JoystickPage:
            p_.joystickPage->save();
            break;
        case McpPage:
            p_.mcpPage->save(mods & Qt::ControlModifier);
            break;
        case CduPage:
            p_.cduPage->save();
            break;
        default:
            break;
        }
    });
    connect(p_.revert, &PictureButton::clicked, this, [this] {
        switch (currentPage()) {
        case JoystickPage:
            p_.joystickPage->revert();
            break;
        case McpPage:
            p_.mcpPage->revert();
            break;
        case CduPage:
            p_.cduPage->revert();
            break;
        default:
            break;
        }
    });
    connect(p_.home, &PictureButton::clicked, this, [this] { homeClicked(); });
    connect(p_.vri, &PictureButton::clicked, this, [this] { gotoMainPage(McpPage); });
    connect(p_.cdu, &PictureButton::clicked, this, [this] { gotoMainPage(CduPage); });
    connect(p_.joysticks, &PictureButton::clicked, this, [this] { gotoMainPage(JoystickPage); });
    // The setup request label is optional. It starts hidden, and its link acts like the Home
    // button, so the leave check still applies.
    if (p_.setupRequest) {
        p_.setupRequest->setVisible(false);
        connect(p_.setupRequest, &QLabel::linkActivated, this, [this] { homeClicked(); });
    }
}

PageNavigator::Page PageNavigator::currentPage() const {
    // The Page values double as stack indices, so the pages must sit in the stack in enum order.
    return static_cast<Page>(p_.pages->currentIndex());
}

void PageNavigator::refreshPageButtons() {
    for (PictureButton* b : {p_.home, p_.vri, p_.cdu, p_.joysticks})
        b->apply(b->chosen() ? LookOp::Active : LookOp::Inactive);
}

bool PageNavigator::mayLeave() {
    // Returns true without asking when nothing is unsaved. On Cancel, which is also the default
    // button, focus goes back to the shown page and the caller stays put.
    if (!hasUnsavedChanges())
        return true;
    if (dialogs().message(DialogKind::Confirmation, "MERVO", "Ignore changes?",
                          ButtonOk | ButtonCancel, ButtonCancel) == ButtonOk)
        return true;
    p_.pages->currentWidget()->setFocus();
    return false;
}

void PageNavigator::setSaveRevert(bool enabled) {
    p_.save->apply(enabled ? LookOp::Enable : LookOp::Disable);
    p_.revert->apply(enabled ? LookOp::Enable : LookOp::Disable);
}

void PageNavigator::dropEdits() {
    // Clears both flags and the HID store's own unsaved flag, then lets a waiting start page
    // request go ahead.
    unsavedJoystick_ = unsavedPanel_ = false;
    hid::hidConfig().unsavedChanges = false;
    setSaveRevert(false);
    editsChanged();
}

void PageNavigator::setUnsavedJoystickChanges(bool v) {
    unsavedJoystick_ = v;
    // Save/Revert take the state of this report alone; the panel flag is not consulted.
    setSaveRevert(v);
    editsChanged();
}

void PageNavigator::setUnsavedPanelChanges(bool v) {
    unsavedPanel_ = v;
    setSaveRevert(v);
    editsChanged();
}

void PageNavigator::editsChanged() {
    if (!startPageRequested_ || hasUnsavedChanges())
        return;
    // Saved or dropped: the start page that waited for them, once the page has finished its
    // own work on the save or revert.
    QTimer::singleShot(0, this, [this] {
        // Checked again because a save, a new edit or the user's own navigation can change the
        // state before the deferred call runs.
        if (startPageRequested_ && !hasUnsavedChanges())
            goHome();
    });
}

void PageNavigator::showSavedTick() {
    if (!p_.savedTick)
        return;
    p_.savedTick->setVisible(true);
    // The label is the timer's context, so the lambda is not run once the label is destroyed. A
    // second save within 3000 ms does not restart the first timer, so the tick hides when that
    // first timer fires.
    QTimer::singleShot(3000, p_.savedTick, [tick = p_.savedTick] { tick->setVisible(false); });
}

void PageNavigator::gotoMainPage(Page page) {
    PictureButton* button = page == McpPage ? p_.vri : page == CduPage ? p_.cdu : p_.joysticks;
    // Nothing happens when the page is already shown, when the joystick page is asked for without
    // a module, or when the user keeps unsaved edits.
    if (button->chosen())
        return;
    if (page == JoystickPage && !moduleSelected_)
        return;
    if (!mayLeave())
        return;
    // The user chose where to go: a waiting start page request gives way (the start page still
    // shows the setup request).
    startPageRequested_ = false;
    if (p_.setupRequest)
        p_.setupRequest->setVisible(false);
    dropEdits();
    // pageState_ records the shown page as 1 for MCP, 2 for joysticks and 3 for CDU; goHome and
    // showTracer use 255 and 254.
    if (page == JoystickPage) {
        p_.home->apply(LookOp::Enable);
        p_.joysticks->apply(LookOp::Choose);
        p_.vri->apply(LookOp::Unchoose);
        p_.cdu->apply(LookOp::Unchoose);
        p_.home->apply(LookOp::Unchoose);
        pageState_ = 2;
    } else {
        button->apply(LookOp::Choose);
        for (PictureButton* other : {p_.vri, p_.cdu, p_.joysticks})
            if (other != button && other->isButtonEnabled())
                other->apply(LookOp::Unchoose);
        p_.home->apply(LookOp::Unchoose);
        pageState_ = page == McpPage ? 1 : 3;
    }
    // The stack is switched first, then the page is entered through its own call; the joystick
    // page's return value is not checked here.
    p_.pages->setCurrentIndex(page);
    if (page == JoystickPage)
        p_.joystickPage->GotoHid();
    else if (page == McpPage)
        p_.mcpPage->enterFromHeader();
    else if (page == CduPage)
        p_.cduPage->enterFromHeader();
}

void PageNavigator::homeClicked() {
    if (currentPage() == StartPage)
        return;
    if (!mayLeave())
        return;
    goHome();
}

void PageNavigator::goHome() {
    // Drops edits without asking, so callers that need the user's consent run mayLeave first. It
    // also clears any waiting request and hides its label.
    startPageRequested_ = false;
    if (p_.setupRequest)
        p_.setupRequest->setVisible(false);
    unsavedJoystick_ = unsavedPanel_ = false;
    hid::hidConfig().unsavedChanges = false;
    p_.pages->setCurrentIndex(StartPage);
    setSaveRevert(false);
    for (PictureButton* b : {p_.vri, p_.cdu, p_.joysticks})
        if (b->isButtonEnabled() || b->chosen())
            b->apply(LookOp::Unchoose);
    p_.home->apply(LookOp::Enable);
    p_.home->apply(LookOp::Choose);
    pageState_ = 255;
    if (p_.showSummary)
        p_.showSummary();
}

void PageNavigator::requestStartPage() {
    // With no edits, or when already on the start page, it goes home at once. Otherwise the
    // request waits with the label shown, and editsChanged completes it after a save or revert.
    if (currentPage() == StartPage || !hasUnsavedChanges()) {
        goHome();
        return;
    }
    startPageRequested_ = true;
    if (p_.setupRequest)
        p_.setupRequest->setVisible(true);
}

void PageNavigator::showTracer() {
    // A second call while the tracer is shown keeps the earlier page, so leaveTracer never returns
    // to the tracer itself.
    beforeTracer_ = currentPage() == TracerPage ? beforeTracer_ : currentPage();
    p_.pages->setCurrentIndex(TracerPage);
    pageState_ = 254;
    // No page button stands for the tracer: each shows unselected, so that a click on the
    // page that was shown before goes back to it.
    if (moduleSelected_)
        for (PictureButton* b : {p_.vri, p_.cdu, p_.joysticks, p_.home})
            if (b->isButtonEnabled() || b->chosen())
                b->apply(LookOp::Unchoose);
}

void PageNavigator::leaveTracer() {
    const Page back = beforeTracer_;
    p_.pages->setCurrentIndex(back);
    // For the start page, goHome also resets the flags and buttons and shows the summary. Any
    // other page maps to its button, with joysticks as the fallback.
    if (back == StartPage) {
        goHome();
    } else {
        PictureButton* chosen = back == McpPage ? p_.vri : back == CduPage ? p_.cdu : p_.joysticks;
        p_.home->apply(LookOp::Enable);
        for (PictureButton* b : {p_.vri, p_.cdu, p_.joysticks, p_.home})
            if (b != chosen && (b->isButtonEnabled() || b->chosen()))
                b->apply(LookOp::Unchoose);
        chosen->apply(LookOp::Choose);
        pageState_ = back == McpPage ? 1 : back == CduPage ? 3 : 2;
    }
    // The tracer followed the simulator: the module may have changed under it. The selection
    // runs again with the page back in place, so that the page is entered for that module.
    if (p_.rerunSelection)
        p_.rerunSelection();
}

void PageNavigator::moduleChanged() {
    // Edits are dropped without asking. Off the joystick page the HID store reloads here; on it,
    // GotoHid is called instead, and a false result falls back to the start page.
    dropEdits();
    const Page page = currentPage();
    if (page != JoystickPage)
        hid::hidConfig().hidConfigReload(); // the store holds the selected module's set
    else if (!p_.joystickPage->GotoHid())
        goHome();
    // The panel pages are entered again for the new module.
    if (page == McpPage && !p_.mcpPage->GotoVRI())
        goHome();
    else if (page == CduPage && !p_.cduPage->GotoCDU())
        goHome();
}

void PageNavigator::setModuleSelected(bool v) {
    // The panel buttons are recomputed as well, which can send a shown panel page home when its
    // button is disabled.
    moduleSelected_ = v;
    p_.joysticks->apply(v ? LookOp::Enable : LookOp::Disable);
    refreshVriButtons();
}

void PageNavigator::refreshVriButtons() {
    const vri::VriConfig& c = vri::vriConfig();
    // MCP needs a module, MCP enabled and a panel type accepted by isPanelType; CDU needs a module
    // and CDU enabled.
    const bool mcp = moduleSelected_ && c.mcpEnabled && vri::isPanelType(c.panelType);
    const bool cdu = moduleSelected_ && c.cduEnabled;
    p_.vri->apply(mcp ? LookOp::Enable : LookOp::Disable);
    p_.cdu->apply(cdu ? LookOp::Enable : LookOp::Disable);
    if ((currentPage() == McpPage && !mcp) || (currentPage() == CduPage && !cdu))
        goHome();
}

void PageNavigator::resetButtons() {
    unsavedJoystick_ = unsavedPanel_ = false;
    // Every page button is disabled and Home is made active; goHome then settles the stack on the
    // start page and clears the HID store's flag.
    disableControl(p_.save);
    setSaveRevert(false);
    p_.vri->apply(LookOp::Disable);
    p_.cdu->apply(LookOp::Disable);
    p_.joysticks->apply(LookOp::Disable);
    p_.home->apply(LookOp::Active);
    goHome();
}

} // namespace mervo
