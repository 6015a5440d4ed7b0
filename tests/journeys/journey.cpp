#include "journeys/journey.h"
#include "support/child_process.h"

#include <lua.hpp>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mervo::journey {

namespace {

// Programs, pictures and the manual are taken from the build folder; the demo tree is taken from
// the source folder.
const fs::path kBuild = MERVO_BINARY_DIR;
const fs::path kSource = MERVO_SOURCE_DIR;
#ifndef MERVO_JOURNEY_LAG_REPORT
// Can be set at build time; whatever the name, it is joined to the build folder where it is
// truncated and appended.
#define MERVO_JOURNEY_LAG_REPORT "journey-gui-lag.txt"
#endif
const char* kLagReport = MERVO_JOURNEY_LAG_REPORT;

// mkdtemp replaces the trailing XXXXXX in the string's own buffer, so t then names the made
// folder; on failure an empty string is returned, which SetUp asserts against for the demo root.
std::string tempFolder(const char* pattern) {
    std::string t = (fs::temp_directory_path() / pattern).string();
    if (!::mkdtemp(t.data()))
        return {};
    return t;
}

// CR, LF and spaces go from the end but only spaces from the front, so a leading tab stays: "  a b
// \r\n" becomes "a b".
std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' '))
        s.pop_back();
    while (!s.empty() && s.front() == ' ')
        s.erase(s.begin());
    return s;
}

std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char e = s[++i];
        out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
    }
    return out;
}

// The leading number becomes ms and the trimmed remainder becomes where: "250 at 1200 during click
// btnBackup" gives 250 and "at 1200 during click btnBackup". Text without a leading number leaves
// the Lag as default-constructed.
Lag parseLag(const std::string& text) {
    // "<ms> at <ms> during <step>"
    Lag lag;
    std::istringstream in(text);
    double ms = -1;
    if (in >> ms) {
        lag.ms = ms;
        std::string rest;
        std::getline(in, rest);
        lag.where = trim(rest);
    }
    return lag;
}

// A negative ms means nothing was measured; otherwise ms is rounded to whole milliseconds, so
// 249.6 with where "x" reads "250 ms (x)".
std::string lagText(const Lag& l) {
    if (l.ms < 0)
        return "not measured";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f ms", l.ms);
    return std::string(buf) + " (" + l.where + ")";
}

// The report of every journey's GUI-thread waits starts afresh with each run.
class LagReportReset : public ::testing::Environment {
public:
    // A global environment's SetUp runs once per test run before any test, so the report is
    // emptied once and each test's TearDown then appends to it.
    void SetUp() override { std::ofstream(kBuild / kLagReport, std::ios::trunc); }
};
// Registered during static initialisation; Google Test takes ownership of the environment.
const auto* const kLagReportReset = ::testing::AddGlobalTestEnvironment(new LagReportReset);

} // namespace

// ---------------------------------------------------------------------------------------------

std::string readFile(const fs::path& file) {
    // Read in binary mode, so CR LF pairs and non-ASCII bytes come back unchanged; a missing file
    // reads as an empty string.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The second copy gets the same endpoint and instance socket as the copies Mervo launches but no
// probe socket. The result is its exit code, or nullopt when it could not start or had not exited
// after 15 s.
std::optional<int> runSecondCopy(const DemoCopy& demo, const fs::path& file) {
    ChildProcess p;
    std::map<std::string, std::string> env = {
        {"MERVO_FSUIPC_ENDPOINT", demo.endpoint.string()},
        {"MERVO_HID", "standin"},
        {"MERVO_INSTANCE_SOCKET", (demo.sockets / "instance").string()},
    };
    // Without a display, Qt's offscreen platform lets the program run.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        env["QT_QPA_PLATFORM"] = "offscreen";
    if (!p.start({(fs::path(MERVO_BINARY_DIR) / "mervo").string(), file.string()}, demo.modules,
                 env, demo.root / "mervo-second.out"))
        return std::nullopt;
    return p.waitExit(15000);
}

// Counts matches that do not overlap, since the search resumes past each match's end: "aaa" holds
// "aa" once.
int countIn(const fs::path& file, const std::string& needle) {
    const std::string text = readFile(file);
    int n = 0;
    for (size_t pos = text.find(needle); pos != std::string::npos;
         pos = text.find(needle, pos + needle.size()))
        ++n;
    return n;
}

// done is checked before the deadline each round, so even with ms of 0 it runs once, and a
// condition met during the last 50 ms pause still counts.
bool waitUntil(const std::function<bool()>& done, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pause(50);
    }
}

void pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Fails unless the main popup menu becomes visible. Up is pressed ups times, then Right, Down,
// Right, Return; it stops at the first key the probe does not answer with "ok".
bool chooseFirstModuleFunctionInMenu(Mervo& m, int ups) {
    if (!m.menuOpen())
        return false;
    for (int i = 0; i < ups; ++i)
        if (!m.key("Up"))
            return false;
    for (const char* k : {"Right", "Down", "Right", "Return"})
        if (!m.key(k))
            return false;
    return true;
}

bool JourneyTest::offsetReads(const std::string& offset, int size, const std::string& value,
                              std::string* got) {
    return waitUntil(
        [&] {
            *got = standin->control({"get", offset, std::to_string(size)}).value_or("");
            return got->find(value) != std::string::npos;
        },
        10000);
}

// ---------------------------------------------------------------------------------------------

ChildProcess::~ChildProcess() {
    // A child still running when the object goes, as after a failed assertion mid-test, is killed
    // and reaped.
    kill();
}

bool ChildProcess::start(const std::vector<std::string>& args, const fs::path& folder,
                         const std::map<std::string, std::string>& env, const fs::path& output) {
    // A pid of zero or below means the spawn failed; code_ is cleared so a previous run's exit
    // code cannot be reported for this one.
    const pid_t pid = test::spawnChild(args, folder, env, {output, {}, true});
    if (pid <= 0)
        return false;
    pid_ = pid;
    code_.reset();
    return true;
}

// Reaps without blocking. A normal exit stores its status; a signal stores 128 plus its number, so
// SIGKILL gives 137. pid_ then becomes -1, so later calls return false without waiting again. A
// waitpid error counts as still running.
bool ChildProcess::running() {
    if (pid_ <= 0)
        return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -1;
        return false;
    }
    return true;
}

// nullopt while the child still runs after ms; otherwise the code that running() stored.
std::optional<int> ChildProcess::waitExit(int ms) {
    waitUntil([&] { return !running(); }, ms);
    return pid_ > 0 ? std::nullopt : code_;
}

// After SIGKILL the blocking waitpid reaps the child, so no zombie remains, and the code is set to
// 137 whatever status came back.
void ChildProcess::kill() {
    if (!running())
        return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    code_ = 128 + SIGKILL;
    pid_ = -1;
}

// ---------------------------------------------------------------------------------------------

