/*
 * Tests reading a module's readme header, building and writing the functions listing, and
 * preparing the user library and per-module user files. The readme tests write text with CRLF line
 * ends into a temporary folder, call ReadModuleInfo into a ModuleHeader and compare its fields,
 * including cuts counted in characters and the defaults left after a failed or missing read. The
 * listing tests pass actions text and a fixed time to buildFunctionsList and compare the whole
 * output, then drive writeFunctionsList through scripted dialog answers. LogCapture checks the
 * lines written on each failure.
 */
#include "modules/module_files.h"
#include "modules/module_info.h"
#include "util/files.h"

#include "modules_test_util.h"
#include "support/log_capture.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

using namespace mervo;
using namespace mervo::test;

TEST(ModuleInfo, ReadsHeaderFields) {
    TempDir dir;
    // A 33-character author is kept whole. The 34-character one, which starts with a different
    // letter, shows the cut: the first 30 characters plus "...", while authorFull keeps all 34.
    const std::string author33(33, 'a'), author34 = "B" + std::string(33, 'b');
    // The tab before Author, the tab and blanks around the version and the unknown Email line do
    // not disturb the read, and an empty Date value reads as "unknown".
    writeFile(dir / "readme.txt",
              "\tAuthor: " + author33 +
                  "\r\nVersion:\t 1.2 \r\nDate:\r\n"
                  "Aircraft: Boeing 737-800 NGX with a name longer than thirty\r\n"
                  "Email: x@y\r\n");
    ModuleHeader h;
    ASSERT_TRUE(ReadModuleInfo(dir / "readme.txt", h));
    EXPECT_EQ(h.author, author33);
    EXPECT_EQ(h.version, "1.2");
    EXPECT_EQ(h.date, "unknown");
    // An Aircraft line fills module, and this 49-character value keeps its first 25 characters and
    // gains "...", the same cut the next test shows in characters.
    EXPECT_EQ(h.module, "Boeing 737-800 NGX with a...");

    // The same header is read again, so any field the new file lacks shows whether the read resets
    // it.
    writeFile(dir / "readme.txt", "Author: " + author34 + "\r\nModule: A320\r\n");
    ASSERT_TRUE(ReadModuleInfo(dir / "readme.txt", h));
    EXPECT_EQ(h.author, author34.substr(0, 30) + "...");
    EXPECT_EQ(h.authorFull, author34);
    EXPECT_EQ(h.version, "0.0"); // reset before the read
    EXPECT_EQ(h.module, "A320");

    // Author Al has two characters, fewer than the four the next test keeps, so it reads as n/a
    // and authorFull keeps the previous read's value. The ten line ends put Version on the
    // eleventh line.
    writeFile(dir / "readme.txt",
              "Author: Al\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nVersion: 9\r\n");
    ASSERT_TRUE(ReadModuleInfo(dir / "readme.txt", h));
    EXPECT_EQ(h.author, "n/a");
    EXPECT_EQ(h.version, "0.0"); // only the first ten lines count
    EXPECT_EQ(h.authorFull, author34);
}

