// The VRInsight setup as a user meets it: the start page says whether MERVO's and FSUIPC's
// settings agree, the settings page changes the MCP's port and mends FSUIPC's [VRInsight]
// section, selecting a module leaves its CDU file, and the panel's controls run their actions.
#include "journeys/vri_fixture.h"

namespace mervo::journey {
namespace {

bool has(const Widget& w, const std::string& text) {
    return w.text.find(text) != std::string::npos;
}

TEST_F(VriJourney, VriSetupCheckSettingsAndPanelControls) {
    // The command line check of the demo folder, before the program runs: it sees the
    // simulator running.
    {
        ChildProcess check;
        const fs::path out = demo->root / "vri-check.txt";
        ASSERT_TRUE(check.start({(fs::path(MERVO_BINARY_DIR) / "mervo").string(), "--vri-check"},
                                demo->modules, {{"MERVO_FSUIPC_ENDPOINT", demo->endpoint.string()}},
                                out));
        EXPECT_EQ(check.waitExit(15000), 0) << readFile(out);
        const std::string text = readFile(out);
        EXPECT_NE(text.find("VRinsight MCP Combo: Everything is ok!"), std::string::npos) << text;
        EXPECT_NE(text.find("and FSUIPC 6 running"), std::string::npos) << text;
        EXPECT_EQ(text.find("Flt Sim or FSUIPC not running"), std::string::npos) << text;
    }

    Mervo& m = startMervo("vri");
    m.mark("start page lists");
    Widget w;
    EXPECT_TRUE(m.waitFor(
        "lbxVriSummary", [](const Widget& x) { return has(x, "FSUIPC setup done"); }, 10000, &w))
        << w.answer;
    EXPECT_TRUE(has(m.get("lbVriSummary"), "Everything is ok!"));

    // What the start-up itself writes to FSUIPC's file is not ours to check here.
    const auto fsuipcBefore = iniKeys(demo->modules / "fsuipc6.ini");

    m.mark("selector leaves the CDU file");
    const fs::path airbusCdu = demo->config / "aircrafts" / "Airbus A320neo" / "config-cdu2.lua";
    EXPECT_TRUE(waitUntil([&] { return fs::exists(airbusCdu); }, 15000));
    EXPECT_NE(readFile(airbusCdu).find("CDU2 = {"), std::string::npos);

    m.mark("change the MCP port");
    ASSERT_TRUE(m.click("lblSetup2"));
    ASSERT_TRUE(m.waitFor("btnVriSave", [](const Widget& x) { return x.visible && !x.enabled; }));
    ASSERT_TRUE(m.select("cbbMcpPort", "COM 5"));
    ASSERT_TRUE(m.waitFor("btnVriSave", [](const Widget& x) { return x.enabled; }));
    ASSERT_TRUE(m.click("btnVriSave"));
    EXPECT_TRUE(waitUntil(
        [&] {
            return readFile(demo->config / "system" / "config-vri.lua")
                       .find("VRI[\"COMPORT\"]=5\r\n") != std::string::npos;
        },
        10000));
    EXPECT_TRUE(m.waitFor(
        "lbxVriSummary",
        [](const Widget& x) { return has(x, "FSUIPC and MERVO port numbers do not match!"); },
        10000, &w))
        << w.answer;
    EXPECT_TRUE(has(m.get("lbVriSummary"), "Setup required!"));
    EXPECT_TRUE(has(m.get("lbMcpEntryStatus"), "not found!"));

    m.mark("make changes for you");
    ASSERT_TRUE(m.waitFor("btnMakeChanges", [](const Widget& x) { return x.enabled; }));
    ASSERT_TRUE(m.click("btnMakeChanges"));
    EXPECT_TRUE(m.waitFor(
        "lbxVriSummary", [](const Widget& x) { return has(x, "FSUIPC setup done"); }, 10000, &w))
        << w.answer;
    auto fsuipcAfter = iniKeys(demo->modules / "fsuipc6.ini");
    EXPECT_EQ(fsuipcAfter["VRInsight/3"], "com5");
    fsuipcAfter.erase("VRInsight/3");
    EXPECT_EQ(fsuipcAfter, fsuipcBefore); // nothing else of the user's file changed

    m.mark("panel controls");
    ASSERT_TRUE(standin->loadAircraft(kBoeing));
    // The framework runs the Boeing's files once MERVO has selected it and asked for a reload.
    EXPECT_TRUE(panelRuns("KEYA", "APU_start", 20000)) << readFile(demo->fsuipcLog());
    EXPECT_TRUE(panelRuns("HDG A +", "MCP_HDG_inc")) << readFile(demo->fsuipcLog());
    EXPECT_TRUE(panelRuns("FPV.", "EFIS_MAP_mode")) << readFile(demo->fsuipcLog());
    const fs::path boeingCdu = boeingConfig() / "config-cdu2.lua";
    EXPECT_NE(readFile(boeingCdu).find("\"APU_start\""), std::string::npos);
}

} // namespace
} // namespace mervo::journey