DemoCopy::DemoCopy() {
    root = tempFolder("mervo-journey-XXXXXX");
    endpoint = tempFolder("mervo-jfs-XXXXXX");
    sockets = tempFolder("mervo-jso-XXXXXX");
    // root already exists from mkdtemp, so the demo's contents are copied into it.
    fs::copy(kSource / "share" / "demo", root, fs::copy_options::recursive);
    simRoot = root / "Prepar3D v5";
    modules = simRoot / "Modules";
    config = modules / "mervo-cfg";
    devices = root / "hid-devices";
    // The interface pictures are drawn by the build.
    const fs::path images = modules / "mervo" / "data" / "images";
    fs::create_directories(images);
    // Built pictures replace any of the same name in the demo tree.
    fs::copy(kBuild / "pictures", images,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The user's manual, where the installer puts it.
    std::error_code ec;
    // The manual is copied only when the build produced it; the error_code makes a failing check
    // count as absent instead of throwing.
    if (fs::exists(kBuild / "docs" / "manual.pdf", ec)) {
        fs::create_directories(modules / "mervo" / "data" / "docs");
        fs::copy_file(kBuild / "docs" / "manual.pdf",
                      modules / "mervo" / "data" / "docs" / "manual.pdf",
                      fs::copy_options::overwrite_existing);
    }
}

DemoCopy::~DemoCopy() {
    std::error_code ec;
    // With MERVO_JOURNEY_KEEP set to any value the demo root stays for inspection; the endpoint
    // and socket folders are removed either way.
    if (!std::getenv("MERVO_JOURNEY_KEEP"))
        fs::remove_all(root, ec);
    else
        std::printf("[ journey  ] demo copy kept: %s\n", root.c_str());
    fs::remove_all(endpoint, ec);
    fs::remove_all(sockets, ec);
}

// ---------------------------------------------------------------------------------------------

bool Standin::start() {
    const std::vector<std::string> args = {(kBuild / "sim-standin").string(),
                                           "run",
                                           "--folder",
                                           demo_.modules.string(),
                                           "--sim-root",
                                           demo_.simRoot.string(),
                                           "--endpoint",
                                           demo_.endpoint.string()};
    if (!process_.start(args, demo_.modules, {}, demo_.root / "standin.out"))
        return false;
    // Ready once the process is still running and a control get on an offset answers, within 10 s.
    return waitUntil(
        [&] {
            return process_.running() && control({"get", "0x3304", "4"}).has_value();
        },
        10000);
}

// Each call runs its own sim-standin process against the endpoint and waits up to 10 s. The output
// file is removed first so an earlier answer cannot be read as this one; all calls share that
// file, so two at once would mix. A failed start, a timeout or a non-zero exit gives nullopt, else
// the whole output.
std::optional<std::string> Standin::control(const std::vector<std::string>& words) const {
    std::vector<std::string> args = {(kBuild / "sim-standin").string(), "--endpoint",
                                     demo_.endpoint.string()};
    args.insert(args.end(), words.begin(), words.end());
    const fs::path out = demo_.root / "standin-control.out";
    std::error_code ec;
    fs::remove(out, ec);
    ChildProcess p;
    if (!p.start(args, demo_.modules, {}, out))
        return std::nullopt;
    const auto code = p.waitExit(10000);
    if (!code || *code != 0)
        return std::nullopt;
    return readFile(out);
}

bool Standin::plug(const fs::path& deviceFile) const {
    return control({"hid", "plug", deviceFile.string()}).has_value();
}

// Only .json files are plugged, in sorted path order so every run plugs the devices in the same
// order; each failure is a non-fatal expectation.
void Standin::plugDemoDevices() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(demo_.devices))
        if (e.path().extension() == ".json")
            files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files)
        EXPECT_TRUE(plug(f)) << "plugging " << f;
}

bool Standin::loadAircraft(const std::string& relativePath) const {
    return control({"load-aircraft", relativePath}).has_value();
}

void Standin::kill() {
    process_.kill();
}

void Standin::stop() {
    if (!process_.running())
        return;
    control({"stop"});
    if (!process_.waitExit(3000))
        process_.kill();
}

// ---------------------------------------------------------------------------------------------

Mervo::Mervo(const DemoCopy& demo, std::string label)
    : demo_(demo), label_(std::move(label)), probeSocket_(demo.sockets / ("probe-" + label_)) {}

// The probe connection is closed before the process is killed; after a normal close() the process
// has already exited.
Mervo::~Mervo() {
    disconnect();
    process_.kill();
}

// extraEnv here is the public member, so a test sets it before calling launch.
bool Mervo::launch() {
    return launchWith({(kBuild / "mervo").string()}, extraEnv);
}

