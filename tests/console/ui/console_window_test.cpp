/*
 * Exercises ConsoleWindow against a log file in a temporary folder. init gives each test an empty
 * log, a fresh gui ini, empty global watch lists and console hooks that record every command sent.
 * Lines reach the view through openTail, which reads what the file already holds, and through
 * readTail(true), which the tests call directly instead of waiting for the timer. The tests drive
 * the window by keys, clicks and its accessors, then check what it shows, what it stores in the
 * ini and which commands it sends.
 */
#include "console/ui/console_window.h"

#include "console/console_hooks.h"
#include "console/logging_controls.h"
#include "console/watch_lists.h"
#include "settings/settings_stores.h"
#include "support/qt/ui_test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <fstream>
#include <thread>

using namespace mervo;

namespace {

void append(const std::filesystem::path& p, const std::string& data) {
    std::ofstream f(p, std::ios::binary | std::ios::app);
    f << data;
}

// An empty view gives no lines rather than one empty string.
QStringList viewLines(ConsoleWindow& w) {
    QString t = w.view()->toPlainText();
    return t.isEmpty() ? QStringList{} : t.split(QLatin1Char('\n'));
}

} // namespace

class ConsoleWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    std::filesystem::path log_;
    std::vector<std::string> sent_;
    LogSettings savedLog_;

