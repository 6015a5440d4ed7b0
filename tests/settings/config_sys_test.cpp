/*
 * Tests loading and saving the system config file. The file is a list of CFG["KEY"]=value Lua
 * lines that fills SystemSettings and the current module selection and pushes the values to a
 * registered SystemSettingsView. The fixture copies the real templates into a temporary tree,
 * rebinds the global program state, empties the settings and selection, and installs
 * RecordingView, which turns each view call into a string so tests can compare calls and order. A
 * save before a successful load, or during one, leaves the file as it is. ConfigSysSaveSelection
 * reports whether the chosen module changed, and fault mode also edits the FSUIPC ini.
 */
#include "app/program_state.h"
#include "settings/config_files.h"
#include "settings/config_sys.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "util/files.h"
#include "util/text.h"

#include "support/log_capture.h"
#include "support/real_lua.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>

using namespace mervo;
namespace fs = std::filesystem;

namespace {

const fs::path kTemplates =
    fs::path(MERVO_SHARE_DIR) / "demo/Prepar3D v5/Modules/mervo/data/templates/configs";

void writeBytes(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Records each view update in call order, as KEY=0/1 or as the plain caption text, so unexpected
// calls show up as extra entries.
struct RecordingView : SystemSettingsView {
    std::vector<std::string> calls;
    void setGlobalChecked(bool b) override { calls.push_back("GLOBAL=" + std::to_string(b)); }
    void setSaitekChecked(bool b) override { calls.push_back("SAITEK=" + std::to_string(b)); }
    void setBaroChecked(bool b) override { calls.push_back("BARO=" + std::to_string(b)); }
    void setVasChecked(bool b) override { calls.push_back("VAS=" + std::to_string(b)); }
    void setRunawayChecked(bool b) override { calls.push_back("RUNAWAY=" + std::to_string(b)); }
    void setFaultButtonCaption(std::string_view c) override { calls.emplace_back(c); }
    void setDeveloperChecked(bool b) override { calls.push_back("DEV=" + std::to_string(b)); }
    void setLoggingChecks(bool g, bool l) override {
        calls.push_back("LOG=" + std::to_string(g) + std::to_string(l));
    }
    void setLevelListIndex(int i) override { calls.push_back("LEVEL=" + std::to_string(i)); }
    void levelChanged() override { calls.emplace_back("levelChanged"); }
    void showConsole(bool b) override { calls.push_back("CONSOLE=" + std::to_string(b)); }
};

class ConfigSysTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.path() / "mervo/data/templates");
        fs::copy(kTemplates, dir.path() / "mervo/data/templates/configs");
        initialiseProgramState(dir.path());
        systemSettings() = {};
        currentModule() = {};
        // The view is detached before fault mode is reset, so the reset reaches no view. The
        // recording view is attached afterwards and starts with an empty list.
        setSystemSettingsView(nullptr);
        SetFaultDiagnosisMode(false); // the mode starts off
        setSystemSettingsView(&view);
        clearFatalExitRequest();
    }
    // The view is a fixture member, so the global pointer is cleared before the fixture is
    // destroyed.
    void TearDown() override { setSystemSettingsView(nullptr); }
    const fs::path& file() const { return programFolders().configSysFile; }

    test::TempDir dir;
    RecordingView view;
};

} // namespace

