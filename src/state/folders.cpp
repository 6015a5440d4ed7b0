/*
 * Builds the path table from the start folder and keeps one shared copy in programFolders. Most
 * paths are joined under one of two roots in the main folder, the mervo framework tree and the
 * mervo-cfg tree. The log, the lvar list and the FSUIPC files lie in the main folder itself.
 * useFsuipcNames rewrites only those FSUIPC names and the log.
 */
#include "state/folders.h"

namespace mervo {

Folders& programFolders() {
    static Folders folders;
    return folders;
}

Folders Folders::build(const path& startFolder) {
    Folders f;
    std::error_code ec;
    // When the folder cannot be made absolute, the given path is kept as it stands.
    path main = std::filesystem::absolute(startFolder, ec);
    if (ec)
        main = startFolder;
    main = main.lexically_normal();
    // Drops a trailing separator so that joins and comparisons see one form: "/sim/" has no
    // filename and becomes "/sim", while a root such as "/" is its own parent and stays.
    if (!main.has_filename() && main.has_parent_path() && main != main.root_path())
        main = main.parent_path();
    f.mainFolder = main;
    f.frameworkFolder = main / "mervo";
    f.libsFolder = f.frameworkFolder / "libs";
    f.libFallbackFile = f.libsFolder / "lib-fallback.lua";
    f.userLibraryBase = f.libsFolder / "lib-user";
    f.offsetFavouritesFile = f.libsFolder / "offsets.lst";
    f.simControlsByNameFile = f.libsFolder / "fsx-alpha.lst";
    f.simControlsByNumberFile = f.libsFolder / "fsx-numeric.lst";
    f.frameworkSystemFolder = f.frameworkFolder / "system";
    f.modulesFolder = f.frameworkFolder / "aircrafts";
    f.luaFolder = f.frameworkFolder / "lua";
    f.dataFolder = f.frameworkFolder / "data";
    f.fontsFolder = f.dataFolder / "fonts";
    f.docsFolder = f.dataFolder / "docs";
    f.manualFile = f.docsFolder / "manual.pdf";
    f.imagesFolder = f.dataFolder / "images";
    f.hidImagesFolder = f.imagesFolder / "hid";
    f.mcpImagesFolder = f.imagesFolder / "mcp";
    f.fcuImagesFolder = f.imagesFolder / "fcu";
    f.interfaceImagesFolder = f.imagesFolder / "iface";
    f.templatesFolder = f.dataFolder / "templates";
    f.configTemplatesFolder = f.templatesFolder / "configs";
    f.vriTemplatesFolder = f.templatesFolder / "VRIMCP";
    f.userModuleTemplate = f.templatesFolder / "users" / "user.lua";
    // The same folder as dataFolder / "presets", written from the framework folder.
    f.presetsFolder = f.frameworkFolder / "data" / "presets";
    f.configFolder = main / "mervo-cfg";
    f.systemConfigFolder = f.configFolder / "system";
    f.configBackupFolder = f.systemConfigFolder / "backup";
    f.aircraftConfigFolder = f.configFolder / "aircrafts";
    f.defaultJoystickFile = f.aircraftConfigFolder / "FSX Default" / "config-hid.lua";
    f.configSysFile = f.systemConfigFolder / "config-sys.lua";
    f.configVriFile = f.systemConfigFolder / "config-vri.lua";
    f.configHidFile = f.systemConfigFolder / "config-hid.lua";
    f.configUserFile = f.systemConfigFolder / "config-user.lua";
    f.configCdu2File = f.systemConfigFolder / "config-cdu2.lua";
    f.joystickBackupFile = f.configBackupFolder / "config-hid.lua";
    f.guiSettingsFile = f.systemConfigFolder / "mervo-gui.ini";
    f.guiSettingsTemplate = f.configTemplatesFolder / "mervo_gui.ini";
    f.lvarListFile = main / "lvars.lst";
    // The table starts with the fsuipc6 names; a later call with false switches to the fsuipc4
    // ones.
    f.useFsuipcNames(true);
    return f;
}

void Folders::useFsuipcNames(bool version6OrLater) {
    const char* base = version6OrLater ? "fsuipc6" : "fsuipc4";
    // "fsuipc4" gives fsuipc4.ini, fsuipc4.dll and fsuipc4.log in the main folder.
    fsuipcIniFile = mainFolder / (std::string(base) + ".ini");
    fsuipcDllFile = mainFolder / (std::string(base) + ".dll");
    fsuipcLogFile = mainFolder / (std::string(base) + ".log");
    logFile = mainFolder / "mervo2.log";
}

} // namespace mervo
