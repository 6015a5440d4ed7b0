/*
 * Hosts the Lua editor: a Home tab at index 0, then one EditorPane per open file, beside a
 * functions list and template buttons. A 100 ms timer runs only while the window is active. Once a
 * pane's last edit is more than 999 ms old, each tick starts that pane's syntax check and rebuilds
 * the functions list on a worker thread from one shared text snapshot. The list is posted back to
 * the GUI thread and dropped if the job was cancelled or another pane is current by then. Save,
 * revert and close share the busy_ guard, and closeSettled_ lets prepareClose answer the save
 * questions ahead of closeEvent. Geometry, the open flag and, for developers, the open files are
 * kept in the GUI ini.
 */
#include "editor/ui/editor_window.h"

#include "console/console_hooks.h"
#include "console/ui/console_window.h"
#include "editor/editor_rules.h"
#include "editor/ui/editor_pane.h"
#include "editor/ui/function_list_model.h"
#include "link/sim_link.h"
#include "log/event_log.h"
#include "modules/ui/action_menu_view.h"
#include "settings/gui_settings.h"
#include "settings/settings_stores.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "state/ui/app_windows.h"
#include "util/atomic_file.h"
#include "util/clock.h"
#include "util/dialogs.h"
#include "util/text.h"
#include "util/ui/dialog_placement.h"
#include "util/ui/qt_text.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

namespace mervo {
namespace {

// The minimum size also floors the width and height restored from settings in showEvent.
constexpr int kMinWidth = 740;
constexpr int kMinHeight = 570;
// idleTick needs an elapsed time strictly above this. With an edit at 5000 ms, the tick at 5900
// (900 elapsed) waits and the tick at 6000 (1000 elapsed) starts the check.
constexpr uint32_t kPauseBeforeCheckMs = 999;

// Builds a 10×10 pixmap with a red dot on each call, for tabs whose pane holds unsaved edits.
QIcon modifiedIcon() {
    QPixmap pm(10, 10);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(220, 40, 40));
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 8, 8);
    return QIcon(pm);
}

