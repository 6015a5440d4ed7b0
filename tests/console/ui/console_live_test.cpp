// The Console reads the log as soon as it grows, not only on its timer.
#include "console/ui/console_window.h"

#include "console/console_hooks.h"
#include "console/watch_lists.h"
#include "settings/settings_stores.h"
#include "support/qt/ui_test.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fstream>

using namespace mervo;

namespace {

// Opens in append mode on each call; the stream is closed when the function returns, before the
// window looks at the file.
void append(const std::filesystem::path& p, const std::string& data) {
    std::ofstream f(p, std::ios::binary | std::ios::app);
    f << data;
}

// Matches anywhere in the view's plain text, so the prefixes the Console strips from each line do
// not affect the check.
bool shows(ConsoleWindow& w, const QString& text) {
    return w.view()->toPlainText().contains(text);
}

} // namespace

class ConsoleLiveTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Recreated empty in init, so each test starts with no lines.
    std::filesystem::path log_;
    LogSettings savedLog_;

    // A Console reading the log whose own timer would not fire during the test: only a change
    // notification can bring a line in.
    void openLive(ConsoleWindow& w) {
        QVERIFY(w.openTail(log_));
        w.timer()->setInterval(3600 * 1000);
        w.startTimer();
    }

private slots:
    // Log settings are saved here and put back in cleanup, because eventLog() is shared by the
    // whole process.
    void init() {
        savedLog_ = eventLog().settings();
        log_ = std::filesystem::path(dir_.path().toStdString()) / "fsuipc6.log";
        std::filesystem::remove(log_);
        append(log_, "");
        // Window keys are stored in an ini inside the temporary folder.
        setGuiIni(std::make_unique<IniStore>(dir_.path().toStdString() + "/mervo-gui.ini"));
        consoleHooks() = {};
        eventLog().settings() = LogSettings{};
        eventLog().settings().luaEvents = true;
        eventLog().settings().level = 1;
    }
    void cleanup() {
        consoleHooks() = {};
        eventLog().settings() = savedLog_;
    }

    void aLineAppearsWhenTheFileGrows() {
        ConsoleWindow w;
        openLive(w);
        append(log_, "  2000 LUA.0: MERVO:: [l]L:BEACON = 1~\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(shows(w, "L:BEACON = 1"), 5000);
        // At least one read must come from a change notification, since the timer does not fire
        // within the test.
        QVERIFY(w.liveReads() >= 1);
    }

    void aBurstCostsOneRead() {
        ConsoleWindow w;
        openLive(w);
        const int before = w.liveReads();
        // Written before the event loop runs again: every notification of it is pending at once.
        for (int i = 1; i <= 300; ++i) {
            std::ofstream f(log_, std::ios::binary | std::ios::app);
            f << "  3000 LUA.0: MERVO:: [L] Burst line " << i << "\r\n";
        }
        QTRY_VERIFY_WITH_TIMEOUT(shows(w, "Burst line 300"), 5000);
        // Extra time for any late notification, which must not cause a second read.
        QTest::qWait(100);
        QCOMPARE(w.liveReads() - before, 1);
    }

    void aPausedConsoleWaitsForResume() {
        ConsoleWindow w;
        openLive(w);
        w.pauseLabelClicked();
        QVERIFY(w.isPaused());
        append(log_, "  4000 LUA.0: MERVO:: [L] While paused\r\n");
        QTest::qWait(200);
        QVERIFY(!shows(w, "While paused"));
        w.resume();
        // readTail(true) reads at once after resume, without waiting for a notification.
        w.readTail(true);
        QVERIFY(shows(w, "While paused"));
    }

    void aSplitLineWaitsForItsEnd() {
        ConsoleWindow w;
        openLive(w);
        append(log_, "  5000 LUA.0: MERVO:: [L] Half");
        // With no line end, the tail reader holds the text back, so nothing is shown yet.
        QTest::qWait(150);
        QVERIFY(!shows(w, "Half"));
        append(log_, " and whole\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(shows(w, "[L] Half and whole"), 5000);
    }
};

MERVO_UI_TEST(ConsoleLiveTest)
#include "console_live_test.moc"
