/*
 * Tests Tracer against the process-wide LVar and offset lists and the console hooks. Every command
 * the tracer sends is recorded through consoleHooks().sendCommand, and test::ScriptedDialogs
 * answers its confirmation questions. The fixture clears the global lists before and after each
 * test and restores the saved hooks, because the tracer and the Console functions share them. The
 * tests cover starting and stopping LVars with confirmation, toggles, the saved watching text,
 * offset favourites and their file, and the Console's resend and stop-all paths once
 * attachToConsole has run.
 */
#include "console/tracer.h"

#include "console/console_hooks.h"
#include "console/console_watches.h"
#include "console/watch_lists.h"
#include "support/scripted_dialogs.h"
#include "support/temp_dir.h"
#include "util/text.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace mervo;

namespace {

// A tracer with the framework channel recorded; the global lists start empty.
class TracerTest : public ::testing::Test {
protected:
    // The hooks are replaced as a whole, so any hook a test does not set stays empty.
    void SetUp() override {
        saved_ = consoleHooks();
        consoleHooks() = {};
        consoleHooks().sendCommand = [this](const std::string& c) { sent.push_back(c); };
        lvarList().clear();
        watchedLvars().clear();
        watchedOffsets().clear();
        offsetFavourites().clear();
    }
    void TearDown() override {
        consoleHooks() = saved_;
        lvarList().clear();
        watchedLvars().clear();
        watchedOffsets().clear();
        offsetFavourites().clear();
    }

    // Names are LV000, LV001 and so on; the zero padding makes their sorted order match their
    // index.
    void names(size_t n) {
        std::vector<std::string> list;
        for (size_t i = 0; i < n; ++i) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "LV%03zu", i);
            list.push_back(buf);
        }
        t.setLvarList(list);
    }
    static std::vector<size_t> first(size_t n) {
        std::vector<size_t> v(n);
        for (size_t i = 0; i < n; ++i)
            v[i] = i;
        return v;
    }

    Tracer t;
    test::ScriptedDialogs dialogs;
    std::vector<std::string> sent;

private:
    ConsoleHooks saved_;
};

TEST_F(TracerTest, StartingMoreThanTwentyLvarsAsksFirstAndCancelSendsNothing) {
    names(30);
    // Twenty is still below the threshold: no question is asked, and one GL command goes out for
    // each name.
    EXPECT_TRUE(t.startLvars(first(20)));
    EXPECT_TRUE(dialogs.asked.empty());
    EXPECT_EQ(sent.size(), 20u);
    EXPECT_EQ(sent.front(), "GL:LV000");

    t.stopAllLvars();
    sent.clear();
    dialogs.answers.push_back(ButtonCancel);
    // Twenty-one items ask first, and the 4 seconds is confirmSeconds(21); Cancel leaves both the
    // sent list and the watched list empty.
    EXPECT_FALSE(t.startLvars(first(21)));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    EXPECT_EQ(dialogs.asked[0].text,
              "Too many items selected.\r\nIt will take about 4 seconds to add them.");
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(watchedLvars().empty());

    // This call succeeds with no Cancel queued.
    EXPECT_TRUE(t.startLvars(first(21)));
    EXPECT_EQ(watchedLvars().size(), 21u);
    EXPECT_TRUE(t.stopLvars(first(21)));
    EXPECT_NE(dialogs.asked.back().text.find("4 seconds to delete them."), std::string::npos);
    EXPECT_TRUE(watchedLvars().empty());
}

