/*
 * Checks the Lua file association against temporary XDG data and config folders set through the
 * environment. Associating writes a desktop entry and adds a Lua line to mimeapps.list while
 * keeping its other lines. Removing deletes the entry and restores the list byte for byte. A data
 * folder that is really a file makes association fail with an error text.
 */
#include "platform/file_association.h"
#include "util/atomic_file.h"
#include "util/text.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace mervo;

TEST(FileAssociation, DesktopEntryAndDefaultApplicationKeepOtherLines) {
    test::TempDir dir;
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    std::filesystem::create_directories(dir / "config");
    const std::string before = "[Default Applications]\ntext/plain=editor.desktop\n\n"
                               "[Added Associations]\ntext/x-lua=editor.desktop;\n";
    ASSERT_TRUE(writeFileAtomic(dir / "config/mimeapps.list", before));

    std::string error;
    ASSERT_TRUE(associateLuaFiles("/opt/My $imulator/mervo", &error)) << error;
    auto entry = *text::readFileBytes(dir / "data/applications/mervo-lua.desktop");
    // The space and the dollar sign in the path are expected to be quoted, with the dollar escaped
    // by a backslash, in the Exec line.
    EXPECT_NE(entry.find("Exec=\"/opt/My \\$imulator/mervo\" %f"), std::string::npos);
    auto mime = *text::readFileBytes(dir / "config/mimeapps.list");
    EXPECT_NE(mime.find("text/x-lua=mervo-lua.desktop"), std::string::npos);
    EXPECT_NE(mime.find("text/plain=editor.desktop"), std::string::npos);

    ASSERT_TRUE(removeLuaAssociation(&error)) << error;
    EXPECT_FALSE(std::filesystem::exists(dir / "data/applications/mervo-lua.desktop"));
    EXPECT_EQ(*text::readFileBytes(dir / "config/mimeapps.list"), before);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
}

TEST(FileAssociation, UnwritableFolderFails) {
    test::TempDir dir;
    ASSERT_TRUE(writeFileAtomic(dir / "file", "x"));
    setenv("XDG_DATA_HOME", (dir / "file").c_str(), 1); // a file where a folder must be
    std::string error;
    EXPECT_FALSE(associateLuaFiles("/x/mervo", &error));
    EXPECT_FALSE(error.empty());
    unsetenv("XDG_DATA_HOME");
}
