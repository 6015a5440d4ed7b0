/*
 * Binds the batch processor to a LocalServerLoop listener named after the window class, so that a
 * socket plays the FSUIPC window. start prepares the private folder, publishes the identity into
 * the space and registers handle with the loop. handle runs on the loop's thread and replies with
 * the answer word followed by the processed area, the layout the client's send reads.
 * IpcServerThread owns the loop, the space and the server, and runs the loop on a thread of its
 * own.
 */
#ifndef _WIN32

#include "link/ipc_socket_server.h"

#include "link/fpc_user.h"
#include "link/ipc_endpoint.h"

#include <cstring>

namespace mervo {

IpcSocketServer::IpcSocketServer(LocalServerLoop& loop, OffsetSpace& space,
                                 IpcServerOptions options)
    : loop_(loop), space_(space), options_(std::move(options)) {}

bool IpcSocketServer::start(const std::filesystem::path& endpointDir, std::string* error) {
    if (!ensurePrivateDir(endpointDir, error))
        return false;
    applyIdentity(space_, options_.identity);
    path_ = endpointDir / options_.windowClass;
    return loop_.listen(
        path_, ipcwire::AreaSize,
        [this](LocalRequest& r, std::vector<uint8_t>& reply) { return handle(r, reply); }, error);
}

void IpcSocketServer::stop() {
    if (!path_.empty())
        loop_.unlisten(path_);
}

bool IpcSocketServer::handle(LocalRequest& request, std::vector<uint8_t>& reply) {
    // Returning false leaves the client waiting, which is how hung mode plays a server that never
    // answers; the batch count is not raised.
    if (options_.hung)
        return false;
    ++batches_;
    // An empty request is the loop's mark for an oversized message, and it is refused with 0.
    uint32_t answer =
        request.data.empty() ? 0 : processIpcBatch(request.data, space_, onWrite_, request.peerPid);
    // Only a batch that ran takes the configured answer, and its writes have already been made; a
    // refused batch still answers 0.
    if (answer == 1 && options_.answer != 1)
        answer = options_.answer;
    reply.resize(4 + request.data.size());
    for (int i = 0; i < 4; ++i)
        reply[i] = static_cast<uint8_t>(answer >> (8 * i));
    if (!request.data.empty())
        std::memcpy(reply.data() + 4, request.data.data(), request.data.size());
    return true;
}

// server_ takes references to loop_ and space_, which are declared before it and so are
// constructed first.
IpcServerThread::IpcServerThread(IpcServerOptions options)
    : server_(loop_, space_, std::move(options)) {}

IpcServerThread::~IpcServerThread() {
    stop();
}

bool IpcServerThread::start(const std::filesystem::path& endpointDir, std::string* error) {
    if (!server_.start(endpointDir, error))
        return false;
    // The thread starts only after listening succeeded, so a failed start leaves no thread to
    // join.
    thread_ = std::thread([this] { loop_.run(); });
    return true;
}

void IpcServerThread::stop() {
    loop_.stop();
    if (thread_.joinable())
        thread_.join();
}

} // namespace mervo

#endif
