// The VRInsight MCP Combo and CDU controls as data: every slot of every block, its template
// placeholder and the key each panel type's file gives it. Reader, writer and pages share these
// tables, so a key is spelled in one place only.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mervo::vri {

// Panel type: 0 none, 1 "MCP1 (original)", 2 "MCP2 (Boeing)", 3 "FCU (Airbus)".
inline constexpr int kTypeCount = 4;
inline constexpr std::array<std::string_view, kTypeCount> kTypeTexts = {
    " --", "MCP1 (original)", "MCP2 (Boeing)", "FCU (Airbus)"};

// Types 1 and 2 share one set of slots; type 3 has its own.
enum class Family { Boeing = 0, Airbus = 1 };
constexpr Family familyOf(int type) {
    return type == 3 ? Family::Airbus : Family::Boeing;
}
constexpr bool isPanelType(int type) {
    return type >= 1 && type <= 3;
}

// Blocks as the program numbers them; the CDU is block 9 where a number is needed.
inline constexpr int kEfis = 1, kMcp = 2, kUser = 3, kRadios = 4, kCdu = 9;
inline constexpr int kModes = 3;
// Template words: "_" + word + type + ".txt".
inline constexpr std::array<std::string_view, 4> kBlockFileWords = {"efis", "mcp", "user",
                                                                    "radios"};

// Knob slot suffixes: the key in a knob table and the placeholder's tail.
inline constexpr std::array<std::string_view, 7> kKnobKeys = {"ASHOW", "A+",    "A++", "A-",
                                                              "A--",   "PRESS", "PULL"};
inline constexpr std::array<std::string_view, 7> kKnobPlaceholderTails = {
    "A SHOW", "A +", "A ++", "A -", "A --", "PRESS", "PULL"};

// One slot of a block. A button's keys are its entry keys in the files of types 1, 2 and 3
// ("" where the type lacks it); a knob slot names its table ("MINS" + mode) and its key.
struct SlotDef {
    std::string placeholder;         // "{FPV}", "{MINS A +}"; "" for a hidden slot
    std::array<std::string, 3> keys; // by type 1..3 (knob slots: the knob key)
    std::string knob;                // "" for a button
    std::string label;               // short name for pages and messages
    bool hidden() const { return placeholder.empty(); }
    bool isKnob() const { return !knob.empty(); }
    bool onType(int type) const { return isPanelType(type) && !keys[size_t(type - 1)].empty(); }
};

// The slots of a block (1..4) of a family, in index-row order after the ident.
const std::vector<SlotDef>& blockSlots(Family family, int block);
// The ident's placeholder, first in every index row.
inline constexpr std::string_view kIdentPlaceholder = "{IDENT}";

// The mode switchers of the USER block (Boeing buttons 6 to 8, Airbus BTN 1 to 3): their slots
// and the toggles a new file gives them in every mode.
struct ModeSwitcher {
    size_t slot;
    std::string_view action;
};
const std::array<ModeSwitcher, 3>& modeSwitchers(Family family);

// The knob tables of a family: base names ("MINS", "SPD", "DME"...) with their block.
struct KnobDef {
    std::string name;
    int block;
};
const std::vector<KnobDef>& knobs(Family family);

// Where an entry key of a type's file goes: a block and a slot, the ident or the mode-3 switch.
struct KeyTarget {
    enum Kind { Slot, Ident, Enabled } kind = Slot;
    int block = 0;
    int slot = 0; // index in blockSlots
};
// Button keys (and "IDENT", "ENABLED") of a type's file; the older radio keys included.
std::optional<KeyTarget> buttonKey(int type, std::string_view key);
// A knob table's base name ("SPD", "DME"; without the mode digit) and a knob key ("A+").
std::optional<KeyTarget> knobKey(int type, std::string_view table, std::string_view key);

// The CDU's 71 entries, ident first; the placeholder of each is its key in braces.
inline constexpr size_t kCduEntries = 71;
const std::array<std::string, kCduEntries>& cduKeys();
std::optional<size_t> cduKeyIndex(std::string_view key);

// The conversion record of panel type conversion, and its table of 50.
struct VRIMatch {
    bool flag = false;
    bool knob = false;
    uint8_t Blk1 = 0;
    uint8_t Mode1 = 0;
    std::string Key1;
    uint8_t Blk2 = 0;
    uint8_t Mode2 = 0;
    std::string Key2;
};
inline constexpr size_t kVriMatchCount = 50;

} // namespace mervo::vri