private slots:
    void init() {
        savedLog_ = eventLog().settings();
        log_ = std::filesystem::path(dir_.path().toStdString()) / "fsuipc6.log";
        std::filesystem::remove(log_);
        append(log_, "");
        // Removing the ini first stops window sizes stored by an earlier test from reaching this
        // one.
        std::filesystem::remove(dir_.path().toStdString() + "/mervo-gui.ini");
        setGuiIni(std::make_unique<IniStore>(dir_.path().toStdString() + "/mervo-gui.ini"));
        watchedLvars().clear();
        watchedOffsets().clear();
        lvarList().clear();
        consoleHooks() = {};
        sent_.clear();
        consoleHooks().sendCommand = [this](const std::string& c) { sent_.push_back(c); };
        eventLog().settings() = LogSettings{};
        eventLog().settings().luaEvents = true;
        eventLog().settings().level = 1;
        // The ini holds the same level as eventLog(), so the window's logging controls start at
        // level 1.
        guiIni()->writeBool("Logging", "LUA", true);
        guiIni()->writeInt("Logging", "MervoLogLevel", 1);
    }
    void cleanup() {
        consoleHooks() = {};
        eventLog().settings() = savedLog_;
    }

    void frameworkLinesAppearCleanedAndColoured() {
        ConsoleWindow w;
        append(log_, "  1000 LUA.0: MERVO:: [L] Framework started\r\n");
        QVERIFY(w.openTail(log_));
        // The leading number and the "LUA.0: MERVO:: " prefix are dropped in the view.
        QCOMPARE(viewLines(w), QStringList{"[L] Framework started"});
        append(log_, "  1001 LUA.0: MERVO:: [e]Lua error~ in module\r\n");
        w.readTail(true);
        QCOMPARE(viewLines(w).last(), QStringLiteral("[E] [e]Lua error~ in module"));
        // The tag is red up to its "~", the rest plain.
        QTextBlock last = w.view()->document()->lastBlock();
        const auto formats = last.layout()->formats();
        QCOMPARE(formats.size(), 1);
        // Start 4 skips the "[E] " prefix, and length 13 covers "[e]Lua error~" (3 + 9 + 1).
        QCOMPARE(formats[0].start, 4);
        QCOMPARE(formats[0].length, 13);
        QCOMPARE(formats[0].format.foreground().color(), QColor(255, 0, 0));
    }

    // A backup or panel worker that logs an error reaches the view on the GUI thread.
    void errorLinesFromWorkerThreadsArriveOnTheGuiThread() {
        ConsoleWindow w;
        QVERIFY(w.openTail(log_));
        const int before = viewLines(w).size();
        std::thread worker([] { _log("worker failed", logcat::Error); });
        worker.join();
        // Right after join the line is not shown: it is queued to the GUI thread and appears once
        // the event loop runs.
        QCOMPARE(viewLines(w).size(), before);
        QTRY_VERIFY(viewLines(w).contains(QStringLiteral("[ERROR] worker failed")));
    }

    void pauseAndSpace() {
        ConsoleWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.pauseLabel()->text(), QStringLiteral("Pause"));
        QVERIFY(w.timer()->isActive());
        QVERIFY(w.openTail(log_));
        w.pauseLabelClicked();
        QCOMPARE(w.pauseLabel()->text(), QStringLiteral("RESUME"));
        QVERIFY(w.isPaused());
        // Pausing stops the timer, and readTail adds nothing while the window is paused.
        QVERIFY(!w.timer()->isActive());
        append(log_, "  5 while paused\r\n");
        w.readTail(true);
        QVERIFY(viewLines(w).isEmpty());
        // Space resumes, from anywhere but the filter box.
        w.view()->setFocus();
        QTest::keyClick(w.view(), Qt::Key_Space);
        QCOMPARE(w.pauseLabel()->text(), QStringLiteral("Pause"));
        QVERIFY(w.timer()->isActive());
        w.readTail(true);
        // The line held back during the pause comes in after resume, with its leading number
        // dropped.
        QCOMPARE(viewLines(w), QStringList{"while paused"});
        w.filterBox()->setFocus();
        QTest::keyClick(w.filterBox(), Qt::Key_Space);
        QCOMPARE(w.pauseLabel()->text(), QStringLiteral("Pause"));
        // In the filter box, Space types a space and does not toggle the pause.
        QCOMPARE(w.filterBox()->toPlainText(), QStringLiteral(" "));
        // The tracer hears of pause and resume.
        consoleHooks().tracerActive = [] { return true; };
        w.pauseLabelClicked();
        w.pauseLabelClicked();
        // With tracerActive returning true, pause and resume are sent to the framework.
        QCOMPARE(sent_, (std::vector<std::string>{"GL:_pause_", "GL:_resume_"}));
    }

    void userScrollPauses() {
        ConsoleWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        std::string many;
        for (int i = 0; i < 200; ++i)
            many += "  5 line " + std::to_string(i) + "\r\n";
        append(log_, many);
        QVERIFY(w.openTail(log_));
        // Paging up as a user would pauses the window.
        w.view()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        QCOMPARE(w.pauseLabel()->text(), QStringLiteral("RESUME"));
        QVERIFY(!w.isReadingEnabled());
        QVERIFY(!w.isWantedOpen());
    }

    void filterBoxHidesAndClears() {
        ConsoleWindow w;
        QVERIFY(w.openTail(log_));
        // Each line of the filter box hides the log lines containing it, so the EVENT line is not
        // shown.
        w.filterBox()->setPlainText(QStringLiteral("EVENT\n"));
        append(log_, "1 *** EVENT: Cntrl= 65716 (0x000100b4), Param= 0 (0x00000000) VOR1_SET\r\n"
                     "2 kept\r\n");
        w.readTail(true);
        QCOMPARE(viewLines(w), QStringList{"kept"});
        QPushButton* clearButton = nullptr;
        for (auto* b : w.findChildren<QPushButton*>())
            if (b->text() == QLatin1String("clear"))
                clearButton = b;
        // The clear button is found by its text and is enabled only while the box holds text.
        QVERIFY(clearButton && clearButton->isEnabled());
        clearButton->click();
        QVERIFY(w.filterBox()->toPlainText().isEmpty());
        QVERIFY(!clearButton->isEnabled());
    }

    void contextMenuWordActions() {
        ConsoleWindow w;
        w.resize(600, 500);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        append(log_, "  5 LUA.0: MERVO:: [l]GEAR_HANDLE = 1~\r\n");
        QVERIFY(w.openTail(log_));
        QTextCursor c(w.view()->document());
        c.movePosition(QTextCursor::Start);
        // Six characters into the first line puts the point on the word the menu offers.
        c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 6);
        QPoint p = w.view()->cursorRect(c).center();
        w.prepareContextMenu(p);
        const auto actions = w.contextMenu()->actions();
        QCOMPARE(actions[0]->text(), QStringLiteral("Stop watching: GEAR_HANDLE"));
        QCOMPARE(actions[1]->text(), QStringLiteral("Filter text: GEAR_HANDLE"));
        actions[1]->trigger();
        QCOMPARE(w.filterBox()->toPlainText(), QStringLiteral("GEAR_HANDLE"));
        // Only names in the LVar list are stopped.
        actions[0]->trigger();
        QVERIFY(sent_.empty());
        lvarList() = {"GEAR_HANDLE"};
        watchedLvars() = {"GEAR_HANDLE", "FLAPS"};
        actions[0]->trigger();
        // With the name listed and watched, DL is sent and only that name leaves watchedLvars().
        QCOMPARE(sent_, std::vector<std::string>{"DL:GEAR_HANDLE"});
        QCOMPARE(watchedLvars(), std::vector<std::string>{"FLAPS"});
    }

    void panelsKeysAndLayout() {
        ConsoleWindow w;
        w.resize(700, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.bottomPanel()->isVisible());
        QCOMPARE(w.view()->height(), w.centralWidget()->height());
        // F3 shows the bottom panel, which takes 140 pixels of the view's height and raises the
        // minimum height.
        QTest::keyClick(&w, Qt::Key_F3);
        QVERIFY(w.bottomPanel()->isVisible());
        QCOMPARE(w.minimumHeight(), 670 - 38);
        QCOMPARE(w.view()->height(), w.centralWidget()->height() - 140);
        // F4 works from the view as well as from the window, and toggles the watches panel, which
        // is 190 wide.
        QTest::keyClick(w.view(), Qt::Key_F4);
        QVERIFY(w.watchesPanel()->isVisible());
        QCOMPARE(w.watchesPanel()->width(), 190);
        QVERIFY(w.minimumWidth() >= 656 - 16);
        QTest::keyClick(&w, Qt::Key_F4);
        QVERIFY(!w.watchesPanel()->isVisible());
        QVERIFY(w.minimumWidth() >= 466 - 16);
        // Both panels at the narrowest: the filter box reads its placeholder on one line and
        // no group of the bottom panel is cut.
        QTest::keyClick(&w, Qt::Key_F4);
        // At minimumWidth the layout must still fit: the placeholder stays on one line and every
        // group keeps its minimum size inside the panel.
        w.resize(w.minimumWidth(), w.height());
        QTest::qWait(50);
        auto* box = w.bottomPanel()->findChild<QPlainTextEdit*>("mmFilter");
        QVERIFY(box);
        QVERIFY(box->viewport()->width() >=
                box->fontMetrics().horizontalAdvance(box->placeholderText()));
        for (auto* group : w.bottomPanel()->findChildren<QGroupBox*>()) {
            const QRect r = group->geometry();
            QVERIFY2(r.right() < w.bottomPanel()->width(), qPrintable(group->title()));
            QVERIFY2(r.width() >= group->minimumSizeHint().width(), qPrintable(group->title()));
        }
        // Without the bottom panel the narrowest window is the usual one.
        QTest::keyClick(&w, Qt::Key_F3);
        // With only the watches panel shown, the minimum width is exactly 656 - 16.
        QCOMPARE(w.minimumWidth(), 656 - 16);
    }

    void windowKeysStoredAndRestored() {
        long shownWidth = 0;
        {
            ConsoleWindow w;
            w.resize(640, 600);
            w.setBottomPanelShown(true);
            // selectToggle opens the window as the user would, which marks it as wanted open.
            w.selectToggle();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(w.isWantedOpen());
            // 640, unless the fonts make the bottom panel wider.
            shownWidth = w.width();
            w.close();
        }
        IniStore& ini = *guiIni();
        // The stored width is the shown width plus 16.
        QCOMPARE(ini.readInt("Windows", "ConsoleWidth", 0), shownWidth + 16);
        QCOMPARE(ini.readInt("Windows", "ConsoleHeight", 0), 670L); // the minimum applies
        QCOMPARE(ini.readInt("Windows", "ConsolePanel", 0), 1L);
        // Written by hand so that the next window restores the watches panel as well.
        ini.writeInt("Windows", "ConsoleWatches", 1);
        ConsoleWindow again;
        QVERIFY(again.isBottomPanelShown());
        QVERIFY(again.isWatchesPanelShown());
        // As stored, unless the bottom panel's content needs more.
        QCOMPARE(again.width(), std::max(640, again.minimumWidth()));
    }

    void loggingControlsFollowTheMainWindow() {
        ConsoleWindow w;
        QCOMPARE(w.levelList()->currentIndex(), 1);
        // A change made through loggingControls() shows in the window's list.
        loggingControls().setLevel(4);
        QCOMPARE(w.levelList()->currentText(), QStringLiteral("DEBUG"));
        w.levelList()->setCurrentIndex(2);
        QCOMPARE(eventLog().settings().level, uint8_t(2));
        QCOMPARE(guiIni()->readInt("Logging", "MervoLogLevel", -1), 2L);
        // Choosing level 2 here sets eventLog(), writes the ini and sends DD:2.
        QCOMPARE(sent_.back(), std::string("DD:2"));
    }

    void fsuipcBoxesSendTheirCommands() {
        ConsoleWindow w;
        w.fsuipcBox(1)->setChecked(true);
        w.fsuipcBox(1)->setChecked(false);
        w.fsuipcBox(3)->setChecked(true);
        // Box 1 sends set and clear commands, while box 3 sends nothing and is only stored as
        // FullControl.
        QCOMPARE(sent_, (std::vector<std::string>{"LG:S:10", "LG:C:10"}));
        QVERIFY(guiIni()->readBool("Logging", "FullControl", false));
        QVERIFY(w.openTail(log_));
        append(log_, "1 *** EVENT: Cntrl= 65716 (0x000100b4), Param= 0 (0x00000000) VOR1_SET\r\n");
        w.readTail(true);
        // An EVENT line is rewritten into the [C] Control form with its number, hex value,
        // parameter and name.
        QCOMPARE(viewLines(w).last(),
                 QStringLiteral("[C] Control: 65716  (0x000100b4) - 0          (0x00000000) = "
                                "VOR1_SET"));
    }

    void eventLogLinesAndTheCap() {
        ConsoleWindow w;
        eventLog().settings().guiEvents = true;
        _log("Loading module", 1, 0);
        // With guiEvents on, _log lines appear with a [MERVO] tag even before any log is open.
        QCOMPARE(viewLines(w), QStringList{"[MERVO] Loading module"});
        QVERIFY(w.openTail(log_));
        std::string data;
        for (int i = 0; i < 1000; ++i)
            data += "  5 line " + std::to_string(i) + "\r\n";
        append(log_, data);
        w.readTail(true);
        QCOMPARE(viewLines(w).size(), 991);
        QCOMPARE(viewLines(w).first(), QStringLiteral("line 9"));
        // The next read drops lines the document holds already; the new ones come coloured.
        data.clear();
        for (int i = 0; i < 20; ++i)
            data += "  6 LUA.0: MERVO:: [e]Lua error~ " + std::to_string(i) + "\r\n";
        append(log_, data);
        w.readTail(true);
        QCOMPARE(viewLines(w).size(), 991);
        QCOMPARE(viewLines(w).first(), QStringLiteral("line 29"));
        QCOMPARE(viewLines(w).last(), QStringLiteral("[E] [e]Lua error~ 19"));
        // Walks back from the last block over the new error lines; each must be red from position
        // 4.
        for (QTextBlock b = w.view()->document()->lastBlock(); b.text().contains("error~");
             b = b.previous()) {
            const auto formats = b.layout()->formats();
            QCOMPARE(formats.size(), 1);
            QCOMPARE(formats[0].start, 4);
            QCOMPARE(formats[0].format.foreground().color(), QColor(255, 0, 0));
        }
    }

    void watchesPanelListsAndStops() {
        watchedLvars() = {"AP_MASTER", "GEAR_HANDLE", "GEAR_LIGHT"};
        watchedOffsets() = {"0BC8:UW:DEC::Brake"};
        ConsoleWindow w;
        w.setWatchesPanelShown(true);
        QCOMPARE(w.lvarsList()->count(), 3);
        // Lower-case "gear" still matches, and "gear#light" keeps GEAR_HANDLE while dropping both
        // AP_MASTER and GEAR_LIGHT.
        w.lvarFilter()->setText(QStringLiteral("gear#light"));
        QCOMPARE(w.lvarsList()->count(), 1);
        QCOMPARE(w.lvarsList()->item(0)->text(), QStringLiteral("GEAR_HANDLE"));
        w.lvarFilter()->clear();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QListWidget* offsets = w.offsetsList();
        // A right click stops the offset. OD carries the text up to the evaluation field, without
        // the description, and the entry leaves the list.
        QTest::mouseClick(offsets->viewport(), Qt::RightButton, {},
                          offsets->visualItemRect(offsets->item(0)).center());
        QCOMPARE(sent_, std::vector<std::string>{"OD:0BC8:UW:DEC:"});
        QCOMPARE(offsets->count(), 0);
        for (auto* b : w.watchesPanel()->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Stop all")) {
                b->click();
            }
        // Stop all ends with a clear of the LVars and empties the LVar list.
        QCOMPARE(sent_.back(), std::string("GL:_clear_"));
        QCOMPARE(w.lvarsList()->count(), 0);
    }
};

MERVO_UI_TEST(ConsoleWindowTest)
#include "console_window_test.moc"
