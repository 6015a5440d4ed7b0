/*
 * Exercises the catalogue scanner on Lua text: function lines become captions, comment markers
 * build sections and separators, and library files get a "LIB: " caption from their first line.
 */
#include "modules/catalogue.h"

#include <gtest/gtest.h>

using namespace mervo;
using Kind = CatalogueEntry::Kind;

TEST(Catalogue, FunctionCaptions) {
    struct Case {
        const char* line;
        const char* caption;
    } cases[] = {
        {"function AP_HDG_inc ()", "AP HDG inc"},
        {"function Foo()", "Foo"},
        {"function Foo ()", "Foo"},
        {"function Foo(a, b)", "Foo(a, b)"},
        {"function Set_Alt (x)", "Set Alt (x)"},
        {"function Knob_turn (a, b, c)", "Knob turn"},
        {"  FUNCTION Upper_case ()  ", "Upper case"},
        {"functional = true", "al = true"},
    };
    // The cases show the rules. Underscores read as spaces. A list written without a space stays
    // whatever it holds. After a space, an empty or three-argument list is dropped and "(x)" is
    // kept. The keyword is matched in any case after trimming, but only as a prefix, so
    // "functional" leaves "al = true".
    for (const auto& c : cases)
        EXPECT_EQ(functionCaption(c.line), c.caption) << c.line;
}

TEST(Catalogue, StructureMarkersAndBlockComments) {
    const char* text = "--[[ header\r\n"
                       "function Hidden_one ()\r\n"
                       "-- ## Not a section\r\n"
                       "still inside\r\n"
                       "--]]\r\n"
                       "function Root_fn ()\r\n"
                       "local function Helper ()\r\n"
                       "-- $$ Root separator\r\n"
                       "-- ## Auto-pilot ##\r\n"
                       "  function AP_on ()\r\n"
                       "--$$ Lights\r\n"
                       "function Lights_off ()\r\n"
                       "--[[ one-line comment --]]\r\n"
                       "function After_comment ()\r\n"
                       "--## Radios\n"
                       "function COM_swap ()\n"
                       "-- # not a marker\n"
                       "--$$no space is no separator\n";
    // Nothing between "--[[" and "--]]" is scanned, even on one line. "local function" is not
    // listed. "-- #" and "--$$" without a following space mark nothing. Both line endings are
    // read.
    Catalogue cat = scanCatalogue(text);
    ASSERT_EQ(cat.entries.size(), 4u);
    EXPECT_EQ(cat.entries[0].kind, Kind::Function);
    EXPECT_EQ(cat.entries[0].caption, "Root fn");
    EXPECT_EQ(cat.entries[1].kind, Kind::Separator);
    ASSERT_EQ(cat.entries[2].kind, Kind::Section);
    EXPECT_EQ(cat.entries[2].caption, "Autopilot");
    // A section holds every entry up to the next section, separators included, and "Auto-pilot ##"
    // loses its hyphen and trailing hashes.
    ASSERT_EQ(cat.entries[2].children.size(), 4u);
    EXPECT_EQ(cat.entries[2].children[0].caption, "AP on");
    EXPECT_EQ(cat.entries[2].children[1].kind, Kind::Separator);
    EXPECT_EQ(cat.entries[2].children[2].caption, "Lights off");
    EXPECT_EQ(cat.entries[2].children[3].caption, "After comment");
    EXPECT_EQ(cat.entries[3].caption, "Radios");
    ASSERT_EQ(cat.entries[3].children.size(), 1u);
    // Root fn, AP on, Lights off, After comment and COM swap make five: functions inside sections
    // count, separators and sections do not.
    EXPECT_EQ(cat.functionCount(), 5u);
}

TEST(Catalogue, LibraryCaptions) {
    struct Case {
        const char* file;
        const char* first;
        const char* caption;
    } cases[] = {
        {"lib-user.lua", "-- User functions", "LIB: User functions"},
        {"lib-engine.lua", "--Engine", "LIB: --Engine"},
        {"lib-cockpit.lua", "", "LIB: Cockpit"},
        {"LIB-radios.LUA", "local x = 1", "LIB: Radios"},
        {"lib-long.lua", "-- A very long description of the library", "LIB: A very long descript"},
        {"lib-x.lua", "   -- Padded   ", "LIB: Padded"},
        // Twenty characters, never half of one.
        {"lib-fr.lua",
         "-- "
         "a\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
         "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9",
         "LIB: "
         "a\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
         "\u00e9\u00e9\u00e9\u00e9\u00e9"},
    };
    // After "-- " the first line is trimmed and cut to twenty characters, while "--Engine" is kept
    // whole. An empty or non-comment first line falls back to the file name after "lib-",
    // capitalised, with the extension dropped in any case. The last case is "a" and nineteen
    // two-byte é characters.
    for (const auto& c : cases)
        EXPECT_EQ(libraryCaption(c.file, c.first), c.caption) << c.file;
}
