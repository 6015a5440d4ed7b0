/*
 * Shows the event log's tail in a read-only text view, with a control panel below it, a watches
 * panel beside it and a strip of clickable labels over its corner. Lines reach the document
 * through View, which gathers them and writes them in one flush. Reads come from a 500 ms timer,
 * from file-change notifications batched to one read per frame, and from appendLine calls on any
 * thread, which are re-posted to the GUI thread. inRead_ is set around every feed read so that
 * appendLine leaves the flush to flushView at the read's end. The pause state is spread over the
 * pause label's text, paused_, the timer and the feed's reading flag, and every pause or resume
 * path sets all four.
 */
#include "console/ui/console_window.h"

#include "console/console_hooks.h"
#include "console/console_layout.h"
#include "console/console_watches.h"
#include "console/filter_pattern.h"
#include "console/logging_controls.h"
#include "console/syn_mervo.h"
#include "console/ui/syn_qt_highlighter.h"
#include "console/watch_lists.h"
#include "settings/settings_stores.h"
#include "state/version.h"
#include "util/dialogs.h"
#include "util/ui/qt_text.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace mervo {
namespace {

// The polling interval. Each tick reads the tail, scrolls to the end, loads the LVar list once it
// is ready and refreshes both watch lists.
constexpr int kTimerMs = 500;
// The live Console's frame (two of a 60 Hz screen): the lines of a burst are read and appended
// once per frame. Each append repaints the whole view, which costs more than the lines
// themselves; at this rate 1,000 lines/s take under a tenth of the GUI thread.
constexpr qint64 kFrameMs = 33;

// Converts with toStdString, so the text comes out as UTF-8.
std::string ss(const QString& s) {
    return s.toStdString();
}

// A label that acts like a button.
class ClickLabel : public QLabel {
public:
    // The pointing-hand cursor and centred text are the only cues that the label is clickable.
    ClickLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
        : QLabel(text, parent), onClick_(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
        setAlignment(Qt::AlignCenter);
    }

protected:
    // Fires only when the left button is released inside the label, so dragging off the label
    // before releasing cancels the click. The base handler still runs in every case.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            onClick_();
        QLabel::mouseReleaseEvent(e);
    }

private:
    std::function<void()> onClick_;
};

// Asks for Consolas with a monospace hint. If the font Qt resolves is not fixed-pitch, it switches
// to the system fixed font. The point size is set again because that system font carries its own
// size.
QFont consoleFont(int pointSize) {
    QFont f(QStringLiteral("Consolas"), pointSize);
    f.setStyleHint(QFont::Monospace);
    if (!QFontInfo(f).fixedPitch())
        f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSize(pointSize);
    return f;
}

} // namespace

// ReadTail's view of the text view. Lines are gathered and reach the document in one edit at
// the end of a read, coloured as they go in, so that a burst of lines costs one layout, not one
// per line.
class ConsoleWindow::View : public ConsoleView {
public:
    // Must be called before any flush or clear, because both dereference edit_. buildUi does this
    // right after creating the text view.
    void setEdit(QPlainTextEdit* edit) { edit_ = edit; }

    // Text containing newlines is split so that pending_ keeps one entry per document block. The
    // \r is removed first so CRLF text leaves no stray \r. Example: "a\r\nb" becomes "a" and "b",
    // and lineCount grows by 2.
    void appendLine(std::string_view line) override {
        QString q = qs(line);
        // One entry per line of the document, so that the counts stay exact.
        if (q.contains(QLatin1Char('\n'))) {
            q.remove(QLatin1Char('\r'));
            pending_.append(q.split(QLatin1Char('\n')));
        } else {
            pending_.append(q);
        }
    }
    // Counts lines still in the document that are not scheduled to go, plus pending ones. Example:
    // docLines_ 100, docDrop_ 10 and 5 pending give 95.
    size_t lineCount() const override {
        return docLines_ - docDrop_ + static_cast<size_t>(pending_.size());
    }
    // Lines leave the document at the next flush, together with the new ones arriving.
    void removeFirstLines(size_t n) override {
        // Lines are taken from the document first, only by raising docDrop_, and then from the
        // front of pending_. Example: docLines_ 100, docDrop_ 90, n 15: 10 come from the document
        // and the first 5 pending lines are erased.
        size_t fromDoc = std::min(n, docLines_ - docDrop_);
        docDrop_ += fromDoc;
        size_t rest = std::min<size_t>(n - fromDoc, static_cast<size_t>(pending_.size()));
        if (rest > 0)
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<qsizetype>(rest));
    }
    void bringUpForError() override {
        // With no onError set, an error line changes nothing about the window.
        if (onError)
            onError();
    }

    // Brings the document up to date; true when anything changed. The lines that go and the
    // lines that come are two edits: as one, the change would span the whole document and every
    // line shown would be laid out again. The cursor is placed by position: moving it by blocks
    // would lay out the blocks it passes.
    bool flush() {
        // Nothing queued and nothing to drop: the document is left untouched and the caller does
        // not scroll.
        if (pending_.isEmpty() && docDrop_ == 0)
            return false;
        QTextDocument* doc = edit_->document();
        QTextCursor c(doc);
        if (docDrop_ > 0) {
            c.beginEditBlock();
            c.setPosition(0);
            // The selection runs from position 0 to the start of block docDrop_. When every line
            // goes, it runs to characterCount()-1 instead, which stops before the document's final
            // paragraph separator that cannot be removed.
            c.setPosition(docDrop_ >= docLines_
                              ? doc->characterCount() - 1
                              : doc->findBlockByNumber(static_cast<int>(docDrop_)).position(),
                          QTextCursor::KeepAnchor);
            c.removeSelectedText();
            docLines_ -= std::min(docDrop_, docLines_);
            docDrop_ = 0;
            // An emptied document also resets the colourer, so colouring starts fresh from the
            // next line in.
            if (docLines_ == 0)
                colourer_.reset();
            c.endEditBlock();
        }
        if (!pending_.isEmpty()) {
            c.beginEditBlock();
            // For an empty document the first new block is block 0: an empty QTextDocument still
            // has one empty block, and the insert fills it.
            const int first = docLines_ > 0 ? doc->blockCount() : 0;
            c.setPosition(doc->characterCount() - 1);
            QString text = pending_.join(QLatin1Char('\n'));
            // The newline separates the new text from the last existing line. No newline is added
            // at the end, so the block count stays equal to docLines_.
            if (docLines_ > 0)
                text.prepend(QLatin1Char('\n'));
            c.insertText(text);
            // Only the blocks just inserted and those after them are passed to the colourer;
            // earlier lines keep their colours.
            colourer_.colourFrom(doc->findBlockByNumber(first));
            docLines_ += static_cast<size_t>(pending_.size());
            pending_.clear();
            c.endEditBlock();
        }
        return true;
    }
    // Resets the counts together with the document, so lineCount is 0 afterwards.
    void clear() {
        pending_.clear();
        edit_->clear();
        colourer_.reset();
        docLines_ = 0;
        docDrop_ = 0;
    }

    std::function<void()> onError;

