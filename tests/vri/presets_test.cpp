// Presets: the files, their names and lists, and a preset carried from one module and mode to
// another.
#include "vri/presets.h"

#include "support/real_lua.h"
#include "support/scripted_dialogs.h"
#include "vri/vri_test_util.h"

#include <gtest/gtest.h>

#include <regex>

namespace mervo::vri {
namespace {

namespace fs = std::filesystem;
using test::VriFolder;

// Joins each entry into "name=file" so one vector comparison checks both the display name and the
// stem, which is the file name without its extension.
std::vector<std::string> names(const std::vector<PresetEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.name + "=" + e.file);
    return out;
}

TEST(VriPresets, ListingInWindowsOrderUpToTheFirstTemplateWithDisplayNames) {
    VriFolder folder(2);
    // presetFolder maps a panel type and block to a subfolder of the presets folder: type 2 EFIS
    // gives "efis", type 3 USER gives "auser", the CDU panel gives "cdu2", and a block the type
    // lacks (CDU on type 3) gives an empty path.
    const fs::path efis = presetFolder(2, kEfis);
    EXPECT_EQ(efis, folder.folders().presetsFolder / "efis");
    EXPECT_EQ(presetFolder(3, kUser), folder.folders().presetsFolder / "auser");
    EXPECT_EQ(presetFolder(kCduPanel, kCdu), folder.folders().presetsFolder / "cdu2");
    EXPECT_TRUE(presetFolder(3, kCdu).empty());
    // The folder is emptied first so that the listing holds only the files written below.
    fs::remove_all(efis);
    VriFolder::write(efis / "zulu.txt", "EFIS = {\r\n}\r\n");
    VriFolder::write(efis / "_template.txt", "-- ## Template\r\n");
    VriFolder::write(efis / "_zz.txt", "");
    // The display name is read from the "-- ## " line, here the third line, with its trailing
    // spaces trimmed to "Alpha GPS".
    VriFolder::write(efis / "Alpha.txt", "-- header\r\n--\r\n-- ## Alpha GPS  \r\nEFIS = {\r\n");
    // The explicit length of 10 keeps the embedded NUL and the following bytes. A file with no
    // readable header falls back to its stem, and the upper-case ".TXT" still counts as a preset.
    VriFolder::write(efis / "beta.TXT", std::string("\x01\xff\0garbage", 10));
    // The header is on the sixth line, past the lines that are searched, so this file also falls
    // back to its stem "late".
    VriFolder::write(efis / "late.txt", "1\n2\n3\n4\n5\n-- ## Too late\n");
    VriFolder::write(efis / "notes.md", "-- ## Not a preset\n");
    // The names starting with an underscore and the ".md" file are absent from the result, and the
    // order ignores case, so "Alpha" comes before "beta" and "zulu".
    EXPECT_EQ(names(listPresetFolder(efis)),
              (std::vector<std::string>{"Alpha GPS=Alpha", "beta=beta", "late=late", "zulu=zulu"}));

    PresetLists lists;
    // rebuild reads every preset folder of panel type 2, so the EFIS list holds the same four
    // entries as the direct listing.
    lists.rebuild(2);
    EXPECT_EQ(lists.entries(kEfis).size(), 4u);
    // keys() here maps "1" followed by the display name to the file's stem.
    EXPECT_EQ(lists.keys().at("1Alpha GPS"), "Alpha");
    EXPECT_EQ(lists.fileOf(kEfis, "Alpha GPS"), efis / "Alpha.txt");
    // fileOf converts to false when the name is not in the given block's list, even though a
    // preset of that name exists in another block.
    EXPECT_FALSE(lists.fileOf(kMcp, "Alpha GPS"));
}

// presetFileStem removes characters that Windows forbids in file names and turns spaces into
// underscores. presetNameProblem then refuses reserved device names, including with an extension,
// as well as path separators, drive colons, control characters, a trailing dot and very long
// names. Near-misses such as "Console", "COM10" and "LPT9 x" pass.
TEST(VriPresets, NamesBecomeSafeFileNamesOrAreRefused) {
    struct Case {
        std::string name;
        std::string stem;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"My GPS/2", "My_GPS2", false},
        {"a\\b:c*d?e\"f<g>h|i%j$k#l", "abcdefghijkl", false},
        {"Console", "Console", false},
        {"COM10", "COM10", false},
        {"..hidden", "..hidden", false},
        {"CON", "CON", true},
        {"nul.txt", "nul.txt", true},
        {"com1", "com1", true},
        {"LPT9.log", "LPT9.log", true},
        {"LPT9 x", "LPT9_x", false},
        {"../../evil", "....evil", true},
        {"..\\x", "..x", true},
        {"/etc/passwd", "etcpasswd", true},
        {"C:\\temp\\x", "Ctempx", true},
        {"two\nlines", "two\nlines", true},
        {"name.", "name.", true},
        {std::string(252, 'a'), std::string(252, 'a'), true},
    };
    // SCOPED_TRACE names the failing case in each expectation's output.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(presetFileStem(c.name), c.stem);
        const auto problem = presetNameProblem(c.name);
        // On a mismatch, the refusal message is printed, or an empty string when there is none.
        EXPECT_EQ(problem.has_value(), c.refused) << problem.value_or("");
    }
    // The refusal message quotes the rejected name.
    EXPECT_NE(presetNameProblem("CON")->find("\"CON\""), std::string::npos);

    test::TempDir dir;
    const std::string random = newPresetFileStem("???", dir.path());
    EXPECT_TRUE(std::regex_match(random, std::regex("[0-9A-Y]{8}\\.[0-9A-Y]{3}"))) << random;
    // A name that sanitises to nothing is not refused, because a random file name can still be
    // made for it.
    EXPECT_FALSE(presetNameProblem("???"));
}