bool Mervo::launchWith(const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& extraEnv) {
    std::map<std::string, std::string> env = {
        {"MERVO_FSUIPC_ENDPOINT", demo_.endpoint.string()},
        {"MERVO_HID", "standin"},
        {"MERVO_INSTANCE_SOCKET", (demo_.sockets / "instance").string()},
        {"MERVO_PROBE", probeSocket_.string()},
        // Prepar3D's settings roots, where the add-on packages are registered.
        {"APPDATA", (demo_.root / "Settings" / "Roaming").string()},
        {"PROGRAMDATA", (demo_.root / "Settings" / "ProgramData").string()},
        {"LOCALAPPDATA", (demo_.root / "Settings" / "Local").string()},
    };
    // Xvfb gives the program a real window system; without a display it still runs.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        env["QT_QPA_PLATFORM"] = "offscreen";
    // Entries from extraEnv override the defaults above, the endpoint and sockets included.
    for (const auto& [name, value] : extraEnv)
        env[name] = value;
    std::error_code ec;
    // A probe socket or lag file left by an earlier launch under this label is removed, so
    // probeOnce cannot connect to the old one and finalLag cannot read old numbers.
    fs::remove(probeSocket_.string() + ".lag", ec);
    fs::remove(probeSocket_, ec);
    return process_.start(args, demo_.modules, env, demo_.root / ("mervo-" + label_ + ".out"));
}

// A process that exited ends the wait at once and is then reported as not ready. rfind takes the
// last start in the log, so an earlier start's "Main Timer started" line does not count for this
// one.
bool Mervo::waitReady(int ms) {
    // The start-up actions end with the first main tick, the last line of the start.
    const bool ready = waitUntil(
        [&] {
            if (!process_.running())
                return true;
            // The last start in the log has come to its end.
            const std::string log = readFile(demo_.mervoLog());
            const size_t start = log.rfind("initialising (@");
            return start != std::string::npos &&
                   log.find("MERVO GUI Main Timer started", start) != std::string::npos &&
                   probe("ping", 1000) == "ok";
        },
        ms);
    if (!ready || !process_.running())
        return false;
    // takeLag reads the lag gathered during start-up and resets it, so runningLag later covers
    // only the journey's steps.
    startupLag = takeLag();
    mark("running");
    return true;
}

void Mervo::disconnect() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

namespace {

// mervo.exe's probe: the loopback port and token that it wrote to the probe's file.
int connectWindowsProbe(const fs::path& file) {
    std::istringstream in(readFile(file));
    unsigned port = 0;
    std::string token;
    if (!(in >> port >> token) || port == 0 || port > 65535)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const std::string hello = "hello " + token + "\n";
    char answer[3] = {};
    pollfd p{fd, POLLIN, 0};
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL) != ssize_t(hello.size()) ||
        ::poll(&p, 1, 5000) <= 0 || ::recv(fd, answer, 3, MSG_WAITALL) != 3 ||
        std::string(answer, 3) != "ok\n") {
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

// Only a "busy" answer is retried; each attempt gets the time left, at least 1 ms, and an empty
// answer from a failure is returned at once.
std::string Mervo::probe(const std::string& command, int timeoutMs) {
    // The program gives its GUI thread 5 s to take a command; on a loaded machine (other
    // programs and a compiler beside it) a busy moment can last longer. Such a command was
    // withdrawn unrun, so asking again is safe.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        std::string answer = probeOnce(command, int(std::max<long long>(left, 1)));
        if (answer != "busy" || std::chrono::steady_clock::now() >= deadline)
            return answer;
    }
}

bool Mervo::menuOpen(int ms) {
    return waitFor(
        "pmMain", [](const Widget& w) { return w.visible; }, ms);
}

// When the probe path is a regular file it holds a port and token, and the connection is TCP;
// otherwise it is a Unix socket. The connection stays in fd_ across commands, and each failure
// disconnects so the next call connects afresh.
std::string Mervo::probeOnce(const std::string& command, int timeoutMs) {
    if (fd_ < 0 && fs::is_regular_file(probeSocket_)) {
        fd_ = connectWindowsProbe(probeSocket_);
        if (fd_ < 0)
            return {};
    }
    if (fd_ < 0) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = probeSocket_.string();
        // sun_path needs room for the terminating NUL; addr was zero-filled, so the copied path is
        // already terminated.
        if (path.size() >= sizeof addr.sun_path)
            return {};
        std::copy(path.begin(), path.end(), addr.sun_path);
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            disconnect();
            return {};
        }
    }
    const std::string line = command + "\n";
    if (::send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != ssize_t(line.size())) {
        disconnect();
        return {};
    }
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Reads until a newline arrives; only the first line is returned and bytes after it are
    // dropped.
    while (answer.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd p{fd_, POLLIN, 0};
        char buf[4096];
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0) {
            // A late answer must not be taken for the next command's.
            disconnect();
            return {};
        }
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) {
            disconnect();
            return {};
        }
        answer.append(buf, size_t(n));
    }
    return answer.substr(0, answer.find('\n'));
}