private:
    QPlainTextEdit* edit_ = nullptr;
    // The colourer keeps state between flushes; flush and clear reset it whenever the document
    // becomes empty.
    SynQtColourer colourer_{std::make_unique<TSynMERVO>()};
    QStringList pending_;
    // The lines in the document. When not zero, this equals the document's block count, which
    // flush relies on.
    size_t docLines_ = 0;
    // Lines leave the document at the next flush, together with the new ones arriving.
    size_t docDrop_ = 0; // first lines of the document to remove at the next flush
};

ConsoleWindow::ConsoleWindow(QWidget* parent)
    : QMainWindow(parent), viewAdapter_(std::make_unique<View>()), feed_(*viewAdapter_) {
    setWindowTitle(QStringLiteral("MERVO Console"));
    setObjectName(QStringLiteral("frmConsole"));
    // Closing the Console never ends the application.
    setAttribute(Qt::WA_QuitOnClose, false);
    buildUi();
    // Registered only after buildUi, so lines logged from here on find the widgets in place.
    // loadSettings comes last because it fills the controls and applies the layouts.
    eventLog().setConsole(this);
    loadSettings();
}

// The timer is stopped inside a try block; an exception is logged as an error line instead of
// leaving the destructor.
ConsoleWindow::~ConsoleWindow() {
    try {
        if (timer_)
            timer_->stop();
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("[MERVO] Console Destroy ") + e.what());
    }
    if (loggingListener_)
        loggingControls().removeListener(loggingListener_);
    // Detaches from the event log only when this window is still the registered Console.
    if (eventLog().console() == this)
        eventLog().setConsole(nullptr);
}

// ---- construction ------------------------------------------------------------------------

void ConsoleWindow::buildUi() {
    client_ = new QWidget(this);
    setCentralWidget(client_);

    view_ = new QPlainTextEdit(client_);
    view_->setObjectName(QStringLiteral("synConsole"));
    view_->setReadOnly(true);
    // Text can be selected with the mouse but not edited. With cursor width 0, no caret shows in
    // the read-only log.
    view_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    view_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view_->setCursorWidth(0);
    // With undo off, bursts of inserted lines build no undo history.
    view_->setUndoRedoEnabled(false);
    view_->setFont(consoleFont(10));
    view_->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette pal = view_->palette();
    pal.setColor(QPalette::Base, QColor(30, 30, 30));
    pal.setColor(QPalette::Text, QColor(220, 220, 220));
    view_->setPalette(pal);
    viewAdapter_->setEdit(view_);
    // Raises the window only when the user wants it open, so a closed Console stays closed when an
    // error line arrives.
    viewAdapter_->onError = [this] {
        if (wantedOpen_) {
            show();
            raise();
            activateWindow();
            setFocus();
        }
    };

    // actionTriggered fires only on the user's scroll-bar actions, not on setValue. scrollToEnd
    // therefore never counts as the user scrolling and never pauses the Console.
    connect(view_->verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int) { userScrolled(); });
    view_->viewport()->installEventFilter(this);
    // The menu's texts come from the word under the click, so the menu is prepared before it pops
    // up.
    connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        prepareContextMenu(pos);
        contextMenu_->popup(view_->mapToGlobal(pos));
    });

    contextMenu_ = new QMenu(this);
    stopWatchingAction_ = contextMenu_->addAction(QStringLiteral("Stop watching this LVar"));
    filterTextAction_ = contextMenu_->addAction(QStringLiteral("Filter selected text"));
    connect(stopWatchingAction_, &QAction::triggered, this, [this] { stopWatchingClicked(); });
    connect(filterTextAction_, &QAction::triggered, this, [this] { filterSelectedClicked(); });

    // The quick-control strip over the view's lower right corner.
    strip_ = new QWidget(client_);
    strip_->setObjectName(QStringLiteral("pnQuick"));
    strip_->setAutoFillBackground(true);
    QPalette stripPal = strip_->palette();
    stripPal.setColor(QPalette::Window, QColor(55, 55, 55));
    stripPal.setColor(QPalette::WindowText, QColor(230, 230, 230));
    strip_->setPalette(stripPal);
    auto* stripLayout = new QHBoxLayout(strip_);
    stripLayout->setContentsMargins(2, 0, 2, 0);
    stripLayout->setSpacing(6);
    // The pause label takes the strip's spare width; the two panel toggles keep their natural
    // size.
    pauseLabel_ = new ClickLabel(QStringLiteral("Pause"), strip_, [this] { pauseLabelClicked(); });
    pauseLabel_->setObjectName(QStringLiteral("lbPause"));
    bottomToggle_ =
        new ClickLabel(QString(), strip_, [this] { setBottomPanelShown(!bottomShown_); });
    watchesToggle_ =
        new ClickLabel(QString(), strip_, [this] { setWatchesPanelShown(!watchesShown_); });
    bottomToggle_->setObjectName(QStringLiteral("lbPanelToggle"));
    watchesToggle_->setObjectName(QStringLiteral("lbWatchesToggle"));
    pauseLabel_->setToolTip(QStringLiteral("Pause or resume the Console (Space)"));
    bottomToggle_->setToolTip(QStringLiteral("Show or hide the control panel (F3)"));
    watchesToggle_->setToolTip(QStringLiteral("Show or hide the watches (F4)"));
    stripLayout->addWidget(pauseLabel_, 1);
    stripLayout->addWidget(bottomToggle_);
    stripLayout->addWidget(watchesToggle_);

    bottomPanel_ = buildBottomPanel();
    watchesPanel_ = buildWatchesPanel();
    // Raised after both panels exist, because widgets created later are stacked above earlier
    // siblings.
    strip_->raise();

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("TimerConsole"));
    timer_->setInterval(kTimerMs);
    connect(timer_, &QTimer::timeout, this, [this] { timerTick(); });
    // The log is also read as soon as it grows; the timer stays as the safety net for
    // notifications that are late or lost (a re-created file, a network folder).
    logWatcher_ = new QFileSystemWatcher(this);
    // A single-shot timer that schedules the one live read of a frame, started by logGrew.
    liveTimer_ = new QTimer(this);
    liveTimer_->setSingleShot(true);
    connect(logWatcher_, &QFileSystemWatcher::fileChanged, this, [this] { logGrew(); });
    connect(liveTimer_, &QTimer::timeout, this, [this] { liveRead(); });
    // Started here so that the first logGrew already has an elapsed time to measure.
    sinceLiveRead_.start();

    // Keeps the logging controls in step when the settings change elsewhere. The destructor
    // removes this listener.
    loggingListener_ = loggingControls().addListener([this] { syncLoggingControls(); });
    // Every key press in the application passes through eventFilter, which acts only on widgets of
    // this window.
    qApp->installEventFilter(this);
    // Installs the yield hook only when nothing else has set it.
    if (!consoleHooks().yieldOnce)
        consoleHooks().yieldOnce = [] { QCoreApplication::processEvents(); };
}

