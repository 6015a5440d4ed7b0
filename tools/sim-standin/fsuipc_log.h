// FSUIPC's log file as the stand-in writes it: a few header lines without time stamp, then
// lines that start with the milliseconds since start, right-aligned in nine characters.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace standin {

class FsuipcLog {
public:
    bool open(const std::filesystem::path& path, std::string* error);
    // The lines FSUIPC starts a session with, for the version played, reading its settings
    // from `folder`.
    void sessionHeader(uint32_t fsuipcVersion, const std::filesystem::path& folder);
    // "System time = dd/mm/yyyy hh:mm:ss", the first time-stamped line.
    void systemTime();
    void header(std::string_view text);
    void line(std::string_view text);
    const std::filesystem::path& path() const { return path_; }
    uint64_t elapsedMs() const;

private:
    void write(std::string_view text);

    std::filesystem::path path_;
    std::ofstream out_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Log-file name for the FSUIPC version played: "fsuipc6.log", or "fsuipc4.log" below 6.
std::string fsuipcLogName(uint32_t fsuipcVersion);
// The version as FSUIPC writes it: 0x60090000 is "6.0.9", 0x49740001 "4.974a".
std::string fsuipcVersionText(uint32_t fsuipcVersion);

} // namespace standin
