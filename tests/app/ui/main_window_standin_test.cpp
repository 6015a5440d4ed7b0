// The main window's life cycle against a running stand-in.
#include "app/program_state.h"
#include "app/ui/main_window.h"
#include "console/ui/console_window.h"
#include "link/sim_link.h"
#include "modules/ui/module_bar.h"
#include "state/ui/app_windows.h"
#include "util/atomic_file.h"
#include "util/text.h"
#include "util/ui/picture_button.h"

#include "support/log_capture.h"
#include "support/qt/ui_test.h"
#include "support/scripted_dialogs.h"
#include "support/standin_process.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <memory>

using namespace mervo;
namespace fs = std::filesystem;

class MainWindowStandinTest : public QObject {
    Q_OBJECT
private slots:
    void lifeCycleAgainstTheStandin() {
        if (!fs::exists(test::StandinProcess::binary()))
            QSKIP("sim-standin not built");
        QTemporaryDir dir;
        const fs::path folder = dir.path().toStdString();
        const fs::path demo = fs::path(MERVO_SHARE_DIR) / "demo" / "Prepar3D v5" / "Modules";
        fs::copy(demo, folder, fs::copy_options::recursive | fs::copy_options::skip_existing);
        fs::create_directories(folder / "endpoint");
        test::StandinProcess standin(folder, folder / "endpoint");
        setenv("MERVO_FSUIPC_ENDPOINT", (folder / "endpoint").c_str(), 1);
        QVERIFY(standin.start());

        test::ScriptedDialogs dialogs;
        test::LogCapture log(false);
        initialiseProgramState(folder);
        auto main = std::make_unique<MainWindow>();
        auto console = std::make_unique<ConsoleWindow>();
        appWindows().main = main.get();
        appWindows().console = console.get();

        // Start-up: connected, the restart reaches the framework, the Console follows its log
        // (the start-up's last steps follow the restart, on the event loop).
        main->firstActivation();
        QVERIFY(linkState().connected);
        QTRY_VERIFY_WITH_TIMEOUT(log.fileHas("MERVO GUI Main Timer started"), 30000);
        QVERIFY(console->isTailOpen());
        QVERIFY(standin.waitForLog("Command: RS:"));

        // Ctrl+Alt+R restarts the framework: its milestones appear once more.
        const auto starts = [&] {
            std::string l = standin.log();
            size_t n = 0;
            for (size_t p = l.find("*** STARTING MERVO ***"); p != std::string::npos;
                 p = l.find("*** STARTING MERVO ***", p + 1))
                ++n;
            return n;
        };
        const size_t before = starts();
        main->restart(true);
        QTRY_VERIFY_WITH_TIMEOUT(starts() > before, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(log.fileHas("[MERVO] Ctrl+Alt+R Restart Hotkey completed"), 30000);

        // The loaded aircraft selects its module; automatic synchronisation locks the selector,
        // and config-sys.lua names the module for the framework.
        ModuleBar* bar = main->moduleBar();
        QVERIFY(
            standin
                .control({"load-aircraft", "SimObjects/Airplanes/Airbus A320neo Demo/a320neo.air"})
                .code == 0);
        main->mainTick();
        QCOMPARE(bar->selector()->currentText(), QString("  Airbus A320neo"));
        QVERIFY(!bar->selector()->isEnabled());
        const fs::path sys = folder / "mervo-cfg" / "system" / "config-sys.lua";
        auto sysLines = text::readTextLines(sys).value();
        QCOMPARE(QString::fromStdString(sysLines[0]),
                 QString("CFG[\"DEFACFT\"]=\"Airbus A320neo\""));
        QCOMPARE(QString::fromStdString(sysLines[2]), QString("CFG[\"FSXSYNC\"]=1"));

        // FSUIPC gone: the selector is free and back at its first entry, the buttons off.
        standin.stop();
        main->mainTick();
        QVERIFY(!linkState().connected);
        QCOMPARE(bar->selector()->currentIndex(), 0);
        QVERIFY(bar->selector()->isEnabled());
        QVERIFY(!main->pageButton("btn_fsx_sync")->isButtonEnabled());
        QVERIFY(!main->pageButton("btn_joysticks")->isButtonEnabled());
        // FSUIPC back: the aircraft is followed and the selector locked again.
        QVERIFY(standin.start());
        QVERIFY(
            standin
                .control({"load-aircraft", "SimObjects/Airplanes/Airbus A320neo Demo/a320neo.air"})
                .code == 0);
        main->mainTick();
        QVERIFY(linkState().connected);
        QCOMPARE(bar->selector()->currentText(), QString("  Airbus A320neo"));
        QVERIFY(!bar->selector()->isEnabled());
        QVERIFY(main->pageButton("btn_joysticks")->isButtonEnabled());

        // Shutdown: the four closing commands reach the framework in order.
        main->aShutdownActions();
        QVERIFY(standin.waitForLog("Command: SC:"));
        std::string l = standin.log();
        size_t a = l.find("Command: GL:_clear_"), b = l.find("Command: OD:_all_"),
               c = l.find("Command: ST:"), d = l.find("Command: SC:");
        QVERIFY(a != std::string::npos && a < b && b < c && c < d);

        // FSUIPC gone: the next tick disconnects and closes the Console's tail.
        standin.stop();
        main->mainTick();
        QVERIFY(!linkState().connected);
        QVERIFY(!console->isTailOpen());

        appWindows().console = nullptr;
        appWindows().main = nullptr;
        LinkDisconnect();
        unsetenv("MERVO_FSUIPC_ENDPOINT");
    }
};

MERVO_UI_TEST(MainWindowStandinTest)
#include "main_window_standin_test.moc"
