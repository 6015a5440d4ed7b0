/*
 * Checks the helpers for messages to a running instance: parameter blocks as UTF-16 little-endian
 * text, frames taken one at a time from a receive buffer, and Lua file parameters resolved against
 * a folder.
 */
#include "platform/instance_message.h"

#include "support/native_path.h"

#include <gtest/gtest.h>

using namespace mervo;

TEST(InstanceMessage, ParameterBlockLayout) {
    std::string block = encodeParameterBlock({"x.lua", "\xC3\xA9"});
    // "x.lua" NUL, e-acute NUL, closing NUL: 9 characters, 18 bytes.
    ASSERT_EQ(block.size(), 18u);
    EXPECT_EQ(block.substr(0, 4), std::string("x\0.\0", 4));
    // Bytes 12 to 17 are e-acute as E9 00, its NUL, then the closing NUL.
    EXPECT_EQ(block.substr(12, 6), std::string("\xE9\0\0\0\0\0", 6));
    EXPECT_EQ(decodeParameterBlock(block), (std::vector<std::string>{"x.lua", "\xC3\xA9"}));
    EXPECT_EQ(encodeParameterBlock({}), std::string(2, '\0'));
    // A single byte is not a whole UTF-16 unit, so nothing decodes.
    EXPECT_TRUE(decodeParameterBlock(std::string("\x01", 1)).empty());
}

TEST(InstanceMessage, FramesSplitAndRefuseOversize) {
    std::string buf = encodeFrame(kCopyDataMessage, kCopyDataId, "abcd");
    buf += encodeFrame(kActivateMessage, 0, "");
    std::string part = buf.substr(0, 10);
    EXPECT_FALSE(takeFrame(part));
    auto f = takeFrame(buf);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->id, kCopyDataId);
    EXPECT_EQ(f->data, "abcd");
    ASSERT_TRUE(takeFrame(buf));
    EXPECT_TRUE(buf.empty());
    std::string huge = encodeFrame(kCopyDataMessage, kCopyDataId, std::string(100, 'x'));
    // A limit of 10 refuses the 100-byte frame and empties the buffer.
    EXPECT_FALSE(takeFrame(huge, 10));
    EXPECT_TRUE(huge.empty());
}

TEST(InstanceMessage, LuaParameters) {
    using test::nativePath;
    EXPECT_EQ(luaParameterPath("x.LUA", nativePath("/sim/Modules")),
              nativePath("/sim/Modules/x.LUA"));
    EXPECT_EQ(luaParameterPath(nativePath("/abs/y.lua"), nativePath("/sim")),
              nativePath("/abs/y.lua"));
    EXPECT_EQ(luaParameterPath(nativePath("sub/z.lua"), nativePath("/sim")),
              nativePath("/sim/sub/z.lua"));
    // Only .lua files resolve, in any letter case. Absolute paths are kept as they are, and
    // relative ones are joined to the folder.
    EXPECT_FALSE(luaParameterPath("readme.txt", nativePath("/sim")));
}
