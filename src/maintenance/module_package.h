// Aircraft module packages: a folder (or a .zip) mirroring the framework's tree with one
// module in it, imported into and exported from the working folder.
#pragma once

#include "maintenance/maintenance.h"
#include "modules/module_info.h"

#include <filesystem>
#include <string>
#include <vector>

namespace mervo::maintenance {

namespace fs = std::filesystem;

struct PackageInfo {
    bool found = false;
    std::string module; // folder name below mervo/aircrafts
    fs::path root;      // the package root (the folder, or its "modules" sub-folder)
    ModuleHeader header;
    bool complete = false; // both module folders, and actions.lua, ident.lua, readme.txt
    std::string status;    // "Invalid Folder", "No module found", or the module name
};

// Finds the package's module; no dialogs.
PackageInfo LoadModuleInfo(const fs::path& folder);

// A version read as a number the way module versions compare: a text with two or more dots
// loses its last dot first ("1.2.3" is 1.23); unreadable texts are 0 (and logged).
double moduleVersionNumber(const std::string& version);

enum class ImportKind { Import, Upgrade, Overwrite, Downgrade };
struct ImportPlan {
    ImportKind kind = ImportKind::Import;
    std::string caption;
};
// What importing a package version `packageVersion` over `installedVersion` ("0.0" when the
// module has no readme) is, with the action button's caption.
ImportPlan importPlan(const std::string& module, const std::string& packageVersion,
                      const std::string& installedVersion);
// The installed module's readme version, "0.0" when there is none.
std::string installedVersion(const fs::path& working, const std::string& module);

// Copies the files directly in the package's two module folders into the working folder.
// `copied` receives the relative paths written. Links and unsafe names are skipped.
bool importModule(const PackageInfo& package, const fs::path& working,
                  std::vector<std::string>* copied = nullptr);

// "Boeing_737_v1_2" for module "Boeing 737" at version "1.2".
std::string packageName(const std::string& module, const std::string& version);

// Writes target/<package name>/ from the working folder's module (user.lua left out,
// extras.txt entries included). The package folder when done; empty on failure or when the
// job was cancelled (the partial package is then removed).
fs::path CreateAircraftModule(const std::string& module, const std::string& version,
                              const fs::path& target, const fs::path& working,
                              std::string* error = nullptr, MaintenanceJob* job = nullptr);

// Copies the files and folders named in `extras` from `source` to `target`. Entries that
// would leave either root are skipped with a log line.
void CreateAircraftExtras(const fs::path& extras, const fs::path& source, const fs::path& target,
                          MaintenanceJob* job = nullptr);

} // namespace mervo::maintenance
