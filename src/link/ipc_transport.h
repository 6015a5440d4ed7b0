// How the IPC client reaches FSUIPC. On Windows this is FSUIPC's hidden window, a global atom
// and a named file mapping; elsewhere a local socket stands in for the window. The client
// (fpc_user.h) drives the steps in the order FSUIPC expects and maps each failure to its code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace mervo {

enum class IpcServerKind {
    None,
    Uipc, // FSUIPC's own "UIPCMAIN" window
    Fs98, // only an "FS98MAIN" window (WideClient, or the simulator without FSUIPC)
};

enum class IpcSendStatus {
    Answered, // the server processed the area; `answer` holds its return value
    TimedOut, // no answer within the time-out
    Failed,   // the system refused the send; `systemError` says why
};

struct IpcSendResult {
    IpcSendStatus status = IpcSendStatus::Failed;
    uint32_t answer = 0;
    uint32_t systemError = 0; // 0 when the system reported no error
};

class IpcTransport {
public:
    virtual ~IpcTransport() = default;

    // Looks for the server; "UIPCMAIN" first, then "FS98MAIN".
    virtual IpcServerKind findServer() = 0;
    virtual bool registerMessage() = 0;
    virtual bool addAtom(const std::string& areaName) = 0;
    // Creates the named area; false when it cannot be created or the name is taken.
    virtual bool createArea(const std::string& areaName, size_t size) = 0;
    // The writable view of the area; nullptr on failure.
    virtual uint8_t* mapView() = 0;
    // Hands the first `usedBytes` of the area to the server and waits up to `timeoutMs`
    // for it to come back processed. Blocks without dispatching anything else.
    virtual IpcSendResult send(size_t usedBytes, uint32_t timeoutMs) = 0;
    // Releases everything; a second call does nothing.
    virtual void close() = 0;
    virtual uint32_t processId() = 0;
};

// The transport of this platform.
std::unique_ptr<IpcTransport> makePlatformIpcTransport();

} // namespace mervo
