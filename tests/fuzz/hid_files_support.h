// What the joystick-file targets share: a configuration pointed at the scratch folder, and
// the tables the framework defines before it runs these files.
#pragma once

#include "fuzz_support.h"

#include "hid/hid_config.h"

namespace mervo::fuzz {

inline void pointAtScratch(hid::HidConfig& config) {
    const auto root = scratchFolder();
    config.paths.systemConfigFolder = root / "system";
    config.paths.registryFile = root / "system" / "config-hid.lua";
    config.paths.registryBackupFile = root / "system" / "backup" / "config-hid.lua";
    config.paths.aircraftConfigFolder = root / "aircrafts";
    config.paths.defaultFile = root / "aircrafts" / "FSX Default" / "config-hid.lua";
    config.setModule("Fuzz Module");
}

inline constexpr std::string_view kFrameworkTables =
    "JSTK={} JSTKrp={} JSTKrl={} JSTK2={} JSTK2rp={} JSTK2rl={} JSTK3={} JSTK3rp={} JSTK3rl={}\n";

// Runs the files as the framework does; the error, or empty.
inline std::string runInLua(std::string_view chunk) {
    std::string error;
    lua_State* L = luaRun(std::string(kFrameworkTables) + std::string(chunk), &error);
    lua_close(L);
    return error;
}

// The text without its first line (a time stamp that moves from one save to the next).
inline std::string_view withoutFirstLine(std::string_view s) {
    const size_t nl = s.find('\n');
    return nl == std::string_view::npos ? std::string_view() : s.substr(nl + 1);
}

} // namespace mervo::fuzz
