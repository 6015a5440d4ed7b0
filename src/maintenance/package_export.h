// Exporting a module package, as a folder or a .zip, the same way from the Maintenance page
// and the command line.
#pragma once

#include "maintenance/maintenance.h"

#include <filesystem>
#include <string>

namespace mervo::maintenance {

namespace fs = std::filesystem;

struct ExportOutcome {
    bool ok = false;
    bool cancelled = false;
    fs::path package;    // the package folder or .zip written
    std::string message; // why it failed, for the user
    std::string renamed; // set when the usual name was taken: which name was chosen instead
};

// Exports `module` at `version` from `working` into the existing folder `target`. Nothing
// already in the target is deleted or overwritten: a folder or .zip of the package's name
// makes the export take the next free name, and says so. A zip is built from a package
// written in a folder of its own, which goes again afterwards.
ExportOutcome exportModulePackage(const std::string& module, const std::string& version,
                                  const fs::path& target, const fs::path& working, bool zip,
                                  MaintenanceJob* job = nullptr);

} // namespace mervo::maintenance
