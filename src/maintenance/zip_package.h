// Module packages as .zip files, read and written with libarchive.
#pragma once

#include "maintenance/module_package.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace mervo::maintenance {

namespace fs = std::filesystem;

bool isZipFile(const fs::path& path);

// Unpacks `zip` into the folder `into` (created). Entries whose names would leave the folder
// ("..", absolute, drive letters) and links are skipped with a log line. False, with the
// reason, for a zip without its central directory (cut short), an entry failing its CRC or
// size, and a file that could not be written whole; what was unpacked is then not to be used.
bool extractZip(const fs::path& zip, const fs::path& into, std::string* error = nullptr);

// Test seam: unpacking fails as on a full disk once `bytesBeforeFailure` more bytes have been
// written; nullopt ends the fault.
void setUnpackFault(std::optional<uint64_t> bytesBeforeFailure);

// Writes every file below `folder` into `zipFile`, named from the folder's own name down
// ("Boeing_737_v1_2/mervo/...").
bool writeZip(const fs::path& folder, const fs::path& zipFile, std::string* error = nullptr);

// What LoadModuleInfo finds in the zip once unpacked, from the zip's entry names and the
// module's readme alone, with the same path rules: nothing is written to disk, so a page can
// ask on every keystroke. `root` is the zip itself: open the package to import it.
PackageInfo LoadZipModuleInfo(const fs::path& zip);

// A package to read: the folder itself, or a .zip unpacked into a temporary folder that is
// removed with this object. A zip that could not be unpacked whole gives an error and an
// empty folder.
class OpenedPackage {
public:
    explicit OpenedPackage(const fs::path& path);
    ~OpenedPackage();
    OpenedPackage(const OpenedPackage&) = delete;
    OpenedPackage& operator=(const OpenedPackage&) = delete;
    const fs::path& folder() const { return folder_; }
    const std::string& error() const { return error_; }

private:
    fs::path folder_;
    fs::path temporary_;
    std::string error_;
};

} // namespace mervo::maintenance