QWidget* ConsoleWindow::buildBottomPanel() {
    auto* panel = new QWidget(client_);
    panel->setObjectName(QStringLiteral("pnBottom"));
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(6, 4, 6, 4);

    auto* fsuipc = new QGroupBox(QStringLiteral("FSUIPC logging"), panel);
    auto* fsuipcLayout = new QVBoxLayout(fsuipc);
    // The boxes are stored in the same order as kFsuipcLogOptions; loadSettings relies on this
    // order.
    for (size_t i = 0; i < kFsuipcLogOptions.size(); ++i) {
        const auto& info = kFsuipcLogOptions[i];
        auto* box = new QCheckBox(qs(info.caption), fsuipc);
        box->setObjectName(QStringLiteral("cb") + qs(info.key));
        fsuipcLayout->addWidget(box);
        fsuipcBoxes_[i] = box;
        // Each box writes its own option to the ini. The full-control option also switches the
        // feed's full-control log.
        connect(box, &QCheckBox::toggled, this, [this, option = info.option](bool on) {
            applyFsuipcLogOption(guiIni(), option, on);
            if (option == FsuipcLogOption::FullControl)
                feed_.options().fullControlLog = on;
        });
    }
    row->addWidget(fsuipc);

    fsuipc->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* logging = new QGroupBox(QStringLiteral("MERVO logging"), panel);
    logging->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* loggingLayout = new QVBoxLayout(logging);
    guiEvents_ = new QCheckBox(QStringLiteral("Log GUI events"), logging);
    luaEvents_ = new QCheckBox(QStringLiteral("Log Lua events"), logging);
    level_ = new QComboBox(logging);
    for (const char* name : kLogLevelNames)
        level_->addItem(QString::fromLatin1(name));
    loggingLayout->addWidget(guiEvents_);
    loggingLayout->addWidget(luaEvents_);
    loggingLayout->addWidget(level_);
    loggingLayout->addStretch();
    connect(guiEvents_, &QCheckBox::toggled, this,
            [](bool on) { loggingControls().setGuiEvents(on); });
    connect(luaEvents_, &QCheckBox::toggled, this,
            [](bool on) { loggingControls().setLuaEvents(on); });
    // An index of -1, which syncLoggingControls produces for a level the list lacks, changes no
    // setting.
    connect(level_, &QComboBox::currentIndexChanged, this, [](int i) {
        if (i >= 0)
            loggingControls().setLevel(static_cast<uint8_t>(i));
    });
    row->addWidget(logging);

    // The filter box takes the group's whole width, its choices the row below, so that its
    // placeholder reads on one line in the panel's narrowest form (the tracer's Console).
    auto* filter = new QGroupBox(QStringLiteral("Filter"), panel);
    auto* filterLayout = new QGridLayout(filter);
    filterLayout->setContentsMargins(6, 2, 6, 4);
    filterLayout->setVerticalSpacing(2);
    filterBox_ = new QPlainTextEdit(filter);
    filterBox_->setObjectName(QStringLiteral("mmFilter"));
    filterBox_->setTabChangesFocus(true);
    filterBox_->setPlaceholderText(QStringLiteral("one word or phrase per line"));
    // The minimum width is the placeholder's width, plus the frame and document margin on both
    // sides, plus 4, so the placeholder fits on one line.
    filterBox_->setMinimumWidth(
        filterBox_->fontMetrics().horizontalAdvance(filterBox_->placeholderText()) +
        2 * (filterBox_->frameWidth() + int(filterBox_->document()->documentMargin())) + 4);
    hideRadio_ = new QRadioButton(QStringLiteral("hide"), filter);
    showRadio_ = new QRadioButton(QStringLiteral("show"), filter);
    // Hide is the default. Only the show radio is connected, because its toggled(false) also
    // reports the switch back to hide.
    hideRadio_->setChecked(true);
    clearFilter_ = new QPushButton(QStringLiteral("clear"), filter);
    clearFilter_->setEnabled(false);
    filterLayout->addWidget(filterBox_, 0, 0, 1, 4);
    filterLayout->addWidget(hideRadio_, 1, 0);
    filterLayout->addWidget(showRadio_, 1, 1);
    filterLayout->setColumnStretch(2, 1);
    filterLayout->addWidget(clearFilter_, 1, 3);
    connect(filterBox_, &QPlainTextEdit::textChanged, this, [this] { filterBoxChanged(); });
    connect(showRadio_, &QRadioButton::toggled, this,
            [this](bool on) { feed_.options().showMode = on; });
    // Clearing the box fires textChanged, so filterBoxChanged updates the feed and disables this
    // button again.
    connect(clearFilter_, &QPushButton::clicked, filterBox_, &QPlainTextEdit::clear);
    row->addWidget(filter, 1);
    return panel;
}

