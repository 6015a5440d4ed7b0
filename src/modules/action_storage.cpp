/*
 * Converts action strings between their shown and stored forms, tells their kind from their text,
 * and builds the key, control and macro action texts that the picker entries assign. Stored forms
 * swap spaces and underscores, except in macro actions.
 */
#include "modules/action_storage.h"

#include <algorithm>
#include <cstdlib>

namespace mervo {
namespace {

// True for "M: " anywhere in the text, not only as the prefix that actionKind looks for.
bool isMacroAction(std::string_view s) {
    return s.find("M: ") != std::string_view::npos;
}

std::string replaced(std::string_view s, char from, char to) {
    std::string r(s);
    std::replace(r.begin(), r.end(), from, to);
    return r;
}

// A number as the system reads one: optional sign, digits, at most one decimal point.
bool isNumber(std::string_view s) {
    if (s.empty())
        return false;
    std::string t(s);
    char* end = nullptr;
    // strtod must use up the whole text. The digit test rejects "." and "-", and the letter test
    // rejects the exponent, hex, "inf" and "nan" forms that strtod would accept, so "-2.5" passes
    // and "1e3" fails.
    std::strtod(t.c_str(), &end);
    return end && *end == '\0' && t.find_first_of("0123456789") != std::string::npos &&
           t.find_first_of("eExXpPnNiI") == std::string::npos;
}

} // namespace

std::string actionToStorage(std::string_view action) {
    // "Gear up" is stored as "Gear_up"; a macro text keeps its spaces.
    return isMacroAction(action) ? std::string(action) : replaced(action, ' ', '_');
}

std::string actionFromStorage(std::string_view stored) {
    return isMacroAction(stored) ? std::string(stored) : replaced(stored, '_', ' ');
}

std::string actionLuaFunctionName(std::string_view action) {
    return replaced(action, ' ', '_');
}

std::string_view withoutInheritedMark(std::string_view display) {
    // The result views the argument's characters, so it must not outlive them.
    return display.starts_with("* ") ? display.substr(2) : display;
}

std::string inheritedDisplay(std::string_view action) {
    return "* " + std::string(action);
}

ActionKind actionKind(std::string_view action) {
    const std::string_view a = withoutInheritedMark(action);
    // An empty text or "empty" is Empty before any prefix test; shift commands must match whole.
    if (a == kActionEmpty || a.empty())
        return ActionKind::Empty;
    if (a == kActionDoNothing)
        return ActionKind::DoNothing;
    if (a == kActionProtected)
        return ActionKind::Protected;
    if (std::find(kShiftCommands.begin(), kShiftCommands.end(), a) != kShiftCommands.end())
        return ActionKind::Shift;
    if (a.starts_with("Keys: "))
        return ActionKind::Keys;
    if (a.starts_with("FSX: "))
        return ActionKind::ControlByName;
    if (a.starts_with("Control: "))
        return ActionKind::ControlByNumber;
    if (a.starts_with("M: "))
        return ActionKind::Macro;
    return ActionKind::Function;
}

std::string keyText(bool shift, bool ctrl, bool alt, std::string_view keyName) {
    std::string s;
    if (shift)
        s += "Shift+";
    if (ctrl)
        s += "Ctrl+";
    if (alt)
        s += "Alt+";
    s += keyName;
    return s;
}

std::string keysAction(std::string_view keyText) {
    return "Keys: " + std::string(keyText);
}

std::string controlAction(std::string_view name, std::string_view number,
                          std::string_view parameter) {
    const std::string param = isNumber(parameter) ? std::string(parameter) : std::string("0");
    // A name of up to 21 characters gives the by-name form: "AP_MASTER" with parameter "x" gives
    // "FSX: AP_MASTER:0".
    if (name.size() < 22)
        return "FSX: " + std::string(name) + ":" + param;
    return "Control: " + std::string(number) + ":" + param;
}

std::string macroAction(std::string_view command) {
    return "M: " + replaced(command, '_', ' ');
}

} // namespace mervo
