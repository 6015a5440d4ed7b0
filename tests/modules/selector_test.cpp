/*
 * Tests matching aircraft paths to modules and the aircraft selector that follows the loaded
 * aircraft. The ident tests cover pattern matching, the path tail that patterns are tested
 * against, and reading and writing ident.lua, including a round trip through a real Lua state. The
 * selector tests build module folders with WorkFolder and drive AircraftSelectorController through
 * a fake view and host that record what they are told. They also check the shared currentModule()
 * state, which each test resets first. Dialog answers, the tree-work flag and the fatal-exit
 * request are global switches, set and cleared around the calls they affect.
 */
#include "modules/aircraft_selector.h"
#include "modules/ident.h"
#include "settings/config_files.h"
#include "state/tree_work.h"
#include "util/files.h"
#include "util/text.h"

#include "modules_test_util.h"
#include "support/log_capture.h"
#include "support/real_lua.h"
#include "support/scripted_dialogs.h"

#include <gtest/gtest.h>

using namespace mervo;
using namespace mervo::test;

TEST(Ident, MatchIdent) {
    struct Case {
        const char* pattern;
        const char* tail;
        bool match;
    } cases[] = {
        {"a320", "airplanes\\Airbus A320 Neo\\a320.air", true},
        {"Boeing 737*NGX#800", "Airplanes\\Boeing 737 NGX 700\\x.air", true},
        {"Boeing 737*NGX#800", "Airplanes\\Boeing 737 NGX 800\\x.air", false},
        {"Boeing 737*NGX#800", "Airplanes\\Boeing 737-700\\x.air", false},
        {"boeing*#cargo", "boeing 747", true},
        {"boeing*#cargo", "boeing 747 cargo", false},
        {"*ngx", "boeing ngx", false},
        {"", "anything", false},
        {"737#800", "b737-700", true},
        {"737#800", "b737-800", false},
        {"#800", "b737-700", false},
    };
    // Matching ignores letter case. Every part split by * must occur, and a part after # must not.
    // A pattern that is empty, or whose first part is empty, never matches. So 737#800 accepts
    // b737-700 but not b737-800.
    for (const auto& c : cases)
        EXPECT_EQ(MatchIdent(c.pattern, c.tail), c.match) << c.pattern << " / " << c.tail;
}

TEST(Ident, PathTailAndIdentFile) {
    // The tail starts after the simobjects folder, found in any letter case and with either slash.
    // "0123456789rest" gives "rest", and a five-character path gives nothing.
    EXPECT_EQ(aircraftPathTail("C:\\P3D\\SimObjects\\Airplanes\\A320\\a.air"),
              "Airplanes\\A320\\a.air");
    EXPECT_EQ(aircraftPathTail("/sim/simobjects/Rotorcraft/B206/x.air"), "Rotorcraft/B206/x.air");
    EXPECT_EQ(aircraftPathTail("0123456789rest"), "rest");
    EXPECT_EQ(aircraftPathTail("short"), "");

    TempDir dir;
    struct Case {
        const char* content;
        const char* pattern;
    } cases[] = {
        {"simfolder=\"a320\"\r\n", "a320"},
        {"simfolder=\"a320\"", "a320"},
        {"-- comment\r\nsimfolder=\"Boeing 737*NGX#800\"\r\n", "Boeing 737*NGX#800"},
        {"simfolder=\"a320\"\r\n\r\n", ""}, // an empty last line
        {"no quote\r\n", ""},
        // A damaged line loses its last character whole, never a part of one.
        {"\"\xC6", ""},
        {"simfolder=\"ab\xC3\xA9", "ab"},
    };
    // The pattern is the quoted text on the file's last line, so an empty last line gives nothing
    // while a comment line above does no harm. With no closing quote, the final character is
    // removed as if it were the quote, which leaves "ab" in the last case.
    for (const auto& c : cases) {
        writeFile(dir / "ident.lua", c.content);
        EXPECT_EQ(readIdentPattern(dir / "ident.lua"), c.pattern) << c.content;
    }
    writeFile(dir / "ident.lua", "simfolder=\"b737*800\"\r\n");
    EXPECT_EQ(readIdentEditPattern(dir / "ident.lua"), "b737*800");
    // identFileText writes no line end; the round-trip test below adds one.
    EXPECT_EQ(identFileText("b737"), "simfolder=\"b737\"");
}