// The buttons are flat and take no focus, so a click leaves the keyboard focus in the editor pane.
QPushButton* labelButton(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// Index 0 is always the Home tab, so every loop over panes starts at 1. The list, model and labels
// must exist before the closing currentTabChanged(0) call, which touches them.
EditorWindow::EditorWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmEditor"));
    setProperty("windowClass", QString::fromLatin1(kEditorWindowClass));
    setWindowTitle(QStringLiteral("MERVO Editor"));
    setMinimumSize(kMinWidth, kMinHeight);
    // The editor's questions come up left of and above its centre.
    setDialogPlacement(this, QPoint(-100, -200));
    // A private copy of the program's check setup; each new pane receives it in openFile.
    checkSetup_ = std::make_unique<SyntaxCheckSetup>(programSyntaxCheckSetup());

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("TimerEditor"));
    // Not started here: event() starts it on WindowActivate and stops it on WindowDeactivate.
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &EditorWindow::idleTick);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabsEditor"));
    tabs_->setTabsClosable(true);
    tabs_->setMovable(false);
    tabs_->setDocumentMode(true);
    tabs_->addTab(buildHome(), QStringLiteral("Home"));
    // Removing both buttons means Home cannot be closed from its tab. pane(0) is always null
    // because Home is not an EditorPane.
    tabs_->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
    tabs_->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
    // Watched so a middle click on a tab can close it (see eventFilter).
    tabs_->tabBar()->installEventFilter(this);
    // The bool from closeTab is not needed here; a tab that stays simply remains.
    connect(tabs_, &QTabWidget::tabCloseRequested, this, [this](int i) { closeTab(i); });
    connect(tabs_, &QTabWidget::currentChanged, this, &EditorWindow::currentTabChanged);

    save_ = labelButton(QStringLiteral("Save"), QStringLiteral("lbSave"), this);
    revert_ = labelButton(QStringLiteral("Revert"), QStringLiteral("lbRevert"), this);
    open_ = labelButton(QStringLiteral("Open"), QStringLiteral("lbOpen"), this);
    // The Save label passes true, which also rebuilds the action menu after a successful write;
    // Ctrl+S passes false.
    connect(save_, &QPushButton::clicked, this, [this] { save(true); });
    connect(revert_, &QPushButton::clicked, this, &EditorWindow::revert);
    connect(open_, &QPushButton::clicked, this, &EditorWindow::openDialog);
    pathLabel_ = new QLabel(this);
    pathLabel_->setObjectName(QStringLiteral("lbEditorFile"));
    pathLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long path is cut at the label's edge instead of pushing the encoding over it.
    pathLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    encodingLabel_ = new QLabel(this);
    encodingLabel_->setObjectName(QStringLiteral("lbEditorEncoding"));
    encodingLabel_->setToolTip(QStringLiteral("The file's encoding, kept when it is saved"));

    auto* top = new QHBoxLayout;
    top->setContentsMargins(4, 2, 4, 2);
    top->addWidget(save_);
    top->addWidget(revert_);
    top->addWidget(open_);
    top->addSpacing(16);
    top->addWidget(pathLabel_, 1);
    top->addSpacing(12);
    top->addWidget(encodingLabel_);
    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addLayout(top);
    right->addWidget(tabs_, 1);

    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(buildLeftColumn());
    h->addLayout(right, 1);

    // The slot is taken as auto so each lambda keeps its own type for connect. WindowShortcut
    // makes the keys work wherever focus sits inside this window.
    auto shortcut = [this](const QKeySequence& keys, auto slot) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { save(false); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { openDialog(); });
    // Does nothing when no console window is registered.
    shortcut(QKeySequence(Qt::Key_F1), [] {
        if (ConsoleWindow* c = appWindows().console)
            c->selectToggle();
    });
    // Shift+F1 and Ctrl+F1 both call the same tracer hook, and only when the hook is set.
    for (auto mod : {Qt::SHIFT, Qt::CTRL})
        shortcut(QKeySequence(mod | Qt::Key_F1), [] {
            if (auto& tracer = consoleHooks().toggleTracer)
                tracer();
        });
    shortcut(QKeySequence(Qt::Key_F2), [this] { toggleShown(); });

    // Home is current at start, so the file controls begin disabled and the labels empty.
    currentTabChanged(0);
}

// A functions list being built on a worker thread. `cancelled` is set on the GUI thread only,
// where the result arrives: a job not cancelled by then has its window still there.
struct EditorWindow::FunctionsJob {
    // Read on the GUI thread only after `cancelled` has been checked there.
    EditorWindow* owner = nullptr;
    // Compared with the current pane when the result arrives; it is never dereferenced.
    EditorPane* pane = nullptr;
    bool cancelled = false;
    // Filled on the worker thread, then moved into the model on the GUI thread.
    std::vector<FunctionListItem> items;
};

// The queued result holds the job by shared_ptr; marking it cancelled makes it return before
// touching `owner`.
EditorWindow::~EditorWindow() {
    if (functionsJob_)
        functionsJob_->cancelled = true;
}

QWidget* EditorWindow::buildHome() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("pnEditorHome"));
    auto* v = new QVBoxLayout(w);
    auto* title = new QLabel(QStringLiteral("<h2>MERVO Lua Editor</h2>"), w);
    auto* hints = new QLabel(
        QStringLiteral("Open a library or a module from the action menu's edit entries, the "
                       "module bar's edit button with Ctrl, or Ctrl+O.<br><br>"
                       "The code is checked a second after you stop typing; the line of an "
                       "error is marked red, a click on the output box goes there.<br>"
                       "Right click on a function's name: the framework runs it.<br><br>"
                       "Ctrl+S save &nbsp; Ctrl+F search &nbsp; F3 find next &nbsp; F4 replace "
                       "next &nbsp; F1 console &nbsp; F2 show/hide the editor"),
        w);
    hints->setWordWrap(true);
    v->addWidget(title);
    v->addWidget(hints);
    v->addStretch();
    return w;
}

