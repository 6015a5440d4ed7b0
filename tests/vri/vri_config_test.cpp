// The panel files: what we write loads in Lua and reads back into the same slots, hand-edited
// files read as far as they make sense, and a failed save leaves the old file.
#include "vri/vri_config.h"

#include "modules/action_storage.h"
#include "support/log_capture.h"
#include "support/real_lua.h"
#include "support/scripted_dialogs.h"
#include "vri/vri_test_util.h"

#include <gtest/gtest.h>

namespace mervo::vri {
namespace {

namespace fs = std::filesystem;
using test::VriFolder;

// Values as slots hold them after a read: every kind of action string.
const std::vector<std::string> kValues = {"AP HDG inc",
                                          "Keys: Ctrl+Shift+A",
                                          "FSX: AP MASTER:1",
                                          "M: MYMACRO: Gear Up",
                                          "Do nothing",
                                          "Control: 65580:0",
                                          "empty",
                                          "EFIS MODE toggle",
                                          "Lights Nav",
                                          "Default RADIOS COM sel",
                                          "Keys: Ctrl+/"};

// Fills every slot of the type (all modes), the idents and the mode-3 switches with values
// that differ from slot to slot.
void fillAll(VriConfig& c, int type) {
    // n counts every filled slot across all blocks, so each slot gets a value that differs from
    // its neighbours.
    const Family f = familyOf(type);
    int n = 0;
    for (int b = 1; b <= 4; ++b) {
        const auto& defs = blockSlots(f, b);
        // The radios block has a single mode and every other block has kModes; expectSameSlots
        // walks the same bounds.
        for (int m = 1; m <= (b == kRadios ? 1 : kModes); ++m) {
            if (b != kRadios)
                c.ident(f, b, m) = "I" + std::to_string(b) + std::to_string(m);
            for (size_t i = 0; i < defs.size(); ++i) {
                // Hidden slots and slots that are not on this panel type are skipped and keep
                // their old value, so n only numbers the slots that are filled.
                if (defs[i].hidden() || !defs[i].onType(type))
                    continue;
                // Cycles through kValues and adds n to two of every three values. For example, n=0
                // gives "AP HDG inc" and n=1 gives "Keys: Ctrl+Shift+A 1".
                c.slot(f, b, m, i).value =
                    kValues[size_t(n) % kValues.size()] + (n % 3 ? " " + std::to_string(n) : "");
                // Macro values always get n appended. For example, n=3 picks "M: MYMACRO: Gear Up"
                // with no suffix, because 3%3 is 0, and it becomes "M: MYMACRO: Gear Up 3".
                if (c.slot(f, b, m, i).value.starts_with("M: "))
                    c.slot(f, b, m, i).value = "M: MYMACRO: Gear Up " + std::to_string(n);
                ++n;
            }
        }
        // Mode 3 is on for every non-radio block except the MCP, so the round trip has to carry
        // both states.
        if (b != kRadios)
            c.block(f, b).mode3Enabled = b != kMcp;
    }
    // Entry 0 is skipped here and set to "B738" below; the CDU test reads that value back as the
    // CDU2 IDENT.
    for (size_t i = 1; i < kCduEntries; ++i)
        c.cdu[i].value = kValues[i % kValues.size()] + " " + std::to_string(i);
    c.cdu[0].value = "B738";
}

// Compares indexValues for every block and mode plus each block's mode-3 switch; idents and CDU
// entries are not compared here.
void expectSameSlots(const VriConfig& a, const VriConfig& b, int type) {
    const Family f = familyOf(type);
    for (int blk = 1; blk <= 4; ++blk) {
        for (int m = 1; m <= (blk == kRadios ? 1 : kModes); ++m) {
            EXPECT_EQ(a.indexValues(f, blk, m), b.indexValues(f, blk, m))
                << "type " << type << " block " << blk << " mode " << m;
        }
        EXPECT_EQ(a.block(f, blk).mode3Enabled, b.block(f, blk).mode3Enabled) << blk;
    }
}

// For each of the three panel types, fills every slot, saves, reloads the file into a new
// VriConfig and runs the same file in a real Lua state.
TEST(VriFiles, EveryTypeRoundTripsThroughItsFileAndTheFileRunsInLua) {
    for (int type = 1; type <= 3; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        VriFolder folder(type);
        test::ScriptedDialogs dialogs;
        VriConfig& c = vriConfig();
        c.setAircraftPaths("Boeing 737-800", type);
        c.markUnavailable(type);
        fillAll(c, type);
        // The copy taken before the save is the reference, so the comparison does not depend on
        // what saving does to c.
        const VriConfig written = c;
        ASSERT_TRUE(c.VRIConfigSave(type, false));
        // An empty dialog list means the save raised no template or slot error; if it fails, the
        // first dialog's text is printed.
        EXPECT_TRUE(dialogs.asked.empty()) << dialogs.asked.front().text;

        VriConfig fresh;
        fresh.mcpEnabled = true;
        fresh.markUnavailable(type);
        ASSERT_TRUE(fresh.VRIConfigLoad(type, c.paths.mcpFile, false));
        expectSameSlots(written, fresh, type);

        test::RealLua lua;
        ASSERT_EQ(lua.runFile(c.paths.mcpFile), "");
        // Type-3 files name the block tables FCU instead of MCP.
        const std::string mcp = type == 3 ? "FCU" : "MCP";
        // fillAll gave block b, mode m the ident "I" followed by b and m. "I21" in the MCP1/FCU1
        // table therefore places the MCP at block 2, mode 1.
        EXPECT_EQ(lua.string({mcp + "1", "IDENT"}), "I21");
        EXPECT_EQ(lua.string({"SPD2", "A+"}).has_value(), true);
        EXPECT_EQ(lua.string({"FRE1", "PRESS"}).has_value(), true);
        // ENABLED is a boolean, so it is read through the Lua C API rather than the string helper;
        // fillAll turned mode 3 off only for the MCP, so it must be false. settop empties the
        // stack before the next type.
        lua_getglobal(lua.state(), (mcp + "3").c_str());
        lua_getfield(lua.state(), -1, "ENABLED");
        EXPECT_FALSE(lua_toboolean(lua.state(), -1));
        lua_settop(lua.state(), 0);
    }
}

TEST(VriFiles, CduRoundTripsAndRunsInLua) {
    VriFolder folder;
    VriConfig& c = vriConfig();
    c.setAircraftPaths("Boeing 737-800", 2);
    fillAll(c, 2);
    // The value combines a double quote, a backslash, a long-bracket close and a comment start,
    // each of which can end a Lua string or line early if it is written badly.
    c.cdu[5].value = "say \"hi\" \\ ]] --";
    ASSERT_TRUE(c.CDUConfigSave(false));
    test::RealLua lua;
    ASSERT_EQ(lua.runFile(c.paths.cduFile), "");
    EXPECT_EQ(lua.string({"CDU2", "IDENT"}), "B738");
    // Other keys are expected in the form actionToStorage gives, so the check does not hard-code
    // the storage format.
    EXPECT_EQ(lua.string({"CDU2", "KEYA"}), actionToStorage(c.cdu[*cduKeyIndex("KEYA")].value));
    // Spaces become underscores, while the quotes, backslash, brackets and dashes stay inside a
    // string that Lua still parses.
    EXPECT_EQ(lua.string({"CDU2", "LSKL5"}), "say_\"hi\"_\\_]]_--");

    // Changed after the save, so written no longer matches the file at entry 5; the loop checks
    // that entry against the literal read-back value instead.
    c.cdu[5].value = "AP HDG inc";
    const VriConfig written = c;
    VriConfig fresh;
    fresh.cduEnabled = true;
    ASSERT_TRUE(fresh.CDUConfigLoad(c.paths.cduFile, false));
    for (size_t i = 0; i < kCduEntries; ++i)
        EXPECT_EQ(fresh.cdu[i].value, i == 5 ? "say hi \\ ]] --" : written.cdu[i].value) << i;
}

TEST(VriFiles, AHandEditedFileReadsIntoTheRightSlots) {
    VriFolder folder(2);
    test::LogCapture log;
    VriConfig& c = vriConfig();
    // Tables without a mode number, such as EFIS and MINS here, load into this mode, which is why
    // FPV and MINS are checked in mode 2.
    c.currentMode = 2;
    // A slot the file never mentions is seeded so the test can show that a file load resets it
    // instead of keeping "left".
    c.slot(Family::Boeing, kEfis, 1, 2).value = "left"; // WX: no line for it
    const fs::path file = folder.dir / "edited.lua";
    // The file mixes odd spacing, tabs, unquoted values, a slash, a missing comma, a key from
    // another panel type, a macro value, and a last line cut inside a string.
    VriFolder::write(file,
                     "-- edited by hand\r\n"
                     "MCP1 = {\r\n"
                     "   [\"AT.\"]   =   \"A_T_arm\" ,   -- reordered, blanks\r\n"
                     "\t[\"ATUP\"]=Old_AT_on,\r\n"
                     "  [\"IDENT\"] = \"B7\xe9\",\r\n"  // Windows-1252
                     "  [\"TOGA\"] = Type_one_key,\r\n" // another type's key
                     "  [\"SEL.\"] = \"M: MYMACRO: Hdg Sel\",\r\n"
                     "  [\"N1.\"] = AP/N1_toggle,\r\n"
                     "  [\"HHLD.\"] = Hold_no_comma\r\n"
                     "}\r\n"
                     "EFIS = {\r\n" // no mode: the page's mode
                     "  [\"IDENT\"] = \"XX\",\r\n"
                     "  [\"FPV.\"] = FPV_two,\r\n"
                     "}\r\n"
                     "MINS = {\r\n"
                     "  [\"A +\"] = Mins_up,\r\n"
                     "}\r\n"
                     "USER1 = {\r\n"
                     "  [\"BTN1.\"] = \"Cut_sho"); // truncated last line
    // false means a plain file read rather than a merge, so slots the file lacks fall back to what
    // a new file holds.
    ASSERT_TRUE(c.VRIConfigLoad(2, file, false));
    // Looks the key up in the type-2 button table; an unknown key yields "?", which fails any
    // comparison it reaches.
    auto slotOf = [&](int b, int m, std::string_view key) -> std::string {
        auto t = buttonKey(2, key);
        return t ? c.slot(Family::Boeing, b, m, size_t(t->slot)).value : "?";
    };
    EXPECT_EQ(slotOf(kMcp, 1, "ATUP"), "Old AT on"); // the later line wins
    EXPECT_EQ(c.ident(Family::Boeing, kMcp, 1), "B7\xc3\xa9");
    EXPECT_EQ(slotOf(kMcp, 1, "SEL."), "M: MYMACRO: Hdg Sel");
    // Underscores become spaces and the slash is dropped, so "AP/N1_toggle" reads as "APN1
    // toggle".
    EXPECT_EQ(slotOf(kMcp, 1, "N1."), "APN1 toggle");
    EXPECT_EQ(slotOf(kMcp, 1, "HHLD."), "Hold no comma");
    EXPECT_EQ(slotOf(kEfis, 2, "FPV."), "FPV two");
    EXPECT_EQ(c.ident(Family::Boeing, kEfis, 2), ""); // a table without mode sets no ident
    // A slot the file does not fill holds what a new file holds, not what was there before.
    EXPECT_EQ(slotOf(kEfis, 1, "WX."), "empty");
    EXPECT_EQ(slotOf(kUser, 1, "BTN1."), "empty"); // the cut value is not guessed
    // BTN6 is not in the file, yet it holds "EFIS MODE toggle", the value a new file gives that
    // slot.
    EXPECT_EQ(slotOf(kUser, 1, "BTN6."), "EFIS MODE toggle");
    // MINS is a knob, found by table and key; the file's "A +" with a blank inside matches the key
    // "A+" and lands in EFIS mode 2.
    auto mins = knobKey(2, "MINS", "A+");
    ASSERT_TRUE(mins);
    EXPECT_EQ(c.slot(Family::Boeing, kEfis, 2, size_t(mins->slot)).value, "Mins up");
    // The load logs its path, and logs a "Line not read" entry for the truncated last line.
    EXPECT_TRUE(log.fileHas("[CONFIG] vriConfigLoad - path="));
    EXPECT_TRUE(log.fileHas("Line not read"));

    // The same type-2 key in a type-1 file is ignored; the type-1 key is read.
    VriConfig one;
    one.mcpEnabled = true;
    ASSERT_TRUE(one.VRIConfigLoad(1, file, false));
    EXPECT_EQ(one.slot(Family::Boeing, kMcp, 1, size_t(buttonKey(1, "TOGA")->slot)).value,
              "Type one key");
    // The file's key "FPV." belongs to type 2, while the type-1 key is "FPV", so under type 1 that
    // slot stays "empty".
    EXPECT_EQ(one.slot(Family::Boeing, kEfis, 2, size_t(buttonKey(1, "FPV")->slot)).value, "empty");
}

TEST(VriFiles, MergeMarksOnlyTheSlotsThatChange) {
    VriFolder folder(3);
    VriConfig& c = vriConfig();
    const fs::path file = folder.dir / "preset.lua";
    VriFolder::write(file, "FCU = {\r\n [\"LOC.\"] = Same,\r\n [\"TRK.\"] = New_one,\r\n}\r\n");
    const auto loc = size_t(buttonKey(3, "LOC.")->slot), trk = size_t(buttonKey(3, "TRK.")->slot);
    // LOC is seeded with the preset's own value, so after the merge only TRK differs. Only TRK may
    // be marked changed, and presetChanged must be set.
    c.slot(Family::Airbus, kMcp, 1, loc).value = "Same";
    ASSERT_TRUE(c.VRIConfigLoad(3, file, true));
    EXPECT_FALSE(c.slot(Family::Airbus, kMcp, 1, loc).changed);
    EXPECT_TRUE(c.slot(Family::Airbus, kMcp, 1, trk).changed);
    EXPECT_EQ(c.slot(Family::Airbus, kMcp, 1, trk).value, "New one");
    EXPECT_TRUE(c.presetChanged);
}

TEST(VriFiles, WritingRules) {
    VriFolder folder(2);
    test::LogCapture log(true);
    eventLog().settings().guiEvents = true; // Console lines shown
    test::ScriptedDialogs dialogs;
    VriConfig& c = vriConfig();
    c.setAircraftPaths("Boeing 737-800", 2);
    const auto lamp = size_t(buttonKey(2, "LAMP.")->slot);
    const auto fpv = size_t(buttonKey(2, "FPV.")->slot);
    // A value that is itself a placeholder is written as the slot's default action, and the change
    // is reported on the console.
    c.slot(Family::Boeing, kUser, 1, lamp).value = "{LAMP.}";
    // "n/a" is written as "empty".
    c.slot(Family::Boeing, kEfis, 1, fpv).value = "n/a";
    ASSERT_TRUE(c.VRIConfigSave(2, false));
    EXPECT_TRUE(dialogs.asked.empty()); // no CRS on the MCP2: no error for it
    test::RealLua lua;
    ASSERT_EQ(lua.runFile(c.paths.mcpFile), "");
    EXPECT_EQ(lua.string({"USER1", "LAMP."}), "Default_LAMP_toggle");
    EXPECT_EQ(lua.string({"EFIS1", "FPV."}), "empty");
    EXPECT_TRUE(log.consoleHas("LAMP changed to \"Default_LAMP_toggle\" in User Block 3"));
    // The first line of a saved file is a header that starts with the file name followed by " @ ".
    EXPECT_TRUE(VriFolder::read(c.paths.mcpFile).starts_with("-- config-mcp2.lua @ "));
}

TEST(VriFiles, TemplateFaults) {
    VriFolder folder(1);
    test::LogCapture log;
    test::ScriptedDialogs dialogs;
    VriConfig& c = vriConfig();
    c.setAircraftPaths("Boeing 737-800", 1);
    const fs::path tpl = folder.folders().vriTemplatesFolder;
    const auto toga = size_t(buttonKey(1, "TOGA")->slot);
    c.slot(Family::Boeing, kMcp, 1, toga).value = "Toga press";

    // A template without the CRS knob: six errors per mode, the rest is written.
    std::string mcp = VriFolder::read(tpl / "_mcp1.txt");
    // Cuts the template from the first CRS line up to the first SPD line, which drops the CRS
    // knob's entries.
    mcp = mcp.substr(0, mcp.find("CRS{MODE}")) + mcp.substr(mcp.find("SPD{MODE}"));
    // Adds a line with an unknown placeholder; the save logs it and writes "empty" for that key.
    mcp.insert(mcp.find("[\"TOGN\"]"), "[\"ODD\"] = {NO SUCH},\r\n");
    VriFolder::write(tpl / "_mcp1.txt", mcp);
    // The save still succeeds and writes everything else; a single dialog gathers all the
    // placeholder errors, counted over every mode.
    ASSERT_TRUE(c.VRIConfigSave(1, false));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_TRUE(dialogs.asked[0].text.starts_with("18 error(s) saving MCP configuration\r\n"));
    // Each error names the block, the template line and the missing placeholder.
    EXPECT_NE(dialogs.asked[0].text.find("Block = 2, Line = 25, Key = {CRS A SHOW}"),
              std::string::npos);
    EXPECT_TRUE(log.fileHas("Unknown placeholder {NO SUCH}"));
    test::RealLua lua;
    ASSERT_EQ(lua.runFile(c.paths.mcpFile), "");
    EXPECT_EQ(lua.string({"MCP1", "TOGA"}), "Toga_press");
    EXPECT_EQ(lua.string({"MCP1", "ODD"}), "empty");

    // A missing template: said so, and the old file stays as it was.
    const std::string before = VriFolder::read(c.paths.mcpFile);
    // With the user template gone, the save fails even though only an MCP slot changed; the old
    // file must be untouched and no backup left behind.
    fs::remove(tpl / "_user1.txt");
    dialogs.asked.clear();
    c.slot(Family::Boeing, kMcp, 1, toga).value = "Changed";
    EXPECT_FALSE(c.VRIConfigSave(1, true));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_NE(dialogs.asked[0].text.find("_user1.txt"), std::string::npos);
    EXPECT_EQ(VriFolder::read(c.paths.mcpFile), before);
    EXPECT_FALSE(fs::exists(c.paths.backupFolder) && !fs::is_empty(c.paths.backupFolder));

    // The CDU behaves the same way: a missing template means false, the old file kept and exactly
    // one dialog.
    fs::remove(tpl / "_cdu2.txt");
    dialogs.asked.clear();
    VriFolder::write(c.paths.cduFile, "-- old\r\n");
    EXPECT_FALSE(c.CDUConfigSave(false));
    EXPECT_EQ(VriFolder::read(c.paths.cduFile), "-- old\r\n");
    EXPECT_EQ(dialogs.asked.size(), 1u);
}

TEST(VriFiles, OpeningAnAircraftCreatesCompletesAndBacksUp) {
    VriFolder folder(2);
    test::ScriptedDialogs dialogs;
    VriConfig& c = vriConfig();
    const fs::path acft = folder.aircraftFolder("Bell 206 JetRanger");
    // The aircraft has no MCP file yet, so opening it writes a complete one from the templates.
    c.openMcpForAircraft("Bell 206 JetRanger", 2);
    const fs::path file = acft / "config-mcp2.lua";
    ASSERT_TRUE(fs::exists(file));
    test::RealLua lua;
    ASSERT_EQ(lua.runFile(file), "");
    EXPECT_EQ(lua.string({"EFIS1", "FPV."}), "empty"); // completed from the templates

    // An existing file is read; it is rewritten with a backup only when what would be written
    // differs from what it holds (the header's time stamp aside).
    const auto backups = [&] {
        int n = 0;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(acft / "backup", ec))
            n += e.path().filename().string().starts_with("config-mcp2-");
        return n;
    };
    const auto fpv = size_t(buttonKey(2, "FPV.")->slot);
    c.slot(Family::Boeing, kEfis, 1, fpv).value = "Fpv toggle";
    ASSERT_TRUE(c.VRIConfigSave(2, false));
    std::string saved = VriFolder::read(file);
    // Only the header line is replaced, with another time stamp; the body still matches what would
    // be written, so opening must neither rewrite the file nor back it up.
    saved.replace(0, saved.find("\r\n"), "-- config-mcp2.lua @ an hour ago (MERVO 0.1) --");
    VriFolder::write(file, saved);
    // Changed in memory only, to show that opening reloads the slot from the file.
    c.slot(Family::Boeing, kEfis, 1, fpv).value = "something else";
    c.openMcpForAircraft("Bell 206 JetRanger", 2);
    EXPECT_EQ(c.slot(Family::Boeing, kEfis, 1, fpv).value, "Fpv toggle");
    EXPECT_EQ(VriFolder::read(file), saved);
    EXPECT_EQ(backups(), 0);
    // The extra line makes the file differ from what would be written: the first open rewrites it
    // and makes one backup, and the second open finds it complete, so two opens leave one backup.
    VriFolder::write(file, saved + "-- a note of the user's\r\n");
    for (int i = 0; i < 2; ++i)
        c.openMcpForAircraft("Bell 206 JetRanger", 2);
    EXPECT_EQ(backups(), 1);
    EXPECT_EQ(VriFolder::read(file).find("a note"), std::string::npos);
    EXPECT_EQ(c.slot(Family::Boeing, kEfis, 1, fpv).value, "Fpv toggle");