QWidget* ConsoleWindow::buildWatchesPanel() {
    auto* panel = new QWidget(client_);
    panel->setObjectName(QStringLiteral("pnWatches"));
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(4, 4, 4, 4);

    col->addWidget(new QLabel(QStringLiteral("Offsets watched:"), panel));
    offsetsList_ = new QListWidget(panel);
    offsetsList_->setObjectName(QStringLiteral("lbxOffsets"));
    offsetsList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Right-clicks on the list's viewport go to eventFilter, which stops that single watch.
    offsetsList_->viewport()->installEventFilter(this);
    col->addWidget(offsetsList_, 1);
    auto* offsetButtons = new QHBoxLayout;
    auto* stopOffsets = new QPushButton(QStringLiteral("Stop selected"), panel);
    auto* stopAllOffsets = new QPushButton(QStringLiteral("Stop all"), panel);
    offsetButtons->addWidget(stopOffsets);
    offsetButtons->addWidget(stopAllOffsets);
    col->addLayout(offsetButtons);
    connect(stopOffsets, &QPushButton::clicked, this, [this] { stopSelectedOffsets(); });
    // The list is refreshed at once, without waiting for the next tick.
    connect(stopAllOffsets, &QPushButton::clicked, this, [this] {
        stopAllOffsetWatches();
        refreshWatches();
    });

    col->addWidget(new QLabel(QStringLiteral("Lua Vars watched:"), panel));
    auto* filterRow = new QHBoxLayout;
    lvarFilter_ = new QLineEdit(panel);
    lvarFilter_->setObjectName(QStringLiteral("edtLvarFilter"));
    // The pattern's syntax is whatever FilterPattern accepts; the tooltip only describes it.
    lvarFilter_->setToolTip(QStringLiteral("a*b: both, a#c: a without c"));
    auto* clear = new QPushButton(QStringLiteral("Clear"), panel);
    filterRow->addWidget(lvarFilter_, 1);
    filterRow->addWidget(clear);
    col->addLayout(filterRow);
    // Emptying the shown copy forces refreshWatches to rebuild the list, even if the filtered
    // names happen to be the same.
    connect(lvarFilter_, &QLineEdit::textChanged, this, [this] {
        shownLvars_.clear();
        refreshWatches();
    });
    connect(clear, &QPushButton::clicked, lvarFilter_, &QLineEdit::clear);
    lvarsList_ = new QListWidget(panel);
    lvarsList_->setObjectName(QStringLiteral("lbxLvars"));
    lvarsList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvarsList_->viewport()->installEventFilter(this);
    // The LVar list gets twice the spare height of the offsets list.
    col->addWidget(lvarsList_, 2);
    auto* lvarButtons = new QHBoxLayout;
    auto* stopLvars = new QPushButton(QStringLiteral("Stop selected"), panel);
    auto* stopAllLvars = new QPushButton(QStringLiteral("Stop all"), panel);
    lvarButtons->addWidget(stopLvars);
    lvarButtons->addWidget(stopAllLvars);
    col->addLayout(lvarButtons);
    connect(stopLvars, &QPushButton::clicked, this, [this] { stopSelectedLvars(); });
    connect(stopAllLvars, &QPushButton::clicked, this, [this] {
        stopAllLvarWatches();
        refreshWatches();
    });
    return panel;
}

void ConsoleWindow::loadSettings() {
    ConsoleWindowKeys keys;
    // Without an ini, the defaults of ConsoleWindowKeys and the current log settings are used as
    // they are.
    if (IniStore* ini = guiIni()) {
        keys = ConsoleWindowKeys::load(*ini);
        LogSettings& log = eventLog().settings();
        log.guiEvents = ini->readBool("Logging", "GUI", log.guiEvents);
        log.luaEvents = ini->readBool("Logging", "LUA", log.luaEvents);
        // The default of -1, or any value outside 0 to 255, leaves the current level unchanged.
        long level = ini->readInt("Logging", "MervoLogLevel", -1);
        if (level >= 0 && level <= 255)
            log.level = static_cast<uint8_t>(level);
        for (size_t i = 0; i < kFsuipcLogOptions.size(); ++i) {
            // Signals are blocked so that loading the boxes does not write their values straight
            // back to the ini.
            QSignalBlocker block(fsuipcBoxes_[i]);
            fsuipcBoxes_[i]->setChecked(ini->readBool("Logging", kFsuipcLogOptions[i].key, false));
        }
        // The blocked signals skipped the feed update, so the full-control flag is copied from box
        // 3 by hand.
        feed_.options().fullControlLog = fsuipcBoxes_[3]->isChecked();
    }
    syncLoggingControls();

    // The stored size is the outer size; the screen limits it (the default height is 5000).
    QRect avail(0, 0, 1920, 1080);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        avail = screen->availableGeometry();
    wantedOpen_ = keys.open;
    bottomShown_ = keys.panel;
    watchesShown_ = keys.watches;
    // Converts the stored outer size to the inner size. Example: a stored height of 5000 on a
    // screen with 1040 available gives 1040 minus kConsoleFrameHeight. std::max then keeps both
    // sides at 1 or more.
    int w = std::min(keys.width, avail.width()) - kConsoleFrameWidth;
    int h = std::min(keys.height, avail.height()) - kConsoleFrameHeight;
    resize(std::max(w, 1), std::max(h, 1));
    move(keys.left, keys.top);
    applyLayouts();
    clearView();
    if (wantedOpen_) {
        wantedOpen_ = false; // select/toggle on a hidden window shows it and wants it open
        selectToggle();
    }
}

