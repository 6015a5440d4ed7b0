/*
 * Tests MainWindow against a copy of the demo working folder in a temporary directory, with
 * scripted dialogs and a captured log. init() gives each test a fresh folder, dialog script and
 * log, and cleanup() releases them in reverse order. makeWindow() copies the demo, writes the
 * test's own fsuipc6.ini (or none) and initialises the program state, in that order, before
 * constructing the window. Most tests call firstActivation() before acting, so the start-up has
 * loaded settings and started the timers. Answers to questions are queued in dialogs_->answers
 * before the step that asks, because the question comes synchronously inside that step. Each
 * question's text lands in dialogs_->asked.
 */
#include "app/program_state.h"
#include "app/ui/main_window.h"
#include "console/ui/console_window.h"
#include "editor/ui/editor_pane.h"
#include "editor/ui/editor_window.h"
#include "modules/ui/module_bar.h"
#include "settings/settings_stores.h"
#include "state/current_module.h"
#include "state/ui/app_windows.h"
#include "util/atomic_file.h"
#include "util/text.h"
#include "util/ui/picture_button.h"
#include "util/ui/qt_text.h"

#include "support/log_capture.h"
#include "support/qt/ui_test.h"
#include "support/scripted_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace mervo;

namespace {

// CRLF lines, a comment of the user's and a RunIf1 entry. The tests check that these survive edits
// and that the window's own entry takes the next free key, RunIf2.
const char* kFsuipcIni = "; user's own comment\r\n"
                         "[General]\r\n"
                         "OOMcheck=No\r\n"
                         "\r\n"
                         "[Programs]\r\n"
                         "RunIf1=READY,KILL,X:\\Tools\\weather.exe\r\n";

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<test::ScriptedDialogs> dialogs_;
    std::unique_ptr<test::LogCapture> log_;

