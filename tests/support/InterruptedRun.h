#pragma once
// Runs a program and sends it SIGINT (Ctrl-C) the moment `ready` first answers
// true, for tests of what a cancel leaves behind.
//
//   TInterruptedRun r = RunAndInterruptWhen({cli, "process", ...}, {"ORVANE_HOME=/tmp/x"},
//                                           [&] { return !HiddenFiles(out).empty(); });
//   ASSERT_TRUE(r.Interrupted);
//   EXPECT_TRUE(WIFEXITED(r.Status));

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

struct TInterruptedRun {
    bool Started = false;
    bool Interrupted = false;  // SIGINT was sent while the program ran
    int Status = 0;            // as waitpid gives it
};

// `env` entries ("NAME=value") replace the test's own of the same name.
inline TInterruptedRun RunAndInterruptWhen(std::vector<std::string> args, std::vector<std::string> env,
                                           const std::function<bool()>& ready, int timeoutSeconds = 120) {
    TInterruptedRun r;
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const auto& mine : env) replaced |= entry.compare(0, mine.find('=') + 1, mine, 0, mine.find('=') + 1) == 0;
        if (!replaced) envp.push_back(*e);
    }
    for (auto& mine : env) envp.push_back(mine.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return r;
    r.Started = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (::waitpid(pid, &r.Status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &r.Status, 0);
            break;
        }
        if (!r.Interrupted && ready()) {
            ::kill(pid, SIGINT);
            r.Interrupted = true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return r;
}
