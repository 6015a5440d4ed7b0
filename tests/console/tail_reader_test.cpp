/*
 * Drives TailReader over real files in a temporary folder: open positions the reader, drain pulls
 * lines with nextLine until atEnd, and checkRestart is polled after the file is truncated,
 * rewritten or renamed away. Lines come back without their CR LF or LF and with surrounding blanks
 * trimmed. An unfinished last line is held until its end arrives, and an over-long line is cut.
 */
#include "console/tail_reader.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace mervo;

namespace {

void writeFile(const std::filesystem::path& p, const std::string& data, bool append = false) {
    std::ofstream f(p, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    f << data;
}

// Checks atEnd before each nextLine, so a held unfinished line is never returned; lines read stay
// consumed, so a later drain gives only what was appended since.
std::vector<std::string> drain(TailReader& r) {
    std::vector<std::string> out;
    std::string line;
    while (!r.atEnd() && r.nextLine(line))
        out.push_back(line);
    return out;
}

} // namespace

TEST(TailReader, MissingFileIsNotOpened) {
    test::TempDir dir;
    TailReader r;
    EXPECT_FALSE(r.open(dir / "fsuipc6.log"));
    EXPECT_FALSE(r.isOpen());
}

TEST(TailReader, ShortLogFromItsBeginningLongLogFromItsEnd) {
    test::TempDir dir;
    auto log = dir / "fsuipc6.log";
    writeFile(log, "first\r\nsecond\r\n");
    TailReader r;
    ASSERT_TRUE(r.open(log));
    EXPECT_EQ(drain(r), (std::vector<std::string>{"first", "second"}));

    std::string big;
    for (int i = 0; i < 1000; ++i)
        big += "     1234 line number " + std::to_string(i) + "\r\n";
    writeFile(log, big);
    ASSERT_TRUE(r.open(log));
    // With the default second argument a log this long is opened 2048 bytes before its end, while
    // the short one above was read from its first byte.
    EXPECT_EQ(r.position(), static_cast<int64_t>(big.size()) - 2048);
    auto lines = drain(r);
    ASSERT_FALSE(lines.empty());
    // The five leading blanks of each file line are trimmed away.
    EXPECT_EQ(lines.back(), "1234 line number 999");
    // The first line is whatever part of a line the last 2048 bytes begin with.
    EXPECT_EQ(lines.size(), 76u); // 75 whole lines of 27 bytes and 23 bytes of one more
}

TEST(TailReader, KeepsTheUnfinishedLastLineAcrossChunks) {
    test::TempDir dir;
    auto log = dir / "fsuipc6.log";
    // A line longer than one chunk, then an unfinished one.
    std::string longLine(TailReader::kChunk + 100, 'x');
    writeFile(log, "a\r\n" + longLine + "\r\nhalf a li");
    TailReader r;
    // The second argument is large enough here for reading to start at the first byte, so "a"
    // comes first.
    ASSERT_TRUE(r.open(log, 1 << 20));
    EXPECT_EQ(drain(r), (std::vector<std::string>{"a", longLine}));
    // The held "half a li" keeps atEnd true until more bytes arrive.
    EXPECT_TRUE(r.atEnd());
    writeFile(log, "ne\r\n\r\n\t next \r\n", true);
    EXPECT_FALSE(r.atEnd());
    // The held part joins "ne", an empty line is kept as "", and the tab and spaces round "next"
    // are trimmed.
    EXPECT_EQ(drain(r), (std::vector<std::string>{"half a line", "", "next"}));
}

TEST(TailReader, StartsAgainWhenTheLogIsTruncated) {
    test::TempDir dir;
    auto log = dir / "fsuipc6.log";
    writeFile(log, "old one\r\nold two\r\n");
    TailReader r;
    ASSERT_TRUE(r.open(log));
    drain(r);
    writeFile(log, "new\r\n");
    // The file is now shorter than the read position, so reading starts over from its first byte;
    // a second call finds nothing to restart for.
    EXPECT_TRUE(r.checkRestart());
    EXPECT_EQ(drain(r), std::vector<std::string>{"new"});
    EXPECT_FALSE(r.checkRestart());
}

TEST(TailReader, StartsAgainWhenTheLogIsRewrittenPastTheOldEnd) {
    test::TempDir dir;
    auto log = dir / "fsuipc6.log";
    writeFile(log, "short old\r\n");
    TailReader r;
    ASSERT_TRUE(r.open(log));
    drain(r);
    writeFile(log, "********* FSUIPC6, Version 6.0.9 *********\r\nRunning inside Prepar3D v5\r\n");
    // The new content is longer than the old, yet the restart is still found, so it is not
    // detected by size alone.
    EXPECT_TRUE(r.checkRestart());
    EXPECT_EQ(drain(r).front(), "********* FSUIPC6, Version 6.0.9 *********");
}

TEST(TailReader, FollowsANewFileAfterTheOldOneIsRenamedAway) {
    test::TempDir dir;
    auto log = dir / "fsuipc6.log";
    writeFile(log, std::string(3000, 'o') + "\r\nold end\r\n");
    TailReader r;
    ASSERT_TRUE(r.open(log));
    drain(r);
    std::filesystem::rename(log, dir / "fsuipc6_prev.log");
    // Between the rename and the new file the reader keeps waiting.
    EXPECT_FALSE(r.checkRestart());
    writeFile(log, "fresh start\r\n");
    // restarts() counts this one switch to the new file.
    EXPECT_TRUE(r.checkRestart());
    EXPECT_EQ(drain(r), std::vector<std::string>{"fresh start"});
    EXPECT_EQ(r.restarts(), 1);
}

TEST(TailReader, ALongLineIsCutOnceAndItsRestPassedOver) {
    test::TempDir dir;
    auto log = dir / "fsuipc6.log";
    // A binary file without line feeds, then a runaway line, then ordinary lines.
    writeFile(log, std::string(200 * 1024, 'b'));
    TailReader r;
    ASSERT_TRUE(r.open(log, 1 << 30));
    auto lines = drain(r);
    // No line feed has arrived, yet the first 64 KiB come back as one line and the rest of that
    // run is then passed over.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], std::string(64 * 1024, 'b'));
    // The leading LF only ends the passed-over run and gives no empty line; the 3 MiB line is cut
    // at 64 KiB the same way, and bare LF endings work like CR LF.
    writeFile(log, "\nfirst\n" + std::string(3 * 1024 * 1024, 'x') + "\nsecond\n", true);
    EXPECT_EQ(drain(r), (std::vector<std::string>{"first", std::string(64 * 1024, 'x'), "second"}));
}
