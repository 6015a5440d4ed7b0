/*
 * Checks how scan codes map to keys of the main typing block, and which name is recorded for a
 * pressed key, on both the Windows and the xkb code sets.
 */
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
        // Every case runs on both sets. Keys outside the main block, such as Esc, Enter and keypad
        // 5, give None with an empty name.
        for (auto [set, code] :
             {std::pair{ScanCodeSet::Windows, c.pc}, std::pair{ScanCodeSet::Xkb, c.pc + 8}}) {
            const MainKey k = mainKeyAt(set, code);
            EXPECT_EQ(k.kind, c.kind) << c.pc;
            EXPECT_EQ(k.name, c.name) << c.pc;
        }
    }
    // The extended code 0xE035 and an xkb code of zero both lie outside the main block.
    EXPECT_EQ(mainKeyAt(ScanCodeSet::Windows, 0xE035).kind, MainKeyKind::None); // keypad "/"
    EXPECT_EQ(mainKeyAt(ScanCodeSet::Xkb, 0).kind, MainKeyKind::None);
    EXPECT_EQ(virtualKeyName('7'), "7");
    EXPECT_EQ(virtualKeyName('F'), "F");
    // Only digit and letter virtual keys have a name; an OEM key gives an empty one.
    EXPECT_EQ(virtualKeyName(0xBF), ""); // VK_OEM_2
}

TEST(KeyPositions, RecordedNameIsTheKeyNotTheShiftedSymbol) {
    const auto X = ScanCodeSet::Xkb;
    const auto W = ScanCodeSet::Windows;
    struct Case {
        const char* what;
        ScanCodeSet set;
        uint32_t scan, vk;
        char layoutLetter;
        std::string_view name;
    } cases[] = {
        {"US 1 with Shift (!)", X, 10, 0x21, 0, "1"},
        {"AZERTY 1 (&)", X, 10, 0x26, 0, "1"},
        {"AZERTY A key", X, 24, 0x61, 'A', "A"},
        {"German Z key at the US Y", X, 29, 0x7a, 'Z', "Z"},
        {"Russian key at the US A", X, 38, 0x6c6, 0, "A"},
        {"US = with Shift (+)", X, 21, 0x2b, 0, "="},
        {"F10", X, 76, 0xffc7, 0, ""},
        {"Windows UK 3 with Shift (pound)", W, 0x04, 0x33, 0, "3"},
        {"Windows Russian key at the US F", W, 0x21, 0x46, 0, "F"},
        {"Windows / with Shift (?)", W, 0x35, 0xBF, 0, "/"},
        {"Windows Page Down", W, 0xE051, 0x22, 0, ""},
        {"no native codes", X, 0, 0, 'Q', "Q"},
    };
    // The name follows the key's US position, never the shifted symbol: xkb code 10 is PC 0x02,
    // "1", whether it yields "!" or "&". A given layout letter wins, so the AZERTY key at the US Q
    // records "A", and it is used alone when both codes are zero. F10 and Page Down record
    // nothing.
    for (const auto& c : cases)
        EXPECT_EQ(recordedKeyName(c.set, c.scan, c.vk, c.layoutLetter), c.name) << c.what;
}