// Buttons are named from their label with spaces and hyphens removed; a label "a-b c" gives
// "lbTplabc".
QWidget* EditorWindow::buildLeftColumn() {
    auto* w = new QWidget(this);
    w->setFixedWidth(190);
    auto* v = new QVBoxLayout(w);
    v->setContentsMargins(4, 4, 4, 4);
    functions_ = new QListView(w);
    functions_->setObjectName(QStringLiteral("lbxFunctions"));
    functionsModel_ = new FunctionListModel(functions_);
    functions_->setModel(functionsModel_);
    functions_->setUniformItemSizes(true);
    functions_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(functions_, &QListView::clicked, this,
            [this](const QModelIndex& index) { functionClicked(index.row()); });
    v->addWidget(functions_, 1);
    auto* grid = new QVBoxLayout;
    grid->setSpacing(0);
    for (const EditorTemplate& t : editorTemplates()) {
        const QString label = QString::fromLatin1(t.label.data(), static_cast<int>(t.label.size()));
        QString name = label;
        name.remove(' ').remove('-');
        auto* b = labelButton(label, QStringLiteral("lbTpl") + name, w);
        b->setStyleSheet(QStringLiteral("text-align: left;"));
        // The label is captured by value, and insertTemplate looks the template up again by it.
        connect(b, &QPushButton::clicked, this, [this, label] { insertTemplate(label); });
        // Kept so setFileControlsEnabled can disable them while Home is current.
        templateButtons_.push_back(b);
        grid->addWidget(b);
    }
    v->addLayout(grid);
    return w;
}

// False when there is no GUI ini.
bool EditorWindow::developer() const {
    IniStore* ini = guiIni();
    return ini && ini->readBool(guikey::General, "Developer", false);
}

// A clock set through setClock replaces the system clock, so tests can drive the pause.
uint32_t EditorWindow::now() const {
    return (clock_ ? *clock_ : systemClock()).tickMs();
}

// Future panes get the new setup through checkSetup_, and open panes (from index 1) get it now.
void EditorWindow::setCheckSetup(const SyntaxCheckSetup& setup) {
    *checkSetup_ = setup;
    for (int i = 1; i < tabCount(); ++i)
        pane(i)->checker()->setSetup(setup);
}

int EditorWindow::tabCount() const {
    return tabs_->count();
}

// Null for the Home tab and for an index out of range, because QTabWidget::widget returns null
// there.
EditorPane* EditorWindow::pane(int index) const {
    return qobject_cast<EditorPane*>(tabs_->widget(index));
}

EditorPane* EditorWindow::currentPane() const {
    return pane(tabs_->currentIndex());
}

// The flag stored by markTab; a tab never marked holds an empty QVariant, which reads false.
bool EditorWindow::isTabMarkedModified(int index) const {
    return tabs_->tabBar()->tabData(index).toBool();
}

// The window is shown even when the file turns out missing, and a path that is not a regular file
// returns without a tab. The weakly canonical form lets differently spelled paths to one file find
// the same tab; if canonicalising fails, the given path is kept.
void EditorWindow::openFile(const QString& file, int line) {
    show();
    std::filesystem::path path = text::utf8ToPath(file.toStdString());
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    if (!ec)
        path = canonical;

    EditorPane* p = nullptr;
    for (int i = 1; i < tabCount(); ++i)
        if (std::filesystem::equivalent(pane(i)->file(), path, ec)) {
            p = pane(i);
            // Selecting the tab runs currentTabChanged, which sets `changed`. The immediate check
            // below then clears it, so the idle tick does not repeat the work.
            tabs_->setCurrentIndex(i);
            checkAndList(p);
            p->changed = false;
            break;
        }
    if (!p) {
        p = new EditorPane(path);
        std::string error;
        // When loading fails, the pane is deleted and no tab is added.
        if (!p->load(&error)) {
            _log("frmEditor AddNew - Error changing image " + error, 99, 1);
            delete p;
            return;
        }
        p->checker()->setSetup(*checkSetup_);
        connect(p, &EditorPane::edited, this, [this, p] { paneEdited(p); });
        connect(p->editor(), &LuaTextEdit::executeRequested, this,
                [this, p](const QString& word) { execute(p, word); });
        connect(p->checker(), &SyntaxChecker::finished, this,
                [this, p](const SyntaxCheckOutcome& o) { checkAnswered(p, o); });
        const int index = tabs_->addTab(p, qs(p->caption()));
        tabs_->setTabToolTip(index, qs(text::pathToUtf8(path)));
        tabs_->setCurrentIndex(index);
        // A line is applied only to a newly opened tab; an existing tab keeps its position.
        if (line > 0)
            p->showLineAtTop(line);
    }
    raise();
    activateWindow();
    p->editor()->setFocus();
}

