/*
 * Tests how program state is set up from a start folder. Folders derives every file path from that
 * folder. initialiseProgramState creates the config folders and fills process-wide state (the
 * FSUIPC ini store, the link state and the sim control list) from the files it finds there, and a
 * later call picks up files added since. The file also checks that IniStore reads and writes key
 * by key straight from disk, and that a version marker is found inside any program file.
 */
#include "app/program_state.h"
#include "link/sim_link.h"
#include "modules/sim_control_lists.h"
#include "settings/settings_stores.h"
#include "state/version.h"
#include "util/atomic_file.h"

#include "support/native_path.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace mervo;
namespace fs = std::filesystem;

TEST(Folders, TableFollowsTheStartFolder) {
    using test::nativePath;
    // The trailing separator on the start folder is dropped, as mainFolder shows.
    auto f = Folders::build(nativePath("/sim/Modules/"));
    EXPECT_EQ(f.mainFolder.string(), nativePath("/sim/Modules"));
    EXPECT_EQ(f.libFallbackFile.string(), nativePath("/sim/Modules/mervo/libs/lib-fallback.lua"));
    EXPECT_EQ(f.guiSettingsFile.string(),
              nativePath("/sim/Modules/mervo-cfg/system/mervo-gui.ini"));
    EXPECT_EQ(f.defaultJoystickFile.string(),
              nativePath("/sim/Modules/mervo-cfg/aircrafts/FSX Default/config-hid.lua"));
    EXPECT_EQ(f.fsuipcLogFile.string(), nativePath("/sim/Modules/fsuipc6.log"));
    // useFsuipcNames changes the table in place, so the ini and dll paths are checked only after
    // the call.
    f.useFsuipcNames(false);
    EXPECT_EQ(f.fsuipcIniFile.string(), nativePath("/sim/Modules/fsuipc4.ini"));
    EXPECT_EQ(f.fsuipcDllFile.string(), nativePath("/sim/Modules/fsuipc4.dll"));
    EXPECT_EQ(f.logFile.string(), nativePath("/sim/Modules/mervo2.log"));
}

TEST(ProgramState, InitialiseCreatesFoldersAndOpensStores) {
    test::TempDir dir;
    initialiseProgramState(dir.path());
    EXPECT_TRUE(fs::is_directory(dir / "mervo-cfg/system/backup"));
    EXPECT_TRUE(fs::is_directory(dir / "mervo-cfg/aircrafts"));
    // With no fsuipc6.ini in the folder there is no FSUIPC ini store, and the link state does not
    // report sim64.
    EXPECT_FALSE(fsuipcIni());
    EXPECT_FALSE(linkState().sim64);
    EXPECT_TRUE(simControlsByName().empty());

    fs::create_directories(dir / "mervo/libs");
    ASSERT_TRUE(
        writeFileAtomic(dir / "mervo/libs/fsx-alpha.lst", "ABORT=65552\r\nAILERON_LEFT=65602\r\n"));
    ASSERT_TRUE(writeFileAtomic(dir / "fsuipc6.ini", "[General]\r\n"));
    // A second call reads the folder again: both entries of the control list are loaded, and the
    // fsuipc6.ini now present opens a store and sets sim64.
    initialiseProgramState(dir.path());
    EXPECT_EQ(simControlsByName().size(), 2u);
    EXPECT_TRUE(fsuipcIni());
    EXPECT_TRUE(linkState().sim64);
}

TEST(IniStore, ReadsAndWritesKeyByKey) {
    test::TempDir dir;
    IniStore ini(dir / "gui.ini");
    EXPECT_TRUE(ini.readBool("General", "DisplaySplash", true));
    ASSERT_TRUE(ini.writeBool("General", "DisplaySplash", false));
    ASSERT_TRUE(ini.writeInt("Logging", "MervoLogLevel", 3));
    // Section and key are matched without regard to case.
    EXPECT_FALSE(ini.readBool("general", "displaysplash", true));
    EXPECT_EQ(ini.readInt("Logging", "MervoLogLevel", -1), 3);
    EXPECT_EQ(ini.readInt("Logging", "Missing", -1), -1);
    // Another writer changes the file: the next read sees it, nothing was cached.
    ASSERT_TRUE(writeFileAtomic(dir / "gui.ini", "[Logging]\r\nMervoLogLevel=x\r\n"));
    // A value that is not a number reads as the default.
    EXPECT_EQ(ini.readInt("Logging", "MervoLogLevel", -1), -1);
}

TEST(Version, EmbeddedVersionIsReadFromAProgramFile) {
    test::TempDir dir;
    auto v = programVersion();
    EXPECT_EQ(v.longText(), v.shortText() + "." + std::to_string(v.build));
    // A copy of the marker inside other bytes, as a foreign program file would hold it.
    std::string blob(1000, '\0');
    blob += std::string("@(#)MERVO") + "-VERSION 3.14.15.926";
    blob += std::string(10, '\0');
    ASSERT_TRUE(writeFileAtomic(dir / "mervo", blob));
    auto read = readProgramVersion(dir / "mervo");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->longText(), "3.14.15.926");
    ASSERT_TRUE(writeFileAtomic(dir / "other", std::string(100, 'x')));
    // A file without the marker, or one that does not exist, gives no version.
    EXPECT_FALSE(readProgramVersion(dir / "other"));
    EXPECT_FALSE(readProgramVersion(dir / "absent"));
}
