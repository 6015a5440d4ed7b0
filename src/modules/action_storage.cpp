#include "modules/action_storage.h"

#include <algorithm>

namespace mervo {
namespace {

bool isMacroAction(std::string_view s) { return s.find("M: ") != std::string_view::npos; }

std::string replaced(std::string_view s, char from, char to) {
    std::string r(s);
    std::replace(r.begin(), r.end(), from, to);
    return r;
}

} // namespace

std::string actionToStorage(std::string_view action) {
    return isMacroAction(action) ? std::string(action) : replaced(action, ' ', '_');
}

std::string actionFromStorage(std::string_view stored) {
    return isMacroAction(stored) ? std::string(stored) : replaced(stored, '_', ' ');
}

std::string actionLuaFunctionName(std::string_view action) { return replaced(action, ' ', '_'); }

} // namespace mervo
