// Dated backups of configuration files, shared by the joystick and the panel files.
#pragma once

#include <filesystem>
#include <string>

namespace mervo {

// Copies live file `live` to `backupName` and renames the copy to the same name with
// "-" + time stamp before ".lua" (backup\config-mcp2.lua -> backup\config-mcp2-yymmddhhmm.lua).
// A name already taken (an earlier save in the same minute) gets "_2", "_3"... before ".lua",
// so no backup replaces another. The live file is left as it is: the caller replaces it
// atomically once the copy is complete. A missing live file is nothing to back up (true).
bool backupConfigFile(const std::filesystem::path& live, const std::filesystem::path& backupName);

// `folder / name`, or the first of name + "_2", "_3"... (before the extension) not yet taken.
std::filesystem::path freeBackupName(const std::filesystem::path& folder, const std::string& name);

// The order of dated backups, oldest first: by name, a "_n" suffix counted as a number after
// the plain name of the same minute.
bool backupNameLess(const std::string& a, const std::string& b);

// Moves the stray dated copies "config-hid-*.lua" (except "config-hid-saitek.lua") and
// "config-mcp*-*.lua" of `folder` into `backupFolder`.
void TidyBackups(const std::filesystem::path& folder, const std::filesystem::path& backupFolder);

} // namespace mervo