void EditorWindow::moveFolder(const std::filesystem::path& from, const std::filesystem::path& to) {
    // The tabs hold canonical paths; the folder `from` is gone, so only its parent resolves.
    std::error_code ec;
    // If canonicalising fails, the raw path is used, so a comparison is still attempted.
    std::filesystem::path oldFolder = std::filesystem::weakly_canonical(from, ec);
    if (ec)
        oldFolder = from;
    std::filesystem::path newFolder = std::filesystem::weakly_canonical(to, ec);
    if (ec)
        newFolder = to;
    for (int i = 1; i < tabCount(); ++i) {
        EditorPane* p = pane(i);
        const auto moved = pathAfterMove(p->file(), oldFolder, newFolder);
        // Tabs whose files are not under `from` are left as they are.
        if (!moved)
            continue;
        _log("Editor tab " + text::pathToUtf8(p->file()) + " moved to " + text::pathToUtf8(*moved),
             3);
        p->setFile(*moved);
        tabs_->setTabText(i, qs(p->caption()));
        tabs_->setTabToolTip(i, qs(text::pathToUtf8(*moved)));
        // The path label shows only the current tab, so it is refreshed only when that tab moved.
        if (i == tabs_->currentIndex()) {
            pathLabel_->setText(qs(text::pathToUtf8(*moved)));
            pathLabel_->setToolTip(pathLabel_->text());
        }
    }
}

// Three cases: a hidden window is shown, an active window is hidden and the main window raised,
// and a visible window behind others is brought forward.
void EditorWindow::toggleShown() {
    if (!isVisible()) {
        show();
        raise();
        activateWindow();
    } else if (isActiveWindow()) {
        hide();
        if (auto& raiseMain = consoleHooks().raiseMainWindow)
            raiseMain();
    } else {
        raise();
        activateWindow();
    }
}

// With Home current, any pending list job is cancelled and the file labels are cleared. With a
// pane, Save and Revert follow its modified flag.
void EditorWindow::currentTabChanged(int index) {
    EditorPane* p = pane(index);
    setFileControlsEnabled(p != nullptr);
    if (!p) {
        if (functionsJob_)
            functionsJob_->cancelled = true;
        functionsJob_.reset();
        functionsModel_->clear();
        pathLabel_->clear();
        pathLabel_->setToolTip({});
        encodingLabel_->clear();
        return;
    }
    save_->setEnabled(p->modified);
    revert_->setEnabled(p->modified);
    pathLabel_->setText(qs(text::pathToUtf8(p->file())));
    pathLabel_->setToolTip(pathLabel_->text());
    encodingLabel_->setText(qs(fileFormatName(p->format())));
    // The check and the list follow at the next tick.
    p->changed = true;
}

// Enabling leaves Save and Revert alone; callers set them from the pane's modified flag.
void EditorWindow::setFileControlsEnabled(bool on) {
    functions_->setEnabled(on);
    for (QPushButton* b : templateButtons_)
        b->setEnabled(on);
    if (!on) {
        save_->setEnabled(false);
        revert_->setEnabled(false);
    }
}

void EditorWindow::markTab(int index, bool modified) {
    // Home and out-of-range indexes are ignored.
    if (index <= 0 || index >= tabCount())
        return;
    tabs_->tabBar()->setTabData(index, modified);
    tabs_->setTabIcon(index, modified ? modifiedIcon() : QIcon());
}

void EditorWindow::paneEdited(EditorPane* p) {
    // The idle tick measures the pause before the next check from this time.
    p->changeTime = now();
    // The answer would be about text that is gone.
    if (p->checker()->running())
        p->checker()->cancel();
}

