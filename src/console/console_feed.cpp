/*
 * Pulls new lines from the tail reader, runs each through processConsoleLine, appends the shown
 * ones to the view under the line cap, and reacts to framework milestones. readTail copies the Lua
 * events flag and the level from the event log's settings on each call, overwriting any value set
 * in options() for those two fields.
 */
#include "console/console_feed.h"

#include "console/console_hooks.h"
#include "console/console_watches.h"
#include "log/event_log.h"

#include <exception>

namespace mervo {

void appendCapped(ConsoleView& view, std::string_view line) {
    view.appendLine(line);
    if (view.lineCount() > kConsoleMaxLines)
        view.removeFirstLines(kConsoleDropLines);
}

bool ConsoleFeed::openTail(const std::filesystem::path& file, int64_t startBack) {
    if (!reader_.open(file, startBack))
        return false;
    // Opening turns reading on even if it was disabled before.
    reading_ = true;
    readTail(false);
    return true;
}

void ConsoleFeed::closeTail() {
    reader_.close();
}

void ConsoleFeed::handleMilestone(const ConsoleLine& line) {
    switch (line.milestone) {
    case Milestone::FrameworkStarting:
        // Levels below 3 stop the watches at framework start, and levels above 2 resend them at
        // Ready, so each integer level takes exactly one of the two paths.
        if (options_.level < 3)
            stopAllWatches();
        break;
    case Milestone::RestartFailed:
        _log("Problem during restart. Retrying again...", 1, 0);
        // When no restart hook is set, the message is logged and nothing else happens.
        if (auto& restart = consoleHooks().restartFramework)
            restart();
        break;
    case Milestone::Ready:
        if (options_.level > 2)
            resendWatches();
        break;
    default:
        break;
    }
}

size_t ConsoleFeed::readTail(bool timerDriven) {
    // Returns 0 without refreshing the options when reading is off, the reader is closed, or the
    // console module is not loaded.
    if (!reading_ || !reader_.isOpen() || !consoleModuleLoaded())
        return 0;
    const LogSettings& log = eventLog().settings();
    options_.luaEvents = log.luaEvents;
    options_.level = log.level;
    size_t appended = 0;
    try {
        reader_.checkRestart();
        // reading_ is checked before each line, so turning reading off mid-read stops the loop at
        // the next line.
        while (reading_ && !reader_.atEnd()) {
            if (!reader_.nextLine(raw_))
                break;
            if (raw_.empty())
                continue;
            // raw_, line_ and scratch_ are members reused for every line, so their buffers carry
            // over between lines and calls.
            processConsoleLine(raw_, options_, timerDriven, line_, scratch_);
            const ConsoleLine& line = line_;
            if (!line.shown)
                continue;
            // A failure to bring the Console up is logged, and the line is still appended.
            if (line.error) {
                try {
                    view_.bringUpForError();
                } catch (const std::exception& e) {
                    _log(std::string("UpdateHunter - error opening frmConsole ") + e.what(), 1, 0);
                }
            }
            // The milestone is handled before the line is appended, so stopping or resending
            // watches and the restart happen before the line shows.
            handleMilestone(line);
            try {
                appendCapped(view_, line.text);
                ++appended;
            } catch (const std::exception& e) {
                eventLog().errorLine("Error Adding lines to Console at line " +
                                     std::to_string(view_.lineCount()) + " " + e.what());
            }
        }
    } catch (const std::exception& e) {
        // An error from the reader ends this read; the lines appended so far are still returned.
        eventLog().errorLine(std::string("Error updating console display ") + e.what());
    }
    return appended;
}

} // namespace mervo
