/*
 * Each accessor returns its own function-local static vector, created on the first call and then
 * shared by every caller until the program exits.
 */
#include "console/watch_lists.h"

namespace mervo {

std::vector<std::string>& lvarList() {
    static std::vector<std::string> list;
    return list;
}

std::vector<std::string>& watchedLvars() {
    static std::vector<std::string> list;
    return list;
}

std::vector<std::string>& watchedOffsets() {
    static std::vector<std::string> list;
    return list;
}

std::vector<std::string>& offsetFavourites() {
    static std::vector<std::string> list;
    return list;
}

} // namespace mervo
