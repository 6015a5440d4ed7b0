// The module chosen in the aircraft selector, shared by every page that edits assignments.
// The selector owns it; the framework's settings file (DEFACFT, FSXSYNC) is written from it.
#pragma once

#include <string>

namespace mervo {

inline constexpr const char* kFallbackModule = "FSX Default";
inline constexpr const char* kSelectorPlaceholder = "  -- Aircrafts --";
inline constexpr const char* kSelectorFallback = "  * FSX Default";
inline constexpr const char* kNoModuleText = "notset";

struct ModuleSelection {
    std::string selectedText = kNoModuleText; // selector text, or "notset" on the placeholder
    int previousIndex = 0;
    std::string aircraftPath; // the loaded aircraft's file path; empty while unlinked
    std::string matchedText;  // selector text matched to that path; empty until matched
    bool sync = false;        // automatic synchronisation: the selector follows the simulator
    bool fallback = false;    // "FSX Default" is selected
    std::string moduleName;   // folder name of the selection; empty on the placeholder

    bool hasModule() const { return !moduleName.empty(); }
    // DEFACFT, the module the framework runs: the folder name, "notset" without a module.
    std::string frameworkModule() const { return moduleName.empty() ? kNoModuleText : moduleName; }
    // A new aircraft path clears the match so that the main cycle matches again.
    void setAircraftPath(const std::string& path) {
        if (path != aircraftPath)
            matchedText.clear();
        aircraftPath = path;
    }
};

ModuleSelection& currentModule();

// The module folder name that a selector text stands for ("" for the placeholder).
std::string moduleNameFromSelectorText(const std::string& selectorText);

} // namespace mervo
