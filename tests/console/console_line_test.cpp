/*
 * Tests processConsoleLine, which turns one raw log line into what the console shows. It strips
 * the time stamp and Lua prefix, marks errors, reformats control events, applies the hide/show
 * filter box and reports milestones. Each call takes the raw text, a ConsoleLineOptions value and
 * a flag that is false only for the first read after opening the tail. It returns a ConsoleLine
 * carrying shown, text, error and milestone. Table-driven tests run the same checks over many
 * inputs.
 */
#include "console/console_line.h"
#include "util/text.h"

#include <gtest/gtest.h>

using namespace mervo;

namespace {

// With default options framework lines are hidden, so this helper turns Lua events on for tests
// that need those lines shown.
ConsoleLineOptions luaOn() {
    ConsoleLineOptions o;
    o.luaEvents = true;
    return o;
}

} // namespace

TEST(ConsoleLine, CleaningSteps) {
    struct Case {
        const char* raw;
        const char* shown; // nullptr: not shown
    };
    // A whitespace-only line ends the table and is expected to be hidden.
    const Case cases[] = {
        // Time stamp, "LUA.", plug-in number and colon: the text alone remains.
        {"  1707172 LUA.0: beginning \"ipcReady.lua\"", "beginning \"ipcReady.lua\""},
        {"1707172 LUA.0: hello", "hello"},
        // Thread numbers past 9 lose their whole prefix too.
        {"   923401 LUA.12: MERVO:: [L] Module loaded", "[L] Module loaded"},
        // FSUIPC's own lines keep their text, without the time stamp.
        {"     93 Product= Saitek Pro Flight Rudder Pedals",
         "Product= Saitek Pro Flight Rudder Pedals"},
        // No time stamp (FSUIPC's header): unchanged.
        {"Running inside Prepar3D v5", "Running inside Prepar3D v5"},
        {"12345", "12345"},
        // Error marks.
        {"100 LUA.0: MERVO:: Loading module failed", "[E] Loading module failed"},
        {"100 LUA.0: MERVO:: [L] Loading module failed", "[L] Loading module failed"},
        {"100 LUA.0: MERVO:: [S] ERROR count reset", "[S] ERROR count reset"},
        {"100 LUA.0: MERVO:: an Error here", "[E] an Error here"},
        {"100 *** LUA Error: bad thing", "[E] *** LUA Error: bad thing"},
        {"   ", nullptr},
    };
    for (const auto& c : cases) {
        // Passing true means this is not the first read after opening, so milestones are reported.
        ConsoleLine l = processConsoleLine(c.raw, luaOn(), true);
        if (!c.shown) {
            EXPECT_FALSE(l.shown) << c.raw;
            continue;
        }
        EXPECT_TRUE(l.shown) << c.raw;
        EXPECT_EQ(l.text, c.shown) << c.raw;
        // error must be set exactly when the shown text starts with "[E] ". The [L] and [S] lines
        // that hold error words therefore stay unmarked.
        EXPECT_EQ(l.error, std::string(c.shown).starts_with("[E] ")) << c.raw;
    }
}

TEST(ConsoleLine, FrameworkLinesFollowLogLuaEvents) {
    // Both "MERVO::" markers go: the leading one with the prefix, and the inner one from inside
    // the text.
    const char* raw = "  5000 LUA.0: MERVO:: [L] Ready MERVO::now";
    ConsoleLineOptions off;
    EXPECT_FALSE(processConsoleLine(raw, off, true).shown);
    ConsoleLine on = processConsoleLine(raw, luaOn(), true);
    ASSERT_TRUE(on.shown);
    EXPECT_EQ(on.text, "[L] Ready now");
    // FSUIPC's own lines do not depend on it.
    EXPECT_TRUE(processConsoleLine("  5000 Starting WideServer now ...", off, true).shown);
}

