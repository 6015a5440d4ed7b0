#include "editor/editor_rules.h"

#include "state/current_module.h"
#include "util/text.h"

#include <gtest/gtest.h>

using namespace mervo;

// Only a path shaped like mervo/aircrafts/<folder>/actions.lua takes the folder's name as its
// caption; another file in that folder, or an "Actions.lua" outside that tree, keeps its plain
// file name.
TEST(EditorRules, TabCaptionOfAModuleActionFileIsTheModuleName) {
    EXPECT_EQ(editorTabCaption("/x/mervo/aircrafts/B737/actions.lua"), "B737");
    EXPECT_TRUE(isModuleActionsFile("/x/mervo/aircrafts/B737/actions.lua"));
    EXPECT_EQ(editorTabCaption("/x/mervo/aircrafts/B737/user.lua"), "user.lua");
    EXPECT_EQ(editorTabCaption("/x/B737/Actions.lua"), "Actions.lua");
    EXPECT_FALSE(isModuleActionsFile("/x/B737/Actions.lua"));
}

TEST(EditorRules, FunctionsListHeadersAndFunctions) {
    // A line beginning with "function" after leading blanks gives a non-bold entry of five blanks
    // and the name up to "(", so "functionNoParen" gives the blanks alone. A line holding "##"
    // becomes a bold upper-cased header with its dashes and hashes dropped and the rest trimmed,
    // so "x = 1 -- ## late header" reads "X = 1   LATE HEADER", three blanks left where the
    // markers stood. "-- $$ lights" keeps its "-- " and becomes "-- LIGHTS".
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
    // Each header after the first entry comes behind an empty bold entry.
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

// The leading blanks or the "-- " prefix go, and the name is tried in three spellings: one blank
// after "function", two blanks, then bare. A definition written "function  Foo_Bar" is therefore
// still found, and an empty entry gives nothing to search.
TEST(EditorRules, FunctionSearchTexts) {
    EXPECT_EQ(functionSearchTexts("     Foo_Bar"),
              (std::vector<std::string>{"function Foo_Bar", "function  Foo_Bar", "Foo_Bar"}));
    EXPECT_EQ(functionSearchTexts("-- LIGHTS"),
              (std::vector<std::string>{"function LIGHTS", "function  LIGHTS", "LIGHTS"}));
    EXPECT_TRUE(functionSearchTexts("").empty());
}

// The folder's backslashes are doubled and its quote escaped, so the dofile string stays whole.
// Each non-ASCII character, not each byte, becomes one "?": the two UTF-8 bytes of "é" give a
// single "?". Every line, the last included, ends in CR LF.
TEST(EditorRules, CheckFileHasFiveHeaderLinesAndSevenBitText) {
    const std::string t = syntaxCheckFileText({"x = 'é'", "y = 2"}, "C:\\P3D\\mervo\\sys\"tem\\");
    EXPECT_EQ(t, "require(\"ipc\")\r\nrequire(\"event\")\r\nrequire(\"com\")\r\n"
                 "function require () a = a end\r\n"
                 "dofile(\"C:\\\\P3D\\\\mervo\\\\sys\\\"tem\\\\common.lua\")\r\n"
                 "x = '?'\r\ny = 2\r\n");
}

// The check file and the functions list are built from the whole text on a worker thread;
// its lines are cut as the line list cuts them.
TEST(EditorRules, TheWholeTextGivesWhatItsLinesGive) {
    // The texts mix CR LF, a lone LF, a lone CR, blank lines, an empty text and a trailing LF CR,
    // so any way the whole-text forms cut lines differently from text::splitLines shows up here.
    for (const std::string text :
         {"-- ## Gear ###\r\nfunction  Foo (x)\r\n", "x = 'caf\xC3\xA9'\n\n-- $$ Two\rfunction B()",
          "", "\r\n\r\n", "function A () end\n\r"}) {
        EXPECT_EQ(syntaxCheckFileTextOf(text, "/sys"),
                  syntaxCheckFileText(text::splitLines(text), "/sys"));
        const auto a = editorFunctionsListOf(text);
        const auto b = editorFunctionsList(text::splitLines(text));
        // ASSERT ends the test on a size mismatch, before the loop could index past the shorter
        // list.
        ASSERT_EQ(a.size(), b.size()) << text;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].text, b[i].text);
            EXPECT_EQ(a[i].bold, b[i].bold);
        }
    }
}

TEST(EditorRules, CheckOutputMapsTheErrorLine) {
    // The output below names the check file by its path under mervo/lua of the working folder.
    SyntaxCheckContext c;
    c.checkFileName = "tmp-7f3a.lua";
    c.workingFolder = "/demo/Modules";
    c.fileName = "actions.lua";

    // Interpreter line 17 of the check file is editor line 12; the unique name reads "tmp.lua".
    auto r = interpretCheckOutput(
        "lua5.4: /demo/Modules/mervo/lua/tmp-7f3a.lua:17: '=' expected near 'x'\n", c);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errorLine, 12);
    // The prefix, path and place are cut away, and two blanks separate the editor's line number
    // from the message.
    EXPECT_EQ(r.lines, (std::vector<std::string>{"Line 12  '=' expected near 'x'"}));

    // No output, or only a line end, counts as a passed check.
    EXPECT_TRUE(interpretCheckOutput("", c).ok);
    EXPECT_TRUE(interpretCheckOutput("\r\n", c).ok);

    // Without a line to point at, the interpreter's own words are shown.
    r = interpretCheckOutput("lua: cannot open common.lua\n", c);
    // errorLine 0 means there is no line to go to; the output still follows "Line ", unchanged.
    EXPECT_EQ(r.errorLine, 0);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"Line lua: cannot open common.lua"}));
}

