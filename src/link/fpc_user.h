// FPCuser: the client side of FSUIPC's inter-process protocol. A batch of read and write
// requests is built in a shared area, handed to FSUIPC in one exchange, and the values of the
// reads are copied to their destinations when it comes back. One link per process; every call
// comes from the GUI thread.
#pragma once

#include "link/ipc_transport.h"
#include "util/clock.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace mervo {

// Result codes of the five operations (0 = success).
namespace ipcres {
inline constexpr uint32_t Ok = 0;
inline constexpr uint32_t AlreadyOpen = 1;
inline constexpr uint32_t NoServer = 2;
inline constexpr uint32_t RegisterMessage = 3;
inline constexpr uint32_t Atom = 4;
inline constexpr uint32_t Mapping = 5;
inline constexpr uint32_t View = 6;
inline constexpr uint32_t Version = 7;
inline constexpr uint32_t WrongSim = 8;
inline constexpr uint32_t NotOpen = 9;
inline constexpr uint32_t NoData = 10;
inline constexpr uint32_t Timeout = 11;
inline constexpr uint32_t SendFailed = 12;
inline constexpr uint32_t BadData = 13;
inline constexpr uint32_t Running = 14;
inline constexpr uint32_t Size = 15;
} // namespace ipcres

namespace ipcwire {
inline constexpr uint32_t AreaSize = 0x8000;
inline constexpr uint32_t MaxUsed = 0x7F00; // counted from the start, terminator included
inline constexpr uint32_t ReadId = 1;
inline constexpr uint32_t WriteId = 2;
inline constexpr uint32_t ReadHeader = 16;
inline constexpr uint32_t WriteHeader = 12;
inline constexpr uint32_t OffsetSpaceSize = 0x10000;
inline constexpr uint32_t VersionOffset = 0x3304;
inline constexpr uint32_t SimVersionOffset = 0x3308;
inline constexpr uint32_t LibVersionOffset = 0x330A;
inline constexpr uint16_t LibVersion = 2005;
inline constexpr uint32_t MinFsuipcVersion = 0x60000000;
inline constexpr uint16_t SimCheckPattern = 0xFADE;
inline constexpr uint32_t SendTimeoutMs = 2000;
inline constexpr int SendAttempts = 10;
inline constexpr int HandshakePasses = 5;
inline constexpr uint32_t PauseMs = 100;
} // namespace ipcwire

class FpcUser {
public:
    // Without a transport the platform's own is used; without a clock the system clock.
    explicit FpcUser(std::unique_ptr<IpcTransport> transport = nullptr, Clock* clock = nullptr);
    ~FpcUser();
    FpcUser(const FpcUser&) = delete;
    FpcUser& operator=(const FpcUser&) = delete;

    bool open(uint32_t requiredSim, uint32_t& result);
    bool queueRead(uint32_t offset, uint32_t size, void* destination, uint32_t& result);
    bool queueWrite(uint32_t offset, uint32_t size, const void* source, uint32_t& result);
    bool process(uint32_t& result);
    void close();

    bool isOpen() const { return view_ != nullptr; }
    // Values read at open; the sim version keeps only its low half after a successful open.
    uint32_t fsuipcVersion() const { return fsuipcVersion_; }
    uint32_t simVersion() const { return simVersion_; }
    // True while FSUIPC's own window ("UIPCMAIN") is there; the fallback does not count.
    bool serverPresent();

    // Replaces the transport (closing the link first).
    void setTransport(std::unique_ptr<IpcTransport> transport);
    IpcTransport& transport() { return *transport_; }
    void setClock(Clock& clock) { clock_ = &clock; }
    // The wait for one answer; FSUIPC's own is 2000 ms. Tests shorten it.
    void setSendTimeoutMs(uint32_t ms) { sendTimeoutMs_ = ms; }
    // Bytes queued so far, terminator not counted.
    uint32_t queuedBytes() const { return used_; }

private:
    bool fail(uint32_t& result, uint32_t code);
    bool failClosing(uint32_t& result, uint32_t code);

    std::unique_ptr<IpcTransport> transport_;
    Clock* clock_;
    uint32_t sendTimeoutMs_ = ipcwire::SendTimeoutMs;
    uint8_t* view_ = nullptr;
    // What was queued, in queue order: the answer must hand back the same records, and a
    // destination receives no more than its own size whatever the answer claims.
    struct Queued {
        uint32_t type;
        uint32_t offset;
        uint32_t size;
        void* destination;
    };
    uint32_t used_ = 0; // "next free" as a distance from the view base
    std::vector<Queued> queued_;
    uint32_t fsuipcVersion_ = 0;
    uint32_t simVersion_ = 0;
};

// The one link of the program.
FpcUser& fpcUser();

// The operations under their protocol names, on the program's link.
bool IpcOpen(uint32_t requiredSim, uint32_t& result);
bool IpcQueueRead(uint32_t offset, uint32_t size, void* destination, uint32_t& result);
bool IpcQueueWrite(uint32_t offset, uint32_t size, const void* source, uint32_t& result);
bool IpcProcess(uint32_t& result);
void IpcClose();

} // namespace mervo
