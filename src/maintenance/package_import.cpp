/*
 * Opens a module package, checks that it holds a complete module and plans the import against the
 * version installed in the working folder. It then lets the caller stop the import before copying
 * the module in. Each failure becomes a user message ending in the note that nothing was changed.
 */
#include "maintenance/package_import.h"

#include "log/event_log.h"
#include "maintenance/zip_package.h"
#include "util/text.h"

namespace mervo::maintenance {

ImportOutcome
importPackage(const fs::path& source, const fs::path& working,
              const std::function<bool(const PackageInfo&, const ImportPlan&)>& proceed) {
    ImportOutcome out;
    const std::string nothingChanged = "\r\nNothing was changed.";
    const OpenedPackage opened{source};
    if (!opened.error().empty()) {
        out.message = opened.error() + nothingChanged;
        return out;
    }
    out.info = LoadModuleInfo(opened.folder());
    if (!out.info.found) {
        out.message = "No module package in " + text::pathToUtf8(source) + " (" + out.info.status +
                      ")." + nothingChanged;
        return out;
    }
    if (!out.info.complete) {
        out.message = "The package of " + out.info.module +
                      " is incomplete (actions.lua, ident.lua, readme.txt and its mervo-cfg "
                      "folder are needed)." +
                      nothingChanged;
        return out;
    }
    // The installed version is looked up in the working folder under the package's module name,
    // and the plan weighs it against the version in the package header.
    out.plan = importPlan(out.info.module, out.info.header.version,
                          installedVersion(working, out.info.module));
    // A refusal returns with ok false and an empty message, so the caller can tell a stop from a
    // failure.
    if (proceed && !proceed(out.info, out.plan))
        return out;
    std::string why;
    if (!importModule(out.info, working, &out.copied, &why)) {
        _log("copyAircraftModule - import of " + out.info.module + " failed: " + why,
             logcat::Error);
        out.message = why + nothingChanged;
        return out;
    }
    out.ok = true;
    return out;
}

} // namespace mervo::maintenance