TEST(ModuleInfo, FieldsAreCutInCharacters) {
    TempDir dir;
    // Builds n copies of s, so a character of several bytes can be repeated to a known character
    // count.
    auto repeat = [](std::string_view s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    // Each of these takes more than one byte but counts as one character, so a cut made by bytes
    // would give other lengths than the expected ones.
    const std::string e = "\xC3\xA9", euro = "\xE2\x82\xAC";
    struct Case {
        std::string readme;
        std::string author, version, module;
    };
    // Worked cases: 33 of e stay whole, and 34 become 30 plus "...". A Version of 30 euro (90
    // bytes) stays whole, and a Module of 31 euro becomes 25 plus "...". Four characters of author
    // are kept and three give "n/a". Fields left unset read "0.0" and "-".
    const Case cases[] = {
        {"Author: " + repeat(e, 33) + "\r\nVersion: " + repeat(euro, 30) + "\r\n", repeat(e, 33),
         repeat(euro, 30), "-"},
        {"Author: " + repeat(e, 34) + "\r\nModule: " + repeat(euro, 31) + "\r\n",
         repeat(e, 30) + "...", "0.0", repeat(euro, 25) + "..."},
        {"Author: " + repeat(e, 4) + "\r\n", repeat(e, 4), "0.0", "-"},
        {"Author: " + repeat(e, 3) + "\r\n", "n/a", "0.0", "-"},
    };
    for (const Case& c : cases) {
        writeFile(dir / "readme.txt", c.readme);
        // A fresh header for each case, so the defaults come from ModuleHeader and not from the
        // previous case.
        ModuleHeader h;
        ASSERT_TRUE(ReadModuleInfo(dir / "readme.txt", h));
        EXPECT_EQ(h.author, c.author) << c.readme;
        EXPECT_EQ(h.version, c.version) << c.readme;
        EXPECT_EQ(h.module, c.module) << c.readme;
    }
}

TEST(ModuleInfo, AReadmeAboveTheSizeLimitIsNotRead) {
    TempDir dir;
    LogCapture log;
    // The line is the size limit plus the key and the line end, so the file is just over
    // kMaxTextFileBytes.
    writeFile(dir / "readme.txt", "Author: " + std::string(kMaxTextFileBytes, 'a') + "\r\n");
    ModuleHeader h;
    EXPECT_FALSE(ReadModuleInfo(dir / "readme.txt", h));
    // The author keeps its default, so nothing from the oversized file reaches the header.
    EXPECT_EQ(h.author, "-");
    EXPECT_TRUE(log.fileHas("File too large, not read: "));
    EXPECT_TRUE(log.fileHas("DocsCheckReadmeFile - Error in "));
}

TEST(ModuleInfo, MissingReadme) {
    WorkFolder w;
    LogCapture log;
    ModuleHeader h;
    // A value set before the call shows that the version is reset to "0.0" even when the file is
    // missing.
    h.version = "3.0";
    EXPECT_FALSE(ReadModuleInfo(w.folders.modulesFolder / "X" / "readme.txt", h));
    EXPECT_EQ(h.version, "0.0");
    EXPECT_TRUE(log.fileHas("DocsCheckReadmeFile - "));
    EXPECT_TRUE(log.fileHas("not found"));
    // Clearing the captured file log lets the emptiness check below see only the next two calls.
    log.file.clear();
    // An empty module name gives the readme directly in the aircrafts folder: no log line.
    EXPECT_FALSE(ReadModuleInfo(modulePaths(w.folders, "").folder.parent_path() / "readme.txt", h));
    // Checking a readme directly in the modules folder also gives false and writes nothing to the
    // log.
    EXPECT_FALSE(DocsCheckReadmeFile(w.folders.modulesFolder / "readme.txt"));
    EXPECT_TRUE(log.file.empty());
}

TEST(FunctionsList, ListingText) {
    // Only these fields are set. Hour 9 and minute 5 give the stamp 0905, each padded to two
    // digits.
    std::tm t{};
    t.tm_mday = 3;
    t.tm_mon = 1;
    t.tm_year = 126;
    t.tm_hour = 9;
    t.tm_min = 5;
    // A ## line gives an upper-case heading with its hyphen dropped and an equals underline of the
    // same length, and a $$ line gives a heading with no underline. Function names have their
    // underscores turned to blanks, and a following %% line, even an indented one, adds a
    // description. The function inside the --[[ ]] block is left out, and the last function needs
    // no line end.
    const char* actions = "-- ## Auto-pilot ##\r\n"
                          "function AP_on ()\r\n"
                          "-- %% Engages the autopilot\r\n"
                          "function First ()\r\n"
                          "function Second ()\r\n"
                          "-- $$ Heading-bug\r\n"
                          "function A_caption_of_exactly_thirty_cc ()\r\n"
                          "  -- %% Long one %\r\n"
                          "--[[\r\nfunction Hidden ()\r\n--]]\r\n"
                          "function Last ()";
    const std::string eq80(80, '=');
    // Names fill a 30-character column: "AP on" is padded with 25 blanks before "- ", while a
    // caption of exactly 30 characters gets none. Second, the function just before the $$ line, is
    // absent from the expected text. The description loses its trailing %. The listing ends with a
    // blank line and 75 equals signs.
    const std::string expected = eq80 + "\r\nMERVO Functions - B737\r\n" + eq80 +
                                 "\r\nCreated by MERVO 2.0.0 on 03 Feb 2026 @ 0905\r\n" + eq80 +
                                 "\r\n"
                                 "\r\nAUTOPILOT\r\n=========\r\n\r\n"
                                 "AP on" +
                                 std::string(25, ' ') +
                                 "- Engages the autopilot\r\n"
                                 "First\r\n"
                                 "\r\nHEADINGBUG\r\n\r\n"
                                 "A caption of exactly thirty cc- Long one\r\n"
                                 "Last\r\n"
                                 "\r\n" +
                                 std::string(75, '=') + "\r\n";
    // The module name comes out upper-cased in the title line.
    EXPECT_EQ(buildFunctionsList("b737", actions, "2.0.0", t), expected);
}

TEST(FunctionsList, ColumnsCountCharactersNotBytes) {
    std::tm t{};
    t.tm_year = 126;
    const char* actions = "-- ## \xc3\x9c"
                          "ber lights ##\r\n"
                          "function Caf\xc3\xa9_on ()\r\n"
                          "-- %% Lights\r\n";
    const std::string listing = buildFunctionsList("b737", actions, "2.0.0", t);
    // A non-ASCII character comes out as one ? and takes one column. The heading has 11 characters
    // and so an underline of 11 equals signs, and "Caf? on" (7) gets 23 blanks to reach column 30.
    EXPECT_NE(listing.find("\r\n?BER LIGHTS\r\n===========\r\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("\r\nCaf? on" + std::string(23, ' ') + "- Lights\r\n"),
              std::string::npos)
        << listing;
}

TEST(FunctionsList, WritesAndAsks) {
    WorkFolder w;
    ScriptedDialogs dlg;
    // An empty name, the fallback module and a module with no folder each refuse to write and show
    // one message. The first and third share the no-valid-aircraft text.
    EXPECT_FALSE(writeFunctionsList(w.folders, "", true));
    EXPECT_FALSE(writeFunctionsList(w.folders, "FSX Default", true));
    EXPECT_FALSE(writeFunctionsList(w.folders, "Missing", true));
    ASSERT_EQ(dlg.asked.size(), 3u);
    EXPECT_EQ(dlg.asked[0].text, "No valid aircraft selected. File cannot be generated.");
    EXPECT_EQ(dlg.asked[2].text, dlg.asked[0].text);

    // A module with one function gives a listing named after the module plus -Functions.txt, in
    // which Gear_up appears as Gear up.
    w.module("B737", "737", "function Gear_up ()\r\n");
    dlg.asked.clear();
    auto out = writeFunctionsList(w.folders, "B737", true);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->filename(), "B737-Functions.txt");
    EXPECT_NE(readFile(*out).find("Gear up\r\n"), std::string::npos);
    ASSERT_EQ(dlg.asked.size(), 1u);
    EXPECT_EQ(dlg.asked[0].text.substr(0, 44), "Functions file created for B737.\r\n\r\nFile \"B7");
    EXPECT_NE(dlg.asked[0].text.find("\"B737-Functions.txt\" is located at "), std::string::npos);

    // An existing listing: "No" keeps it, a silent call overwrites without asking.
    writeFile(*out, "old");
    dlg.asked.clear();
    dlg.answers = {ButtonNo};
    EXPECT_FALSE(writeFunctionsList(w.folders, "B737", true));
    EXPECT_EQ(readFile(*out), "old");
    EXPECT_EQ(dlg.asked[0].text,
              "A Functions file already exists for this aircraft\r\n\r\nDo you want to "
              "overwrite this file?");
    dlg.asked.clear();
    EXPECT_TRUE(writeFunctionsList(w.folders, "B737", false));
    EXPECT_TRUE(dlg.asked.empty());
    EXPECT_NE(readFile(*out), "old");
}

TEST(ModuleFiles, UserLibraryAndUserFiles) {
    WorkFolder w;
    LogCapture log;
    // Level 4 lets the missing-library line reach the log. That line spells the file name in a
    // different letter case from the one written below.
    eventLog().settings().level = 4;
    EXPECT_FALSE(CheckUserLibrary(w.folders));
    EXPECT_TRUE(log.fileHas("[MAIN] Lib-User.default does not exist (CheckUserLibrary)"));
    // Once the default exists, the check copies it byte for byte to lib-user.lua and returns true.
    writeFile(w.folders.libsFolder / "defaults" / "lib-user.default", "-- User functions\r\n");
    EXPECT_TRUE(CheckUserLibrary(w.folders));
    EXPECT_EQ(readFile(w.folders.libsFolder / "lib-user.lua"), "-- User functions\r\n");

    // No templates: nothing is made. With templates: both files copied, existing ones kept.
    auto p = modulePaths(w.folders, "A320");
    EXPECT_EQ(ensureUserFiles(w.folders, "A320"), UserFilesResult::Ok);
    EXPECT_FALSE(std::filesystem::exists(p.user));
    writeFile(w.folders.userModuleTemplate, "-- user template\r\n");
    writeFile(w.folders.configTemplatesFolder / "config-user.lua", "-- cfg template\r\n");
    std::filesystem::create_directories(p.folder);
    writeFile(p.configUser, "mine");
    EXPECT_EQ(ensureUserFiles(w.folders, "A320"), UserFilesResult::Ok);
    EXPECT_EQ(readFile(p.user), "-- user template\r\n");
    EXPECT_EQ(readFile(p.configUser), "mine");
    // The empty name is the fallback module.
    EXPECT_EQ(ensureUserFiles(w.folders, ""), UserFilesResult::Ok);
    // The fallback module's config-user file is copied from the config template.
    EXPECT_EQ(readFile(modulePaths(w.folders, "FSX Default").configUser), "-- cfg template\r\n");
}
