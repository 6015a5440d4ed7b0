// The configuration file set: templates, the start-up check, the per-module paths, and the
// fatal exit used when a file the program cannot run without cannot be created.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mervo {

// Template numbers.
namespace cfgtemplate {
inline constexpr int ConfigSys = 1;
inline constexpr int ConfigVri = 2;
inline constexpr int ConfigHid = 3;
inline constexpr int McpDefault = 4;
inline constexpr int UserModule = 5;
inline constexpr int UserConfig = 6;
inline constexpr int ConfigCdu = 7;
inline constexpr int GuiSettings = 8;
} // namespace cfgtemplate

// The failure text of a template number ("" when there is none).
std::string_view templateFailureText(int number);

// Copies the template over its system file (numbers 1, 2, 3, 7, 8; any other number fails).
// A failure ends the program through FatalExit.
bool CreateFromTemplate(int number);

// The start-up check of files and folders. Only reports; `missing` receives the miss lines.
bool CheckConfigFileSet(std::vector<std::string>* missing = nullptr);

// Shows the fatal message, logs it and asks the application to end.
void FatalExit(std::string_view text = {});
// How the application is asked to end (the GUI quits its event loop). Without a handler the
// request is only recorded.
void setFatalExitHandler(std::function<void()> handler);
bool fatalExitRequested();
void clearFatalExitRequest();

// Per-module configuration files; an empty module name means "FSX Default".
struct ModuleConfigPaths {
    std::filesystem::path folder;       // AircraftConfigFolder + module
    std::filesystem::path backupFolder; // folder + "backup"
    std::filesystem::path userConfig;
    std::filesystem::path userFunctions;
    std::filesystem::path hidFile;
    std::filesystem::path hidBackup;
    std::filesystem::path mcpFile; // empty for an MCP type outside 1..3
    std::filesystem::path mcpDefault;
    std::filesystem::path mcpBackup;
    std::filesystem::path cduFile;
    std::filesystem::path cduDefault;
    std::filesystem::path cduBackup;
};

// "config-mcp", "config-mcp2" or "config-mcp2a" for MCP types 1, 2, 3; "" otherwise.
std::string_view mcpFileStem(int mcpType);

ModuleConfigPaths moduleConfigPaths(std::string_view module, int mcpType);
// As moduleConfigPaths, and creates the module's backup folder and ConfigBackupFolder.
ModuleConfigPaths setUpModuleConfigPaths(std::string_view module, int mcpType);

// Copies the MCP template of the type into `folder` as its MCP file, creating the folder.
// A failure ends the program through FatalExit ("MCP default config creation error!").
bool CreateModuleMcpConfig(const std::filesystem::path& folder, int mcpType);
// The same for the CDU file ("CDU Config creation error!").
bool CreateModuleCduConfig(const std::filesystem::path& folder);

// `mervo --check-install`: prints the misses, 0 when complete, 1 when not.
int runCheckInstall(const std::filesystem::path& folder);

} // namespace mervo
