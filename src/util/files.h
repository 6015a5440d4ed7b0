// Opening a file by its path on every platform, and finding a file's name as Windows does,
// without regard to case.
#pragma once

#include <cstdio>
#include <filesystem>

namespace mervo {

// std::fopen for a path. On Windows the wide name is used, so that names outside the ANSI
// code page open too; elsewhere the native (UTF-8) name.
std::FILE* openFile(const std::filesystem::path& path, const char* mode);

// `folder / name` where the folder holds a file of that name in another case (as Windows
// would find it); otherwise `folder / name` as given.
std::filesystem::path fileIgnoringCase(const std::filesystem::path& folder,
                                       const std::filesystem::path& name);

} // namespace mervo
