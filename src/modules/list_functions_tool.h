// "mervo --list-functions <module>": the module's functions listing, written as the module
// export writes it.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace mervo {

// Writes the listing of the module named by args[1] in the working folder `mainFolder`,
// prints its path to `out` and returns 0; errors go to `err` with exit code 1 (2 for usage).
int runListFunctionsTool(const std::vector<std::string>& args,
                         const std::filesystem::path& mainFolder, std::ostream& out,
                         std::ostream& err);

} // namespace mervo
