// The module dialog's rules: the aircraft pool from SimObjects and add-on packages, the live
// filter, the create check, and creating, renaming and deleting a module's two folders.
#include "modules/aircraft_pool.h"
#include "modules/ident.h"
#include "modules/module_dialog_rules.h"

#include "modules_test_util.h"
#include "support/log_capture.h"
#include "support/real_lua.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

using namespace mervo;
using namespace mervo::test;
namespace fs = std::filesystem;

namespace {

// Root of the shared demo data, which the pool tests only read.
const fs::path kDemo = MERVO_SHARE_DIR "/demo";

using Names = std::vector<std::string>;

AircraftPoolSources demoSources(const std::string& aircraft) {
    AircraftPoolSources s;
    // An empty aircraft stands for no aircraft loaded and leaves aircraftPath empty.
    s.aircraftPath = aircraft.empty() ? std::string() : (kDemo / "Prepar3D v5" / aircraft).string();
    s.workingFolder = kDemo / "Prepar3D v5" / "Modules";
    // The sim folder ends with a slash, and version "5.2" points the search at the prepar3d v5
    // settings folders.
    s.simFolder = (kDemo / "Prepar3D v5").string() + "/";
    s.versionText = "5.2";
    s.settingsRoots = {kDemo / "Settings" / "Roaming", kDemo / "Settings" / "ProgramData",
                       kDemo / "Settings" / "Local"};
    return s;
}

// A simulator with one airplane, and settings roots for add-on packages under one folder.
struct AddonFixture {
    TempDir dir;
    AircraftPoolSources sources;
    // Builds one stock airplane with an empty aircraft.cfg, an empty rotorcraft folder and version
    // 5.1; the third settings root is left unset.
    AddonFixture() {
        writeFile(dir / "sim/SimObjects/Airplanes/Stock Plane/aircraft.cfg", "");
        fs::create_directories(dir / "sim/SimObjects/Rotorcraft");
        sources.aircraftPath = (dir / "sim/SimObjects/Airplanes/Stock Plane/aircraft.cfg").string();
        sources.versionText = "5.1";
        sources.settingsRoots = {dir / "roaming", dir / "programdata", std::nullopt};
    }
    // Writes the add-ons.cfg that the v5 search reads under the given settings root.
    void addonsCfg(const std::string& root, const std::string& text) {
        writeFile(dir / root / "lockheed martin/prepar3d v5/add-ons.cfg", text);
    }
    // Creates a package folder with its add-on.xml, plus an empty aircraft.cfg for each aircraft
    // under sub, which defaults to SimObjects/Airplanes.
    void package(const std::string& name, const std::string& manifest, const Names& aircraft,
                 const std::string& sub = "SimObjects/Airplanes") {
        writeFile(dir / "packages" / name / "add-on.xml", manifest);
        for (const auto& a : aircraft)
            writeFile(dir / "packages" / name / sub / a / "aircraft.cfg", "");
    }
    // One [Package.n] section with CRLF lines, its PATH and ACTIVE=true.
    std::string entry(int n, const std::string& path) {
        return "[Package." + std::to_string(n) + "]\r\nPATH=" + path + "\r\nACTIVE=true\r\n";
    }
};

// A minimal add-on.xml with one SimObjects component whose Path is the given text.
std::string manifest(const std::string& path) {
    return "<SimBase.Document Type=\"AddOnXml\" version=\"4,5\" id=\"add-on\">\r\n"
           "  <AddOn.Component>\r\n    <Category>SimObjects</Category>\r\n    <Path>" +
           path + "</Path>\r\n  </AddOn.Component>\r\n</SimBase.Document>\r\n";
}

// Every entry of a folder tree, to show that nothing appeared or vanished.
std::set<std::string> tree(const fs::path& root) {
    // Paths are relative, use forward slashes and include folders as well as files, so a folder
    // left behind or removed also shows.
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.insert(fs::relative(e.path(), root).generic_string());
    return out;
}

} // namespace