TEST(VriPresets, AnEfisPresetFromMode1OfOneModuleFillsMode3OfAnother) {
    VriFolder folder(2);
    test::ScriptedDialogs dialogs;
    VriConfig& c = vriConfig();
    const Family f = Family::Boeing;
    const auto& defs = blockSlots(f, kEfis);
    c.markUnavailable(2);
    for (size_t i = 0; i < defs.size(); ++i)
        c.slot(f, kEfis, 1, i).value = i % 4 ? "GPS act " + std::to_string(i) : "empty";
    c.slot(f, kEfis, 1, 0).value = "M: GPS: Direct To";
    c.slot(f, kEfis, 1, 1).value = "Keys: Ctrl+Shift+D";
    c.ident(f, kEfis, 1) = "GPS1";
    // Element 0 of indexValues is the mode's ident (see the "BELL" check below), and the slot
    // values follow.
    const auto source = c.indexValues(f, kEfis, 1);

    // With an empty folder, newPresetFileStem returns the sanitised stem itself, "My_GPS2".
    const fs::path file = presetFolder(2, kEfis) / (newPresetFileStem("My GPS/2", {}) + ".txt");
    ASSERT_TRUE(writePreset(c, 2, kEfis, 1, file, "My GPS/2"));
    EXPECT_EQ(file.filename(), "My_GPS2.txt");
    // The header keeps the name as the user typed it, slash included, even though the file name
    // drops the slash.
    EXPECT_EQ(presetDisplayName(file), "My GPS/2");
    test::RealLua interp;
    // The written preset must run as Lua without error. Slot 3's "GPS act 3" is stored with
    // underscores under the key "STA.".
    ASSERT_EQ(interp.runFile(file), "");
    EXPECT_EQ(interp.string({"EFIS", "STA."}), "GPS_act_3");

    // Another module: its own mode-3 ident and values.
    c.openMcpForAircraft("Bell 206 JetRanger", 2);
    c.ident(f, kEfis, 3) = "BELL";
    for (size_t i = 0; i < defs.size(); ++i)
        c.slot(f, kEfis, 3, i).value = i == 3 ? "GPS act 3" : "Bell act";
    // Marks are cleared so that only the slots changed by the apply end up marked.
    c.clearChangeMarks();
    const auto mode1 = c.indexValues(f, kEfis, 1);
    // applyPreset returns true because at least one slot's value differs from the preset's.
    EXPECT_TRUE(applyPreset(c, 2, kEfis, 3, file));
    auto mode3 = c.indexValues(f, kEfis, 3);
    EXPECT_EQ(mode3[0], "BELL");
    // The ident is excluded from the comparison because mode 3 keeps its own; every other value
    // must equal the mode-1 source.
    mode3[0] = source[0];
    EXPECT_EQ(mode3, source);
    EXPECT_FALSE(c.slot(f, kEfis, 3, 3).changed); // it held the preset's value already
    // Slot 4 went from "Bell act" to the preset's "empty", so it is marked.
    EXPECT_TRUE(c.slot(f, kEfis, 3, 4).changed);
    // Applying to mode 3 leaves mode 1's values and the current mode as they were.
    EXPECT_EQ(c.indexValues(f, kEfis, 1), mode1);
    EXPECT_EQ(c.currentMode, 1);
    // Again: nothing differs, nothing is marked.
    c.clearChangeMarks();
    // The second apply finds no differences, so it returns false.
    EXPECT_FALSE(applyPreset(c, 2, kEfis, 3, file));
}

