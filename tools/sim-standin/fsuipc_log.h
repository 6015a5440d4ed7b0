// FSUIPC's log file as the stand-in writes it: a few header lines without time stamp, then
// lines that start with the milliseconds since start, right-aligned in nine characters.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace standin {

class FsuipcLog {
public:
    bool open(const std::filesystem::path& path, std::string* error);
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

} // namespace standin
