/*
 * Reads and writes config-sys.lua, a file of CFG["KEY"]=value lines, and applies the
 * fault-diagnosis mode to the settings view. ConfigSysLoad parses each line into the shared
 * SystemSettings, the current module's sync flag and the view's check boxes. During the load it
 * sets g_loading, so the saves that those check boxes trigger write nothing. When the load
 * completes it records the file, and ConfigSysSave refuses to write until then. ConfigSysSave
 * rebuilds every line from the settings and the current selection. ConfigSysSaveSelection saves
 * only when the module or the sync flag differs from what the file last held.
 */
#include "settings/config_sys.h"

#include "log/event_log.h"
#include "settings/config_files.h"
#include "settings/settings_stores.h"
#include "state/current_module.h"
#include "state/folders.h"
#include "util/files.h"
#include "util/lua_string.h"
#include "util/text.h"

#include <charconv>
#include <system_error>

namespace mervo {
namespace {

// systemSettingsView returns this object while g_view is null, so callers always get a reference.
SystemSettingsView g_nullView;
SystemSettingsView* g_view = nullptr;
// Check boxes set by a load run their handlers, which save; a save in the middle of a load
// would write the settings not yet read back over the file.
bool g_loading = false;
// This stays empty until a load completes. Because it is compared with the current configSysFile,
// a rebuilt folder table makes configSysLoaded false until the next load.
std::filesystem::path g_loadedFile;
// DEFACFT and FSXSYNC as the file holds them.
std::string g_fileModule;
bool g_fileSync = false;
// Whether the controls were last set for the mode being on.
bool g_faultApplied = false;

void eraseAll(std::string& s, char c) {
    std::erase(s, c);
}

void eraseFirst(std::string& s, std::string_view what) {
    size_t p = s.find(what);
    if (p != std::string::npos)
        s.erase(p, what.size());
}

// The value is trimmed and one leading '+' is dropped. For example, " +7 " gives 7. An empty
// value, trailing text as in "7x", or an out-of-range number throws ConfigSysError.
int toInt(const std::string& value) {
    std::string s = text::trim(value);
    std::string_view v = s;
    if (!v.empty() && v[0] == '+')
        v.remove_prefix(1);
    int out = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    if (v.empty() || ec != std::errc() || p != v.data() + v.size())
        throw ConfigSysError("'" + value + "' is not a valid integer value");
    return out;
}

// For example, line("DEBUG", "2") gives CFG["DEBUG"]=2.
std::string line(std::string_view key, std::string_view value) {
    return "CFG[\"" + std::string(key) + "\"]=" + std::string(value);
}

std::string flag(bool b) {
    return b ? "1" : "0";
}

} // namespace

SystemSettings& systemSettings() {
    static SystemSettings s;
    return s;
}

void setSystemSettingsView(SystemSettingsView* view) {
    g_view = view;
}

SystemSettingsView& systemSettingsView() {
    return g_view ? *g_view : g_nullView;
}

bool ConfigSysLoad() {
    const auto& file = programFolders().configSysFile;
    std::error_code ec;
    // A missing file is first created from its template; a failure there has already gone through
    // FatalExit.
    if (!std::filesystem::exists(file, ec) && !CreateFromTemplate(cfgtemplate::ConfigSys))
        return false;

    auto bytes = readBoundedFile(file);
    if (!bytes) {
        eventLog().errorLine("ConfigSysLoad - Error loading " + text::pathToUtf8(file));
        return false;
    }
    const std::vector<std::string> lines = text::splitLines(text::decode8bit(*bytes));
    // The raw bytes are released before the parse loop, since only the lines are needed.
    bytes.reset();
    SystemSettings& s = systemSettings();
    SystemSettingsView& view = systemSettingsView();
    // This sets g_loading for the rest of the function and clears it even if an exception leaves
    // the loop.
    struct Loading {
        Loading() { g_loading = true; }
        ~Loading() { g_loading = false; }
    } loading;
    for (std::string l : lines) {
        const std::string raw = l;
        // Here '\tCFG["DEBUG"]=2' becomes 'DEBUG=2'. Tabs are removed everywhere, including inside
        // values. The key is not trimmed, so spaces before '=' stop it from matching. A line
        // without '=' gives an empty value.
        eraseAll(l, '\t');
        eraseFirst(l, "CFG[\"");
        eraseFirst(l, "\"]");
        size_t eq = l.find('=');
        std::string key = l.substr(0, eq);
        // A string literal is read with its escapes; anything else loses its double quotes.
        const std::string value = eq == std::string::npos
                                      ? std::string()
                                      : lua::valueText(std::string_view(l).substr(eq + 1));
        // Only the exact text "1" turns a flag on.
        const bool on = value == "1";

        try {
            // Only DEFDEV and DEBUG are parsed as numbers. A bad number skips the rest of its
            // line, including the trace log.
            if (text::iequals(key, "DEFDEV"))
                s.startPage = toInt(value);
            else if (text::iequals(key, "DEBUG"))
                s.debugLevel = toInt(value);
        } catch (const ConfigSysError& e) {
            // One unreadable value costs only its own line.
            eventLog().errorLine("ConfigSysLoad - Error loading [" + raw + "] " + e.what());
            continue;
        }
        // DEFACFT is only remembered, not selected: the file names what the selector shows,
        // which starts without a module until the loaded aircraft or the user picks one.
        if (text::iequals(key, "DEFACFT")) {
            g_fileModule = value;
        } else if (text::iequals(key, "FSXSYNC")) {
            currentModule().sync = on;
            g_fileSync = on;
        } else if (text::iequals(key, "GLOBAL")) {
            s.global = on;
            view.setGlobalChecked(on);
        } else if (text::iequals(key, "SAITEK")) {
            s.saitek = on;
            view.setSaitekChecked(on);
        } else if (text::iequals(key, "BARO")) {
            s.baro = on;
            view.setBaroChecked(on);
        } else if (text::iequals(key, "VAS")) {
            s.vas = on;
            view.setVasChecked(on);
        } else if (text::iequals(key, "RUNAWAY")) {
            s.runaway = on;
            view.setRunawayChecked(on);
        } else if (text::iequals(key, "FAULT")) {
            s.fault = on;
            // FAULT applies the whole mode, which also touches the view's logging controls and the
            // FSUIPC ini.
            SetFaultDiagnosisMode(on);
        } else if (text::iequals(key, "PATH_USER")) {
            s.pathUser = value;
        }
        _log("ConfigSysLoad() [" + key + "=" + value + "]", logcat::Trace, 1);
    }
    _log("ConfigSysLoad() completed", logcat::Trace, 1);
    // This is recorded only after every line has been read; an early return leaves the earlier
    // value.
    g_loadedFile = file;
    return true;
}

bool configSysLoaded() {
    return !g_loadedFile.empty() && g_loadedFile == programFolders().configSysFile;
}

std::vector<std::string> configSysLines(const SystemSettings& s, const std::string& module,
                                        bool sync, int debugLevel,
                                        const std::filesystem::path& mainFolder) {
    // PATH_USER is written from the main folder, not from s.pathUser, with backslashes turned into
    // slashes: "C:\M" becomes "C:/M".
    std::string pathUser = text::pathToUtf8(mainFolder);
    for (char& c : pathUser)
        if (c == '\\')
            c = '/';
    // The file always gets these eleven lines in this order. An empty module is written as
    // kNoModuleText.
    return {
        line("DEFACFT", lua::quote(module.empty() ? kNoModuleText : module)),
        line("DEFDEV", std::to_string(s.startPage)),
        line("FSXSYNC", flag(sync)),
        line("GLOBAL", flag(s.global)),
        line("DEBUG", std::to_string(debugLevel)),
        line("SAITEK", flag(s.saitek)),
        line("BARO", flag(s.baro)),
        line("VAS", flag(s.vas)),
        line("RUNAWAY", flag(s.runaway)),
        line("FAULT", flag(s.fault)),
        line("PATH_USER", lua::quote(pathUser)),
    };
}

bool ConfigSysSave() {
    // During a load this reports success without writing, so check-box handlers see no error.
    if (g_loading)
        return true;
    if (!configSysLoaded()) {
        _log("ConfigSysSave() skipped: config-sys.lua not loaded", logcat::Trace, 1);
        return false;
    }
    try {
        const Folders& f = programFolders();
        const ModuleSelection& sel = currentModule();
        // The debug level comes from the event log's settings, not from s.debugLevel.
        auto lines = configSysLines(systemSettings(), sel.frameworkModule(), sel.sync,
                                    frameworkDebugLevel(eventLog().settings()), f.mainFolder);
        std::string error;
        if (!text::writeAsciiLines(f.configSysFile, lines, &error)) {
            eventLog().errorLine("ConfigSysSave - Error saving " + error);
            return false;
        }
        // These are updated only after a successful write, so a failed save is retried by the next
        // ConfigSysSaveSelection.
        g_fileModule = sel.frameworkModule();
        g_fileSync = sel.sync;
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("ConfigSysSave - Error saving ") + e.what());
        return false;
    }
    _log("ConfigSysSave() completed", logcat::Trace, 0);
    return true;
}