// Both Boeing types share the preset folders but not their entry keys.
TEST(VriPresets, ABoeingPresetAppliesOnTheOtherBoeingType) {
    VriFolder folder(1);
    test::ScriptedDialogs dialogs;
    VriConfig& c = vriConfig();
    const Family f = Family::Boeing;
    // The same round trip is run for the EFIS and USER blocks.
    for (int b : {kEfis, kUser}) {
        const auto& defs = blockSlots(f, b);
        c.markUnavailable(1);
        for (size_t i = 0; i < defs.size(); ++i) {
            // Only slots that exist on type 1 are given values before the preset is written from
            // type 1, mode 2.
            if (defs[i].onType(1))
                c.slot(f, b, 2, i).value = "one " + std::to_string(i);
        }
        const fs::path file = presetFolder(1, b) / "from-one.txt";
        ASSERT_TRUE(writePreset(c, 1, b, 2, file, "From one"));
        const auto written = c.indexValues(f, b, 2);
        for (size_t i = 0; i < defs.size(); ++i)
            c.slot(f, b, 1, i).value = "empty";
        // The preset is written with panel type 1 and applied with panel type 2 to mode 1.
        EXPECT_TRUE(applyPreset(c, 2, b, 1, file));
        auto applied = c.indexValues(f, b, 1);
        // Index i of the values belongs to defs[i-1] because index 0 is the ident. Only slots
        // present on both types are expected to carry over.
        for (size_t i = 1; i < applied.size(); ++i) {
            if (defs[i - 1].onType(1) && defs[i - 1].onType(2)) {
                EXPECT_EQ(applied[i], written[i]) << b << " " << defs[i - 1].label;
            }
        }
    }
}

TEST(VriPresets, DamagedFilesAndMissingTemplatesLoseNothing) {
    VriFolder folder(3);
    test::ScriptedDialogs dialogs;
    VriConfig& c = vriConfig();
    const Family f = Family::Airbus;
    c.markUnavailable(3);
    for (size_t i = 0; i < blockSlots(f, kMcp).size(); ++i)
        c.slot(f, kMcp, 2, i).value = "FCU act " + std::to_string(i);
    const fs::path file = presetFolder(3, kMcp) / "fcu.txt";
    ASSERT_TRUE(writePreset(c, 3, kMcp, 2, file, "FCU set"));
    const std::string written = VriFolder::read(file);

    // Cut off in the middle of a line: what comes before it applies.
    VriFolder::write(file, written.substr(0, written.find("[\"AP1.\"]") + 12));
    for (size_t i = 0; i < blockSlots(f, kMcp).size(); ++i)
        c.slot(f, kMcp, 1, i).value = "old";
    EXPECT_TRUE(applyPreset(c, 3, kMcp, 1, file));
    // The slot before the cut still applies, while the broken AP1 line and everything after it
    // keep their old values.
    EXPECT_EQ(c.slot(f, kMcp, 1, 0).value, "FCU act 0"); // MACH., before the cut
    EXPECT_EQ(c.slot(f, kMcp, 1, 3).value, "old");       // AP1., cut
    // The header line survives the cut, so the display name is still read.
    EXPECT_EQ(presetDisplayName(file), "FCU set");

    // A save without its template keeps the file as it is.
    VriFolder::write(file, written);
    // With the block's template gone, writePreset fails and leaves the existing file byte for byte
    // as it was.
    fs::remove(folder.folders().vriTemplatesFolder / "_mcp3.txt");
    EXPECT_FALSE(writePreset(c, 3, kMcp, 1, file, "FCU set"));
    EXPECT_EQ(VriFolder::read(file), written);
    // Block number 7 also makes the write fail.
    EXPECT_FALSE(writePreset(c, 3, 7, 1, file, "FCU set"));
}

