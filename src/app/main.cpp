// Program entry: hand-over to a running copy, event log, windows, message loop.
#include "app/command_line.h"
#include "app/program_state.h"
#include "app/test_hooks.h"
#include "app/ui/gui_probe.h"
#include "app/ui/main_window.h"
#include "app/ui/qt_dialogs.h"
#include "app/ui/splash_window.h"
#include "app/ui/viewer_window.h"
#include "console/console_link.h"
#include "console/ui/console_window.h"
#include "editor/ui/editor_window.h"
#include "hid/hid_runtime.h"
#include "hid/ui/hid_event_pump.h"
#include "log/event_log.h"
#include "log/log_writer.h"
#include "maintenance/tree_swap.h"
#include "modules/ui/input_dialog.h"
#include "modules/ui/macros_window.h"
#include "modules/ui/new_module_dialog.h"
#include "modules/ui/sim_controls_window.h"
#include "platform/single_instance.h"
#include "saitek/saitek_runtime.h"
#include "settings/config_files.h"
#include "settings/settings_stores.h"
#include "state/folders.h"
#include "state/ui/app_windows.h"
#include "state/version.h"
#include "util/dialogs.h"
#include "util/files.h"
#include "util/text.h"
#include "vri/conversion.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#endif

using namespace mervo;

namespace {

#ifdef _WIN32
// The command line as Windows holds it, in UTF-16: the narrow argv is in the ANSI code page
// and loses a ".lua" name outside it.
QStringList windowsArguments() {
    QStringList args;
    int count = 0;
    if (LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count)) {
        for (int i = 1; i < count; ++i)
            args << QString::fromWCharArray(argv[i]);
        LocalFree(argv);
    }
    return args;
}

// A GUI program starts without a console. With options (the tools, --version, --help) its
// output goes to the console it was started from, unless it already goes to a pipe or a file.
void useParentConsole(const QStringList& args) {
    if (!std::any_of(args.begin(), args.end(), [](const QString& a) { return a.startsWith('-'); }))
        return;
    auto valid = [](DWORD which) {
        HANDLE h = GetStdHandle(which);
        return h != nullptr && h != INVALID_HANDLE_VALUE;
    };
    const bool out = valid(STD_OUTPUT_HANDLE), err = valid(STD_ERROR_HANDLE);
    if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!out && std::freopen("CONOUT$", "w", stdout))
        std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!err)
        std::freopen("CONOUT$", "w", stderr);
}
#endif

// The running copy resolves names against its own folder, so relative ".lua" names are sent
// already resolved against ours.
QStringList resolvedParameters(const QStringList& params) {
    QStringList out;
    for (const auto& p : params)
        out << (p.endsWith(".lua", Qt::CaseInsensitive) ? QFileInfo(p).absoluteFilePath() : p);
    return out;
}

// The one line a handed-over copy leaves in the running copy's log.
void appendToLog(const std::filesystem::path& file, const std::string& line) {
    if (std::FILE* f = openFile(file, "ab")) {
        std::string l = line + "\r\n";
        std::fwrite(l.data(), 1, l.size(), f);
        std::fclose(f);
    }
}

} // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    const QStringList args = windowsArguments();
    useParentConsole(args);
