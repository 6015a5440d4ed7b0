// The program's state before any window exists: the folder table, the control lists, the
// configuration folders and the settings stores, each kept by its own subsystem.
#pragma once

#include <filesystem>

namespace mervo {

// Builds everything from the folder the program starts in.
void initialiseProgramState(const std::filesystem::path& startFolder);

} // namespace mervo
