// The mervo program itself, run as a process: its command line, and a second copy meeting a
// running one.
#ifndef _WIN32
#include "support/child_process.h"
#include "support/standin_process.h"
#include "support/temp_dir.h"
#include "util/text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace mervo;
namespace fs = std::filesystem;

namespace {

// MERVO_BINARY_DIR is given at build time; every test is skipped when no binary exists at this
// path.
const fs::path kMervo = fs::path(MERVO_BINARY_DIR) / "mervo";

class Program {
public:
    Program(std::vector<std::string> args, const fs::path& folder,
            const std::map<std::string, std::string>& env, const fs::path& outputs) {
        // The program path becomes argv[0], ahead of the caller's arguments.
        args.insert(args.begin(), kMervo.string());
        out_ = outputs.string() + ".out";
        err_ = outputs.string() + ".err";
        // A negative result from spawnChild becomes 0, so wait returns -1 at once and the
        // destructor has nothing to kill.
        pid_ = std::max<pid_t>(test::spawnChild(args, folder, env, {out_, err_}), 0);
    }
    ~Program() {
        // Kills a child still running at the end of a test and reaps it, so no process or zombie
        // outlives the test.
        if (pid_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // The exit code, or -1 when it did not end within `ms` (it is then killed).
    int wait(int ms = 20000) {
        // Polls every 10 ms; because the check is waited <= ms, wait(0) still polls once, which
        // the last test uses to see that the first copy is still running.
        for (int waited = 0; pid_ && waited <= ms; waited += 10) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = 0;
                // A normal exit gives its code; a signal gives 128 plus its number, so SIGKILL
                // yields 137. Clearing pid_ keeps the destructor from killing a reaped process.
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }
    pid_t pid() const { return pid_; }
    // A missing output file reads as "".
    std::string out() const { return text::readFileBytes(out_).value_or(""); }
    std::string err() const { return text::readFileBytes(err_).value_or(""); }

private:
    pid_t pid_ = 0;
    std::string out_, err_;
};

bool contains(const std::string& hay, const std::string& needle) {
    return hay.find(needle) != std::string::npos;
}

size_t count(const std::string& hay, const std::string& needle) {
    size_t n = 0;
    // The search restarts one character after each match, so overlapping matches count: "aa"
    // occurs twice in "aaa".
    for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1))
        ++n;
    return n;
}

bool waitFor(const std::function<bool()>& done, int ms) {
    // Same 10 ms polling as Program::wait; true as soon as done() holds, false after about ms
    // milliseconds.
    for (int waited = 0; waited <= ms; waited += 10) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp means the test body does not run at all.
        if (!fs::exists(kMervo))
            GTEST_SKIP() << "mervo not built";
    }
    test::TempDir dir;
    // No display at all: a tool or the help must never need one.
    std::map<std::string, std::string> noDisplay{
        {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}};
};

} // namespace

// --help must exit 0 with no display set, and must list every option and the FILE.lua form.
TEST_F(ProgramTest, HelpListsEveryOptionWithoutADisplay) {
    Program p({"--help"}, dir.path(), noDisplay, dir / "help");
    ASSERT_EQ(p.wait(), 0) << p.err();
    const std::string out = p.out();
    for (const char* option :
         {"--version", "--check-install", "--send TEXT", "--console FILE", "--follow",
          "--hide TEXT", "--show TEXT", "--no-colour", "--hid-list", "--list-functions MODULE",
          "--screenshot FILE", "--screenshot-delay MS", "--quit-after MS", "-h, --help",
          "FILE.lua"})
        EXPECT_TRUE(contains(out, option)) << option << "\n" << out;
}

TEST_F(ProgramTest, BadCommandLinesEndWithAnErrorAndTheUsage) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "Unknown option 'bogus'."},
        {{"x.lua", "--bogus"}, "Unknown option 'bogus'."},
        {{"--send"}, "Missing value after '--send'."},
        {{"--console", "--follow"}, "Missing value after '--console'."},
        {{"--list-functions"}, "Missing value after '--list-functions'."},
        {{"--screenshot-delay", "soon"}, "--screenshot-delay needs a number of milliseconds"},
        {{"--version", "--hid-list"}, "Use one tool at a time: --version and --hid-list."},
        {{"--follow"}, "--follow belongs to --console."},
        {{"--send", "RS:", "--quit-after", "5"}, "--quit-after is an option of the GUI"},
        {{"--send", "RS:", "x.lua"}, "Unexpected argument 'x.lua' for --send."},
        {{"--send", "a", "--send", "b"}, "--send is given more than once."},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " ... " + c.error);
        // Each case writes its own output files, numbered by n, so one case cannot read another's
        // output.
        Program p(c.args, dir.path(), noDisplay, dir / ("bad" + std::to_string(n++)));
        // Exit code 2 marks a command-line error; the message goes to stderr together with the
        // usage, and stdout stays empty.
        EXPECT_EQ(p.wait(), 2);
        EXPECT_TRUE(contains(p.err(), std::string("mervo: ") + c.error)) << p.err();
        EXPECT_TRUE(contains(p.err(), "Usage: mervo")) << p.err();
        EXPECT_EQ(p.out(), "");
    }
    // No mervo2.log in the folder shows that none of the bad command lines started the GUI.
    EXPECT_FALSE(fs::exists(dir / "mervo2.log")) << "no GUI started";
}