// Every line number of the message is the editor's, and places in the checked file go by the
// file's own name: in the error's text and in a runtime error's traceback.
TEST(EditorRules, CheckOutputSpeaksOfTheEditorsLinesAndTheFilesName) {
    SyntaxCheckContext c;
    c.checkFileName = "tmp-7f3a.lua";
    c.checkFilePath = "C:\\Program Files\\P3D\\Modules\\mervo\\lua\\tmp-7f3a.lua";
    c.workingFolder = "C:\\Program Files\\P3D\\Modules";
    c.fileName = "actions.lua";
    struct Case {
        std::string output;
        int errorLine;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"lua: " + c.checkFilePath +
             ":12: unfinished long string (starting at line 7) near "
             "'<eof>'\r\n",
         7,
         {"Line 7  unfinished long string (starting at line 2) near '<eof>'"}},
        {"lua: " + c.checkFilePath +
             ":15: 'end' expected (to close 'function' at line 6) near "
             "<eof>\n",
         10,
         {"Line 10  'end' expected (to close 'function' at line 1) near <eof>"}},
        // A runtime error: the place on a line of its own, the traceback by the file's name;
        // places in other files keep their lines, the program's folder cut off.
        {"lua: " + c.checkFilePath +
             ":9: attempt to call a nil value (global 'foo')\n"
             "stack traceback:\n"
             "\t[C]: in function 'foo'\n"
             "\tC:\\Program Files\\P3D\\Modules\\mervo\\system\\common.lua:3: in function "
             "'bar'\n"
             "\t" +
             c.checkFilePath + ":9: in function <" + c.checkFilePath +
             ":7>\n"
             "\t(...tail calls...)\n"
             "\t" +
             c.checkFilePath +
             ":20: in main chunk\n"
             "\t[C]: in ?\n",
         4,
         {"", "actions.lua, line 4:", "\tattempt to call a nil value (global 'foo')",
          "stack traceback:", "\t[C]: in function 'foo'",
          "\t\\mervo\\system\\common.lua:3: in function 'bar'",
          "\tactions.lua:4: in function <actions.lua:2>", "\t(...tail calls...)",
          "\tactions.lua:15: in main chunk"}},
        // The Lua 5.1 form of the last line goes as well.
        {"lua: tmp-7f3a.lua:6: boom\r\nstack traceback:\r\n\t[C]: ?\r\n",
         1,
         {"", "actions.lua, line 1:", "\tboom", "stack traceback:"}},
    };
    for (const Case& k : cases) {
        const SyntaxCheckReport r = interpretCheckOutput(k.output, c);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.errorLine, k.errorLine) << k.output;
        EXPECT_EQ(r.lines, k.lines) << k.output;
    }
}

// A reload is raised only when the first argument is true and either the matched text equals the
// selected one, leading blanks included, or fallback is set. With kNoModuleText selected and
// nothing matched, only fallback makes it true.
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
    // The definition is found on the second line of a CR LF text, a bare call is no definition,
    // and an empty name counts as none even after "function ".
    EXPECT_TRUE(definesFunction("x\r\nfunction Gear_Up ()\r\n", "Gear_Up"));
    EXPECT_FALSE(definesFunction("Gear_Up()", "Gear_Up"));
    EXPECT_FALSE(definesFunction("function ", ""));

    // An entry is the top line, a comma and the path. Parsing splits at the first comma only, so a
    // comma inside the path survives, and a non-numeric top line or no comma gives no entry.
    EXPECT_EQ(editorFilesEntry(42, "/a,b/x.lua"), "42,/a,b/x.lua");
    auto e = parseEditorFilesEntry("42,/a,b/x.lua");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->topLine, 42);
    EXPECT_EQ(e->path, "/a,b/x.lua");
    EXPECT_FALSE(parseEditorFilesEntry("x,/a.lua"));
    EXPECT_FALSE(parseEditorFilesEntry("/a.lua"));
}

