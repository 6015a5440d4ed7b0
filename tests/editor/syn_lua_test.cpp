#include "editor/syn_lua.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

using namespace mervo;

namespace {

struct Tok {
    std::u16string text;
    int kind;
    bool operator==(const Tok&) const = default;
};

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
    EXPECT_EQ(
        tokens(h, u"if ipc.readUB(0x1F) ~= 'a' then x=\"b\" end"),
        (std::vector<Tok>{
            {u"if", K::Structure},  {u" ", K::Space},      {u"ipc.readUB", K::FrameworkCall},
            {u"(", K::Operator},    {u"0x1", K::Number}, // upper-case hex digits are not a number's
            {u"F", K::Identifier},  {u")", K::Operator},   {u" ", K::Space},
            {u"~", K::Operator},    {u"=", K::Operator},   {u" ", K::Space},
            {u"'a'", K::String},    {u" ", K::Space},      {u"then", K::Structure},
            {u" ", K::Space},       {u"x", K::Identifier}, {u"=", K::Operator},
            {u"\"b\"", K::String2}, {u" ", K::Space},      {u"end", K::Structure}}));
    EXPECT_EQ(tokens(h, u"a - 1.5e#"), (std::vector<Tok>{{u"a", K::Identifier},
                                                         {u" ", K::Space},
                                                         {u"-", K::Operator},
                                                         {u" ", K::Space},
                                                         {u"1.5e", K::Number},
                                                         {u"#", K::Symbol}}));
}

TEST(TSynLua, LineCommentEndsAtTheFirstBraceOrTheLineEnd) {
    TSynLua h;
    EXPECT_EQ(tokens(h, u"-- note } x = 1"), (std::vector<Tok>{{u"-- note }", K::Comment},
                                                               {u" ", K::Space},
                                                               {u"x", K::Identifier},
                                                               {u" ", K::Space},
                                                               {u"=", K::Operator},
                                                               {u" ", K::Space},
                                                               {u"1", K::Number}}));
    EXPECT_EQ(tokens(h, u"x -- 'not a string'"),
              (std::vector<Tok>{
                  {u"x", K::Identifier}, {u" ", K::Space}, {u"-- 'not a string'", K::Comment}}));
    // A line comment, like an open string, does not go on in the next line.
    EXPECT_EQ(h.rangeForNextLine(), TSynLua::Normal);
    tokens(h, u"s = 'open");
    EXPECT_EQ(h.rangeForNextLine(), TSynLua::Normal);
}

TEST(TSynLua, DashBracketIsNoComment) {
    TSynLua h;
    EXPECT_EQ(
        tokens(h, u"--[x"),
        (std::vector<Tok>{
            {u"-", K::Identifier}, {u"-", K::Operator}, {u"[", K::Symbol}, {u"x", K::Identifier}}));
}

TEST(TSynLua, MultiLineCommentCarriesOverLines) {
    TSynLua h;
    EXPECT_EQ(
        tokens(h, u"y --[[ a"),
        (std::vector<Tok>{{u"y", K::Identifier}, {u" ", K::Space}, {u"--[[ a", K::CommentMulti}}));
    EXPECT_EQ(h.rangeForNextLine(), TSynLua::InCommentMulti);

    h.setRange(h.rangeForNextLine());
    EXPECT_EQ(tokens(h, u"middle 'x"), (std::vector<Tok>{{u"middle 'x", K::CommentMulti}}));
    EXPECT_EQ(h.rangeForNextLine(), TSynLua::InCommentMulti);

    h.setRange(h.rangeForNextLine());
    EXPECT_EQ(tokens(h, u"b --]] z\r\n"), (std::vector<Tok>{{u"b --]]", K::CommentMulti},
                                                            {u" ", K::Space},
                                                            {u"z", K::Identifier},
                                                            {u"\r\n", K::Space}}));
    EXPECT_EQ(h.rangeForNextLine(), TSynLua::Normal);

    // Opened and closed on one line.
    h.resetRange();
    EXPECT_EQ(tokens(h, u"--[[c--]]1"),
              (std::vector<Tok>{{u"--[[c--]]", K::CommentMulti}, {u"1", K::Number}}));
}

TEST(TSynLua, AttributesAndDescription) {
    TSynLua h;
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
    EXPECT_EQ(list.size(), 209u);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](std::string a, std::string b) {
        std::transform(a.begin(), a.end(), a.begin(), ::tolower);
        std::transform(b.begin(), b.end(), b.begin(), ::tolower);
        return a < b;
    }));
    EXPECT_NE(words.find(",ipc.readLvar,"), std::string::npos); // written as listed
    EXPECT_EQ(h.getLanguageName(), "Lua");
    EXPECT_EQ(h.getDefaultFilter(), "Lua files (*.lua)|*.lua");
}
