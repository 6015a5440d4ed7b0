/*
 * Renames case variants of the framework's top-level entries in a folder to the expected spelling,
 * and logs any rename that fails.
 */
#include "maintenance/framework_names.h"

#include "log/event_log.h"
#include "util/text.h"

#include <vector>

namespace mervo::maintenance {

namespace fs = std::filesystem;

void useFrameworkNames(const fs::path& folder) {
    static const char* const names[] = {"mervo", "mervo-cfg", "mervo.lua", "ipcReady.lua"};
    std::vector<fs::path> entries;
    std::error_code ec;
    // All entries are collected before any rename, so renaming cannot disturb the directory walk.
    // A folder that cannot be listed yields no entries.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    for (const auto& entry : entries) {
        const std::string name = text::pathToUtf8(entry.filename());
        for (const char* own : names) {
            if (name == own || !text::iequals(name, own))
                continue;
            const fs::path to = folder / own;
            std::error_code renameEc;
            // symlink_status counts even a dangling link as taken. On a case-insensitive
            // filesystem the entry itself matches here, so nothing is renamed there.
            if (fs::exists(fs::symlink_status(to, renameEc)))
                break;
            fs::rename(entry, to, renameEc);
            if (renameEc)
                _log("useFrameworkNames - cannot rename " + text::pathToUtf8(entry) + ": " +
                         renameEc.message(),
                     logcat::Error);
            break;
        }
    }
}

} // namespace mervo::maintenance
