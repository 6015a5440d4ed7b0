#include "fsuipc_log.h"

#include <cstdio>

namespace standin {

bool FsuipcLog::open(const std::filesystem::path& path, std::string* error) {
    path_ = path;
    start_ = std::chrono::steady_clock::now();
    // FSUIPC starts each session with a fresh log and keeps the last one as "_prev".
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        auto prev = path;
        prev.replace_filename(path.stem().string() + "_prev" + path.extension().string());
        std::filesystem::rename(path, prev, ec);
    }
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) {
        if (error)
            *error = "cannot write " + path.string();
        return false;
    }
    return true;
}

uint64_t FsuipcLog::elapsedMs() const {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now() - start_).count());
}

void FsuipcLog::write(std::string_view text) {
    if (!out_)
        return;
    out_ << text << "\r\n";
    out_.flush();
}

void FsuipcLog::header(std::string_view text) {
    write(text);
}

void FsuipcLog::line(std::string_view text) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%9llu ", static_cast<unsigned long long>(elapsedMs()));
    std::string s(stamp);
    s += text;
    write(s);
}

} // namespace standin
