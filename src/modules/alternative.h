// The "fast" or "off" companion of a function action, when the module defines one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mervo {

// The candidate companion caption before it is checked against the module.
std::string alternativeCandidate(std::string_view caption);

// True when `functionsFile` defines a function whose caption is exactly `caption`.
bool CheckAircraftAlternative(const std::filesystem::path& functionsFile, std::string_view caption);

// The companion when the file defines it, else the caption unchanged.
std::string MakeAlternative(const std::filesystem::path& functionsFile, std::string_view caption);

// The file searched for the selected module: its actions.lua, or lib-fallback.lua for the
// fallback module.
std::filesystem::path alternativeSource();

} // namespace mervo
