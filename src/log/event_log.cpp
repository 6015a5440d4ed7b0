/*
 * Routes log text to an optional line writer and an optional Console sink, both set from outside,
 * with eventLog() holding the one instance that _log forwards to. log trims the text and builds a
 * Windows-1252 file line with a prefix, then picks a Console method by category. The Above methods
 * show a line only at higher levels in developer mode. errorLine always writes to the file.
 */
#include "log/event_log.h"

#include "util/text.h"

#include <exception>

namespace mervo {
namespace {

constexpr size_t kMaxLine = 255;

constexpr std::string_view kFilePrefix = "[MAIN]  ";

} // namespace

EventLog& eventLog() {
    static EventLog log;
    return log;
}

uint8_t frameworkDebugLevel(const LogSettings& s) {
    // Without a chosen level (255) the framework is not asked for any.
    return s.luaEvents && s.level <= 4 ? s.level : 0;
}

void EventLog::toWriter(std::string line) {
    if (writer_)
        writer_->addLine(std::move(line));
}

void EventLog::writeRaw(std::string line) {
    toWriter(std::move(line));
}

void EventLog::log(std::string_view text, uint8_t category, uint8_t toFile) {
    // The file holds Windows-1252 bytes; the Console shows UTF-8. The file line is built in
    // place, so a call costs one allocation.
    std::string_view t = text::trimView(text);
    if (t.empty())
        return;
    std::string line;
    line.reserve(kFilePrefix.size() + std::min(t.size(), kMaxLine));
    line.append(kFilePrefix);
    text::appendCp1252(line, t, kMaxLine);
    if (console_) {
        // The prefix is dropped again, so the Console shows the text without "[MAIN]  ".
        std::string shown = text::cp1252ToUtf8(std::string_view(line).substr(kFilePrefix.size()));
        switch (category) {
        case 1:
            consoleLine(shown);
            break;
        case 2:
            consoleLineAbove1(shown);
            break;
        case 3:
            consoleLineAbove2(shown);
            break;
        case 4:
            consoleLineAbove3(shown);
            break;
        case 99:
            errorLine(shown);
            break;
        // Category 0 and any unlisted value reach only the file.
        default:
            break;
        }
    }
    // With toFile 0 the text can still appear in the Console.
    if (toFile)
        toWriter(std::move(line));
}

void EventLog::errorLine(std::string_view text) {
    std::string line = "[ERROR] " + std::string(text);
    toWriter(text::utf8ToCp1252(line));
    if (console_) {
        try {
            console_->appendErrorLine(line);
        } catch (...) {
            // The file line is written; a broken Console must not stop the caller.
        }
    }
}

void EventLog::consoleLine(std::string_view text) {
    std::string line(text);
    // The tag is added only if it appears nowhere in the text, and every '*' is removed.
    if (line.find("[MERVO] ") == std::string::npos)
        line.insert(0, "[MERVO] ");
    std::erase(line, '*');
    // With GUI events off, no Console line is shown, including those passed on by the Above
    // methods.
    if (!settings_.guiEvents || !console_)
        return;
    try {
        console_->appendLine(line);
    } catch (const std::exception& e) {
        // An append failure is reported through errorLine, which writes it to the file and tries
        // the Console's error line.
        errorLine("Error in _log() function \"" + line + "\" - " + e.what());
    } catch (...) {
        errorLine("Error in _log() function \"" + line + "\" - unknown error");
    }
}

void EventLog::consoleLineAbove1(std::string_view text) {
    // level > 1 admits levels 2 to 4, and also 255 when the key is missing.
    if (settings_.level > 1 && settings_.developer)
        consoleLine(text);
}

void EventLog::consoleLineAbove2(std::string_view text) {
    if (settings_.level > 2 && settings_.developer)
        consoleLine(text);
}

void EventLog::consoleLineAbove3(std::string_view text) {
    if (settings_.level > 3 && settings_.developer)
        consoleLine(text);
}

} // namespace mervo

void _log(std::string_view text, uint8_t category, uint8_t toFile) {
    mervo::eventLog().log(text, category, toFile);
}
