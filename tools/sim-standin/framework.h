// The framework as it runs inside FSUIPC: takes the mailbox commands, executes the
// configuration files MERVO writes and the module's Lua in a sandboxed Lua 5.4, runs the
// action that the JSTK tables name for a button event, watches LVars and offsets, and writes
// its log lines through FSUIPC's log.
#pragma once

#include "link/ipc_server.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct lua_State;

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
    // Executes the configuration files and the module code anew.
    void loadConfiguration();

    // A framework log line: "LUA.0: MERVO:: " + text.
    void log(const std::string& text);
    void logError(const std::string& text);

    // The aircraft's local variables (names without "L:").
    std::map<std::string, double>& lvars() { return lvars_; }
    void setLvar(const std::string& name, double value);
    const std::string& moduleName() const { return module_; }
    int shiftLayer(const std::string& device) const;
    int debugLevel() const { return debug_; }

    // Used by the Lua bindings.
    Standin& standin() { return s_; }
    void control(int32_t control, int32_t param);
    void runAction(const std::string& action, const std::string& device, const std::string& what);
    // The loaded configuration's Lua state (nullptr while stopped), for the panel commands.
    lua_State* lua() const { return L_; }

private:
    struct OffsetWatch {
        std::string spec;
        std::optional<std::string> last;
    };

    void openLua();
    void closeLua();
    bool runFile(const std::filesystem::path& path, bool required);
    void loadHidSet(const char* setName, const std::filesystem::path& file);
    std::optional<std::string> lookupAction(const std::string& table, const std::string& device,
                                            int number);
    void buttonEvent(bool press, const std::string& args);
    void lvarCommand(const std::string& arg);
    void writeLvarList();
    std::optional<std::string> readOffsetSpec(const std::string& spec);
    void writeOffsetSpec(const std::string& specAndValue);
    void option(const std::string& what, bool on);

    std::filesystem::path mainFolder() const;

    Standin& s_;
    lua_State* L_ = nullptr;
    bool running_ = false;
    int debug_ = 0;
    std::string module_;
    std::map<std::string, double> lvars_;
    std::map<std::string, double> reported_; // watched LVars and their last reported value
    bool watchPaused_ = false;
    std::vector<OffsetWatch> offsetWatches_;
    std::map<std::string, int> shift_; // per device; "" holds the global layer
    bool globalShift_ = false;
    std::map<std::string, uint64_t> held_; // "ID:n" -> when the next repeat is due
};

} // namespace standin