TEST_F(ConfigSysTest, SaveWritesTheElevenLinesAndLoadReadsThemBack) {
    // The file does not exist yet, so loading first creates it from the template.
    ASSERT_TRUE(ConfigSysLoad()); // from the template
    test::LogCapture log;
    SystemSettings& s = systemSettings();
    // The é is two UTF-8 bytes, but it is saved as a single '?', as the expected first line shows.
    currentModule().moduleName = "PMDG 737 Caf\xC3\xA9";
    s.startPage = startpage::Joysticks;
    currentModule().sync = true;
    s.saitek = true;
    s.vas = true;
    s.fault = false;
    eventLog().settings().level = 3;
    eventLog().settings().luaEvents = true;
    ASSERT_TRUE(ConfigSysSave());
    // The main folder with "/" for every "\" (Windows paths have them).
    std::string main = text::pathToUtf8(programFolders().mainFolder);
    std::replace(main.begin(), main.end(), '\\', '/');
    // Save writes all eleven keys in a fixed order with CRLF endings. startpage::Joysticks becomes
    // DEFDEV=2 and the event log level becomes DEBUG=3.
    EXPECT_EQ(text::readFileBytes(file()), "CFG[\"DEFACFT\"]=\"PMDG 737 Caf?\"\r\n"
                                           "CFG[\"DEFDEV\"]=2\r\n"
                                           "CFG[\"FSXSYNC\"]=1\r\n"
                                           "CFG[\"GLOBAL\"]=0\r\n"
                                           "CFG[\"DEBUG\"]=3\r\n"
                                           "CFG[\"SAITEK\"]=1\r\n"
                                           "CFG[\"BARO\"]=0\r\n"
                                           "CFG[\"VAS\"]=1\r\n"
                                           "CFG[\"RUNAWAY\"]=0\r\n"
                                           "CFG[\"FAULT\"]=0\r\n"
                                           "CFG[\"PATH_USER\"]=\"" +
                                               main + "\"\r\n");
    EXPECT_FALSE(log.fileHas("ConfigSysSave() completed")); // Console only

    systemSettings() = {};
    currentModule() = {};
    view.calls.clear();
    ASSERT_TRUE(ConfigSysLoad());
    const SystemSettings& r = systemSettings();
    EXPECT_EQ(r.startPage, 2);
    EXPECT_TRUE(currentModule().sync && r.saitek && r.vas);
    EXPECT_FALSE(r.global || r.baro || r.runaway || r.fault);
    EXPECT_EQ(r.debugLevel, 3);
    EXPECT_EQ(r.pathUser, main);
    // Loading pushes six values to the view in this order, with the fault flag as its button
    // caption.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"GLOBAL=0", "SAITEK=1", "BARO=0", "VAS=1",
                                                    "RUNAWAY=0", std::string(kFaultOffCaption)}));
    // Each line read is logged with its key and value, and the module name appears as saved.
    EXPECT_TRUE(log.fileHas("ConfigSysLoad() [VAS=1]"));
    EXPECT_TRUE(log.fileHas("ConfigSysLoad() [DEFACFT=PMDG 737 Caf?]"));
    EXPECT_EQ(log.file.back(), "[MAIN]  ConfigSysLoad() completed");
}

TEST_F(ConfigSysTest, ModuleNamesRoundTripThroughLuaWhateverTheyHold) {
    using namespace std::string_literals;
    ASSERT_TRUE(ConfigSysLoad());
    // Each name tries to break the Lua line with quotes and brackets, backslashes, line breaks, a
    // NUL byte, control characters or long-bracket markers.
    const std::vector<std::string> names = {"A\"]=1 os.exit() --\\", "Keys: \\",
                                            "Line\r\nbreak\ttab",    "nul\0"s + "7 \x01\x7f",
                                            "]] [[ #1 {}",           "Caf\xc3\xa9 A320"};
    for (const auto& name : names) {
        currentModule().moduleName = name;
        ASSERT_TRUE(ConfigSysSave());
        test::RealLua lua;
        // CFG must exist before the file runs, because its lines assign into that table.
        ASSERT_EQ(lua.run("CFG = {}"), "");
        ASSERT_EQ(lua.runFile(file()), "") << name;
        // The real interpreter must yield the ASCII form of the name unchanged, and FAULT must
        // still read 0, so the line escapes none of its quoting.
        EXPECT_EQ(lua.string({"CFG", "DEFACFT"}), text::toAscii(name));
        EXPECT_EQ(lua.integer({"CFG", "FAULT"}), 0) << "the lines after it still count";
        ASSERT_TRUE(ConfigSysLoad());
        // Our reader reads back exactly what was written: nothing differs, nothing to save.
        currentModule().moduleName = text::toAscii(name);
        EXPECT_FALSE(ConfigSysSaveSelection()) << name;
    }
    // The last name stays in the file, with its é saved as '?'.
    EXPECT_EQ(text::readTextLines(file()).value()[0], "CFG[\"DEFACFT\"]=\"Caf? A320\"");
    currentModule().moduleName.clear();
    ASSERT_TRUE(ConfigSysSave());
    // An empty module name is saved as notset.
    EXPECT_EQ(text::readTextLines(file()).value()[0], "CFG[\"DEFACFT\"]=\"notset\"");
}

TEST_F(ConfigSysTest, TolerantReaderRules) {
    writeBytes(file(), "CFG[ \"VAS\" ]=1\r\n"      // spaces in the brackets: not VAS
                       "\tCFG[\"saitek\"]=\t1\r\n" // case and tabs do not matter
                       "CFG[\"BARO\"]=true\r\n"    // only "1" is true
                       "CFG[\"GLOBAL\"]=\"1\"\r\n" // quotes are removed
                       "garbage without equals\r\n"
                       "CFG[\"UNKNOWN\"]=5\r\n");
    // VAS is set beforehand, and since the bracket-spaced key matches nothing, it must stay true.
    systemSettings().vas = true;
    test::LogCapture log;
    ASSERT_TRUE(ConfigSysLoad());
    const SystemSettings& s = systemSettings();
    EXPECT_TRUE(s.vas); // untouched
    EXPECT_TRUE(s.saitek);
    EXPECT_FALSE(s.baro);
    EXPECT_TRUE(s.global);
    // The line with spaces in its brackets is logged as it stands.
    EXPECT_TRUE(log.fileHas("ConfigSysLoad() [CFG[ \"VAS\" ]=1]"));
}

