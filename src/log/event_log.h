// The program's event log: every subsystem reports through _log.
#pragma once

#include "log/log_writer.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace mervo {

// The Console window as the log sees it. Appending may throw; the log reports that.
class ConsoleSink {
public:
    virtual ~ConsoleSink() = default;
    virtual void appendLine(std::string_view line) = 0;
    // Appends and scrolls so that the new last line is shown centred.
    virtual void appendErrorLine(std::string_view line) = 0;
};

// Log categories by value: 0 file only, 1 GUI events, 2..4 developer detail, 99 errors.
namespace logcat {
inline constexpr uint8_t File = 0;
inline constexpr uint8_t Event = 1;
inline constexpr uint8_t Detail = 2;
inline constexpr uint8_t Trace = 3;
inline constexpr uint8_t Debug = 4;
inline constexpr uint8_t Error = 99;
} // namespace logcat

struct LogSettings {
    uint8_t level = 0;      // 0 Off .. 4 DEBUG; 255 when the key is missing
    bool guiEvents = false; // "Log GUI events"
    bool luaEvents = false; // "Log Lua events"
    bool developer = false;
};

class EventLog {
public:
    void setWriter(LineSink* writer) { writer_ = writer; }
    LineSink* writer() const { return writer_; }
    void setConsole(ConsoleSink* console) { console_ = console; }
    ConsoleSink* console() const { return console_; }
    LogSettings& settings() { return settings_; }

    void log(std::string_view text, uint8_t category, uint8_t toFile);
    void errorLine(std::string_view text);
    void consoleLine(std::string_view text);
    void consoleLineAbove1(std::string_view text);
    void consoleLineAbove2(std::string_view text);
    void consoleLineAbove3(std::string_view text);
    // Hands a finished line straight to the writer (used for the termination lines).
    void writeRaw(std::string line);

private:
    void toWriter(std::string line);
    LineSink* writer_ = nullptr;
    ConsoleSink* console_ = nullptr;
    LogSettings settings_;
};

EventLog& eventLog();

// Framework debug level sent with "DD:": the level (0 to 4) when Lua events are logged, else 0.
uint8_t frameworkDebugLevel(const LogSettings& s);

} // namespace mervo

// The one general entry of the event log.
void _log(std::string_view text, uint8_t category = 1, uint8_t toFile = 1);
