// Opens a document or folder with the program the desktop has for it (a PDF viewer, a file
// manager). MERVO_OPENER names a program to run in its place with the path as its one
// argument: the journeys' stand-in opener, so that no viewer starts in a test.
#pragma once

#include <filesystem>

namespace mervo {

// False when no program could be asked to open it.
bool openDocument(const std::filesystem::path& path);

} // namespace mervo
