// A user who moves from the MCP Combo II in its Boeing layout to the Airbus FCU converts the
// module's panel file on the command line; the framework then runs the Boeing assignments from
// the Airbus controls that match them. On the MCP page, a preset made from the EFIS block brings
// its assignments back after a change, and a name Windows cannot take is refused.
#include "journeys/vri_fixture.h"

#include <fstream>

namespace mervo::journey {
namespace {

// Result of one tool run; code stays empty when the tool cannot be started.
struct ToolRun {
    std::optional<int> code;
    std::string output;
};

ToolRun vriConvert(const DemoCopy& demo, const std::vector<std::string>& words) {
    // The arguments are the built binary, the convert switch, then the caller's words unchanged.
    std::vector<std::string> args = {(fs::path(MERVO_BINARY_DIR) / "mervo").string(),
                                     "--vri-convert"};
    args.insert(args.end(), words.begin(), words.end());
    const fs::path out = demo.root / "vri-convert.txt";
    ChildProcess tool;
    // Runs in the demo's modules folder, with output captured to a file that is read back after
    // the exit.
    if (!tool.start(args, demo.modules, {}, out))
        return {};
    ToolRun run;
    run.code = tool.waitExit(20000);
    run.output = readFile(out);
    return run;
}

TEST_F(VriJourney, VriConvertMovesABoeingModuleToTheAirbusPanel) {
    const fs::path boeing = boeingConfig();
    // An Airbus file from before: replaced only after its backup.
    {
        // An existing target file, so the run must back it up before it replaces it.
        std::ofstream old(boeing / "config-mcp2a.lua", std::ios::binary);
        old << "-- an older Airbus file\r\n";
    }

    // A name that climbs out of the modules folder must end with code 1 and report that no
    // aircraft module was found.
    ToolRun bad = vriConvert(*demo, {"../../Boeing 737-800", "2", "3"});
    EXPECT_EQ(bad.code, 1) << bad.output;
    EXPECT_NE(bad.output.find("No aircraft module"), std::string::npos) << bad.output;
    // A type of 5 must also end with code 1; its message is not checked.
    bad = vriConvert(*demo, {"Boeing 737-800", "2", "5"});
    EXPECT_EQ(bad.code, 1) << bad.output;

    const ToolRun run = vriConvert(*demo, {"Boeing 737-800", "2", "3"});
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("Wrote " + (boeing / "config-mcp2a.lua").string()), std::string::npos)
        << run.output;
    // The EFIS FPV button has no Airbus counterpart: said, not silently dropped.
    EXPECT_NE(run.output.find("Not carried (no match on type 3): EFIS mode 1 FPV: EFIS MAP mode"),
              std::string::npos)
        << run.output;
    bool backedUp = false;
    // rfind at position 0 is a prefix test. A backup counts only if its name starts with
    // config-mcp2a- and it holds the old text byte for byte.
    for (const auto& e : fs::directory_iterator(boeing / "backup"))
        backedUp |= e.path().filename().string().rfind("config-mcp2a-", 0) == 0 &&
                    readFile(e.path()) == "-- an older Airbus file\r\n";
    EXPECT_TRUE(backedUp);