// ---- event log ---------------------------------------------------------------------------

void ConsoleWindow::appendLine(std::string_view line) {
    // Workers (backups, panel writes, checks) log too; widgets belong to the GUI thread.
    if (QThread::currentThread() != thread()) {
        // The line is copied into the queued call because the string_view may not outlive this
        // call.
        QMetaObject::invokeMethod(
            this, [this, l = std::string(line)] { appendLine(l); }, Qt::QueuedConnection);
        return;
    }
    appendCapped(*viewAdapter_, line);
    // During a read, the flush is left to flushView at the read's end, so a burst of lines costs
    // one layout.
    if (!inRead_)
        viewAdapter_->flush();
}

// Same path as appendLine, but it also scrolls to the end and centres the cursor there. The flush
// runs first so that the end is the new line.
void ConsoleWindow::appendErrorLine(std::string_view line) {
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, l = std::string(line)] { appendErrorLine(l); }, Qt::QueuedConnection);
        return;
    }
    appendCapped(*viewAdapter_, line);
    if (!inRead_)
        viewAdapter_->flush();
    scrollToEnd();
    view_->moveCursor(QTextCursor::End);
    view_->centerCursor();
}

// ---- tail --------------------------------------------------------------------------------

bool ConsoleWindow::openTail(const std::filesystem::path& file) {
    // Lines logged while the tail opens are gathered and flushed once afterwards. An exception
    // counts as a failed open.
    inRead_ = true;
    bool ok = false;
    try {
        ok = feed_.openTail(file);
    } catch (...) {
    }
    inRead_ = false;
    flushView();
    if (ok)
        watchLog(file);
    return ok;
}

// The watcher holds one path only: a different log replaces any watched file. watchedLog_ is kept
// so that armWatcher can add the file again later.
void ConsoleWindow::watchLog(const std::filesystem::path& file) {
    const QString path = QString::fromStdWString(file.wstring());
    if (!logWatcher_->files().contains(path)) {
        if (!logWatcher_->files().isEmpty())
            logWatcher_->removePaths(logWatcher_->files());
        logWatcher_->addPath(path);
    }
    watchedLog_ = file;
}

void ConsoleWindow::armWatcher() {
    // A re-created file drops out of the watcher too; it is watched again once it is back.
    std::error_code ec;
    // The file is added back only while the watcher is empty and the file exists, since a missing
    // path cannot be watched.
    if (!watchedLog_.empty() && logWatcher_->files().isEmpty() &&
        std::filesystem::exists(watchedLog_, ec))
        logWatcher_->addPath(QString::fromStdWString(watchedLog_.wstring()));
}

void ConsoleWindow::logGrew() {
    // One read and one append per frame: the first write of a burst schedules the frame's read,
    // and the watcher stays quiet until then, so that the other writes do not wake the GUI
    // thread at all.
    if (liveTimer_->isActive())
        return;
    // The path is removed from the watcher, not just ignored, so further writes raise no
    // notification until liveRead arms it again.
    if (!logWatcher_->files().isEmpty())
        logWatcher_->removePaths(logWatcher_->files());
    const qint64 since = sinceLiveRead_.elapsed();
    // The read waits for the rest of the current frame. Example: 10 ms after the last live read,
    // it starts in 23 ms; after 33 ms or more, it starts at once.
    liveTimer_->start(since >= kFrameMs ? 0 : static_cast<int>(kFrameMs - since));
}

void ConsoleWindow::liveRead() {
    // Writes from here on notify again: those the read below misses start the next frame.
    armWatcher();
    // Only a Console that reads on its timer reads early: a paused or hidden one waits.
    if (!liveReading_ || inRead_ || !timer_->isActive() || !feed_.readingEnabled() ||
        !feed_.tailOpen() || !consoleConnected())
        return;
    sinceLiveRead_.restart();
    ++liveReads_;
    inRead_ = true;
    try {
        // Calls the feed directly and leaves the 500 ms timer running; readTail would stop and
        // restart it.
        feed_.readTail(true);
    } catch (...) {
    }
    inRead_ = false;
    flushView();
}

void ConsoleWindow::mainTick(bool connected, const std::filesystem::path& logFile,
                             const std::string& fsuipcVersion) {
    // A lost connection closes the tail and stops polling; the next connected tick opens it again.
    if (!connected) {
        closeTail();
        timer_->stop();
        return;
    }
    std::error_code ec;
    if (!isTailOpen() && std::filesystem::exists(logFile, ec) && openTail(logFile)) {
        // Below level 2, a new session starts on an empty view; at higher levels the earlier lines
        // stay.
        if (eventLog().settings().level < 2)
            clearView();
        _log(" ------------ NEW LOGGING SESSION - MERVO " + programVersion().longText() +
                 " --------------",
             1, 0);
        _log("FSUIPC Version " + fsuipcVersion, 1, 0);
        scrollToEnd();
    }
    // Brings back a Console that should be open but is not shown.
    if (wantedOpen_ && !isVisible())
        selectToggle();
}

