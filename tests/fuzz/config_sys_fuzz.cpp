// "config-sys.lua": any file loads without throwing, what is saved runs in Lua, and loading
// it again gives the same settings.
#include "fuzz_support.h"

#include "settings/config_sys.h"
#include "state/current_module.h"
#include "state/folders.h"

using namespace mervo;

namespace {

// The values the round trip compares: the start page, six flags of the system settings, and the
// sync flag of the current module, which is kept apart from them.
struct Seen {
    int startPage;
    bool global, saitek, baro, vas, runaway, fault, sync;
    // The defaulted comparison goes member by member, so one check tells whether a reload changed
    // any of them.
    bool operator==(const Seen&) const = default;
};

Seen seen() {
    const SystemSettings& s = systemSettings();
    return {s.startPage, s.global,  s.saitek, s.baro,
            s.vas,       s.runaway, s.fault,  currentModule().sync};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The folders are built once per process, inside the scratch folder, and every later input
    // reuses them.
    static const bool ready = [] {
        programFolders() = Folders::build(fuzz::scratchFolder() / "Modules");
        return true;
    }();
    (void)ready;
    const auto& file = programFolders().configSysFile;
    fuzz::writeBytes(file, fuzz::asText(data, size));
    // Both globals go back to defaults first, so nothing left by an earlier input can pass for a
    // value read from this file.
    systemSettings() = SystemSettings{};
    currentModule() = ModuleSelection{};
    FUZZ_CHECK(ConfigSysLoad(), "an existing file loads");
    FUZZ_CHECK(fuzz::validUtf8(systemSettings().pathUser), systemSettings().pathUser);
    const Seen first = seen();
    FUZZ_CHECK(ConfigSysSave(), "a loaded file saves");

    const std::string written = fuzz::readBytes(file);
    std::string error;
    // The saved text runs with an empty CFG table already defined; only the error text is kept, so
    // the state is closed at once.
    lua_State* L = fuzz::luaRun("CFG={}\n" + written, &error);
    lua_close(L);
    FUZZ_CHECK(error.empty(), written + "\n" + error);

    // A second reset, so the reload must rebuild every compared value from the saved file alone.
    systemSettings() = SystemSettings{};
    currentModule() = ModuleSelection{};
    FUZZ_CHECK(ConfigSysLoad(), "the saved file loads");
    FUZZ_CHECK(seen() == first, written);
    return 0;
}