// A preset edited by hand (or copied from an aircraft file) may name its tables with a mode
// digit, which the reader takes as an ident or a mode-3 switch.
TEST(VriPresets, ModeTablesInAPresetLeaveIdentsAndModeThreeSwitchesAlone) {
    VriFolder folder(3);
    test::ScriptedDialogs dialogs;
    VriConfig& c = vriConfig();
    const Family f = Family::Airbus;
    c.ident(f, kMcp, 2) = "A320";
    c.ident(f, kEfis, 3) = "EF3";
    const fs::path file = presetFolder(3, kMcp) / "copied.txt";
    // The tables are named with mode digits: FCU2 carries an IDENT and a slot, and EFIS3 carries
    // an IDENT and ENABLED = false.
    VriFolder::write(file, "-- ## Copied\r\nFCU2 = {\r\n\t[\"IDENT\"] = \"XXXX\",\r\n"
                           "\t[\"LOC.\"] = \"FCU_LOC\",\r\n}\r\nEFIS3 = {\r\n"
                           "\t[\"IDENT\"] = \"YYYY\",\r\n\t[\"ENABLED\"] = false,\r\n}\r\n");
    EXPECT_TRUE(applyPreset(c, 3, kMcp, 2, file));
    // The slot value is applied with its underscores turned back into spaces.
    EXPECT_EQ(c.slot(f, kMcp, 2, 1).value, "FCU LOC");
    // Neither table's IDENT, nor EFIS3's ENABLED = false, reaches the config.
    EXPECT_EQ(c.ident(f, kMcp, 2), "A320");
    EXPECT_EQ(c.ident(f, kEfis, 3), "EF3");
    EXPECT_TRUE(c.block(f, kEfis).mode3Enabled);
}

TEST(VriPresets, CduPresetsKeepTheAircraftsIdent) {
    VriFolder folder(2);
    test::ScriptedDialogs dialogs;
    VriConfig& c = vriConfig();
    for (size_t i = 1; i < kCduEntries; ++i)
        c.cdu[i].value = "cdu " + std::to_string(i);
    c.cdu[0].value = "B738";
    const fs::path file = presetFolder(kCduPanel, kCdu) / "fmc.txt";
    ASSERT_TRUE(writePreset(c, kCduPanel, kCdu, 1, file, "FMC keys"));
    test::RealLua interp;
    ASSERT_EQ(interp.runFile(file), "");
    // The CDU2 table's KEYA key holds the value of the slot at cduKeyIndex("KEYA").
    EXPECT_EQ(interp.string({"CDU2", "KEYA"}), "cdu_" + std::to_string(*cduKeyIndex("KEYA")));
    for (size_t i = 1; i < kCduEntries; ++i)
        c.cdu[i].value = "empty";
    c.cdu[0].value = "A320";
    // The apply restores and marks the slot values but keeps the current ident "A320" instead of
    // the preset's "B738".
    EXPECT_TRUE(applyPreset(c, kCduPanel, kCdu, 1, file));
    EXPECT_EQ(c.cdu[5].value, "cdu 5");
    EXPECT_TRUE(c.cdu[5].changed);
    EXPECT_EQ(c.cdu[0].value, "A320");
}

} // namespace
} // namespace mervo::vri
