/*
 * Tests helpers that need no open window: the picture-button look table, window heights from a
 * given input, RUN-IF slot choice and values, and the RTF reader. Each test feeds fixed inputs and
 * compares exact results. The RTF tests also feed malformed and very deeply nested input, which
 * must end without a crash, and check that every decoded text comes out as valid UTF-8.
 */
#include "app/rtf_text.h"
#include "app/window_rules.h"
#include "util/picture_look.h"
#include "util/text.h"

#include "support/native_path.h"

#include <gtest/gtest.h>

using namespace mervo;

// applyLook returns the picture suffix to show, or nothing, and may change the state it is given.
// For example, Hover on an enabled, unchosen button gives _hover.png, but a chosen one gives
// _dis.png. Choose on a disabled button changes nothing, while BlockHover gives _hover.png even
// when disabled.
TEST(PictureLook, OperationsFollowEnabledAndChosen) {
    struct Case {
        LookOp op;
        PictureButtonState before;
        const char* suffix; // nullptr: not applied
        PictureButtonState after;
    } cases[] = {
        {LookOp::Hover, {true, false}, "_hover.png", {true, false}},
        {LookOp::Hover, {true, true}, "_dis.png", {true, true}},
        {LookOp::Hover, {false, false}, nullptr, {false, false}},
        {LookOp::HoverOut, {true, true}, "_active.png", {true, true}},
        {LookOp::HoverOut, {true, false}, "_inact.png", {true, false}},
        {LookOp::Press, {true, false}, "_active.png", {true, false}},
        {LookOp::Release, {true, false}, "_hover.png", {true, false}},
        {LookOp::Enable, {false, false}, "_inact.png", {true, false}},
        {LookOp::Enable, {true, false}, nullptr, {true, false}},
        {LookOp::Disable, {true, true}, "_dis.png", {false, true}},
        {LookOp::Choose, {true, false}, "_active.png", {true, true}},
        {LookOp::Choose, {true, true}, nullptr, {true, true}},
        {LookOp::Choose, {false, false}, nullptr, {false, false}},
        {LookOp::Unchoose, {false, true}, "_inact.png", {false, false}},
        {LookOp::BlockHover, {false, false}, "_hover.png", {false, false}},
    };
    for (const auto& c : cases) {
        // A copy is needed because applyLook changes the state through its reference while the
        // case table stays const.
        PictureButtonState s = c.before;
        auto got = applyLook(c.op, s);
        // Several cases share one operation, so the trace names it in any failure message.
        SCOPED_TRACE(std::string(lookOpName(c.op)));
        if (c.suffix)
            EXPECT_EQ(got, std::optional<std::string>(c.suffix));
        else
            EXPECT_FALSE(got);
        EXPECT_EQ(s.enabled, c.after.enabled);
        EXPECT_EQ(s.chosen, c.after.chosen);
    }
    // The block number goes right after "mcp", whether or not more of the name follows; block 1
    // leaves the name unchanged.
    EXPECT_EQ(blockPictureName("efis_mcp_jump", 2), "efis_mcp2_jump");
    EXPECT_EQ(blockPictureName("user_mcp", 2), "user_mcp2");
    EXPECT_EQ(blockPictureName("efis_mcp", 1), "efis_mcp");
}

// An input of 700 keeps a height of 700 with a scroll range of 810, while 900 is cut to 846 with
// no scrolling. firstActivationHeight gives nothing for 1080 and 718 for 768.
TEST(WindowRules, Heights) {
    EXPECT_EQ(mainWindowHeight(700).height, 700);
    EXPECT_EQ(mainWindowHeight(700).scrollRange, 810);
    EXPECT_EQ(mainWindowHeight(900).height, 846);
    EXPECT_EQ(mainWindowHeight(900).scrollRange, 0);
    EXPECT_FALSE(firstActivationHeight(1080));
    ASSERT_TRUE(firstActivationHeight(768));
    EXPECT_EQ(firstActivationHeight(768)->height, 718);
}

TEST(WindowRules, RunIfSlots) {
    // Entry 2 names the program in upper case and still matches; entry 1 is empty and is the first
    // free slot.
    RunIfValues v{"READY,CLOSE,\"C:\\x\\weather.exe\"", "",
                  "CLOSE,\"C:\\Sim\\Modules\\MERVO.EXE\""};
    EXPECT_EQ(findProgramRunIf(v), 2); // case-insensitive
    EXPECT_EQ(freeRunIfSlot(v), 1);    // first empty one
    // Every slot holds another program, so there is no free slot until entry 5 names this program,
    // and that entry is then offered for reuse.
    RunIfValues full;
    full.fill("KILL,\"C:\\other.exe\"");
    EXPECT_FALSE(freeRunIfSlot(full));
    full[5] = "\"C:\\Sim\\Modules\\mervo.exe\"";
    EXPECT_EQ(freeRunIfSlot(full), 5); // one that already names the program
    using test::nativePath;
    // nativePath turns the paths into the platform's form, so the expected strings match on each
    // system.
    const std::string program = nativePath("/m/mervo.exe");
    // Each choice joins the folder with mervo.exe in quotes; RemainOpen adds no keyword, and the
    // others prefix CLOSE, KILL or REMOVE and a comma.
    EXPECT_EQ(runIfValue(RunIfChoice::Close, nativePath("/sim/Modules")),
              "CLOSE,\"" + nativePath("/sim/Modules/mervo.exe") + "\"");
    EXPECT_EQ(runIfValue(RunIfChoice::RemainOpen, nativePath("/m")), "\"" + program + "\"");
    EXPECT_EQ(runIfValue(RunIfChoice::Kill, nativePath("/m")), "KILL,\"" + program + "\"");
    EXPECT_EQ(runIfValue(RunIfChoice::Remove, nativePath("/m")), "REMOVE,\"" + program + "\"");
}

