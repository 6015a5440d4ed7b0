// What the main window needs from the link to FSUIPC and the framework. The link's waits (the
// restart's steps, the version passes, the closing drain) run as timed steps of the event loop:
// the window never freezes while FSUIPC is given its time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

class QObject;

namespace mervo::linkbridge {

bool poll(); // LinkPoll; true when connected
bool connected();
// Opens the link when needed, then runs QueryVersions with its pauses on the event loop;
// `done` runs once the versions are in or the query failed (at once when FSUIPC does not
// answer), unless `context` has gone by then.
void queryVersions(QObject* context, std::function<void()> done);
void selectFsuipcFiles();
void readSimFolder();
// Starts RestartFramework on the event loop; `done` runs when it has finished (at once when
// the link is down), unless `context` has gone by then. False when a restart is already under
// way: that one is not started twice, and `done` is not called.
bool restartFramework(QObject* context, std::function<void()> done);
bool restartRunning();
void pumpCommands();
void queueCommand(const std::string& cmd);
void sendCommand(const std::string& cmd);
size_t queuedCommands();
// Delivers the waiting commands on a local event loop (user input excluded) for at most
// `maxWaitMs`, after a restart under way has finished: for closing down, once the timers that
// pump the queue have stopped. True when everything went out.
bool drainCommands(uint32_t maxWaitMs);
std::string aircraftPath();
void clearAircraftPath();
std::string fsuipcVersionText();
std::string simFolder();
std::string simBuildText();

} // namespace mervo::linkbridge
