/*
 * Drives the TSynLua highlighter one token at a time and compares each token's text and kind with
 * Lua's lexical rules and the framework's word lists. A line is read by setLine, then getToken and
 * getTokenKind, stepping with next until getEol. The range decides how a line starts. Single-line
 * cases call resetRange first and expect rangeForNextLine to be Normal afterwards. Multi-line
 * cases pass rangeForNextLine into setRange before each following line, which is how open long
 * comments, long strings and continued strings carry over. The attribute and keyword tests check
 * the tables behind the kinds.
 */
#include "editor/syn_lua.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace mervo;

namespace {

// The defaulted equality lets a whole token list be compared in one EXPECT_EQ.
struct Tok {
    std::u16string text;
    int kind;
    bool operator==(const Tok&) const = default;
};

// Reads one line from whatever range the highlighter already holds. The callers set that range,
// since one TSynLua serves every case.
std::vector<Tok> tokens(TSynLua& h, std::u16string_view line) {
    std::vector<Tok> out;
    h.setLine(line, 0);
    for (; !h.getEol(); h.next())
        out.push_back({std::u16string(h.getToken()), h.getTokenKind()});
    return out;
}

using K = TSynLua::Kind;

} // namespace

TEST(TSynLua, WordListsMatchWholeIdentifiersIgnoringCase) {
    struct Case {
        std::u16string word;
        int kind;
    };
    // Matching ignores case and takes whole words, a dotted name counting as one word:
    // "ipc.readub2" and "DspShow2" fall back to Identifier, and "ipc" alone is in no list.
    const Case cases[] = {
        {u"IPC.READUB", K::FrameworkCall},
        {u"ipc.readub2", K::Identifier},
        {u"logic.xor", K::FrameworkCall},
        {u"string.format", K::LibraryCall},
        {u"Math.Pi", K::LibraryCall},
        {u"FUNCTION", K::Structure},
        {u"foreachi", K::Structure},
        {u"Mervo", K::ReservedWord},
        {u"dspshow", K::DisplayFunction},
        {u"DspShow2", K::Identifier},
        {u"ipc", K::Identifier},
        {u"_t", K::Identifier},
        {u"com.testhidbutton", K::FrameworkCall},
    };
    TSynLua h;
    for (const auto& c : cases)
        EXPECT_EQ(tokens(h, c.word), (std::vector<Tok>{{c.word, c.kind}}))
            << std::string(c.word.begin(), c.word.end());
}

TEST(TSynLua, OneLineOfCode) {
    TSynLua h;
    // "~=" comes as two Operator tokens. A dotted call keeps its own case in one token. Single
    // quotes give String and double quotes give String2.
    EXPECT_EQ(tokens(h, u"if ipc.readUB(0x1F) ~= 'a' then x=\"b\" end"),
              (std::vector<Tok>{{u"if", K::Structure},
                                {u" ", K::Space},
                                {u"ipc.readUB", K::FrameworkCall},
                                {u"(", K::Operator},
                                {u"0x1F", K::Number},
                                {u")", K::Operator},
                                {u" ", K::Space},
                                {u"~", K::Operator},
                                {u"=", K::Operator},
                                {u" ", K::Space},
                                {u"'a'", K::String},
                                {u" ", K::Space},
                                {u"then", K::Structure},
                                {u" ", K::Space},
                                {u"x", K::Identifier},
                                {u"=", K::Operator},
                                {u"\"b\"", K::String2},
                                {u" ", K::Space},
                                {u"end", K::Structure}}));
}

