// The stand-in as one object: FSUIPC's IPC window and offsets, its log and services, the
// simulator's loaded aircraft, and the framework running inside.
#pragma once

#include "fsuipc_log.h"
#include "link/ipc_socket_server.h"
#include "offsets.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace standin {

class Framework;

struct StandinOptions {
    std::filesystem::path folder;      // FSUIPC's folder: its log, the framework's start scripts
    std::filesystem::path simRoot;     // the simulator's folder (0x3E00, aircraft search)
    std::filesystem::path endpointDir; // empty: the shared endpoint folder
    mervo::IpcServerOptions ipc;
    std::string aircraft;      // loaded at start; empty: the first aircraft found under simRoot
    bool framework = true;     // start the framework as ipcReady.lua would
    bool restartFails = false; // "Lua mervo" fails once, as a broken restart does
};

class Standin {
public:
    explicit Standin(StandinOptions options);
    ~Standin();

    bool start(std::string* error);
    void run() { loop_.run(); }
    void stop() { loop_.stop(); }

    const StandinOptions& options() const { return options_; }
    mervo::OffsetSpace& offsets() { return space_; }
    mervo::LocalServerLoop& loop() { return loop_; }
    mervo::IpcSocketServer& ipc() { return ipc_; }
    FsuipcLog& log() { return log_; }
    Framework& framework() { return *framework_; }
    std::filesystem::path endpointDir() const;

    // Puts the path at 0x3C00 (relative paths are taken from the simulator folder), counts the
    // change at 0x32FC and logs it as FSUIPC does.
    void loadAircraft(const std::string& path);
    // Runs a Lua plug-in control text as FSUIPC does when 0x0D70 is written.
    void luaControl(const std::string& text);
    // Every client write after it was stored; subsystems add their own.
    void addWriteListener(std::function<void(const mervo::IpcWrite&)> listener);
    // FSUIPC's logging options ("LG:S:n" / "LG:C:n" reach them through the framework).
    void setLogIpcWrites(bool on) { logIpcWrites_ = on; }
    void setLogControls(bool on) { logControls_ = on; }
    bool logControls() const { return logControls_; }
    // Sends a simulator control; with control logging on FSUIPC logs it as an event line.
    void sendControl(int32_t control, int32_t param);
    // A write made from the scenario side, reported to the listeners like a client write.
    void writeOffset(uint32_t offset, uint32_t size, const void* bytes);

private:
    void onWrite(const mervo::IpcWrite& w);
    std::string findFirstAircraft() const;

    StandinOptions options_;
    mervo::LocalServerLoop loop_;
    mervo::OffsetSpace space_;
    mervo::IpcSocketServer ipc_;
    FsuipcLog log_;
    std::unique_ptr<Framework> framework_;
    std::vector<std::function<void(const mervo::IpcWrite&)>> listeners_;
    bool logIpcWrites_ = false;
    bool logControls_ = false;
    bool failNextStart_ = false;

    friend class Framework;
};

// Work a subsystem wants done when a stand-in has started serving (on its loop thread, like
// the control commands), registered from its own file:
//   static StartHookRegistrar hook([](Standin& s) { s.loop().addTimer(...); });
void registerStartHook(std::function<void(Standin&)> hook);
struct StartHookRegistrar {
    explicit StartHookRegistrar(std::function<void(Standin&)> hook) {
        registerStartHook(std::move(hook));
    }
};

} // namespace standin