TEST_F(TracerTest, StartStopAndTheConsoleShareOneWatchedList) {
    names(5);
    // Commands go out in the order given, while watchedLvars() is kept sorted.
    t.startLvars({3, 1});
    EXPECT_EQ(watchedLvars(), (std::vector<std::string>{"LV001", "LV003"}));
    t.startLvars({1}); // already watched: nothing sent
    EXPECT_EQ(sent, (std::vector<std::string>{"GL:LV003", "GL:LV001"}));

    // The Console's right-click stop goes through the tracer once attached.
    t.attachToConsole();
    sent.clear();
    // stopWatchingLvar is a Console function; after attachToConsole it sends DL through the tracer
    // and clears the tracer's own mark as well.
    EXPECT_TRUE(stopWatchingLvar("LV003"));
    EXPECT_EQ(sent, std::vector<std::string>{"DL:LV003"});
    EXPECT_FALSE(t.lvarMarks()[3]);
    EXPECT_EQ(watchedLvars(), std::vector<std::string>{"LV001"});

    // A reloaded list keeps the marks of the LVars still watched.
    t.setLvarList({"LV000", "LV001", "NEW"});
    EXPECT_EQ(t.lvarMarks(), (std::vector<bool>{false, true, false}));
}

TEST_F(TracerTest, ToggleSendsTheSecondValueFirstAndEmptyValuesAsZero) {
    names(2);
    // Each toggle alternates between the two values, starting with the second, and empty values go
    // out as 0.
    t.toggleLvar(1, "0", "1");
    t.toggleLvar(1, "0", "1");
    t.toggleLvar(1, "", "");
    EXPECT_EQ(sent, (std::vector<std::string>{"SL:LV001=1", "SL:LV001=0", "SL:LV001=0"}));
}

TEST_F(TracerTest, WatchingListSavedAndRestored) {
    names(6);
    t.startLvars({0, 2, 3, 5});
    const std::string saved = t.watchingText();
    // Indices 0, 2, 3 and 5 of six names give 101101.
    EXPECT_EQ(saved, "101101");
    const auto marks = t.lvarMarks();

    // Restored with more "1" than "0": everything, then the others stopped.
    t.stopAllLvars();
    sent.clear();
    t.restoreWatching(saved);
    EXPECT_EQ(sent, (std::vector<std::string>{"GL:_all_", "DL:LV001", "DL:LV004"}));
    EXPECT_EQ(t.lvarMarks(), marks);
    EXPECT_EQ(watchedLvars(), (std::vector<std::string>{"LV000", "LV002", "LV003", "LV005"}));

    // Fewer: cleared, then each one started.
    sent.clear();
    t.restoreWatching("010000");
    EXPECT_EQ(sent, (std::vector<std::string>{"GL:_clear_", "GL:LV001"}));

    // Saved for a list that has since changed length: only the entries that exist count.
    sent.clear();
    // Only the first six characters apply to six names, and they are all 0, so only the clear is
    // sent.
    t.restoreWatching("00000000011111111");
    EXPECT_EQ(sent, std::vector<std::string>{"GL:_clear_"});
    t.setLvarList({});
    t.restoreWatching("1111");
    EXPECT_TRUE(watchedLvars().empty());
}

TEST_F(TracerTest, FavouritesAreWatchedAndStoppedWithoutTheirDescription) {
    test::TempDir dir;
    t.setFavouritesFile(dir.path() / "offsets.lst");
    ASSERT_TRUE(t.addFavourite("0BC8:UW:DEC:*1/1:Parking brake"));
    ASSERT_TRUE(t.addFavourite("3380:ST:12:Message"));
    EXPECT_FALSE(t.addFavourite("0BC8:UW:DEC:*1/1:Parking brake")); // already there

    // A favourite is sent without its description, and Add Watch drops the evaluation field as
    // well.
    t.startFavourites({0});
    t.addWatch("0BC8:UW:DEC:*1/1"); // "Add Watch" does not send the evaluation
    EXPECT_EQ(sent, (std::vector<std::string>{"OW:0BC8:UW:DEC:*1/1", "OW:0BC8:UW:DEC"}));
    // The Console's list: watched favourites, then the other watches.
    EXPECT_EQ(watchedOffsets(),
              (std::vector<std::string>{"0BC8:UW:DEC:*1/1:Parking brake", "0BC8:UW:DEC:*1/1"}));

    sent.clear();
    // OD carries the same text the matching OW did.
    t.stopFavourites({0});
    EXPECT_EQ(sent, std::vector<std::string>{"OD:0BC8:UW:DEC:*1/1"});
    t.startFavourites({1});
    t.stopAllOffsets(); // the other watches stay listed
    EXPECT_EQ(watchedOffsets(), std::vector<std::string>{"0BC8:UW:DEC:*1/1"});
    sent.clear();
    // The watch was started without its evaluation, and OD goes out in that same form.
    t.stopOffsetsListed(watchedOffsets());
    EXPECT_EQ(sent, std::vector<std::string>{"OD:0BC8:UW:DEC"});
    EXPECT_TRUE(watchedOffsets().empty());

    // Deleting a watched favourite stops it; the file is saved without it.
    t.startFavourites({1});
    sent.clear();
    ASSERT_TRUE(t.deleteFavourites({1}));
    EXPECT_EQ(sent, std::vector<std::string>{"OD:3380:ST:12"});
    EXPECT_EQ(*text::readTextLines(dir.path() / "offsets.lst"),
              std::vector<std::string>{"0BC8:UW:DEC:*1/1:Parking brake"});
}

