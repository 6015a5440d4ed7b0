/*
 * Tests the text helpers behind the control, parameter and macro pickers, and the sorting of
 * stored action strings into kinds. Each test passes literal lines or names and compares the
 * parsed result. The macro test also reads a fixture file and lists the .mcro files in a temporary
 * folder.
 */
#include "modules/action_storage.h"
#include "modules/pickers.h"

#include "modules_test_util.h"

#include <gtest/gtest.h>

using namespace mervo;
using namespace mervo::test;

TEST(Pickers, ControlLines) {
    // By name, the name ends at the blank and the number starts one character after it, which
    // skips the equals sign. By number, the two parts change places.
    auto a = parseControlLine("AP_MASTER =65580", ControlListOrder::ByName);
    EXPECT_EQ(a.name, "AP_MASTER");
    EXPECT_EQ(a.number, "65580");
    auto n = parseControlLine("65580 AP_MASTER", ControlListOrder::ByNumber);
    EXPECT_EQ(n.name, "AP_MASTER");
    EXPECT_EQ(n.number, "65580");
    // A hand-edited list: the character after the blank goes whole, never half of it.
    auto odd = parseControlLine("NAME \u00e9=1", ControlListOrder::ByName);
    EXPECT_EQ(odd.number, "=1");

    std::vector<std::string> lines = {"AP_HDG_HOLD =65725", "HEADING_BUG_SET =65879",
                                      "AP_PANEL_HEADING_SET =66087", "AP_HDG_HOLD_ON =65722",
                                      "GEAR_UP =65570"};
    // Only the two lines holding both ap and hdg, in any letter case, pass this filter. An empty
    // filter keeps the list in its order.
    EXPECT_EQ(filterControlLines(lines, "ap*hdg#set"),
              (std::vector<std::string>{"AP_HDG_HOLD =65725", "AP_HDG_HOLD_ON =65722"}));
    EXPECT_EQ(filterControlLines(lines, "").front(), "AP_HDG_HOLD =65725");
}

TEST(Pickers, ParameterField) {
    struct Case {
        const char* typed;
        const char* field;
    } cases[] = {{"12a.5", "12.5"},    {"-", "-"},   {"1-2", "0"},  {"", "0"},
                 {"-16383", "-16383"}, {"abc", "0"}, {"1.2.3", "0"}};
    // Letters are dropped, so "12a.5" gives 12.5. A lone minus stays. A minus that is not in
    // front, a second dot, or nothing numeric left gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(sanitizeParameter(c.typed), c.field) << c.typed;
}

TEST(Pickers, MacroFiles) {
    // The section line, entries numbered with a dot and blank names give nothing. A name stops at
    // the next equals sign, and a line with no equals sign is taken whole.
    EXPECT_EQ(
        macroNames({"[Macros]", "3.1=something", "3=Gear=toggle", "Flaps", "4=  ", "5=Spoilers"}),
        (std::vector<std::string>{"Gear", "Flaps", "Spoilers"}));
    // A mouse-macro file's "Module=" line names no macro.
    EXPECT_EQ(macroNames({"[Macros]", "Module=\"PMDG.DLL\"", "1=AP HDG=RX4a,3", "1.1=x"}),
              (std::vector<std::string>{"AP HDG"}));
    auto real = readMacroFile(MERVO_FIXTURES_DIR "/modules/a2a_comanche.mcro");
    ASSERT_TRUE(real);
    EXPECT_EQ(*real, (std::vector<std::string>{"L:ApModeYokeSwitch", "L:ApAltSwitchCL",
                                               "L:ApDisconnectSwitchCL"}));

    TempDir dir;
    writeFile(dir / "b737.MCRO", "[Macros]\r\n");
    writeFile(dir / "a2a_comanche.mcro", "[Macros]\r\n");
    writeFile(dir / "notes.txt", "");
    // Only the two .mcro files count, in either letter case of the extension, listed in name
    // order. Each entry is the upper-cased file name without its extension.
    auto files = macroFiles(dir.path());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(macroFileEntry(files[0]), "A2A_COMANCHE");
    EXPECT_EQ(macroFileEntry(files[1]), "B737");
    // The leading blanks of both parts are trimmed before they are joined with a colon.
    EXPECT_EQ(macroCommand("  A2A_COMANCHE", "  L:ApAltSwitchCL"), "A2A_COMANCHE: L:ApAltSwitchCL");
}

TEST(ActionStrings, KindsAndKeys) {
    struct Case {
        const char* action;
        ActionKind kind;
    } cases[] = {
        {"AP HDG inc", ActionKind::Function},
        {"empty", ActionKind::Empty},
        {"Do nothing", ActionKind::DoNothing},
        {"SHIFT CYCLE", ActionKind::Shift},
        {"Keys: Ctrl+A", ActionKind::Keys},
        {"FSX: GEAR_UP:0", ActionKind::ControlByName},
        {"Control: 66001:0", ActionKind::ControlByNumber},
        {"M: B737: AP HDG", ActionKind::Macro},
        {"DO NOT USE", ActionKind::Protected},
        {"* Gear toggle", ActionKind::Function},
    };
    // The prefix decides the kind. An action matching no prefix, even one starting with a star, is
    // a function.
    for (const auto& c : cases)
        EXPECT_EQ(actionKind(c.action), c.kind) << c.action;
    // The flags are Shift, Ctrl and Alt in that order, and their names come before the key in the
    // same order.
    EXPECT_EQ(keyText(true, true, false, "F10"), "Shift+Ctrl+F10");
    EXPECT_EQ(keyText(false, true, true, "Num5"), "Ctrl+Alt+Num5");
    EXPECT_EQ(keysAction("A"), "Keys: A");
}
