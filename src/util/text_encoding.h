// What an 8-bit encoding can hold: the checks behind files that keep the encoding they came in
// (the editor's) and texts stored as Windows-1252 bytes (device names).
#pragma once

#include <string_view>

namespace mervo::text {

// Whether the bytes are UTF-8 throughout (plain ASCII is).
bool isValidUtf8(std::string_view bytes);

// The byte position of the first character Windows-1252 cannot hold (npos when it holds them
// all). Bytes that are not UTF-8 count as the Windows-1252 characters they are read as.
size_t firstNonCp1252(std::string_view utf8);

} // namespace mervo::text
