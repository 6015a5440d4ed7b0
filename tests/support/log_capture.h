/*
 * Redirects the global event log's file lines, and optionally its Console lines, into the public
 * vectors for as long as the object lives. The destructor detaches both sinks and puts back the
 * settings saved at construction. Tests create it before the code under test runs and look lines
 * up by substring.
 */
#pragma once

#include "log/event_log.h"

#include <algorithm>
#include <string>
#include <vector>

namespace mervo::test {

// Collects the file lines and Console lines of the event log while it lives.
class LogCapture final : public LineSink, public ConsoleSink {
public:
    explicit LogCapture(bool withConsole = false) {
        // The settings are kept before redirecting so that the destructor can restore them after
        // detaching the writer and the console.
        saved_ = eventLog().settings();
        eventLog().setWriter(this);
        if (withConsole)
            eventLog().setConsole(this);
    }
    ~LogCapture() override {
        eventLog().setWriter(nullptr);
        eventLog().setConsole(nullptr);
        eventLog().settings() = saved_;
    }
    void addLine(std::string line) override { file.push_back(std::move(line)); }
    void appendLine(std::string_view line) override { console.emplace_back(line); }
    void appendErrorLine(std::string_view line) override { console.emplace_back(line); }

    bool fileHas(const std::string& needle) const { return has(file, needle); }
    bool consoleHas(const std::string& needle) const { return has(console, needle); }

    std::vector<std::string> file;
    std::vector<std::string> console;

private:
    // True when any captured line contains the needle; an empty needle matches as soon as one line
    // was captured.
    static bool has(const std::vector<std::string>& v, const std::string& needle) {
        return std::any_of(v.begin(), v.end(), [&](const std::string& l) {
            return l.find(needle) != std::string::npos;
        });
    }
    LogSettings saved_;
};

} // namespace mervo::test
