/*
 * Maps selector text to a module folder name and keeps the one shared selection.
 */
#include "state/current_module.h"

#include "util/text.h"

namespace mervo {

std::string moduleNameFromSelectorText(const std::string& selectorText) {
    // Compared before trimming, so only the exact texts count.
    if (selectorText == kSelectorPlaceholder || selectorText == kNoModuleText)
        return {};
    std::string name = text::trim(selectorText);
    if (!name.empty() && name[0] == '*')
        return kFallbackModule;
    return name;
}

ModuleSelection& currentModule() {
    static ModuleSelection s;
    return s;
}

} // namespace mervo