TEST_F(TracerTest, HandEditedFavouritesFileKeepsEveryLineAndSavesAscii) {
    test::TempDir dir;
    const auto file = dir.path() / "offsets.lst";
    std::ofstream(file, std::ios::binary)
        << "0BC8:UW:DEC:*1/1:Gear\r\n\r\n# my notes\nnot an offset\n0000:UB:DEC::zero\n"
           "FFFFF:UB:DEC::too big\n0BC8:XX:DEC::bad type\n0BC8:UW:DEC:*1/1:Gear\n"
           "3380:ST:12:Caf\xE9\n";
    // 5 matches the non-blank lines that are not valid specs: the note, the plain text, offset
    // 0000, offset FFFFF and type XX.
    EXPECT_EQ(t.loadFavourites(file), 5);
    EXPECT_EQ(t.favourites(),
              (std::vector<std::string>{"0BC8:UW:DEC:*1/1:Gear", "3380:ST:12:Caf\xC3\xA9"}));
    EXPECT_EQ(t.favouriteMarks().size(), 2u);

    ASSERT_TRUE(t.addFavourite("66C0:UB:BIN::Lights"));
    const auto bytes = *text::readFileBytes(file);
    // Saving writes only 7-bit bytes and turns the é of Café into "?", and the unlisted lines are
    // written back too.
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    const auto lines = *text::readTextLines(file);
    for (const char* kept :
         {"# my notes", "not an offset", "0000:UB:DEC::zero", "FFFFF:UB:DEC::too big",
          "0BC8:XX:DEC::bad type", "66C0:UB:BIN::Lights", "3380:ST:12:Caf?"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), kept), lines.end()) << kept;
}

TEST_F(TracerTest, AFavouriteThatCannotBeSavedIsNotListed) {
    test::TempDir dir;
    t.setFavouritesFile(dir.path() / "missing-folder" / "offsets.lst");
    std::string error;
    // The save fails because the folder does not exist, so the favourite is not kept in memory
    // either.
    EXPECT_FALSE(t.addFavourite("0BC8:UW:DEC:*1/1:Gear", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(t.favourites().empty());
}

TEST_F(TracerTest, FrameworkRestartsStopOrResendBothWatchLists) {
    names(3);
    test::TempDir dir;
    t.setFavouritesFile(dir.path() / "offsets.lst");
    t.addFavourite("0BC8:UW:DEC:*1/1:Gear");
    t.startLvars({2});
    t.startFavourites({0});
    t.addWatch("0238:UB:DEC:*1/1");
    t.attachToConsole();

    sent.clear();
    resendWatches();
    // The resend covers watched LVars and watched favourites; the Add Watch entry is not part of
    // it.
    EXPECT_EQ(sent, (std::vector<std::string>{"GL:LV002", "OW:0BC8:UW:DEC:*1/1"}));

    sent.clear();
    stopAllWatches();
    // Stop-all also empties the watched LVars and clears the favourite marks.
    EXPECT_EQ(sent, (std::vector<std::string>{"GL:_clear_", "OD:_all_"}));
    EXPECT_TRUE(watchedLvars().empty());
    EXPECT_FALSE(t.favouriteMarks()[0]);
}

} // namespace