// A file keeps its bytes through a load and a save: the encoding it came in is the one it is
// written in.
TEST(EditorFiles, LoadAndSaveKeepEveryByteInTheFilesEncoding) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text; // as the editor shows it
        std::string format;
    };
    // Windows-1252 bytes map to their characters; 0x81, which has none, is kept as U+0081 and
    // written back as 0x81. A file is read as UTF-8 only when all of it is valid UTF-8. A byte
    // order mark is dropped from the text and kept in the format. Plain ASCII and empty files
    // count as Windows-1252. Every line here already ends in CR LF without trailing blanks, so the
    // save rules return the bytes as read.
    const std::vector<Case> cases = {
        {"Windows-1252", "-- caf\xE9\r\nx = \"90\xB0 \x80 \x81\"\r\n",
         "-- caf\u00e9\r\nx = \"90\u00b0 \u20ac \xC2\x81\"\r\n", "Windows-1252"},
        {"UTF-8", "-- caf\xC3\xA9\r\nx = \"90\xC2\xB0 \xE2\x86\x92\"\r\n",
         "-- caf\u00e9\r\nx = \"90\u00b0 \u2192\"\r\n", "UTF-8"},
        {"UTF-8 with its byte order mark", "\xEF\xBB\xBF-- caf\xC3\xA9\r\n", "-- caf\u00e9\r\n",
         "UTF-8 with BOM"},
        {"an ASCII file with a byte order mark", "\xEF\xBB\xBFx = 1\r\n", "x = 1\r\n",
         "UTF-8 with BOM"},
        // "Ã©" in Windows-1252 is UTF-8 for "é" only when the whole file is UTF-8.
        {"mostly UTF-8 with one other byte", "-- \xC3\xA9 \xE9\r\n", "-- \u00c3\u00a9 \u00e9\r\n",
         "Windows-1252"},
        {"plain ASCII", "x = 1\r\n", "x = 1\r\n", "Windows-1252"},
        {"empty", "", "", "Windows-1252"},
    };
    for (const Case& c : cases) {
        const EditorFileText read = readEditorFile(c.bytes);
        EXPECT_EQ(read.text, c.text) << c.what;
        EXPECT_EQ(fileFormatName(read.format), c.format) << c.what;
        const EditorFileBytes out = editorFileBytes(read.text, read.format);
        EXPECT_EQ(out.badLine, 0) << c.what;
        EXPECT_EQ(out.bytes, c.bytes) << c.what;
    }
}

// Saving drops trailing blanks and tabs, writes CR LF for every line end, and adds one after a
// last line that lacks it. Typed "ü" becomes 0xFC in Windows-1252 and C3 BC in UTF-8.
TEST(EditorFiles, SavingTrimsLineEndsAndTypedTextTakesTheFilesEncoding) {
    const EditorFileFormat cp1252{FileEncoding::Windows1252, false};
    const EditorFileFormat utf8{FileEncoding::Utf8, false};
    EXPECT_EQ(editorFileBytes("a = '\u00fc'  \nb\r\nc\t", cp1252).bytes,
              "a = '\xFC'\r\nb\r\nc\r\n");
    EXPECT_EQ(editorFileBytes("a = '\u00fc'  \nb", utf8).bytes, "a = '\xC3\xBC'\r\nb\r\n");
}

TEST(EditorFiles, ACharacterTheEncodingCannotHoldRefusesTheSaveAndNamesItsLine) {
    const EditorFileFormat cp1252{FileEncoding::Windows1252, false};
    const EditorFileBytes out = editorFileBytes(
        "-- caf\u00e9\r\nx = 1\r\ny = \"\u2192 \u2603\"\r\nz = \"\u2603\"\r\n", cp1252);
    EXPECT_EQ(out.badLine, 3);
    EXPECT_EQ(out.badChar, "\u2192");
    EXPECT_TRUE(out.bytes.empty());
    EXPECT_EQ(
        unsavableTextMessage(out, cp1252),
        "Line 3 holds \"\u2192\", a character that this Windows-1252 file cannot hold.\r\n\r\n"
        "The file was not saved: replace the character and save again.");
    // UTF-8 holds every character.
    EXPECT_EQ(editorFileBytes("y = \"\u2192\"", {FileEncoding::Utf8, false}).badLine, 0);
}

TEST(EditorFiles, PathsInsideAMovedFolderFollowIt) {
    namespace fs = std::filesystem;
    // A path moves only when it lies inside the old folder, judged by whole path parts. A trailing
    // separator on the old folder makes no difference, while B737-800 beside B737, the folder
    // itself and unrelated files give nullopt.
    const fs::path from = "/m/mervo/aircrafts/B737", to = "/m/mervo/aircrafts/B737-800";
    EXPECT_EQ(pathAfterMove("/m/mervo/aircrafts/B737/actions.lua", from, to),
              fs::path("/m/mervo/aircrafts/B737-800/actions.lua"));
    EXPECT_EQ(pathAfterMove("/m/mervo/aircrafts/B737/sub/x.lua", "/m/mervo/aircrafts/B737/", to),
              fs::path("/m/mervo/aircrafts/B737-800/sub/x.lua"));
    // A sibling whose name only begins like the folder, the folder itself and other files stay.
    EXPECT_EQ(pathAfterMove("/m/mervo/aircrafts/B737-800/actions.lua", from, "/x"), std::nullopt);
    EXPECT_EQ(pathAfterMove("/m/mervo/aircrafts/B737", from, to), std::nullopt);
    EXPECT_EQ(pathAfterMove("/m/mervo/libs/lib.lua", from, to), std::nullopt);
}
