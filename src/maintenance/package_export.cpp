/*
 * Exports a module either as a package folder written straight into the target, or as a .zip built
 * from a package written in a temporary folder inside the target. Both ways first check that the
 * target exists and lies outside every folder the export reads. Both report, through renamed, when
 * the usual name was taken and a free one was used instead.
 */
#include "maintenance/package_export.h"

#include "log/event_log.h"
#include "maintenance/module_package.h"
#include "maintenance/zip_package.h"
#include "util/text.h"

#include <random>

namespace mervo::maintenance {
namespace {

std::string renamedText(const fs::path& wanted, const fs::path& chosen) {
    // For "B737_v1_2" taken in "out", the text reads "B737_v1_2 already exists in out: the package
    // was written as B737_v1_2 (2)."
    return text::pathToUtf8(wanted.filename()) + " already exists in " +
           text::pathToUtf8(wanted.parent_path()) + ": the package was written as " +
           text::pathToUtf8(chosen.filename()) + ".";
}

} // namespace

ExportOutcome exportModulePackage(const std::string& module, const std::string& version,
                                  const fs::path& target, const fs::path& working, bool zip,
                                  MaintenanceJob* job) {
    ExportOutcome out;
    std::error_code ec;
    if (!fs::is_directory(target, ec)) {
        out.message = "The target " + text::pathToUtf8(target) + " is not an existing folder.";
        return out;
    }
    if (const auto problem = exportTargetProblem(module, target, working)) {
        out.message = *problem;
        return out;
    }
    const std::string name = packageName(module, version);
    if (!zip) {
        out.package = CreateAircraftModule(module, version, target, working, &out.message, job);
        out.cancelled = job && job->cancelled();
        out.ok = !out.package.empty();
        // CreateAircraftModule picks the free name itself, so a file name differing from
        // packageName's result means the package was renamed.
        if (out.ok && out.package.filename() != text::utf8ToPath(name))
            out.renamed = renamedText(target / text::utf8ToPath(name), out.package);
        return out;
    }
    // The package is written in a folder of this export's own, so that the zip holds only
    // what the export wrote and removing it afterwards removes nothing of the user's.
    std::random_device rd;
    // The random number makes a clash unlikely, and freePackagePath still skips any name already
    // present.
    const fs::path staging = freePackagePath(target, ".mervo-export-" + std::to_string(rd()));
    auto removeStaging = [&] {
        std::error_code rm;
        fs::remove_all(staging, rm);
    };
    fs::create_directory(staging, ec);
    if (ec) {
        out.message = "cannot create " + text::pathToUtf8(staging) + ": " + ec.message();
        return out;
    }
    const fs::path folder =
        CreateAircraftModule(module, version, staging, working, &out.message, job);
    out.cancelled = job && job->cancelled();
    // A failed or cancelled package leaves no staging folder behind.
    if (folder.empty()) {
        removeStaging();
        return out;
    }
    // The zip name is chosen only after the package is written, beside the staging folder in
    // target.
    const fs::path zipFile = freePackagePath(target, name, ".zip");
    out.ok = writeZip(folder, zipFile, &out.message);
    // Staging goes whether or not the zip was written; out.package stays empty on failure.
    removeStaging();
    if (!out.ok)
        return out;
    out.package = zipFile;
    if (zipFile.filename() != text::utf8ToPath(name + ".zip"))
        out.renamed = renamedText(target / text::utf8ToPath(name + ".zip"), zipFile);
    _log("CreateAircraftModule - package written to " + text::pathToUtf8(zipFile), logcat::Detail);
    return out;
}

} // namespace mervo::maintenance
