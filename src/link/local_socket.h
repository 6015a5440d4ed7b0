// Local sequenced-packet sockets for the FSUIPC stand-in link: one message is one request or
// one answer. Both ends accept only a peer of the same user.
#pragma once

#ifndef _WIN32

#include <filesystem>
#include <string>

namespace mervo::localsock {

// Connects to the socket at `path`; -1 with `err` = errno on failure (EACCES for a peer of
// another user).
int connectTo(const std::filesystem::path& path, int& err);

// Listens at `path`, replacing a stale socket file but never a live server.
int listenAt(const std::filesystem::path& path, std::string* error);

// True when the process at the other end runs as this user.
bool peerIsSameUser(int fd);

void closeFd(int& fd);

} // namespace mervo::localsock

#endif