// An answer looks like "ok enabled=1 visible=1 index=2 count=5 text=Boeing 737". Each field ends
// at the next space, but text runs to the end of the line and so may hold spaces. A missing field
// reads as empty, which gives false or 0.
Widget Mervo::get(const std::string& name) {
    Widget w;
    w.answer = probe("get " + name);
    if (w.answer.rfind("ok ", 0) != 0)
        return w;
    w.found = true;
    const std::string& a = w.answer;
    auto field = [&](const char* key) -> std::string {
        const std::string k = std::string(" ") + key + "=";
        const size_t p = a.find(k);
        if (p == std::string::npos)
            return {};
        const size_t from = p + k.size();
        return a.substr(from, a.find(' ', from) - from);
    };
    w.enabled = field("enabled") == "1";
    w.visible = field("visible") == "1";
    w.checked = field("checked") == "1";
    w.index = std::atoi(field("index").c_str());
    w.count = std::atoi(field("count").c_str());
    const size_t t = a.find(" text=");
    w.text = t == std::string::npos ? "" : unescape(a.substr(t + 6));
    return w;
}

bool Mervo::click(const std::string& name) {
    return probe("click " + name) == "ok";
}

bool Mervo::select(const std::string& name, const std::string& text) {
    return probe("select " + name + " " + text) == "ok";
}

bool Mervo::key(const std::string& sequence) {
    return probe("key " + sequence) == "ok";
}

// Each character is sent as its own key; upper-case letters as Shift plus the letter, everything
// else as it is. Typing stops at the first key not answered with "ok".
bool Mervo::type(const std::string& text) {
    for (char c : text) {
        const bool upper = c >= 'A' && c <= 'Z';
        if (!key(upper ? std::string("Shift+") + c : std::string(1, c)))
            return false;
    }
    return true;
}

// Waits until the selector shows a module (index above 0), presses btn_fsx_sync when the selector
// is disabled, then chooses the "-- Aircrafts --" entry.
bool Mervo::selectNoModule() {
    if (!waitFor(
            kSelector, [](const Widget& w) { return w.index > 0; }, 15000))
        return false;
    if (!get(kSelector).enabled && !click("btn_fsx_sync"))
        return false;
    return waitFor(kSelector, [](const Widget& w) { return w.enabled; }) &&
           select(kSelector, "-- Aircrafts --");
}

// Polls the program's list of open windows; last receives the final listing even on a timeout, for
// the failure message.
bool Mervo::waitForMessage(const std::string& text, int ms, std::string* last) {
    std::string answer;
    const bool ok = waitUntil(
        [&] {
            answer = probe("windows");
            return answer.find(text) != std::string::npos;
        },
        ms);
    if (last)
        *last = answer;
    return ok;
}

// A widget that is not found counts as not yet matching, so check only ever sees found widgets;
// last receives the final reading.
bool Mervo::waitFor(const std::string& name, const std::function<bool(const Widget&)>& check,
                    int ms, Widget* last) {
    Widget w;
    const bool ok = waitUntil(
        [&] {
            w = get(name);
            return w.found && check(w);
        },
        ms);
    if (last)
        *last = w;
    return ok;
}

// nullopt when the program refuses the close or has not exited within ms. The connection is
// dropped once "ok" arrives because the process is ending.
std::optional<int> Mervo::close(int ms) {
    runningLag = takeLag();
    mark("shutdown");
    if (probe("close") != "ok")
        return std::nullopt;
    disconnect();
    const auto code = process_.waitExit(ms);
    // Reported apart: the shutdown's own waits would hide those of the journey's steps.
    shutdownLag = finalLag();
    return code;
}

