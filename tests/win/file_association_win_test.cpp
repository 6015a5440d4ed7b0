// The ".lua" association in the registry, against Wine's registry (the test's own prefix).
#include "platform/file_association.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace mervo {
namespace {

std::wstring openCommand() {
    wchar_t value[1024] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CLASSES_ROOT, L"luafile\\Shell\\Open\\Command", nullptr, RRF_RT_REG_SZ,
                     nullptr, value, &size) != ERROR_SUCCESS)
        return L"<none>";
    return value;
}

TEST(WinFileAssociation, WritesTheOpenCommandAndRemovesTheClassAgain) {
    // A name outside the ANSI code page must reach the registry unchanged.
    const std::filesystem::path program = L"C:\\Sim\\Modules \u00e9\u2708\\mervo.exe";
    std::string error;
    ASSERT_TRUE(associateLuaFiles(program, &error)) << error;
    EXPECT_EQ(openCommand(), L"\"C:\\Sim\\Modules \u00e9\u2708\\mervo.exe\" \"%1\"");

    ASSERT_TRUE(associateLuaFiles("C:\\Other\\mervo.exe", &error)) << error;
    EXPECT_EQ(openCommand(), L"\"C:\\Other\\mervo.exe\" \"%1\"") << "a second call replaces it";

    ASSERT_TRUE(removeLuaAssociation(&error)) << error;
    EXPECT_EQ(openCommand(), L"<none>");
    EXPECT_TRUE(removeLuaAssociation(&error)) << "nothing to remove is no failure: " << error;
}

} // namespace
} // namespace mervo