TEST(AircraftPool, DemoListsSimObjectsThenAddonAircraft) {
    LogCapture log;
    // A Cessna aircraft.cfg is loaded, so the add-on search runs.
    const Names pool =
        gatherAircraftPool(demoSources("SimObjects/Airplanes/Cessna 172 Demo/aircraft.cfg"));
    // Stock airplanes come first in name order, then the rotorcraft, then the three add-on
    // aircraft.
    EXPECT_EQ(pool, (Names{"Airbus A320neo Demo", "Beech King Air 350 Demo",
                           "Boeing 737-800 Cargo Demo", "Boeing 737-800 Demo", "Cessna 172 Demo",
                           "Bell 206 JetRanger Demo", "Douglas DC-3 Vintage Demo",
                           "Piper J-3 Cub Vintage Demo", "Robinson R44 Addon Demo"}));
    // Each line is looked for as text in the log file, and the numbers in parentheses are part of
    // that text.
    for (const char* line :
         {"ac path=", "[ADDON] Processing P3D SimObjects/airplanes aircraft...",
          "[ADDON] Processing P3D SimObjects/rotorcraft aircraft...",
          "[ADDON] Starting Add-ons Search", "[ADDON] FS Ver 5.2",
          "[ADDON] Roaming lockheed martin\\prepar3d v5", "[ADDON] Valid Path Found (1) = ",
          "[ADDON] Addon Path (2) = ", "[ADDON] Addon Path (3) = ",
          "[ADDON] Aircraft Dir found (1) = ", "[ADDON] Add-ons Search completed"})
        EXPECT_TRUE(log.fileHas(line)) << line;
    EXPECT_FALSE(log.fileHas("Valid Path Found (2)"));
    // The XML processing line appears exactly twice for this demo.
    EXPECT_EQ(std::count_if(log.file.begin(), log.file.end(),
                            [](const std::string& l) {
                                return l.find("[ADDON] Processing XML Add-ons = ") !=
                                       std::string::npos;
                            }),
              2);
}

TEST(AircraftPool, WithoutAnAircraftLoadedThePoolStaysEmpty) {
    LogCapture log;
    // With no aircraft path nothing is gathered, and the add-on search never starts.
    EXPECT_TRUE(gatherAircraftPool(demoSources("")).empty());
    EXPECT_FALSE(log.fileHas("[ADDON] Starting Add-ons Search"));
}

TEST(AircraftPool, BadAddonEntriesAreLoggedAndSkipped) {
    // The Odd manifest carries a byte-order mark, tabs, quoted values and non-ASCII bytes after
    // Airplanes. Its aircraft is still found once the lines are cleaned.
    AddonFixture fx;
    // Root 1 has no add-ons.cfg, root 3 is unset; root 2 names five packages.
    fx.package("Odd",
               "\xEF\xBB\xBF<SimBase.Document>\r\n <AddOn.Component>\r\n"
               "\t<Category>\"SimObjects\"</Category>\r\n"
               "\t<Path>\"SimObjects\\Airplanes\xC3\xA9\"</Path>\r\n</SimBase.Document>\r\n",
               {"Odd One"});
    // A relative path that climbs out of its package is refused and logged.
    fx.package("Escaping", manifest("..\\..\\sim\\SimObjects\\Airplanes"), {});
    // An absolute path to the simulator's own airplanes adds nothing, so Stock Plane is listed
    // once.
    fx.package("Absolute", manifest((fx.dir / "sim/SimObjects/Airplanes").string()), {});
    // This package has a valid manifest and one aircraft, yet Traffic Plane stays out of the pool.
    fx.package("BVAIP traffic", manifest("SimObjects\\Airplanes"), {"Traffic Plane"});
    // Entry 0 names a package folder that does not exist.
    fx.addonsCfg("programdata", fx.entry(0, (fx.dir / "packages/Missing").string()) +
                                    fx.entry(1, (fx.dir / "packages/Odd").string()) +
                                    fx.entry(2, (fx.dir / "packages/Escaping").string()) +
                                    fx.entry(3, (fx.dir / "packages/Absolute").string()) +
                                    fx.entry(4, (fx.dir / "packages/BVAIP traffic").string()));
    LogCapture log;
    // Only the stock airplane and the Odd package's aircraft survive; each failure is logged and
    // the search still completes.
    EXPECT_EQ(gatherAircraftPool(fx.sources), (Names{"Stock Plane", "Odd One"}));
    EXPECT_TRUE(log.fileHas("[ADDON] Addon Path (1) = "));
    EXPECT_FALSE(log.fileHas("Valid Path Found (1)"));
    EXPECT_TRUE(log.fileHas("[ADDON] Valid Path Found (2) = "));
    EXPECT_TRUE(log.fileHas("[ADDON] Package not found (2) = "));
    EXPECT_TRUE(log.fileHas("[ADDON] Aircraft path outside its package (2) = "));
    EXPECT_TRUE(log.fileHas("[ADDON] Add-ons Search completed"));
}

