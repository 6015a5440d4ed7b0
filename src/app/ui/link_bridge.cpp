#include "app/ui/link_bridge.h"

#include "link/sim_link.h"

namespace mervo::linkbridge {

bool poll() {
    uint32_t result = 0;
    return LinkPoll(result);
}
bool connected() {
    return linkState().connected;
}
void queryVersions() {
    // At start the main tick has not polled yet: open the link first, so that the versions,
    // the restart command and the restart itself reach an FSUIPC that is already running.
    uint32_t result = 0;
    if (!linkState().connected)
        LinkPoll(result);
    QueryVersions(result);
}
void selectFsuipcFiles() {
    SelectFsuipcFiles(linkState().sim64);
}
void readSimFolder() {
    ReadSimFolder();
}
void restartFramework() {
    RestartFramework();
}
void pumpCommands() {
    PumpCommands();
}
void queueCommand(const std::string& cmd) {
    QueueCommand(cmd);
}
void sendCommand(const std::string& cmd) {
    SendCommand(cmd);
}
size_t queuedCommands() {
    return queuedCommandCount();
}
std::string aircraftPath() {
    return linkState().aircraftPath;
}
void clearAircraftPath() {
    linkState().aircraftPath.clear();
}
std::string fsuipcVersionText() {
    return linkState().fsuipcVersionText;
}
std::string simFolder() {
    return linkState().simFolder;
}
std::string simBuildText() {
    return linkState().simBuildText;
}

} // namespace mervo::linkbridge
