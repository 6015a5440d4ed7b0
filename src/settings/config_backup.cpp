/*
 * Backs up configuration files under dated names and sweeps stray dated copies into a backup
 * folder. backupConfigFile copies the live file to the given backup name and then renames that
 * copy to a time-stamped name. freeBackupName makes that name unique with "_2", "_3"... suffixes,
 * and TidyBackups uses it too when moving files, so no existing backup is overwritten.
 * backupNameLess orders such names by stem, then by numeric suffix, through backupKey. File-system
 * exceptions are caught in backupConfigFile and TidyBackups and logged at level 2.
 */
#include "settings/config_backup.h"

#include "log/event_log.h"
#include "state/version.h"
#include "util/text.h"

#include <string>
#include <utility>
#include <vector>

namespace mervo {
namespace fs = std::filesystem;

bool backupConfigFile(const fs::path& live, const fs::path& backupName) {
    std::error_code ec;
    // The error_code overload does not throw: a path whose status cannot be read counts as
    // missing, and the call returns true.
    if (!fs::exists(live, ec))
        return true;
    try {
        fs::create_directories(backupName.parent_path());
        // A file left at backupName by an earlier run is overwritten here, then renamed away
        // below.
        fs::copy_file(live, backupName, fs::copy_options::overwrite_existing);
        std::string stem = text::pathToUtf8(backupName.filename());
        // The stamp must go before the extension: "config-mcp2.lua" gives stem "config-mcp2" and
        // the dated name "config-mcp2-<stamp>.lua". The case-insensitive match also catches
        // ".LUA", but the dated name always ends in lower-case ".lua".
        if (text::iendsWith(stem, ".lua"))
            stem.resize(stem.size() - 4);
        const fs::path dated =
            freeBackupName(backupName.parent_path(), stem + "-" + timeStampText() + ".lua");
        // If the rename throws, the undated copy stays at backupName and the function returns
        // false.
        fs::rename(backupName, dated);
        return true;
    } catch (const std::exception& e) {
        _log("Error creating config backup " + text::pathToUtf8(backupName) + " " + e.what(), 2);
        return false;
    }
}

// The name is split at its last dot, so "a.b.lua" keeps ".lua" and numbers "a.b"; a name with no
// dot gets "_n" at its end. Numbering starts at 2, and symlink_status treats a dangling link as a
// taken name.
fs::path freeBackupName(const fs::path& folder, const std::string& name) {
    const auto dot = name.rfind('.');
    const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
    fs::path p = folder / text::utf8ToPath(name);
    std::error_code ec;
    for (int n = 2; fs::exists(fs::symlink_status(p, ec)); ++n)
        p = folder / text::utf8ToPath(stem + "_" + std::to_string(n) + ext);
    return p;
}

namespace {

// The name without its extension and its "_n" suffix, and n (1 without a suffix).
std::pair<std::string, unsigned long long> backupKey(const std::string& name) {
    const auto dot = name.rfind('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    const auto bar = stem.rfind('_');
    // Only digits after the last '_' count as a suffix, and at most nine of them, so stoull cannot
    // overflow. For example, "x-1_3.lua" gives {"x-1", 3}, while "x_.lua" gives {"x_", 1}.
    if (bar != std::string::npos && bar + 1 < stem.size() && stem.size() - bar <= 10 &&
        stem.find_first_not_of("0123456789", bar + 1) == std::string::npos)
        return {stem.substr(0, bar), std::stoull(stem.substr(bar + 1))};
    return {stem, 1};
}

} // namespace

// A plain "x.lua" has key {x,1} and sorts before "x_2.lua". Equal keys, such as "x_2" and "x_02",
// fall back to a plain string comparison so the order stays strict.
bool backupNameLess(const std::string& a, const std::string& b) {
    const auto ka = backupKey(a), kb = backupKey(b);
    if (ka != kb)
        return ka < kb;
    return a < b;
}

namespace {

bool matchesDated(const std::string& name, std::string_view prefix) {
    // prefix*-*.lua: the prefix, then a dash somewhere after it, ending in ".lua".
    if (!name.starts_with(prefix) || !text::iendsWith(name, ".lua"))
        return false;
    // The search starts after the prefix. "config-mcp2-5.lua" matches, but "config-mcp2.lua" does
    // not. The prefix test is case-sensitive and the ".lua" test is not.
    return name.find('-', prefix.size()) != std::string::npos;
}

void moveMatching(const fs::path& from, const fs::path& to, bool hid) {
    std::vector<fs::path> moving;
    // Matches are collected before any move, so the directory is not changed while it is being
    // iterated. Iterator errors throw to the caller.
    for (const auto& entry : fs::directory_iterator(from)) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = text::pathToUtf8(entry.path().filename());
        if (hid) {
            if (name.starts_with("config-hid-") && text::iendsWith(name, ".lua") &&
                name != "config-hid-saitek.lua")
                moving.push_back(entry.path());
        } else if (matchesDated(name, "config-mcp")) {
            moving.push_back(entry.path());
        }
    }
    if (moving.empty())
        return;
    // The target folder is created only when there is something to move.
    fs::create_directories(to);
    for (const auto& p : moving) {
        // A backup of the same name already there is another save's: both are kept.
        fs::copy_file(p, freeBackupName(to, text::pathToUtf8(p.filename())));
        // The source is removed only after its copy succeeds. A throw stops the remaining moves,
        // and files already moved stay moved.
        fs::remove(p);
    }
}

} // namespace

void TidyBackups(const fs::path& folder, const fs::path& backupFolder) {
    _log("TidyBackups - " + text::pathToUtf8(folder) + " = " + text::pathToUtf8(backupFolder), 3);
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return;
    try {
        moveMatching(folder, backupFolder, true);
    } catch (const std::exception& e) {
        _log(std::string("TidyBackups - Error moving config-hid.lua backups. ") + e.what(), 2);
    }
    // Each kind of move has its own try, so a failure among the hid files does not stop the mcp
    // files.
    try {
        moveMatching(folder, backupFolder, false);
    } catch (const std::exception& e) {
        _log(std::string("TidyBackups - Error moving config-mcpX.lua backups. ") + e.what(), 2);
    }
}

} // namespace mervo
