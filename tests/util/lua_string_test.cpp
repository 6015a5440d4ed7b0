#include "hid/hid_config.h"
#include "modules/module_files.h"
#include "util/lua_string.h"

#include "support/real_lua.h"

#include <gtest/gtest.h>

using namespace mervo;
using namespace std::string_literals;

namespace {

// Values that have broken framework files: quotes and backslashes ending a string, line
// breaks and control characters, the marks the tolerant readers look for, non-ASCII text.
struct Hostile {
    std::string value;
    // Bytes outside 7-bit ASCII become "?" once per character, so a two-byte and a three-byte
    // character each turn into a single "?".
    std::string seen; // what Lua and our reader must see: the 7-bit form
};
const std::vector<Hostile>& hostileValues() {
    static const std::vector<Hostile> v = {
        {"Keys: \\", "Keys: \\"},
        {"SN\"12\\", "SN\"12\\"},
        {"a\rb\nc\r\nd\te", "a\rb\nc\r\nd\te"},
        {"nul\0inside"s, "nul\0inside"s},
        {"\0"s + "12", "\0"s + "12"}, // a digit after a control character
        {"\x01\x1b\x1f\x7f", "\x01\x1b\x1f\x7f"},
        {"]] [[x]] [=[", "]] [[x]] [=["},
        {"Light #1 {} --[[", "Light #1 {} --[["},
        {"'single' \\z \\x41", "'single' \\z \\x41"},
        {"Caf\xc3\xa9 \xe2\x82\xac", "Caf? ?"},
        {"", ""},
    };
    return v;
}

} // namespace

TEST(LuaString, RealLuaSeesExactlyWhatWasQuotedAndOurReaderAgrees) {
    for (const auto& h : hostileValues()) {
        const std::string literal = lua::quote(h.value);
        for (char c : literal)
            EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 &&
                        static_cast<unsigned char>(c) < 0x7F)
                << "7-bit, one line: " << literal;
        test::RealLua lua;
        // CRLF breaks and a second assignment follow the literal, so a literal that let the string
        // run on would break the chunk or swallow y = 1.
        ASSERT_EQ(lua.run("x = " + literal + "\r\ny = 1\r\n"), "") << literal;
        EXPECT_EQ(lua.string({"x"}), h.seen) << literal;
        EXPECT_EQ(lua.integer({"y"}), 1) << "nothing after the value was swallowed: " << literal;
        size_t end = 0;
        // readString must stop exactly after the closing quote and report that position through
        // end.
        EXPECT_EQ(lua::readString(literal, 0, &end), h.seen) << literal;
        EXPECT_EQ(end, literal.size());
        EXPECT_EQ(lua::valueText(literal), h.seen) << literal;
    }
}

TEST(LuaString, CommentsCannotEndEarly) {
    // CR, LF, the control byte and the two-byte character each become "?", so os.exit stays inside
    // the comment and x = 2 runs on the next line.
    const std::string comment = "-- " + lua::commentText("name\r\nos.exit(1) \x01 \xc3\xa9");
    EXPECT_EQ(comment, "-- name??os.exit(1) ? ?");
    test::RealLua lua;
    EXPECT_EQ(lua.run(comment + "\r\nx = 2"), "");
    EXPECT_EQ(lua.integer({"x"}), 2);
}