TEST(Ident, PatternsRoundTripThroughLuaWhateverTheyHold) {
    TempDir dir;
    for (std::string pattern :
         {"Boeing 737*NGX#800", "A\"320\\*x", "Line\r\nbreak\t]]", "Caf\xc3\xa9 #1 {}"}) {
        // Quotes, backslashes, line breaks, a closing long bracket and non-ASCII text must all
        // survive escaping. The Lua value and both readers must give the pattern as text::toAscii
        // makes it.
        writeFile(dir / "ident.lua", identFileText(pattern) + "\r\n");
        test::RealLua lua;
        // runFile must give an empty string for every pattern before the value is compared.
        ASSERT_EQ(lua.runFile(dir / "ident.lua"), "") << pattern;
        EXPECT_EQ(lua.string({"simfolder"}), text::toAscii(pattern));
        EXPECT_EQ(readIdentPattern(dir / "ident.lua"), text::toAscii(pattern));
        EXPECT_EQ(readIdentEditPattern(dir / "ident.lua"), text::toAscii(pattern));
    }
}

// An ident.lua far beyond any pattern (a 100 MB line) is not read whole; the log says why, and
// the module is not reported as having none.
TEST(Ident, AFileAboveTheSizeLimitGivesNoPattern) {
    TempDir dir;
    LogCapture log;
    // A valid simfolder line both before and after the oversized one shows that no part of the
    // file is used.
    writeFile(dir / "ident.lua", "simfolder=\"a320\"\r\n-- " + std::string(kMaxTextFileBytes, 'x') +
                                     "\r\n" + "simfolder=\"a320\"\r\n");
    bool exists = false;
    EXPECT_EQ(readIdentPattern(dir / "ident.lua", &exists), "");
    EXPECT_TRUE(exists);
    EXPECT_EQ(readIdentEditPattern(dir / "ident.lua"), "");
    EXPECT_TRUE(log.fileHas("File too large, not read: " + text::pathToUtf8(dir / "ident.lua")));
}

namespace {

// Records what the controller pushes to the selector. Index -1, or any index out of range, reads
// as empty text. A null header hides the header and keeps the last copy.
struct FakeView : SelectorView {
    std::vector<std::string> entries;
    int index = -1;
    bool locked = false;
    bool headerShown = false;
    ModuleHeader header;
    bool listFunctions = false, editModule = false;
    void setEntries(const std::vector<std::string>& e) override { entries = e; }
    int selectorIndex() const override { return index; }
    std::string selectorText() const override {
        return index >= 0 && index < int(entries.size()) ? entries[index] : std::string();
    }
    void setSelectorIndex(int i) override { index = i; }
    void setLocked(bool l) override { locked = l; }
    void showModuleHeader(const ModuleHeader* h) override {
        headerShown = h != nullptr;
        if (h)
            header = *h;
    }
    void setListFunctionsEnabled(bool e) override { listFunctions = e; }
    void setEditModuleEnabled(bool e) override { editModule = e; }
};

// Counts each call the controller makes on its host, and answers the unsaved-changes question from
// unsaved.
struct FakeHost : ModulePagesHost {
    bool unsaved = false;
    int menuBuilds = 0, reloads = 0, selected = 0, noModule = 0, saves = 0;
    void saveSettings() override { ++saves; }
    bool hasUnsavedChanges() override { return unsaved; }
    void rebuildActionMenu() override { ++menuBuilds; }
    void reloadAssignments() override { ++reloads; }
    void moduleSelected() override { ++selected; }
    void showNoModule() override { ++noModule; }
};

} // namespace

