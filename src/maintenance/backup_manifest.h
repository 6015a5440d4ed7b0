// The list of what a backup holds, written last into the backup folder: every file with its
// size and checksum. A restore compares what it reads against it before the working folder is
// touched, so a backup that lost or damaged a file is never installed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace mervo::maintenance {

namespace fs = std::filesystem;

// The manifest's name in the backup folder; it is not part of the restored tree.
inline constexpr const char* kManifestName = "mervo-backup.manifest";
// A backup is built under its name with this ending and renamed when complete.
inline constexpr const char* kPartialEnding = ".mervo-partial";

uint32_t crc32Update(uint32_t crc, const void* data, size_t size);

struct FileSum {
    uint64_t size = 0;
    uint32_t crc = 0;
    bool operator==(const FileSum&) const = default;
};

// Relative path ("/" separated, UTF-8) -> size and checksum.
using Manifest = std::map<std::string, FileSum>;

// Writes the manifest into `folder` (saved atomically); false and `error` when it failed.
bool writeManifest(const fs::path& folder, const Manifest& manifest, std::string* error);
// The manifest of `folder`; nullopt when there is none. A manifest that is damaged or cut
// short reads as an empty one with `damaged` set.
std::optional<Manifest> readManifest(const fs::path& folder, bool* damaged = nullptr);

// The first difference between what a backup promised and what was read from it, as a text
// for the user ("" when they agree).
std::string manifestDifference(const Manifest& promised, const Manifest& read);

// A folder the Restore button may offer: a complete installation, not a backup still being
// built (or left unfinished by a failure), and with a readable manifest when it has one.
bool offeredForRestore(const fs::path& folder);

} // namespace mervo::maintenance
