// The IPC transport where FSUIPC's window does not exist: a local socket in the endpoint
// folder plays the window (its presence is the window's presence), and one exchange carries
// the used part of the area there and brings it back processed with FSUIPC's answer.
#pragma once

#ifndef _WIN32

#include "link/ipc_transport.h"

#include <filesystem>
#include <vector>

namespace mervo {

class LocalSocketIpcTransport final : public IpcTransport {
public:
    // An empty folder means the shared endpoint folder (ipc_endpoint.h), looked up anew on
    // every search so that a changed environment is followed.
    explicit LocalSocketIpcTransport(std::filesystem::path endpointDir = {});
    ~LocalSocketIpcTransport() override;

    IpcServerKind findServer() override;
    bool registerMessage() override { return true; }
    bool addAtom(const std::string& areaName) override;
    bool createArea(const std::string& areaName, size_t size) override;
    uint8_t* mapView() override;
    IpcSendResult send(size_t usedBytes, uint32_t timeoutMs) override;
    void close() override;
    uint32_t processId() override;

private:
    std::filesystem::path socketPath(IpcServerKind kind) const;
    bool connectionAlive() const;
    void disconnect();

    std::filesystem::path dir_;
    int fd_ = -1;
    IpcServerKind kind_ = IpcServerKind::None;
    uint32_t rcvTimeoutMs_ = 0;
    std::string areaName_;
    std::vector<uint8_t> area_;
    bool mapped_ = false;
};

} // namespace mervo

#endif