TEST(AircraftSelector, FillOrderAndIdentTable) {
    WorkFolder w;
    LogCapture log;
    // The names differ in letter case to show that the sort ignores it. beta and the fallback have
    // no ident.lua, and _hidden starts with an underscore.
    w.module("zeta", "zeta", "");
    w.module("FSX Default", "", "");
    w.module("Alpha", "alpha", "");
    w.module("beta", "", "");
    w.module("_hidden", "x", "");
    AircraftSelectorModel m;
    m.fill(w.folders);
    // The placeholder comes first and the fallback second, then the other modules in
    // case-insensitive name order, each with two leading blanks. _hidden is left out.
    EXPECT_EQ(m.entries(), (std::vector<std::string>{"  -- Aircrafts --", "  * FSX Default",
                                                     "  Alpha", "  beta", "  zeta"}));
    ASSERT_EQ(m.idents().size(), 4u);
    // Only beta is logged as lacking ident.lua; the fallback has none either but is not logged.
    EXPECT_TRUE(log.fileHas("No Ident.lua file found for aircraft beta"));
    EXPECT_FALSE(log.fileHas("for aircraft * FSX Default"));
    // Zeta 1 holds the pattern zeta in another letter case. A tail that no pattern matches selects
    // the fallback entry.
    EXPECT_EQ(m.matchTail("Airplanes\\Zeta 1\\z.air"), "  zeta");
    EXPECT_EQ(m.matchTail("Airplanes\\Unknown\\z.air"), "  * FSX Default");
}

TEST(AircraftSelector, FirstMatchWinsAndNoSlotLimit) {
    WorkFolder w;
    // Eighty modules, m000 to m079, each use their own name as pattern. a-first sorts before them
    // and uses m07, which also occurs in m070 to m079.
    for (int i = 0; i < 80; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "m%03d", i);
        w.module(name, name, "");
    }
    w.module("a-first", "m07", "");
    AircraftSelectorModel m;
    m.fill(w.folders);
    EXPECT_EQ(m.matchTail("Airplanes/m075/x.air"), "  a-first"); // enumerated first
    EXPECT_EQ(m.matchTail("Airplanes/m064/x.air"), "  m064");    // far past 51 modules
}

TEST(AircraftSelector, FollowsLoadedAircraft) {
    WorkFolder w;
    w.module("FSX Default", "", "");
    w.module("Airbus A320", "a320", "");
    writeFile(w.folders.modulesFolder / "Airbus A320" / "readme.txt",
              "Author: Jane Doe\r\nVersion: 1.4\r\n");
    FakeView view;
    FakeHost host;
    // currentModule() is shared state, so it is reset before each controller is made.
    currentModule() = ModuleSelection{};
    AircraftSelectorController c(w.folders, view, &host);
    c.fill();
    // After filling, the placeholder at index 0 is selected.
    EXPECT_EQ(view.index, 0);

    // The tail contains a320, so that module is chosen. moduleName drops the two blanks that
    // selectedText keeps, and the header read from the readme is shown.
    c.followAircraft("C:\\P3D\\SimObjects\\Airplanes\\Airbus A320 Neo\\a320.air");
    EXPECT_EQ(view.selectorText(), "  Airbus A320");
    EXPECT_EQ(currentModule().moduleName, "Airbus A320");
    EXPECT_EQ(currentModule().selectedText, "  Airbus A320");
    EXPECT_TRUE(view.headerShown);
    EXPECT_EQ(view.header.author, "Jane Doe");
    EXPECT_EQ(view.header.version, "1.4");
    EXPECT_TRUE(view.listFunctions);
    EXPECT_EQ(host.reloads, 1);
    EXPECT_GE(host.menuBuilds, 1);
    EXPECT_FALSE(view.locked);
    EXPECT_GE(host.saves, 1); // the framework's settings follow the selection

    // The same path again changes nothing; a new unknown aircraft gives the fallback.
    const int selected = host.selected;
    c.followAircraft("C:\\P3D\\SimObjects\\Airplanes\\Airbus A320 Neo\\a320.air");
    EXPECT_EQ(host.selected, selected);
    c.followAircraft("C:\\P3D\\SimObjects\\Airplanes\\Cessna\\c.air");
    EXPECT_EQ(view.selectorText(), "  * FSX Default");
    EXPECT_TRUE(currentModule().fallback);
    // For the fallback, the functions-listing control is disabled.
    EXPECT_FALSE(view.listFunctions);

    // Synchronise: locks; a manual change is pulled back to the matched module while locked.
    int saves = host.saves;
    // The first click locks the selector, sets the sync flag and saves settings; the second click
    // unlocks it.
    c.syncClick();
    EXPECT_TRUE(view.locked);
    EXPECT_TRUE(currentModule().sync);
    EXPECT_GT(host.saves, saves);
    // Index 2 is the a320 module. While locked, the next follow call restores the fallback, even
    // though it is the path already followed.
    view.index = 2;
    c.AircraftSelectorChange();
    c.followAircraft("C:\\P3D\\SimObjects\\Airplanes\\Cessna\\c.air");
    EXPECT_EQ(view.selectorText(), "  * FSX Default");
    c.syncClick();
    EXPECT_FALSE(view.locked);

    // Placeholder: "notset", header hidden.
    view.index = 0;
    c.AircraftSelectorChange();
    EXPECT_EQ(currentModule().selectedText, "notset");
    EXPECT_FALSE(view.headerShown);
    EXPECT_FALSE(view.editModule);
    EXPECT_EQ(host.noModule, 1);
}

