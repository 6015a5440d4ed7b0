/*
 * Creates, checks and locates the program's configuration files, and carries the request to end
 * the program. Templates are copied through copyOver. A failed copy calls FatalExit with the text
 * of its template number. FatalExit shows a dialog, logs the message, sets a flag and runs any
 * handler given to setFatalExitHandler. The flag stays set until clearFatalExitRequest.
 * CheckConfigFileSet and runCheckInstall only inspect the folder table from programFolders.
 * moduleConfigPaths derives one module's file set from the same table, and setUpModuleConfigPaths
 * also creates that set's backup folders.
 */
#include "settings/config_files.h"

#include "log/event_log.h"
#include "state/folders.h"
#include "util/dialogs.h"
#include "util/files.h"
#include "util/text.h"

#include <iostream>
#include <system_error>

namespace mervo {
namespace fs = std::filesystem;

namespace {

// This state is shared at file scope: FatalExit sets the flag and runs the handler,
// fatalExitRequested reads the flag, and only clearFatalExitRequest resets it.
std::function<void()> g_fatalHandler;
bool g_fatalRequested = false;

// This hint is added after each missing system file, so it can appear several times in one list.
const char kFirstRun[] = "*** Ignore if MERVO running for the first time ***";

// Folder texts in log lines end with a separator, as the folder table's entries do.
std::string folderText(const fs::path& folder) {
    // For example, "C:\M" becomes "C:\M\". An empty path becomes a lone separator.
    std::string s = text::pathToUtf8(folder);
    if (s.empty() || s.back() != static_cast<char>(fs::path::preferred_separator))
        s += static_cast<char>(fs::path::preferred_separator);
    return s;
}

// Every call uses its error_code overload, so nothing throws. A directory-creation error is
// ignored, and the copy itself then reports the failure. The result is true only when the source
// is a regular file and the copy succeeded.
bool copyOver(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (!fs::is_regular_file(from, ec))
        return false;
    if (to.has_parent_path())
        fs::create_directories(to.parent_path(), ec);
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

} // namespace

// The numbers follow the cfgtemplate constants. Any other number gives "", which makes FatalExit
// show its generic message.
std::string_view templateFailureText(int number) {
    switch (number) {
    case 1:
        return "System config creation error!";
    case 2:
        return "VRInsight config creation error!";
    case 3:
        return "HID devices config creation error!";
    case 4:
        return "MCP default config creation error!";
    case 5:
        return "USER module creation error!";
    case 6:
        return "USER Config creation error!";
    case 7:
        return "CDU Config creation error!";
    case 8:
        return "MERVO Config creation error!";
    default:
        return "";
    }
}

bool CreateFromTemplate(int number) {
    const Folders& f = programFolders();
    fs::path from, to;
    // Numbers 4, 5 and 6 have no case here, so `from` stays empty. They then fail with their own
    // text, for example "USER module creation error!".
    switch (number) {
    case cfgtemplate::ConfigSys:
        from = f.configTemplatesFolder / "config-sys.lua", to = f.configSysFile;
        break;
    case cfgtemplate::ConfigVri:
        from = f.configTemplatesFolder / "config-vri.lua", to = f.configVriFile;
        break;
    case cfgtemplate::ConfigHid:
        from = f.configTemplatesFolder / "config-hid.lua", to = f.configHidFile;
        break;
    case cfgtemplate::ConfigCdu:
        from = f.configTemplatesFolder / "config-cdu2.lua", to = f.configCdu2File;
        break;
    case cfgtemplate::GuiSettings:
        from = f.guiSettingsTemplate, to = f.guiSettingsFile;
        break;
    default:
        break;
    }
    if (!from.empty() && copyOver(from, to))
        return true;
    // FatalExit returns after running the handler, so callers still get false and must stop on
    // their own.
    FatalExit(templateFailureText(number));
    return false;
}

// Each miss is logged and, when `missing` is not null, collected. `complete` covers only the main
// files and folders, while `result` also covers the system files.
bool CheckConfigFileSet(std::vector<std::string>* missing) {
    const Folders& f = programFolders();
    std::error_code ec;
    auto miss = [&](const std::string& text) {
        _log("--- " + text, logcat::File, 1);
        if (missing)
            missing->push_back(text);
    };
    auto hint = [&] {
        _log(kFirstRun, logcat::Detail, 1);
        if (missing)
            missing->push_back(kFirstRun);
    };

    _log("Checking MERVO/FSUIPC Folders/Files ...", logcat::File, 1);
    _log("-- Checking in " + text::pathToUtf8(f.mainFolder), logcat::File, 1);

    bool complete = true;
    for (const char* name : {"ipcReady.lua", "mervo.lua", "fsuipc6.dll", "fsuipc6.ini"}) {
        if (!fs::is_regular_file(f.mainFolder / name, ec)) {
            miss(std::string("File ") + name + " missing in " + folderText(f.mainFolder));
            complete = false;
        }
    }
    // "FSX Default" is checked before its parent, so a missing aircraft folder produces two miss
    // lines.
    for (const fs::path& dir :
         {f.frameworkFolder, f.configFolder, f.aircraftConfigFolder / "FSX Default", f.dataFolder,
          f.fontsFolder, f.luaFolder, f.docsFolder, f.imagesFolder, f.aircraftConfigFolder,
          f.systemConfigFolder}) {
        if (!fs::is_directory(dir, ec)) {
            miss("Folder " + folderText(dir) + " missing");
            complete = false;
        }
    }

    bool result = complete;
    // A missing config-hid.lua goes only into the list without a "--- " log line; the hint that
    // follows is logged.
    if (!fs::is_regular_file(f.configHidFile, ec)) {
        if (missing)
            missing->push_back("File config-hid.lua missing in " +
                               folderText(f.systemConfigFolder));
        hint();
        result = false;
    }
    // Each missing file adds its own line plus the hint, so two missing files add four entries.
    for (const fs::path& file : {f.configSysFile, f.configVriFile, f.guiSettingsFile}) {
        if (!fs::is_regular_file(file, ec)) {
            miss("File " + text::pathToUtf8(file.filename()) + " missing in " +
                 folderText(f.systemConfigFolder));
            hint();
            result = false;
        }
    }
    return result;
}

void FatalExit(std::string_view text) {
    // An empty text gives the generic message; any other text is wrapped between CRLF-separated
    // lines.
    std::string message = text.empty()
                              ? std::string("Something is seriously wrong, exiting MERVO...")
                              : "A serious problem has been found.\r\n\r\n" + std::string(text) +
                                    "\r\n\r\nExiting MERVO...";
    dialogs().message(DialogKind::Error, "MERVO", message, ButtonOk, ButtonOk);
    eventLog().errorLine("Fatal Error. MERVO exiting (" + message + ") ...");
    // The flag is set before the handler runs, so the handler can already see the request.
    g_fatalRequested = true;
    if (g_fatalHandler)
        g_fatalHandler();
}

void setFatalExitHandler(std::function<void()> handler) {
    g_fatalHandler = std::move(handler);
}

bool fatalExitRequested() {
    return g_fatalRequested;
}

void clearFatalExitRequest() {
    g_fatalRequested = false;
}

std::string_view mcpFileStem(int mcpType) {
    switch (mcpType) {
    case 1:
        return "config-mcp";
    case 2:
        return "config-mcp2";
    case 3:
        return "config-mcp2a";
    default:
        return "";
    }
}

// An empty module name maps to the "FSX Default" folder. The user functions file lives under the
// modules folder, not the aircraft folder. The MCP fields stay empty for types outside 1..3. The
// CDU backup is named "config-cdu.lua", not "config-cdu2.lua".
ModuleConfigPaths moduleConfigPaths(std::string_view module, int mcpType) {
    const Folders& f = programFolders();
    const fs::path name = text::utf8ToPath(module.empty() ? "FSX Default" : module);
    ModuleConfigPaths p;
    p.folder = f.aircraftConfigFolder / name;
    p.backupFolder = p.folder / "backup";
    p.userConfig = p.folder / "config-user.lua";
    p.userFunctions = f.modulesFolder / name / "user.lua";
    p.hidFile = p.folder / "config-hid.lua";
    p.hidBackup = p.backupFolder / "config-hid.lua";
    if (auto stem = std::string(mcpFileStem(mcpType)); !stem.empty()) {
        p.mcpFile = p.folder / (stem + ".lua");
        p.mcpDefault = p.folder / (stem + ".default");
        p.mcpBackup = p.backupFolder / (stem + ".lua");
    }
    // An older installation may spell it "config-CDU2.lua"; Windows finds either.
    p.cduFile = fileIgnoringCase(p.folder, "config-cdu2.lua");
    p.cduDefault = p.folder / "config-cdu2.default";
    p.cduBackup = p.backupFolder / "config-cdu.lua";
    return p;
}

ModuleConfigPaths setUpModuleConfigPaths(std::string_view module, int mcpType) {
    ModuleConfigPaths p = moduleConfigPaths(module, mcpType);
    std::error_code ec;
    // Creation errors are ignored, so the paths are returned even when a folder could not be made.
    fs::create_directories(p.backupFolder, ec);
    fs::create_directories(programFolders().configBackupFolder, ec);
    return p;
}

bool CreateModuleMcpConfig(const fs::path& folder, int mcpType) {
    const std::string stem(mcpFileStem(mcpType));
    const fs::path tpl = programFolders().configTemplatesFolder / (stem + ".lua");
    // For a type outside 1..3 the stem is empty, so the template path is never used and the call
    // fails with the MCP text. An existing MCP file is overwritten.
    if (!stem.empty() && copyOver(tpl, folder / (stem + ".lua")))
        return true;
    FatalExit(templateFailureText(cfgtemplate::McpDefault));
    return false;
}

bool CreateModuleCduConfig(const fs::path& folder) {
    const fs::path tpl = programFolders().configTemplatesFolder / "config-cdu2.lua";
    // An existing CDU file in `folder` is overwritten.
    if (copyOver(tpl, folder / "config-cdu2.lua"))
        return true;
    FatalExit(templateFailureText(cfgtemplate::ConfigCdu));
    return false;
}

int runCheckInstall(const fs::path& folder) {
    // Only look: building the table alone creates no folders.
    programFolders() = Folders::build(folder);
    std::vector<std::string> missing;
    const bool complete = CheckConfigFileSet(&missing);
    for (const auto& m : missing)
        std::cout << m << "\n";
    std::cout << (complete ? "Key MERVO/FSUIPC6 files appear to be correct."
                           : "Some key MERVO/FSUIPC6 files are missing.")
              << "\n";
    return complete ? 0 : 1;
}

} // namespace mervo
