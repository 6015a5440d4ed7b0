#pragma once

// Runs the sim-standin program for an integration test: its own endpoint folder, so that
// parallel tests never meet, scenario commands, and waiting for lines in FSUIPC's log.

#include "util/text.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace mervo::test {

class StandinProcess {
public:
    struct Result {
        int code = -1;
        std::string output;
    };

    // `folder` is FSUIPC's folder; the endpoint lies in `endpointDir`.
    StandinProcess(std::filesystem::path folder, std::filesystem::path endpointDir)
        : folder_(std::move(folder)), endpoint_(std::move(endpointDir)) {}
    ~StandinProcess() { stop(); }
    StandinProcess(const StandinProcess&) = delete;
    StandinProcess& operator=(const StandinProcess&) = delete;

    static std::string binary() { return MERVO_BINARY_DIR "/sim-standin"; }
    const std::filesystem::path& endpoint() const { return endpoint_; }
    std::filesystem::path logFile(const char* name = "fsuipc6.log") const { return folder_ / name; }

    // Starts serving and waits until the endpoint answers (false after 30 s: the budgets here
    // only bound a failure, and a sanitizer build on a loaded machine is many times slower).
    bool start(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {binary(),         "run",        "--folder",
                                         folder_.string(), "--endpoint", endpoint_.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = spawn(args, nullptr);
        if (pid_ <= 0)
            return false;
        const auto socket = endpoint_ / (hasArg(extra, "--fs98") ? "FS98MAIN" : "UIPCMAIN");
        for (int i = 0; i < 3000; ++i) {
            if (connectable(socket) && connectable(endpoint_ / "standin-control"))
                return true;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Runs "sim-standin COMMAND ARGS..." against this stand-in.
    Result control(std::vector<std::string> words) const {
        std::vector<std::string> args = {binary(), "--endpoint", endpoint_.string()};
        args.insert(args.end(), words.begin(), words.end());
        Result r;
        int fds[2];
        if (::pipe(fds) != 0)
            return r;
        const pid_t pid = spawn(args, fds);
        ::close(fds[1]);
        char buf[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
            r.output.append(buf, static_cast<size_t>(n));
        ::close(fds[0]);
        int status = 0;
        if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            r.code = WEXITSTATUS(status);
        return r;
    }

    std::string log() const { return text::readFileBytes(logFile()).value_or(std::string()); }

    // Waits up to `ms` for the log to contain `needle`.
    bool waitForLog(const std::string& needle, int ms = 30000) const {
        for (int waited = 0; waited <= ms; waited += 10) {
            if (log().find(needle) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // Ends the stand-in ("stop", then a signal if it does not go).
    void stop() {
        if (pid_ <= 0)
            return;
        control({"stop"});
        for (int i = 0; i < 300; ++i) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    bool running() const { return pid_ > 0; }

private:
    static bool hasArg(const std::vector<std::string>& args, const char* a) {
        for (const auto& s : args)
            if (s == a)
                return true;
        return false;
    }

    static bool connectable(const std::filesystem::path& path) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string s = path.string();
        if (s.size() >= sizeof addr.sun_path)
            return false;
        std::copy(s.begin(), s.end(), addr.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        return ok;
    }

    // Starts a process from an argument list (no shell); with `out`, its output goes there.
    static pid_t spawn(const std::vector<std::string>& args, int out[2]) {
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (out) {
            posix_spawn_file_actions_adddup2(&actions, out[1], 1);
            posix_spawn_file_actions_adddup2(&actions, out[1], 2);
            posix_spawn_file_actions_addclose(&actions, out[0]);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        }
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    std::filesystem::path folder_;
    std::filesystem::path endpoint_;
    pid_t pid_ = -1;
};

} // namespace mervo::test
