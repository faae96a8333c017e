#pragma once

// Starts a program for a benchmark (posix_spawn, no shell): argv from `command`, the
// environment this process has plus `extraEnvironment` (entries "NAME=value", which win).

#include <spawn.h>
#include <string>
#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h> // environ (g++ defines _GNU_SOURCE)
#include <vector>

inline pid_t Spawn(const std::vector<std::string>& command,
                   const std::vector<std::string>& extraEnvironment,
                   const posix_spawn_file_actions_t* actions = nullptr)
{
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment(extraEnvironment);
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (const std::string& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawn(&child, argv[0], actions, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return child;
}

// Ends a program Spawn started (SIGTERM) and waits for it; nothing for a pid <= 0.
inline void End(pid_t child)
{
    if (child <= 0)
        return;
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
}
