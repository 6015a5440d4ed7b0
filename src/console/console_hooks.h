// What the Console needs from the rest of the program, wired by the application. Every hook
// may be left empty: the Console then does without (no link, no tracer).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace mervo {

struct ConsoleHooks {
    // The framework command channel (SendCommand): "LG:", "GL:", "DL:", "OD:" commands.
    std::function<void(const std::string&)> sendCommand;
    // Lets pending window messages run once (after each watch command).
    std::function<void()> yieldOnce;
    std::function<void()> restartFramework;
    std::function<bool()> connected;       // empty: connected
    std::function<bool()> moduleLoaded;    // empty: loaded
    std::function<bool()> tracerActive;    // empty: not active
    std::function<void()> toggleTracer;    // Ctrl+F1 / Shift+F1 in developer mode
    std::function<void()> openEditor;      // F2 in developer mode
    std::function<void()> raiseMainWindow; // the Console hides itself
    // Console timer: the framework signalled that the LVar list file is ready (flag 2).
    std::function<bool()> lvarListReady;
    std::function<void()> loadLvarList;

    // Watches: stopping them is the tracer's work; until it takes these over they act on the
    // global watch lists directly (see console_watches.h).
    std::function<void()> stopAllWatches; // framework restarted at a low level
    std::function<void()> resendWatches;  // framework ready at a high level
    std::function<void(const std::vector<std::string>&)> stopLvars;
    std::function<void()> stopAllLvars;
    std::function<void(const std::vector<std::string>&)> stopOffsets;
    std::function<void()> stopAllOffsets;
};

ConsoleHooks& consoleHooks();

// Small helpers that apply the "empty hook" defaults above.
void sendConsoleCommand(const std::string& command);
bool consoleConnected();
bool consoleModuleLoaded();
bool consoleTracerActive();

} // namespace mervo
