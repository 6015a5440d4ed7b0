/*
 * Keeps the FSUIPC link as process-wide state: linkState() and the command queue are
 * function-local statics. Reads and writes are queued with IpcQueueRead or IpcQueueWrite, and one
 * IpcProcess call then carries out everything queued. LinkPoll opens the IPC link and refreshes
 * the aircraft path. Commands join the queue, and PumpCommands moves at most the oldest one into
 * the mailbox and then sets the mailbox flag to 1. Most calls do nothing while disconnected and
 * return the cached values.
 */
#include "link/sim_link.h"

#include "link/fpc_user.h"
#include "link/framework_restart.h"
#include "link/version_query.h"
#include "log/event_log.h"
#include "state/folders.h"
#include "util/text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace mervo {
namespace {

// When null, linkClock falls back to systemClock().
Clock* g_clock = nullptr;
std::function<void()> g_onConnected;

// The low byte of each character (Windows-1252), zero-padded to the width; longer texts are
// cut.
template <size_t N> std::array<char, N> fixedText(std::string_view utf8, size_t maxChars = N) {
    // The value-initialised buffer leaves every byte after the copied text zero. A text that fills
    // all maxChars bytes has no terminator.
    std::array<char, N> buf{};
    std::string bytes = text::utf8ToCp1252(utf8);
    std::memcpy(buf.data(), bytes.data(), std::min(bytes.size(), maxChars));
    return buf;
}

std::string textUpToZero(const char* bytes, size_t width) {
    // strnlen stops at the width, so a text with no zero byte is read at full width.
    size_t n = strnlen(bytes, width);
    return text::decode8bit(std::string_view(bytes, n));
}

std::vector<std::string>& queue() {
    static std::vector<std::string> commands;
    return commands;
}

// Reads a 256-byte text offset (aircraft path, simulator folder).
std::string readPathText(uint32_t offset) {
    // If the read cannot be queued, the buffer stays all zeros and the result is an empty string.
    std::array<char, linkoff::PathWidth> buf{};
    uint32_t r = 0;
    if (IpcQueueRead(offset, linkoff::PathWidth, buf.data(), r))
        IpcProcess(r);
    return textUpToZero(buf.data(), buf.size());
}

} // namespace

LinkState& linkState() {
    static LinkState state;
    return state;
}

void setLinkClock(Clock* clock) {
    g_clock = clock;
}

Clock& linkClock() {
    return g_clock ? *g_clock : systemClock();
}

void setLinkConnectedHandler(std::function<void()> handler) {
    g_onConnected = std::move(handler);
}

std::string fsuipcVersionText(uint32_t v) {
    // digit(k) takes the k-th nibble from the top. For 0x61800000 the nibbles are 6, 1, 8, 0,
    // which gives "6.1.80".
    auto digit = [v](int k) { return static_cast<char>(0x30 + ((v >> (32 - 4 * k)) & 0xF)); };
    std::string s;
    s += digit(1);
    s += '.';
    s += digit(2);
    s += '.';
    // A third digit of '0' is left out, so 0x61000000 gives "6.1.0" rather than "6.1.00".
    if (digit(3) != '0')
        s += digit(3);
    s += digit(4);
    const unsigned n = v & 0xF;
    // A low nibble from 1 to 25 appends a letter: 1 gives 'a', 2 gives 'b', 25 gives 'y'. Zero
    // appends nothing.
    if (n >= 1 && n <= 25)
        s += static_cast<char>(0x61 + n - 1);
    return s;
}

std::string simBuildText(uint8_t b) {
    // For example, 45 gives "4.5" and 7 gives "0.7".
    return std::to_string(b / 10) + "." + std::to_string(b % 10);
}

std::string simName(uint16_t n) {
    static constexpr std::array<const char*, 13> names = {
        "NK",     "FS98", "FS2000", "CFS2",   "CFS1", "FLY",   "FS2002",
        "FS2004", "FSX",  "ESP",    "P3D-32", "FSW",  "P3D-64"};
    if (n < names.size())
        return names[n];
    // Numbers past the 13 table entries are shown as, for example, "Sim 13".
    return "Sim " + std::to_string(n);
}

bool LinkPoll(uint32_t& result) {
    // result starts as Ok, so a false return that still carries Ok means no server was present.
    // The send tool relies on this to report that FSUIPC is not running.
    result = ipcres::Ok;
    LinkState& s = linkState();
    if (!fpcUser().serverPresent()) {
        LinkDisconnect();
        return false;
    }
    if (s.connected) {
        // A failed version query closes the IPC link; open it again instead of staying
        // "connected" with every read failing until FSUIPC goes away.
        if (!fpcUser().isOpen() && !IpcOpen(0, result) && result != ipcres::AlreadyOpen) {
            s.connected = false;
            return false;
        }
        ReadAircraftPath();
        return true;
    }
    if (!IpcOpen(0, result) && result != ipcres::AlreadyOpen)
        return false;
    s.connected = true;
    ReadAircraftPath();
    ReadMailboxFlag();
    // An exception from the handler is logged and does not undo the connection; LinkPoll still
    // returns true.
    if (g_onConnected) {
        try {
            g_onConnected();
        } catch (const std::exception& e) {
            eventLog().errorLine(std::string("LinkPoll - ") + e.what());
        }
    }
    return true;
}

void LinkDisconnect() {
    // The restart is cancelled even when the link was not connected.
    frameworkRestart().cancel();
    LinkState& s = linkState();
    if (!s.connected)
        return;
    IpcClose();
    s.connected = false;
}

bool QueryVersions(uint32_t& result) {
    VersionQuery query;
    query.start();
    // advance returns the wait before the next pass, or nothing once the query has finished.
    while (const std::optional<uint32_t> wait = query.advance())
        linkClock().sleepMs(*wait);
    result = query.result();
    return query.ok();
}

