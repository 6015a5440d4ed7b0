// Dated backups of configuration files, shared by the joystick and the panel files.
#pragma once

#include <filesystem>

namespace mervo {

// Copies live file `live` to `backupName` and renames the copy to the same name with
// "-" + time stamp before ".lua" (backup\config-mcp2.lua -> backup\config-mcp2-yymmddhhmm.lua).
// The live file is left as it is: the caller replaces it atomically once the copy is complete.
// A missing live file is nothing to back up (true).
bool backupConfigFile(const std::filesystem::path& live, const std::filesystem::path& backupName);

// Moves the stray dated copies "config-hid-*.lua" (except "config-hid-saitek.lua") and
// "config-mcp*-*.lua" of `folder` into `backupFolder`.
void TidyBackups(const std::filesystem::path& folder, const std::filesystem::path& backupFolder);

} // namespace mervo
