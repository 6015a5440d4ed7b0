// The framework restart as timed steps. Each step talks to FSUIPC at once and names the wait
// before the next one, so the GUI runs the waits on its event loop and a command-line tool with
// a plain sleep; FSUIPC sees the same controls with the same spacing either way.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace mervo {

struct RestartStep {
    const char* consoleLine;
    const char* luaControl; // nullptr: the closing screen message
    uint32_t waitMs;        // before the next step
};

// Stop the start script, stop the framework, start it again, then tell the user. The waits
// give FSUIPC's Lua plug-in time to end one script before the next control arrives.
inline constexpr std::array<RestartStep, 4> kRestartSteps = {{
    {"Stopping INIT.LUA ...", "LuaKill init", 1000},
    {"Stopping MERVO.LUA ...", "LuaKill mervo", 1000},
    {"Starting MERVO.LUA ...", "Lua mervo", 100},
    {"MERVO restarting ...", nullptr, 0},
}};

// One restart at a time. Commands queued before it ("RS:") go out first, within the pump's own
// spacing and overwrite rules; then PumpCommands holds the queue while the steps run, so no
// command lands in the mailbox of a framework that is being stopped; it goes on afterwards.
class FrameworkRestart {
public:
    // Logs the start and runs the first step. False when the link is down or a restart is
    // already under way (that one is not started twice).
    bool start();
    // Runs the next step once its wait is over (by the link clock). Returns the milliseconds
    // until the following step is due, or nothing once the restart has finished.
    std::optional<uint32_t> advance();
    bool running() const { return running_; }
    // True while the steps run and the queue must wait (not while earlier commands go out).
    bool holdsCommands() const { return running_ && !draining_; }
    // The link went down: the remaining steps would reach nobody.
    void cancel() { running_ = draining_ = false; }

private:
    void runStep();
    size_t next_ = 0;
    bool running_ = false;
    bool draining_ = false; // the commands queued before the restart are still going out
    uint32_t startMs_ = 0;
    uint32_t lastStepMs_ = 0;
    uint32_t waitMs_ = 0;
};

// The program's one restart.
FrameworkRestart& frameworkRestart();

// The waits of a whole restart, about 2.1 s.
constexpr uint32_t restartDurationMs() {
    uint32_t ms = 0;
    for (const RestartStep& s : kRestartSteps)
        ms += s.waitMs;
    return ms;
}

} // namespace mervo
