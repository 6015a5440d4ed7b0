#include "app/ui/link_bridge.h"

namespace mervo::linkbridge {

bool poll() {
    return false;
}
bool connected() {
    return false;
}
void queryVersions() {}
void selectFsuipcFiles() {}
void readSimFolder() {}
void restartFramework() {}
void pumpCommands() {}
void queueCommand(const std::string&) {}
void sendCommand(const std::string&) {}
size_t queuedCommands() {
    return 0;
}
std::string aircraftPath() {
    return {};
}
void clearAircraftPath() {}
std::string fsuipcVersionText() {
    return {};
}
std::string simFolder() {
    return {};
}
std::string simBuildText() {
    return {};
}

} // namespace mervo::linkbridge
