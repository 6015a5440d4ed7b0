// Makes MERVO the program that opens ".lua" files, for the current user.
#pragma once

#include <filesystem>
#include <string>

namespace mervo {

// Linux: a desktop entry in $XDG_DATA_HOME/applications and the default application for Lua
// files in $XDG_CONFIG_HOME/mimeapps.list (other lines of that file are kept).
// Windows: the class key "luafile\Shell\Open\Command".
bool associateLuaFiles(const std::filesystem::path& program, std::string* error = nullptr);
bool removeLuaAssociation(std::string* error = nullptr);

} // namespace mervo
