// The simulator's controls by name ("fsx-alpha.lst") and by number ("fsx-numeric.lst"), read
// once at start for the control picker.
#pragma once

#include "state/folders.h"

#include <string>
#include <vector>

namespace mervo {

const std::vector<std::string>& simControlsByName();
const std::vector<std::string>& simControlsByNumber();
// Each list only from a file that exists; a missing file leaves its list empty.
void loadSimControlLists(const Folders& folders);

} // namespace mervo
