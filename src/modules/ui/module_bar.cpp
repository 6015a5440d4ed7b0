/*
 * Builds the header bar and serves as the SelectorView of an AircraftSelectorController. The
 * controller decides which module is selected and pushes entries, index, lock state and header
 * back through the view methods, while the bar turns clicks and picks into controller calls.
 * selectionChanged is where a new module is noticed: it compares the current module with
 * lastModule_, rebuilds the action menu and emits moduleChanged. Programmatic index changes block
 * the combo's signals, so callers follow them with AircraftSelectorChange and selectionChanged
 * themselves. The module dialogs lock the selector again when they hide.
 */
#include "modules/ui/module_bar.h"

#include "editor/ui/editor_window.h"
#include "modules/ident.h"
#include "modules/module_files.h"
#include "modules/ui/action_menu_view.h"
#include "modules/ui/new_module_dialog.h"
#include "state/folders.h"
#include "state/ui/app_windows.h"
#include "util/dialogs.h"
#include "util/text.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSizePolicy>
#include <QToolButton>

#include <algorithm>

namespace mervo {
namespace {

// Draws a 20 by 20 icon: a rounded square in the given colour with the text centred on it in bold
// white 14-pixel type.
QIcon glyph(const QString& text, const QColor& colour) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(1, 1, 18, 18, 4, 4);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(14);
    p.setFont(f);
    p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, text);
    return QIcon(pm);
}

QToolButton* toolButton(const QString& name, const QString& hint, const QIcon& icon) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    return b;
}

// The rules select the frame by its object name, so the border and background stay on the frame
// and do not cascade to the combo box inside it.
const char* kFrameUnlocked =
    "#pnSelectorFrame { border: 2px solid transparent; border-radius: 4px; }";
const char* kFrameLocked =
    "#pnSelectorFrame { border: 2px solid #e08a1e; border-radius: 4px; background: #3a3020; }";

} // namespace

