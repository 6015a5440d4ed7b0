/*
 * Implements the client transport over a local socket, for platforms without FSUIPC's window. The
 * area is a private byte vector. addAtom records its name, createArea sizes the vector only for
 * that same name, and mapView hands out its storage. After that, send ships the first usedBytes to
 * the socket and reads the answer word and the processed bytes back into the same vector.
 * findServer and send share fd_ and kind_; a broken or timed-out exchange disconnects but keeps
 * kind_, so the next send reconnects to the same socket name.
 */
#ifndef _WIN32

#include "link/ipc_local_socket.h"

#include "link/ipc_endpoint.h"
#include "link/local_socket.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace mervo {

LocalSocketIpcTransport::LocalSocketIpcTransport(std::filesystem::path endpointDir)
    : dir_(std::move(endpointDir)) {}

LocalSocketIpcTransport::~LocalSocketIpcTransport() {
    // Both are needed: close() drops only the area, and disconnect() drops the socket.
    close();
    disconnect();
}

std::filesystem::path LocalSocketIpcTransport::socketPath(IpcServerKind kind) const {
    // Uipc and None both map to UIPCMAIN; only Fs98 picks FS98MAIN.
    const char* name = kind == IpcServerKind::Fs98 ? "FS98MAIN" : "UIPCMAIN";
    return dir_.empty() ? ipcEndpointSocket(name) : dir_ / name;
}

bool LocalSocketIpcTransport::connectionAlive() const {
    if (fd_ < 0)
        return false;
    // A server that went away shows as hang-up or as readable end-of-stream; an answer can
    // never be pending here, as every exchange waits for its own answer.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0)
        return false;
    // Only a zero-time poll with no events at all counts as alive.
    return (p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0;
}

void LocalSocketIpcTransport::disconnect() {
    localsock::closeFd(fd_);
    kind_ = IpcServerKind::None;
    // Resetting the cached time-out makes send set SO_RCVTIMEO again on the next socket.
    rcvTimeoutMs_ = 0;
}

IpcServerKind LocalSocketIpcTransport::findServer() {
    // A live connection is kept, and its kind reported, without probing the folder again.
    if (connectionAlive())
        return kind_;
    disconnect();
    // UIPCMAIN is tried first and wins even when FS98MAIN exists too; the first socket that
    // connects stays open for send.
    for (IpcServerKind kind : {IpcServerKind::Uipc, IpcServerKind::Fs98}) {
        int err = 0;
        const int fd = localsock::connectTo(socketPath(kind), err);
        if (fd >= 0) {
            fd_ = fd;
            kind_ = kind;
            return kind;
        }
    }
    return IpcServerKind::None;
}

bool LocalSocketIpcTransport::addAtom(const std::string& areaName) {
    areaName_ = areaName;
    // Only the name is stored, and createArea accepts exactly this name later.
    return !areaName.empty();
}

bool LocalSocketIpcTransport::createArea(const std::string& areaName, size_t size) {
    // A second call, or a name that addAtom did not record, fails and leaves any existing area
    // untouched.
    if (!area_.empty() || areaName != areaName_)
        return false;
    area_.assign(size, 0);
    return true;
}

uint8_t* LocalSocketIpcTransport::mapView() {
    if (area_.empty())
        return nullptr;
    // send refuses to run until the view has been handed out.
    mapped_ = true;
    return area_.data();
}

IpcSendResult LocalSocketIpcTransport::send(size_t usedBytes, uint32_t timeoutMs) {
    IpcSendResult result;
    // Nothing was sent: the status stays Failed, with EINVAL.
    if (!mapped_ || usedBytes > area_.size()) {
        result.systemError = EINVAL;
        return result;
    }
    // Never None: with no known kind, the send goes to UIPCMAIN.
    const IpcServerKind wanted = kind_ == IpcServerKind::None ? IpcServerKind::Uipc : kind_;
    if (fd_ < 0) {
        int err = 0;
        fd_ = localsock::connectTo(socketPath(wanted), err);
        if (fd_ < 0) {
            result.systemError = err ? err : ECONNREFUSED;
            return result;
        }
        kind_ = wanted;
    }
    // The time-out is set on the socket only when it changes; for example, 2500 ms becomes tv_sec
    // 2 and tv_usec 500000.
    if (timeoutMs != rcvTimeoutMs_) {
        timeval tv{};
        tv.tv_sec = timeoutMs / 1000;
        tv.tv_usec = (timeoutMs % 1000) * 1000;
        // For SO_RCVTIMEO a zero time-out means waiting forever, so it is raised to 1 ms.
        if (tv.tv_sec == 0 && tv.tv_usec == 0)
            tv.tv_usec = 1000;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        rcvTimeoutMs_ = timeoutMs;
    }
    ssize_t n;
    do {
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE signal.
        n = ::send(fd_, area_.data(), usedBytes, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(usedBytes)) {
        result.systemError = n < 0 ? errno : EIO;
        disconnect();
        // kind_ survives the disconnect, so the next send reconnects to the same socket name.
        kind_ = wanted;
        return result;
    }
    uint8_t answer[4] = {};
    // A scatter read puts the 4-byte answer in its own buffer and the processed batch straight
    // back over the area, matching the server's reply layout.
    iovec iov[2] = {{answer, sizeof answer}, {area_.data(), usedBytes}};
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = 2;
    do {
        n = ::recvmsg(fd_, &msg, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // A late answer must not be taken for the next one: start afresh.
        disconnect();
        kind_ = wanted;
        result.status = IpcSendStatus::TimedOut;
        return result;
    }
    // Fewer than 4 bytes (0 when the server closed the socket) or a reply longer than both buffers
    // counts as a reset: ECONNRESET when n is not negative.
    if (n < static_cast<ssize_t>(sizeof answer) || (msg.msg_flags & MSG_TRUNC)) {
        result.systemError = n < 0 ? errno : ECONNRESET;
        disconnect();
        kind_ = wanted;
        return result;
    }
    result.status = IpcSendStatus::Answered;
    // The answer word is little-endian: bytes 01 00 00 00 give 1.
    result.answer = uint32_t(answer[0]) | uint32_t(answer[1]) << 8 | uint32_t(answer[2]) << 16 |
                    uint32_t(answer[3]) << 24;
    return result;
}

void LocalSocketIpcTransport::close() {
    areaName_.clear();
    area_.clear();
    area_.shrink_to_fit();
    mapped_ = false;
}

uint32_t LocalSocketIpcTransport::processId() {
    return static_cast<uint32_t>(::getpid());
}

std::unique_ptr<IpcTransport> makePlatformIpcTransport() {
    return std::make_unique<LocalSocketIpcTransport>();
}

} // namespace mervo

#endif
