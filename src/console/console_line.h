// How one line of FSUIPC's log becomes a Console line: time stamp and plug-in prefix removed,
// the framework's tag dropped, filters applied, errors marked, milestones recognised and
// control events laid out in columns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mervo {

struct ConsoleLineOptions {
    bool luaEvents = false;      // "Log Lua events": the framework's "MERVO::" lines are shown
    bool fullControlLog = false; // "Full Control Log": control events keep their hex columns
    uint8_t level = 0;           // logging level (255 when never set)
    bool showMode = false;       // filter box mode: false "hide", true "show"
    // Lines of the filter box, already lower case; empty lines are left out.
    std::vector<std::string> filters;

    void setFilters(const std::vector<std::string>& lines);
};

enum class Milestone {
    None,
    FrameworkStarting, // "*** STARTING MERVO ***" seen by the timer
    RestartFailed,     // "*** LUA Error: cannot open : Invalid argument"
    Ready,             // "Ready to go, Captain!"
    ControlEvent,      // "*** EVENT:", reformatted
};

struct ConsoleLine {
    bool shown = false;
    bool error = false; // "[E] " was put in front
    Milestone milestone = Milestone::None;
    std::string text;
};

// Runs the cleaning steps on one raw (8-bit) line. `timerDriven` is false for the first read
// right after the tail is opened, so that an old start line does not stop the watches.
ConsoleLine processConsoleLine(std::string_view raw, const ConsoleLineOptions& options,
                               bool timerDriven);
// The same into `out`, with `scratch` for the case-insensitive tests: a reader that keeps both
// allocates nothing per line.
void processConsoleLine(std::string_view raw, const ConsoleLineOptions& options, bool timerDriven,
                        ConsoleLine& out, std::string& scratch);

// "*** EVENT: Cntrl= 66093 (0x0001022d), Param= 0 (0x00000000) AP_AIRSPEED_ON" becomes
// "[C] Control: 66093  - 0          = AP_AIRSPEED_ON" (with the hex columns in full mode).
// A line of another shape comes back unchanged.
std::string formatControlEvent(std::string_view line, bool full);

} // namespace mervo