ModuleBar::ModuleBar(QWidget* parent) : QWidget(parent) {
    setObjectName("pnModuleBar");
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet("#pnModuleBar { background: #24364a; border-radius: 6px; }");
    // The view methods use the widgets created below, which are still null at this point.
    controller_ = std::make_unique<AircraftSelectorController>(programFolders(), *this);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(10, 4, 10, 4);
    h->setSpacing(6);

    lockFrame_ = new QFrame;
    lockFrame_->setObjectName("pnSelectorFrame");
    lockFrame_->setStyleSheet(kFrameUnlocked);
    auto* fl = new QHBoxLayout(lockFrame_);
    fl->setContentsMargins(3, 3, 3, 3);
    selector_ = new QComboBox;
    selector_->setObjectName("AircraftSelector");
    selector_->setMinimumWidth(200);
    selector_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    selector_->setMinimumContentsLength(20);
    selector_->setMaxVisibleItems(24);
    fl->addWidget(selector_);
    h->addWidget(lockFrame_);

    btnSync_ = toolButton("btnSync", "Synchronise MERVO with current aircraft",
                          glyph(QString::fromUtf8("\u21c4"), QColor(0x2f, 0x6d, 0xb0)));
    btnSync_->setCheckable(true);
    h->addWidget(btnSync_);
    btnEditModule_ = toolButton("btnEditModule", "Edit selected aircraft module links",
                                glyph("E", QColor(0x6b, 0x4a, 0x12)));
    btnEditModule_->setEnabled(false);
    h->addWidget(btnEditModule_);
    btnNewModule_ = toolButton("btnNewModule", "Create new aircraft module defintion",
                               glyph("+", QColor(0x3c, 0x9a, 0x52)));
    h->addWidget(btnNewModule_);

    selectPicture_ = new QLabel("Select an aircraft module");
    selectPicture_->setObjectName("imgSelectAircraft");
    selectPicture_->setStyleSheet("color: #e0a040; font-style: italic;");
    h->addWidget(selectPicture_);

    moduleInfo_ = new QWidget;
    moduleInfo_->setObjectName("tsModuleInfo");
    auto* mi = new QHBoxLayout(moduleInfo_);
    mi->setContentsMargins(4, 0, 4, 0);
    mi->setSpacing(10);
    const char* names[] = {"lbAuthor", "lbVersion", "lbDate", "lbModule"};
    const char* tips[] = {"Author", "Version", "Date", "Module"};
    // Long header values must not widen the fixed-width window.
    const int widths[] = {235, 60, 80, 160};
    // With the Ignored policy the label's size hint plays no part. Only the maximum widths bound
    // the labels: 235 for author, 60 for version, 80 for date and 160 for module.
    for (int i = 0; i < 4; ++i) {
        headerLabels_[i] = new QLabel("-");
        headerLabels_[i]->setMaximumWidth(widths[i]);
        headerLabels_[i]->setMinimumWidth(0);
        headerLabels_[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        headerLabels_[i]->setObjectName(names[i]);
        headerLabels_[i]->setToolTip(tips[i]);
        headerLabels_[i]->setStyleSheet("color: #dde6f0;");
        mi->addWidget(headerLabels_[i]);
    }
    // Hidden until showModuleHeader receives a header; the placeholder label shows meanwhile.
    moduleInfo_->setVisible(false);
    h->addWidget(moduleInfo_, 1);
    h->addStretch();

    lbListFunctions_ = new QLabel("List Functions");
    lbListFunctions_->setObjectName("lbListFunctions");
    lbListFunctions_->setCursor(Qt::PointingHandCursor);
    lbListFunctions_->setToolTip("Write a listing of the module's functions");
    // The label works as a link through eventFilter.
    lbListFunctions_->installEventFilter(this);
    lbListFunctions_->setEnabled(false);
    h->addWidget(lbListFunctions_);

    // activated fires only on user picks, never on setCurrentIndex, so only user choices reach the
    // controller through this path.
    connect(selector_, &QComboBox::activated, this, [this] { selectionChanged(); });
    connect(btnSync_, &QToolButton::clicked, this, [this] { syncClick(); });
    connect(btnEditModule_, &QToolButton::clicked, this,
            [this] { editModuleClicked(QApplication::keyboardModifiers()); });
    connect(btnNewModule_, &QToolButton::clicked, this, [this] {
        // Unlocked before the dialog opens; the dialog's hide handler locks it again.
        controller_->unlock();
        emit newModuleRequested();
        openNewModuleDialog();
    });
    connect(&actionMenuHub(), &ActionMenuHub::moduleHeaderRefresh, this,
            [this] { controller_->updateModuleHeader(selectorIndex()); });
}

ModuleBar::~ModuleBar() = default;

// The lock state is applied after the selector is filled, taken from the sync flag of the current
// module.
void ModuleBar::initialise() {
    CheckUserLibrary(programFolders());
    refill();
    setLocked(currentModule().sync);
}

void ModuleBar::refill() {
    controller_->fill();
    // A refill reports "no module" once, and only when a module was reported before, so repeated
    // refills emit nothing.
    if (!lastModule_.empty()) {
        lastModule_.clear();
        emit moduleChanged(QString());
    }
}

void ModuleBar::followAircraft(const std::string& aircraftPath) {
    controller_->followAircraft(aircraftPath);
    // This call does not come from the combo box, so selectionChanged skips the controller's
    // change handler and only reports a changed module.
    if (currentModule().moduleName != lastModule_)
        selectionChanged();
}

void ModuleBar::syncClick() {
    controller_->syncClick();
    // The button shows the sync flag as the controller left it, which may differ from the state
    // the click toggled it to.
    btnSync_->setChecked(currentModule().sync);
    if (currentModule().moduleName != lastModule_) {
        lastModule_ = currentModule().moduleName;
        emit moduleChanged(QString::fromStdString(lastModule_));
    }
}

void ModuleBar::showUnlocked() {
    btnSync_->setChecked(false);
    lockFrame_->setStyleSheet(kFrameUnlocked);
    selector_->setEnabled(true);
    emit lockChanged(false);
}

void ModuleBar::resetSelection() {
    if (selector_->currentIndex() <= 0)
        return;
    setSelectorIndex(0);
    // setSelectorIndex blocks the combo's signals, so the controller is told here.
    controller_->AircraftSelectorChange();
    selectionChanged();
}

void ModuleBar::setOwnSyncButtonVisible(bool visible) {
    btnSync_->setVisible(visible);
}

void ModuleBar::selectionChanged() {
    // Only a combo-box pick calls the change handler here. resetSelection and selectModule call it
    // themselves before coming here.
    if (QObject::sender() == selector_)
        controller_->AircraftSelectorChange();
    // Comparing with lastModule_ limits the rebuild and moduleChanged to once per actual change,
    // however many paths lead here.
    if (currentModule().moduleName != lastModule_) {
        lastModule_ = currentModule().moduleName;
        actionMenuHub().rebuild();
        emit moduleChanged(QString::fromStdString(lastModule_));
    }
}

void ModuleBar::setEntries(const std::vector<std::string>& entries) {
    // Blocked so rebuilding the list emits no index-change signals; the index after refilling is
    // left to the controller.
    selector_->blockSignals(true);
    selector_->clear();
    for (const auto& e : entries)
        selector_->addItem(QString::fromStdString(e));
    selector_->blockSignals(false);
}

int ModuleBar::selectorIndex() const {
    return selector_->currentIndex();
}

std::string ModuleBar::selectorText() const {
    return selector_->currentText().toStdString();
}

void ModuleBar::setSelectorIndex(int index) {
    // Blocked for the same reason; the caller decides whether the change handler runs.
    selector_->blockSignals(true);
    selector_->setCurrentIndex(index);
    selector_->blockSignals(false);
}

void ModuleBar::setLocked(bool locked) {
    btnSync_->setChecked(locked);
    lockFrame_->setStyleSheet(locked ? kFrameLocked : kFrameUnlocked);
    // While locked the user cannot pick a module; the controller chooses it.
    selector_->setEnabled(!locked);
    emit lockChanged(locked);
}

void ModuleBar::showModuleHeader(const ModuleHeader* header) {
    moduleInfo_->setVisible(header != nullptr);
    selectPicture_->setVisible(header == nullptr);
    if (!header)
        return;
    headerLabels_[0]->setText(QString::fromStdString(header->author));
    // An author text longer than three characters that ends in "..." counts as shortened, and the
    // tooltip then shows authorFull when that is set. For example, "Abcdefgh..." with authorFull
    // "Abcdefghijk" keeps the short label and puts the full text in the tooltip.
    const bool cut = header->author.size() > 3 && header->author.ends_with("...");
    headerLabels_[0]->setToolTip(QString::fromStdString(
        cut && !header->authorFull.empty() ? header->authorFull : header->author));
    // A version "1.2" shows as "v1.2".
    headerLabels_[1]->setText(QString::fromStdString("v" + header->version));
    headerLabels_[2]->setText(QString::fromStdString(header->date));
    headerLabels_[3]->setText(QString::fromStdString(header->module));
}

void ModuleBar::setListFunctionsEnabled(bool enabled) {
    lbListFunctions_->setEnabled(enabled);
    lbListFunctions_->setStyleSheet(enabled ? "color: #9fd0ff; text-decoration: underline;"
                                            : "color: #6a7078;");
}

void ModuleBar::setEditModuleEnabled(bool enabled) {
    btnEditModule_->setEnabled(enabled);
}

bool ModuleBar::eventFilter(QObject* o, QEvent* e) {
    // Only a release on the enabled label is consumed; everything else, presses included, goes on
    // to the default handling.
    if (o == lbListFunctions_ && e->type() == QEvent::MouseButtonRelease &&
        lbListFunctions_->isEnabled()) {
        WriteFunctionsList(true);
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void ModuleBar::editModuleClicked(Qt::KeyboardModifiers mods) {
    const std::string module = currentModule().moduleName;
    // With no module selected the button does nothing.
    if (module.empty())
        return;
    const ModulePaths p = modulePaths(programFolders(), module);
    if (mods.testFlag(Qt::ControlModifier)) {
        EditorWindow* editor = appWindows().editor;
        if (!editor)
            return;
        std::error_code ec;
        // The user, readme and actions files open in that order, each only if it exists as a
        // regular file.
        for (const auto& f : {p.user, p.readme, p.actions})
            if (std::filesystem::is_regular_file(f, ec))
                editor->openFile(QString::fromStdString(text::pathToUtf8(f)));
        editor->show();
        editor->raise();
        editor->activateWindow();
        return;
    }
    std::error_code ec;
    // Without the ident file there is no search pattern to edit, so the dialog is not opened.
    if (!std::filesystem::is_regular_file(p.ident, ec)) {
        dialogs().message(DialogKind::Information, "MERVO",
                          "Ident.lua file not found for this module! \r\n\r\nIt is not "
                          "possible to edit this module.",
                          ButtonOk, ButtonOk);
        return;
    }
    openEditModuleDialog(module, readIdentEditPattern(p.ident));
}

void ModuleBar::selectModule(const std::string& name) {
    // Turns a module name into its selector text. "" gives the placeholder entry, the fallback
    // module gives its own entry, and any other name is indented by two spaces, so "Xyz" looks for
    // "  Xyz".
    const std::string entry =
        name.empty() ? std::string(kSelectorPlaceholder)
                     : (name == kFallbackModule ? std::string(kSelectorFallback) : "  " + name);
    // A negative index from indexOf is clamped to 0, the placeholder.
    const int index = std::max(0, controller_->model().indexOf(entry));
    setSelectorIndex(index);
    controller_->AircraftSelectorChange();
    selectionChanged();
}

namespace {

// Whenever the dialog hides the selector follows the simulator again.
void followAfterDialog(NewModuleDialog* dialog, AircraftSelectorController& controller) {
    // The single-shot connection lasts for one hide, so each opening adds one handler and handlers
    // do not pile up over repeated openings. The controller is captured by reference and must
    // still exist at the dialog's next hide.
    QObject::connect(
        dialog, &NewModuleDialog::dialogHidden, dialog,
        [&controller] {
            controller.lock();
            controller.refreshVriSetup();
        },
        Qt::SingleShotConnection);
}

} // namespace

void ModuleBar::openNewModuleDialog() {
    NewModuleDialog* dialog = appWindows().newModule;
    if (!dialog)
        return;
    // Connected before exec, since the dialog hides inside exec; the lock comes back whether or
    // not the dialog was accepted.
    followAfterDialog(dialog, *controller_);
    // Only an accepted dialog that actually created a module leads to a refill and the new
    // module's selection.
    if (dialog->openCreate(controller_->model().entries()) != QDialog::Accepted ||
        !dialog->created())
        return;
    refill();
    selectModule(dialog->moduleName());
    keepSelectionUnderLock();
}

void ModuleBar::openEditModuleDialog(const std::string& module, const std::string& pattern) {
    NewModuleDialog* dialog = appWindows().newModule;
    if (!dialog)
        return;
    followAfterDialog(dialog, *controller_);
    const int result = dialog->openEdit(module, pattern);
    // Rejected leaves everything as it was. Abort means the module was deleted, so the placeholder
    // is selected. Any other result selects the name now in the dialog, which a rename may have
    // changed.
    if (result == QDialog::Rejected)
        return;
    refill();
    selectModule(result == NewModuleDialog::Abort ? std::string() : dialog->moduleName());
    keepSelectionUnderLock();
}

void ModuleBar::keepSelectionUnderLock() {
    // The dialog brought the lock back, and the main cycle would at once put back the module
    // matched before: the module just made or edited stands for the loaded aircraft until
    // another aircraft is loaded. Without one (a deleted module) the next cycle matches again
    // with the modules as they are now.
    ModuleSelection& sel = currentModule();
    sel.matchedText = sel.hasModule() ? selector()->currentText().toStdString() : std::string();
}

} // namespace mervo
