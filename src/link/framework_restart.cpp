/*
 * Drives kRestartSteps one at a time on the program's single restart object. start arms it,
 * advance is called again after each wait it returns, and runStep performs a step and clears
 * running_ after the last one. Commands already queued at start are pumped first, and the steps
 * begin once those are gone or the drain time is up.
 */
#include "link/framework_restart.h"

#include "link/sim_link.h"
#include "log/event_log.h"

namespace mervo {

FrameworkRestart& frameworkRestart() {
    static FrameworkRestart restart;
    return restart;
}

bool FrameworkRestart::start() {
    if (running_ || !linkState().connected)
        return false;
    running_ = true;
    next_ = 0;
    _log("Restarting LUA Engine...", logcat::Detail, 1);
    draining_ = queuedCommandCount() > 0;
    startMs_ = linkClock().tickMs();
    if (!draining_)
        runStep();
    return true;
}

std::optional<uint32_t> FrameworkRestart::advance() {
    if (running_ && !linkState().connected)
        cancel();
    if (!running_)
        return std::nullopt;
    if (draining_) {
        // A framework that takes no commands costs each one the overwrite time; after that
        // the restart goes ahead and the rest waits for it.
        PumpCommands();
        // Draining lasts at most OverwriteAfterMs plus MinSpacingMs from start and is polled every
        // half MinSpacingMs; after that the first step runs even with commands still queued.
        if (queuedCommandCount() > 0 && elapsedMs(startMs_, linkClock().tickMs()) <
                                            linkpace::OverwriteAfterMs + linkpace::MinSpacingMs)
            return linkpace::MinSpacingMs / 2;
        draining_ = false;
        runStep();
        return running_ ? std::optional<uint32_t>(waitMs_) : std::nullopt;
    }
    const uint32_t since = elapsedMs(lastStepMs_, linkClock().tickMs());
    if (since < waitMs_)
        return waitMs_ - since;
    runStep();
    if (!running_)
        return std::nullopt;
    return waitMs_;
}

void FrameworkRestart::runStep() {
    // next_ is always below the step count here. Both callers only call this while running_ is
    // set, and running_ is cleared once the last step has run.
    const RestartStep& step = kRestartSteps[next_++];
    eventLog().consoleLineAbove2(step.consoleLine);
    if (step.luaControl) {
        LuaControl(step.luaControl);
    } else {
        ShowSimMessage(step.consoleLine, 10);
        _log("LUA Engine Restarted...", logcat::Detail, 1);
    }
    lastStepMs_ = linkClock().tickMs();
    waitMs_ = step.waitMs;
    if (next_ == kRestartSteps.size())
        running_ = false;
}

} // namespace mervo