    // path("") yields the folder itself, used as the copy destination.
    std::filesystem::path path(const char* name) const {
        return std::filesystem::path(dir_->path().toStdString()) / name;
    }
    // A complete working folder (the demo's, with the test's own FSUIPC settings file), so that
    // the start-up check and the settings loads find what they need.
    void copyDemoInstallation() {
        namespace fs = std::filesystem;
        const fs::path demo = fs::path(MERVO_SHARE_DIR) / "demo" / "Prepar3D v5" / "Modules";
        // The demo's fsuipc6.ini is skipped so that the test alone decides that file's content, or
        // its absence.
        for (const auto& e : fs::directory_iterator(demo))
            if (e.path().filename() != "fsuipc6.ini")
                fs::copy(e.path(), path("") / e.path().filename(),
                         fs::copy_options::recursive | fs::copy_options::skip_existing);
    }
    std::unique_ptr<MainWindow> makeWindow(const std::string& fsuipcIni = kFsuipcIni) {
        copyDemoInstallation();
        // An empty string leaves the folder without fsuipc6.ini, the case in which the start-up
        // check fails.
        if (!fsuipcIni.empty())
            writeFileAtomic(path("fsuipc6.ini"), fsuipcIni);
        // Must precede the window's construction, which reads the program state at creation.
        initialiseProgramState(dir_->path().toStdString());
        return std::make_unique<MainWindow>();
    }
    IniStore& gui() { return *guiIni(); }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        dialogs_ = std::make_unique<test::ScriptedDialogs>();
        log_ = std::make_unique<test::LogCapture>(false);
    }
    void cleanup() {
        log_.reset();
        dialogs_.reset();
        dir_.reset();
    }

    void missingFsuipcSettingsClosesTheWindow() {
        auto w = makeWindow("");
        // Exactly one question and its log line, with nothing else asked.
        QCOMPARE(dialogs_->asked.size(), size_t(1));
        QCOMPARE(QString::fromStdString(dialogs_->asked[0].text),
                 QString("No FSUIPCX.ini found [Programs]. Check MERVO in correct folder."));
        QVERIFY(log_->fileHas("[MAIN]  No FSUIPCX.ini found [Programs]"));
    }

    void widthIsFixed() {
        auto w = makeWindow();
        // The oversized resize is ignored: minimum and maximum width are both 916.
        w->resize(1200, 600);
        QCOMPARE(w->width(), 916);
        QCOMPARE(w->minimumWidth(), 916);
        QCOMPARE(w->maximumWidth(), 916);
    }

    void checkBoxesWriteTheirKeys() {
        auto w = makeWindow();
        w->firstActivation();
        // Each check box paired with the key it writes in [General].
        struct {
            const char* box;
            const char* key;
        } boxes[] = {{"cbSplash", "DisplaySplash"}, {"cbDynamicHid", "DynamicHID"},
                     {"cbSaitek", "SaitekEnabled"}, {"cbBaro", "Baro"},
                     {"cbStartMin", "StartMin"},    {"cbDeveloper", "Developer"}};
        for (const auto& b : boxes) {
            QCheckBox* cb = w->checkBox(b.box);
            QVERIFY2(cb, b.box);
            // Each box is flipped from whatever the demo settings loaded, so every iteration
            // causes a write. Reading with the default !next makes a missing key fail the
            // comparison.
            bool next = !cb->isChecked();
            cb->setChecked(next);
            QCOMPARE(gui().readBool("General", b.key, !next), next);
        }
        QVERIFY(log_->fileHas("Splash Screen = "));
        // Saitek and baro send their commands.
        QVERIFY(w->sentCommands().contains("SE:") || w->sentCommands().contains("SD:"));
        QVERIFY(w->sentCommands().contains("SP:") || w->sentCommands().contains("SH:"));
    }

    void loggingControlsSendTheFrameworkLevel() {
        auto w = makeWindow();
        w->firstActivation();
        w->checkBox("cbDeveloper")->setChecked(true);
        w->findChild<QCheckBox*>("cbLogLua")->setChecked(true);
        // With developer mode and Lua logging on, the list index is sent as the level, here
        // "DD:3", and saved as MervoLogLevel.
        w->levelList()->setCurrentIndex(3);
        QCOMPARE(w->sentCommands().last(), QString("DD:3"));
        QCOMPARE(gui().readInt("Logging", "MervoLogLevel", -1), 3L);
        // Turning Lua logging off sends level 0, though the stored level stays 3.
        w->findChild<QCheckBox*>("cbLogLua")->setChecked(false);
        QCOMPARE(w->sentCommands().last(), QString("DD:0"));
    }

    void vasSwitchesOomCheckOn() {
        auto w = makeWindow();
        w->firstActivation();
        w->checkBox("cbVas")->setChecked(true);
        // The command includes its space, and the settings file's "No" becomes "YES".
        QVERIFY(w->sentCommands().contains("DV: 1"));
        QCOMPARE(QString::fromStdString(fsuipcIni()->readString("General", "OOMcheck", "")),
                 QString("YES"));
    }

    void startWithSimFoundInThirdKeyDoesNotWrite() {
        // The simulator's entry sits in RunIf3, and its file name's case differs from what the
        // window writes; it is still recognised.
        std::string ini = "[Programs]\r\nRunIf1=a.exe\r\nRunIf2=b.exe\r\nRunIf3=CLOSE,\"C:\\Sim\\"
                          "Modules\\MERVO.exe\"\r\n";
        auto w = makeWindow(ini);
        QVERIFY(w->checkBox("cbStartWithSim")->isChecked());
        // Recognising the existing entry writes nothing: the file is byte-identical.
        QCOMPARE(*text::readFileBytes(path("fsuipc6.ini")), ini);
    }

    void startWithSimAsksAndWritesRunIf() {
        auto w = makeWindow();
        w->firstActivation();
        dialogs_->answers = {ButtonYes};
        w->checkBox("cbStartWithSim")->setChecked(true);
        // RunIf2, because kFsuipcIni already uses RunIf1.
        std::string value = fsuipcIni()->readString("Programs", "RunIf2", "");
        QVERIFY2(value.rfind("CLOSE,\"", 0) == 0, value.c_str());
        QVERIFY(value.find("mervo.exe\"") != std::string::npos);
        // Unchecking removes that key and nothing else.
        w->checkBox("cbStartWithSim")->setChecked(false);
        QVERIFY(fsuipcIni()->readString("Programs", "RunIf2", "").empty());
        QCOMPARE(QString::fromStdString(fsuipcIni()->readString("Programs", "RunIf1", "")),
                 QString("READY,KILL,X:\\Tools\\weather.exe"));
        // Abort writes the REMOVE form and clears the box again.
        dialogs_->answers = {ButtonAbort};
        w->checkBox("cbStartWithSim")->setChecked(true);
        QVERIFY(!w->checkBox("cbStartWithSim")->isChecked());
        // After Abort the key holds the "REMOVE," form rather than being empty.
        QVERIFY(fsuipcIni()->readString("Programs", "RunIf2", "").rfind("REMOVE,", 0) == 0);
    }

    void runIfEditKeepsTheUsersFile() {
        for (const char* name :
             {"qualitywings2gsx-readme-Programs-Auto.ini", "avignatenko-p3d-v5-FSUIPC6.ini"}) {
            // Two fixture settings files with their own layout, each loaded as the window's
            // fsuipc6.ini.
            auto w = makeWindow(*text::readFileBytes(std::filesystem::path(MERVO_FIXTURES_DIR) /
                                                     "settings" / name));
            w->firstActivation();
            // (the start-up may already have set LogOptionProtect to NO)
            auto original = *text::readFileBytes(path("fsuipc6.ini"));
            dialogs_->answers = {ButtonYes};
            w->checkBox("cbStartWithSim")->setChecked(true);
            auto edited = *text::readFileBytes(path("fsuipc6.ini"));
            QVERIFY(edited.find("mervo.exe\"") != std::string::npos);
            // Unchecking takes the line out again: the file is the user's, byte for byte
            // (a [Programs] section that had to be added stays, empty).
            w->checkBox("cbStartWithSim")->setChecked(false);
            auto after = *text::readFileBytes(path("fsuipc6.ini"));
            // The user's bytes come back as a prefix; only an added, now empty [Programs] section
            // may follow.
            QCOMPARE(after.substr(0, original.size()), original);
            QVERIFY(after.size() == original.size() ||
                    after.substr(original.size()) == "[Programs]\r\n");
        }
    }

    void navigationRules() {
        auto w = makeWindow();
        w->firstActivation();
        QCOMPARE(w->currentPage(), MainWindow::StartPage);
        // 255 on the start page, 2 on the joystick page.
        QCOMPARE(w->pageState(), 255);
        // No module selected: the joystick page stays shut.
        w->setModuleSelected(false);
        w->gotoMainPage(MainWindow::JoystickPage);
        QCOMPARE(w->currentPage(), MainWindow::StartPage);
        w->setModuleSelected(true);
        w->gotoMainPage(MainWindow::JoystickPage);
        QCOMPARE(w->currentPage(), MainWindow::JoystickPage);
        QCOMPARE(w->pageState(), 2);
        // The page already shown: nothing happens, not even a question about changes.
        w->setUnsavedJoystickChanges(true);
        w->gotoMainPage(MainWindow::JoystickPage);
        // The message shows the unexpected question's text if one was asked.
        QVERIFY2(dialogs_->asked.empty(),
                 dialogs_->asked.empty() ? "" : dialogs_->asked[0].text.c_str());
        // Another page with unsaved changes: Cancel keeps the page.
        dialogs_->answers = {ButtonCancel};
        w->gotoMainPage(MainWindow::McpPage);
        QCOMPARE(w->currentPage(), MainWindow::JoystickPage);
        QCOMPARE(QString::fromStdString(dialogs_->asked.back().text), QString("Ignore changes?"));
        dialogs_->answers = {ButtonOk};
        // Enabling the button makes the MCP page reachable; it then becomes the chosen button.
        w->pageButton("btn_vri")->apply(LookOp::Enable); // a VRI MCP is configured
        w->gotoMainPage(MainWindow::McpPage);
        QCOMPARE(w->currentPage(), MainWindow::McpPage);
        QVERIFY(w->pageButton("btn_vri")->chosen());
        QVERIFY(!w->pageButton("btn_joysticks")->chosen());
        w->goHome();
        QCOMPARE(w->currentPage(), MainWindow::StartPage);
        // Going home also resets the setup area to its summary page.
        QCOMPARE(w->currentSetupPage(), int(MainWindow::Summary));
        QVERIFY(w->pageButton("btn_home")->chosen());
        QVERIFY(!w->pageButton("btn_vri")->chosen());
        w->showSetupPage(MainWindow::SetupMervo);
        QCOMPARE(w->currentSetupPage(), int(MainWindow::SetupMervo));
    }

    void theTracerFreesThePageButtonsAndLeavesThroughTheSelection() {
        auto w = makeWindow();
        w->firstActivation();
        ModuleBar* bar = w->moduleBar();
        bar->selectModule("Boeing 737-800");
        QCOMPARE(currentModule().moduleName, std::string("Boeing 737-800"));
        QVERIFY(w->pageButton("btn_home")->chosen());
        auto* tracer = w->findChild<QLabel*>("lblTracer");
        QVERIFY(tracer);
        // Emitting linkActivated stands for a click on the label's link and toggles the tracer
        // page.
        emit tracer->linkActivated("t");
        QCOMPARE(w->currentPage(), MainWindow::TracerPage);
        for (const char* b : {"btn_home", "btn_joysticks", "btn_vri", "btn_cdu"})
            QVERIFY2(!w->pageButton(b)->chosen(), b);
        // The simulator's aircraft changed while the tracer followed it; the selector shows
        // the new module, whose change handling has not run yet.
        bar->setSelectorIndex(bar->selector()->findText("  Airbus A320neo"));
        emit tracer->linkActivated("t");
        QCOMPARE(w->currentPage(), MainWindow::StartPage);
        QVERIFY(w->pageButton("btn_home")->chosen());
        // Leaving the tracer applied the pending selection.
        QCOMPARE(currentModule().moduleName, std::string("Airbus A320neo"));
        // Opened from the joystick page: its button is free, and a click on it goes back.
        w->gotoMainPage(MainWindow::JoystickPage);
        QVERIFY(w->pageButton("btn_joysticks")->chosen());
        emit tracer->linkActivated("t");
        QCOMPARE(w->currentPage(), MainWindow::TracerPage);
        QVERIFY(!w->pageButton("btn_joysticks")->chosen());
        // A click on the freed joystick button leaves the tracer for that page.
        emit w->pageButton("btn_joysticks")->clicked(Qt::NoModifier);
        QCOMPARE(w->currentPage(), MainWindow::JoystickPage);
    }

    void closeQueryAndShutdownOrder() {
        auto w = makeWindow();
        w->firstActivation();
        w->show();
        w->setUnsavedPanelChanges(true);
        dialogs_->answers = {ButtonCancel};
        // Cancel to "Ignore changes and exit?" makes close() return false, and the shutdown does
        // not run.
        QVERIFY(!w->close());
        QVERIFY(!w->shutdownDone());
        QCOMPARE(QString::fromStdString(dialogs_->asked.back().text),
                 QString("Ignore changes and exit?"));
        w->setUnsavedPanelChanges(false);
        // The demo's settings turn options on at load, each with its command: only the
        // shutdown's own count here.
        const qsizetype before = w->sentCommands().size();
        w->aShutdownActions();
        QVERIFY(w->shutdownDone());
        QCOMPARE(w->sentCommands().mid(before),
                 (QStringList{"GL:_clear_", "OD:_all_", "ST:", "SC:"}));
        QVERIFY(log_->fileHas("MERVO GUI Shutdown actions completed"));
        // The shutdown saves the window's position.
        QCOMPARE(gui().readInt("Windows", "MainLeft", -1), long(w->x()));
        // A second shutdown only logs that it was called again.
        w->aShutdownActions();
        QVERIFY(log_->fileHas("MERVO GUI Shutdown called again"));
    }

    void everyWayOffAnEditedPageAsks() {
        auto w = makeWindow();
        w->firstActivation();
        w->setModuleSelected(true);
        // A VRI MCP and CDU are configured.
        w->pageButton("btn_vri")->apply(LookOp::Enable);
        w->pageButton("btn_cdu")->apply(LookOp::Enable);
        // Joystick edits use their own flag; the MCP and CDU pages share the panel flag.
        for (MainWindow::Page page :
             {MainWindow::JoystickPage, MainWindow::McpPage, MainWindow::CduPage}) {
            w->gotoMainPage(page);
            QCOMPARE(w->currentPage(), page);
            if (page == MainWindow::JoystickPage)
                w->setUnsavedJoystickChanges(true);
            else
                w->setUnsavedPanelChanges(true);
            // HOME: Cancel keeps the page and its edits, OK drops them.
            dialogs_->asked.clear();
            dialogs_->answers = {ButtonCancel};
            emit w->pageButton("btn_home")->clicked(Qt::NoModifier);
            QCOMPARE(dialogs_->asked.size(), size_t(1));
            QCOMPARE(QString::fromStdString(dialogs_->asked[0].text), QString("Ignore changes?"));
            QCOMPARE(w->currentPage(), page);
            // Cancel leaves the unsaved flag set, so the edits are kept.
            QVERIFY(w->hasUnsavedChanges());
            dialogs_->answers = {ButtonOk};
            emit w->pageButton("btn_home")->clicked(Qt::NoModifier);
            QCOMPARE(w->currentPage(), MainWindow::StartPage);
            QVERIFY(!w->hasUnsavedChanges());
            // On the start page HOME does nothing at all.
            emit w->pageButton("btn_home")->clicked(Qt::NoModifier);
            // Still two questions: HOME on the start page asks nothing.
            QCOMPARE(dialogs_->asked.size(), size_t(2));
        }
    }

    void aDeviceThatNeedsTheSetupWaitsForTheEdits() {
        auto w = makeWindow();
        w->firstActivation();
        w->setModuleSelected(true);
        w->gotoMainPage(MainWindow::JoystickPage);
        w->setUnsavedJoystickChanges(true);
        auto* request = w->findChild<QLabel*>("lbSetupRequest");
        QVERIFY(request);
        QVERIFY(request->isHidden());

        // The device change asks for the start page: the page and its edits stay, the header
        // shows the setup request beside them.
        w->goToStartPage();
        QCOMPARE(w->currentPage(), MainWindow::JoystickPage);
        QVERIFY(w->hasUnsavedChanges());
        QVERIFY(!request->isHidden());
        QVERIFY(dialogs_->asked.empty());
        // The request itself is a way off the page: it asks.
        dialogs_->answers = {ButtonCancel};
        emit request->linkActivated("setup");
        QCOMPARE(w->currentPage(), MainWindow::JoystickPage);
        QVERIFY(w->hasUnsavedChanges());
        // Saved (the page reports its edits gone): the start page follows.
        w->setUnsavedJoystickChanges(false);
        // QTRY: the start page follows the cleared flag through the event loop rather than at
        // once.
        QTRY_COMPARE(w->currentPage(), MainWindow::StartPage);
        QVERIFY(request->isHidden());

        // Without edits the start page comes at once.
        w->gotoMainPage(MainWindow::JoystickPage);
        w->goToStartPage();
        QCOMPARE(w->currentPage(), MainWindow::StartPage);
    }

    void closingWithAModifiedEditorTabAsksOnceAndCancelKeepsMervoRunning() {
        auto w = makeWindow();
        w->firstActivation();
        w->show();
        EditorWindow editor;
        appWindows().editor = &editor;
        const auto file = path("mine.lua");
        writeFileAtomic(file, "a = 1\r\n");
        editor.openFile(qpath(file));
        QVERIFY(editor.currentPane());
        // The insert marks the pane modified; the closing path must then ask "Save before close?".
        editor.currentPane()->editor()->insert("-- mine\r\n");
        QVERIFY(editor.currentPane()->modified);
        auto questions = [this] {
            int n = 0;
            for (const auto& a : dialogs_->asked)
                n += a.text == "Save before close?";
            return n;
        };
        const qsizetype sentBefore = w->sentCommands().size();

        dialogs_->answers = {ButtonCancel};
        QVERIFY(!w->close());
        QCOMPARE(questions(), 1);
        QVERIFY(!w->shutdownDone());
        // Cancel leaves everything running: no closing commands, both timers active, both windows
        // visible.
        QVERIFY(w->sentCommands().mid(sentBefore).isEmpty());
        QVERIFY(w->timerMain()->isActive());
        QVERIFY(w->timerHunter()->isActive());
        QVERIFY(w->isVisible());
        QVERIFY(editor.isVisible());
        QVERIFY(editor.currentPane()->modified);

        // No: the tab is let go once, and the shutdown runs without asking again.
        dialogs_->answers = {ButtonNo};
        QVERIFY(w->close());
        QCOMPARE(questions(), 2);
        QVERIFY(w->shutdownDone());
        QVERIFY(w->sentCommands().mid(sentBefore).contains("GL:_clear_"));
        QVERIFY(!editor.isVisible());
        // No discards the edit, so the file keeps its original bytes.
        QCOMPARE(*text::readFileBytes(file), std::string("a = 1\r\n"));
        appWindows().editor = nullptr;
    }

    void mainTimerIsReArmedAfterEachTick() {
        auto w = makeWindow();
        w->firstActivation();
        QVERIFY(w->timerMain()->isActive());
        // A tick run directly still leaves the main timer active for the next one.
        w->mainTick();
        QVERIFY(w->timerMain()->isActive());
    }

    void withoutFsuipcSettingsNothingIsSavedOverTheUsersFiles() {
        copyDemoInstallation();
        const auto sys = path("mervo-cfg/system/config-sys.lua");
        const auto ini = path("mervo-cfg/system/mervo-gui.ini");
        // Written before makeWindow, so the demo copy's skip_existing keeps these versions.
        writeFileAtomic(sys, "CFG[\"DEFACFT\"]=\"Airbus A320neo\"\r\nCFG[\"FSXSYNC\"]=1\r\n"
                             "CFG[\"SAITEK\"]=1\r\n");
        writeFileAtomic(ini, "[General]\r\nDisplaySplash=0\r\nDynamicHID=0\r\n[Logging]\r\n"
                             "MervoLogLevel=3\r\nLUA=1\r\n");
        const auto sysBefore = text::readFileBytes(sys), iniBefore = text::readFileBytes(ini);
        auto w = makeWindow("");
        QCOMPARE(dialogs_->asked.size(), size_t(1)); // "No FSUIPCX.ini found"
        // Closing without fsuipc6.ini still completes the shutdown, but writes neither file.
        w->close();
        QVERIFY(w->shutdownDone());
        QCOMPARE(text::readFileBytes(sys), sysBefore);
        QCOMPARE(text::readFileBytes(ini), iniBefore);
    }

    void developerModeOffKeepsTheLoggingLevel() {
        auto w = makeWindow();
        w->firstActivation();
        w->checkBox("cbDeveloper")->setChecked(true);
        w->findChild<QCheckBox*>("cbLogLua")->setChecked(true);
        w->levelList()->setCurrentIndex(3);
        w->checkBox("cbDeveloper")->setChecked(false);
        // With developer mode off the list shows no level, yet the level is kept.
        QCOMPARE(w->levelList()->currentIndex(), -1); // the list shows no level
        // No level 255 is sent; the last command stays "DD:3".
        QVERIFY(!w->sentCommands().contains("DD:255"));
        QCOMPARE(w->sentCommands().last(), QString("DD:3"));
        w->aShutdownActions();
        QCOMPARE(gui().readInt("Logging", "MervoLogLevel", -1), 3L);
        QCOMPARE(QString::fromStdString(
                     text::readTextLines(path("mervo-cfg/system/config-sys.lua")).value()[4]),
                 QString("CFG[\"DEBUG\"]=3"));
        // The next start reads the level back, and sends it again.
        initialiseProgramState(dir_->path().toStdString());
        auto again = std::make_unique<MainWindow>();
        again->firstActivation();
        QVERIFY(!again->sentCommands().contains("DD:255"));
        QCOMPARE(gui().readInt("Logging", "MervoLogLevel", -1), 3L);
    }

    void noHotKeyIsStoredAsNoKey() {
        auto w = makeWindow();
        // nullopt means the key is absent, not present and empty.
        QVERIFY(gui().read("General", "HotKey") == std::nullopt);
        w->firstActivation();
        QVERIFY(w->hotKeyEdit()->keySequence().isEmpty());
        w->aShutdownActions();
        QVERIFY(gui().read("General", "HotKey") == std::nullopt);
        // An unknown key stored by an earlier version counts as none, and is dropped.
        gui().writeInt("General", "HotKey", 33554431);
        initialiseProgramState(dir_->path().toStdString());
        auto again = std::make_unique<MainWindow>();
        QVERIFY(again->hotKeyEdit()->keySequence().isEmpty());
        again->aShutdownActions();
        QVERIFY(gui().read("General", "HotKey") == std::nullopt);
    }

    void startUpRunsOnceWhateverTheActivations() {
        auto w = makeWindow();
        // Activations wait in the queue while the start-up yields to the event loop.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::postEvent(w.get(), new QEvent(QEvent::WindowActivate));
        w->show();
        QCoreApplication::postEvent(w.get(), new QEvent(QEvent::WindowActivate));
        // Until the start-up is through (slow under a sanitizer), then every activation left.
        QTRY_VERIFY_WITH_TIMEOUT(log_->fileHas("GUI start completed"), 30000);
        // Delivers any activations still queued; none of them may start the start-up again.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(!w->firstActivationPending());
        int starts = 0;
        for (const auto& l : log_->file)
            if (l.find("GUI starting...") != std::string::npos)
                ++starts;
        QCOMPARE(starts, 1);
        int loads = 0;
        for (const auto& l : log_->file)
            if (l.find("ConfigSysLoad() completed") != std::string::npos)
                ++loads;
        // The configuration is loaded once at construction and once in the start-up, not once per
        // activation.
        QCOMPARE(loads, 2); // creation and start-up
    }

    void consoleLabelAndLogoOpenTheConsole() {
        auto w = makeWindow();
        ConsoleWindow console;
        appWindows().console = &console;
        auto* label = w->findChild<QLabel*>("lblConsole");
        QVERIFY(label && label->text().contains("MERVO Console"));
        // The label's link opens the Console.
        emit label->linkActivated("c");
        QVERIFY(console.isVisible());
        auto* logo = w->findChild<QLabel*>("logo");
        QVERIFY(logo);
        w->show();
        // Each double-click on the logo toggles the Console's visibility.
        QTest::mouseDClick(logo, Qt::LeftButton);
        QVERIFY(!console.isVisible());
        QTest::mouseDClick(logo, Qt::LeftButton);
        QVERIFY(console.isVisible());
        appWindows().console = nullptr;
    }

    void copyDataWithAnotherIdIsRefused() {
        auto w = makeWindow();
        // A request carrying a different identifier is refused and logged; the accepted identifier
        // then succeeds with the same data.
        QVERIFY(!w->copyDataRequest(0x12345678, {"x.lua"}));
        QVERIFY(log_->fileHas("[ERROR] Invalid data structure passed in WM_COPYDATA"));
        QVERIFY(w->copyDataRequest(0xDE1F1D1B, {"x.lua"}));
    }
};

MERVO_UI_TEST(MainWindowTest)
#include "main_window_test.moc"
