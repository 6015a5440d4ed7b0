#include "util/atomic_file.h"
#include "util/text.h"
#include "util/text_encoding.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace mervo;

TEST(Text, Decode8bitKeepsUtf8AndReadsOtherBytesAsCp1252) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"}, // valid UTF-8 stays
        {"caf\xE9", "caf\xC3\xA9"},     // cp1252 e-acute
        {"\x80 \x93x\x94", "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D"},
        {"\xC3", "\xC3\x83"},             // truncated sequence
        {"\xC0\xAF", "\xC3\x80\xC2\xAF"}, // overlong form is not UTF-8
        {"\x81", "\xC2\x81"},             // undefined byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::decode8bit(c.in), c.out) << c.in;
}

TEST(Text, AsciiAndCp1252Conversions) {
    EXPECT_EQ(text::toAscii("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80!"), "caf? ? ?!");
    EXPECT_EQ(text::utf8ToCp1252("caf\xC3\xA9 \xE2\x82\xAC \xE2\x98\x83"), "caf\xE9 \x80 ?");
    EXPECT_EQ(text::cp1252ToUtf8("\xE9\x80"), "\xC3\xA9\xE2\x82\xAC");
}

TEST(Text, EveryCp1252ByteSurvivesTheRoundTrip) {
    // The five bytes the code page leaves undefined read as C1 controls and must write back
    // as themselves, or a user's value changes on the first save.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(text::utf8ToCp1252(text::cp1252ToUtf8(all)), all);
    EXPECT_EQ(text::utf8ToCp1252("\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"),
              "\x81\x8D\x8F\x90\x9D");
}

TEST(Text, WhatWindows1252HoldsAndWhatIsUtf8) {
    EXPECT_EQ(text::firstNonCp1252("caf\xC3\xA9 90\xC2\xB0 \xE2\x82\xAC \xC2\x81"),
              std::string::npos);
    EXPECT_EQ(text::firstNonCp1252("a\xC3\xA9 \xE2\x86\x92 \xE2\x98\x83"), size_t(4)); // the arrow
    EXPECT_EQ(text::firstNonCp1252("\xF0\x9F\x98\x80"), size_t(0));
    EXPECT_EQ(text::firstNonCp1252("caf\xE9"), std::string::npos); // a byte read as Windows-1252

    EXPECT_TRUE(text::isValidUtf8(""));
    EXPECT_TRUE(text::isValidUtf8("plain"));
    EXPECT_TRUE(text::isValidUtf8("caf\xC3\xA9 \xF0\x9F\x98\x80"));
    EXPECT_FALSE(text::isValidUtf8("caf\xE9"));
    EXPECT_FALSE(text::isValidUtf8("\xC3"));         // cut short
    EXPECT_FALSE(text::isValidUtf8("\xC0\xAF"));     // overlong
    EXPECT_FALSE(text::isValidUtf8("\xED\xA0\x80")); // a surrogate
}

TEST(Text, SplitLinesHandlesEveryLineEnd) {
    EXPECT_EQ(text::splitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(text::splitLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
    EXPECT_TRUE(text::splitLines("").empty());
    EXPECT_EQ(text::joinCrLf({"a", "b"}), "a\r\nb\r\n");
    EXPECT_EQ(text::trim(" \t\x01x y\r\n "), "x y");
}

TEST(AtomicFile, ReplacesAndLeavesNoTemporaries) {
    test::TempDir dir;
    auto f = dir / "config.lua";
    ASSERT_TRUE(writeFileAtomic(f, "old"));
    ASSERT_TRUE(text::writeAsciiLines(f, {"x = \"\xC3\xA9\"", "y"}));
    EXPECT_EQ(*text::readFileBytes(f), "x = \"?\"\r\ny\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(AtomicFile, FailureKeepsTheOldFile) {
    test::TempDir dir;
    auto f = dir / "keep.txt";
    ASSERT_TRUE(writeFileAtomic(f, "old"));
    std::string error;
    EXPECT_FALSE(writeFileAtomic(dir / "missing" / "x.txt", "new", &error));
    EXPECT_FALSE(error.empty());
    // A folder in the way of the rename: the write fails, the folder and the old file stay.
    std::filesystem::create_directories(dir / "busy" / "inner");
    EXPECT_FALSE(writeFileAtomic(dir / "busy", "new"));
    EXPECT_EQ(*text::readFileBytes(f), "old");
}

TEST(Text, Utf16RoundTrip) {
    std::string s = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    std::u16string w = text::utf8ToUtf16(s);
    EXPECT_EQ(w.size(), 5u); // the emoji takes a surrogate pair
    EXPECT_EQ(text::utf16ToUtf8(w), s);
    EXPECT_EQ(text::utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "?");
    EXPECT_EQ(text::utf8ToUtf16("\xE9"), u"\u00E9"); // not UTF-8: read as Windows-1252
}