TEST(AircraftPool, VersionTextChoosesTheSettingsFolder) {
    AddonFixture fx;
    fx.package("Pack", manifest("SimObjects\\Airplanes"), {"Pack Plane"});
    // Only the prepar3d v4 folder of the first root holds this package.
    writeFile(fx.dir / "roaming/lockheed martin/prepar3d v4/add-ons.cfg",
              fx.entry(0, (fx.dir / "packages/Pack").string()));
    {
        LogCapture log;
        // With 4.5 the search reads the v4 folder and finds Pack Plane. With 5.1 it reads v5,
        // where no add-ons.cfg exists.
        fx.sources.versionText = "4.5";
        EXPECT_EQ(gatherAircraftPool(fx.sources), (Names{"Stock Plane", "Pack Plane"}));
    }
    {
        LogCapture log;
        fx.sources.versionText = "5.1";
        EXPECT_EQ(gatherAircraftPool(fx.sources), (Names{"Stock Plane"}));
    }
    // This capture starts after the two block-scoped ones have gone, so its count covers only the
    // empty-version call.
    LogCapture log;
    fx.sources.versionText.clear();
    EXPECT_EQ(gatherAircraftPool(fx.sources), (Names{"Stock Plane"}));
    // With no version the stock airplane is still listed, and the message appears three times
    // within that one call.
    EXPECT_EQ(std::count_if(log.file.begin(), log.file.end(),
                            [](const std::string& l) {
                                return l.find("[ADDON] No add-ons available - FS version not "
                                              "known") != std::string::npos;
                            }),
              3);
}

TEST(AircraftPool, LinesKeepOnlyTheReadableCharacters) {
    EXPECT_EQ(cleanAddonLine("\tPATH=\"C:\\P3D\\Add-ons (x)\\A_b;c\"\xC3\xA9[]<>.:/"),
              "PATH=C:\\P3D\\Add-ons (x)\\A_b;c[]<>.:/");
}

TEST(AircraftPool, FilterUsesTheIdentPatternTest) {
    const Names pool = {"Boeing 737-800 Demo", "B737-800 NGX", "b737 900", "Airbus A320",
                        "b737-800 cargo"};
    // An empty pattern keeps the whole pool in order.
    EXPECT_EQ(filterAircraftPool(pool, ""), pool);
    // Case is ignored, and "b737*800" finds neither "b737 900" nor "Boeing 737-800 Demo".
    EXPECT_EQ(filterAircraftPool(pool, "b737*800"), (Names{"B737-800 NGX", "b737-800 cargo"}));
    // The part after "#" drops the cargo name.
    EXPECT_EQ(filterAircraftPool(pool, "B737*800#CARGO"), (Names{"B737-800 NGX"}));
    // A pattern starting with "*" matches nothing, though three names contain 800.
    EXPECT_TRUE(filterAircraftPool(pool, "*800").empty());
    // The matcher object and MatchIdent must agree on every name for each sample pattern.
    for (const auto& p : {"737", "boeing*demo", "a#320", "x"})
        for (const auto& name : pool)
            EXPECT_EQ(IdentMatcher(p).matches(name), MatchIdent(p, name)) << p << " " << name;
}

