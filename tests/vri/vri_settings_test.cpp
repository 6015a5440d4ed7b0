// The VRInsight settings file and the check against FSUIPC's [VRInsight] section.
#include "vri/vri_settings.h"

#include "settings/ini_store.h"
#include "support/scripted_dialogs.h"
#include "vri/vri_test_util.h"

#include <gtest/gtest.h>

#include <sstream>

namespace mervo::vri {
namespace {

using test::VriFolder;

// Each case runs parseVriSettings over its lines and compares the whole struct, so any field a
// case does not set must keep its default. The first case shows that spaces anywhere and
// lower-case keys are still read.
TEST(VriSettingsFile, ReadsKeysInAnyCaseAndWritesTheSixLines) {
    struct Case {
        std::vector<std::string> lines;
        VriSettings expected;
    };
    VriSettings comPort5;
    comPort5.mcpPort = 5;
    VriSettings delay10, delay15, stopped;
    // DELAY=12 and DELAY=13 fall on either side of a rounding boundary: the first is read as index
    // 1, the second as index 2.
    delay10.delayIndex = 1;
    delay15.delayIndex = 2;
    // The expected value keeps only TYPE. The value x3 is no number, so mcpPort keeps its default,
    // and the later COMCDU=4 line is not taken either.
    stopped.type = 2;
    const std::vector<Case> cases = {
        {{" v r i [ \"comport\" ] = 5"}, comPort5},
        {{"VRI[\"DELAY\"]=12"}, delay10}, // 2.4 steps -> 2
        {{"VRI[\"DELAY\"]=13"}, delay15},
        {{"VRI[\"TYPE\"]=2", "VRI[\"COMPORT\"]=x3", "VRI[\"COMCDU\"]=4"}, stopped},
        {{"VRI[\"DEBUG\"]=1", "-- nothing"}, VriSettings{}},
    };
    // The case's first line is printed on failure to show which case broke.
    for (const Case& c : cases)
        EXPECT_EQ(parseVriSettings(c.lines), c.expected) << c.lines[0];

    // By position: enabled, type 3, port 7, delay index 7 (written as DELAY=40), CDU on, COMCDU
    // 12. The six expected lines follow that same order.
    VriSettings s{true, 3, 7, 7, true, 12};
    EXPECT_EQ(
        vriSettingsLines(s),
        (std::vector<std::string>{"VRI[\"ENABLED\"]=1", "VRI[\"TYPE\"]=3", "VRI[\"COMPORT\"]=7",
                                  "VRI[\"DELAY\"]=40", "VRI[\"CDU\"]=1", "VRI[\"COMCDU\"]=12"}));
    // Writing and then reading must give back the same struct, so the writer and the parser agree
    // on every field, the delay index included.
    EXPECT_EQ(parseVriSettings(vriSettingsLines(s)), s);
}

// "COM 4" with a space still matches port 4, while COM31 does not match port 3. Each entry is
// compared whole, not by its prefix.
TEST(VriSetupCheck, PortsAgainstTheVRInsightSection) {
    struct Case {
        const char* name;
        std::vector<std::string> entries;
        int port;
        bool listed;
    };
    const std::vector<Case> cases = {
        {"lower case", {"COM3", "COM4"}, 3, true}, // read upper-cased
        {"second entry", {"COM1", "COM 4"}, 4, true},
        {"another port", {"COM31"}, 3, false},
        {"no entries", {}, 3, false},
    };
    for (const Case& c : cases) {
        VriSettings s{true, 2, c.port, 5, true, 4};
        // An empty LinkFacts means no simulator link, so only the VRInsight side is judged here.
        const SetupCheck r = runSetupCheck(s, c.entries, {});
        // A port counts as listed only when the port is found and the file is healthy, and vriOk()
        // must agree with that.
        EXPECT_EQ(r.mcpPortListed && r.fileHealthy, c.listed) << c.name;
        EXPECT_EQ(r.vriOk(), c.listed) << c.name;
    }

    VriSettings off{false, 2, 0, 5, false, 0};
    const SetupCheck r = runSetupCheck(off, {}, {});
    EXPECT_TRUE(r.vriOk()); // the MCP disabled: nothing to agree on
    // The second field marks lines that report a problem.
    EXPECT_EQ(r.vriLines[0], (SummaryLine{"\u2022 MCP Device disabled!", true}));
    EXPECT_EQ(r.vriLines[2], (SummaryLine{"\u2022 MCP COM port not set!", true}));
    EXPECT_EQ(r.vriLines.back(), (SummaryLine{"\u2022 No [VRINSIGHT] entry!", true}));

    // Only simLines depend on these facts. Their names and versions show up in the text of the
    // expected lines.
    LinkFacts link{true, false, "P3D-64", "5.1", "6", "6.1.0", false, true};
    const SetupCheck linked = runSetupCheck(off, {}, link);
    EXPECT_EQ(linked.simLines,
              (std::vector<SummaryLine>{{"\u2022 P3D-64 and FSUIPC 6 running", false},
                                        {"\u2022 P3D-64 version 5.1 running", false},
                                        {"\u2022 FSUIPC version (6.1.0) is correct", false},
                                        {"\u2022 MERVO not sync-ed to Flt Sim", true},
                                        {"\u2022 FSUIPC files found", false}}));
}

TEST(VriSetupCheck, EntriesStopAtTheFirstGapAndMakeChangesFillsOne) {
    VriFolder folder;
    const auto ini = folder.folders().fsuipcIniFile;
    std::string text = VriFolder::read(ini);
    // The 14 replaced characters are the first two entries. Key 1 becomes lower case and key 2 is
    // dropped, so reading stops at the gap and returns only the upper-cased COM3.
    text.replace(text.find("1=COM3\r\n2=COM4"), 14, "1=com3\r\n3=COM5");
    VriFolder::write(ini, text);
    IniStore store(ini, IniStore::Style::UserFile);
    EXPECT_EQ(readVriEntries(&store), std::vector<std::string>{"COM3"});

    // The new entry fills the first free key, 2, written in lower case. The file also gains the
    // RunIf1 line.
    ASSERT_TRUE(addVriEntry(store, 7));
    EXPECT_EQ(store.read("VRInsight", "2"), "com7");
    EXPECT_NE(VriFolder::read(ini).find("RunIf1=READY,CLOSE"), std::string::npos);

    // Keys 4 to 9 are filled, so with 1 to 3 already taken every key up to 9 is used.
    for (int k = 4; k <= 9; ++k)
        store.writeString("VRInsight", std::to_string(k), "COM" + std::to_string(k + 10));
    const std::string full = VriFolder::read(ini);
    test::ScriptedDialogs dialogs;
    // With no free key the add fails, leaves the file unchanged byte for byte, and asks exactly
    // one dialog instead.
    EXPECT_FALSE(addVriEntry(store, 8));
    EXPECT_EQ(VriFolder::read(ini), full);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text,
              "Too many devices in your config already (max 9).\r\nYou have to make changes "
              "yourself...");
}

TEST(VriSetupCheck, CommandLineCheckOfTheDemo) {
    VriFolder folder;
    std::ostringstream out;
    EXPECT_EQ(runVriCheck(folder.modules, out), 0) << out.str();
    EXPECT_NE(out.str().find("VRinsight MCP Combo: Everything is ok!"), std::string::npos);
    EXPECT_NE(out.str().find("  \u2022 FSUIPC setup done"), std::string::npos);

    const auto ini = folder.modules / "fsuipc6.ini";
    std::string text = VriFolder::read(ini);
    // The first COM3 in fsuipc6.ini becomes COM9, so the ports no longer match and the check
    // returns 1.
    text.replace(text.find("COM3"), 4, "COM9");
    VriFolder::write(ini, text);
    std::ostringstream bad;
    EXPECT_EQ(runVriCheck(folder.modules, bad), 1);
    EXPECT_NE(bad.str().find("VRinsight MCP Combo: \u2192 Setup required!"), std::string::npos);
    EXPECT_NE(bad.str().find("! \u2022 FSUIPC and MERVO port numbers do not match!"),
              std::string::npos);
}

} // namespace
} // namespace mervo::vri