TEST_F(ProgramTest, ToolsRunWithoutADisplay) {
    Program version({"--version"}, dir.path(), noDisplay, dir / "version");
    EXPECT_EQ(version.wait(), 0);
    EXPECT_TRUE(contains(version.out(), ".")) << version.out();
    // The tool's own option reaches it: nothing to follow, and the file is missing.
    Program console({"--console", (dir / "none.log").string(), "--no-color"}, dir.path(), noDisplay,
                    dir / "console");
    EXPECT_EQ(console.wait(), 1);
    EXPECT_TRUE(contains(console.err(), "cannot open")) << console.err();
}

// A tool that meets a failure it does not expect (here no usable temporary folder for the
// package) ends with a message and exit 1, not an abort.
TEST_F(ProgramTest, AToolsFailureEndsWithAMessage) {
    const fs::path zip = dir / "module.zip";
    // A file holding only a zip signature, with TMPDIR pointing at a folder that does not exist.
    std::ofstream(zip, std::ios::binary) << std::string("PK\x03\x04", 4);
    auto env = noDisplay;
    env["TMPDIR"] = (dir / "missing").string();
    Program p({"--import-module", zip.string()}, dir.path(), env, dir / "import");
    EXPECT_EQ(p.wait(), 1) << p.err();
    EXPECT_TRUE(contains(p.err(), "mervo: ")) << p.err();
}

// The first copy's GUI thread sleeps through the framework restart at start-up while a second
// copy hands over: the hand-over is answered at once, the first copy's log and socket stay.
// A first copy that answers nothing at all (stopped) is not replaced either.
TEST_F(ProgramTest, SecondCopyNeverReplacesARunningOne) {
    if (!fs::exists(test::StandinProcess::binary()))
        GTEST_SKIP() << "sim-standin not built";
    // The demo tree is copied so that the log written into Modules stays inside the temporary
    // folder.
    fs::copy(fs::path(MERVO_SHARE_DIR) / "demo", dir / "demo", fs::copy_options::recursive);
    const fs::path modules = dir / "demo" / "Prepar3D v5" / "Modules";
    const fs::path socket = dir / "instance";
    // Both copies share one instance socket and one endpoint; the offscreen platform lets the GUI
    // run without a display.
    const std::map<std::string, std::string> env{{"MERVO_INSTANCE_SOCKET", socket.string()},
                                                 {"MERVO_FSUIPC_ENDPOINT", (dir / "ep").string()},
                                                 {"QT_QPA_PLATFORM", "offscreen"}};
    test::StandinProcess standin(modules, dir / "ep");
    ASSERT_TRUE(standin.start());
    auto log = [&] { return text::readFileBytes(modules / "mervo2.log").value_or(""); };

    Program first({"--quit-after", "60000"}, modules, env, dir / "first");
    // The second copy starts only after the first has logged the restart's start, so the hand-over
    // meets it in the middle of the restart.
    ASSERT_TRUE(waitFor([&] { return contains(log(), "Restarting LUA Engine..."); }, 30000))
        << log();
    Program second({"x.lua"}, modules, env, dir / "second");
    EXPECT_EQ(second.wait(10000), 0) << second.err();
    const std::string during = log();
    EXPECT_FALSE(contains(during, "LUA Engine Restarted..."))
        << "the first copy's GUI thread was still in the restart";
    EXPECT_TRUE(contains(during, "Restarting LUA Engine...")) << "log re-created: " << during;
    // A single "MERVO Version " line shows that the first copy's log was not started again.
    EXPECT_EQ(count(during, "MERVO Version "), 1u) << during;
    EXPECT_TRUE(contains(during, "MERVO already running - application terminating")) << during;
    EXPECT_TRUE(fs::exists(socket));

    ASSERT_TRUE(waitFor([&] { return contains(log(), "LUA Engine Restarted..."); }, 10000));
    ::kill(first.pid(), SIGSTOP);
    Program third({}, modules, env, dir / "third");
    EXPECT_EQ(third.wait(30000), 1) << third.err();
    ::kill(first.pid(), SIGCONT);
    const std::string after = log();
    EXPECT_TRUE(contains(after, "LUA Engine Restarted...")) << "log re-created: " << after;
    EXPECT_EQ(count(after, "MERVO Version "), 1u) << after;
    EXPECT_TRUE(contains(after, "MERVO already running but not answering")) << after;
    EXPECT_TRUE(fs::exists(socket));
    // -1 from wait(0) means the first copy has not exited; the destructor kills it when the test
    // ends.
    EXPECT_EQ(first.wait(0), -1) << "the first copy still runs";
}
#endif