    // DME defaults are removed when an aircraft opens.
    const auto& radios = blockSlots(Family::Boeing, kRadios);
    size_t dmeUp = 0;
    while (radios[dmeUp].placeholder != "{DME A +}")
        ++dmeUp;
    c.slot(Family::Boeing, kRadios, 1, dmeUp).value = "Default RADIOS DME inc";
    ASSERT_TRUE(c.VRIConfigSave(2, false));
    c.openMcpForAircraft("Bell 206 JetRanger", 2);
    EXPECT_EQ(c.slot(Family::Boeing, kRadios, 1, dmeUp).value, "empty");

    // A type-1 aircraft without its file converts from the type-2 file when it can.
    int asked = 0;
    // The callback is asked once, with from=2 and to=1; returning true accepts, and the conversion
    // is then announced in a dialog.
    c.setBoeingConversion([&](int from, int to) {
        ++asked;
        EXPECT_EQ(from, 2);
        EXPECT_EQ(to, 1);
        return true;
    });
    dialogs.asked.clear();
    c.openMcpForAircraft("Bell 206 JetRanger", 1);
    EXPECT_EQ(asked, 1);
    ASSERT_FALSE(dialogs.asked.empty());
    EXPECT_EQ(dialogs.asked[0].text, "MCP Combo I config is converted from version II!");
}

// Entering a page again leaves a complete file and the backups as they are; a file that needs
// completing (or changed behind our back, even at the same size) is still written with its
// backup.
TEST(VriFiles, EnteringAgainRewritesOnlyFilesThatNeedIt) {
    VriFolder folder(2);
    test::ScriptedDialogs dialogs;
    VriConfig& c = vriConfig();
    const fs::path acft = folder.aircraftFolder("Bell 206 JetRanger");
    const auto listing = [&] {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(acft / "backup", ec))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const auto backupsOf = [&](const std::string& stem) {
        int n = 0;
        for (const auto& name : listing())
            n += name.starts_with(stem + "-");
        return n;
    };

    // CDU: the holding file needs completing.
    const fs::path cdu = acft / "config-cdu2.lua";
    // The holding file is treated as incomplete, so the first open writes a full file with a
    // header and makes one backup.
    VriFolder::write(cdu, VriConfig::kCduHoldingFile);
    c.openCduForAircraft("Bell 206 JetRanger");
    ASSERT_TRUE(VriFolder::read(cdu).starts_with("-- config-cdu2.lua @ "));
    EXPECT_EQ(backupsOf("config-cdu"), 1);
    // For each file, one entry settles it; three more entries must leave the text, the write time
    // and the backup listing unchanged.
    for (const fs::path& file : {cdu, acft / "config-mcp2.lua"}) {
        const bool isCdu = file == cdu;
        SCOPED_TRACE(file.filename().string());
        const auto enter = [&] {
            if (isCdu)
                c.openCduForAircraft("Bell 206 JetRanger");
            else
                c.openMcpForAircraft("Bell 206 JetRanger", 2);
        };
        enter();
        const std::string text = VriFolder::read(file);
        const auto time = fs::last_write_time(file);
        const auto before = listing();
        for (int i = 0; i < 3; ++i)
            enter();
        EXPECT_EQ(VriFolder::read(file), text);
        // Checking the write time catches a rewrite even when the text is identical.
        EXPECT_EQ(fs::last_write_time(file), time);
        EXPECT_EQ(listing(), before);

        // The same size, another time: a changed comment is noticed and put right.
        std::string edited = text;
        // Finds the first "-- " after the header line and flips the character after it between 'x'
        // and 'y', so the size stays the same.
        const auto at = edited.find("-- ", edited.find("\r\n"));
        ASSERT_NE(at, std::string::npos);
        edited[at + 3] = edited[at + 3] == 'x' ? 'y' : 'x';
        VriFolder::write(file, edited);
        // Only the content and the time differ, not the size, so the open has to look further than
        // the size to notice the edit.
        fs::last_write_time(file, time + std::chrono::seconds(5));
        enter();
        // The file must be rewritten, and one of the backups must hold exactly the edited text.
        EXPECT_NE(VriFolder::read(file), edited);
        const auto names = listing();
        EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const std::string& n) {
            return VriFolder::read(acft / "backup" / n) == edited;
        })) << "no backup of the changed file";
    }
}

