#include "editor/editor_rules.h"

#include "state/current_module.h"

#include <gtest/gtest.h>

using namespace mervo;

TEST(EditorRules, TabCaptionOfAModuleActionFileIsTheModuleName) {
    EXPECT_EQ(editorTabCaption("/x/mervo/aircrafts/B737/actions.lua"), "B737");
    EXPECT_TRUE(isModuleActionsFile("/x/mervo/aircrafts/B737/actions.lua"));
    EXPECT_EQ(editorTabCaption("/x/mervo/aircrafts/B737/user.lua"), "user.lua");
    EXPECT_EQ(editorTabCaption("/x/B737/Actions.lua"), "Actions.lua");
    EXPECT_FALSE(isModuleActionsFile("/x/B737/Actions.lua"));
}

TEST(EditorRules, FunctionsListHeadersAndFunctions) {
    const std::vector<std::string> lines{
        "-- ## Gear and flaps #####",
        "function Foo_Bar (x)",
        "  function   Two ( )",
        "local function hidden() end", // does not begin with "function"
        "functionNoParen",
        "-- $$ lights",
        "x = 1 -- ## late header",
    };
    const auto items = editorFunctionsList(lines);
    std::vector<std::pair<std::string, bool>> got;
    for (const auto& i : items)
        got.emplace_back(i.text, i.bold);
    EXPECT_EQ(got, (std::vector<std::pair<std::string, bool>>{
                       {"GEAR AND FLAPS", true},
                       {"     Foo_Bar", false},
                       {"     Two", false},
                       {"     ", false},
                       {"", true},
                       {"-- LIGHTS", true},
                       {"", true},
                       {"X = 1   LATE HEADER", true},
                   }));
}

TEST(EditorRules, FunctionSearchTexts) {
    EXPECT_EQ(functionSearchTexts("     Foo_Bar"),
              (std::vector<std::string>{"function Foo_Bar", "function  Foo_Bar", "Foo_Bar"}));
    EXPECT_EQ(functionSearchTexts("-- LIGHTS"),
              (std::vector<std::string>{"function LIGHTS", "function  LIGHTS", "LIGHTS"}));
    EXPECT_TRUE(functionSearchTexts("").empty());
}

TEST(EditorRules, CheckFileHasFiveHeaderLinesAndSevenBitText) {
    const std::string t = syntaxCheckFileText({"x = 'é'", "y = 2"}, "C:\\P3D\\mervo\\sys\"tem\\");
    EXPECT_EQ(t, "require(\"ipc\")\r\nrequire(\"event\")\r\nrequire(\"com\")\r\n"
                 "function require () a = a end\r\n"
                 "dofile(\"C:\\\\P3D\\\\mervo\\\\sys\\\"tem\\\\common.lua\")\r\n"
                 "x = '?'\r\ny = 2\r\n");
}

TEST(EditorRules, CheckOutputMapsTheErrorLine) {
    SyntaxCheckContext c;
    c.checkFileName = "tmp-7f3a.lua";
    c.workingFolder = "/demo/Modules";
    c.separator = '/';
    c.interpreterName = "lua";

    // Interpreter line 17 of the check file is editor line 12; the unique name reads "tmp.lua".
    auto r = interpretCheckOutput(
        "lua5.4: /demo/Modules/mervo/lua/tmp-7f3a.lua:17: '=' expected near 'x'\n", c);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorLine, 12);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"Line 12  '=' expected near 'x'"}));

    EXPECT_TRUE(interpretCheckOutput("", c).ok);
    EXPECT_TRUE(interpretCheckOutput("\r\n", c).ok);

    // Runtime errors come with a traceback, shown cleaned up.
    r = interpretCheckOutput("lua: /demo/Modules/mervo/lua/tmp-7f3a.lua:9: boom\r\n"
                             "stack traceback:\r\n\t[C]: "
                             "?\r\n\t/DEMO/Modules/mervo/lua/tmp-7f3a.lua:9: in main chunk\r\n",
                             c);
    EXPECT_EQ(r.errorLine, 4);
    EXPECT_EQ(r.lines.front(), "");
    const std::string joined = [&] {
        std::string s;
        for (auto& l : r.lines)
            s += l + "|";
        return s;
    }();
    EXPECT_EQ(joined.find("/demo/Modules"), std::string::npos) << joined;
    EXPECT_EQ(joined.find("[C]: ?"), std::string::npos) << joined;
    EXPECT_NE(joined.find("Line: 9:"), std::string::npos) << joined;

    // Without a line to point at, the interpreter's own words are shown.
    r = interpretCheckOutput("lua: cannot open common.lua\n", c);
    EXPECT_EQ(r.errorLine, 0);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"Line lua: cannot open common.lua"}));
}

TEST(EditorRules, SaveRaisesReloadOnlyForTheRunningModule) {
    ModuleSelection s;
    s.selectedText = "  B737";
    s.matchedText = "  B737";
    EXPECT_TRUE(saveRaisesReload(true, s));
    EXPECT_FALSE(saveRaisesReload(false, s));
    s.matchedText = "  A320";
    EXPECT_FALSE(saveRaisesReload(true, s));
    s.matchedText.clear();
    s.selectedText = kNoModuleText;
    EXPECT_FALSE(saveRaisesReload(true, s));
    s.fallback = true;
    EXPECT_TRUE(saveRaisesReload(true, s));
}

TEST(EditorRules, SmallRules) {
    EXPECT_TRUE(definesFunction("x\r\nfunction Gear_Up ()\r\n", "Gear_Up"));
    EXPECT_FALSE(definesFunction("Gear_Up()", "Gear_Up"));
    EXPECT_FALSE(definesFunction("function ", ""));

    EXPECT_EQ(frameworkFileText("a = 'ü'  \nb\r\nc\t"), "a = '?'\r\nb\r\nc\r\n");

    EXPECT_EQ(editorFilesEntry(42, "/a,b/x.lua"), "42,/a,b/x.lua");
    auto e = parseEditorFilesEntry("42,/a,b/x.lua");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->topLine, 42);
    EXPECT_EQ(e->path, "/a,b/x.lua");
    EXPECT_FALSE(parseEditorFilesEntry("x,/a.lua"));
    EXPECT_FALSE(parseEditorFilesEntry("/a.lua"));
}
