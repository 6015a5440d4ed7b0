/*
 * Drives ConsoleFeed against a real log file in a temporary folder and an in-memory ConsoleView,
 * checking how tailed lines are cleaned, shown, trimmed and acted on. Each test appends raw text
 * with CR LF endings, calls openTail once, and then calls readTail once per simulated tick. The
 * view records appended lines, removals and error bring-ups. Shared singletons (console hooks, log
 * settings and both watch lists) are reset in SetUp, and the sendCommand hook collects every
 * outgoing command into `sent`.
 */
#include "console/console_feed.h"

#include "console/console_hooks.h"
#include "console/watch_lists.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

using namespace mervo;

namespace {

// Records what the feed hands to a console view. When failOn is set, appendLine throws for any
// line containing that text, so one failing append can be checked without stopping the lines after
// it.
class VectorView : public ConsoleView {
public:
    void appendLine(std::string_view line) override {
        if (failOn && line.find(failOn) != std::string_view::npos)
            throw std::runtime_error("view broken");
        lines.emplace_back(line);
    }
    size_t lineCount() const override { return lines.size(); }
    // Drops the oldest n lines and counts each call, so a test can tell one batch removal from
    // many single ones.
    void removeFirstLines(size_t n) override {
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(n));
        ++removals;
    }
    void bringUpForError() override { ++bringUps; }

    std::vector<std::string> lines;
    int removals = 0;
    int bringUps = 0;
    const char* failOn = nullptr;
};

// Every test starts with no hooks and default log settings, and leaves it so.
class ConsoleFeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        consoleHooks() = {};
        consoleHooks().sendCommand = [this](const std::string& c) { sent.push_back(c); };
        eventLog().settings().luaEvents = true;
        eventLog().settings().level = 1;
        watchedLvars().clear();
        watchedOffsets().clear();
        // Creates the empty log file so openTail finds it; append mode means nothing already in
        // the file is overwritten.
        append(log, "");
    }
    void TearDown() override { consoleHooks() = {}; }
    static void append(const std::filesystem::path& p, const std::string& data) {
        std::ofstream f(p, std::ios::binary | std::ios::app);
        f << data;
    }

    test::LogCapture capture{true};
    test::TempDir dir;
    std::filesystem::path log = dir / "fsuipc6.log";
    VectorView view;
    // feed is declared after view, so view is built first and destroyed last, since members are
    // destroyed in reverse order.
    ConsoleFeed feed{view};
    std::vector<std::string> sent;
};

} // namespace

