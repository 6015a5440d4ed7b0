#include "modules/key_positions.h"

#include <gtest/gtest.h>

using namespace mervo;

TEST(KeyPositions, MainBlockFromEitherSystemsScanCodes) {
    struct Case {
        uint32_t pc; // PC scan code; xkb delivers it + 8
        MainKeyKind kind;
        std::string_view name;
    } cases[] = {
        {0x02, MainKeyKind::Digit, "1"},  {0x0B, MainKeyKind::Digit, "0"},
        {0x04, MainKeyKind::Digit, "3"},  {0x0C, MainKeyKind::Symbol, "-"},
        {0x10, MainKeyKind::Letter, "Q"}, {0x1E, MainKeyKind::Letter, "A"},
        {0x32, MainKeyKind::Letter, "M"}, {0x2B, MainKeyKind::Symbol, "\\"},
        {0x35, MainKeyKind::Symbol, "/"}, {0x01, MainKeyKind::None, ""}, // Esc
        {0x1C, MainKeyKind::None, ""},                                   // Enter
        {0x4C, MainKeyKind::None, ""},                                   // keypad 5
    };
    for (const auto& c : cases) {
        for (auto [set, code] :
             {std::pair{ScanCodeSet::Windows, c.pc}, std::pair{ScanCodeSet::Xkb, c.pc + 8}}) {
            const MainKey k = mainKeyAt(set, code);
            EXPECT_EQ(k.kind, c.kind) << c.pc;
            EXPECT_EQ(k.name, c.name) << c.pc;
        }
    }
    EXPECT_EQ(mainKeyAt(ScanCodeSet::Windows, 0xE035).kind, MainKeyKind::None); // keypad "/"
    EXPECT_EQ(mainKeyAt(ScanCodeSet::Xkb, 0).kind, MainKeyKind::None);
    EXPECT_EQ(virtualKeyName('7'), "7");
    EXPECT_EQ(virtualKeyName('F'), "F");
    EXPECT_EQ(virtualKeyName(0xBF), ""); // VK_OEM_2
}
