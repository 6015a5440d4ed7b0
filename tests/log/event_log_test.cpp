/*
 * Tests how the event log routes a line to the console and the file, through a capture that
 * records each side separately, and tests the background log writer against real files. Each case
 * sets the log settings, calls _log with a category and a file flag, then compares what each side
 * received. The cases show that the console depends on the category, the level and the gui and
 * developer flags. A line with the file flag set always reaches the file, tagged [MAIN].
 */
#include "log/event_log.h"
#include "log/log_writer.h"
#include "util/text.h"

#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

using namespace mervo;

TEST(EventLog, CategoriesFollowSettings) {
    // A row gives the category, the level, the gui and developer flags, and whether the line
    // should reach the console. The third settings field stays false in every row.
    struct Case {
        uint8_t category, level;
        bool gui, developer, onConsole;
    } cases[] = {
        {0, 4, true, true, false}, {1, 0, true, false, true},  {1, 4, false, true, false},
        {2, 1, true, true, false}, {2, 2, true, true, true},   {2, 4, true, false, false},
        {3, 2, true, true, false}, {3, 3, true, true, true},   {4, 3, true, true, false},
        {4, 4, true, true, true},  {4, 255, true, true, true}, {7, 4, true, true, false},
    };
    for (const auto& c : cases) {
        test::LogCapture cap(true);
        eventLog().settings() = {c.level, c.gui, false, c.developer};
        _log("hello", c.category, 1);
        EXPECT_EQ(cap.console.size(), c.onConsole ? 1u : 0u)
            << int(c.category) << " level " << int(c.level);
        ASSERT_EQ(cap.file.size(), 1u);
        // The file line carries the [MAIN] tag whatever the category.
        EXPECT_EQ(cap.file[0], "[MAIN]  hello");
    }
}

TEST(EventLog, ErrorsReachFileTwiceAndConsoleAlways) {
    test::LogCapture cap(true);
    // Category 99 is handled as an error. The file gets an [ERROR] line before the [MAIN] one, and
    // the console shows the error with the settings as the capture left them.
    _log("broken", 99, 1);
    EXPECT_EQ(cap.file, (std::vector<std::string>{"[ERROR] broken", "[MAIN]  broken"}));
    EXPECT_EQ(cap.console, (std::vector<std::string>{"[ERROR] broken"}));
}

TEST(EventLog, TextRules) {
    test::LogCapture cap(true);
    eventLog().settings().guiEvents = true;
    // Text made only of blanks and tabs is dropped before any sink, even as an error.
    _log("   \t ", 99, 1);
    EXPECT_TRUE(cap.file.empty());
    EXPECT_TRUE(cap.console.empty());

    // File flag 0 keeps this line out of the file. On the console the asterisks are removed but
    // their spaces stay, and the text's own [MERVO] tag is not doubled.
    _log("[MERVO] *** ready ***", 1, 0);
    // A text of 300 characters is cut to 255 on both sides.
    _log(std::string(300, 'x'), 1, 1);
    _log("caf\xC3\xA9 \xE2\x98\x83", 1, 1);
    ASSERT_EQ(cap.console.size(), 3u);
    EXPECT_EQ(cap.console[0], "[MERVO]  ready ");
    EXPECT_EQ(cap.console[1], "[MERVO] " + std::string(255, 'x'));
    // On the console the two-byte sequence stays as it is and the three-byte one becomes a
    // question mark.
    EXPECT_EQ(cap.console[2], "[MERVO] caf\xC3\xA9 ?");
    ASSERT_EQ(cap.file.size(), 2u); // the first call had no file flag
    EXPECT_EQ(cap.file[0], "[MAIN]  " + std::string(255, 'x'));
    EXPECT_EQ(cap.file[1], "[MAIN]  caf\xE9 ?"); // the file holds Windows-1252
}

TEST(EventLog, WithoutConsoleOnlyTheFileLine) {
    test::LogCapture cap(false);
    eventLog().settings() = {4, true, true, true};
    _log("early", 1, 1);
    // With no console, an error gets no [ERROR] line in the file, only its [MAIN] line.
    _log("early error", 99, 1);
    EXPECT_EQ(cap.file, (std::vector<std::string>{"[MAIN]  early", "[MAIN]  early error"}));
}

TEST(EventLog, FailingConsoleIsReportedNotThrown) {
    struct Broken : ConsoleSink {
        std::vector<std::string> errors;
        void appendLine(std::string_view) override { throw std::runtime_error("view gone"); }
        void appendErrorLine(std::string_view l) override { errors.emplace_back(l); }
    } broken;
    test::LogCapture cap(false);
    eventLog().setConsole(&broken);
    eventLog().settings().guiEvents = true;
    _log("x", 1, 1);
    ASSERT_EQ(broken.errors.size(), 1u);
    // The reported line quotes the text with its [MERVO] tag and the exception's message, so the
    // throw is turned into an error line.
    EXPECT_EQ(broken.errors[0], "[ERROR] Error in _log() function \"[MERVO] x\" - view gone");
    // The console pointer is cleared, so the global log is not left pointing at this stack object.
    eventLog().setConsole(nullptr);
}

TEST(LogWriter, WritesInOrderAndRecreatesTheFile) {
    test::TempDir dir;
    auto file = dir / "mervo2.log";
    {
        // A file from an earlier run is put in place first, so the test can show the writer
        // replaces it.
        std::FILE* f = std::fopen(file.string().c_str(), "wb");
        std::fputs("old run\r\n", f);
        std::fclose(f);
    }
    LogWriter w;
    w.setFileName(file);
    // A line added before start() is kept and written first.
    w.addLine("before start");
    w.start();
    for (int i = 0; i < 1000; ++i)
        w.addLine("line " + std::to_string(i));
    w.flush();
    auto lines = text::splitLines(*text::readFileBytes(file));
    // 1001 lines means the old content was replaced, not appended to.
    ASSERT_EQ(lines.size(), 1001u);
    EXPECT_EQ(lines[0], "before start");
    EXPECT_EQ(lines[1000], "line 999");
    w.stop();
}

TEST(LogWriter, UncreatableFileStopsSilently) {
    test::TempDir dir;
    LogWriter w;
    w.setFileName(dir / "no" / "such" / "mervo2.log");
    w.start();
    w.addLine("dropped");
    w.flush();
    // A file that cannot be created leaves the writer stopped, without an exception.
    EXPECT_FALSE(w.running());
}

TEST(EventLog, FrameworkDebugLevelIsZeroToFour) {
    LogSettings s;
    s.luaEvents = true;
    // Levels above 4 give 0, and so does any level once luaEvents is off.
    for (auto [level, expected] : {std::pair{0, 0}, {3, 3}, {4, 4}, {5, 0}, {255, 0}}) {
        s.level = static_cast<uint8_t>(level);
        EXPECT_EQ(frameworkDebugLevel(s), expected) << level;
    }
    s.luaEvents = false;
    s.level = 3;
    EXPECT_EQ(frameworkDebugLevel(s), 0);
}