TEST(ModuleDialogRules, CreateCheckBlocksAsTheFieldsSay) {
    WorkFolder w;
    fs::create_directories(w.folders.modulesFolder / "Taken");
    struct Case {
        const char* what;
        // Fields in case order: edit mode, name, pattern, a count whose zero is the empty list,
        // the copy choice, and a source index whose zero is no module.
        CreateCheckInput in;
        bool name, list, pattern, existing, folderExists;
    } cases[] = {
        {"all filled", {false, "New", "cess", 1, false, 0}, false, false, false, false, false},
        {"empty name", {false, " ", "cess", 1, false, 0}, true, false, false, false, false},
        {"folder exists", {false, "Taken", "cess", 1, false, 0}, true, false, false, false, true},
        {"edit mode keeps its folder",
         {true, "Taken", "cess", 1, false, 0},
         false,
         false,
         false,
         false,
         false},
        {"edit mode, empty name",
         {true, "", "cess", 1, false, 0},
         true,
         false,
         false,
         false,
         false},
        {"empty list", {false, "New", "zzz", 0, false, 0}, true, true, true, false, false},
        {"empty pattern", {false, "New", "", 1, false, 0}, false, false, true, false, false},
        {"copy without a module",
         {false, "New", "cess", 1, true, 0},
         false,
         false,
         false,
         true,
         false},
        {"copy from a module",
         {false, "New", "cess", 1, true, 2},
         false,
         false,
         false,
         false,
         false},
        {"dot dot", {false, "..", "cess", 1, false, 0}, true, false, false, false, false},
        {"non-ASCII pattern",
         {false, "New", "caf\xC3\xA9", 1, false, 0},
         false,
         false,
         true,
         false,
         false},
    };
    for (const auto& c : cases) {
        // An empty list also blocks name and pattern. A taken folder blocks the name only outside
        // edit mode. ".." blocks the name, and a non-ASCII pattern blocks the pattern.
        const CreateCheck r = runCreateCheck(w.folders, c.in);
        EXPECT_EQ(r.nameBlocks, c.name) << c.what;
        EXPECT_EQ(r.listBlocks, c.list) << c.what;
        EXPECT_EQ(r.patternBlocks, c.pattern) << c.what;
        EXPECT_EQ(r.existingBlocks, c.existing) << c.what;
        EXPECT_EQ(r.folderExists, c.folderExists) << c.what;
        // canCreate follows the four block flags alone; folderExists only reports, and a taken
        // folder already blocks through the name.
        EXPECT_EQ(r.canCreate(), !(c.name || c.list || c.pattern || c.existing)) << c.what;
    }
}

TEST(ModuleDialogRules, ModuleNamesAreOneLegalFolderName) {
    // The drive colon, both slashes, * ? " < > and | are removed, leaving "Cabcdefg".
    EXPECT_EQ(dropIllegalNameChars("C:\\a/b*c?\"d<e>f|g"), "Cabcdefg");
    for (const char* ok : {"Cessna 172", "A320 (Neo)", "b737.800", "..x"})
        EXPECT_TRUE(isValidModuleName(ok)) << ok;
    // Rejected are empty and dot-only names, any separator or drive, a trailing dot or space,
    // device names in any case or with an extension, and control characters; "..x" is fine.
    for (const char* bad : {"", ".", "..", "a/b", "..\\..", "C:", "/tmp", "name.", "name ", "CON",
                            "nul.txt", "com1", "tab\there"})
        EXPECT_FALSE(isValidModuleName(bad)) << bad;
    // The placeholder is recognised in upper case with surrounding spaces.
    EXPECT_TRUE(isPlaceholderName(" -- AIRCRAFTS -- "));
}

TEST(ModuleDialogRules, IdentKeepsHostilePatternsExactly) {
    TempDir dir;
    for (const std::string pattern :
         {"say \"hi\"", "C:\\path\\", "a\\\"b", "]]--", "boeing 737*800#cargo"}) {
        const fs::path ident = dir / "ident.lua";
        // Each pattern, with its quotes, backslashes or "]]--", is written and then read back
        // unchanged by both readers.
        ASSERT_TRUE(writeIdentFile(ident, pattern));
        EXPECT_EQ(readIdentPattern(ident), pattern);
        EXPECT_EQ(readIdentEditPattern(ident), pattern);
        RealLua lua;
        // Running the file in real Lua must give no error text and set the global simfolder to the
        // exact pattern.
        ASSERT_EQ(lua.runFile(ident), "") << pattern;
        EXPECT_EQ(lua.string({"simfolder"}), pattern);
    }
}