// Skipped while the window is hidden or Home is current. It only ever sets the modified mark; save
// and revert clear it.
void EditorWindow::idleTick() {
    if (!isVisible())
        return;
    EditorPane* p = currentPane();
    if (!p)
        return;
    if (p->modified) {
        markTab(tabs_->currentIndex(), true);
        save_->setEnabled(true);
        revert_->setEnabled(true);
    }
    if (p->changed && elapsedMs(p->changeTime, now()) > kPauseBeforeCheckMs) {
        checkAndList(p);
        p->changed = false;
    }
}

void EditorWindow::checkAndList(EditorPane* p) {
    // Both the check and the list builder use this one snapshot, so they see identical text.
    auto text = p->textSnapshot();
    p->checker()->start(text, text::pathToUtf8(p->file().filename()));
    rebuildFunctions(p, std::move(text));
}

// Only the check, without rebuilding the list; save and revert use it.
void EditorWindow::runCheck(EditorPane* p) {
    p->checker()->start(p->textSnapshot(), text::pathToUtf8(p->file().filename()));
}

bool EditorWindow::checkRunning(EditorPane* p) const {
    return p->checker()->running();
}

// Returns true at once if no check is running. Otherwise it runs a nested event loop until this
// pane's checkFinished arrives or `ms` pass; answers for other panes do not end the wait.
bool EditorWindow::waitForCheck(EditorPane* p, int ms) {
    if (!p->checker()->running())
        return true;
    QEventLoop loop;
    auto c = connect(this, &EditorWindow::checkFinished, &loop, [&](EditorPane* done) {
        if (done == p)
            loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    // Disconnecting keeps later checkFinished signals from reaching the loop after it is
    // destroyed.
    disconnect(c);
    return !p->checker()->running();
}

void EditorWindow::checkAnswered(EditorPane* p, const SyntaxCheckOutcome& outcome) {
    p->showOutcome(outcome);
    emit checkFinished(p);
}

// Only the newest job counts: the previous one is marked cancelled, and its result is then dropped
// on arrival.
void EditorWindow::rebuildFunctions(EditorPane* p, std::shared_ptr<const std::string> text) {
    if (functionsJob_)
        functionsJob_->cancelled = true;
    auto job = std::make_shared<FunctionsJob>();
    job->owner = this;
    job->pane = p;
    functionsJob_ = job;
    QThreadPool::globalInstance()->start([job, text = std::move(text)] {
        // Runs on the worker thread and touches only the job's items and the shared text.
        job->items = editorFunctionsListOf(*text);
        // If the application object is gone, the result is never posted.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [job] {
                    if (job->cancelled)
                        return;
                    EditorWindow* w = job->owner;
                    // Cleared before the pane test, so functionsPending turns false even when the
                    // result is discarded.
                    w->functionsJob_.reset();
                    if (w->currentPane() != job->pane)
                        return;
                    // The list keeps its scroll position.
                    const int scroll = w->functions_->verticalScrollBar()->value();
                    w->functionsModel_->setItems(std::move(job->items));
                    w->functions_->verticalScrollBar()->setValue(scroll);
                },
                Qt::QueuedConnection);
    });
}

// Each search text is tried from the top of the file in turn; the first hit gets focus, and if
// none matches nothing happens.
void EditorWindow::functionClicked(int row) {
    EditorPane* p = currentPane();
    if (!p || row < 0 || row >= functionsModel_->rowCount())
        return;
    for (const std::string& t : functionSearchTexts(functionsModel_->text(row).toStdString()))
        if (p->findFromStart(qs(t))) {
            p->editor()->setFocus();
            return;
        }
}

