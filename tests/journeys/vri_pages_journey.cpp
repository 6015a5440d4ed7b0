// The MCP and CDU pages as a user meets them: the Boeing loaded in the simulator, the MCP page
// entered, the FPV button's hotspot clicked and a module function chosen from its menu, saved;
// the framework reloads the file and the panel's FPV button runs the new action.
#include "journeys/journey.h"

#include <algorithm>
#include <cstdlib>

namespace mervo::journey {
namespace {

constexpr const char* kBoeing = "SimObjects/Airplanes/Boeing 737-800 Demo/aircraft.cfg";
constexpr const char* kModule = "Boeing 737-800";

std::string trimmed(const std::string& s) {
    const size_t from = s.find_first_not_of(' ');
    return from == std::string::npos ? std::string() : s.substr(from);
}

// Where the README's pictures go when the journey is asked to take them.
void grab(Mervo& m, const std::string& name) {
    const char* folder = std::getenv("MERVO_SCREENSHOTS");
    if (!folder)
        return;
    pause(500);
    EXPECT_EQ(m.probe("grab " + (fs::path(folder) / name).string()), "ok");
}

TEST_F(JourneyTest, VriPagesAssignAHotspotSaveAndThePanelRunsIt) {
    Mervo& m = startMervo("vri-pages");
    ASSERT_TRUE(standin->loadAircraft(kBoeing));
    ASSERT_TRUE(m.waitFor(
        kSelector, [](const Widget& s) { return trimmed(s.text) == kModule; }, 20000));
    ASSERT_TRUE(m.waitFor(
        "btn_vri", [](const Widget& w) { return w.enabled; }, 15000));

    m.mark("enter the MCP page");
    ASSERT_TRUE(m.click("btn_vri"));
    Widget line;
    ASSERT_TRUE(m.waitFor(
        "lbEFIS1_FPV", [](const Widget& w) { return w.visible && w.text == "EFIS MAP mode"; },
        10000, &line))
        << line.answer;
    EXPECT_TRUE(m.get("tsEFIS").visible);
    EXPECT_FALSE(m.get("tsMCP").visible);
    grab(m, "mcp-page.png");
    // The jump to the MCP block: the demo's panel is the MCP2, whose CRS lines read "n/a".
    ASSERT_TRUE(m.click("btnJump2_1_2"));
    ASSERT_TRUE(m.waitFor("lbMCP1_CRS_A_plus", [](const Widget& w) { return w.visible; }));
    EXPECT_EQ(m.get("lbMCP1_CRS_A_plus").text, "n/a");
    EXPECT_FALSE(m.get("lbMCP1_CRS_A_plus").enabled);
    EXPECT_TRUE(m.get("tsMCP").visible);
    ASSERT_TRUE(m.click("btnJump2_2_1"));
    ASSERT_TRUE(m.waitFor("tsEFIS", [](const Widget& w) { return w.visible; }));

    m.mark("choose an action on the FPV hotspot");
    ASSERT_TRUE(m.click("shpEFIS_FPV"));
    pause(300);
    // The menu's last entries are Remove, Do nothing, the three pickers, then the module's
    // user and module functions: up to the module's functions, its first section, its first.
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(m.key("Up"));
    for (const char* k : {"Right", "Down", "Right", "Return"})
        ASSERT_TRUE(m.key(k)) << k;
    ASSERT_TRUE(m.waitFor("btn_save", [](const Widget& w) { return w.enabled; }))
        << "the choice did not mark the page changed: " << m.get("lbEFIS1_FPV").answer;
    const std::string chosen = m.get("lbEFIS1_FPV").text;
    ASSERT_NE(chosen, "EFIS MAP mode");
    std::string function = chosen;
    std::replace(function.begin(), function.end(), ' ', '_');

    m.mark("save");
    const int reloadsBefore = countIn(demo->fsuipcLog(), "[S] Configuration reloaded");
    ASSERT_TRUE(m.click("btn_save"));
    const fs::path file = demo->config / "aircrafts" / kModule / "config-mcp2.lua";
    EXPECT_TRUE(waitUntil(
        [&] {
            return readFile(file).find("[\"FPV.\"] = \"" + function + "\"") != std::string::npos;
        },
        10000))
        << readFile(file);
    EXPECT_TRUE(m.waitFor(
        "imgSaved", [](const Widget& w) { return w.visible; }, 5000));
    EXPECT_EQ(loadLikeFramework(file, demo->config / "system"), "");
    EXPECT_TRUE(waitUntil(
        [&] { return countIn(demo->fsuipcLog(), "[S] Configuration reloaded") > reloadsBefore; },
        10000))
        << "the framework did not reload";
    EXPECT_FALSE(m.get("btn_save").enabled);

    m.mark("the panel runs the new action");
    const std::string ran = std::string("[L] VRI FPV.: ") + function;
    EXPECT_TRUE(waitUntil(
        [&] {
            standin->control({"vri", "FPV."});
            return countIn(demo->fsuipcLog(), ran) > 0;
        },
        10000))
        << readFile(demo->fsuipcLog());

    m.mark("revert an unsaved choice");
    ASSERT_TRUE(m.click("shpEFIS_MTR"));
    pause(300);
    for (const char* k : {"Up", "Up", "Return"}) // "Do nothing", second from the menu's end
        ASSERT_TRUE(m.key(k)) << k;
    ASSERT_TRUE(m.waitFor("lbEFIS1_MTR", [](const Widget& w) { return w.text == "Do nothing"; }))
        << m.get("lbEFIS1_MTR").answer;
    ASSERT_TRUE(m.waitFor("btn_revert", [](const Widget& w) { return w.enabled; }));
    ASSERT_TRUE(m.click("btn_revert"));
    std::string answer;
    ASSERT_TRUE(m.waitForMessage("Revert back to saved config?", 10000, &answer)) << answer;
    EXPECT_EQ(m.probe("button Yes"), "ok");
    EXPECT_TRUE(m.waitFor("lbEFIS1_MTR", [](const Widget& w) { return w.text == "empty"; }))
        << m.get("lbEFIS1_MTR").answer;
    EXPECT_FALSE(m.get("btn_save").enabled);
    EXPECT_EQ(readFile(file).find("Do_nothing"), std::string::npos);

    m.mark("the CDU page");
    ASSERT_TRUE(m.click("btn_cdu"));
    ASSERT_TRUE(m.waitFor(
        "lbCDU2_KEYA", [](const Widget& w) { return w.visible && w.text == "APU start"; }, 10000,
        &line))
        << line.answer;
    grab(m, "cdu-page.png");
}

} // namespace
} // namespace mervo::journey
