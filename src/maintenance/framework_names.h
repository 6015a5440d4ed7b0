// The framework's own names in the working folder. Windows finds "MERVO-CFG" where the
// program looks for "mervo-cfg"; Linux does not, so a tree brought in takes the framework's
// spelling first.
#pragma once

#include <filesystem>

namespace mervo::maintenance {

// Renames the entries directly in `folder` whose names are the framework's own in another
// case ("MERVO", "MERVO-CFG", "MERVO.lua", "IPCREADY.LUA") to the framework's spelling,
// unless an entry of that spelling is already there.
void useFrameworkNames(const std::filesystem::path& folder);

} // namespace mervo::maintenance
