// How action strings are kept in the configuration files.
#pragma once

#include <string>
#include <string_view>

namespace mervo {

// Spaces become "_" in the files, except in a macro action ("M: "), which is kept as is.
std::string actionToStorage(std::string_view action);
// Reverses actionToStorage.
std::string actionFromStorage(std::string_view stored);
// The Lua function a function action names: its text with every space replaced by "_".
std::string actionLuaFunctionName(std::string_view action);

} // namespace mervo