void EditorWindow::insertTemplate(const QString& label) {
    EditorPane* p = currentPane();
    if (!p)
        return;
    const auto& all = editorTemplates();
    auto t = std::find_if(all.begin(), all.end(),
                          [&](const EditorTemplate& x) { return label == QLatin1String(x.label); });
    if (t == all.end())
        return;
    LuaTextEdit* ed = p->editor();
    const QString text = QString::fromLatin1(t->text.data(), static_cast<int>(t->text.size()));
    // Removing the selection first makes the template replace it, and the caret is read after the
    // removal.
    ed->removeSelectedText();
    int line = 0, index = 0;
    ed->getCursorPosition(&line, &index);
    // Inline templates are inserted at the caret, which then moves to `back` characters before
    // their end. At pos 50 with a 10-character text and back 3, the caret goes to 57.
    if (!t->atLineStart) {
        ed->insert(text);
        const long pos = ed->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
        ed->SendScintilla(QsciScintilla::SCI_GOTOPOS,
                          static_cast<unsigned long>(pos + text.size() - t->back));
    } else {
        ed->insertAt(text, line, 0);
        const int endLine = line + static_cast<int>(text.count(QStringLiteral("\r\n")));
        ed->setCursorPosition(endLine - t->linesUp, t->column - 1);
    }
    ed->setFocus();
}

bool EditorWindow::save(bool fromLabel) {
    EditorPane* p = currentPane();
    // busy_ blocks a second save, revert or close while this one waits in dialogs or event loops,
    // and Done clears it on every return.
    if (!p || busy_)
        return false;
    busy_ = true;
    struct Done {
        bool& b;
        ~Done() { b = false; }
    } done{busy_};

    runCheck(p);
    // A fresh check is given its time limit plus 2000 ms; if it is still running, it is cancelled.
    if (!waitForCheck(p, checkSetup_->timeLimitMs + 2000))
        p->checker()->cancel();
    if (p->errorLine > 0 &&
        dialogs().message(DialogKind::Error, "MERVO",
                          "There are some errors in your code!\r\n\r\nAre you sure about "
                          "saving it?",
                          ButtonYes | ButtonNo, ButtonNo) != ButtonYes) {
        p->goToErrorLine();
        return false;
    }

    // The file keeps its encoding; a character it cannot hold leaves it as it was.
    const EditorFileBytes out = editorFileBytes(p->editor()->text().toStdString(), p->format());
    // badLine counts from 1, so the editor is sent to badLine - 1.
    if (out.badLine > 0) {
        _log("frmEditor Save - " + text::pathToUtf8(p->file()) + " not saved: line " +
                 std::to_string(out.badLine) + " holds a character " + fileFormatName(p->format()) +
                 " cannot hold",
             99, 1);
        dialogs().message(DialogKind::Error, "MERVO", unsavableTextMessage(out, p->format()),
                          ButtonOk, ButtonOk);
        keepUnsaved(p);
        p->editor()->setCursorPosition(out.badLine - 1, 0);
        p->editor()->ensureLineVisible(out.badLine - 1);
        p->editor()->setFocus();
        return false;
    }
    std::string error;
    // On a failed write the reason appears in the pane and the tab stays marked.
    if (!writeFileAtomic(p->file(), out.bytes, &error)) {
        _log("frmEditor Save - Error saving " + text::pathToUtf8(p->file()) + " " + error, 99, 1);
        p->showFailure("The file was not saved: " + error);
        keepUnsaved(p);
        return false;
    }
    // Only a completed write clears the modified flag, the error marker and the tab mark.
    p->clearModified();
    p->clearErrorLine();
    markTab(tabs_->indexOf(p), false);
    save_->setEnabled(false);
    revert_->setEnabled(false);

    if (saveRaisesReload(p->isModuleActions(), currentModule()))
        RequestConfigReload();
    if (fromLabel)
        actionMenuHub().rebuild();
    return true;
}

void EditorWindow::keepUnsaved(EditorPane* p) {
    // Shown at once: the idle check that would show it runs only while the window is active.
    markTab(tabs_->indexOf(p), true);
    // Save and Revert reflect the current tab, so they change only when `p` is that tab.
    if (p == currentPane()) {
        save_->setEnabled(true);
        revert_->setEnabled(true);
    }
}

