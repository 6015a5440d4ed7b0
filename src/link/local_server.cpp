/*
 * Runs a single-threaded poll loop over listening sockets, their clients and timers. Each round
 * polls the wake pipe, every listener and every client, waiting no longer than the next due timer.
 * It accepts clients of the same user, hands each readable client's one message to its listener's
 * handler and sends the reply, then runs the due timers. Work posted by handlers or timers runs
 * right after the reply or the timer. stop sets a flag and writes to the pipe so that a blocked
 * poll returns.
 */
#ifndef _WIN32

#include "link/local_server.h"

#include "link/local_socket.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mervo {

namespace {

uint64_t nowMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

LocalServerLoop::LocalServerLoop() {
    int fds[2];
    // With non-blocking ends, stop never blocks on a full pipe, and the drain at the end of run
    // stops once the pipe is empty.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
        wakeRead_ = fds[0];
        wakeWrite_ = fds[1];
    }
}

LocalServerLoop::~LocalServerLoop() {
    for (Client& c : clients_)
        localsock::closeFd(c.fd);
    for (Listener& l : listeners_) {
        localsock::closeFd(l.fd);
        ::unlink(l.path.c_str());
    }
    localsock::closeFd(wakeRead_);
    localsock::closeFd(wakeWrite_);
}

bool LocalServerLoop::listen(const std::filesystem::path& path, size_t maxMessage, Handler handler,
                             std::string* error) {
    const int fd = localsock::listenAt(path, error);
    if (fd < 0)
        return false;
    listeners_.push_back({path, fd, maxMessage, std::move(handler)});
    return true;
}

void LocalServerLoop::unlisten(const std::filesystem::path& path) {
    // A matching entry stays in the vector, so clients' listener indexes keep pointing at the
    // right listener; only its fd is closed.
    for (size_t i = 0; i < listeners_.size(); ++i) {
        if (listeners_[i].path != path)
            continue;
        localsock::closeFd(listeners_[i].fd);
        ::unlink(path.c_str());
        // Its clients go too: the window is gone.
        for (Client& c : clients_)
            if (c.listener == i)
                localsock::closeFd(c.fd);
    }
}

void LocalServerLoop::addTimer(uint32_t intervalMs, std::function<void()> work) {
    // The first run comes one interval from now, not at once.
    timers_.push_back({intervalMs, nowMs() + intervalMs, std::move(work)});
}

void LocalServerLoop::post(std::function<void()> work) {
    posted_.push_back(std::move(work));
}

void LocalServerLoop::runPosted() {
    // Work may post more work; it runs in the same round.
    for (size_t i = 0; i < posted_.size(); ++i) {
        auto work = std::move(posted_[i]);
        work();
    }
    posted_.clear();
}

void LocalServerLoop::stop() {
    stop_.store(true);
    if (wakeWrite_ >= 0) {
        const char b = 1;
        [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &b, 1);
    }
}

void LocalServerLoop::accept(size_t listener) {
    // The peer address is not needed, because the client is identified by its credentials below.
    const int fd = ::accept4(listeners_[listener].fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    // Only this user's programs are served.
    ucred cred{};
    socklen_t len = sizeof cred;
    // SO_PEERCRED gives the peer's uid and pid. A different uid is dropped, and the pid reaches
    // the handler as LocalRequest::peerPid.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid()) {
        ::close(fd);
        return;
    }
    clients_.push_back({fd, listener, static_cast<int32_t>(cred.pid)});
}

bool LocalServerLoop::serve(Client& client) {
    Listener& l = listeners_[client.listener];
    // One byte more than the limit is read, so an oversized packet shows as n > maxMessage: with
    // maxMessage 100, a 150-byte packet reads 101 bytes and becomes an empty request.
    if (buffer_.size() < l.maxMessage + 1)
        buffer_.resize(l.maxMessage + 1);
    ssize_t n;
    do {
        n = ::recv(client.fd, buffer_.data(), l.maxMessage + 1, 0);
    } while (n < 0 && errno == EINTR);
    // 0 means the peer closed; either way the caller closes this client.
    if (n <= 0)
        return false;
    size_t size = static_cast<size_t>(n);
    if (size > l.maxMessage)
        size = 0;
    LocalRequest request{std::span<uint8_t>(buffer_.data(), size), client.pid};
    reply_.clear();
    // No reply: the client stays connected and waiting, and the posted work still runs.
    if (!l.handler(request, reply_)) {
        runPosted();
        return true;
    }
    do {
        n = ::send(client.fd, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    runPosted();
    // A failed send makes the caller drop the client.
    return n >= 0;
}

void LocalServerLoop::run() {
    std::vector<pollfd> fds;
    while (!stop_.load()) {
        fds.clear();
        fds.push_back({wakeRead_, POLLIN, 0});
        for (const Listener& l : listeners_)
            fds.push_back({l.fd, POLLIN, 0});
        for (const Client& c : clients_)
            fds.push_back({c.fd, POLLIN, 0});

        // With no timers it is -1, which waits without limit; otherwise it is the nearest due
        // time, or 0 for a timer already due.
        int timeout = -1;
        const uint64_t now = nowMs();
        for (const Timer& t : timers_) {
            const int wait = t.due > now ? static_cast<int>(t.due - now) : 0;
            timeout = timeout < 0 ? wait : std::min(timeout, wait);
        }
        const int ready = ::poll(fds.data(), fds.size(), timeout);
        // EINTR just starts another round; any other poll error ends run.
        if (ready < 0 && errno != EINTR)
            break;
        if (stop_.load())
            break;

        if (ready > 0) {
            // fds[0] is the wake pipe, so listeners start at index 1 and clients follow in the
            // order they were pushed.
            size_t k = 1;
            const size_t listenerCount = listeners_.size();
            // Counts are taken before accepting, because accept appends clients that have no poll
            // entry in this round.
            const size_t clientCount = clients_.size();
            for (size_t i = 0; i < listenerCount; ++i, ++k)
                if (fds[k].revents & POLLIN)
                    accept(i);
            for (size_t i = 0; i < clientCount; ++i, ++k) {
                // A client already closed in this round has fd -1 and is skipped.
                if (clients_[i].fd < 0 || fds[k].revents == 0)
                    continue;
                if (!serve(clients_[i]))
                    localsock::closeFd(clients_[i].fd);
                if (stop_.load())
                    break;
            }
            // Closed clients are removed only after the loop, which keeps indexes aligned with fds
            // while it runs.
            std::erase_if(clients_, [](const Client& c) { return c.fd < 0; });
        }

        // By index and on a copy: the work may add timers.
        const uint64_t after = nowMs();
        for (size_t i = 0; i < timers_.size() && !stop_.load(); ++i) {
            if (timers_[i].due > after)
                continue;
            // The work is copied because an addTimer call from inside it may reallocate timers_.
            auto work = timers_[i].work;
            work();
            runPosted();
            // The next due time counts from when the work finished, so a slow job delays its next
            // run instead of piling runs up.
            timers_[i].due = nowMs() + timers_[i].intervalMs;
        }
    }
    char drain[64];
    while (::read(wakeRead_, drain, sizeof drain) > 0) {
    }
}

} // namespace mervo

#endif