#else
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
#endif
    installTestHooksFromEnvironment();
    GuiOptions options;
    if (auto rc = handleCommandLine(args, options))
        return *rc;

    const std::filesystem::path startFolder = std::filesystem::current_path();
    const Folders startFolders = Folders::build(startFolder);

    // 1. Single instance: a running copy takes the request and this one ends. A copy that
    // listens but does not answer is never replaced (its log and its socket stay its own).
    switch (SingleInstance::handOver(resolvedParameters(options.params))) {
    case SingleInstance::HandOver::Done:
        appendToLog(startFolders.logFile,
                    "[MAIN]  MERVO already running - application terminating");
        return 0;
    case SingleInstance::HandOver::NoAnswer:
        appendToLog(startFolders.logFile,
                    "[MAIN]  MERVO already running but not answering - application terminating");
        std::fprintf(stderr, "mervo: a running MERVO did not answer; this copy ends\n");
        return 1;
    case SingleInstance::HandOver::NoneRunning:
    case SingleInstance::HandOver::NotAccepted:
        break;
    }

    // 2.-3. The log.
    static LogWriter writer;
    writer.setFileName(startFolders.logFile);
    writer.start();
    eventLog().setWriter(&writer);
    const ProgramVersion version = programVersion();
    _log("MERVO Version " + version.longText() + " initialising (@" + timeStampText() + ") ...", 0,
         1);

    // A restore or install that was interrupted is finished or rolled back before anything
    // reads the working folder (the lists, the settings stores, the configuration check).
    const maintenance::Recovery recovery =
        maintenance::recoverInterruptedWork(startFolders.mainFolder);
    initialiseProgramState(startFolder);
    vri::registerBoeingConversion(vri::vriConfig());
    const Folders& folders = programFolders();

    QApplication app(argc, argv);
    // Only for the journey tests: measures the GUI thread and lets a test drive the widgets.
    const auto probe = GuiProbe::startFromEnvironment();
    QtDialogs qtDialogs;
    setDialogs(&qtDialogs);
    // A fatal exit may come before the event loop runs; the queued quit then ends it at once.
    setFatalExitHandler([] {
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(1); });
        QCoreApplication::exit(1);
    });
    if (recovery.found)
        dialogs().message(recovery.finished ? DialogKind::Information : DialogKind::Warning,
                          "MERVO", recovery.message, ButtonOk);

    // 4. Main folder.
    std::error_code ec;
    if (!std::filesystem::is_directory(folders.mainFolder, ec)) {
        dialogs().message(DialogKind::Error, "MERVO", "Main MERVO folder not found!",
                          ButtonAbort | ButtonIgnore);
        _log("Main MERVO folder not found!", 0, 1);
        writer.stop();
        return 1;
    }

    // 5. Application.
    _log("MERVO can start ...", 0, 1);
    app.setApplicationName(QString::fromStdString("MERVO " + version.shortText()));
    app.setApplicationDisplayName(QString::fromStdString("MERVO " + version.shortText()));
    app.setQuitOnLastWindowClosed(true);

    // 6. Splash.
    _log("Creating Forms ...", 0, 1);
    _log("Opening Splash form", 0, 1);
    std::unique_ptr<SplashWindow> splash;
    if (guiIni()->readBool("General", "DisplaySplash", true)) {
        splash = std::make_unique<SplashWindow>();
        if (QScreen* screen = QGuiApplication::primaryScreen())
            splash->move(screen->geometry().center() - splash->rect().center());
        splash->show();
        splash->repaint();
        app.processEvents();
    }

    // 7.-8. Windows, in their fixed order.
    AppWindows& w = appWindows();
    // Listening before the windows exist shortens the time in which a second copy finds
    // nobody; what it hands over waits until the main window takes it.
    SingleInstance instance;
    if (!instance.listen())
        eventLog().errorLine("Single instance - another MERVO copy is listening, this one cannot "
                             "be reached");
    try {
        auto open = [](const char* name) { _log(std::string("Opening ") + name + " form", 0, 1); };
        open("Main");
        w.main = new MainWindow();
        qtDialogs.setParent(w.main);
        open("Viewer");
        w.viewer = new ViewerWindow(w.main);
        open("Input");
        w.input = new InputDialog(w.main);
        open("Macros");
        w.macros = new MacrosWindow(w.main);
        open("FSX Controls");
        w.fsxControls = new SimControlsWindow(w.main);
        open("New Module");
        w.newModule = new NewModuleDialog(w.main);
        open("Editor");
        w.editor = new EditorWindow();
        _log("All Forms opened successfully", 0, 1);
        _log("Opening Console form", 0, 1);
        w.console = new ConsoleWindow();
        connectConsoleToLink();
        _log("All forms created successfully ...", 0, 1);
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("Error Opening Forms ") + e.what());
    } catch (...) {
        _log("Opening Forms - unknown error", 0, 1);
        dialogs().message(DialogKind::Error, "MERVO",
                          "MERVO is unable to run.\r\n\r\nCheck MERVO correctly installed "
                          "alongside FSUIPC.\r\n\r\nSee mervo2.log for details.",
                          ButtonOk);
        _log("Start Up Error - application terminating", 0, 1);
        writer.stop();
        return 1;
    }

    if (w.main) {
        QObject::connect(&instance, &SingleInstance::activationRequested, w.main,
                         &MainWindow::activationRequest);
        QObject::connect(&instance, &SingleInstance::copyDataReceived, w.main,
                         &MainWindow::copyDataRequest);
        instance.startDelivery();
    }

    // 9. Splash away.
    if (splash) {
        try {
            splash->hide();
            splash->close();
            splash.reset();
        } catch (const std::exception& e) {
            eventLog().errorLine(std::string("frmSplash - Error Closing ") + e.what());
        }
    }

    // 10. Live.
    _log("MERVO application all set to run", 0, 1);
    if (w.main) {
        w.main->show();
        openLuaParameters(options.params);
        // The devices present arrive as events on the GUI thread, then one device change.
        hid::startProgramHid(w.main);
    }
    if (!options.screenshotFile.isEmpty() && w.main) {
        QTimer::singleShot(options.screenshotDelay, w.main, [&] {
            w.main->grab().save(options.screenshotFile);
            if (options.quitAfter <= 0)
                QApplication::quit();
        });
    }
    if (options.quitAfter > 0)
        QTimer::singleShot(options.quitAfter, &app, &QApplication::quit);

    int rc = app.exec();
    // The panels' last reports (the shutdown blanks them) are written by their worker while the
    // window closes; the device objects they go to stay until the worker has finished.
    saitek::finishPanelReports();
    hid::stopHid();
    delete w.console;
    w.console = nullptr;
    delete w.editor;
    w.editor = nullptr;
    delete w.main;
    w.main = nullptr;
    writer.stop();
    return rc;
}