// Reloads the file after confirmation, keeping the caret and the top visible line, then checks
// again. If loading fails, the failure is logged and the tab keeps its mark.
void EditorWindow::revert() {
    EditorPane* p = currentPane();
    if (!p || busy_)
        return;
    if (dialogs().message(DialogKind::Confirmation, "MERVO", "Revert to the saved file?",
                          ButtonOk | ButtonCancel, ButtonOk) != ButtonOk)
        return;
    int line = 0, index = 0;
    p->editor()->getCursorPosition(&line, &index);
    const int top = p->editor()->firstVisibleLine();
    std::string error;
    if (!p->load(&error)) {
        _log("fileRevertExecute - Error changing image " + error, 99, 1);
        return;
    }
    p->clearModified();
    markTab(tabs_->indexOf(p), false);
    save_->setEnabled(false);
    revert_->setEnabled(false);
    p->editor()->setFirstVisibleLine(top);
    p->editor()->setCursorPosition(line, index);
    runCheck(p);
}

void EditorWindow::openDialog() {
    // The timer is paused during the modal dialog and restarted only if it was running before.
    const bool ticking = timer_->isActive();
    timer_->stop();
    const QStringList files =
        QFileDialog::getOpenFileNames(this, QStringLiteral("Open Lua Script"),
                                      qs(text::pathToUtf8(programFolders().frameworkSystemFolder)),
                                      QStringLiteral("Lua script (*.lua);;Text File (*.txt)"));
    if (ticking)
        timer_->start();
    for (const QString& f : files)
        openFile(f);
}

// Selects the tab so the question is about a visible file. Yes returns whether the save succeeded,
// No allows the close, and Cancel or dismissing the dialog keeps the tab.
bool EditorWindow::askSaveBeforeClose(int index) {
    tabs_->setCurrentIndex(index);
    switch (dialogs().message(DialogKind::Confirmation, "MERVO", "Save before close?",
                              ButtonYes | ButtonNo | ButtonCancel, ButtonYes)) {
    case ButtonYes:
        return save(false);
    case ButtonNo:
        return true;
    default:
        return false;
    }
}

bool EditorWindow::closeTab(int index) {
    EditorPane* p = pane(index);
    if (!p || busy_)
        return false;
    if (p->modified && !askSaveBeforeClose(index))
        return false;
    // The index is looked up again from the pane after the questions, rather than reusing `index`.
    removeTab(tabs_->indexOf(p));
    return true;
}

// Cancels the pane's check and any list job for it before removing the tab. deleteLater defers
// destroying the pane until control returns to the event loop.
void EditorWindow::removeTab(int index) {
    EditorPane* p = pane(index);
    if (!p)
        return;
    p->checker()->cancel();
    if (functionsJob_ && functionsJob_->pane == p) {
        functionsJob_->cancelled = true;
        functionsJob_.reset();
    }
    tabs_->removeTab(index);
    p->deleteLater();
}

void EditorWindow::execute(EditorPane* p, const QString& word) {
    const std::string w = word.toStdString();
    // Runs the word only if the current text defines a function of that name.
    if (!definesFunction(p->editor()->text().toStdString(), w))
        return;
    ShowSimMessage("Executing " + w, 5);
    QueueCommand(w);
}

void EditorWindow::writeWindowKeys() {
    if (IniStore* ini = guiIni())
        GuiSettings(*ini).setEditorGeometry(y(), x(), width(), height());
}

// The section is erased first so closed tabs do not linger. Entries are written as recent1,
// recent2… in tab order, each with its top line.
void EditorWindow::writeEditorFiles() {
    IniStore* ini = guiIni();
    if (!ini)
        return;
    ini->eraseSection(guikey::EditorFiles);
    for (int i = 1; i < tabCount(); ++i)
        ini->writeString(guikey::EditorFiles, "recent" + std::to_string(i),
                         editorFilesEntry(pane(i)->topLine(), text::pathToUtf8(pane(i)->file())));
}

// The map orders entries by their number, so tabs reopen in the saved order. Keys match "recent"
// case-insensitively, and atoi reads what follows its six characters. With a repeated number the
// first entry wins, and unparseable entries are skipped.
void EditorWindow::reopenEditorFiles() {
    IniStore* ini = guiIni();
    if (!ini)
        return;
    std::map<int, EditorFileEntry> entries;
    for (const std::string& key : ini->keys(guikey::EditorFiles)) {
        if (!text::istartsWith(key, "recent"))
            continue;
        int n = std::atoi(key.c_str() + 6);
        if (auto e = parseEditorFilesEntry(ini->readString(guikey::EditorFiles, key, "")))
            entries.emplace(n, *e);
    }
    for (const auto& [n, e] : entries)
        openFile(qs(e.path), e.topLine);
}

