#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace mervo {

struct ProgramVersion {
    unsigned major = 0, minor = 0, release = 0, build = 0;
    // "major.minor.release"
    std::string shortText() const;
    // "major.minor.release.build"
    std::string longText() const;
};

// This program's version.
ProgramVersion programVersion();

// Reads the version embedded in a MERVO program file (also one this process did not start);
// nullopt when the file cannot be read or holds no version.
std::optional<ProgramVersion> readProgramVersion(const std::filesystem::path& programFile);

// Current local time as "yymmddhhmm".
std::string timeStampText();

} // namespace mervo
