// Opening a file by its path on every platform, and finding a file's name as Windows does,
// without regard to case.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace mervo {

// std::fopen for a path. On Windows the wide name is used, so that names outside the ANSI
// code page open too; elsewhere the native (UTF-8) name.
std::FILE* openFile(const std::filesystem::path& path, const char* mode);

// `folder / name` where the folder holds a file of that name in another case (as Windows
// would find it); otherwise `folder / name` as given.
std::filesystem::path fileIgnoringCase(const std::filesystem::path& folder,
                                       const std::filesystem::path& name);

// Settings, readme and news files stay far below this. A larger one is not such a file, and
// reading it whole would cost memory out of all proportion (a hundredfold, once parsed).
inline constexpr std::uintmax_t kMaxTextFileBytes = 4u * 1024 * 1024;

// A whole file of at most `limit` bytes; nullopt when it cannot be read, or when it is larger:
// then nothing of it is kept and the log says so. `tooLarge`, when given, tells the two apart.
std::optional<std::string> readBoundedFile(const std::filesystem::path& path,
                                           bool* tooLarge = nullptr,
                                           std::uintmax_t limit = kMaxTextFileBytes);

} // namespace mervo