bool EditorWindow::event(QEvent* e) {
    // The idle timer runs only while this window is active.
    if (e->type() == QEvent::WindowActivate) {
        timer_->start();
    } else if (e->type() == QEvent::WindowDeactivate) {
        timer_->stop();
        // A failure while writing geometry is logged and not passed on to Qt's event handling.
        try {
            writeWindowKeys();
            _log("Editor data saved (formdeactivate)", 2, 1);
        } catch (const std::exception& ex) {
            _log(std::string("[MERVO] Editor Deactivate ") + ex.what(), 99, 1);
        }
    }
    return QWidget::event(e);
}

void EditorWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A new showing needs a new prepareClose before closeEvent skips its questions.
    closeSettled_ = false;
    if (IniStore* ini = guiIni()) {
        GuiSettings s(*ini);
        move(static_cast<int>(s.editorLeft()), static_cast<int>(s.editorTop()));
        // Restored sizes below the minimum are raised to it.
        resize(std::max<int>(kMinWidth, static_cast<int>(s.editorWidth())),
               std::max<int>(kMinHeight, static_cast<int>(s.editorHeight())));
        s.setEditorOpen(true);
    }
    open_->setEnabled(developer());
    if (firstShow_) {
        firstShow_ = false;
        // Deferred with a zero timeout so the files open after the show finishes; this happens
        // only on the first showing, and only for developers.
        if (developer())
            QTimer::singleShot(0, this, &EditorWindow::reopenEditorFiles);
    }
}

void EditorWindow::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (IniStore* ini = guiIni())
        GuiSettings(*ini).setEditorOpen(false);
}

// Asks about each modified tab, showing the window when needed. On Cancel it returns false, and
// tabs asked before may already be saved. On success closeSettled_ lets closeEvent skip the
// questions.
bool EditorWindow::prepareClose() {
    if (busy_)
        return false;
    for (int i = 1; i < tabCount(); ++i) {
        if (!pane(i)->modified)
            continue;
        // The question is about a tab the user can see.
        if (!isVisible())
            show();
        raise();
        if (!askSaveBeforeClose(i))
            return false;
    }
    closeSettled_ = true;
    return true;
}

void EditorWindow::closeEvent(QCloseEvent* e) {
    // A close during a save or a question is refused.
    if (busy_) {
        e->ignore();
        return;
    }
    // The loop is skipped when prepareClose has already settled every tab.
    for (int i = 1; i < tabCount() && !closeSettled_; ++i)
        if (pane(i)->modified && !askSaveBeforeClose(i)) {
            e->ignore();
            return;
        }
    timer_->stop();
    writeWindowKeys();
    // Open files are remembered only for developers, matching the reopen in showEvent.
    if (developer())
        writeEditorFiles();
    QWidget::closeEvent(e);
}

// Receives only keys that a focused child did not take.
void EditorWindow::keyPressEvent(QKeyEvent* e) {
    // F3, F4 and Ctrl+F anywhere else in the window act as in the pane.
    EditorPane* p = currentPane();
    if (p) {
        if (e->key() == Qt::Key_F3 && e->modifiers() == Qt::NoModifier) {
            p->keyF3();
            return;
        }
        if (e->key() == Qt::Key_F4 && e->modifiers() == Qt::NoModifier) {
            p->keyF4();
            return;
        }
        if (e->key() == Qt::Key_F && e->modifiers() == Qt::ControlModifier) {
            p->keyCtrlF();
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

bool EditorWindow::eventFilter(QObject* o, QEvent* e) {
    if (o == tabs_->tabBar() && e->type() == QEvent::MouseButtonRelease) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::MiddleButton) {
            const int i = tabs_->tabBar()->tabAt(m->position().toPoint());
            // Home (0) and empty bar space (-1) are not closed, but every middle release on the
            // bar is consumed.
            if (i > 0)
                closeTab(i);
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

} // namespace mervo