TEST(AircraftSelector, CancelledChangeKeepsPreviousModule) {
    WorkFolder w;
    w.module("FSX Default", "", "");
    w.module("B737", "737", "");
    FakeView view;
    FakeHost host;
    currentModule() = ModuleSelection{};
    AircraftSelectorController c(w.folders, view, &host);
    c.fill();
    // B737 is chosen first, so the cancelled change has a module to return to.
    view.index = 2;
    c.AircraftSelectorChange();
    const int selected = host.selected;
    // With unsaved changes, the controller asks before switching. Cancel puts the index back to 2,
    // with no new moduleSelected call.
    host.unsaved = true;
    ScriptedDialogs dlg;
    dlg.answers = {ButtonCancel};
    view.index = 1;
    c.AircraftSelectorChange();
    ASSERT_EQ(dlg.asked.size(), 1u);
    EXPECT_EQ(dlg.asked[0].text, "Ignore changes?");
    EXPECT_EQ(view.index, 2);
    EXPECT_EQ(currentModule().moduleName, "B737");
    EXPECT_EQ(host.selected, selected);
}

TEST(AircraftSelector, AModuleWhoseUserFilesCannotBeWrittenEndsTheProgram) {
    WorkFolder w;
    w.module("FSX Default", "", "");
    w.module("B737", "737", "");
    // A config template exists, so selecting a module needs that module's user config to be
    // written.
    writeFile(w.folders.configTemplatesFolder / "config-user.lua", "-- user config\r\n");
    // The module's configuration folder is a file: nothing can be written there.
    std::filesystem::create_directories(w.folders.aircraftConfigFolder);
    writeFile(w.folders.aircraftConfigFolder / "B737", "");
    FakeView view;
    FakeHost host;
    currentModule() = ModuleSelection{};
    AircraftSelectorController c(w.folders, view, &host);
    c.fill();
    ScriptedDialogs dlg;
    // The fatal-exit request is global, so it is cleared before the change and again at the end,
    // so that it does not reach other tests.
    clearFatalExitRequest();
    view.index = 2;
    c.AircraftSelectorChange();
    EXPECT_TRUE(fatalExitRequested());
    ASSERT_EQ(dlg.asked.size(), 1u);
    EXPECT_EQ(dlg.asked[0].text, "A serious problem has been found.\r\n\r\nUSER Config creation "
                                 "error!\r\n\r\nExiting MERVO...");
    clearFatalExitRequest();
}

TEST(AircraftSelector, NothingIsSelectedWhileTheTreeIsBeingReplaced) {
    WorkFolder w;
    w.module("FSX Default", "", "");
    w.module("Airbus A320", "a320", "");
    FakeView view;
    FakeHost host;
    currentModule() = ModuleSelection{};
    AircraftSelectorController c(w.folders, view, &host);
    c.fill();
    // While tree work runs, neither a followed aircraft nor a manual change takes effect: the
    // index goes back to 0 and the host gets no call.
    setTreeWorkRunning(true);
    c.followAircraft("C:\\P3D\\SimObjects\\Airplanes\\Airbus A320 Neo\\a320.air");
    view.index = 2;
    c.AircraftSelectorChange();
    EXPECT_EQ(view.index, 0);
    EXPECT_EQ(currentModule().moduleName, "");
    EXPECT_EQ(host.selected, 0);
    EXPECT_EQ(host.reloads, 0);
    setTreeWorkRunning(false);
    // The same path now selects the module, so the ignored call did not record it as already
    // followed.
    c.followAircraft("C:\\P3D\\SimObjects\\Airplanes\\Airbus A320 Neo\\a320.air");
    EXPECT_EQ(currentModule().moduleName, "Airbus A320");
}
