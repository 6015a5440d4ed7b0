/*
 * Writes the FSUIPC-style log file. open moves any earlier log to "<stem>_prev<ext>" and truncates
 * a fresh file. header writes its text as is, and line puts the milliseconds since open in front
 * of it. Every line ends in CRLF and is flushed at once, so a reader tailing the file sees each
 * line as soon as it is written.
 */
#include "fsuipc_log.h"

#include "link/fpc_user.h"

#include <cstdio>
#include <ctime>

namespace standin {

bool FsuipcLog::open(const std::filesystem::path& path, std::string* error) {
    path_ = path;
    // The clock restarts here, so the stamps count from the opening of the session rather than
    // from construction.
    start_ = std::chrono::steady_clock::now();
    // FSUIPC starts each session with a fresh log and keeps the last one as "_prev".
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
        auto prev = path;
        prev.replace_filename(path.stem().string() + "_prev" + path.extension().string());
        // Errors from exists and rename go to ec and are ignored; if the rename fails, the old
        // file stays in place and is truncated below.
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
    // "%9llu " right-aligns the count in nine columns and adds a space: 1234 ms gives "     1234
    // ".
    std::snprintf(stamp, sizeof stamp, "%9llu ", static_cast<unsigned long long>(elapsedMs()));
    std::string s(stamp);
    s += text;
    write(s);
}

void FsuipcLog::sessionHeader(uint32_t fsuipcVersion, const std::filesystem::path& folder) {
    const bool six = fsuipcVersion >= mervo::ipcwire::MinFsuipcVersion;
    header(std::string("********* FSUIPC") + (six ? '6' : '4') + ", Version " +
           fsuipcVersionText(fsuipcVersion) + " (sim stand-in) *********");
    header(six ? "Running inside Prepar3D v5" : "Running inside FSX");
    header("Reading options from \"" + (folder / (six ? "fsuipc6.ini" : "fsuipc4.ini")).string() +
           "\"");
}

void FsuipcLog::systemTime() {
    const std::time_t t = std::time(nullptr);
    char when[64];
    std::strftime(when, sizeof when, "%d/%m/%Y %H:%M:%S", std::localtime(&t));
    line(std::string("System time = ") + when);
}

std::string fsuipcLogName(uint32_t fsuipcVersion) {
    return fsuipcVersion >= mervo::ipcwire::MinFsuipcVersion ? "fsuipc6.log" : "fsuipc4.log";
}

std::string fsuipcVersionText(uint32_t version) {
    // Each digit is one hex nibble taken from the top: for 0x60090000, digit(0)=6 and digit(1)=0,
    // digit(2)=0 is dropped, and digit(3)=9. The low nibble 0 adds no letter, so the result is
    // "6.0.9".
    auto digit = [&](int k) { return static_cast<char>('0' + ((version >> (28 - 4 * k)) & 0xF)); };
    std::string text{digit(0), '.', digit(1), '.'};
    if (digit(2) != '0')
        text += digit(2);
    text += digit(3);
    // A low nibble from 1 to 25 appends a letter from 'a' to 'y'.
    if (const uint32_t n = version & 0xF; n >= 1 && n <= 25)
        text += static_cast<char>('a' + n - 1);
    return text;
}

} // namespace standin