bool ConfigSysSaveSelection() {
    const ModuleSelection& sel = currentModule();
    const bool moduleChanged = sel.frameworkModule() != g_fileModule;
    if (!moduleChanged && sel.sync == g_fileSync)
        return false;
    // This returns true only when a save succeeded and the module changed. A change to sync alone
    // saves but returns false.
    return ConfigSysSave() && moduleChanged;
}

void SetFaultDiagnosisMode(bool on) {
    SystemSettingsView& view = systemSettingsView();
    int steps = 0;
    // Each step that succeeds raises `steps`, so an error line shows the index of the step that
    // failed.
    auto guard = [&](std::string_view what, auto&& step) {
        try {
            step();
            ++steps;
        } catch (const std::exception& e) {
            eventLog().errorLine("SetFaultDiagnosisMode - " + std::string(what) + e.what() + " [" +
                                 std::to_string(steps) + "]");
        }
    };
    guard("", [&] { view.setFaultButtonCaption(on ? kFaultOnCaption : kFaultOffCaption); });
    // Leaving the mode resets the logging controls; a mode that was and stays off leaves the
    // user's own developer and logging choices alone (every load and activation applies it).
    const bool touchControls = on || g_faultApplied;
    g_faultApplied = on;
    if (touchControls) {
        guard("cbDeveloper - Error ", [&] {
            view.setLoggingChecks(on, on);
            view.setDeveloperChecked(on);
        });
        guard("cbbDebugLevel - Error ", [&] { view.setLevelListIndex(on ? 3 : 1); });
    } else {
        // The two skipped control steps are counted anyway, so the LogOptionProtect step always
        // reports index 3.
        steps += 2;
    }
    // This runs whether the mode is on or off. A "YES" in the FSUIPC ini, trimmed and in any case,
    // is rewritten as "NO". A missing ini is skipped. A failed write becomes an exception that
    // guard logs.
    guard("LogOptionProtect error ", [&] {
        IniStore* fsuipc = fsuipcIni();
        if (!fsuipc)
            return;
        auto v = fsuipc->read("General", "LogOptionProtect");
        if (v && text::iequals(text::trim(*v), "YES")) {
            if (!fsuipc->writeString("General", "LogOptionProtect", "NO"))
                throw std::runtime_error("cannot write " + text::pathToUtf8(fsuipc->file()));
            eventLog().consoleLine("[MAIN] FSUIPC LogOptionProtect set to NO");
        }
    });
}

void ToggleFaultDiagnosisMode() {
    SystemSettings& s = systemSettings();
    const bool on = !s.fault;
    SetFaultDiagnosisMode(on);
    SystemSettingsView& view = systemSettingsView();
    try {
        // Both view calls share one try, so a failure in levelChanged skips showConsole.
        view.levelChanged();
        view.showConsole(on);
    } catch (const std::exception& e) {
        eventLog().errorLine(std::string("SetFaultDiagnosisMode - Error ") + e.what());
    }
    // s.fault is set only after the view has been updated, and the save then writes the new FAULT
    // value.
    s.fault = on;
    ConfigSysSave();
}

} // namespace mervo
