// "mervo --console FILE [--follow]": the Console for a terminal.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace mervo {

// args[0] is "--console". Returns the exit code.
int runConsoleTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace mervo
