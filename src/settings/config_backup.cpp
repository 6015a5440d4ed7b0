#include "settings/config_backup.h"

#include "log/event_log.h"
#include "state/version.h"
#include "util/text.h"

#include <string>
#include <vector>

namespace mervo {
namespace fs = std::filesystem;

bool backupConfigFile(const fs::path& live, const fs::path& backupName) {
    std::error_code ec;
    if (!fs::exists(live, ec))
        return true;
    try {
        fs::create_directories(backupName.parent_path());
        fs::copy_file(live, backupName, fs::copy_options::overwrite_existing);
        std::string stem = text::pathToUtf8(backupName.filename());
        if (text::iendsWith(stem, ".lua"))
            stem.resize(stem.size() - 4);
        const fs::path dated =
            backupName.parent_path() / text::utf8ToPath(stem + "-" + timeStampText() + ".lua");
        fs::rename(backupName, dated);
        return true;
    } catch (const std::exception& e) {
        _log("Error creating config backup " + text::pathToUtf8(backupName) + " " + e.what(), 2);
        return false;
    }
}

namespace {

bool matchesDated(const std::string& name, std::string_view prefix) {
    // prefix*-*.lua: the prefix, then a dash somewhere after it, ending in ".lua".
    if (!name.starts_with(prefix) || !text::iendsWith(name, ".lua"))
        return false;
    return name.find('-', prefix.size()) != std::string::npos;
}

void moveMatching(const fs::path& from, const fs::path& to, bool hid) {
    std::vector<fs::path> moving;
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
    fs::create_directories(to);
    for (const auto& p : moving) {
        fs::copy_file(p, to / p.filename(), fs::copy_options::overwrite_existing);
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
    try {
        moveMatching(folder, backupFolder, false);
    } catch (const std::exception& e) {
        _log(std::string("TidyBackups - Error moving config-mcpX.lua backups. ") + e.what(), 2);
    }
}

} // namespace mervo