TEST(VriFiles, SelectingAModuleLeavesACduFileTheFrameworkCanRun) {
    // With or without the CDU enabled, the new CDU file must run in Lua; only with it enabled does
    // CDU2 hold KEYA.
    for (bool cdu : {true, false}) {
        VriFolder folder(2);
        vriConfig().cduEnabled = cdu;
        vriConfig().CreateAircraftCDUConfig("Airbus A320neo");
        const fs::path file = folder.aircraftFolder("Airbus A320neo") / "config-cdu2.lua";
        ASSERT_TRUE(fs::exists(file)) << cdu;
        test::RealLua lua;
        EXPECT_EQ(lua.runFile(file), "") << cdu;
        EXPECT_EQ(lua.string({"CDU2", "KEYA"}).has_value(), cdu);
    }
}

// With both panels disabled, both saves return false, and opening an aircraft creates no MCP file.
TEST(VriFiles, NothingIsReadOrWrittenWhileThePanelIsDisabled) {
    VriFolder folder(2);
    VriConfig& c = vriConfig();
    c.mcpEnabled = c.cduEnabled = false;
    c.setAircraftPaths("Bell 206 JetRanger", 2);
    EXPECT_FALSE(c.VRIConfigSave(2, false));
    EXPECT_FALSE(c.CDUConfigSave(false));
    c.openMcpForAircraft("Bell 206 JetRanger", 2);
    EXPECT_FALSE(fs::exists(c.paths.mcpFile));
}

} // namespace
} // namespace mervo::vri

