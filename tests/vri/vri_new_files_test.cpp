// A module's new panel files hold what the templates give a new file (the mode switchers and
// empty slots), never what the module opened before left in the slots: whether the module has
// no file yet, its file has a broken line, or a conversion makes a type it had no file for.
#include "vri/conversion.h"
#include "vri/vri_config.h"

#include "modules/action_storage.h"
#include "support/panel_entries.h"
#include "support/scripted_dialogs.h"
#include "vri/vri_test_util.h"

#include <gtest/gtest.h>

#include <set>

namespace mervo::vri {
namespace {

namespace fs = std::filesystem;
using test::VriFolder;

constexpr const char* kWithFiles = "Boeing 737-800";
constexpr const char* kWithout = "Beech King Air 350";

// Every slot of the type, every ident and mode-3 switch, and every CDU key holds something of
// the module that has files.
void fillEverything(VriConfig& c, int type) {
    const Family f = familyOf(type);
    c.markUnavailable(type);
    int n = 0;
    for (int b = 1; b <= 4; ++b) {
        const auto& defs = blockSlots(f, b);
        for (int m = 1; m <= (b == kRadios ? 1 : kModes); ++m) {
            if (b != kRadios)
                c.ident(f, b, m) = "B738";
            for (size_t i = 0; i < defs.size(); ++i)
                if (!defs[i].hidden() && defs[i].onType(type))
                    c.slot(f, b, m, i).value = "Boeing act " + std::to_string(++n);
        }
        c.block(f, b).mode3Enabled = false;
    }
    c.cdu[0].value = "B738";
    for (size_t i = 1; i < kCduEntries; ++i)
        c.cdu[i].value = "Boeing key " + std::to_string(i);
}

std::set<std::string> assignedIn(const fs::path& file) {
    const test::PanelEntries e = test::panelEntries(file);
    EXPECT_EQ(e.error, "") << file;
    return e.assigned;
}

// The mode switchers of every USER mode, as the framework sees them in a file of the type.
std::set<std::string> switchersOf(int type) {
    const Family f = familyOf(type);
    std::set<std::string> out;
    for (int m = 1; m <= kModes; ++m)
        for (const ModeSwitcher& s : modeSwitchers(f))
            out.insert("USER" + std::to_string(m) + "." +
                       blockSlots(f, kUser)[s.slot].keys[size_t(type - 1)] + "=" +
                       actionToStorage(std::string(s.action)));
    return out;
}

TEST(VriNewFiles, AModuleWithoutFilesGetsTheTemplatesDefaultsNotTheLastModulesSlots) {
    for (int type = 1; type <= 3; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        VriFolder folder(type);
        test::ScriptedDialogs dialogs;
        VriConfig& c = vriConfig();
        c.setAircraftPaths(kWithFiles, type);
        fillEverything(c, type);
        ASSERT_TRUE(c.VRIConfigSave(type, false));
        ASSERT_TRUE(c.CDUConfigSave(false));
        c.openMcpForAircraft(kWithFiles, type);
        c.openCduForAircraft(kWithFiles);
        ASSERT_EQ(c.cdu[0].value, "B738");

        c.openMcpForAircraft(kWithout, type);
        c.openCduForAircraft(kWithout);
        const fs::path acft = folder.aircraftFolder(kWithout);
        EXPECT_EQ(assignedIn(acft / (std::string(mcpFileStem(type)) + ".lua")), switchersOf(type));
        EXPECT_EQ(assignedIn(acft / "config-cdu2.lua"), std::set<std::string>{});
        // The page shows the new file: its mode switchers, nothing of the Boeing's.
        const Family f = familyOf(type);
        EXPECT_EQ(c.ident(f, kEfis, 1), "");
        EXPECT_TRUE(c.block(f, kMcp).mode3Enabled);
        EXPECT_EQ(c.slot(f, kUser, 2, modeSwitchers(f)[1].slot).value,
                  std::string(modeSwitchers(f)[1].action));
        EXPECT_EQ(c.cdu[0].value, "");
    }
}

TEST(VriNewFiles, SelectingAModuleWritesItsNewCduFileFromTheTemplateOnly) {
    VriFolder folder(2);
    VriConfig& c = vriConfig();
    // Nothing loaded yet: the ident is no ident, not "unassgned".
    c.CreateAircraftCDUConfig("Airbus A320neo");
    const fs::path a320 = folder.aircraftFolder("Airbus A320neo") / "config-cdu2.lua";
    EXPECT_EQ(VriFolder::read(a320).find("unas"), std::string::npos);
    EXPECT_EQ(assignedIn(a320), std::set<std::string>{});

    // After the Boeing's CDU was open: still nothing of it in the next module's new file.
    fs::remove(a320);
    c.setAircraftPaths(kWithFiles, 2);
    fillEverything(c, 2);
    ASSERT_TRUE(c.CDUConfigSave(false));
    c.openCduForAircraft(kWithFiles);
    c.CreateAircraftCDUConfig("Airbus A320neo");
    EXPECT_EQ(assignedIn(a320), std::set<std::string>{});
}

TEST(VriNewFiles, ABrokenLineLeavesItsSlotEmptyNotTheLastModulesValue) {
    VriFolder folder(2);
    test::ScriptedDialogs dialogs;
    VriConfig& c = vriConfig();
    c.setAircraftPaths(kWithFiles, 2);
    fillEverything(c, 2);
    ASSERT_TRUE(c.VRIConfigSave(2, false));
    ASSERT_TRUE(c.CDUConfigSave(false));
    c.openMcpForAircraft(kWithFiles, 2);
    c.openCduForAircraft(kWithFiles);

    const fs::path acft = folder.aircraftFolder(kWithout);
    VriFolder::write(acft / "config-mcp2.lua", "EFIS1 = {\r\n"
                                               "\t[\"IDENT\"] = \"KA35\",\r\n"
                                               "\t[\"MTR.\"] = Props_feather,\r\n"
                                               "\t[\"FPV.\"] = \"Props_full_for\r\n");
    VriFolder::write(acft / "config-cdu2.lua", "CDU2 = {\r\n"
                                               "\t[\"IDENT\"] = \"unassgned\",\r\n"
                                               "\t[\"KEYA\"] = \"Ignition_left_\r\n");
    c.openMcpForAircraft(kWithout, 2);
    c.openCduForAircraft(kWithout);
    auto expected = switchersOf(2);
    expected.insert({"EFIS1.IDENT=KA35", "EFIS1.MTR.=Props_feather"});
    EXPECT_EQ(assignedIn(acft / "config-mcp2.lua"), expected);
    // An ident of a file written before "unassgned" meant nothing is read and written as none.
    EXPECT_EQ(assignedIn(acft / "config-cdu2.lua"), std::set<std::string>{});
    EXPECT_EQ(c.cdu[0].value, "");
}

TEST(VriNewFiles, AConversionToATypeWithoutAFileStartsFromTheTemplate) {
    VriFolder folder(2);
    test::ScriptedDialogs dialogs;
    VriConfig& c = vriConfig();
    // The Boeing's Airbus and original-panel files were open before.
    for (int type : {3, 1}) {
        c.setAircraftPaths(kWithFiles, type);
        fillEverything(c, type);
        ASSERT_TRUE(c.VRIConfigSave(type, false));
        ASSERT_TRUE(c.VRIConfigLoad(type, c.paths.mcpFile, false));
    }
    // The King Air has an MCP2 file only, with one assignment.
    const fs::path acft = folder.aircraftFolder(kWithout);
    VriFolder::write(acft / "config-mcp2.lua",
                     "EFIS2 = {\r\n\t[\"STA.\"] = Props_feather,\r\n}\r\n");
    c.setAircraftPaths(kWithout, 2);

    ASSERT_TRUE(convertBoeing(c, 2, 1));
    auto one = switchersOf(1);
    one.insert("EFIS2.STA=Props_feather");
    EXPECT_EQ(assignedIn(acft / "config-mcp.lua"), one);

    ASSERT_TRUE(convertToAirbus(c));
    // The Airbus file gets its own mode switchers; the Boeing user buttons arrive on USR 1-8.
    auto airbus = switchersOf(3);
    airbus.insert("EFIS2.CSTR.=Props_feather");
    for (int m = 1; m <= kModes; ++m)
        for (const ModeSwitcher& s : modeSwitchers(Family::Boeing))
            airbus.insert("USER" + std::to_string(m) + ".USR" + std::to_string(s.slot + 1) +
                          ".=" + actionToStorage(std::string(s.action)));
    EXPECT_EQ(assignedIn(acft / "config-mcp2a.lua"), airbus);
}

TEST(VriNewFiles, AnAirbusFileConvertedToABoeingTypeWithoutAFileGetsItsModeSwitchers) {
    VriFolder folder(3);
    test::ScriptedDialogs dialogs;
    VriConfig& c = vriConfig();
    const fs::path acft = folder.aircraftFolder(kWithout);
    VriFolder::write(acft / "config-mcp2a.lua",
                     "EFIS2 = {\r\n\t[\"CSTR.\"] = Props_feather,\r\n}\r\n");
    c.openMcpForAircraft(kWithout, 3); // completed: the Airbus switchers, empty USR buttons
    c.setAircraftPaths(kWithout, 3);
    ASSERT_TRUE(convertType(c, 3, 2));
    auto expected = switchersOf(2);
    expected.insert("EFIS2.STA.=Props_feather");
    EXPECT_EQ(assignedIn(acft / "config-mcp2.lua"), expected);
}

} // namespace
} // namespace mervo::vri
