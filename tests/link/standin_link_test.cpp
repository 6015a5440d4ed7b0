// The link against the stand-in running as its own process, as MERVO meets FSUIPC.
#ifndef _WIN32
#include "app/program_state.h"
#include "link/fpc_user.h"
#include "link/ipc_endpoint.h"
#include "link/sim_link.h"
#include "util/text.h"

#include "support/fake_clock.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// environ is declared by hand because POSIX does not make any header declare it. Each spawn below
// passes it on, so the child processes see the endpoint variable that SetUp exports.
extern char** environ;

using namespace mervo;
namespace fs = std::filesystem;

namespace {

const fs::path kStandin = fs::path(MERVO_BINARY_DIR) / "sim-standin";

class Standin {
public:
    Standin(const fs::path& folder, const fs::path& endpoint, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {kStandin.string(), "run",        "--folder",
                                         folder.string(),   "--endpoint", endpoint.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        // argv holds pointers into the strings of args, so args must stay alive and unchanged
        // until posix_spawn has returned; both live to the end of the constructor.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // A failed spawn leaves pid_ at zero. That skips the wait loop and makes running() false,
        // so the test's ASSERT stops there.
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            pid_ = 0;
        // Ready once its start-up is through (the socket alone may not be listening yet).
        const fs::path log = folder / "fsuipc6.log";
        auto ready = [&] {
            return text::readFileBytes(log).value_or("").find("Starting everything now") !=
                   std::string::npos;
        };
        for (int i = 0; i < 1500 && pid_ && !ready(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~Standin() { stop(); }
    // The zero check makes a second call do nothing, as when the destructor runs after an explicit
    // stop(). waitpid blocks until the child has exited, so nothing of it is left when the test
    // goes on.
    void stop() {
        if (!pid_)
            return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
    }
    bool running() const { return pid_ != 0; }

private:
    pid_t pid_ = 0;
};

// Runs one scenario command against the running stand-in and waits for it.
int standinCommand(std::vector<std::string> args) {
    // args is taken by value, so the executable path can be put in front as argv[0] without
    // touching the caller's list.
    args.insert(args.begin(), kStandin.string());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // -1 stands both for a failed spawn and for a child that did not exit normally, for instance
    // one ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the mervo program in `folder` and returns its exit code.
int runMervo(const fs::path& folder, std::vector<std::string> args) {
    args.insert(args.begin(), (fs::path(MERVO_BINARY_DIR) / "mervo").string());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The change of directory applies only to the child. The test process keeps its own working
    // directory.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // Standard output and error go to /dev/null, so the program's messages stay out of the test
    // output; only the exit code is checked.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The actions object can be destroyed right after the spawn, whatever its result, because the
    // child has already applied it.
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class StandinLinkTest : public ::testing::Test {
protected:
    // Each test gets a new endpoint path inside its own temporary folder, exported before any
    // transport is made. The command queue, link state and user connection are reset, so nothing
    // from an earlier test's connection carries over.
    void SetUp() override {
        if (!fs::exists(kStandin))
            GTEST_SKIP() << "sim-standin not built";
        endpoint = dir / "ep";
        setenv(IpcEndpointEnv, endpoint.c_str(), 1);
        initialiseProgramState(dir.path());
        commandQueue().clear();
        linkState() = {};
        fpcUser().close();
        // Installs the real inter-process transport, so the link talks to the spawned child and
        // not to whatever an earlier test left.
        fpcUser().setTransport(makePlatformIpcTransport());
    }
    void TearDown() override {
        LinkDisconnect();
        // Clearing the clock matters because a test's FakeClock lives on that test's stack and
        // must not stay installed after it returns.
        setLinkClock(nullptr);
        unsetenv(IpcEndpointEnv);
    }
    std::string fsuipcLog() const { return text::readFileBytes(dir / "fsuipc6.log").value_or(""); }
    // Counts overlapping hits, because each search restarts one character after the last hit: "aa"
    // in "aaa" counts 2.
    static size_t count(const std::string& hay, const std::string& needle) {
        size_t n = 0;
        for (size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1))
            ++n;
        return n;
    }

    test::TempDir dir;
    fs::path endpoint;
};

} // namespace

TEST_F(StandinLinkTest, LinkFollowsTheProcessAndSendDeliversCommands) {
    uint32_t r = 0;
    EXPECT_EQ(runSendCommand("DD:3"), 2) << "no FSUIPC yet";

    Standin standin(dir.path(), endpoint);
    ASSERT_TRUE(standin.running());
    EXPECT_EQ(runSendCommand("DD:3"), 0);
    EXPECT_NE(fsuipcLog().find("Command: DD:3"), std::string::npos) << fsuipcLog();

    ASSERT_TRUE(LinkPoll(r)) << r;
    // A stale module name is set first, so the poll after the aircraft load can be seen to clear
    // it.
    linkState().aircraftModuleName = "Old";
    ASSERT_EQ(standinCommand({"load-aircraft", "/sim/SimObjects/Airplanes/B737/b737.air"}), 0);
    ASSERT_TRUE(LinkPoll(r));
    EXPECT_EQ(linkState().aircraftPath, "/sim/SimObjects/Airplanes/B737/b737.air");
    EXPECT_EQ(linkState().aircraftModuleName, "");
    ASSERT_TRUE(QueryVersions(r));
    EXPECT_EQ(linkState().fsuipcVersionText, "6.0.9");
    EXPECT_TRUE(linkState().sim64);

    // "RS:" then the restart: the framework's start milestone shows a second time.
    QueueCommand("RS:");
    RestartFramework();
    const std::string log = fsuipcLog();
    EXPECT_NE(log.find("Command: RS:"), std::string::npos);
    EXPECT_EQ(count(log, "*** STARTING MERVO ***"), 2u) << log;
    EXPECT_NE(log.rfind("Ready to go, Captain!"), std::string::npos);

    // Once the child is gone, the next poll fails and clears the connected flag.
    standin.stop();
    EXPECT_FALSE(LinkPoll(r));
    EXPECT_FALSE(linkState().connected);
}

TEST_F(StandinLinkTest, SendReportsACommandNobodyTakes) {
    // With --no-framework the RS: command has no taker, and the send ends with code 3.
    Standin standin(dir.path(), endpoint, {"--no-framework"});
    ASSERT_TRUE(standin.running());
    test::FakeClock clock;
    setLinkClock(&clock); // the 5 s wait runs without waiting
    EXPECT_EQ(runSendCommand("RS:"), 3);
}

// The two scripting commands of the program itself, with their exit codes.
TEST_F(StandinLinkTest, ProgramCommandLine) {
    if (!fs::exists(fs::path(MERVO_BINARY_DIR) / "mervo"))
        GTEST_SKIP() << "mervo not built";
    fs::copy(fs::path(MERVO_SHARE_DIR) / "demo", dir / "demo", fs::copy_options::recursive);
    const fs::path modules = dir / "demo" / "Prepar3D v5" / "Modules";
    EXPECT_EQ(runMervo(modules, {"--check-install"}), 0);
    // Without the start script the install check answers 1.
    fs::remove(modules / "mervo.lua");
    EXPECT_EQ(runMervo(modules, {"--check-install"}), 1);

    EXPECT_EQ(runMervo(modules, {"--send", "DD:2"}), 2);
    Standin standin(modules, endpoint);
    ASSERT_TRUE(standin.running());
    EXPECT_EQ(runMervo(modules, {"--send", "DD:2"}), 0);
    EXPECT_NE(text::readFileBytes(modules / "fsuipc6.log").value_or("").find("Command: DD:2"),
              std::string::npos);
}

#endif
