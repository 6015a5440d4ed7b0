// Action strings: the one text form of every assignment, how files keep them, and the texts
// the action menu's special entries make.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace mervo {

// Spaces become "_" in the files, except in a macro action ("M: "), which is kept as is.
std::string actionToStorage(std::string_view action);
// Reverses actionToStorage.
std::string actionFromStorage(std::string_view stored);
// The Lua function a function action names: its text with every space replaced by "_".
std::string actionLuaFunctionName(std::string_view action);

inline constexpr std::string_view kActionEmpty = "empty";
inline constexpr std::string_view kActionDoNothing = "Do nothing";
inline constexpr std::string_view kActionProtected = "DO NOT USE";
inline constexpr std::array<std::string_view, 6> kShiftCommands = {
    "LOCAL SHIFT", "GLOBAL SHIFT", "UNSHIFTED", "SHIFTED ONE", "SHIFTED TWO", "SHIFT CYCLE"};

enum class ActionKind {
    Function,
    Empty,
    DoNothing,
    Shift,
    Keys,
    ControlByName,
    ControlByNumber,
    Macro,
    Protected,
};
// The kind of an action string, recognised by its text ("* " display prefix removed).
ActionKind actionKind(std::string_view action);

// "* " + action: a slot showing the fallback module's action; never stored.
std::string inheritedDisplay(std::string_view action);
// The action behind a display text (without the "* " of an inherited slot).
std::string_view withoutInheritedMark(std::string_view display);

// Key text: modifiers in the order "Shift+", "Ctrl+", "Alt+", then the key's name.
std::string keyText(bool shift, bool ctrl, bool alt, std::string_view keyName);
std::string keysAction(std::string_view keyText);

// "FSX: name:param" for names shorter than 22 characters, else "Control: number:param".
// An empty or non-numeric parameter becomes "0".
std::string controlAction(std::string_view name, std::string_view number,
                          std::string_view parameter);

// "M: " + the macro command with every "_" shown as a space.
std::string macroAction(std::string_view command);

} // namespace mervo
