// The module header a module's readme carries in its first lines.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace mervo {

struct ModuleHeader {
    std::string author = "-";
    std::string authorFull; // the untruncated author; kept across reads
    std::string version = "0.0";
    std::string date = "-";
    std::string module = "-";

    // Back to the initial values, except the author in full.
    void reset();
};

// True when `path` names an existing file. A readme path of an empty module name
// ("aircrafts" followed directly by "readme.txt") is refused without a log line.
bool DocsCheckReadmeFile(const std::filesystem::path& path);

// Fills `header` from the readme; false when it could not be read. Never throws.
bool ReadModuleInfo(const std::filesystem::path& readme, ModuleHeader& header);
// The same from a readme's text already read (a readme inside a package).
void ReadModuleInfo(std::istream& readme, ModuleHeader& header);

// The header as the module reader of the last call left it.
ModuleHeader& moduleHeader();

} // namespace mervo
