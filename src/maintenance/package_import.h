// Importing a module package, the same way from the Maintenance page and the command line.
#pragma once

#include "maintenance/module_package.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace mervo::maintenance {

namespace fs = std::filesystem;

struct ImportOutcome {
    bool ok = false;
    PackageInfo info; // the module as found in the opened package
    ImportPlan plan;
    std::string message; // why it failed, for the user
    std::vector<std::string> copied;
};

// Imports the package at `source` (a folder or a .zip) into `working`. A zip is unpacked
// completely and checked (every entry whole, its CRC right) before anything in the working
// folder is touched, and the module's files then go in all together or not at all: a failed
// import changes nothing. `proceed`, when given, sees the package and its plan first and may
// stop the import (its outcome then carries no message).
ImportOutcome
importPackage(const fs::path& source, const fs::path& working,
              const std::function<bool(const PackageInfo&, const ImportPlan&)>& proceed = {});

} // namespace mervo::maintenance
