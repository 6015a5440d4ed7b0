// ReadTail: moves new lines of FSUIPC's log through the cleaning steps into the Console's view.
#pragma once

#include "console/console_line.h"
#include "console/tail_reader.h"

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace mervo {

// The text view as ReadTail sees it. Appending may throw; ReadTail reports that.
class ConsoleView {
public:
    virtual ~ConsoleView() = default;
    // Appends a line and scrolls to it.
    virtual void appendLine(std::string_view line) = 0;
    virtual size_t lineCount() const = 0;
    virtual void removeFirstLines(size_t n) = 0;
    // An error line arrived: a Console that is wanted open comes to the front.
    virtual void bringUpForError() {}
};

// The view holds about this many lines: past it, the oldest ten go in one update.
inline constexpr size_t kConsoleMaxLines = 1000;
inline constexpr size_t kConsoleDropLines = 10;

// Appends and applies the line cap.
void appendCapped(ConsoleView& view, std::string_view line);

class ConsoleFeed {
public:
    explicit ConsoleFeed(ConsoleView& view) : view_(view) {}

    // OpenTail: false when the file does not exist (yet). Reads once at once.
    bool openTail(const std::filesystem::path& file, int64_t startBack = TailReader::kStartBack);
    void closeTail();
    bool tailOpen() const { return reader_.isOpen(); }

    bool readingEnabled() const { return reading_; }
    void setReadingEnabled(bool on) { reading_ = on; }

    // Full Control Log and the filter box; "Log Lua events" and the level come from the
    // event log's settings at each read.
    ConsoleLineOptions& options() { return options_; }

    // Reads until the end of the file (or until reading is disabled). Returns the number of
    // lines appended to the view.
    size_t readTail(bool timerDriven);

    TailReader& reader() { return reader_; }

private:
    void handleMilestone(const ConsoleLine& line);

    ConsoleView& view_;
    TailReader reader_;
    ConsoleLineOptions options_;
    bool reading_ = false;
    std::string raw_;
    ConsoleLine line_;
    std::string scratch_;
};

} // namespace mervo
