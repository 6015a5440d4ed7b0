// The keys of the main keyboard by position. A recorded key press names the key itself, not
// the symbol the layout puts on it with Shift: Shift+1 stays "Shift+1" on every layout.
#pragma once

#include <cstdint>
#include <string_view>

namespace mervo {

// Where a scan code comes from: X11 and Wayland deliver xkb key codes (the PC scan code + 8),
// Windows the PC scan code itself (extended keys carry a flag above the low byte).
enum class ScanCodeSet { Xkb, Windows };

enum class MainKeyKind { None, Digit, Letter, Symbol };
struct MainKey {
    MainKeyKind kind = MainKeyKind::None;
    std::string_view name; // "0".."9", "A".."Z", or the unshifted US symbol ("-", ";", ...)
};

// The main-keyboard key at a scan code; kind None for every other key.
MainKey mainKeyAt(ScanCodeSet set, uint32_t scanCode);

// The key of a Windows virtual-key code when it is a letter or a digit-row key ("A", "7").
std::string_view virtualKeyName(uint32_t virtualKey);

// The name a recorded key press gets, for a key off the numeric keypad: a digit-row key by its
// position, a letter as the layout labels it (`layoutLetter` 'A'..'Z', 0 when the layout's key
// is no Latin letter; on Windows also the letter of the virtual key), any other main-keyboard
// key by its position. Empty for keys outside the main block (F-keys, arrows...), which keep
// their own names. The virtual key is read only for the Windows set.
std::string_view recordedKeyName(ScanCodeSet set, uint32_t scanCode, uint32_t virtualKey,
                                 char layoutLetter);

} // namespace mervo
