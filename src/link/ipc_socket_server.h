// FSUIPC's window played by a local socket: answers the client's batches against an offset
// space, with the fault modes a test or a scenario needs.
#pragma once

#ifndef _WIN32

#include "link/ipc_server.h"
#include "link/local_server.h"

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace mervo {

struct IpcServerOptions {
    IpcServerIdentity identity;
    std::string windowClass = "UIPCMAIN"; // "FS98MAIN" plays WideClient / a sim without FSUIPC
    bool hung = false;                    // takes batches but never answers
    uint32_t answer = 1;                  // anything but 1 plays an FSUIPC that refuses
};

class IpcSocketServer {
public:
    IpcSocketServer(LocalServerLoop& loop, OffsetSpace& space, IpcServerOptions options = {});

    // Starts listening in `endpointDir` (created owner-only when missing).
    bool start(const std::filesystem::path& endpointDir, std::string* error);
    void stop();
    void setWriteHook(std::function<void(const IpcWrite&)> hook) { onWrite_ = std::move(hook); }
    IpcServerOptions& options() { return options_; }
    const std::filesystem::path& socketPath() const { return path_; }
    uint64_t batches() const { return batches_; }

private:
    bool handle(LocalRequest& request, std::vector<uint8_t>& reply);

    LocalServerLoop& loop_;
    OffsetSpace& space_;
    IpcServerOptions options_;
    std::function<void(const IpcWrite&)> onWrite_;
    std::filesystem::path path_;
    std::atomic<uint64_t> batches_{0};
};

// A server with its own offset space and loop on a thread of its own, for tests and
// benchmarks in one process. Configure before start(); afterwards only through IPC.
class IpcServerThread {
public:
    explicit IpcServerThread(IpcServerOptions options = {});
    ~IpcServerThread();
    bool start(const std::filesystem::path& endpointDir, std::string* error = nullptr);
    void stop();
    OffsetSpace& space() { return space_; }
    IpcSocketServer& server() { return server_; }
    LocalServerLoop& loop() { return loop_; }

private:
    LocalServerLoop loop_;
    OffsetSpace space_;
    IpcSocketServer server_;
    std::thread thread_;
};

} // namespace mervo

#endif
