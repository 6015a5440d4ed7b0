// A module without panel files, opened after the Boeing's: its new MCP and CDU files hold what a
// new file holds (the mode switchers, empty slots, no ident), so the panel's controls run
// nothing of the Boeing's and the framework misses no function. The A320 selected at start gets
// a CDU file without an ident, and converting the King Air to the Airbus panel gives the Airbus
// file its own mode switchers.
#include "journeys/vri_fixture.h"
#include "support/panel_entries.h"

#include <set>

namespace mervo::journey {
namespace {

constexpr const char* kKingAir = "SimObjects/Airplanes/Beech King Air 350 Demo/aircraft.cfg";
constexpr const char* kKingAirModule = "Beech King Air 350";
constexpr const char* kMissing = "does not exist";

std::set<std::string> assignedIn(const fs::path& file) {
    const test::PanelEntries e = test::panelEntries(file);
    EXPECT_EQ(e.error, "") << file;
    return e.assigned;
}

// The Boeing layout's mode switchers (user buttons 6 to 8) in each USER mode.
std::set<std::string> boeingSwitchers(const std::string& keyPrefix, int first) {
    std::set<std::string> out;
    for (int m = 1; m <= 3; ++m) {
        const std::string user = "USER" + std::to_string(m) + "." + keyPrefix;
        out.insert(user + std::to_string(first) + ".=EFIS_MODE_toggle");
        out.insert(user + std::to_string(first + 1) + ".=MCP_MODE_toggle");
        out.insert(user + std::to_string(first + 2) + ".=USER_MODE_toggle");
    }
    return out;
}

TEST_F(VriJourney, VriNewModuleFilesHoldOnlyTheTemplatesDefaults) {
    Mervo& m = startMervo("vri-new-module");

    m.mark("the A320 selected at start has a new CDU file");
    const fs::path a320Cdu = demo->config / "aircrafts" / "Airbus A320neo" / "config-cdu2.lua";
    ASSERT_TRUE(waitUntil([&] { return fs::exists(a320Cdu); }, 15000));
    EXPECT_EQ(readFile(a320Cdu).find("unas"), std::string::npos) << readFile(a320Cdu);
    EXPECT_EQ(assignedIn(a320Cdu), std::set<std::string>{});

    m.mark("the Boeing's CDU and MCP pages");
    ASSERT_TRUE(followBoeing(m));
    ASSERT_TRUE(m.click("btn_cdu"));
    Widget w;
    ASSERT_TRUE(m.waitFor(
        "lbCDU2_KEYA", [](const Widget& x) { return x.visible && x.text == "APU start"; }, 10000,
        &w))
        << w.answer;
    ASSERT_TRUE(enterMcpPage(m, &w)) << w.answer;

    m.mark("the King Air, which has no panel files");
    const fs::path kingAir = demo->config / "aircrafts" / kKingAirModule;
    ASSERT_FALSE(fs::exists(kingAir / "config-mcp2.lua"));
    ASSERT_TRUE(standin->loadAircraft(kKingAir));
    ASSERT_TRUE(m.waitFor(
        kSelector, [](const Widget& s) { return trimmed(s.text) == kKingAirModule; }, 20000));
    EXPECT_TRUE(m.waitFor(
        "lbEFIS1_FPV", [](const Widget& x) { return x.visible && x.text == "empty"; }, 15000, &w))
        << w.answer;
    ASSERT_TRUE(waitUntil(
        [&] {
            return fs::exists(kingAir / "config-mcp2.lua") &&
                   fs::exists(kingAir / "config-cdu2.lua");
        },
        15000));
    EXPECT_EQ(assignedIn(kingAir / "config-mcp2.lua"), boeingSwitchers("BTN", 6));
    EXPECT_EQ(assignedIn(kingAir / "config-cdu2.lua"), std::set<std::string>{});

    m.mark("the King Air's CDU page");
    ASSERT_TRUE(m.click("btn_cdu"));
    EXPECT_TRUE(m.waitFor(
        "lbCDU2_KEYA", [](const Widget& x) { return x.visible && x.text == "empty"; }, 10000, &w))
        << w.answer;
    EXPECT_EQ(assignedIn(kingAir / "config-cdu2.lua"), std::set<std::string>{});

    m.mark("the framework runs the King Air's files");
    const std::string running = std::string("[S] Aircraft module: ") + kKingAirModule;
    const int loads = countIn(demo->fsuipcLog(), running);
    ASSERT_TRUE(standin->control({"set", "0x7320", "1", "1"})); // a configuration reload
    ASSERT_TRUE(waitUntil([&] { return countIn(demo->fsuipcLog(), running) > loads; }, 15000))
        << readFile(demo->fsuipcLog());
    const int missing = countIn(demo->fsuipcLog(), kMissing);
    // Controls the Boeing assigns: nothing on the King Air.
    for (const char* control : {"FPV.", "HDG A +", "BTN1.", "KEYA"}) {
        const auto out = standin->control({"vri", control});
        ASSERT_TRUE(out) << control;
        EXPECT_NE(out->find("] = empty"), std::string::npos) << control << ": " << *out;
    }
    const auto toggle = standin->control({"vri", "BTN6."});
    ASSERT_TRUE(toggle);
    EXPECT_NE(toggle->find("EFIS_MODE_toggle"), std::string::npos) << *toggle;
    EXPECT_TRUE(
        waitUntil([&] { return countIn(demo->fsuipcLog(), "[L] VRI EFIS mode 2") > 0; }, 15000));
    EXPECT_EQ(countIn(demo->fsuipcLog(), kMissing), missing) << readFile(demo->fsuipcLog());

    m.mark("the King Air converted to the Airbus panel");
    {
        ChildProcess tool;
        const fs::path out = demo->root / "vri-convert.txt";
        ASSERT_TRUE(tool.start({(fs::path(MERVO_BINARY_DIR) / "mervo").string(), "--vri-convert",
                                kKingAirModule, "2", "3"},
                               demo->modules, {}, out));
        ASSERT_EQ(tool.waitExit(20000), 0) << readFile(out);
    }
    // Its own mode switchers on BTN 1 to 3; the Boeing layout's user buttons arrive on USR 1-8.
    std::set<std::string> airbus = boeingSwitchers("USR", 6);
    for (int mode = 1; mode <= 3; ++mode) {
        const std::string user = "USER" + std::to_string(mode) + ".BTN";
        airbus.insert(user + "1.=EFIS_MODE_toggle");
        airbus.insert(user + "2.=FCU_MODE_toggle");
        airbus.insert(user + "3.=USER_MODE_toggle");
    }
    EXPECT_EQ(assignedIn(kingAir / "config-mcp2a.lua"), airbus);
}

} // namespace
} // namespace mervo::journey
