/*
 * Holds the one shared set of Console hooks and wraps the query hooks so that an empty hook gives
 * its default: connected and loaded are true, the tracer is off.
 */
#include "console/console_hooks.h"

namespace mervo {

ConsoleHooks& consoleHooks() {
    static ConsoleHooks hooks;
    return hooks;
}

void sendConsoleCommand(const std::string& command) {
    if (auto& send = consoleHooks().sendCommand)
        send(command);
}

bool consoleConnected() {
    auto& f = consoleHooks().connected;
    return f ? f() : true;
}

bool consoleModuleLoaded() {
    auto& f = consoleHooks().moduleLoaded;
    return f ? f() : true;
}

bool consoleTracerActive() {
    auto& f = consoleHooks().tracerActive;
    return f ? f() : false;
}

} // namespace mervo