TEST(RtfText, ParagraphsBoldItalicAndSkippedTables) {
    // The font table, colour table and starred generator group are skipped, so none of their
    // contents appears in the runs.
    auto paras = readRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0;}"
                         "{\\*\\generator Writer;}Plain {\\b bold} \\i it\\i0 .\\par "
                         "caf\\'e9 \\u8364?\\par}");
    ASSERT_EQ(paras.size(), 2u);
    ASSERT_EQ(paras[0].size(), 5u); // "Plain ", "bold", " ", "it", "."
    EXPECT_EQ(paras[0][0].text, "Plain ");
    EXPECT_TRUE(paras[0][1].bold);
    EXPECT_EQ(paras[0][1].text, "bold");
    EXPECT_FALSE(paras[0][2].bold);
    EXPECT_TRUE(paras[0][3].italic);
    EXPECT_EQ(paras[0][3].text, "it");
    EXPECT_FALSE(paras[0][4].italic);
    EXPECT_EQ(paras[1][0].text, "caf\xC3\xA9 \xE2\x82\xAC");
    // Hostile input ends without a crash.
    EXPECT_NO_THROW(readRtf(std::string(5000, '{') + "\\'"));
    EXPECT_NO_THROW(readRtf("\\u-"));
}

// Nesting past what any document needs skips only the group that goes too deep: the text
// before and after it is read, its bold state does not leak out.
TEST(RtfText, AGroupNestedTooDeepIsSkippedAndReadingGoesOn) {
    // "kept" sits 1000 groups deep and is still read, but the bold group inside it goes too deep
    // and is skipped whole. The escaped brace inside it does not count as closing a group, so
    // skipping ends at its real closing brace.
    const std::string deep =
        std::string(999, '{') + "kept{\\b {{too deep \\} {x}}}}" + std::string(999, '}');
    const auto paras = readRtf("{\\rtf1 before " + deep + " after\\par next}");
    ASSERT_EQ(paras.size(), 2u);
    std::string first;
    for (const auto& run : paras[0]) {
        first += run.text;
        // A bold run holding "after" would mean the skipped group's \b had leaked out.
        EXPECT_FALSE(run.bold && run.text.find("after") != std::string::npos);
    }
    EXPECT_EQ(first, "before kept after");
    ASSERT_EQ(paras[1].size(), 1u);
    EXPECT_EQ(paras[1][0].text, "next");
}

// Flattens the reader's output to one string, with the text of all runs in a paragraph followed by
// '|', so paragraph breaks show in a single comparison.
std::string rtfPlainText(std::string_view rtf) {
    std::string out;
    for (const auto& para : readRtf(rtf)) {
        for (const auto& run : para)
            out += run.text;
        out += '|';
    }
    return out;
}

TEST(RtfText, EightBitTextFollowsTheCodePageAndUnicodeEscapesGiveValidUtf8) {
    struct Case {
        const char* what;
        std::string rtf;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"a raw byte is Windows-1252 by default", "{\\rtf1 a\xff\x80}", "a\xC3\xBF\xE2\x82\xAC|"},
        {"an escaped byte likewise", "{\\rtf1 \\'80}", "\xE2\x82\xAC|"},
        {"Cyrillic code page", "{\\rtf1\\ansi\\ansicpg1251 \\'c4\xe0}", "\xD0\x94\xD0\xB0|"},
        {"a double-byte character in two escapes", "{\\rtf1\\ansicpg932 \\'82\\'a0}",
         "\xE3\x81\x82|"},
        {"an unknown code page reads as Windows-1252", "{\\rtf1\\ansicpg99999 \\'e9}", "\xC3\xA9|"},
        {"\\u beyond 16 bits", "{\\rtf1 \\u6660660?}", "\xEF\xBF\xBD|"},
        {"\\u in its signed form", "{\\rtf1 \\u-4064?}", "\xEF\x80\xA0|"},
        {"a surrogate pair joins", "{\\rtf1 \\u-10179?\\u-8694?}", "\xF0\x9F\x98\x8A|"},
        {"a lone high surrogate", "{\\rtf1 \\u-10179?x}", "\xEF\xBF\xBDx|"},
        {"a lone high surrogate at the end", "{\\rtf1 \\u-10179?}", "\xEF\xBF\xBD|"},
        {"a lone low surrogate", "{\\rtf1 \\u-8694?y}", "\xEF\xBF\xBDy|"},
        {"two high surrogates", "{\\rtf1 \\u-10179?\\u-10179?\\u-8694?}",
         "\xEF\xBF\xBD\xF0\x9F\x98\x8A|"},
    };
    for (const Case& c : cases) {
        const std::string got = rtfPlainText(c.rtf);
        EXPECT_EQ(got, c.text) << c.what;
        // The result must come back unchanged through decode8bit, which checks that it is valid
        // UTF-8, including where lone or doubled surrogates become replacement characters.
        EXPECT_EQ(text::decode8bit(got), got) << c.what << ": not valid UTF-8";
    }
}
