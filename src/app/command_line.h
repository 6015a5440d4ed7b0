// Command-line tools that run without the GUI (for scripting and the tests).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mervo {

// Runs the tool named by the first argument (e.g. "--version") and returns its exit code;
// nullopt when the arguments ask for the GUI.
std::optional<int> runCommandLineTool(const std::vector<std::string>& args);

} // namespace mervo