bool ConsoleWindow::isTailOpen() const {
    // tailOpen is called through a const_cast on feed_.
    return const_cast<ConsoleFeed&>(feed_).tailOpen();
}

void ConsoleWindow::closeTail() {
    feed_.closeTail();
    // A frame's read that is already scheduled is cancelled. Clearing watchedLog_ keeps armWatcher
    // and timerTick from watching the old file again.
    liveTimer_->stop();
    if (!logWatcher_->files().isEmpty())
        logWatcher_->removePaths(logWatcher_->files());
    watchedLog_.clear();
}

void ConsoleWindow::readTail(bool timerDriven) {
    const bool wasActive = timer_->isActive();
    // The timer stays stopped while the read runs, so no tick fires in the middle of it.
    timer_->stop();
    inRead_ = true;
    feed_.readTail(timerDriven);
    inRead_ = false;
    flushView();
    // A pause during the read keeps the timer stopped.
    if ((wasActive || timerDriven) && feed_.readingEnabled())
        timer_->start();
}

void ConsoleWindow::flushView() {
    // Scrolls only when the document actually changed.
    if (viewAdapter_->flush())
        scrollToEnd();
}

void ConsoleWindow::timerTick() {
    if (!consoleConnected())
        return;
    if (feed_.tailOpen()) {
        readTail(true);
        // An empty watcher while a log is being watched means notifications are lost, for example
        // after the file was re-created. logGrew schedules a live read, and that read arms the
        // watcher again.
        if (!watchedLog_.empty() && logWatcher_->files().isEmpty())
            logGrew();
    }
    scrollToEnd();
    // The flag is read only when someone is there to load the list.
    if (auto& load = consoleHooks().loadLvarList)
        if (auto& ready = consoleHooks().lvarListReady; ready && ready())
            load();
    refreshWatches();
}

void ConsoleWindow::clearView() {
    viewAdapter_->clear();
}

void ConsoleWindow::scrollToEnd() {
    QScrollBar* bar = view_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void ConsoleWindow::startTimer() {
    timer_->start();
}

void ConsoleWindow::stopTimer() {
    timer_->stop();
}

// ---- select, pause, scroll ---------------------------------------------------------------

void ConsoleWindow::selectToggle() {
    // Three cases. A hidden window is shown. A visible window the user wants open is hidden, and
    // the main window is raised. A visible window not wanted open, such as after a pause, is
    // brought to the front and marked wanted.
    if (!isVisible()) {
        show();
        raise();
        wantedOpen_ = true;
    } else if (wantedOpen_) {
        hide();
        if (auto& raiseMain = consoleHooks().raiseMainWindow)
            raiseMain();
    } else {
        raise();
        activateWindow();
        setFocus();
        wantedOpen_ = true;
    }
    applyLayouts();
}

void ConsoleWindow::pauseLabelClicked() {
    // The label's text is the pause state: "Pause" means the Console is running.
    if (pauseLabel_->text() == QLatin1String("Pause")) {
        paused_ = true;
        scrollToEnd();
        // A paused window no longer counts as wanted open, so the next F1 brings it forward
        // instead of hiding it.
        wantedOpen_ = false;
        pauseLabel_->setText(QStringLiteral("RESUME"));
        if (consoleTracerActive())
            sendConsoleCommand("GL:_pause_");
        timer_->stop();
        feed_.setReadingEnabled(false);
    } else {
        // The view scrolls to the end only when it was paused, so a resume without a pause keeps
        // the user's position.
        if (paused_) {
            scrollToEnd();
            paused_ = false;
        }
        pauseLabel_->setText(QStringLiteral("Pause"));
        timer_->start();
        feed_.setReadingEnabled(true);
        if (consoleTracerActive())
            sendConsoleCommand("GL:_resume_");
    }
}

void ConsoleWindow::resume() {
    // The label is set to "RESUME" so that pauseLabelClicked takes the resume branch, even when it
    // read "Pause" while paused_ was set.
    if (paused_ || pauseLabel_->text() != QLatin1String("Pause")) {
        pauseLabel_->setText(QStringLiteral("RESUME"));
        pauseLabelClicked();
    }
}

void ConsoleWindow::userScrolled() {
    // Reading stops without a scroll, so the lines the user scrolled to stay in view. The pause
    // command is sent only on the change from running to paused.
    timer_->stop();
    feed_.setReadingEnabled(false);
    if (pauseLabel_->text() == QLatin1String("Pause")) {
        paused_ = true;
        wantedOpen_ = false;
        pauseLabel_->setText(QStringLiteral("RESUME"));
        if (consoleTracerActive())
            sendConsoleCommand("GL:_pause_");
    }
}

// ---- panels ------------------------------------------------------------------------------

void ConsoleWindow::setBottomPanelShown(bool on) {
    bottomShown_ = on;
    applyLayouts();
}

void ConsoleWindow::setWatchesPanelShown(bool on) {
    watchesShown_ = on;
    if (on)
        refreshWatches();
    applyLayouts();
}

void ConsoleWindow::applyLayouts() {
    ConsoleLayout l = consoleLayout(client_->width(), client_->height(), bottomShown_,
                                    watchesShown_, consoleTracerActive());
    // The bottom panel's three groups need more than the narrowest window leaves them: the
    // window is never narrower than they are, so that none is cut or squeezed.
    int minWidth = l.minWindowWidth - kConsoleFrameWidth;
    // Example: if the three groups need 900 pixels and the watches panel is 250 wide, the window's
    // inner width cannot drop below 1150.
    if (bottomShown_)
        minWidth = std::max(minWidth, bottomPanel_->minimumSizeHint().width() + l.watchesPanel.w);
    setMinimumSize(minWidth, l.minWindowHeight - kConsoleFrameHeight);
    if (width() < minWidth)
        resize(minWidth, height()); // lays the window out again at its new width
    auto place = [](QWidget* w, const LayoutRect& r) { w->setGeometry(r.x, r.y, r.w, r.h); };
    place(view_, l.view);
    bottomPanel_->setVisible(l.bottomVisible);
    place(bottomPanel_, l.bottomPanel);
    watchesPanel_->setVisible(l.watchesVisible);
    place(watchesPanel_, l.watchesPanel);
    // Keep clear of the view's scroll bar.
    LayoutRect strip = l.strip;
    // Moves the strip left by the scroll bar's width, but never past x 0.
    strip.x = std::max(0, strip.x - view_->verticalScrollBar()->sizeHint().width());
    place(strip_, strip);
    strip_->raise();
    bottomToggle_->setText(qs(l.bottomToggle));
    watchesToggle_->setText(qs(l.watchesToggle));
    // A new width can change line wrapping, so the view scrolls to the end again.
    scrollToEnd();
}

void ConsoleWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    applyLayouts();
}

