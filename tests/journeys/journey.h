// Helpers for the journeys: the real `mervo` program driven through its GUI probe against the
// stand-in, in a fresh copy of the demo installation, checked afterwards by its files and logs.
//
// A journey is a test of `JourneyTest`: the fixture makes the demo copy, starts the stand-in
// with the demo's devices plugged, and after the test checks that every framework file loads
// in Lua and reports how long the GUI thread went without answering.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace mervo::journey {

namespace fs = std::filesystem;

std::string readFile(const fs::path& file);
// Occurrences of `needle` in `file`.
int countIn(const fs::path& file, const std::string& needle);
// Calls `done` every 50 ms until it is true (true) or `ms` have passed (false).
bool waitUntil(const std::function<bool()>& done, int ms);
void pause(int ms);

// A child process started from an argument list (no shell), in a folder, with extra variables.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool start(const std::vector<std::string>& args, const fs::path& folder,
               const std::map<std::string, std::string>& env, const fs::path& output);
    bool running();
    // The exit code once it ended within `ms` (a signal gives 128 + its number).
    std::optional<int> waitExit(int ms);
    void kill();
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::optional<int> code_;
};

// A fresh copy of the demo installation in a temporary folder, pictures included, with its
// own stand-in endpoint and socket folder. Removed at the end unless MERVO_JOURNEY_KEEP is set.
class DemoCopy {
public:
    DemoCopy();
    ~DemoCopy();
    fs::path root;     // the copy
    fs::path simRoot;  // "Prepar3D v5"
    fs::path modules;  // FSUIPC's folder, where MERVO starts
    fs::path config;   // MERVO's configuration tree
    fs::path endpoint; // the stand-in's endpoint
    fs::path sockets;  // instance and probe sockets
    fs::path devices;  // the demo's virtual HID devices (*.json)
    fs::path guiIni() const { return config / "system" / "mervo-gui.ini"; }
    fs::path configSys() const { return config / "system" / "config-sys.lua"; }
    fs::path hidRegistry() const { return config / "system" / "config-hid.lua"; }
    fs::path mervoLog() const { return modules / "mervo2.log"; }
    fs::path fsuipcLog() const { return modules / "fsuipc6.log"; }
};

// "mervo FILE.lua" started beside the running copy, as the shell's file association starts it:
// its exit code, nullopt when it did not start or did not end within 15 s.
std::optional<int> runSecondCopy(const DemoCopy& demo, const fs::path& file);

// The stand-in serving the demo copy.
class Standin {
public:
    explicit Standin(const DemoCopy& demo) : demo_(demo) {}
    ~Standin() { stop(); }
    // Starts it and waits until it answers (false after 10 s).
    bool start();
    // Runs one scenario command; its output, or nullopt when it failed.
    std::optional<std::string> control(const std::vector<std::string>& words) const;
    bool plug(const fs::path& deviceFile) const;
    void plugDemoDevices() const;
    bool loadAircraft(const std::string& relativePath) const;
    // Gone at once, as a crashed simulator goes.
    void kill();
    void stop();

private:
    const DemoCopy& demo_;
    ChildProcess process_;
};

// A widget as the probe reads it.
struct Widget {
    bool found = false;
    bool enabled = false;
    bool visible = false;
    bool checked = false;
    int index = -1;
    int count = 0;
    std::string text;
    std::string answer; // the probe's whole answer, for messages
};

struct Lag {
    double ms = -1;    // -1: not measured
    std::string where; // "at <ms> during <step>"
};

// One copy of the real program, started in the demo copy's FSUIPC folder with its probe.
class Mervo {
public:
    Mervo(const DemoCopy& demo, std::string label);
    ~Mervo();
    Mervo(const Mervo&) = delete;
    Mervo& operator=(const Mervo&) = delete;

    const std::string& label() const { return label_; }
    // Starts the program; false when it did not start.
    bool launch();
    // Starts another build of it (mervo.exe under Wine), with more variables.
    bool launchWith(const std::vector<std::string>& args,
                    const std::map<std::string, std::string>& extraEnv);
    // Waits until its probe answers and its start-up has run (false after `ms`).
    bool waitReady(int ms = 30000);
    bool running() { return process_.running(); }
    std::optional<int> waitExit(int ms) { return process_.waitExit(ms); }
    void kill() { process_.kill(); }

