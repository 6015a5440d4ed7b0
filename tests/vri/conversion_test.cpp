// Panel type conversion: what has a counterpart on the other panel arrives there in every mode,
// what has none is reported, and the target's own slots keep their values.
#include "vri/conversion.h"

#include "support/real_lua.h"
#include "support/scripted_dialogs.h"
#include "util/lua_string.h"
#include "vri/vri_test_util.h"

#include <gtest/gtest.h>

#include <set>

namespace mervo::vri {
namespace {

namespace fs = std::filesystem;
using test::VriFolder;

// A distinct value in every slot of the type, "empty" in every third: the empty ones have
// nothing to report.
void fillDistinct(VriConfig& c, int type, const std::string& tag) {
    // Every visible slot of the type gets a value in the same order, so n runs across blocks,
    // modes and slots together. Because ++n runs before the modulo, n=1 gives "tag act 1", n=2
    // gives "tag act 2" and n=3 gives "empty"; the same holds for every later multiple of three.
    const Family f = familyOf(type);
    int n = 0;
    for (int b = 1; b <= 4; ++b) {
        const auto& defs = blockSlots(f, b);
        // The radios block is filled in mode 1 only; each other block is filled in every mode up
        // to kModes.
        for (int m = 1; m <= (b == kRadios ? 1 : kModes); ++m) {
            // The radios block gets no ident. Others get the tag's first letter plus block and
            // mode, such as "a23" for tag "airbus", block 2, mode 3.
            if (b != kRadios)
                c.ident(f, b, m) = tag.substr(0, 1) + std::to_string(b) + std::to_string(m);
            for (size_t i = 0; i < defs.size(); ++i)
                if (!defs[i].hidden() && defs[i].onType(type))
                    c.slot(f, b, m, i).value =
                        ++n % 3 ? tag + " act " + std::to_string(n) : "empty";
        }
    }
}

// This is a linear search for a slot's placeholder within one block. On a miss it records a
// non-fatal failure and returns 0, so the test goes on and reports the name that was looked up.
size_t indexOf(Family f, int b, std::string_view placeholder) {
    const auto& defs = blockSlots(f, b);
    for (size_t i = 0; i < defs.size(); ++i)
        if (defs[i].placeholder == placeholder)
            return i;
    ADD_FAILURE() << placeholder;
    return 0;
}

// Every (Boeing slot, Airbus slot) pair the table names, knobs spelled out slot by slot.
std::vector<std::pair<std::pair<int, size_t>, std::pair<int, size_t>>> tablePairs() {
    // Only rows with flag set count.
    std::vector<std::pair<std::pair<int, size_t>, std::pair<int, size_t>>> out;
    for (const VRIMatch& m : vriMatchTable()) {
        if (!m.flag)
            continue;
        // A plain row gives one pair. The Airbus placeholder is built from Key2: all but its last
        // character are padded to five with spaces, then the last character and a closing brace
        // follow. "EXPD." gives "{EXPD" then "{EXPD.}", and "AP1" gives "{AP  1}".
        if (!m.knob) {
            std::string ph = "{" + m.Key2.substr(0, m.Key2.size() - 1);
            ph.resize(5, ' ');
            ph += m.Key2.back();
            ph += "}";
            out.push_back({{m.Blk1, indexOf(Family::Boeing, m.Blk1, m.Key1)},
                           {m.Blk2, indexOf(Family::Airbus, m.Blk2, ph)}});
            continue;
        }
        // A knob row stands for six slots on each panel. Each is named "{key tail}" with the same
        // tail on both sides, so both placeholders are found by the same kKnobPlaceholderTails
        // entry.
        for (size_t k = 0; k < 6; ++k) {
            const std::string tail = " " + std::string(kKnobPlaceholderTails[k]) + "}";
            out.push_back({{m.Blk1, indexOf(Family::Boeing, m.Blk1, "{" + m.Key1 + tail)},
                           {m.Blk2, indexOf(Family::Airbus, m.Blk2, "{" + m.Key2 + tail)}});
        }
    }
    return out;
}

// The assigned slots of a family that no pair names, as the report spells them.
size_t unmatchedCount(const VriConfig& c, Family f, int type,
                      const std::set<std::pair<int, size_t>>& matched) {
    // This counts every slot value that is not "empty", per mode, on visible slots of the type
    // that no pair names. Each such value is expected to give one line of the report.
    size_t n = 0;
    for (int b = 1; b <= 4; ++b) {
        const auto& defs = blockSlots(f, b);
        for (size_t i = 0; i < defs.size(); ++i)
            if (!defs[i].hidden() && defs[i].onType(type) && !matched.count({b, i}))
                for (int m = 1; m <= (b == kRadios ? 1 : kModes); ++m)
                    n += c.slot(f, b, m, i).value != "empty";
    }
    return n;
}

TEST(VriConversion, TheTableHoldsThePanelsMatchingControls) {
    const auto pairs = tablePairs();
    // There are 21 plain rows plus 7 knob rows of six slots each, which makes 63 pairs. The
    // flagged rows number 21 + 7 = 28.
    EXPECT_EQ(pairs.size(), 21u + 7u * 6u);
    const auto& m = vriMatchTable();
    EXPECT_EQ(std::count_if(m.begin(), m.end(), [](const VRIMatch& r) { return r.flag; }), 28);
}

TEST(VriConversion, Type2To3To2KeepsEveryMatchedSlotAndReportsTheRest) {
    VriFolder folder(2);
    test::ScriptedDialogs dialogs;
    VriConfig& c = vriConfig();
    c.setAircraftPaths("Boeing 737-800", 3);
    // The Airbus file is saved first so that the conversion writes into an existing target file,
    // whose own slots must survive.
    c.markUnavailable(3);
    fillDistinct(c, 3, "airbus");
    const size_t exped = indexOf(Family::Airbus, kMcp, "{EXPD.}");
    // Expedite is an Airbus slot that the check at 299 expects to keep its value through the
    // conversion.
    c.slot(Family::Airbus, kMcp, 2, exped).value = "Expedite toggle";
    ASSERT_TRUE(c.VRIConfigSave(3, false));
    c.setAircraftPaths("Boeing 737-800", 2);
    c.markUnavailable(2);
    fillDistinct(c, 2, "boeing");
    ASSERT_TRUE(c.VRIConfigSave(2, false));
    // This copy holds the Boeing values before convertType changes c, so the later checks compare
    // against the source.
    const VriConfig boeing = c;

    ConversionReport report;
    ASSERT_TRUE(convertType(c, 2, 3, &report));
    // A separate config reads the written file back, so the checks go through what was saved, not
    // through c.
    VriConfig airbus;
    airbus.mcpEnabled = true;
    ASSERT_TRUE(airbus.VRIConfigLoad(
        3, folder.aircraftFolder("Boeing 737-800") / "config-mcp2a.lua", false));
    std::set<std::pair<int, size_t>> fromBoeing, fromAirbus;
    // Every paired Airbus slot must equal its Boeing slot in every mode. The two sets collect the
    // paired slots of each side for unmatchedCount.
    for (const auto& [b, a] : tablePairs()) {
        fromBoeing.insert(b);
        fromAirbus.insert(a);
        for (int m = 1; m <= kModes; ++m)
            EXPECT_EQ(airbus.slot(Family::Airbus, a.first, m, a.second).value,
                      boeing.slot(Family::Boeing, b.first, m, b.second).value)
                << blockSlots(Family::Airbus, a.first)[a.second].label << " mode " << m;
    }
    EXPECT_EQ(airbus.slot(Family::Airbus, kMcp, 2, exped).value, "Expedite toggle");
    // After the conversion these four pull slots read "empty" in every mode, whatever fillDistinct
    // gave them before the Airbus save.
    for (const char* k : {"SPD", "HDG", "ALT", "VVS"})
        for (int m = 1; m <= kModes; ++m)
            EXPECT_EQ(airbus
                          .slot(Family::Airbus, kMcp, m,
                                indexOf(Family::Airbus, kMcp, "{" + std::string(k) + " PULL}"))
                          .value,
                      "empty");
    // The report has one line per assigned Boeing slot outside the table, spelled as block, mode,
    // slot and value, as the FPV line shows.
    EXPECT_EQ(report.unmatched.size(), unmatchedCount(boeing, Family::Boeing, 2, fromBoeing));
    EXPECT_NE(std::find(report.unmatched.begin(), report.unmatched.end(),
                        "EFIS mode 1 FPV: " + boeing.slot(Family::Boeing, kEfis, 1, 0).value),
              report.unmatched.end());
    // Only the Airbus file is written. Lua reads it without error, and its key holds the Boeing
    // STA value of mode 2 in its stored form.
    ASSERT_EQ(report.written.size(), 1u);
    test::RealLua interp;
    ASSERT_EQ(interp.runFile(report.written[0]), "");
    EXPECT_EQ(
        interp.string({"EFIS2", "CSTR."}),
        lua::valueText(encodeValue(
            boeing.slot(Family::Boeing, kEfis, 2, indexOf(Family::Boeing, kEfis, "{STA}")).value)));

    // Back: a fresh MCP2 file holds every matched slot again.
    fs::remove(folder.aircraftFolder("Boeing 737-800") / "config-mcp2.lua");
    // The MCP2 file was removed just before, so this direction builds a new one instead of merging
    // into the old one.
    ConversionReport back;
    ASSERT_TRUE(convertType(c, 3, 2, &back));
    VriConfig again;
    again.mcpEnabled = true;
    ASSERT_TRUE(
        again.VRIConfigLoad(2, folder.aircraftFolder("Boeing 737-800") / "config-mcp2.lua", false));
    // An empty user button 6, 7 or 8 comes back as the new MCP2 file's mode switcher.
    const auto cameBack = [&](int blk, size_t slot, int m) {
        // The other user slots and the other blocks come back unchanged.
        const std::string& v = boeing.slot(Family::Boeing, blk, m, slot).value;
        for (const ModeSwitcher& s : modeSwitchers(Family::Boeing))
            if (blk == kUser && s.slot == slot && v == "empty")
                return std::string(s.action);
        return v;
    };
    for (const auto& [b, a] : tablePairs())
        for (int m = 1; m <= kModes; ++m)
            EXPECT_EQ(again.slot(Family::Boeing, b.first, m, b.second).value,
                      cameBack(b.first, b.second, m));
    // The unmatched count is taken from the Airbus side this time.
    EXPECT_EQ(back.unmatched.size(), unmatchedCount(airbus, Family::Airbus, 3, fromAirbus));
    test::RealLua interp2;
    EXPECT_EQ(interp2.runFile(back.written.at(0)), "");
}

TEST(VriConversion, Type1To2RenamesEveryKeyAndBackKeepsTheOriginalsOwnSlots) {
    VriFolder folder(1);
    test::ScriptedDialogs dialogs;
    VriConfig& c = vriConfig();
    const fs::path acft = folder.aircraftFolder("Boeing 737-800");
    c.setAircraftPaths("Boeing 737-800", 1);
    c.markUnavailable(1);
    fillDistinct(c, 1, "one");
    ASSERT_TRUE(c.VRIConfigSave(1, false));
    const VriConfig original = c;
    // The file text is kept so that a backup holding exactly this content can be found later.
    const std::string before = VriFolder::read(acft / "config-mcp.lua");

    ConversionReport report;
    // The Lua table MCP1 key "SEL." must hold the type 1 HDGSEL value of mode 1.
    ASSERT_TRUE(convertBoeing(c, 1, 2, &report));
    test::RealLua interp;
    ASSERT_EQ(interp.runFile(acft / "config-mcp2.lua"), "");
    EXPECT_EQ(interp.string({"MCP1", "SEL."}),
              lua::valueText(encodeValue(
                  original.slot(Family::Boeing, kMcp, 1, indexOf(Family::Boeing, kMcp, "{HDGSEL}"))
                      .value)));
    // The CRS knob is not on the MCP2: each assigned CRS slot is reported.
    size_t crs = 0;
    // Every unmatched line names the CRS knob, and there is at least one such line.
    for (const auto& line : report.unmatched)
        crs += line.find(" CRS ") != std::string::npos;
    EXPECT_EQ(crs, report.unmatched.size());
    EXPECT_GT(crs, 0u);

    // And back over the existing original file: a backup first, every slot as it was.
    ASSERT_TRUE(convertBoeing(c, 2, 1));
    bool backedUp = false;
    // A backup counts only if its name starts with "config-mcp-" and its content equals the file
    // before the conversions.
    for (const auto& e : fs::directory_iterator(acft / "backup"))
        backedUp |= e.path().filename().string().starts_with("config-mcp-") &&
                    VriFolder::read(e.path()) == before;
    EXPECT_TRUE(backedUp);
    VriConfig again;
    again.mcpEnabled = true;
    ASSERT_TRUE(again.VRIConfigLoad(1, acft / "config-mcp.lua", false));
    // Every block and mode, with the radios block in mode 1 only, must read back as it was saved.
    for (int b = 1; b <= 4; ++b)
        for (int m = 1; m <= (b == kRadios ? 1 : kModes); ++m)
            EXPECT_EQ(again.indexValues(Family::Boeing, b, m),
                      original.indexValues(Family::Boeing, b, m))
                << b << " " << m;
}

TEST(VriConversion, PropagateSavesThePageAndMakesTheOtherFiles) {
    VriFolder folder(1);
    test::ScriptedDialogs dialogs;
    VriConfig& c = vriConfig();
    const fs::path acft = folder.aircraftFolder("Beech King Air 350");
    c.setAircraftPaths("Beech King Air 350", 1);
    c.markUnavailable(1);
    fillDistinct(c, 1, "kingair");
    // An edit not yet saved goes into every file.
    c.slot(Family::Boeing, kEfis, 2, indexOf(Family::Boeing, kEfis, "{STA}")).value = "Late edit";
    std::vector<std::string> told;
    // One message is expected per file made, the MCP2 one first and the Airbus one second.
    EXPECT_TRUE(propagate(c, 1, [&](const std::string& t) { told.push_back(t); }));
    EXPECT_EQ(told,
              (std::vector<std::string>{"Config saved as VRi MCP Combo II (Boeing) version!",
                                        "Config saved as VRi MCP Combo II (Airbus) version!"}));
    test::RealLua interp;
    ASSERT_EQ(interp.runFile(acft / "config-mcp.lua"), "");
    ASSERT_EQ(interp.runFile(acft / "config-mcp2.lua"), "");
    EXPECT_EQ(interp.string({"EFIS2", "STA."}), "Late_edit");
    ASSERT_EQ(interp.runFile(acft / "config-mcp2a.lua"), "");
    EXPECT_EQ(interp.string({"EFIS2", "CSTR."}), "Late_edit");
    // Propagating leaves the current file at the type 1 path.
    EXPECT_EQ(c.paths.mcpFile, acft / "config-mcp.lua");

    // A save that fails (here without its template) spreads nothing.
    fs::remove(acft / "config-mcp2.lua");
    // Without this template the first save fails. propagate then returns false, makes no MCP2 file
    // and adds no message, so told stays at 2. The template is moved back afterwards for the next
    // step.
    fs::rename(folder.folders().vriTemplatesFolder / "_efis1.txt", folder.dir / "_efis1.txt");
    EXPECT_FALSE(propagate(c, 1, [&](const std::string& t) { told.push_back(t); }));
    EXPECT_FALSE(fs::exists(acft / "config-mcp2.lua"));
    EXPECT_EQ(told.size(), 2u);
    fs::rename(folder.dir / "_efis1.txt", folder.folders().vriTemplatesFolder / "_efis1.txt");

    // The Airbus type converts nothing and saves.
    told.clear();
    fs::remove(acft / "config-mcp.lua");
    c.setAircraftPaths("Beech King Air 350", 3);
    // For type 3 propagate returns false, reports nothing and makes no type 1 file.
    EXPECT_FALSE(propagate(c, 3, [&](const std::string& t) { told.push_back(t); }));
    EXPECT_TRUE(told.empty());
    EXPECT_FALSE(fs::exists(acft / "config-mcp.lua"));
}

TEST(VriConversion, BoeingConversionNeedsItsSourceAndNeverTouchesTheAirbusFile) {
    VriFolder folder(3);
    test::ScriptedDialogs dialogs;
    VriConfig& c = vriConfig();
    c.setAircraftPaths("Bell 206 JetRanger", 3);
    // The Boeing conversion refuses while the current paths belong to type 3, and also when the
    // MCP2 source file is absent.
    EXPECT_FALSE(convertBoeing(c, 2, 1)); // the current file is the Airbus one
    c.setAircraftPaths("Bell 206 JetRanger", 1);
    EXPECT_FALSE(convertBoeing(c, 2, 1)); // no MCP2 file
    // The failed call leaves the current file at the type 1 path.
    EXPECT_EQ(c.paths.mcpFile, folder.aircraftFolder("Bell 206 JetRanger") / "config-mcp.lua");
    c.panelType = 3;
    EXPECT_FALSE(createOtherTypeFiles(c));
}

TEST(VriConversion, OpeningAnAircraftOnTheOtherBoeingTypeConverts) {
    VriFolder folder(2);
    test::ScriptedDialogs dialogs;
    VriConfig& c = vriConfig();
    // Once registered, opening an aircraft on type 1 with only an MCP2 file present converts it.
    registerBoeingConversion(c);
    const fs::path acft = folder.aircraftFolder("Bell 206 JetRanger");
    c.setAircraftPaths("Bell 206 JetRanger", 2);
    c.markUnavailable(2);
    fillDistinct(c, 2, "bell");
    ASSERT_TRUE(c.VRIConfigSave(2, false));
    // Both the type 1 file and its default are removed, so the MCP2 file is the only source left.
    fs::remove(acft / "config-mcp.lua");
    fs::remove(acft / "config-mcp.default");
    c.panelType = 1;
    c.openMcpForAircraft("Bell 206 JetRanger", 1);
    ASSERT_TRUE(fs::exists(acft / "config-mcp.lua"));
    ASSERT_FALSE(dialogs.asked.empty());
    EXPECT_EQ(dialogs.asked.back().text, "MCP Combo I config is converted from version II!");
    test::RealLua interp;
    ASSERT_EQ(interp.runFile(acft / "config-mcp.lua"), "");
    // "bell_act_1" is the first value fillDistinct gives, in its stored form with the space turned
    // to "_".
    EXPECT_EQ(interp.string({"EFIS1", "FPV"}), "bell_act_1");
}

} // namespace
} // namespace mervo::vri