TEST_F(ConfigSysTest, ABadValueIsReportedAndSkippedAndTheRestIsRead) {
    // Both values are rejected, because the whole value must be an integer, not just its start.
    for (const char* bad : {"CFG[\"DEFDEV\"]=x1", "CFG[\"DEBUG\"]=2x"}) {
        systemSettings() = {};
        test::LogCapture log;
        writeBytes(file(), std::string("CFG[\"SAITEK\"]=1\r\n") + bad +
                               "\r\nCFG[\"FSXSYNC\"]=1\r\nCFG[\"VAS\"]=1\r\n");
        EXPECT_TRUE(ConfigSysLoad()) << bad;
        EXPECT_TRUE(systemSettings().saitek);
        EXPECT_TRUE(systemSettings().vas) << bad;
        EXPECT_TRUE(currentModule().sync) << bad;
        // bad[7] is the F of DEFDEV or the B of DEBUG, which picks the bad value expected in the
        // message.
        EXPECT_TRUE(log.fileHas(std::string("[ERROR] ConfigSysLoad - Error loading [") + bad +
                                "] '" + (bad[7] == 'F' ? "x1" : "2x") +
                                "' is not a valid integer value"))
            << bad;
        // What was read is what is saved: the valid keys survive the next save.
        ASSERT_TRUE(ConfigSysSave());
        // In the save order, index 2 is FSXSYNC, 5 is SAITEK and 7 is VAS, so the keys around the
        // bad line were kept.
        auto lines = text::readTextLines(file()).value();
        EXPECT_EQ(lines[2], "CFG[\"FSXSYNC\"]=1");
        EXPECT_EQ(lines[5], "CFG[\"SAITEK\"]=1");
        EXPECT_EQ(lines[7], "CFG[\"VAS\"]=1");
    }
    // Values outside the usual range are stored as they are, and no exception is thrown.
    writeBytes(file(), "CFG[\"DEFDEV\"]=254\r\nCFG[\"DEBUG\"]=-1\r\n");
    EXPECT_NO_THROW(ConfigSysLoad());
    EXPECT_EQ(systemSettings().startPage, 254);
    EXPECT_EQ(systemSettings().debugLevel, -1);
}

TEST_F(ConfigSysTest, AFileAboveTheSizeLimitIsRefusedWithALogLine) {
    test::LogCapture log;
    // The name alone is kMaxTextFileBytes long, so the whole file exceeds the limit.
    writeBytes(file(), "CFG[\"DEFACFT\"]=\"" + std::string(kMaxTextFileBytes, 'x') + "\"\r\n");
    EXPECT_FALSE(ConfigSysLoad());
    EXPECT_TRUE(log.fileHas("File too large, not read: "));
    EXPECT_TRUE(log.fileHas("ConfigSysLoad - Error loading "));
    EXPECT_FALSE(ConfigSysSave()) << "a file that was not loaded is not replaced";
}

TEST_F(ConfigSysTest, MissingFileIsCreatedFromItsTemplate) {
    ASSERT_FALSE(fs::exists(file()));
    // Loading on a fresh tree creates the file from its template, which turns sync on.
    ASSERT_TRUE(ConfigSysLoad());
    EXPECT_TRUE(fs::exists(file()));
    EXPECT_TRUE(currentModule().sync);

    fs::remove(file());
    // Without templates the file cannot be created, so loading fails with the system config error
    // and requests a fatal exit.
    fs::remove_all(programFolders().configTemplatesFolder);
    test::ScriptedDialogs dialogs;
    test::LogCapture log;
    EXPECT_FALSE(ConfigSysLoad());
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text, "A serious problem has been found.\r\n\r\nSystem config "
                                     "creation error!\r\n\r\nExiting MERVO...");
    EXPECT_TRUE(fatalExitRequested());
}