// ---- watches -----------------------------------------------------------------------------

void ConsoleWindow::refreshWatches() {
    // LVars are filtered by the pattern; offsets are always shown in full.
    auto toList = [](const std::vector<std::string>& v, const FilterPattern* p) {
        QStringList out;
        for (const auto& s : v)
            if (!p || p->matches(s))
                out << qs(s);
        return out;
    };
    FilterPattern pattern(ss(lvarFilter_->text()));
    QStringList lvars = toList(watchedLvars(), &pattern);
    QStringList offsets = toList(watchedOffsets(), nullptr);
    auto fill = [](QListWidget* list, QStringList& shown, const QStringList& now) {
        // A list is rebuilt only when its content changed. Rebuilding clears the selection, so an
        // unchanged list keeps the user's selection across ticks.
        if (shown == now && list->count() == now.size())
            return;
        shown = now;
        list->clear();
        list->addItems(now);
    };
    fill(lvarsList_, shownLvars_, lvars);
    fill(offsetsList_, shownOffsets_, offsets);
}

bool ConsoleWindow::confirmMany(int count, const char* what) {
    // Ten items or fewer go through without asking.
    if (count <= 10)
        return true;
    // One command per 200 ms, rounded to the nearest second. Example: 23 items give 4.6, shown as
    // 5 seconds.
    int seconds = static_cast<int>(std::lround(count / 5.0));
    std::string text = "Too many items selected.\r\nIt will take about " + std::to_string(seconds) +
                       " seconds to " + what + " them.";
    return dialogs().message(DialogKind::Confirmation, "MERVO", text, ButtonOk | ButtonCancel,
                             ButtonOk) == ButtonOk;
}

void ConsoleWindow::stopSelectedLvars() {
    std::vector<std::string> names;
    for (QListWidgetItem* item : lvarsList_->selectedItems())
        names.push_back(ss(item->text()));
    // An empty selection or a cancelled confirmation leaves the watches as they are.
    if (names.empty() || !confirmMany(static_cast<int>(names.size()), "delete"))
        return;
    stopLvarWatches(names);
    refreshWatches();
}

void ConsoleWindow::stopSelectedOffsets() {
    std::vector<std::string> entries;
    for (QListWidgetItem* item : offsetsList_->selectedItems())
        entries.push_back(ss(item->text()));
    if (entries.empty() || !confirmMany(static_cast<int>(entries.size()), "remove"))
        return;
    stopOffsetWatches(entries);
    refreshWatches();
}

// ---- context menu and filter box ---------------------------------------------------------

void ConsoleWindow::prepareContextMenu(const QPoint& pos) {
    QTextCursor c = view_->cursorForPosition(pos);
    const QString block = c.block().text();
    int at = c.positionInBlock();
    TSynMERVO syn;
    // The word is the run of identifier characters around the click, as TSynMERVO defines them.
    // Example: a click on the B of "x ABC_D=1" gives "ABC_D".
    auto ident = [&](int i) {
        return i >= 0 && i < block.size() && syn.isIdentChar(block.at(i).unicode());
    };
    int from = at, to = at;
    while (ident(from - 1))
        --from;
    while (ident(to))
        ++to;
    QString word = block.mid(from, to - from);
    // The handlers read the word back from these texts, after the 15-character "Stop watching: "
    // and the 13-character "Filter text: ".
    stopWatchingAction_->setText(QStringLiteral("Stop watching: ") + word);
    filterTextAction_->setText(QStringLiteral("Filter text: ") + word);
}

void ConsoleWindow::stopWatchingClicked() {
    // A selection in the view takes precedence over the word taken from the menu text.
    QString name = view_->textCursor().selectedText();
    if (name.isEmpty())
        name = stopWatchingAction_->text().mid(15);
    if (stopWatchingLvar(ss(name.trimmed())))
        refreshWatches();
}

void ConsoleWindow::filterSelectedClicked() {
    QString text = view_->textCursor().selectedText();
    if (text.isEmpty())
        text = filterTextAction_->text().mid(13);
    if (text.isEmpty())
        return;
    QString box = filterBox_->toPlainText();
    if (!box.isEmpty() && !box.endsWith(QLatin1Char('\n')))
        box += QLatin1Char('\n');
    // setPlainText fires textChanged, so the new filter reaches the feed through filterBoxChanged.
    filterBox_->setPlainText(box + text);
}

void ConsoleWindow::filterBoxChanged() {
    const QString text = filterBox_->toPlainText();
    std::vector<std::string> lines;
    // Every line of the box, including empty ones, is passed to the feed as a filter.
    for (const QString& l : text.split(QLatin1Char('\n')))
        lines.push_back(ss(l));
    feed_.options().setFilters(lines);
    clearFilter_->setEnabled(!text.isEmpty());
}

