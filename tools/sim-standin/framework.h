// The framework as it runs inside FSUIPC: takes the mailbox commands, reloads its
// configuration on request and writes its log lines through FSUIPC's log.
#pragma once

#include "link/ipc_server.h"

#include <string>

namespace standin {

class Standin;

class Framework {
public:
    explicit Framework(Standin& standin);
    ~Framework();

    void start();
    void stop();
    bool running() const { return running_; }
    void onWrite(const mervo::IpcWrite& w);
    void tick();
    // Runs one command text as if it came through the mailbox.
    void runCommand(const std::string& text);

    // A framework log line: "LUA.0: MERVO:: " + text.
    void log(const std::string& text);

private:
    Standin& s_;
    bool running_ = false;
};

} // namespace standin
