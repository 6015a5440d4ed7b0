// Aircraft module packages: a folder (or a .zip) mirroring the framework's tree with one
// module in it, imported into and exported from the working folder.
#pragma once

#include "maintenance/maintenance.h"
#include "modules/module_info.h"

#include <filesystem>
#include <optional>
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

// Copies the files directly in the package's two module folders into the working folder, all
// or none: each is first written whole beside its target, and the old files are put back when
// any step fails. `copied` receives the relative paths written; `error` why it failed. Links
// and unsafe names are skipped.
bool importModule(const PackageInfo& package, const fs::path& working,
                  std::vector<std::string>* copied = nullptr, std::string* error = nullptr);

// "Boeing_737_v1_2" for module "Boeing 737" at version "1.2".
std::string packageName(const std::string& module, const std::string& version);

// `folder`/`name``extension`, or, when something of that name is already there, the first free
// "`name` (2)`extension`", "`name` (3)`extension`"...
fs::path freePackagePath(const fs::path& folder, const std::string& name,
                         const std::string& extension = "");

// Why `target` cannot take an export of `module`: it lies inside a folder the export copies
// from (the module's two folders, the "d=" folders of its extras.txt). nullopt when it can.
std::optional<std::string> exportTargetProblem(const std::string& module, const fs::path& target,
                                               const fs::path& working);

// Writes the module's functions listing into its folder, then a package of it into target:
// target/<package name>/, or the next free name when that is taken (what is there is never
// touched). user.lua is left out, extras.txt entries are included. The package folder when
// done; empty on failure, for a target inside a source (see exportTargetProblem), or when
// the job was cancelled (the partial package is then removed).
fs::path CreateAircraftModule(const std::string& module, const std::string& version,
                              const fs::path& target, const fs::path& working,
                              std::string* error = nullptr, MaintenanceJob* job = nullptr);

// Copies the files and folders named in `extras` from `source` to `target`. Entries that
// would leave either root are skipped with a log line. False when a folder could not be
// copied (or lies around the target) or the file could not be read.
bool CreateAircraftExtras(const fs::path& extras, const fs::path& source, const fs::path& target,
                          MaintenanceJob* job = nullptr);

} // namespace mervo::maintenance