// The "ok " prefix is stripped before parsing, and lag-reset starts the next measurement afresh;
// an answer without it gives a default Lag.
Lag Mervo::takeLag() {
    const std::string a = probe("lag");
    if (a.rfind("ok ", 0) != 0)
        return {};
    probe("lag-reset");
    return parseLag(a.substr(3));
}

// Read from the file beside the probe socket, after the process has exited.
Lag Mervo::finalLag() const {
    return parseLag(readFile(probeSocket_.string() + ".lag"));
}

// ---------------------------------------------------------------------------------------------
// Lua

namespace {

// One fresh state per call, so globals one file sets cannot leak into the next check.
struct LuaState {
    lua_State* L = luaL_newstate();
    ~LuaState() { lua_close(L); }
};

// Created as empty tables before a file runs, so files that assign into them, such as J[1] =
// {...}, run without errors.
constexpr const char* kFrameworkTables[] = {"CFG",     "J",      "VRI",     "JSTK",
                                            "JSTKrp",  "JSTKrl", "JSTK2",   "JSTK2rp",
                                            "JSTK2rl", "JSTK3",  "JSTK3rp", "JSTK3rl"};

std::string runFile(lua_State* L, const fs::path& file) {
    // Mode "t" loads only text chunks; on a load or run error the message is taken and popped,
    // leaving the stack as it was.
    if (luaL_loadfilex(L, file.c_str(), "t") != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
        std::string e = lua_tostring(L, -1) ? lua_tostring(L, -1) : "unknown error";
        lua_pop(L, 1);
        return e;
    }
    return {};
}

void predefine(lua_State* L) {
    luaL_openlibs(L);
    for (const char* t : kFrameworkTables) {
        lua_newtable(L);
        lua_setglobal(L, t);
    }
}

// Strings and numbers come back as text, 3 as "3"; any other type, nil or tables included, gives
// an empty string.
std::string fieldText(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
        size_t n = 0;
        const char* s = lua_tolstring(L, index, &n);
        return std::string(s, n);
    }
    return {};
}

} // namespace

// Returns an empty string when the file loads and runs, else the Lua error. Files whose names
// start with config-hid, other than the registry itself, get the system registry run first, and an
// error there is reported with a prefix.
std::string loadLikeFramework(const fs::path& file, const fs::path& systemFolder) {
    LuaState lua;
    predefine(lua.L);
    const fs::path registry = systemFolder / "config-hid.lua";
    // A module's device file, and its dated backups, fill the tables that the system registry
    // creates.
    const std::string name = file.filename().string();
    if (name.rfind("config-hid", 0) == 0 && file.extension() == ".lua" && file != registry)
        if (std::string e = runFile(lua.L, registry); !e.empty())
            return "system registry: " + e;
    return runFile(lua.L, file);
}