void SelectFsuipcFiles(bool sim64) {
    Folders& f = programFolders();
    f.useFsuipcNames(sim64);
    eventLog().consoleLineAbove2(
        std::string(sim64 ? "[MAIN]  64-bit Flt Sim " : "[MAIN]  32-bit Flt Sim ") +
        text::pathToUtf8(f.fsuipcIniFile) + " " + text::pathToUtf8(f.fsuipcDllFile));
}

std::string ReadAircraftPath() {
    LinkState& s = linkState();
    if (!s.connected)
        return s.aircraftPath;
    std::string path = readPathText(linkoff::AircraftPath);
    // The module name is cleared only when the path differs, so repeated polls of the same
    // aircraft keep the selector's identification.
    if (path != s.aircraftPath) {
        s.aircraftModuleName.clear();
        s.aircraftPath = path;
    }
    return s.aircraftPath;
}

std::string ReadSimFolder() {
    LinkState& s = linkState();
    if (!s.connected)
        return s.simFolder;
    s.simFolder = readPathText(linkoff::SimFolder);
    return s.simFolder;
}

void ShowSimMessage(std::string_view message, int16_t seconds) {
    if (!linkState().connected)
        return;
    // Passing width - 1 keeps the last of the 128 bytes zero, so the message is always terminated.
    auto buf = fixedText<linkoff::MessageWidth>(message, linkoff::MessageWidth - 1);
    uint32_t r = 0;
    IpcQueueWrite(linkoff::MessageText, linkoff::MessageWidth, buf.data(), r);
    IpcQueueWrite(linkoff::MessageSeconds, 2, &seconds, r);
    IpcProcess(r);
}

void RequestConfigReload() {
    if (!linkState().connected)
        return;
    const uint8_t one = 1;
    uint32_t r = 0;
    if (IpcQueueWrite(linkoff::Reload, 1, &one, r))
        IpcProcess(r);
    // The message and log line follow even if the reload flag could not be queued.
    ShowSimMessage("MERVO Configs reloaded...", 5);
    _log("MERVO Configs reloaded...", logcat::Detail, 0);
}

void LuaControl(std::string_view control) {
    auto buf = fixedText<linkoff::TextWidth>(control);
    const int16_t param = 0;
    uint32_t r = 0;
    IpcQueueWrite(linkoff::LuaControlText, linkoff::TextWidth, buf.data(), r);
    IpcQueueWrite(linkoff::LuaControlParam, 2, &param, r);
    IpcProcess(r);
}

void RestartFramework() {
    FrameworkRestart& restart = frameworkRestart();
    if (!restart.start())
        return;
    while (const std::optional<uint32_t> wait = restart.advance())
        linkClock().sleepMs(*wait);
}

uint8_t ReadMailboxFlag() {
    if (!linkState().connected)
        return 0;
    uint8_t flag = 0;
    uint32_t r = 0;
    if (IpcQueueRead(linkoff::MailboxFlag, 1, &flag, r))
        IpcProcess(r);
    return flag;
}

void QueueCommand(std::string_view command) {
    // A 17th command is dropped silently; SendCommand below has no such limit.
    if (!linkState().connected || queue().size() >= linkpace::QueueLimit)
        return;
    queue().emplace_back(command);
    PumpCommands();
}

void SendCommand(std::string_view command) {
    if (!linkState().connected)
        return;
    queue().emplace_back(command);
    PumpCommands();
}

void PumpCommands() {
    LinkState& s = linkState();
    // A restart under way holds the queue: a command must not reach a framework that is being
    // stopped. What waits goes out after the restart.
    if (!s.connected || queue().empty() || frameworkRestart().holdsCommands())
        return;
    const uint32_t now = linkClock().tickMs();
    // Example: the last send was at 1000 ms and now is 1050 ms, so since is 50, below 100, and
    // nothing is sent yet.
    const uint32_t since = elapsedMs(s.lastSendMs, now);
    if (s.sentOnce && since < linkpace::MinSpacingMs)
        return;
    // The framework clears the flag when it takes a command; one that stopped taking them
    // delays each command by the overwrite time instead of blocking the queue.
    if (ReadMailboxFlag() != 0 && s.sentOnce && since <= linkpace::OverwriteAfterMs)
        return;

    // The text goes out in its own IpcProcess before the flag is set, so the flag becomes 1 only
    // after the new text is written.
    auto buf = fixedText<linkoff::TextWidth>(queue().front());
    uint32_t r = 0;
    if (IpcQueueWrite(linkoff::Mailbox, linkoff::TextWidth, buf.data(), r))
        IpcProcess(r);
    const uint8_t one = 1;
    if (IpcQueueWrite(linkoff::MailboxFlag, 1, &one, r))
        IpcProcess(r);
    // The command leaves the queue after this single attempt, and lastSendMs restarts the spacing
    // from now.
    queue().erase(queue().begin());
    s.lastSendMs = linkClock().tickMs();
    s.sentOnce = true;
}

std::vector<std::string>& commandQueue() {
    return queue();
}

size_t queuedCommandCount() {
    return queue().size();
}

bool DrainCommands(uint32_t maxWaitMs) {
    Clock& clock = linkClock();
    const uint32_t start = clock.tickMs();
    while (linkState().connected && !queue().empty()) {
        PumpCommands();
        // The time check comes after the pump, so even maxWaitMs = 0 gets one delivery attempt.
        if (queue().empty() || elapsedMs(start, clock.tickMs()) >= maxWaitMs)
            break;
        clock.sleepMs(10);
    }
    return queue().empty();
}

} // namespace mervo
