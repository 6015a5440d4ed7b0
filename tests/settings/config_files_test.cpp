/*
 * Tests the installation check and config creation. CheckConfigFileSet verifies the files and
 * folders of a working tree and logs each miss. CreateFromTemplate and the module functions copy
 * templates into place, and FatalExit shows a dialog and raises a request flag. The fixture
 * rebinds the global program folders to a fresh temporary tree and clears any earlier fatal-exit
 * request. ScriptedDialogs records each dialog instead of showing it, so tests can check its kind
 * and text.
 */
#include "app/program_state.h"
#include "settings/config_files.h"
#include "settings/gui_settings.h"
#include "state/folders.h"
#include "util/text.h"

#include "support/log_capture.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace mervo;
namespace fs = std::filesystem;

namespace {

// The templates come from the demo tree in the share folder, so tests use the same files as that
// installation.
const fs::path kTemplates =
    fs::path(MERVO_SHARE_DIR) / "demo/Prepar3D v5/Modules/mervo/data/templates/configs";

void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    // Writes a single byte so the path exists as a regular file.
    std::ofstream(p, std::ios::binary) << "x";
}

// Log lines use the native separator, so expected paths are built with it to match on every
// platform.
std::string sep() {
    return std::string(1, static_cast<char>(fs::path::preferred_separator));
}

// A complete working folder.
void makeInstallation(const fs::path& main) {
    // Creates every file and folder the check expects. Tests then remove single entries to provoke
    // misses.
    for (const char* f : {"ipcReady.lua", "mervo.lua", "fsuipc6.dll", "fsuipc6.ini"})
        touch(main / f);
    for (const char* d : {"mervo/data/fonts", "mervo/data/docs", "mervo/data/images", "mervo/lua",
                          "mervo-cfg/aircrafts/FSX Default"})
        fs::create_directories(main / d);
    for (const char* f : {"config-hid.lua", "config-sys.lua", "config-vri.lua", "mervo-gui.ini"})
        touch(main / "mervo-cfg/system" / f);
}

class ConfigFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Program folders and the fatal-exit flag are global. Each test rebinds the folders to its
        // own tree and clears a request a previous test may have left.
        initialiseProgramState(dir.path());
        clearFatalExitRequest();
    }
    std::string main() const { return text::pathToUtf8(programFolders().mainFolder); }

    test::TempDir dir;
    test::ScriptedDialogs dialogs;
};

} // namespace

TEST_F(ConfigFilesTest, CompleteInstallationPasses) {
    makeInstallation(dir.path());
    test::LogCapture log;
    std::vector<std::string> missing;
    EXPECT_TRUE(CheckConfigFileSet(&missing));
    EXPECT_TRUE(missing.empty());
    EXPECT_EQ(log.file, (std::vector<std::string>{"[MAIN]  Checking MERVO/FSUIPC Folders/Files ...",
                                                  "[MAIN]  -- Checking in " + main()}));
}

TEST_F(ConfigFilesTest, MissesAreLoggedWithTheirTexts) {
    makeInstallation(dir.path());
    fs::remove(dir / "mervo.lua");
    fs::remove_all(dir / "mervo/lua");
    fs::remove(dir / "mervo-cfg/system/config-vri.lua");
    test::LogCapture log;
    std::vector<std::string> missing;
    EXPECT_FALSE(CheckConfigFileSet(&missing));
    const std::string sys = main() + sep() + "mervo-cfg" + sep() + "system" + sep();
    // A missing file is logged with its folder and a trailing separator, and a missing folder with
    // its full path. The first-run hint closes the list.
    EXPECT_EQ(log.file, (std::vector<std::string>{
                            "[MAIN]  Checking MERVO/FSUIPC Folders/Files ...",
                            "[MAIN]  -- Checking in " + main(),
                            "[MAIN]  --- File mervo.lua missing in " + main() + sep(),
                            "[MAIN]  --- Folder " + main() + sep() + "mervo" + sep() + "lua" +
                                sep() + " missing",
                            "[MAIN]  --- File config-vri.lua missing in " + sys,
                            "[MAIN]  *** Ignore if MERVO running for the first time ***",
                        }));
    EXPECT_EQ(missing.size(), 4u);
}

TEST_F(ConfigFilesTest, MissingJoystickRegistryFailsAloneWithTheFirstRunHint) {
    makeInstallation(dir.path());
    fs::remove(dir / "mervo-cfg/system/config-hid.lua");
    test::LogCapture log;
    // Called without a list. A missing config-hid.lua gets no line of its own: the header, the
    // folder line and the hint make up the three lines.
    EXPECT_FALSE(CheckConfigFileSet());
    EXPECT_EQ(log.file.back(), "[MAIN]  *** Ignore if MERVO running for the first time ***");
    EXPECT_EQ(log.file.size(), 3u);
}

