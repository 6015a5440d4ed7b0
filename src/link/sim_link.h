// The link to FSUIPC and the framework, on top of the IPC client: connection state, versions,
// aircraft path and simulator folder, FSUIPC's screen message and Lua plug-in control, and the
// framework command channel (a 60-byte mailbox and its flag). GUI thread only; the main
// window's timers call LinkPoll and PumpCommands.
#pragma once

#include "util/clock.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mervo {

namespace linkoff {
inline constexpr uint32_t FsuipcVersion = 0x3304;
inline constexpr uint32_t SimVersion = 0x3308;
inline constexpr uint32_t BuildByte = 0x3124;
inline constexpr uint32_t LibVersion = 0x330A;
inline constexpr uint32_t AircraftPath = 0x3C00;
inline constexpr uint32_t SimFolder = 0x3E00;
inline constexpr uint32_t PathWidth = 256;
inline constexpr uint32_t MessageText = 0x3380;
inline constexpr uint32_t MessageWidth = 128;
inline constexpr uint32_t MessageSeconds = 0x32FA;
inline constexpr uint32_t LuaControlText = 0x0D70;
inline constexpr uint32_t LuaControlParam = 0x0D6C;
inline constexpr uint32_t Reload = 0x7320;
inline constexpr uint32_t Mailbox = 0x7321;
inline constexpr uint32_t MailboxFlag = 0x735F;
inline constexpr uint32_t TextWidth = 60; // mailbox and Lua plug-in control
} // namespace linkoff

namespace linkpace {
inline constexpr uint32_t MinSpacingMs = 100;      // between two commands
inline constexpr uint32_t OverwriteAfterMs = 5000; // a mailbox not taken by then is overwritten
inline constexpr size_t QueueLimit = 16;           // QueueCommand drops beyond this
} // namespace linkpace

struct LinkState {
    bool connected = false;
    // 64-bit simulator: set at start when the FSUIPC settings file exists, then by each
    // successful QueryVersions.
    bool sim64 = false;
    std::string aircraftPath;
    // The module identified for the aircraft (kept by the aircraft selector); cleared here
    // whenever the aircraft path changes.
    std::string aircraftModuleName;
    std::string simFolder;
    uint32_t fsuipcVersion = 0;
    uint16_t simNumber = 0;
    std::string simName;
    uint8_t buildByte = 0;
    std::string simBuildText;
    std::string fsuipcVersionText = "0.0.0";
    uint32_t lastSendMs = 0;
    bool sentOnce = false; // before the first command there is no spacing to keep
};

LinkState& linkState();

// Time and sleeps of the link (the system clock unless a test sets its own; nullptr resets).
void setLinkClock(Clock* clock);
Clock& linkClock();

// Runs when LinkPoll connects: the joystick side rebuilds its button texts and reloads the
// joystick configuration.
void setLinkConnectedHandler(std::function<void()> handler);

// Version texts.
std::string fsuipcVersionText(uint32_t version); // 0x61800000 -> "6.1.80"
std::string simBuildText(uint8_t buildByte);     // 45 -> "4.5"
std::string simName(uint16_t simNumber);         // 12 -> "P3D-64"

bool LinkPoll(uint32_t& result);
void LinkDisconnect();
// Runs the version passes with the link clock's sleeps between them; the GUI runs a
// VersionQuery on its event loop instead.
bool QueryVersions(uint32_t& result);
void SelectFsuipcFiles(bool sim64);
std::string ReadAircraftPath();
std::string ReadSimFolder();
void ShowSimMessage(std::string_view text, int16_t seconds);
void RequestConfigReload();
void LuaControl(std::string_view text);
// Runs the whole restart with the link clock's sleeps (tools without an event loop); the GUI
// advances frameworkRestart() on its timers instead. Does nothing while a restart is under way.
void RestartFramework();
uint8_t ReadMailboxFlag();

// Framework commands. QueueCommand is bounded (at most 16 waiting) and used for the restart
// command and relayed button events; SendCommand never drops while connected. Both drop
// everything while disconnected. Texts longer than the 60-byte mailbox are cut.
void QueueCommand(std::string_view text);
void SendCommand(std::string_view text);
// Delivers at most one waiting command, keeping the spacing and overwrite rules; holds while a
// framework restart is under way.
void PumpCommands();
size_t queuedCommandCount();
// The commands waiting for the mailbox, oldest first.
std::vector<std::string>& commandQueue();
// Pumps until the queue is empty or `maxWaitMs` have passed, sleeping between the pumps: for
// tools without an event loop (the GUI drains on a local event loop). True when everything
// went out.
bool DrainCommands(uint32_t maxWaitMs);

// `mervo --send TEXT`: 0 taken, 2 no FSUIPC, 3 not taken within 5 s.
int runSendCommand(std::string_view text);

} // namespace mervo
