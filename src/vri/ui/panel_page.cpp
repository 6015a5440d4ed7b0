/*
 * Draws the slot lines and panel-picture hotspots that every VRI panel page shares, and runs their
 * hover, menu and test behaviour. A SlotLineLabel or Hotspot hands each mouse event to its
 * PanelPage, which highlights lines, swaps hotspot pictures, and opens the shared action menu with
 * the pressed line as current_. While that menu is open, leave handling is held and run from the
 * menu's aboutToHide. The PanelLabelTarget methods read and write the Slot that the subclass's
 * slotOf returns, marking it changed and repainting its line. finishSave and revert bracket
 * whole-page work with vriConfig().pageWideOperation and reset the preset lists.
 */
#include "vri/ui/panel_page.h"

#include "link/sim_link.h"
#include "log/event_log.h"
#include "modules/ui/action_menu_view.h"
#include "state/current_module.h"
#include "util/dialogs.h"
#include "util/ui/picture_button.h"
#include "util/ui/qt_text.h"

#include <QCoreApplication>
#include <QCursor>
#include <QHash>
#include <QMenu>
#include <QMouseEvent>

namespace mervo::vri {

namespace {
// Line colours in restyle's order of precedence: highlight over changed over empty over assigned;
// kGreyed is the disabled colour whatever the line holds.
const QColor kAssigned(0x43, 0x4E, 0x54), kEmpty(0xA6, 0xB0, 0xBB), kChanged(Qt::red),
    kHighlight(0x00, 0x66, 0xD7), kGreyed(0xB8, 0xBE, 0xC4);
const char* kLockedHint = "Locked: tick \"Unlock\" to change the mode switchers";
} // namespace

namespace {
// Every picture read, kept to the end: the two folders hold a few hundred small ones, and the
// large panel pictures are held by their pages anyway. Qt's pixmap cache would drop pictures
// beyond its size limit, which the "@2x" drawings of a scaled screen reach.
QHash<QString, QPixmap>& pictures() {
    // Keys are the file path plus "@1" or "@2", so each picture is held once per resolution class.
    static QHash<QString, QPixmap> read;
    // Pixmaps go before the application does.
    static const bool once = (qAddPostRoutine(clearPanelPixmaps), true);
    (void)once;
    return read;
}
} // namespace

// Registered in pictures() as a Qt post routine, so the cache empties before the application is
// torn down.
void clearPanelPixmaps() {
    pictures().clear();
}

QPixmap panelPixmap(const QString& folder, const std::string& name, const std::string& logText,
                    qreal ratio) {
    const QString file = folder + "/" + qs(name);
    // Any ratio above 1 maps to "@2": ratio 1.5 and ratio 2 share one entry, and whichever loads
    // first serves both; for folder "a", name "b.png" and ratio 2 the key is "a/b.png@2".
    const QString key = file + (ratio > 1 ? "@2" : "@1");
    if (auto it = pictures().constFind(key); it != pictures().constEnd())
        return *it;
    const QPixmap pm = loadPicture(file, ratio);
    // A failed load is logged and not cached, so it is tried again on each call; the null pixmap
    // makes Hotspot::showPicture keep its old picture.
    if (pm.isNull()) {
        _log(logText + file.toStdString() + " cannot be loaded", 99);
        return {};
    }
    pictures().insert(key, pm);
    return pm;
}

// ---------------------------------------------------------------------------------------------

SlotLineLabel::SlotLineLabel(PanelPage* page, Family f, int m, const SlotLine& l, QWidget* parent)
    : QLabel(QStringLiteral("unassigned"), parent), family(f), mode(m), line(l), page_(page) {
    // addLine keys lines_ by the same name, so line(name) finds this label.
    setObjectName(qs(l.name));
    setCursor(Qt::PointingHandCursor);
    // Long actions are cut at the column's edge (the whole text is the hint), so that the
    // columns keep their width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(60);
    setFocusPolicy(Qt::NoFocus);
    // Applies the palette and font for the initial flags, since showSlot restyles only when a flag
    // flips.
    restyle();
}

void SlotLineLabel::showSlot(const std::string& value, bool changed) {
    const QString t = qs(value);
    // Text and tooltip change only when the text differs; a locked line keeps the locked hint as
    // its tooltip.
    if (text() != t) {
        setText(t);
        if (!locked_)
            setToolTip(t);
    }
    // These placeholder values take the kEmpty colour; the constructor's "unassigned" is one of
    // them.
    const bool empty = value == "empty" || value == "unassgned" || value == "unassigned" ||
                       value == "n/a" || value == "n/u";
    // Restyle only when the empty or changed state flips, to spare the palette and font work.
    if (empty != empty_ || changed != changed_) {
        empty_ = empty;
        changed_ = changed;
        restyle();
    }
}

void SlotLineLabel::setHighlighted(bool on) {
    if (highlighted_ == on)
        return;
    highlighted_ = on;
    restyle();
}

void SlotLineLabel::setUnderlined(bool on) {
    if (underlined_ == on)
        return;
    underlined_ = on;
    restyle();
}

void SlotLineLabel::setBold(bool on) {
    if (bold_ == on)
        return;
    bold_ = on;
    restyle();
}

// A disabled line ignores hover (enterEvent) and presses (linePressed); its caption is greyed with
// it.
void SlotLineLabel::setLocked(bool locked) {
    locked_ = locked;
    setEnabled(!locked);
    if (caption)
        caption->setEnabled(!locked);
    setToolTip(locked ? QString(kLockedHint) : text());
}

void SlotLineLabel::restyle() {
    // Setting a palette or font walks the widget's style and events even when nothing differs,
    // and every line is styled as it is built and again as its slot is shown.
    const QColor colour = highlighted_ ? kHighlight
                          : changed_   ? kChanged
                          : empty_     ? kEmpty
                                       : kAssigned;
    // A disabled line (locked, or not on this panel type) is drawn grey whatever it holds.
    if (palette().color(QPalette::Active, QPalette::WindowText) != colour ||
        palette().color(QPalette::Disabled, QPalette::WindowText) != kGreyed) {
        QPalette pal = palette();
        pal.setColor(QPalette::Active, QPalette::WindowText, colour);
        pal.setColor(QPalette::Inactive, QPalette::WindowText, colour);
        pal.setColor(QPalette::Disabled, QPalette::WindowText, kGreyed);
        setPalette(pal);
    }
    // Highlight implies bold, which is why lineLeft clears both bold and highlight.
    const bool bold = highlighted_ || bold_;
    if (font().bold() != bold || font().underline() != underlined_) {
        QFont f = font();
        f.setBold(bold);
        f.setUnderline(underlined_);
        setFont(f);
    }
}

void SlotLineLabel::enterEvent(QEnterEvent* e) {
    QLabel::enterEvent(e);
    // Hover is ignored on a disabled line, but leave is always passed on, so a line disabled while
    // hovered is still cleared.
    if (isEnabled())
        page_->lineEntered(this);
}

void SlotLineLabel::leaveEvent(QEvent* e) {
    QLabel::leaveEvent(e);
    page_->lineLeft(this);
}

void SlotLineLabel::mousePressEvent(QMouseEvent* e) {
    // QLabel's handler is not called; the page does all press handling.
    page_->linePressed(this, e->button());
}

void SlotLineLabel::mouseReleaseEvent(QMouseEvent*) {
    page_->lineReleased(this);
}

// ---------------------------------------------------------------------------------------------

Hotspot::Hotspot(PanelPage* page, int t, const PanelControl& c, const QString& f, QWidget* parent)
    : QLabel(parent), type(t), control(c), folder(f), page_(page) {
    // pullButton finds the pull picture as a sibling named this name plus "_pull".
    setObjectName(qs("shp" + blockWord(t, c.block) + "_" + c.name));
    // Placed in its parent picture's coordinates from the layout rectangle.
    setGeometry(c.rect.x, c.rect.y, c.rect.w, c.rect.h);
    // The pixmap is stretched to the rectangle, so an "@2" drawing fills the same area as an "@1"
    // one.
    setScaledContents(true);
    if (c.kind == ControlKind::Button)
        setCursor(Qt::PointingHandCursor);
    showNormal("shpButtonMouseLeave - Error changing image ");
}

void Hotspot::showPicture(const std::string& name, const std::string& logText) {
    // The widget's device pixel ratio picks the "@1" or "@2" cache entry.
    const QPixmap pm = panelPixmap(folder, name, logText, devicePixelRatioF());
    if (!pm.isNull())
        setPixmap(pm);
}

void Hotspot::showNormal(const std::string& logText) {
    showPicture(hotspotPictures(type, control).normal, logText);
}

void Hotspot::enterEvent(QEnterEvent* e) {
    QLabel::enterEvent(e);
    page_->hotspotEntered(this);
}

void Hotspot::leaveEvent(QEvent* e) {
    QLabel::leaveEvent(e);
    page_->hotspotLeft(this);
}

void Hotspot::mousePressEvent(QMouseEvent* e) {
    page_->hotspotPressed(this, e->button());
}

// ---------------------------------------------------------------------------------------------

namespace {
// The handler names of the log texts, by control kind.
std::string handler(const PanelControl& c) {
    // Any kind not listed is logged under "shpButton".
    switch (c.kind) {
    case ControlKind::Knob:
        return "shpKnob";
    case ControlKind::Switch:
        return "shpSwitch";
    case ControlKind::Toggle:
        return "shpToggle";
    default:
        return "shpButton";
    }
}
} // namespace

PanelPage::PanelPage(QWidget* parent) : QWidget(parent) {
    // Every page connects to the one shared menu; menuOpen_ limits the handling to the page that
    // opened it.
    connect(actionMenuHub().pmMain(), &QMenu::aboutToHide, this, [this] {
        if (!menuOpen_)
            return;
        menuOpen_ = false;
        // The line shows its own colour again (red once the choice changed it).
        if (current_)
            current_->setHighlighted(false);
        // The leave handling that waited for the menu runs once it has closed.
        if (auto leave = std::exchange(pendingLeave_, nullptr))
            leave();
        else
            leaveMenuSourceUnlessHovered();
        menuSource_ = nullptr;
    });
}

PanelPage::~PanelPage() {
    ActionMenuController& c = actionMenuHub().controller();
    // The controller must not keep pointing at a destroyed page.
    c.setPanelTarget(nullptr);
}

SlotLineLabel* PanelPage::line(const std::string& name) const {
    auto it = lines_.find(name);
    return it == lines_.end() ? nullptr : it->second;
}

void PanelPage::addLine(SlotLineLabel* l) {
    // A second line with the same name replaces the first in lookups.
    lines_[l->line.name] = l;
}

void PanelPage::repaintLine(SlotLineLabel* l) {
    // slotOf is the subclass's mapping from a line to its stored Slot.
    const Slot& s = slotOf(*l);
    l->showSlot(s.value, s.changed);
}

void PanelPage::repaintLines() {
    for (auto& [name, l] : lines_)
        repaintLine(l);
}

void PanelPage::clearCurrent() {
    if (current_)
        current_->setHighlighted(false);
    current_ = nullptr;
}

void PanelPage::setPanelChanged(bool changed) {
    panelChanged_ = changed;
    // Emits on every call, even when the flag is unchanged.
    emit unsavedChanged(changed);
}

void PanelPage::rebuildActionMenu(const std::string& entry) {
    ActionMenuHub& hub = actionMenuHub();
    // Target and loader host are set before the loader runs; entering_ is true only while it runs,
    // and is reset after a logged exception too.
    hub.controller().setPanelTarget(this);
    hub.setLoaderHost(this);
    entering_ = true;
    try {
        hub.aircraftMenuLoader(menuPage());
    } catch (const std::exception& e) {
        _log(entry + " - Error building the action menu " + e.what(), 99);
    }
    entering_ = false;
}

bool PanelPage::finishSave(bool written) {
    // Cleared on both paths, before anything else.
    vriConfig().pageWideOperation = false;
    if (!written) {
        // The failure has been reported; the user may retry with the same edits.
        repaintLines();
        return false;
    }
    // Order: preset lists rebuilt, change marks cleared, framework reload asked for, then saved
    // emitted.
    resetPresetLists();
    clearChanges();
    askFrameworkToReload();
    emit saved();
    return true;
}

void PanelPage::askFrameworkToReload() {
    // A reload is requested only when the current module is the one the simulator runs.
    if (isSimulatorModule(currentModule()))
        RequestConfigReload();
}

void PanelPage::revert() {
    // Defaults to No; any answer but Yes leaves everything as is.
    if (dialogs().message(DialogKind::Confirmation, "MERVO", "Revert back to saved config?",
                          ButtonYes | ButtonNo, ButtonNo) != ButtonYes)
        return;
    VriConfig& cfg = vriConfig();
    // pageWideOperation stays true while revertRequested's receivers and resetPresetLists run.
    cfg.pageWideOperation = true;
    setPanelChanged(false);
    emit revertRequested();
    resetPresetLists();
    cfg.pageWideOperation = false;
}

// PanelLabelTarget ------------------------------------------------------------------------------

std::string PanelPage::labelName() {
    // With no current line, both getters return an empty string.
    return current_ ? current_->line.name : std::string();
}

std::string PanelPage::labelText() {
    return current_ ? slotOf(*current_).value : std::string();
}

void PanelPage::setLabelText(const std::string& text) {
    if (!current_)
        return;
    Slot& s = slotOf(*current_);
    s.value = text;
    // Marked changed, so the line turns kChanged red once its highlight is cleared.
    s.changed = true;
    repaintLine(current_);
}

std::optional<std::string> PanelPage::labelTextOf(const std::string& name) {
    SlotLineLabel* l = line(name);
    // An unknown name yields nullopt, distinct from an empty value.
    if (!l)
        return std::nullopt;
    return slotOf(*l).value;
}

void PanelPage::setLabelTextOf(const std::string& name, const std::string& text) {
    SlotLineLabel* l = line(name);
    // An unknown name is ignored.
    if (!l)
        return;
    Slot& s = slotOf(*l);
    s.value = text;
    s.changed = true;
    repaintLine(l);
}

// Menu and test ---------------------------------------------------------------------------------

void PanelPage::popupMenu(SlotLineLabel* target, const std::string& title) {
    // Only one line is the highlighted current target at a time.
    if (current_ && current_ != target)
        current_->setHighlighted(false);
    current_ = target;
    current_->setHighlighted(true);
    ActionMenuHub& hub = actionMenuHub();
    hub.controller().setPanelTarget(this);
    hub.controller().setPage(menuPage());
    // Set before the popup so that the aboutToHide handler treats the close as this page's.
    menuOpen_ = true;
    hub.popupForPanelLabel(title, QCursor::pos());
    // If the menu is not showing after the call, the flags are cleared so no later leave waits for
    // it.
    if (!hub.pmMain()->isVisible()) { // a menu that could not open leaves nothing waiting
        menuOpen_ = false;
        menuSource_ = nullptr;
    }
}

void PanelPage::leaveMenuSourceUnlessHovered() {
    QWidget* w = menuSource_;
    if (!w)
        return;
    // The cursor is still over the visible source, so it keeps its hover state.
    if (w->isVisible() && w->rect().contains(w->mapFromGlobal(QCursor::pos())))
        return;
    if (auto* l = qobject_cast<SlotLineLabel*>(w))
        lineLeft(l);
    else if (auto* h = qobject_cast<Hotspot*>(w))
        hotspotLeft(h);
}

void PanelPage::afterMenu(std::function<void()> leave) {
    // While the menu is open the leave is held; a later leave replaces an earlier held one.
    if (menuOpen_)
        pendingLeave_ = std::move(leave);
    else
        leave();
}

void PanelPage::sendTest(const std::string& value) {
    // Only the module the simulator runs can run the action; with no link nothing is sent.
    if (!isSimulatorModule(currentModule()))
        return;
    // A value testCommand turns into no command sends nothing.
    if (auto cmd = testCommand(value))
        SendCommand(*cmd);
}

// Lines -----------------------------------------------------------------------------------------

// The small pull button beside an FCU knob, lit by the knob's pull line.
static QLabel* pullButton(Hotspot* h, const SlotLineLabel* l) {
    // Only a control with a pull, a line whose name ends in "_pull", and a hotspot that has a
    // parent qualify.
    if (!h->control.pull || !l->line.name.ends_with("_pull") || !h->parentWidget())
        return nullptr;
    return h->parentWidget()->findChild<QLabel*>(h->objectName() + "_pull",
                                                 Qt::FindDirectChildrenOnly);
}

void PanelPage::lineEntered(SlotLineLabel* l) {
    l->setUnderlined(true);
    l->setHighlighted(true);
    // A line tied to a hotspot shows that line's own picture on it; image errors are logged, not
    // raised.
    if (Hotspot* h = hotspotOf(l)) {
        try {
            h->showPicture(linePicture(h->type, h->control, l->line.slot, l->line.name),
                           "lbButtonMouseEnter - Error changing image ");
            if (QLabel* pull = pullButton(h, l))
                pull->setPixmap(panelPixmap(h->folder, "btnS_hover.png",
                                            "lbButtonMouseEnter - Error changing image ",
                                            devicePixelRatioF()));
        } catch (const std::exception& e) {
            _log(std::string("lbButtonMouseEnter - Error changing image ") + e.what(), 99);
        }
    }
}

void PanelPage::lineLeft(SlotLineLabel* l) {
    afterMenu([this, l] {
        l->setUnderlined(false);
        l->setBold(false);
        // By the time this runs no menu is open, so the line loses its highlight whether or not it
        // is current_.
        if (l != current_ || !menuOpen_)
            l->setHighlighted(false);
        if (l == current_)
            current_->setHighlighted(false);
        if (Hotspot* h = hotspotOf(l)) {
            // The hotspot returns to its normal picture and a lit pull button is emptied.
            h->showNormal("ControlLabelMouseLeave - Error changing image ");
            if (QLabel* pull = pullButton(h, l))
                pull->clear();
        }
    });
}

void PanelPage::linePressed(SlotLineLabel* l, Qt::MouseButton button) {
    // Locked or disabled lines take no press.
    if (!l->isEnabled())
        return;
    if (button == Qt::LeftButton) {
        // Recorded so the leave after the menu closes can check whether the cursor is still on it.
        menuSource_ = l;
        popupMenu(l, lineTitle(menuType(), l->line));
        return;
    }
    if (button == Qt::RightButton || button == Qt::MiddleButton) {
        // Bold and underline mark the pressed test until release; the slot's value is sent as the
        // test.
        l->setBold(true);
        l->setUnderlined(true);
        sendTest(slotOf(*l).value);
    }
}

void PanelPage::lineReleased(SlotLineLabel* l) {
    l->setBold(false);
}

// Hotspots --------------------------------------------------------------------------------------

void PanelPage::hotspotEntered(Hotspot* h) {
    // The subclass decides whether this hotspot reacts on the current panel type.
    if (!hotspotActive(h))
        return;
    const std::string name = handler(h->control);
    h->showPicture(hotspotPictures(h->type, h->control).hover,
                   name + "MouseEnter - Error changing image ");
    try {
        // Every line of the control's slots lights up; a missing line is skipped.
        for (size_t slot : h->control.slotIndexes)
            if (SlotLineLabel* l = lineOf(h, slot))
                l->setHighlighted(true);
        // A button's line is the target of the next menu choice.
        if (h->control.kind == ControlKind::Button && !h->control.slotIndexes.empty())
            if (SlotLineLabel* l = lineOf(h, h->control.slotIndexes.front())) {
                // A button's first slot line becomes current_; the loop above has already
                // highlighted it.
                if (current_ && current_ != l)
                    current_->setHighlighted(false);
                current_ = l;
            }
    } catch (const std::exception& e) {
        _log(name + "MouseEnter - Error labels " + e.what(), 99);
    }
}

void PanelPage::hotspotLeft(Hotspot* h) {
    afterMenu([this, h] {
        // Deferred like lineLeft, so the lines stay lit while the menu is open.
        const std::string name = handler(h->control);
        h->showNormal(name + "MouseLeave - Error changing image ");
        for (size_t slot : h->control.slotIndexes)
            if (SlotLineLabel* l = lineOf(h, slot))
                l->setHighlighted(false);
    });
}

void PanelPage::hotspotPressed(Hotspot* h, Qt::MouseButton button) {
    // Only an active button with at least one slot opens a menu or sends a test.
    if (!hotspotActive(h) || h->control.kind != ControlKind::Button ||
        h->control.slotIndexes.empty())
        return;
    SlotLineLabel* l = lineOf(h, h->control.slotIndexes.front());
    // A missing or disabled first line, such as a locked switcher, blocks the press.
    if (!l || !l->isEnabled())
        return;
    if (button == Qt::LeftButton) {
        h->showPicture(hotspotPictures(h->type, h->control).hover,
                       "shpButtonMouseDown - Error changing image ");
        // CDU keys take their line's title; other controls are titled by block and control name.
        const std::string title = h->control.block == kCdu
                                      ? lineTitle(menuType(), l->line)
                                      : hotspotTitle(h->control.block, h->control.name);
        menuSource_ = h;
        popupMenu(l, title);
    } else if (button == Qt::RightButton || button == Qt::MiddleButton) {
        // Unlike a line press, a test from a hotspot leaves the line's styling alone.
        sendTest(slotOf(*l).value);
    }
}

} // namespace mervo::vri