// One line each, as Lua 5.4 reads it; the colours and word lists stay the framework's.
TEST(TSynLua, TokensFollowLuasLexicalRules) {
    struct Case {
        std::u16string line;
        std::vector<Tok> tokens;
    };
    // Outside a long bracket, "[" and "]" are Symbols even when "=" follows, as in "t[=1". A
    // comment opener that is no valid long bracket, such as "--[=x", makes a line comment. A
    // numeral is taken greedily, so "1.5e" stays one Number before "#".
    const Case cases[] = {
        // Line comments run to the line's end, whatever follows "--".
        {u"-- note } x = 1", {{u"-- note } x = 1", K::Comment}}},
        {u"--[ note", {{u"--[ note", K::Comment}}},
        {u"--[x", {{u"--[x", K::Comment}}},
        {u"--[=x]] y", {{u"--[=x]] y", K::Comment}}},
        {u"x -- 'not a string'",
         {{u"x", K::Identifier}, {u" ", K::Space}, {u"-- 'not a string'", K::Comment}}},
        // Block comments close with "]]" of their own level.
        {u"--[[c]]1", {{u"--[[c]]", K::CommentMulti}, {u"1", K::Number}}},
        {u"--[[c--]]1", {{u"--[[c--]]", K::CommentMulti}, {u"1", K::Number}}},
        {u"--[==[ a ]] ]=] ]==] y",
         {{u"--[==[ a ]] ]=] ]==]", K::CommentMulti}, {u" ", K::Space}, {u"y", K::Identifier}}},
        // Long strings, "--" inside them included.
        {u"s = [[a -- b]] .. t",
         {{u"s", K::Identifier},
          {u" ", K::Space},
          {u"=", K::Operator},
          {u" ", K::Space},
          {u"[[a -- b]]", K::String},
          {u" ", K::Space},
          {u".", K::Symbol},
          {u".", K::Symbol},
          {u" ", K::Space},
          {u"t", K::Identifier}}},
        {u"[=[ ]] ]=]x", {{u"[=[ ]] ]=]", K::String}, {u"x", K::Identifier}}},
        {u"t[i]",
         {{u"t", K::Identifier}, {u"[", K::Symbol}, {u"i", K::Identifier}, {u"]", K::Symbol}}},
        {u"t[=1",
         {{u"t", K::Identifier}, {u"[", K::Symbol}, {u"=", K::Operator}, {u"1", K::Number}}},
        // Escapes: a quote or a backslash after "\" does not end the string.
        {u"\"a\\\"b\" x", {{u"\"a\\\"b\"", K::String2}, {u" ", K::Space}, {u"x", K::Identifier}}},
        {u"'it\\'s' x", {{u"'it\\'s'", K::String}, {u" ", K::Space}, {u"x", K::Identifier}}},
        {u"\"\\\\\" x", {{u"\"\\\\\"", K::String2}, {u" ", K::Space}, {u"x", K::Identifier}}},
        {u"\"a\\z  b\"", {{u"\"a\\z  b\"", K::String2}}},
        {u"'open", {{u"'open", K::String}}},
        // Every keyword.
        {u"goto nil", {{u"goto", K::Structure}, {u" ", K::Space}, {u"nil", K::Structure}}},
        // Numerals whole: hex, exponents, fractions, hex floats.
        {u"0xFF", {{u"0xFF", K::Number}}},
        {u"2E-3", {{u"2E-3", K::Number}}},
        {u"1e+10", {{u"1e+10", K::Number}}},
        {u".5", {{u".5", K::Number}}},
        {u"0x1.8p3", {{u"0x1.8p3", K::Number}}},
        {u"0XaBp-2", {{u"0XaBp-2", K::Number}}},
        {u"3-1", {{u"3", K::Number}, {u"-", K::Operator}, {u"1", K::Number}}},
        {u"a - 1.5e#",
         {{u"a", K::Identifier},
          {u" ", K::Space},
          {u"-", K::Operator},
          {u" ", K::Space},
          {u"1.5e", K::Number},
          {u"#", K::Symbol}}},
        // Dotted names are one word for the lists; ".." is no part of a name.
        {u"a..b",
         {{u"a", K::Identifier}, {u".", K::Symbol}, {u".", K::Symbol}, {u"b", K::Identifier}}},
        {u"math.floor(x)",
         {{u"math.floor", K::LibraryCall},
          {u"(", K::Operator},
          {u"x", K::Identifier},
          {u")", K::Operator}}},
    };
    TSynLua h;
    for (const auto& c : cases) {
        // The highlighter is shared, so each case starts from a reset range.
        h.resetRange();
        EXPECT_EQ(tokens(h, c.line), c.tokens) << std::string(c.line.begin(), c.line.end());
        // Ending in Normal shows that nothing opened on the line is left open, the unterminated
        // "'open" included.
        EXPECT_EQ(h.rangeForNextLine(), TSynLua::Normal)
            << std::string(c.line.begin(), c.line.end());
    }
}

