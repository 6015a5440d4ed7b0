// Where every folder and file of the program lies, relative to the folder it starts in.
#pragma once

#include <array>
#include <filesystem>
#include <string_view>

namespace mervo {

struct Folders {
    using path = std::filesystem::path;

    path mainFolder;
    path frameworkFolder;
    path libsFolder;
    path libFallbackFile;
    path userLibraryBase; // "lib-user" without extension
    path offsetFavouritesFile;
    path simControlsByNameFile;
    path simControlsByNumberFile;
    path frameworkSystemFolder;
    path modulesFolder;
    path luaFolder;
    path dataFolder;
    path fontsFolder;
    path docsFolder;
    path manualFile;
    path imagesFolder;
    path hidImagesFolder;
    path mcpImagesFolder;
    path fcuImagesFolder;
    path interfaceImagesFolder;
    path templatesFolder;
    path configTemplatesFolder;
    path vriTemplatesFolder;
    path userModuleTemplate;
    path presetsFolder;
    path configFolder;
    path systemConfigFolder;
    path configBackupFolder;
    path aircraftConfigFolder;
    path defaultJoystickFile;
    path configSysFile;
    path configVriFile;
    path configHidFile;
    path configUserFile;
    path configCdu2File;
    path joystickBackupFile;
    path guiSettingsFile;
    path guiSettingsTemplate;
    path logFile;
    path lvarListFile;
    // These four follow the FSUIPC version (fsuipc6 or fsuipc4 names).
    path fsuipcIniFile;
    path fsuipcDllFile;
    path fsuipcLogFile;

    // Builds the table from the start folder (made absolute).
    static Folders build(const path& startFolder);
    // FSUIPC older than 6 uses the fsuipc4 names; `LogFile` is rebuilt to the same value.
    void useFsuipcNames(bool version6OrLater);
};

// The program's folder table: built once at start, changed only when FSUIPC turns out to be
// older than version 6.
Folders& programFolders();

// Simulator aircraft folders relative to a simulator root.
inline constexpr std::array<std::string_view, 2> kSimAircraftFolders = {"SimObjects/Airplanes",
                                                                        "SimObjects/Rotorcraft"};

// VRI block names.
inline constexpr std::array<std::string_view, 9> kVriBlocks = {
    "EFIS", "MCP", "USER", "RADIOS", "AEFIS", "AFCU", "AUSER", "ARADIOS", "CDU2"};

// Preset sub-folders, one per block.
inline constexpr std::array<std::string_view, 9> kPresetFolders = {
    "efis", "mcp", "user", "radios", "cdu2", "aefis", "afcu", "auser", "aradios"};

} // namespace mervo