namespace mervo::vri {
namespace {

TEST(VriFiles, DefaultFilesCopyTheFilesInUseAndAskBeforeOverwriting) {
    test::VriFolder folder(2);
    test::ScriptedDialogs dialogs;
    const fs::path acft = folder.aircraftFolder("Boeing 737-800"); // has config-mcp2.lua only
    VriConfig& c = vriConfig();
    // The aircraft name has leading blanks, yet the dialog texts show it trimmed; only the MCP
    // default is made because only that file exists.
    c.createDefaultFiles("  Boeing 737-800", true);
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text,
              "VRInsight MCP Default Files created successfully\r\n\r\n- config-mcp2.default\r\n");
    EXPECT_EQ(test::VriFolder::read(acft / "config-mcp2.default"),
              test::VriFolder::read(acft / "config-mcp2.lua"));

    // An existing default is overwritten only when the user says so.
    test::VriFolder::write(acft / "config-mcp2.default", "-- mine\r\n");
    dialogs.asked.clear();
    // Answering No to the overwrite question keeps the user's default and ends with a second
    // dialog reporting the failure.
    dialogs.answers = {ButtonNo};
    c.createDefaultFiles("  Boeing 737-800", true);
    ASSERT_EQ(dialogs.asked.size(), 2u);
    EXPECT_NE(dialogs.asked[0].text.find("A default MCP2 configuration file already exists for "
                                         "this aircraft (Boeing 737-800)."),
              std::string::npos);
    EXPECT_EQ(dialogs.asked[1].text, "Problem creating VRInsight Default Files");
    EXPECT_EQ(test::VriFolder::read(acft / "config-mcp2.default"), "-- mine\r\n");
}

} // namespace
} // namespace mervo::vri