TEST(ConsoleLine, FilterBoxHideAndShow) {
    ConsoleLineOptions o = luaOn();
    // Empty entries are ignored, and matching ignores case, as "WIDESERVER" shows.
    o.setFilters({"WideServer", "", "EVENT"});
    EXPECT_FALSE(processConsoleLine("5000 Starting WIDESERVER now", o, true).shown);
    EXPECT_TRUE(processConsoleLine("5000 Loading Complete ...", o, true).shown);
    // A filter word found in every control event hides them all.
    EXPECT_FALSE(
        processConsoleLine(
            "1705485 *** EVENT: Cntrl= 65716 (0x000100b4), Param= 0 (0x00000000) VOR1_SET", o, true)
            .shown);
    // showMode flips the box from hiding matching lines to showing only matching lines.
    o.showMode = true;
    EXPECT_TRUE(processConsoleLine("5000 Starting wideserver now", o, true).shown);
    EXPECT_FALSE(processConsoleLine("5000 Loading Complete ...", o, true).shown);
    // Only blank lines in the box: no filter at all.
    o.setFilters({"", ""});
    EXPECT_TRUE(processConsoleLine("5000 Loading Complete ...", o, true).shown);
}

TEST(ConsoleLine, ControlEventsInBothFormats) {
    struct Case {
        const char* raw;
        const char* brief;
        const char* full;
    };
    // The brief form drops the hex values and pads the control number and the parameter to
    // fixed-width columns, so "0" and "10288" end at the same column before "=". The full form
    // keeps the hex values; a null full skips that check.
    const Case cases[] = {
        {"217059546 *** EVENT: Cntrl= 66093 (0x0001022d), Param= 0 (0x00000000) AP_AIRSPEED_ON",
         "[C] Control: 66093  - 0          = AP_AIRSPEED_ON",
         "[C] Control: 66093  (0x0001022d) - 0          (0x00000000) = AP_AIRSPEED_ON"},
        {"  1705485 *** EVENT: Cntrl= 65707 (0x000100ab), Param= 10288 (0x00002830) COM_RADIO_SET",
         "[C] Control: 65707  - 10288      = COM_RADIO_SET",
         "[C] Control: 65707  (0x000100ab) - 10288      (0x00002830) = COM_RADIO_SET"},
        // No name: FSUIPC prints two spaces and the number.
        {" 13107922 *** EVENT: Cntrl= 85637 (0x00014e85), Param= 0 (0x00000000)  <85637>",
         "[C] Control: 85637  - 0          =  <85637>",
         "[C] Control: 85637  (0x00014e85) - 0          (0x00000000) =  <85637>"},
        {"217063921 *** EVENT: Cntrl= 66096 (0x00010230), Param= 0 (0x00000000) AP_MACH_ON <== "
         "triggered with another sim event",
         "[C] Control: 66096  - 0          = AP_MACH_ON <== triggered with another sim event",
         nullptr},
        // Another shape stays as it is.
        {"  500 *** EVENT: something else", "*** EVENT: something else", nullptr},
    };
    for (const auto& c : cases) {
        ConsoleLineOptions o;
        ConsoleLine l = processConsoleLine(c.raw, o, true);
        // Every "*** EVENT:" line is a ControlEvent milestone, even the shape that is left
        // unreformatted.
        EXPECT_EQ(l.milestone, Milestone::ControlEvent) << c.raw;
        EXPECT_EQ(l.text, c.brief) << c.raw;
        if (c.full) {
            o.fullControlLog = true;
            EXPECT_EQ(processConsoleLine(c.raw, o, true).text, c.full) << c.raw;
        }
    }
}

TEST(ConsoleLine, Milestones) {
    ConsoleLineOptions o = luaOn();
    // The start line is recognised whatever its case, since "Starting" here and "STARTING" in the
    // feed test both count.
    EXPECT_EQ(processConsoleLine("10 LUA.0: MERVO:: *** Starting MERVO ***", o, true).milestone,
              Milestone::FrameworkStarting);
    // The first read after opening the tail does not act on an old start line.
    EXPECT_EQ(processConsoleLine("10 LUA.0: MERVO:: *** STARTING MERVO ***", o, false).milestone,
              Milestone::None);
    EXPECT_EQ(
        processConsoleLine("10 *** LUA Error: cannot open : Invalid argument", o, true).milestone,
        Milestone::RestartFailed);
    EXPECT_EQ(processConsoleLine("10 LUA.1: MERVO:: [L] Ready to go, Captain!", o, true).milestone,
              Milestone::Ready);
    // Hidden lines do not act.
    EXPECT_EQ(
        processConsoleLine("10 LUA.1: MERVO:: Ready to go, Captain!", ConsoleLineOptions{}, true)
            .milestone,
        Milestone::None);
}

