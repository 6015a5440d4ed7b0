// The files of an aircraft module and the ones MERVO makes for it.
#pragma once

#include "state/folders.h"

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace mervo {

struct ModulePaths {
    std::filesystem::path folder; // mervo/aircrafts/<Module>
    std::filesystem::path actions, user, ident, readme, functionsList;
    std::filesystem::path configFolder; // mervo-cfg/aircrafts/<Module>
    std::filesystem::path configUser;
};
// The empty name stands for "FSX Default".
ModulePaths modulePaths(const Folders& f, const std::string& module);

// Ensures lib-user.lua exists, copying it from its default; false when that failed.
bool CheckUserLibrary(const Folders& f);

// One-line files written when a module's file cannot be made from its template. The framework
// runs them, so they are Lua comments.
inline constexpr const char* kUserConfigHoldingFile =
    "-- Aircraft User Configuration (config-user.lua) - Holding File\r\n";
inline constexpr const char* kUserFunctionsHoldingFile =
    "-- Aircraft User Functions (user.lua) - Holding File\r\n";

enum class UserFilesResult { Ok, Fatal };
// Ensures the module's config-user.lua and user.lua exist. Fatal means not even a holding
// file could be written; the caller ends the program with "USER Config creation error!".
UserFilesResult ensureUserFiles(const Folders& f, const std::string& module);

// The text of "<Module>-Functions.txt" from the module's actions.lua text.
std::string buildFunctionsList(const std::string& module, std::string_view actionsText,
                               const std::string& version, const std::tm& now);

// Writes the listing of `module`. Interactive calls show the system's messages and ask
// before overwriting; silent ones overwrite. Returns the written file.
std::optional<std::filesystem::path> writeFunctionsList(const Folders& f, const std::string& module,
                                                        bool interactive);
// For the selected module.
std::optional<std::filesystem::path> WriteFunctionsList(bool interactive);

} // namespace mervo