TEST_F(ConsoleFeedTest, RealFsuipcLogThroughThePipeline) {
    std::ifstream in(MERVO_FIXTURES_DIR "/console/p3d5-fsuipc6-prev-load-to-lua.log",
                     std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(data.empty());
    // FSUIPC writes CR LF.
    std::string crlf;
    // Turns every LF into CR LF, e.g. "a\nb" becomes "a\r\nb"; the loop at the end of the test
    // checks that no CR reaches the view.
    for (char c : data)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    append(log, crlf);
    // The whole excerpt, not only its last 2048 bytes.
    ASSERT_TRUE(feed.openTail(log, 1 << 20));
    ASSERT_EQ(view.lines.size(), 37u);
    EXPECT_EQ(view.lines[0], "Aircraft loaded: running normally now ...");
    EXPECT_EQ(view.lines[2], "[C] Control: 66851  - 1          = VIEW_CAMERA_SELECT_1");
    EXPECT_EQ(view.lines[4], "Aircraft=\"PMDG 737-700NGXu Delta Air Lines (N306DQ)\"");
    EXPECT_EQ(view.lines[17], "[C] Control: 65707  - 10288      = COM_RADIO_SET");
    EXPECT_EQ(
        view.lines.back(),
        "beginning \"C:\\Users\\Ravi\\Documents\\Prepar3D v5 Add-ons\\FSUIPC6\\ipcReady.lua\"");
    for (const auto& l : view.lines)
        EXPECT_EQ(l.find('\r'), std::string::npos);
}

TEST_F(ConsoleFeedTest, NewLinesOnLaterTicksAndTheUnfinishedLine) {
    // The second line has no line ending yet, so openTail shows only the first, and "tw" is held
    // back until the rest arrives.
    append(log, "  100 LUA.0: MERVO:: [L] one\r\n  101 LUA.0: MERVO:: tw");
    ASSERT_TRUE(feed.openTail(log));
    EXPECT_EQ(view.lines, std::vector<std::string>{"[L] one"});
    append(log, "o\r\n");
    // readTail returns how many lines it read; the held "tw" joins the appended "o" to give "two".
    EXPECT_EQ(feed.readTail(true), 1u);
    EXPECT_EQ(view.lines.back(), "two");
    // Paused: nothing is read until reading is enabled again.
    append(log, "  102 LUA.0: MERVO:: three\r\n");
    feed.setReadingEnabled(false);
    EXPECT_EQ(feed.readTail(true), 0u);
    feed.setReadingEnabled(true);
    EXPECT_EQ(feed.readTail(true), 1u);
}

TEST_F(ConsoleFeedTest, NoModuleLoadedNoReading) {
    bool loaded = false;
    // While moduleLoaded returns false, openTail reads nothing. The line stays in the file and is
    // shown on the first read after the hook returns true.
    consoleHooks().moduleLoaded = [&] { return loaded; };
    append(log, "  100 hello\r\n");
    ASSERT_TRUE(feed.openTail(log));
    EXPECT_TRUE(view.lines.empty());
    loaded = true;
    feed.readTail(true);
    EXPECT_EQ(view.lines, std::vector<std::string>{"hello"});
}

TEST_F(ConsoleFeedTest, ThousandAndFirstLineDropsTheOldestTen) {
    ASSERT_TRUE(feed.openTail(log));
    std::string data;
    // 1000 lines fill the view exactly to its limit, so no removal happens yet.
    for (int i = 1; i <= 1000; ++i)
        data += "  5 line " + std::to_string(i) + "\r\n";
    append(log, data);
    feed.readTail(true);
    EXPECT_EQ(view.lines.size(), 1000u);
    EXPECT_EQ(view.removals, 0);
    append(log, "  5 line 1001\r\n");
    feed.readTail(true);
    EXPECT_EQ(view.lines.size(), 991u);
    EXPECT_EQ(view.lines.front(), "line 11");
    EXPECT_EQ(view.removals, 1);
}

TEST_F(ConsoleFeedTest, ErrorsBringTheConsoleUp) {
    ASSERT_TRUE(feed.openTail(log));
    // Only the first line is marked [E] and brings the console up. The second holds "failed" but
    // carries the [L] tag, so bringUps stays at 1.
    append(log, "  5 LUA.0: MERVO:: Config load failed\r\n  6 LUA.0: MERVO:: [L] failed ok\r\n");
    feed.readTail(true);
    EXPECT_EQ(view.bringUps, 1);
    EXPECT_EQ(view.lines.front(), "[E] Config load failed");
}

TEST_F(ConsoleFeedTest, AFailingAppendIsReportedAndReadingGoesOn) {
    ASSERT_TRUE(feed.openTail(log));
    view.failOn = "bad";
    append(log, "  5 good\r\n  6 bad\r\n  7 after\r\n");
    feed.readTail(true);
    EXPECT_EQ(view.lines, (std::vector<std::string>{"good", "after"}));
    // The log names the failing line's position in this batch, counting from 0 ("good" is 0, "bad"
    // is 1), followed by the exception text.
    EXPECT_TRUE(capture.fileHas("[ERROR] Error Adding lines to Console at line 1 view broken"));
}

TEST_F(ConsoleFeedTest, MilestonesActOnTheLevel) {
    int restarts = 0;
    consoleHooks().restartFramework = [&] { ++restarts; };
    // The watches are set before reading so the milestones have something to resend or clear.
    watchedLvars() = {"L:GEAR"};
    watchedOffsets() = {"0BC8:UW:DEC::Gear"};
    ASSERT_TRUE(feed.openTail(log));

    // Level 3: a framework start keeps the watches, "ready" sends them again.
    eventLog().settings().level = 3;
    append(log, "1 LUA.0: MERVO:: *** STARTING MERVO ***\r\n"
                "2 LUA.0: MERVO:: [L] Ready to go, Captain!\r\n");
    feed.readTail(true);
    // At level 3, Ready sends one GL command per L-var and one OW command per offset. The offset
    // entry's trailing ":Gear" label is not sent.
    EXPECT_EQ(sent, (std::vector<std::string>{"GL:L:GEAR", "OW:0BC8:UW:DEC:"}));

    // Level below 3: a framework start stops them all.
    sent.clear();
    eventLog().settings().level = 2;
    append(log, "3 LUA.0: MERVO:: *** STARTING MERVO ***\r\n"
                "4 LUA.0: MERVO:: [L] Ready to go, Captain!\r\n");
    feed.readTail(true);
    // Below level 3, the start line clears both lists with one command each and empties
    // watchedLvars, so Ready then has nothing to resend.
    EXPECT_EQ(sent, (std::vector<std::string>{"GL:_clear_", "OD:_all_"}));
    EXPECT_TRUE(watchedLvars().empty());

    append(log, "5 *** LUA Error: cannot open : Invalid argument\r\n");
    feed.readTail(true);
    // The RestartFailed line calls restartFramework exactly once and logs no error of its own.
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(capture.fileHas("[ERROR] ") == false);
}

TEST_F(ConsoleFeedTest, SurvivesTheLogBeingRecreated) {
    append(log, "  1 before\r\n");
    ASSERT_TRUE(feed.openTail(log));
    // The open file is moved aside, and a new log starts over at the same path. readTail must pick
    // the new file up from its start, after the earlier "before".
    std::filesystem::rename(log, dir / "fsuipc6_prev.log");
    append(log, "********* FSUIPC6, Version 6.0.9 *********\r\n  15 Using DialogMode\r\n");
    feed.readTail(true);
    EXPECT_EQ(view.lines,
              (std::vector<std::string>{"before", "********* FSUIPC6, Version 6.0.9 *********",
                                        "Using DialogMode"}));
}
