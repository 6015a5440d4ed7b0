// Where the local stand-in for FSUIPC's window lives. MERVO's transport and the stand-in both
// ask here, so they always meet; MERVO_FSUIPC_ENDPOINT names another folder (tests run each
// stand-in in its own).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mervo {

inline constexpr const char* IpcEndpointEnv = "MERVO_FSUIPC_ENDPOINT";

// The endpoint folder: $MERVO_FSUIPC_ENDPOINT, else "mervo-fsuipc" in the per-user runtime
// folder ($XDG_RUNTIME_DIR), else "/tmp/mervo-fsuipc-<uid>".
std::filesystem::path ipcEndpointDir();

// The socket that plays the window of that class ("UIPCMAIN", "FS98MAIN").
std::filesystem::path ipcEndpointSocket(std::string_view windowClass);

// The stand-in's scenario control socket.
std::filesystem::path standinControlSocket();

// Creates the folder (owner only) if needed, and refuses one that another user owns or
// others may write into.
bool ensurePrivateDir(const std::filesystem::path& dir, std::string* error);

} // namespace mervo
