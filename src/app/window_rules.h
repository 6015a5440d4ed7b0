// Size rules of the main window and the FSUIPC start-up entries.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace mervo {

inline constexpr int kMainWindowWidth = 916;
inline constexpr int kMainWindowFullHeight = 846;

struct HeightRule {
    int height;
    int scrollRange; // 0: no vertical scroll bar
};

// A height below the full one scrolls over 810 pixels; a larger one is cut back.
HeightRule mainWindowHeight(int requested);
// At first activation: on a screen of 845 pixels or less the window fits the screen less 50.
std::optional<HeightRule> firstActivationHeight(int screenHeight);

// FSUIPC's [Programs] RunIf1..8 values (empty string: key absent or empty).
using RunIfValues = std::array<std::string, 8>;

// First key whose value names the program (case-insensitive), 0-based.
std::optional<int> findProgramRunIf(const RunIfValues& values);
// First key that is empty or already names the program (case-sensitive), 0-based.
std::optional<int> freeRunIfSlot(const RunIfValues& values);

enum class RunIfChoice { Close, Kill, RemainOpen, Remove };
// The value written for a choice: prefix + the quoted program path.
std::string runIfValue(RunIfChoice choice, const std::filesystem::path& mainFolder);

// The program file named in RunIf lines.
inline constexpr char kProgramFileName[] = "mervo.exe";

} // namespace mervo
