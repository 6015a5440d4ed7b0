// The MCP and CDU pages as a user meets them: the Boeing loaded in the simulator, the MCP page
// entered, the FPV button's hotspot clicked and a module function chosen from its menu, saved;
// the framework reloads the file and the panel's FPV button runs the new action.
#include "journeys/vri_fixture.h"

#include <algorithm>
#include <fstream>

namespace mervo::journey {
namespace {

TEST_F(VriJourney, VriPagesAssignAHotspotSaveAndThePanelRunsIt) {
    Mervo& m = startMervo("vri-pages");
    ASSERT_TRUE(followBoeing(m));

    m.mark("enter the MCP page");
    Widget line;
    ASSERT_TRUE(enterMcpPage(m, &line)) << line.answer;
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
    ASSERT_TRUE(chooseFirstModuleFunction(m, "shpEFIS_FPV"));
    ASSERT_TRUE(m.waitFor("btn_save", [](const Widget& w) { return w.enabled; }))
        << "the choice did not mark the page changed: " << m.get("lbEFIS1_FPV").answer;
    const std::string chosen = m.get("lbEFIS1_FPV").text;
    ASSERT_NE(chosen, "EFIS MAP mode");
    std::string function = chosen;
    std::replace(function.begin(), function.end(), ' ', '_');

    m.mark("save");
    const int reloadsBefore = countIn(demo->fsuipcLog(), "[S] Configuration reloaded");
    ASSERT_TRUE(m.click("btn_save"));
    const fs::path file = boeingConfig() / "config-mcp2.lua";
    EXPECT_TRUE(waitUntil(
        [&] {
            return readFile(file).find("[\"FPV.\"] = \"" + function + "\"") != std::string::npos;
        },
        10000))
        << readFile(file);
    EXPECT_TRUE(m.waitFor(
        "imgSaved", [](const Widget& w) { return w.visible; }, 15000));
    EXPECT_EQ(loadLikeFramework(file, demo->config / "system"), "");
    EXPECT_TRUE(waitUntil(
        [&] { return countIn(demo->fsuipcLog(), "[S] Configuration reloaded") > reloadsBefore; },
        10000))
        << "the framework did not reload";
    EXPECT_FALSE(m.get("btn_save").enabled);

    m.mark("the panel runs the new action");
    EXPECT_TRUE(panelRuns("FPV.", function)) << readFile(demo->fsuipcLog());

    m.mark("revert an unsaved choice");
    ASSERT_TRUE(m.click("shpEFIS_MTR"));
    ASSERT_TRUE(m.menuOpen());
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

// The panel type in force for the next start of the program.
void setPanelType(const DemoCopy& demo, int type) {
    const fs::path vri = demo.config / "system" / "config-vri.lua";
    std::string text = readFile(vri);
    const std::string key = "VRI[\"TYPE\"]=";
    const size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << text;
    text[at + key.size()] = char('0' + type);
    std::ofstream(vri, std::ios::binary) << text;
}

TEST_F(VriJourney, VriPagesEveryPanelTypeJumpsBetweenItsBlocks) {
    const char* tabs[] = {"tsEFIS", "tsMCP", "tsUSER"};
    const char* words[] = {"efis", "mcp", "user"};
    for (int type : {1, 2, 3}) {
        setPanelType(*demo, type);
        Mervo& m = startMervo("vri-type-" + std::to_string(type));
        ASSERT_TRUE(followBoeing(m)) << "type " << type;
        m.mark("enter the MCP page");
        ASSERT_TRUE(m.click("btn_vri"));
        // The demo module has only a type 2 file: the type 1 file is made from it, and said so.
        if (type == 1) {
            std::string last;
            ASSERT_TRUE(m.waitForMessage("config is converted", 10000, &last)) << last;
            EXPECT_EQ(m.probe("button OK"), "ok");
        }
        ASSERT_TRUE(m.waitFor(
            "tsEFIS", [](const Widget& w) { return w.visible; }, 10000))
            << "type " << type;
        // EFIS, then MCP (FCU), USER and back to EFIS by the jump buttons on the pictures.
        for (int from : {1, 2, 3}) {
            grab(m, "mcp-type" + std::to_string(type) + "-" + words[from - 1] + ".png");
            if (from == 3 && type != 3) {
                // The original MCP has no lamp on its picture (nor the DME/CRS knob, whose
                // hotspot shares its name with the DME radio selector's).
                const Widget lamp = m.get("shpUSER_LAMP");
                EXPECT_EQ(lamp.found && lamp.visible, type == 2) << "type " << type;
            }
            const int to = from % 3 + 1;
            const std::string jump = "btnJump" + std::to_string(type) + "_" + std::to_string(from) +
                                     "_" + std::to_string(to);
            ASSERT_TRUE(m.click(jump)) << jump;
            EXPECT_TRUE(m.waitFor(tabs[to - 1], [](const Widget& w) { return w.visible; })) << jump;
            EXPECT_FALSE(m.get(tabs[from - 1]).visible) << jump;
        }
        EXPECT_EQ(m.close(), 0) << "type " << type;
    }
}

} // namespace
} // namespace mervo::journey
