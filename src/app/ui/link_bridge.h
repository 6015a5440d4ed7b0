// What the main window needs from the link to FSUIPC and the framework.
#pragma once

#include <cstddef>
#include <string>

namespace mervo::linkbridge {

bool poll(); // LinkPoll; true when connected
bool connected();
void queryVersions();
void selectFsuipcFiles();
void readSimFolder();
void restartFramework();
void pumpCommands();
void queueCommand(const std::string& cmd);
void sendCommand(const std::string& cmd);
size_t queuedCommands();
std::string aircraftPath();
void clearAircraftPath();
std::string fsuipcVersionText();
std::string simFolder();
std::string simBuildText();

} // namespace mervo::linkbridge
