// `mervo --send`: one framework command from a script, through the same mailbox and pacing.
#include "link/fpc_user.h"
#include "link/sim_link.h"

#include <iostream>
#include <optional>

namespace mervo {
namespace {

// The flag as FSUIPC holds it; nullopt when it could not be read.
std::optional<uint8_t> readFlag() {
    uint8_t flag = 0;
    uint32_t r = 0;
    if (!IpcQueueRead(linkoff::MailboxFlag, 1, &flag, r) || !IpcProcess(r))
        return std::nullopt;
    return flag;
}

} // namespace

int runSendCommand(std::string_view command) {
    uint32_t result = 0;
    if (!LinkPoll(result)) {
        if (result == ipcres::Ok || result == ipcres::NoServer)
            std::cerr << "mervo: no FSUIPC running\n";
        else
            std::cerr << "mervo: FSUIPC did not accept the link (result " << result << ")\n";
        return 2;
    }
    Clock& clock = linkClock();
    const uint32_t pollMs = 10;
    // A command still waiting in the mailbox (the GUI's or another script's) is not replaced:
    // this one waits its turn, and as the GUI does, overwrites only one that is not taken
    // within 5 s.
    const uint32_t start = clock.tickMs();
    for (auto flag = readFlag(); flag && *flag != 0; flag = readFlag()) {
        if (elapsedMs(start, clock.tickMs()) > linkpace::OverwriteAfterMs)
            break;
        clock.sleepMs(pollMs);
    }
    SendCommand(command);
    while (queuedCommandCount() > 0) {
        clock.sleepMs(pollMs);
        PumpCommands();
        if (!linkState().connected)
            break;
    }
    if (!linkState().connected) {
        std::cerr << "mervo: FSUIPC went away\n";
        return 2;
    }
    const uint32_t sent = clock.tickMs();
    while (elapsedMs(sent, clock.tickMs()) <= linkpace::OverwriteAfterMs) {
        auto flag = readFlag();
        if (flag && *flag != 1) {
            LinkDisconnect();
            return 0;
        }
        clock.sleepMs(pollMs);
    }
    std::cerr << "mervo: the framework did not take \"" << command << "\" within 5 s\n";
    LinkDisconnect();
    return 3;
}

} // namespace mervo