TEST(ModuleDialogRules, CreateFromTemplateExistingOrFallback) {
    WorkFolder w;
    const Folders& f = w.folders;
    writeFile(f.templatesFolder / "aircraft/actions.lua", "-- template actions\r\n");
    writeFile(f.templatesFolder / "aircraft/readme.txt", "Author: template\r\n");
    writeFile(f.userModuleTemplate, "-- user template\r\n");
    writeFile(f.configTemplatesFolder / "config-user.lua", "-- config user\r\n");
    w.module("Boeing", "boeing", "-- boeing actions\r\n");
    writeFile(f.modulesFolder / "Boeing/readme.txt", "Author: boeing\r\n");
    w.module("FSX Default", "", "-- fallback actions\r\n");

    // Name and pattern are trimmed. With no source, the module gets the aircraft template files, a
    // fresh ident.lua, user.lua from the user template, and a configuration folder with
    // config-user.lua.
    ASSERT_EQ(createModule(f, " Cessna ", " cessna 172 ", ""), CreateResult::Created);
    EXPECT_EQ(readFile(f.modulesFolder / "Cessna/actions.lua"), "-- template actions\r\n");
    EXPECT_EQ(readFile(f.modulesFolder / "Cessna/readme.txt"), "Author: template\r\n");
    EXPECT_EQ(readIdentPattern(f.modulesFolder / "Cessna/ident.lua"), "cessna 172");
    EXPECT_EQ(readFile(f.modulesFolder / "Cessna/user.lua"), "-- user template\r\n");
    EXPECT_TRUE(fs::exists(f.aircraftConfigFolder / "Cessna/config-user.lua"));

    // A named source module has its own actions.lua and readme.txt copied.
    ASSERT_EQ(createModule(f, "Boeing Copy", "b737", "Boeing"), CreateResult::Created);
    EXPECT_EQ(readFile(f.modulesFolder / "Boeing Copy/actions.lua"), "-- boeing actions\r\n");
    EXPECT_EQ(readFile(f.modulesFolder / "Boeing Copy/readme.txt"), "Author: boeing\r\n");

    // Naming the fallback module as the source still copies the templates, not its actions.
    ASSERT_EQ(createModule(f, "From Fallback", "x", "FSX Default"), CreateResult::Created);
    EXPECT_EQ(readFile(f.modulesFolder / "From Fallback/actions.lua"), "-- template actions\r\n");

    // The scripted dialogs record the one message an occupied folder raises, and Boeing's files
    // stay as they were.
    ScriptedDialogs d;
    EXPECT_EQ(createModule(f, "Boeing", "b7", ""), CreateResult::Occupied);
    ASSERT_EQ(d.asked.size(), 1u);
    EXPECT_EQ(d.asked[0].text,
              "Module folder \"Boeing\" already exists and occupied by another module!");
    EXPECT_EQ(readFile(f.modulesFolder / "Boeing/actions.lua"), "-- boeing actions\r\n");
}

TEST(ModuleDialogRules, HostileNamesCreateRenameAndDeleteNothing) {
    WorkFolder w;
    const Folders& f = w.folders;
    writeFile(f.templatesFolder / "aircraft/actions.lua", "-- template\r\n");
    w.module("Boeing", "boeing", "-- boeing\r\n");
    fs::create_directories(f.aircraftConfigFolder / "Boeing");
    writeFile(w.dir / "outside/actions.lua", "-- not a module\r\n");
    // The whole tree is recorded first, including an outside folder that holds an actions.lua.
    const auto before = tree(w.dir.path());
    ScriptedDialogs d;
    // The names tried are parent steps, both kinds of separator, absolute and drive paths, the
    // empty name and the placeholder.
    for (const std::string name : {"..", "../outside", "..\\outside", "/tmp/mervo-evil", "C:\\evil",
                                   "", "-- Aircrafts --", "a/b"}) {
        EXPECT_NE(createModule(f, name, "x", ""), CreateResult::Created) << name;
        EXPECT_FALSE(deleteModule(f, name)) << name;
        // Renaming an existing module to a bad name fails with a message, and renaming from a bad
        // name fails too.
        const RenameResult r = renameModule(f, "Boeing", name);
        EXPECT_FALSE(r.renamed) << name;
        EXPECT_FALSE(r.message.empty()) << name;
        EXPECT_FALSE(renameModule(f, name, "Taken").renamed) << name;
    }
    // Nothing anywhere in the work folder was added, moved or removed.
    EXPECT_EQ(tree(w.dir.path()), before);
    EXPECT_FALSE(fs::exists("/tmp/mervo-evil"));
}