void ConsoleWindow::syncLoggingControls() {
    const LogSettings& s = eventLog().settings();
    // Signals are blocked so that showing the settings does not write them back. A level beyond
    // the list leaves the combo with no selection.
    QSignalBlocker a(guiEvents_), b(luaEvents_), c(level_);
    guiEvents_->setChecked(s.guiEvents);
    luaEvents_->setChecked(s.luaEvents);
    level_->setCurrentIndex(s.level < level_->count() ? s.level : -1);
}

// ---- window events -----------------------------------------------------------------------

ConsoleWindowKeys ConsoleWindow::windowKeys() const {
    // The frame is added back, the reverse of loadSettings, so the stored size is the outer size.
    ConsoleWindowKeys k;
    k.top = pos().y();
    k.left = pos().x();
    k.width = width() + kConsoleFrameWidth;
    k.height = height() + kConsoleFrameHeight;
    k.open = wantedOpen_;
    k.watches = watchesShown_;
    k.panel = bottomShown_;
    return k;
}

void ConsoleWindow::storeWindowKeys(const char* logText) {
    if (IniStore* ini = guiIni())
        windowKeys().save(*ini);
    _log(logText, 2, 1);
}

bool ConsoleWindow::event(QEvent* e) {
    // Activating the window ends any pause and starts reading. The pause label's text is not
    // changed here.
    if (e->type() == QEvent::WindowActivate) {
        applyLayouts();
        syncLoggingControls();
        if (paused_) {
            scrollToEnd();
            paused_ = false;
        }
        timer_->start();
        feed_.setReadingEnabled(true);
    } else if (e->type() == QEvent::WindowDeactivate) {
        storeWindowKeys("Console data saved (deactivate)");
    }
    return QMainWindow::event(e);
}

void ConsoleWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Spontaneous shows, such as restoring from minimised, are left alone. A programmatic show
    // sets the label to "RESUME" and clicks it, taking the resume branch: the label reads "Pause",
    // reading starts, and the tracer gets "GL:_resume_".
    if (e->spontaneous())
        return;
    applyLayouts();
    timer_->start();
    feed_.setReadingEnabled(true);
    pauseLabel_->setText(QStringLiteral("RESUME"));
    pauseLabelClicked();
}

void ConsoleWindow::hideEvent(QHideEvent* e) {
    QMainWindow::hideEvent(e);
    // As with showEvent, only programmatic hides stop reading and mark the window as not wanted
    // open.
    if (e->spontaneous())
        return;
    wantedOpen_ = false;
    scrollToEnd();
    paused_ = false;
    timer_->stop();
    feed_.setReadingEnabled(false);
}

void ConsoleWindow::closeEvent(QCloseEvent* e) {
    timer_->stop();
    feed_.setReadingEnabled(false);
    if (paused_) {
        scrollToEnd();
        paused_ = false;
    }
    storeWindowKeys("Console position data saved (formclose)");
    // The window is not deleted, so it can be shown again.
    e->accept(); // the window is only hidden
}

bool ConsoleWindow::handleKey(QKeyEvent* e) {
    // Only Shift, Ctrl, Alt and Meta count, so keypad and other modifier flags do not change which
    // branch a key takes.
    const auto mods = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier |
                                        Qt::MetaModifier);
    const bool developer = eventLog().settings().developer;
    switch (e->key()) {
    case Qt::Key_F1:
        // Ctrl+F1 or Shift+F1 toggles the tracer, but only in developer mode. Any other F1 toggles
        // the Console.
        if (mods == Qt::ControlModifier || mods == Qt::ShiftModifier) {
            if (developer && consoleHooks().toggleTracer)
                consoleHooks().toggleTracer();
        } else {
            selectToggle();
        }
        return true;
    case Qt::Key_F2:
        if (developer && consoleHooks().openEditor)
            consoleHooks().openEditor();
        // F2 is consumed even when it does nothing, as it does outside developer mode.
        return true;
    case Qt::Key_F3:
        setBottomPanelShown(!bottomShown_);
        return true;
    case Qt::Key_F4:
        setWatchesPanelShown(!watchesShown_);
        return true;
    case Qt::Key_Space:
        // Inside the two filter fields, Space is left alone so that it types a space.
        if (filterBox_->hasFocus() || lvarFilter_->hasFocus())
            return false;
        pauseLabelClicked();
        return true;
    default:
        return false;
    }
}

void ConsoleWindow::keyPressEvent(QKeyEvent* e) {
    if (!handleKey(e))
        QMainWindow::keyPressEvent(e);
}

bool ConsoleWindow::eventFilter(QObject* watched, QEvent* e) {
    // Keys reach the focused child first; the Console's keys work wherever the focus is.
    if (e->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        // The window's own key presses are skipped here because they also reach keyPressEvent;
        // handling them here too would run each action twice.
        if (w && w != this && w->window() == this && handleKey(static_cast<QKeyEvent*>(e)))
            return true;
        return false;
    }
    if (e->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::RightButton) {
            QListWidget* list = watched == lvarsList_->viewport()     ? lvarsList_
                                : watched == offsetsList_->viewport() ? offsetsList_
                                                                      : nullptr;
            if (list) {
                if (QListWidgetItem* item = list->itemAt(me->position().toPoint())) {
                    // A right-click selects only that item and stops its watch at once, without
                    // any confirmation.
                    list->clearSelection();
                    item->setSelected(true);
                    std::vector<std::string> one{ss(item->text())};
                    if (list == lvarsList_)
                        stopLvarWatches(one);
                    else
                        stopOffsetWatches(one);
                    refreshWatches();
                }
                // A right-click on a list viewport is consumed even when it hits no item.
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

} // namespace mervo