TEST(LuaString, ReaderTakesEveryLuaEscape) {
    struct Case {
        std::string literal;
        std::optional<std::string> value;
    };
    const std::vector<Case> cases = {
        {R"("\a\b\f\n\r\t\v\\\"\'")", "\a\b\f\n\r\t\v\\\"'"},
        {R"('say "hi"')", "say \"hi\""},         // single quotes
        {R"("\x41\65\066\u{48}")", "AABH"},      // hex, decimal, code point
        {R"("\u{E9}\233")", "\xc3\xa9\xc3\xa9"}, // both as the character é
        {"\"a\\z  \r\n  b\"", "ab"},             // \z skips blanks and line breaks
        {"\"a\\\r\nb\"", "a\nb"},                // an escaped line break
        {R"("unfinished)", std::nullopt},
        {"\"line\nbreak\"", std::nullopt},
        {R"("\q")", std::nullopt},
        {R"("\256")", std::nullopt},
        {R"("\xG1")", std::nullopt},
        {R"("\u{110000}")", "?"},
        {R"("trailing\)", std::nullopt},
        {"no quote", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lua::readString(c.literal), c.value) << c.literal;
        test::RealLua lua;
        // Lua agrees on what loads (its \u{110000} is a valid escape we show as "?").
        if (c.literal != R"("\u{110000}")") {
            EXPECT_EQ(lua.run("x = " + c.literal).empty(), c.value.has_value()) << c.literal;
        }
    }
}

TEST(LuaString, ValueTextKeepsTheTolerantRulesForAnythingButAWholeLiteral) {
    EXPECT_EQ(lua::valueText(" \"Gear_toggle\" "), "Gear_toggle");
    // A whole literal ends at its closing quote, so the trailing semicolon and comment are
    // dropped.
    EXPECT_EQ(lua::valueText("\"a\\\"b\"; -- note"), "a\"b");
    EXPECT_EQ(lua::valueText("5"), "5");
    EXPECT_EQ(lua::valueText("nil"), "nil");
    // Damaged literals of older files: every double quote removed, as before.
    EXPECT_EQ(lua::valueText(R"("SN"12\")"), "SN12\\");
    EXPECT_EQ(lua::valueText(R"("Keys:_\")"), "Keys:_\\");
}

TEST(LuaString, AssignmentShape) {
    // Quoted keys keep their text without quotes and numeric keys their digits. keyQuoted tells
    // them apart, and rhs keeps the raw right-hand side.
    auto a = lua::parseAssignment(R"(JSTK2rl["06A307620"][5]="Keys:_Shift+#")");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->name, "JSTK2rl");
    ASSERT_EQ(a->keyCount, 2u);
    EXPECT_EQ(a->keys[0], "06A307620");
    EXPECT_EQ(a->keys[1], "5");
    EXPECT_TRUE(a->keyQuoted[0]);
    EXPECT_FALSE(a->keyQuoted[1]);
    EXPECT_EQ(a->rhs, "\"Keys:_Shift+#\"");

    // Blanks around brackets and the equals sign are allowed. An escaped quote and a bracket
    // inside a quoted key do not end it.
    a = lua::parseAssignment(" JSTK [ \"A\\\"]\" ] [ 3 ] = nil ");
    ASSERT_TRUE(a);
    ASSERT_EQ(a->keyCount, 2u);
    EXPECT_EQ(a->keys[0], "A\"]");
    EXPECT_EQ(a->keys[1], "3");
    EXPECT_EQ(a->rhs, "nil");

    a = lua::parseAssignment("simfolder=\"x\"");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->keyCount, 0u);

    // Refused: a comment line, an empty line, no equals sign, a comparison, a name starting with a
    // digit, an unquoted non-numeric key, an unclosed key, dotted access and four keys.
    for (const char* notOne :
         {"-- ## X52 ## (06A307620) ## {SN#1} ############", "", "garbage without equals",
          "J[1]==2", "1x=2", "JSTK[x]=1", "JSTK[\"open=1", "x.y=1", "J[1][2][3][4]=1"})
        EXPECT_FALSE(lua::parseAssignment(notOne)) << notOne;
}

TEST(LuaString, HoldingFilesAreLuaTheFrameworkCanRun) {
    // Each holding file runs as one chunk in a fresh state.
    for (const char* text :
         {hid::HidConfig::kHidHoldingFile, kUserConfigHoldingFile, kUserFunctionsHoldingFile}) {
        test::RealLua lua;
        EXPECT_EQ(lua.run(text), "") << text;
    }
}
