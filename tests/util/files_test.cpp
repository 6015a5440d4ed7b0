/*
 * Tests the file helpers: opening and case-insensitive lookup of names outside ASCII, and a
 * bounded read. That read takes a file of exactly kMaxTextFileBytes, refuses one byte more with a
 * flag and a log line, and accepts the larger file when given a larger limit.
 */
#include "util/files.h"

#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "util/text.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace mervo;

TEST(Files, OpensNamesOutsideAsciiAndFindsNamesWithoutCase) {
    test::TempDir dir;
    // The name mixes two-byte and three-byte UTF-8 characters and differs from the lookup below
    // only in ASCII letter case.
    const auto file = dir.path() / text::utf8ToPath("Caf\xc3\xa9 \xe2\x9c\x88 config-CDU2.lua");
    std::FILE* f = openFile(file, "wb");
    ASSERT_TRUE(f);
    std::fputs("x", f);
    std::fclose(f);
    f = openFile(file, "rb");
    ASSERT_TRUE(f);
    EXPECT_EQ(std::fgetc(f), 'x');
    std::fclose(f);
    EXPECT_FALSE(openFile(dir / "missing", "rb"));

    EXPECT_EQ(
        fileIgnoringCase(dir.path(), text::utf8ToPath("Caf\xc3\xa9 \xe2\x9c\x88 config-cdu2.LUA")),
        file);
    // With no match, the name is joined to the folder as given, even when the folder does not
    // exist.
    EXPECT_EQ(fileIgnoringCase(dir.path(), "other.lua"), dir / "other.lua");
    EXPECT_EQ(fileIgnoringCase(dir / "no folder", "x.lua"), dir / "no folder" / "x.lua");
}

TEST(Files, BoundedReadTakesFilesUpToTheLimitAndRefusesLargerOnesWithALogLine) {
    test::TempDir dir;
    test::LogCapture log;
    const auto file = dir / "settings.ini";
    const std::string atLimit(kMaxTextFileBytes, 'a');
    std::ofstream(file, std::ios::binary) << atLimit;
    bool tooLarge = true;
    EXPECT_EQ(readBoundedFile(file, &tooLarge), atLimit);
    EXPECT_FALSE(tooLarge);

    std::ofstream(file, std::ios::binary | std::ios::app) << 'b';
    EXPECT_EQ(readBoundedFile(file, &tooLarge), std::nullopt);
    EXPECT_TRUE(tooLarge);
    EXPECT_TRUE(log.fileHas("File too large, not read: " + text::pathToUtf8(file) + " (" +
                            std::to_string(kMaxTextFileBytes + 1) + " bytes"));

    EXPECT_EQ(readBoundedFile(dir / "missing", &tooLarge), std::nullopt);
    // A missing file is not too large, so the flag is cleared, not left from the previous call.
    EXPECT_FALSE(tooLarge);
    EXPECT_EQ(readBoundedFile(dir.path(), &tooLarge), std::nullopt) << "a folder is no file";
    EXPECT_EQ(readBoundedFile(file, nullptr, kMaxTextFileBytes + 1)->size(), kMaxTextFileBytes + 1);
}