TEST_F(ConfigFilesTest, TemplatesCreateTheSystemFilesOfAnEmptyTree) {
    fs::create_directories(programFolders().templatesFolder);
    fs::copy(kTemplates, programFolders().configTemplatesFolder);
    const Folders& f = programFolders();
    // Each of these numbers creates one of the five system files checked below, with no dialog.
    for (int n : {1, 2, 3, 7, 8})
        EXPECT_TRUE(CreateFromTemplate(n)) << n;
    for (const fs::path& p :
         {f.configSysFile, f.configVriFile, f.configHidFile, f.configCdu2File, f.guiSettingsFile})
        EXPECT_TRUE(fs::is_regular_file(p)) << p;
    EXPECT_TRUE(dialogs.asked.empty());
    // The GUI settings template gives the defaults the settings page starts with.
    EXPECT_TRUE(guiSettings().displaySplash());
    EXPECT_EQ(guiSettings().mainTop(), 200);

    // Numbers without a system file of their own fail with their text.
    test::LogCapture log;
    // Number 4 has no system file, so it fails with the error dialog and the matching log line.
    EXPECT_FALSE(CreateFromTemplate(4));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].kind, DialogKind::Error);
    const std::string msg = "A serious problem has been found.\r\n\r\nMCP default config creation "
                            "error!\r\n\r\nExiting MERVO...";
    EXPECT_EQ(dialogs.asked[0].text, msg);
    EXPECT_TRUE(log.fileHas("[ERROR] Fatal Error. MERVO exiting (" + msg + ") ..."));
    // The exit is only requested, so the test keeps running and can check the flag.
    EXPECT_TRUE(fatalExitRequested());
}

TEST_F(ConfigFilesTest, FatalExitWithoutTextAndItsHandler) {
    int calls = 0;
    // The handler replaces the exit action. It is removed right after the call so that no later
    // test reaches this local counter.
    setFatalExitHandler([&] { ++calls; });
    FatalExit();
    setFatalExitHandler(nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(dialogs.asked.at(0).text, "Something is seriously wrong, exiting MERVO...");
}

TEST_F(ConfigFilesTest, ModulePathsAndTheirBackupFolders) {
    const Folders& f = programFolders();
    fs::remove_all(f.configBackupFolder);
    // An empty module name maps to the "FSX Default" folder and number 2 to config-mcp2. Setting
    // the paths up also recreates the backup folders removed above.
    ModuleConfigPaths p = setUpModuleConfigPaths("", 2);
    EXPECT_EQ(p.folder, f.aircraftConfigFolder / "FSX Default");
    EXPECT_EQ(p.mcpFile, p.folder / "config-mcp2.lua");
    EXPECT_EQ(p.mcpDefault, p.folder / "config-mcp2.default");
    EXPECT_EQ(p.mcpBackup, p.folder / "backup" / "config-mcp2.lua");
    EXPECT_EQ(p.cduBackup, p.folder / "backup" / "config-cdu.lua");
    EXPECT_EQ(p.hidBackup, p.folder / "backup" / "config-hid.lua");
    EXPECT_EQ(p.userFunctions, f.modulesFolder / "FSX Default" / "user.lua");
    EXPECT_TRUE(fs::is_directory(p.backupFolder));
    EXPECT_TRUE(fs::is_directory(f.configBackupFolder));
    // Number 3 selects config-mcp2a, and number 0 leaves the MCP path empty.
    EXPECT_EQ(moduleConfigPaths("B737", 3).mcpFile,
              f.aircraftConfigFolder / "B737" / "config-mcp2a.lua");
    EXPECT_TRUE(moduleConfigPaths("B737", 0).mcpFile.empty());

    fs::create_directories(f.templatesFolder);
    fs::copy(kTemplates, f.configTemplatesFolder);
    EXPECT_TRUE(CreateModuleMcpConfig(f.aircraftConfigFolder / "New", 1));
    EXPECT_TRUE(fs::exists(f.aircraftConfigFolder / "New" / "config-mcp.lua"));
    EXPECT_TRUE(CreateModuleCduConfig(f.aircraftConfigFolder / "New"));
    // Number 0 has no MCP file, so creation fails with the error dialog checked below.
    EXPECT_FALSE(CreateModuleMcpConfig(f.aircraftConfigFolder / "New", 0));
    EXPECT_NE(dialogs.asked.at(0).text.find("MCP default config creation error!"),
              std::string::npos);
}

TEST(ConfigFileSet, FreshCopyOfTheDemoInstallationIsComplete) {
    test::TempDir dir;
    fs::copy(fs::path(MERVO_SHARE_DIR) / "demo", dir.path(), fs::copy_options::recursive);
    // The folders are built from the Modules folder of the copied demo tree.
    programFolders() = Folders::build(dir / "Prepar3D v5/Modules");
    std::vector<std::string> missing;
    EXPECT_TRUE(CheckConfigFileSet(&missing));
    // The streamed message is only evaluated when the check fails, that is when the list is
    // non-empty, so front() has an element.
    EXPECT_TRUE(missing.empty()) << missing.front();
}