TEST_F(ConfigSysTest, FaultModeFromTheFileUnprotectsFsuipcLoggingOnce) {
    const fs::path ini = programFolders().fsuipcIniFile;
    writeBytes(ini, "[General]\r\nLogOptionProtect=Yes\r\nOther=1\r\n");
    initialiseProgramState(dir.path()); // opens the FSUIPC store
    writeBytes(file(), "CFG[\"FAULT\"]=1\r\n");
    test::LogCapture log(true);
    eventLog().settings().guiEvents = true;
    ASSERT_TRUE(ConfigSysLoad());
    EXPECT_TRUE(systemSettings().fault);
    // Only the LogOptionProtect value changes, to NO. The other lines and their CRLF endings stay
    // as written.
    EXPECT_EQ(text::readFileBytes(ini), "[General]\r\nLogOptionProtect=NO\r\nOther=1\r\n");
    EXPECT_TRUE(log.consoleHas("[MAIN] FSUIPC LogOptionProtect set to NO"));
    // Fault mode on sets the caption, both logging checks, developer mode and level 3 in the view.
    EXPECT_EQ(view.calls, (std::vector<std::string>{std::string(kFaultOnCaption), "LOG=11", "DEV=1",
                                                    "LEVEL=3"}));

    // The button turns it off again and saves; "NO" stays as it is.
    view.calls.clear();
    log.console.clear();
    // Toggling off restores level 1, signals the level change and hides the console, then saves.
    ToggleFaultDiagnosisMode();
    EXPECT_FALSE(systemSettings().fault);
    EXPECT_FALSE(log.consoleHas("LogOptionProtect"));
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{std::string(kFaultOffCaption), "LOG=00", "DEV=0", "LEVEL=1",
                                        "levelChanged", "CONSOLE=0"}));
    // Index 9 of the saved lines is FAULT.
    EXPECT_EQ(text::readTextLines(file()).value()[9], "CFG[\"FAULT\"]=0");
}

TEST_F(ConfigSysTest, HandlersThatSaveDuringTheLoadDoNotOverwriteTheFile) {
    struct SavingView : SystemSettingsView {
        // Saves from inside a view call made during loading. That save must not overwrite the file
        // being read.
        void setSaitekChecked(bool on) override {
            systemSettings().saitek = on;
            ConfigSysSave();
        }
    } saving;
    setSystemSettingsView(&saving);
    const std::string original = "CFG[\"DEFACFT\"]=\"B737\"\r\nCFG[\"SAITEK\"]=1\r\n"
                                 "CFG[\"RUNAWAY\"]=1\r\n";
    writeBytes(file(), original);
    ASSERT_TRUE(ConfigSysLoad());
    // The file stays byte for byte as written, and keys after SAITEK, such as RUNAWAY, are still
    // read.
    EXPECT_EQ(text::readFileBytes(file()), original);
    EXPECT_TRUE(systemSettings().runaway);
    ASSERT_TRUE(ConfigSysSave()); // afterwards saves work again
    // A save after the load writes all eleven lines, so the file now differs.
    EXPECT_NE(text::readFileBytes(file()), original);
}

TEST_F(ConfigSysTest, NothingIsSavedBeforeTheFileWasLoaded) {
    const std::string original = "CFG[\"DEFACFT\"]=\"B737\"\r\nCFG[\"FSXSYNC\"]=1\r\n";
    writeBytes(file(), original);
    // Save is refused while no load has succeeded.
    EXPECT_FALSE(ConfigSysSave());
    EXPECT_EQ(text::readFileBytes(file()), original);
    // A file that cannot be read is not loaded either.
    fs::remove(file());
    // A folder in the file's place cannot be read. Save stays refused, and the folder is not
    // replaced.
    fs::create_directories(file());
    EXPECT_FALSE(ConfigSysLoad());
    EXPECT_FALSE(ConfigSysSave());
    EXPECT_TRUE(fs::is_directory(file()));
}

TEST_F(ConfigSysTest, TheSelectionIsSavedWhenItDiffersFromTheFile) {
    writeBytes(file(), "CFG[\"DEFACFT\"]=\"B737\"\r\nCFG[\"FSXSYNC\"]=1\r\n");
    ASSERT_TRUE(ConfigSysLoad());
    ModuleSelection& sel = currentModule();
    EXPECT_TRUE(sel.sync);
    sel.moduleName = "B737";
    // The module name is the same, so nothing is written: the file keeps its two lines instead of
    // the eleven a save writes.
    EXPECT_FALSE(ConfigSysSaveSelection());
    EXPECT_EQ(text::readTextLines(file()).value().size(), 2u); // untouched

    sel.moduleName = "Airbus A320neo";
    EXPECT_TRUE(ConfigSysSaveSelection()); // the framework must reload
    // The save rewrote the file in full order, which puts FSXSYNC at index 2.
    auto lines = text::readTextLines(file()).value();
    EXPECT_EQ(lines[0], "CFG[\"DEFACFT\"]=\"Airbus A320neo\"");
    EXPECT_EQ(lines[2], "CFG[\"FSXSYNC\"]=1");

    sel.sync = false;
    EXPECT_FALSE(ConfigSysSaveSelection()); // saved, but the module is the same
    EXPECT_EQ(text::readTextLines(file()).value()[2], "CFG[\"FSXSYNC\"]=0");
    sel.moduleName.clear();
    // A cleared name counts as a change of module and is saved as notset.
    EXPECT_TRUE(ConfigSysSaveSelection());
    EXPECT_EQ(text::readTextLines(file()).value()[0], "CFG[\"DEFACFT\"]=\"notset\"");
}