// J[0] holds the number of entries; each table J[i] gives its first eight slots as text, and the
// first entry whose first field equals id is returned. With J[0] = 2 and J[2][1] = "abc", id "abc"
// gives index 2. A missing J[0] reads as 0, so no entry is found.
std::optional<RegistryEntry> registryEntry(const fs::path& registryFile, const std::string& id,
                                           std::string* error) {
    LuaState lua;
    predefine(lua.L);
    if (std::string e = runFile(lua.L, registryFile); !e.empty()) {
        *error = e;
        return std::nullopt;
    }
    lua_State* L = lua.L;
    lua_getglobal(L, "J");
    const lua_Integer count = (lua_geti(L, -1, 0), lua_tointeger(L, -1));
    lua_pop(L, 1);
    for (lua_Integer i = 1; i <= count; ++i) {
        if (lua_geti(L, -1, i) != LUA_TTABLE) {
            lua_pop(L, 1);
            continue;
        }
        RegistryEntry entry;
        entry.index = int(i);
        for (int k = 1; k <= 8; ++k) {
            lua_geti(L, -1, k);
            entry.fields.push_back(fieldText(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        if (entry.fields[0] == id)
            return entry;
    }
    *error = "no entry for " + id;
    return std::nullopt;
}

// Each CFG key and value becomes text; a table value becomes an empty string. A file that fails
// leaves error set and an empty map.
std::map<std::string, std::string> configSysValues(const fs::path& file, std::string* error) {
    LuaState lua;
    predefine(lua.L);
    std::map<std::string, std::string> out;
    if (std::string e = runFile(lua.L, file); !e.empty()) {
        *error = e;
        return out;
    }
    lua_getglobal(lua.L, "CFG");
    lua_pushnil(lua.L);
    while (lua_next(lua.L, -2)) {
        // The key is copied before converting, because lua_tolstring on a number key would change
        // it in place and break lua_next.
        lua_pushvalue(lua.L, -2);
        const std::string key = fieldText(lua.L, -1);
        lua_pop(lua.L, 1);
        out[key] = fieldText(lua.L, -1);
        lua_pop(lua.L, 1);
    }
    return out;
}

// Keys come back as "section/key"; keys before any section become "/key", a repeated key keeps its
// last value, and lines starting with ; or # are skipped.
std::map<std::string, std::string> iniKeys(const fs::path& file) {
    std::map<std::string, std::string> out;
    std::istringstream in(readFile(file));
    std::string line, section;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
            continue;
        }
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            out[section + "/" + trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

void JourneyTest::SetUp() {
    demo = std::make_unique<DemoCopy>();
    ASSERT_FALSE(demo->root.empty());
    standin = std::make_unique<Standin>(*demo);
    ASSERT_TRUE(standin->start()) << "the stand-in did not start";
    standin->plugDemoDevices();
}

// copies owns each Mervo through a unique_ptr, so the returned reference stays valid as more
// copies are added.
Mervo& JourneyTest::newMervo(const std::string& label) {
    copies.push_back(std::make_unique<Mervo>(*demo, label));
    return *copies.back();
}

// Failures are EXPECTs, so the copy is returned even when it did not come up; callers then assert
// m.running().
Mervo& JourneyTest::startMervo(const std::string& label) {
    Mervo& m = newMervo(label);
    EXPECT_TRUE(m.launch()) << label << " did not start";
    EXPECT_TRUE(m.waitReady()) << label << " did not come up; see " << demo->root;
    return m;
}

// Every .lua file under the configuration folder must load, and at least one must exist.
void expectFrameworkFilesLoad(const DemoCopy& demo) {
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(demo.config)) {
        if (!e.is_regular_file() || e.path().extension() != ".lua")
            continue;
        ++files;
        EXPECT_EQ(loadLikeFramework(e.path(), demo.config / "system"), "")
            << e.path().lexically_relative(demo.root) << " does not load in Lua";
    }
    EXPECT_GT(files, 0);
}

void JourneyTest::TearDown() {
    // Copies still running are ended: closed as a user does, else killed.
    for (auto& m : copies) {
        if (!m->running())
            continue;
        // A copy that still answers within 2 s is closed as a user would close it; kill is then
        // called in every case.
        if (m->probe("ping", 2000) == "ok")
            m->close(15000);
        m->kill();
    }
    if (standin)
        standin->stop();

    if (demo) {
        // Runs after every journey, so a step that left an unloadable Lua file fails its own test.
        expectFrameworkFilesLoad(*demo);
    }

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::ofstream report(kBuild / kLagReport, std::ios::app);
    for (auto& m : copies) {
        // Copies with no lag measured at all are left out of the report.
        if (m->startupLag.ms < 0 && m->runningLag.ms < 0 && m->shutdownLag.ms < 0)
            continue;
        const std::string line = std::string(info->name()) + "\t" + m->label() + "\tstart-up " +
                                 lagText(m->startupLag) + "\trunning " + lagText(m->runningLag) +
                                 "\tshutdown " + lagText(m->shutdownLag);
        report << line << "\n";
        // Goal: under 100 ms while running; measured and reported, never asserted.
        std::printf("[ GUI lag  ] %s\n", line.c_str());
    }
    // Mervo and Standin objects were built from *demo, so they go first; the DemoCopy destructor
    // then removes the folders.
    copies.clear();
    standin.reset();
    demo.reset();
}

} // namespace mervo::journey