TEST(ModuleDialogRules, RenameMovesBothFoldersOrNeither) {
    WorkFolder w;
    const Folders& f = w.folders;
    w.module("Old", "old", "-- old\r\n");
    writeFile(f.aircraftConfigFolder / "Old/config-hid.lua", "-- hid\r\n");

    // A good rename moves the module folder and its configuration folder together, with no
    // message.
    RenameResult r = renameModule(f, "Old", "New");
    EXPECT_TRUE(r.renamed);
    EXPECT_TRUE(r.message.empty());
    EXPECT_EQ(readFile(f.modulesFolder / "New/actions.lua"), "-- old\r\n");
    EXPECT_EQ(readFile(f.aircraftConfigFolder / "New/config-hid.lua"), "-- hid\r\n");
    EXPECT_FALSE(fs::exists(f.modulesFolder / "Old"));
    EXPECT_FALSE(fs::exists(f.aircraftConfigFolder / "Old"));

    // The configuration folder cannot follow: the module folder goes back.
    writeFile(f.aircraftConfigFolder / "Stale/config-hid.lua", "-- stale\r\n");
    // The configuration target exists, so the module folder is moved back and the message says it
    // keeps its old name.
    r = renameModule(f, "New", "Stale");
    EXPECT_FALSE(r.renamed);
    EXPECT_NE(r.message.find("keeps its old name"), std::string::npos) << r.message;
    EXPECT_TRUE(fs::exists(f.modulesFolder / "New/actions.lua"));
    EXPECT_FALSE(fs::exists(f.modulesFolder / "Stale"));
    EXPECT_EQ(readFile(f.aircraftConfigFolder / "Stale/config-hid.lua"), "-- stale\r\n");

    // The module folder's target exists (even empty): nothing moves.
    fs::create_directories(f.modulesFolder / "Empty");
    r = renameModule(f, "New", "Empty");
    EXPECT_FALSE(r.renamed);
    EXPECT_TRUE(fs::exists(f.modulesFolder / "New/actions.lua"));
    EXPECT_TRUE(fs::exists(f.aircraftConfigFolder / "New/config-hid.lua"));
}

TEST(ModuleDialogRules, DeleteRemovesTheModulesFilesAndKeepsWhatElseIsThere) {
    WorkFolder w;
    const Folders& f = w.folders;
    w.module("Gone", "gone", "-- gone\r\n");
    writeFile(f.aircraftConfigFolder / "Gone/config-mcp2.lua", "-- mcp\r\n");
    writeFile(f.aircraftConfigFolder / "Gone/config-cdu2.lua", "-- cdu\r\n");
    w.module("Kept", "kept", "-- kept\r\n");
    writeFile(f.modulesFolder / "Kept/Kept-Functions.txt", "list\r\n");
    writeFile(f.aircraftConfigFolder / "Kept/config-hid.lua", "-- hid\r\n");
    writeFile(f.aircraftConfigFolder / "Kept/config-mcp2.lua", "-- mcp\r\n");
    w.module("Gone Too", "gone", "-- stays\r\n");
    const auto before = tree(w.dir.path());

    // Deleting Gone empties and removes both its folders. Deleting Kept leaves its -Functions.txt
    // and config-hid.lua, so its two folders remain.
    EXPECT_TRUE(deleteModule(f, "Gone"));
    EXPECT_TRUE(deleteModule(f, "Kept"));
    std::set<std::string> expected;
    // The expectation drops all of Gone, and all of Kept except its folders and those two files.
    // Gone Too, with the same pattern, is untouched.
    for (const auto& e : before)
        if (e.find("/Gone/") == std::string::npos && !e.ends_with("/Gone") &&
            (e.find("/Kept") == std::string::npos || e.ends_with("/Kept") ||
             e.ends_with("Kept-Functions.txt") || e.ends_with("Kept/config-hid.lua")))
            expected.insert(e);
    EXPECT_EQ(tree(w.dir.path()), expected);
}

TEST(ModuleDialogRules, OldVriTemplatesAreTheTextFilesOfTheTemplatesFolder) {
    WorkFolder w;
    const Folders& f = w.folders;
    writeFile(f.templatesFolder / "mcp-old.txt", "x");
    writeFile(f.templatesFolder / "CDU.TXT", "x");
    writeFile(f.templatesFolder / "keep.lua", "x");
    writeFile(f.templatesFolder / "aircraft/readme.txt", "x");
    // Only .txt files directly in the templates folder go, whatever the case of the extension;
    // .lua files and text files in subfolders stay.
    deleteOldVriTemplates(f);
    EXPECT_EQ(tree(f.templatesFolder),
              (std::set<std::string>{"aircraft", "aircraft/readme.txt", "keep.lua"}));
}
