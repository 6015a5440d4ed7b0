/*
 * Pure size and FSUIPC RunIf helpers with no state, so each result follows from its arguments
 * alone.
 */
#include "app/window_rules.h"

#include "util/text.h"

namespace mervo {

HeightRule mainWindowHeight(int requested) {
    // For example, 700 gives {700, 810} with a scroll range of 810, while 846 or more gives {846,
    // 0}.
    if (requested < kMainWindowFullHeight)
        return {requested, 810};
    return {kMainWindowFullHeight, 0};
}

std::optional<HeightRule> firstActivationHeight(int screenHeight) {
    // For example, a screen of 845 gives {795, 846}; 846 or more leaves the window unchanged.
    if (screenHeight > 845)
        return std::nullopt;
    return HeightRule{screenHeight - 50, kMainWindowFullHeight};
}

std::optional<int> findProgramRunIf(const RunIfValues& values) {
    // Only the value is lowercased, so a value naming "MERVO.EXE" in any case matches the
    // lowercase program name.
    for (int i = 0; i < 8; ++i)
        if (text::toLower(values[i]).find(kProgramFileName) != std::string::npos)
            return i;
    return std::nullopt;
}

std::optional<int> freeRunIfSlot(const RunIfValues& values) {
    // Here the match is case-sensitive, so "MERVO.EXE" is not reused. A value of spaces alone
    // counts as empty.
    for (int i = 0; i < 8; ++i)
        if (text::trim(values[i]).empty() || values[i].find(kProgramFileName) != std::string::npos)
            return i;
    return std::nullopt;
}

std::string runIfValue(RunIfChoice choice, const std::filesystem::path& mainFolder) {
    const char* prefix = "";
    switch (choice) {
    case RunIfChoice::Close:
        prefix = "CLOSE,";
        break;
    case RunIfChoice::Kill:
        prefix = "KILL,";
        break;
    case RunIfChoice::Remove:
        prefix = "REMOVE,";
        break;
    case RunIfChoice::RemainOpen:
        break;
    }
    // For example, Kill gives KILL,"<mainFolder>/mervo.exe" with the platform's separator, and
    // RemainOpen gives the quoted path with no prefix.
    return std::string(prefix) + "\"" + text::pathToUtf8(mainFolder / kProgramFileName) + "\"";
}

} // namespace mervo
