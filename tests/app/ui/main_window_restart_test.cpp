// The framework restart, the start-up around it and the shutdown's waits run on the event loop:
// the window keeps answering while FSUIPC gets the same controls with the same spacing.
#include "app/program_state.h"
#include "app/ui/link_bridge.h"
#include "app/ui/main_window.h"
#include "console/ui/console_window.h"
#include "editor/ui/editor_window.h"
#include "link/fpc_user.h"
#include "link/ipc_transport.h"
#include "link/sim_link.h"
#include "modules/ui/action_menu_view.h"
#include "modules/ui/module_bar.h"
#include "state/ui/app_windows.h"
#include "util/atomic_file.h"

#include "link/fake_fsuipc.h"
#include "support/log_capture.h"
#include "support/qt/ui_test.h"
#include "support/scripted_dialogs.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace mervo;
namespace fs = std::filesystem;

class MainWindowRestartTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<test::ScriptedDialogs> dialogs_;
    std::unique_ptr<test::LogCapture> log_;
    std::unique_ptr<test::FakeFsuipc> fsuipc_;

    // The demo's working folder; FSUIPC is played in the test's own thread.
    std::unique_ptr<MainWindow> makeWindow() {
        const fs::path folder = dir_->path().toStdString();
        const fs::path demo = fs::path(MERVO_SHARE_DIR) / "demo" / "Prepar3D v5" / "Modules";
        fs::copy(demo, folder, fs::copy_options::recursive | fs::copy_options::skip_existing);
        initialiseProgramState(folder);
        return std::make_unique<MainWindow>();
    }
    // What FSUIPC was told, in order: mailbox commands, Lua plug-in controls, screen messages.
    QStringList told() const {
        QStringList out;
        for (const auto& w : fsuipc_->writes) {
            const QString t = QString::fromStdString(w.bytes.substr(0, w.bytes.find('\0')));
            if (w.offset == linkoff::Mailbox)
                out << "cmd " + t;
            else if (w.offset == linkoff::LuaControlText)
                out << "lua " + t;
            else if (w.offset == linkoff::MessageText)
                out << "msg " + t;
        }
        return out;
    }
    static QStringList restartSteps() {
        return {"lua LuaKill init", "lua LuaKill mervo", "lua Lua mervo",
                "msg MERVO restarting ..."};
    }
    // First activation; the start-up finishes once the restart has.
    void startUp(MainWindow& w) {
        w.firstActivation();
        QTRY_VERIFY_WITH_TIMEOUT(log_->fileHas("MERVO GUI Main Timer started"), 30000);
        fsuipc_->writes.clear();
    }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        dialogs_ = std::make_unique<test::ScriptedDialogs>();
        log_ = std::make_unique<test::LogCapture>(false);
        fsuipc_ = std::make_unique<test::FakeFsuipc>();
        commandQueue().clear();
        linkState() = {};
        fpcUser().setTransport(std::make_unique<test::FakeTransport>(*fsuipc_));
    }
    void cleanup() {
        LinkDisconnect();
        fpcUser().close();
        fpcUser().setTransport(makePlatformIpcTransport());
        commandQueue().clear();
        appWindows().console = nullptr;
        appWindows().editor = nullptr;
        fsuipc_.reset();
        log_.reset();
        dialogs_.reset();
        dir_.reset();
    }

    void startUpReturnsToTheEventLoopDuringTheRestart() {
        auto w = makeWindow();
        w->firstActivation();
        // Back from the first activation with the restart under way; the start-up's last
        // steps wait for it.
        QVERIFY(linkbridge::restartRunning());
        QVERIFY(!w->timerMain()->isActive());
        QVERIFY(!log_->fileHas("GUI start completed"));
        bool firedDuringRestart = false;
        QTimer::singleShot(0, this, [&] { firedDuringRestart = linkbridge::restartRunning(); });
        QTRY_VERIFY(firedDuringRestart);

        QTRY_VERIFY_WITH_TIMEOUT(log_->fileHas("MERVO GUI Main Timer started"), 30000);
        QVERIFY(w->timerMain()->isActive());
        QCOMPARE(told().mid(0, 5), (QStringList{"cmd RS:"} + restartSteps()));
        // The restart's log lines come before the start-up's closing ones.
        const auto at = [&](const char* text) {
            for (size_t i = 0; i < log_->file.size(); ++i)
                if (log_->file[i].find(text) != std::string::npos)
                    return int(i);
            return -1;
        };
        QVERIFY(at("LUA Engine Restarted...") >= 0);
        QVERIFY(at("LUA Engine Restarted...") < at("GUI start completed"));
    }

    void startUpRunsOnceWhenActivatedAgainMeanwhile() {
        auto w = makeWindow();
        w->show();            // without a window manager this queues a first activation...
        w->firstActivation(); // ...which the start-up's yield lets in while it runs
        QTRY_VERIFY_WITH_TIMEOUT(log_->fileHas("MERVO GUI Main Timer started"), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!linkbridge::restartRunning(), 30000);
        QTest::qWait(200);
        const auto count = [&](const std::string& text) {
            return std::count_if(log_->file.begin(), log_->file.end(), [&](const std::string& l) {
                return l.find(text) != std::string::npos;
            });
        };
        QCOMPARE(count("GUI starting..."), 1);
        QCOMPARE(count("GUI start completed"), 1);
        QCOMPARE(told(), QStringList{"cmd RS:"} + restartSteps());
    }

    void restartHoldsCommandsAndReloadsAfterwards() {
        fsuipc_->space.setText(
            linkoff::AircraftPath, 256,
            "C:\\Prepar3D v5\\SimObjects\\Airplanes\\Boeing 737-800 Demo\\b738.air");
        auto w = makeWindow();
        startUp(*w); // the main tick selects the aircraft's module
        QCOMPARE(w->moduleBar()->selector()->currentText(), QString("  Boeing 737-800"));
        QSignalSpy menus(&actionMenuHub(), &ActionMenuHub::menuRebuilt);

        w->restart(true);
        QVERIFY(linkbridge::restartRunning());
        w->restart(false); // a second request meanwhile is not a second restart
        linkbridge::sendCommand("DD:3");
        QCOMPARE(told(), (QStringList{"cmd RS:", "lua LuaKill init"}));
        QCOMPARE(menus.count(), 0);

        QTRY_VERIFY_WITH_TIMEOUT(log_->fileHas("[MERVO] Ctrl+Alt+R Restart Hotkey completed"),
                                 30000);
        // The command queued during the restart goes out after its last step.
        QTRY_COMPARE(told(), (QStringList{"cmd RS:"} + restartSteps() + QStringList{"cmd DD:3"}));
        QCOMPARE(menus.count(), 1);
        QVERIFY(log_->fileHas("hidConfigLoad() complete"));
        QVERIFY(log_->fileHas("[MERVO] Ctrl+Alt+R Restart Hotkey initiated"));
    }

    void shutdownStopsEveryTimerAndLetsARestartFinish() {
        auto w = makeWindow();
        ConsoleWindow console;
        EditorWindow editor;
        appWindows().console = &console;
        appWindows().editor = &editor;
        startUp(*w);
        console.startTimer();
        editor.timer()->start();
        w->timerSlider()->start();

        w->restart(false);
        w->aShutdownActions();
        QVERIFY(!linkbridge::restartRunning());
        for (QTimer* t : {w->timerMain(), w->timerHunter(), w->timerSaitek(), w->timerSlider(),
                          console.timer(), editor.timer()})
            QVERIFY(!t->isActive());
        // The closing commands go out after the restart's steps, all of them.
        const QStringList closing = {"cmd GL:_clear_", "cmd OD:_all_", "cmd ST:", "cmd SC:"};
        QCOMPARE(told(), QStringList{"cmd RS:"} + restartSteps() + closing);
        QVERIFY(w->shutdownDone());
    }
};

MERVO_UI_TEST(MainWindowRestartTest)
#include "main_window_restart_test.moc"
