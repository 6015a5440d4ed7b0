// The LVar list the framework reported and the LVars and offsets being watched. The Console
// owns them; the tracer reads and changes them through these.
#pragma once

#include <string>
#include <vector>

namespace mervo {

std::vector<std::string>& lvarList();
std::vector<std::string>& watchedLvars();
std::vector<std::string>& watchedOffsets();
std::vector<std::string>& offsetFavourites();

} // namespace mervo
