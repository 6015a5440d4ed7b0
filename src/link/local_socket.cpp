/*
 * Creates Unix-domain sequenced-packet sockets at a filesystem path, for both the client end and
 * the listening end. fillAddress checks and copies the path into a zeroed sockaddr_un. connectTo
 * opens the socket, connects, and closes it again if the peer runs as another user. listenAt first
 * probes whatever already sits at the path and only then binds, restricts the file to its owner
 * and listens.
 */
#ifndef _WIN32

#include "link/local_socket.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace mervo::localsock {

namespace {

// Fails on an empty path or one with no room left for the terminating zero: with a 108-byte
// sun_path, a 107-byte path fits and a 108-byte one does not.
bool fillAddress(const std::filesystem::path& path, sockaddr_un& addr) {
    // Zeroing matters because connect and bind are given the full sizeof addr, not just the path
    // length.
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    const std::string s = path.string();
    if (s.empty() || s.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, s.c_str(), s.size() + 1);
    return true;
}

} // namespace

// Resetting to -1 makes a second call on the same variable do nothing.
void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// If the peer's identity cannot be read, the peer counts as another user.
bool peerIsSameUser(int fd) {
#ifdef SO_PEERCRED
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == ::getuid();
#else
    uid_t uid;
    gid_t gid;
    if (::getpeereid(fd, &uid, &gid) != 0)
        return false;
    return uid == ::getuid();
#endif
}

int connectTo(const std::filesystem::path& path, int& err) {
    sockaddr_un addr;
    if (!fillAddress(path, addr)) {
        // Covers the empty path too, since fillAddress rejects both cases the same way.
        err = ENAMETOOLONG;
        return -1;
    }
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        err = errno;
        closeFd(fd);
        return -1;
    }
    // The socket is closed before returning, so a refused peer leaves no open descriptor behind.
    if (!peerIsSameUser(fd)) {
        err = EACCES;
        closeFd(fd);
        return -1;
    }
    err = 0;
    return fd;
}

int listenAt(const std::filesystem::path& path, std::string* error) {
    // Each caller sets errno before calling say, because its message ends with strerror(errno).
    auto say = [&](const std::string& what) {
        if (error)
            *error = what + " " + path.string() + ": " + std::strerror(errno);
        return -1;
    };
    sockaddr_un addr;
    if (!fillAddress(path, addr)) {
        errno = ENAMETOOLONG;
        return say("cannot use");
    }
    struct stat st {};
    // lstat examines the entry itself without following a link. A successful connect means a live
    // server is there; otherwise anything that is not a socket is refused, and a socket with no
    // server behind it is unlinked.
    if (::lstat(path.c_str(), &st) == 0) {
        int err = 0;
        int probe = connectTo(path, err);
        if (probe >= 0) {
            closeFd(probe);
            errno = EADDRINUSE;
            return say("another server is already listening at");
        }
        if (!S_ISSOCK(st.st_mode)) {
            errno = EEXIST;
            return say("not a socket:");
        }
        ::unlink(path.c_str());
    }
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return say("cannot create a socket for");
    int rc = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    // Owner only; the private folder already keeps others out while this is not yet set.
    if (rc == 0)
        rc = ::chmod(path.c_str(), 0600);
    if (rc != 0) {
        // errno is saved because close may overwrite it, and the message must report the bind or
        // chmod error.
        const int e = errno;
        closeFd(fd);
        errno = e;
        return say("cannot bind");
    }
    if (::listen(fd, 16) != 0) {
        const int e = errno;
        closeFd(fd);
        errno = e;
        return say("cannot listen at");
    }
    return fd;
}

} // namespace mervo::localsock

#endif
