// FSUIPC's services and the framework's command side, as the Windows test server plays them
// for MERVO under Wine: FSUIPC's log, the Lua plug-in control, the screen message, the
// configuration-reload request and the command mailbox. The framework's Lua is not run here
// (the Linux stand-in does that); what MERVO relies on, the flag cleared and every command
// and reload traced in the log, is.
#pragma once

#include "fsuipc_log.h"
#include "link/ipc_server.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace standin {

class FrameworkPeer {
public:
    // `post` runs work once the current batch has been answered, as the framework's offset
    // events run after FSUIPC has answered the client.
    FrameworkPeer(mervo::OffsetSpace& space, std::function<void(std::function<void()>)> post);

    // Opens FSUIPC's log in `folder`, sets the simulator folder and the aircraft, and starts
    // the framework as ipcReady.lua does.
    bool start(const std::filesystem::path& folder, const std::filesystem::path& simRoot,
               const std::string& aircraft, uint32_t fsuipcVersion, std::string* error);
    // Every client write after it was stored.
    void onWrite(const mervo::IpcWrite& w);
    FsuipcLog& log() { return log_; }

private:
    void luaControl(const std::string& text);
    void frameworkLog(const std::string& text) { log_.line("LUA.0: MERVO:: " + text); }
    void startFramework();

    mervo::OffsetSpace& space_;
    std::function<void(std::function<void()>)> post_;
    std::filesystem::path folder_;
    FsuipcLog log_;
    bool started_ = false;
    bool running_ = false;
};

} // namespace standin