namespace mervo::vri {
namespace {

TEST(VriFiles, GarbageReadsAsNothing) {
    test::VriFolder folder(2);
    VriConfig& c = vriConfig();
    const auto fpv = size_t(buttonKey(2, "FPV.")->slot);
    c.slot(Family::Boeing, kEfis, 1, fpv).value = "left";
    c.cdu[3].value = "left";
    // Bytes of every value, with pieces of the table shape among them.
    std::string garbage;
    // A fixed seed with a linear congruential step gives the same garbage on every run.
    uint32_t x = 12345;
    for (int i = 0; i < 200000; ++i) {
        x = x * 1103515245u + 12345u;
        static const char* pieces[] = {"[\"", "\"]", "={", "}", "\r\n", "= \"", "\\", "EFIS1={"};
        // About one step in seven adds a piece of table syntax; every other step adds the byte
        // taken from bits 16–23 of x.
        if (x % 7 == 0)
            garbage += pieces[(x >> 8) % 8];
        else
            garbage += char(x >> 16);
    }
    // A very long last line with no line end follows the mixed bytes.
    garbage += std::string(100000, 'x'); // a huge last line
    const fs::path file = folder.dir / "garbage.lua";
    test::VriFolder::write(file, garbage);
    // Merged (a preset), it changes nothing; read as a file, it leaves a new file's slots.
    EXPECT_TRUE(c.VRIConfigLoad(2, file, true));
    EXPECT_TRUE(c.CDUConfigLoad(file, true));
    EXPECT_EQ(c.slot(Family::Boeing, kEfis, 1, fpv).value, "left");
    EXPECT_EQ(c.cdu[3].value, "left");
    EXPECT_FALSE(c.presetChanged);
    // Read as a file, the same garbage resets the seeded slots to "empty", as a new file holds
    // them.
    EXPECT_TRUE(c.VRIConfigLoad(2, file, false));
    EXPECT_TRUE(c.CDUConfigLoad(file, false));
    EXPECT_EQ(c.slot(Family::Boeing, kEfis, 1, fpv).value, "empty");
    EXPECT_EQ(c.cdu[3].value, "empty");
}

} // namespace
} // namespace mervo::vri