    // One probe command; "" when the probe did not answer. A command the program's GUI thread
    // did not take in time ("busy": it was not run) is asked again until `timeoutMs` is up.
    std::string probe(const std::string& command, int timeoutMs = 15000);
    // True once the action menu is open (a click or the Menu key opened it).
    bool menuOpen(int ms = 10000);
    Widget get(const std::string& name);
    bool click(const std::string& name);
    bool select(const std::string& name, const std::string& text);
    bool key(const std::string& sequence);
    // Types `text` key by key into the focused widget (upper case with Shift).
    bool type(const std::string& text);
    // The selector's placeholder chosen once it follows the simulator (synchronisation off).
    bool selectNoModule();
    // Waits until a window (a message box) shows `text`; the probe's last answer in `last`.
    bool waitForMessage(const std::string& text, int ms = 30000, std::string* last = nullptr);
    void mark(const std::string& step) { probe("mark " + step); }
    // Waits until `check` holds for the widget; the last reading is left in `last`.
    bool waitFor(const std::string& name, const std::function<bool(const Widget&)>& check,
                 int ms = 10000, Widget* last = nullptr);
    // Closes the main window and waits for the program to end; its exit code.
    std::optional<int> close(int ms = 30000);

    // Longest wait of the GUI thread since the last reset; then resets.
    Lag takeLag();
    // After the program ended: the longest wait from the last reset to the end of its loop.
    Lag finalLag() const;

    Lag startupLag;
    Lag runningLag;  // from the start's end to the close request
    Lag shutdownLag; // from the close request to the end of the program's loop
    // Variables added to the program's environment at the next launch.
    std::map<std::string, std::string> extraEnv;

private:
    void disconnect();
    std::string probeOnce(const std::string& command, int timeoutMs);

    const DemoCopy& demo_;
    std::string label_;
    fs::path probeSocket_;
    ChildProcess process_;
    int fd_ = -1;
};

// Loads a Lua file the way the framework does (its tables predefined, the system device
// registry run first for device files); the error text, or "" when it loaded.
std::string loadLikeFramework(const fs::path& file, const fs::path& systemFolder);
// Every framework file the program left in the copy's configuration loads in Lua (a test
// failure names each that does not).
void expectFrameworkFilesLoad(const DemoCopy& demo);
// A value of the loaded system device registry: J[index][field] as text ("" when absent).
struct RegistryEntry {
    int index = 0;
    std::vector<std::string> fields; // J[index][1..8]
};
std::optional<RegistryEntry> registryEntry(const fs::path& registryFile, const std::string& id,
                                           std::string* error);
// Keys of an INI file as "section/key" -> value.
std::map<std::string, std::string> iniKeys(const fs::path& file);
// CFG["KEY"] values of config-sys.lua, as Lua sees them.
std::map<std::string, std::string> configSysValues(const fs::path& file, std::string* error);

class JourneyTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A copy of the program, ended and reported with the journey.
    Mervo& newMervo(const std::string& label);
    // Starts a copy and waits for its start-up; fails the journey when it does not come up.
    Mervo& startMervo(const std::string& label);

    // Waits until the stand-in's offset (e.g. "0x0BC8", 2 bytes) reads a text holding
    // `value`; what it read last goes to `got`.
    bool offsetReads(const std::string& offset, int size, const std::string& value,
                     std::string* got);

    std::unique_ptr<DemoCopy> demo;
    std::unique_ptr<Standin> standin;
    std::vector<std::unique_ptr<Mervo>> copies;
};

// With the action menu open: `ups` times Up to the module's functions, then its first
// section's first function (by keys: the probe has no menu command).
bool chooseFirstModuleFunctionInMenu(Mervo& m, int ups);

// The selector's entry of a module, as the selector shows it.
inline constexpr const char* kSelector = "AircraftSelector";

} // namespace mervo::journey
