// The installed aircraft folders the module dialog offers: the simulator's SimObjects folders
// and the aircraft of add-on packages registered in Prepar3D's add-ons.cfg files.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mervo {

struct AircraftPoolSources {
    std::string aircraftPath; // the loaded aircraft's file path; empty: no simulator
    std::filesystem::path workingFolder;
    std::string simFolder;   // as the link read it
    std::string versionText; // the simulator's version text ("5.2"); empty: not known
    // APPDATA, PROGRAMDATA and LOCALAPPDATA, in this order; nullopt where the variable is unset.
    std::array<std::optional<std::filesystem::path>, 3> settingsRoots;
};

// The three settings roots from the environment.
std::array<std::optional<std::filesystem::path>, 3> addonSettingsRoots();

// Keeps only the characters add-on files are read with: letters, digits, space and
// ( ) - . / : ; < = > [ \ ] _ (tabs and quotes are dropped).
std::string cleanAddonLine(std::string_view line);

// Gathers the pool, logging every step with the [ADDON] lines.
std::vector<std::string> gatherAircraftPool(const AircraftPoolSources& sources);

// The add-on part alone: appends the aircraft folders of every package to `pool`.
void searchAddonAircraft(const AircraftPoolSources& sources, std::vector<std::string>& pool);

// The pool entries the pattern shows (all of them for an empty pattern).
std::vector<std::string> filterAircraftPool(const std::vector<std::string>& pool,
                                            std::string_view pattern);

} // namespace mervo