TEST(ConsoleLine, EightBitTextIsDecoded) {
    // Bytes that are not valid UTF-8 are converted, and the shown text is UTF-8.
    ConsoleLine l = processConsoleLine("   93 Product= Caf\xe9 Panel\xae", luaOn(), true);
    EXPECT_EQ(l.text, "Product= Caf\u00e9 Panel\u00ae");
}

// Prefix removal and the control-event columns count characters, so what is shown is whole
// UTF-8 whatever the log holds.
TEST(ConsoleLine, MultiByteCharactersAreNeverCut) {
    struct Case {
        const char* raw;
        const char* brief;
        const char* full;
    };
    // Each case puts multi-byte characters where a byte count would split one. The expected text
    // keeps whole characters and pads the columns by character count.
    const Case cases[] = {
        {"100 LUA.\xE2\x82\xAC\xE2\x82\xAC text", "text", nullptr},
        {"100 LUA.\x80\x80 text", "text", nullptr}, // the same in Windows-1252
        {"1 *** EVENT: Cntrl= 66093 (0x0001022d), Param=\xC3\xA9\xC3\xA9 (0x00000000) NAME",
         "[C] Control: 66093  - \xC3\xA9          = NAME",
         "[C] Control: 66093  (0x0001022d) - \xC3\xA9          (0x00000000) = NAME"},
        {"1 *** EVENT: Cntrl= \xC3\xA9 "
         "(0x\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9), "
         "Param= 1 "
         "(0x\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
         "\xE2\x82\xAC) N",
         "[C] Control: \xC3\xA9      - 1          = N",
         "[C] Control: \xC3\xA9      "
         "(0x\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9) - 1          "
         "(0x\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
         "\xE2\x82\xAC) = N"},
    };
    for (const auto& c : cases) {
        ConsoleLineOptions o = luaOn();
        const std::string brief = processConsoleLine(c.raw, o, true).text;
        EXPECT_EQ(brief, c.brief) << c.raw;
        // decode8bit leaves valid UTF-8 unchanged, so equality shows the output is well formed.
        EXPECT_EQ(text::decode8bit(brief), brief) << c.raw << ": not valid UTF-8";
        if (c.full) {
            o.fullControlLog = true;
            const std::string full = processConsoleLine(c.raw, o, true).text;
            EXPECT_EQ(full, c.full) << c.raw;
            EXPECT_EQ(text::decode8bit(full), full) << c.raw << ": not valid UTF-8";
        }
    }
}

TEST(ConsoleLine, ErrorWordFoundAtEveryPosition) {
    // The word, a near miss and the word split by a case change, at every offset and length.
    const char* words[] = {"error", "ERROR", "eRrOr", "errr", "eror", "rr", "erro", "failed"};
    for (const char* w : words) {
        for (int before = 0; before < 20; ++before) {
            // after takes the values 0, 5 and 10.
            for (int after = 0; after < 12; after += 5) {
                // The leading 'r's and trailing 'e's can form a match across the word's edges. The
                // expectation comes from a plain lowercase search, so any such match counts too.
                std::string text = std::string(static_cast<size_t>(before), 'r') + w +
                                   std::string(static_cast<size_t>(after), 'e');
                std::string lower = text;
                for (auto& c : lower)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                bool expected = lower.find("error") != std::string::npos ||
                                lower.find("failed") != std::string::npos;
                ConsoleLine l = processConsoleLine("x " + text, luaOn(), true);
                EXPECT_EQ(l.error, expected) << text;
            }
        }
    }
}
