// Saving over a file that another program holds open, with Windows' sharing rules: the
// Console's reader and FSUIPC share deletion and must not stop a save; a holder that does not
// share it makes the save fail cleanly, with the old file intact and no temporary left.
#include "util/atomic_file.h"

#include "support/temp_dir.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace mervo {
namespace {

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

HANDLE openShared(const std::filesystem::path& file, DWORD share) {
    return CreateFileW(file.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(WinAtomicFile, ReplacesAFileThatAReaderHoldsWithSharedDeletion) {
    test::TempDir dir;
    const auto file = dir / "config-hid.lua";
    ASSERT_TRUE(writeFileAtomic(file, "old\r\n"));
    HANDLE reader = openShared(file, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);

    std::string error;
    EXPECT_TRUE(writeFileAtomic(file, "new\r\n", &error)) << error;
    EXPECT_EQ(slurp(file), "new\r\n");
    // The reader keeps the file it opened.
    char buf[8] = {};
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(reader, buf, sizeof buf, &got, nullptr));
    EXPECT_EQ(std::string(buf, got), "old\r\n");
    CloseHandle(reader);
}

TEST(WinAtomicFile, AHolderWithoutSharedDeletionFailsTheSaveAndLosesNothing) {
    test::TempDir dir;
    const auto file = dir / "fsuipc6.ini";
    ASSERT_TRUE(writeFileAtomic(file, "[General]\r\n"));
    HANDLE holder = openShared(file, FILE_SHARE_READ);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    std::string error;
    EXPECT_FALSE(writeFileAtomic(file, "[Programs]\r\n", &error));
    EXPECT_NE(error.find("Cannot replace"), std::string::npos) << error;
    CloseHandle(holder);
    EXPECT_EQ(slurp(file), "[General]\r\n");
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().string().find("fsuipc6.ini.tmp"), std::string::npos)
            << "our temporary file is removed";
}

} // namespace
} // namespace mervo