    // The panel is now the Airbus one.
    {
        const fs::path vri = demo->config / "system" / "config-vri.lua";
        std::string text = readFile(vri);
        const size_t at = text.find("VRI[\"TYPE\"]=2");
        ASSERT_NE(at, std::string::npos) << text;
        // Overwrites the one digit after VRI["TYPE"]=, turning =2 into =3. This works only because
        // the old value is a single character.
        text[at + std::string("VRI[\"TYPE\"]=").size()] = '3';
        // A temporary stream, flushed and closed at the end of the statement, before the program
        // starts.
        std::ofstream(vri, std::ios::binary) << text;
    }
    Mervo& m = startMervo("vri convert");
    ASSERT_TRUE(m.running());
    m.mark("airbus controls");
    ASSERT_TRUE(standin->loadAircraft(kBoeing));
    // The first press gets 20 seconds, since the framework runs the module's file only after
    // reloading; later presses use the default wait.
    EXPECT_TRUE(panelRuns("AP1.", "MCP_CMD_A_on", 20000)) << readFile(demo->fsuipcLog());
    EXPECT_TRUE(panelRuns("HDG A +", "MCP_HDG_inc")) << readFile(demo->fsuipcLog());
    EXPECT_TRUE(panelRuns("USR1.", "Landing_lights_on")) << readFile(demo->fsuipcLog());
}

TEST_F(VriJourney, VriPresetsNewRefuseApplyAndSave) {
    Mervo& m = startMervo("vri-presets");
    // Builds without the MCP page skip the test instead of failing it.
    if (!m.get("McpPage").found)
        GTEST_SKIP() << "no MCP page in this build";
    ASSERT_TRUE(followBoeing(m));
    ASSERT_TRUE(enterMcpPage(m));

    m.mark("new preset");
    // The name typed as "My GPS" must appear as a file named with its space turned into an
    // underscore.
    const fs::path preset = demo->modules / "mervo" / "data" / "presets" / "efis" / "My_GPS.txt";
    ASSERT_TRUE(
        m.waitFor("btnPresetNewEFIS1", [](const Widget& w) { return w.visible && w.enabled; }));
    ASSERT_TRUE(m.click("btnPresetNewEFIS1"));
    std::string last;
    ASSERT_TRUE(m.waitForMessage("New preset", 10000, &last)) << last;
    ASSERT_TRUE(m.type("My GPS"));
    ASSERT_TRUE(m.key("Return"));
    EXPECT_TRUE(waitUntil([&] { return fs::exists(preset); }, 10000));
    EXPECT_TRUE(m.waitFor("cbbPresetListEFIS1", [](const Widget& w) { return w.text == "My GPS"; }))
        << m.get("cbbPresetListEFIS1").answer;

    m.mark("hostile name");
    ASSERT_TRUE(m.click("btnPresetNewEFIS1"));
    ASSERT_TRUE(m.waitForMessage("New preset", 10000, &last)) << last;
    ASSERT_TRUE(m.type("CON"));
    ASSERT_TRUE(m.key("Return"));
    EXPECT_TRUE(m.waitForMessage("device name on Windows", 10000, &last)) << last;
    EXPECT_EQ(m.probe("button OK"), "ok");
    // The refused name must leave no file behind.
    EXPECT_FALSE(fs::exists(preset.parent_path() / "CON.txt"));

    m.mark("change, then choose the preset again");
    ASSERT_TRUE(chooseFirstModuleFunction(m, "shpEFIS_FPV"));
    ASSERT_TRUE(
        m.waitFor("lbEFIS1_FPV", [](const Widget& w) { return w.text != "EFIS MAP mode"; }));
    EXPECT_TRUE(m.waitFor("btnPresetSaveEFIS1", [](const Widget& w) { return w.enabled; }));
    ASSERT_TRUE(m.select("cbbPresetListEFIS1", "My GPS"));
    // Choosing the preset again must restore its entry and leave the page marked unsaved.
    EXPECT_TRUE(m.waitFor("lbEFIS1_FPV", [](const Widget& w) { return w.text == "EFIS MAP mode"; }))
        << m.get("lbEFIS1_FPV").answer;
    EXPECT_TRUE(m.get("btn_save").enabled);

    m.mark("save");
    ASSERT_TRUE(m.click("btn_save"));
    const fs::path file = boeingConfig() / "config-mcp2.lua";
    EXPECT_TRUE(waitUntil(
        [&] { return readFile(file).find("[\"FPV.\"] = \"EFIS_MAP_mode\"") != std::string::npos; },
        10000));
    // Once the file is saved, the panel's FPV press must run the restored action.
    EXPECT_TRUE(panelRuns("FPV.", "EFIS_MAP_mode", 15000)) << readFile(demo->fsuipcLog());

    m.mark("delete");
    ASSERT_TRUE(m.select("cbbPresetListEFIS1", "My GPS"));
    ASSERT_TRUE(m.click("btnPresetDeleteEFIS1"));
    ASSERT_TRUE(m.waitForMessage("Delete current Panel preset?", 10000, &last)) << last;
    EXPECT_EQ(m.probe("button Yes"), "ok");
    // Confirming the deletion must remove the preset's file.
    EXPECT_TRUE(waitUntil([&] { return !fs::exists(preset); }, 10000));
}

} // namespace
} // namespace mervo::journey