// Several lines, each started in the range the one before it left.
TEST(TSynLua, LongBracketsAndContinuedStringsCarryOverLines) {
    struct Case {
        std::vector<std::u16string> lines;
        std::vector<std::vector<Tok>> tokens;
    };
    // An unclosed quote without a trailing backslash, or "[[" inside a line comment, ends with its
    // line. A "\r\n" at a line's end is a Space token.
    const Case cases[] = {
        // The Lua way of closing: "]]" ends the comment, and the code after it is code.
        {{u"--[[ a", u"middle 'x", u"b ]] z"},
         {{{u"--[[ a", K::CommentMulti}},
          {{u"middle 'x", K::CommentMulti}},
          {{u"b ]]", K::CommentMulti}, {u" ", K::Space}, {u"z", K::Identifier}}}},
        {{u"y --[[ a", u"b --]] z\r\n"},
         {{{u"y", K::Identifier}, {u" ", K::Space}, {u"--[[ a", K::CommentMulti}},
          {{u"b --]]", K::CommentMulti},
           {u" ", K::Space},
           {u"z", K::Identifier},
           {u"\r\n", K::Space}}}},
        // A level holds until its own close.
        {{u"--[==[", u"]] ]=]", u"]==] x"},
         {{{u"--[==[", K::CommentMulti}},
          {{u"]] ]=]", K::CommentMulti}},
          {{u"]==]", K::CommentMulti}, {u" ", K::Space}, {u"x", K::Identifier}}}},
        {{u"s = [[one -- two", u"three]] end"},
         {{{u"s", K::Identifier},
           {u" ", K::Space},
           {u"=", K::Operator},
           {u" ", K::Space},
           {u"[[one -- two", K::String}},
          {{u"three]]", K::String}, {u" ", K::Space}, {u"end", K::Structure}}}},
        // "\" or "\z" at the line's end continues a string; anything else ends it.
        {{u"s = \"a\\", u"b\" x"},
         {{{u"s", K::Identifier},
           {u" ", K::Space},
           {u"=", K::Operator},
           {u" ", K::Space},
           {u"\"a\\", K::String2}},
          {{u"b\"", K::String2}, {u" ", K::Space}, {u"x", K::Identifier}}}},
        {{u"'a\\z  ", u"  b' x"},
         {{{u"'a\\z  ", K::String}},
          {{u"  b'", K::String}, {u" ", K::Space}, {u"x", K::Identifier}}}},
        {{u"'open", u"x"}, {{{u"'open", K::String}}, {{u"x", K::Identifier}}}},
        {{u"-- a [[", u"x"}, {{{u"-- a [[", K::Comment}}, {{u"x", K::Identifier}}}},
    };
    TSynLua h;
    for (const auto& c : cases) {
        h.resetRange();
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(tokens(h, c.lines[i]), c.tokens[i])
                << std::string(c.lines[i].begin(), c.lines[i].end());
            // Each next line starts in the range this one left, the way text is coloured line
            // after line.
            h.setRange(h.rangeForNextLine());
        }
        // Every case closes whatever it opened by its last line.
        EXPECT_EQ(h.rangeForNextLine(), TSynLua::Normal);
    }
}

TEST(TSynLua, AttributesAndDescription) {
    TSynLua h;
    // Attributes are looked up by kind: Symbol shares Identifier's, EndOfLine has none, and
    // numbers have red 250. The Comment role has no default although a Comments attribute exists,
    // and the Keyword role gives ReservedWord.
    const SynAttribute* a = TSynLua::attributeOf(K::Comment);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name, "Comments");
    EXPECT_TRUE(a->italic);
    EXPECT_EQ(TSynLua::attributeOf(K::Number)->colour.r, 250);
    EXPECT_EQ(TSynLua::attributeOf(K::Symbol), TSynLua::attributeOf(K::Identifier));
    EXPECT_EQ(TSynLua::attributeOf(K::EndOfLine), nullptr);
    EXPECT_EQ(h.getDefaultAttribute(SynRole::Comment), nullptr);
    EXPECT_EQ(h.getDefaultAttribute(SynRole::String)->name, "String");
    EXPECT_EQ(h.getDefaultAttribute(SynRole::Keyword)->name, "ReservedWord");

    const std::string words = h.getKeyWords();
    std::vector<std::string> list;
    std::stringstream in(words);
    for (std::string w; std::getline(in, w, ',');)
        list.push_back(w);
    EXPECT_EQ(list.size(), 211u); // every Lua keyword among them
    // The lambda lowers copies taken by value, so the list must be sorted ignoring case while
    // keeping each word's spelling.
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](std::string a, std::string b) {
        std::transform(a.begin(), a.end(), a.begin(), ::tolower);
        std::transform(b.begin(), b.end(), b.begin(), ::tolower);
        return a < b;
    }));
    // The commas on both sides show ipc.readLvar is a whole entry, neither first nor last.
    EXPECT_NE(words.find(",ipc.readLvar,"), std::string::npos); // written as listed
    EXPECT_EQ(h.getLanguageName(), "Lua");
    // The filter pairs a description with its pattern, joined by "|".
    EXPECT_EQ(h.getDefaultFilter(), "Lua files (*.lua)|*.lua");
}
