// Starts a program as a child process, as the tests that run our programs need it: from an
// argument list (no shell), in a given folder, with changes to this process's environment,
// standard input empty and its output in files.
#pragma once

#ifndef _WIN32

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h> // environ

namespace mervo::test {

struct ChildOutput {
    std::filesystem::path out;
    std::filesystem::path err; // empty: together with the standard output
    bool append = false;
};

// An empty value in `env` removes that variable. Returns the process id, or -1.
inline pid_t spawnChild(const std::vector<std::string>& args, const std::filesystem::path& folder,
                        const std::map<std::string, std::string>& env, const ChildOutput& output) {
    std::vector<std::string> owned = args;
    std::vector<char*> argv;
    for (auto& a : owned)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (!env.count(v.substr(0, v.find('='))))
            vars.push_back(v);
    }
    for (const auto& [name, value] : env)
        if (!value.empty())
            vars.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& v : vars)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    const int mode = O_WRONLY | O_CREAT | (output.append ? O_APPEND : O_TRUNC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.out.c_str(), mode, 0600);
    if (output.err.empty())
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, output.err.c_str(), mode, 0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

} // namespace mervo::test

#endif
