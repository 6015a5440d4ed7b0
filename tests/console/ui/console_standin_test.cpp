// The Console against the stand-in: its FSUIPC log, its framework lines and its log being
// re-created when it starts again.
#include "console/ui/console_window.h"

#include "console/console_hooks.h"
#include "settings/settings_stores.h"
#include "support/qt/ui_test.h"
#include "support/standin_process.h"

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace mervo;

class ConsoleStandinTest : public QObject {
    Q_OBJECT
private slots:
    void followsTheStandinAcrossARestart() {
        // Skips rather than fails when the test::StandinProcess binary has not been built.
        if (!std::filesystem::exists(test::StandinProcess::binary()))
            QSKIP("sim-standin not built");
        QTemporaryDir dir;
        const std::filesystem::path root = dir.path().toStdString();
        // test::StandinProcess is given this Modules folder and an endpoint path inside the
        // temporary folder.
        std::filesystem::create_directories(root / "Modules");
        LogSettings saved = eventLog().settings();
        eventLog().settings().luaEvents = true;
        eventLog().settings().level = 1;
        setGuiIni(std::make_unique<IniStore>(root / "mervo-gui.ini"));
        consoleHooks() = {};

        test::StandinProcess standin(root / "Modules", root / "endpoint");
        QVERIFY(standin.start({"--no-framework"}));
        ConsoleWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // openTail reads the lines already in the log at once, so its header line is in the view
        // before any timer tick.
        QVERIFY(w.openTail(standin.logFile()));
        QVERIFY(w.view()->toPlainText().contains("Running inside Prepar3D v5"));

        // Framework lines through the timer, within a second.
        QCOMPARE(standin.control({"log", "LUA.0: MERVO:: [e]ERROR: config-hid.lua:3~"}).code, 0);
        QCOMPARE(standin.control({"log", "LUA.0: MERVO:: [S] Ready to go, Captain!"}).code, 0);
        QTRY_VERIFY_WITH_TIMEOUT(w.view()->toPlainText().contains("[S] Ready to go, Captain!"),
                                 1000);
        // A line tagged [e] is shown with an extra [E] in front.
        QVERIFY(w.view()->toPlainText().contains("[E] [e]ERROR: config-hid.lua:3~"));

        // The stand-in starts again: a new log, the old one kept as "_prev".
        standin.stop();
        QVERIFY(standin.start({"--no-framework"}));
        QCOMPARE(standin.control({"log", "after the restart"}).code, 0);
        QTRY_VERIFY_WITH_TIMEOUT(w.view()->toPlainText().endsWith("after the restart"), 2000);
        QVERIFY(w.view()->toPlainText().count("Running inside Prepar3D v5") == 2);
        standin.stop();
        eventLog().settings() = saved;
    }
};

MERVO_UI_TEST(ConsoleStandinTest)
#include "console_standin_test.moc"
