#include "link/ipc_endpoint.h"

#include <cstdlib>

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mervo {

std::filesystem::path ipcEndpointDir() {
    // A variable that is set but empty counts as unset and falls through to the platform default.
    if (const char* env = std::getenv(IpcEndpointEnv); env && *env)
        return std::filesystem::path(env);
#ifdef _WIN32
    return std::filesystem::temp_directory_path() / "mervo-fsuipc";
#else
    if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run)
        return std::filesystem::path(run) / "mervo-fsuipc";
    // The uid suffix keeps users apart in the shared /tmp: uid 1000 gets /tmp/mervo-fsuipc-1000.
    return std::filesystem::path("/tmp") / ("mervo-fsuipc-" + std::to_string(::getuid()));
#endif
}

std::filesystem::path ipcEndpointSocket(std::string_view windowClass) {
    return ipcEndpointDir() / std::string(windowClass);
}

std::filesystem::path standinControlSocket() {
    return ipcEndpointDir() / "standin-control";
}

bool ensurePrivateDir(const std::filesystem::path& dir, std::string* error) {
#ifdef _WIN32
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec && error)
        *error = ec.message();
    return !ec;
#else
    auto say = [&](std::string msg) {
        if (error)
            *error = std::move(msg);
        return false;
    };
    std::error_code ec;
    // Only the parents get default permissions; the folder itself comes from mkdir below with mode
    // 0700. A failure here is not checked, because it surfaces as mkdir's own error.
    if (dir.has_parent_path())
        std::filesystem::create_directories(dir.parent_path(), ec);
    // EEXIST is accepted, so an existing folder goes on to the checks below, which decide whether
    // it may be used.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return say("cannot create " + dir.string() + ": " + std::strerror(errno));
    struct stat st {};
    // lstat does not follow a symbolic link, so a link in the folder's place fails the S_ISDIR
    // test instead of being judged by its target.
    if (::lstat(dir.c_str(), &st) != 0)
        return say("cannot reach " + dir.string() + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return say(dir.string() + " is not a folder");
    // Whether it was just created or found in place, the folder must belong to the running user.
    if (st.st_uid != ::getuid())
        return say(dir.string() + " belongs to another user");
    // Others may look, but must not be able to put their own socket in our place.
    if (st.st_mode & 0022)
        return say(dir.string() + " is writable by other users");
    return true;
#endif
}

} // namespace mervo
