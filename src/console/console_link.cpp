#include "console/console_link.h"

#include "console/console_hooks.h"
#include "link/sim_link.h"

namespace mervo {

void connectConsoleToLink() {
    ConsoleHooks& h = consoleHooks();
    h.sendCommand = [](const std::string& text) { SendCommand(text); };
    h.restartFramework = [] { RestartFramework(); };
    h.connected = [] { return linkState().connected; };
    h.lvarListReady = [] { return linkState().connected && ReadMailboxFlag() == 2; };
}

} // namespace mervo
