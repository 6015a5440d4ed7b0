#include "modules/key_positions.h"

#include <array>

namespace mervo {
namespace {

// PC scan codes (set 1) of the main block, 0x00..0x35.
constexpr std::array<std::string_view, 0x36> kMainBlock = {
    "",  "",  "1", "2", "3", "4", "5", "6", "7", "8", "9", "0",  "-", "=", "",  "",  // 0x00
    "Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "[", "]",  "",  "",  "A", "S", // 0x10
    "D", "F", "G", "H", "J", "K", "L", ";", "'", "`", "",  "\\", "Z", "X", "C", "V", // 0x20
    "B", "N", "M", ",", ".", "/"};

constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "0123456789";

} // namespace

MainKey mainKeyAt(ScanCodeSet set, uint32_t scanCode) {
    uint32_t code = scanCode;
    if (set == ScanCodeSet::Xkb) {
        if (code < 8)
            return {};
        code -= 8;
    } else if (code > 0xFF) {
        return {}; // an extended key: never part of the main block
    }
    if (code >= kMainBlock.size() || kMainBlock[code].empty())
        return {};
    const std::string_view name = kMainBlock[code];
    const char c = name[0];
    if (c >= '0' && c <= '9')
        return {MainKeyKind::Digit, name};
    if (c >= 'A' && c <= 'Z')
        return {MainKeyKind::Letter, name};
    return {MainKeyKind::Symbol, name};
}

std::string_view virtualKeyName(uint32_t vk) {
    if (vk >= '0' && vk <= '9')
        return kDigits.substr(vk - '0', 1);
    if (vk >= 'A' && vk <= 'Z')
        return kLetters.substr(vk - 'A', 1);
    return {};
}

std::string_view recordedKeyName(ScanCodeSet set, uint32_t scanCode, uint32_t virtualKey,
                                 char layoutLetter) {
    const MainKey at = mainKeyAt(set, scanCode);
    if (at.kind == MainKeyKind::Digit)
        return at.name;
    if (layoutLetter >= 'A' && layoutLetter <= 'Z')
        return kLetters.substr(size_t(layoutLetter - 'A'), 1);
    if (set == ScanCodeSet::Windows) {
        // Windows gives letter keys their letter under every layout, Cyrillic and Greek too.
        const std::string_view vk = virtualKeyName(virtualKey);
        if (!vk.empty() && vk[0] >= 'A')
            return vk;
    }
    return at.name; // a non-Latin letter or a symbol key: its position
}

} // namespace mervo
