#include "console/console_link.h"

#include "console/console_hooks.h"
#include "link/sim_link.h"

namespace mervo {

void connectConsoleToLink() {
    // Hooks the main window has set already stay as they are.
    ConsoleHooks& h = consoleHooks();
    if (!h.sendCommand)
        h.sendCommand = [](const std::string& text) { SendCommand(text); };
    if (!h.restartFramework)
        h.restartFramework = [] { RestartFramework(); };
    if (!h.connected)
        h.connected = [] { return linkState().connected; };
    if (!h.lvarListReady)
        h.lvarListReady = [] { return linkState().connected && ReadMailboxFlag() == 2; };
}

} // namespace mervo
