#pragma once
// Starting outside programs. Programs always get their arguments as a list that
// reaches them verbatim: no shell ever sees them, so blanks, quotes, "$", ";" or
// "*" in an argument are just characters.

#include <cstdint>
#include <string>
#include <vector>

// The exit code a program gets when it is stopped for running past its time.
constexpr int RedirectedTimeOutExitCode = 1223;

struct TRedirectedRun {
    bool Started = false;   // false: StartError says why
    bool TimedOut = false;  // stopped after the wait ran out
    int ExitCode = -1;      // RedirectedTimeOutExitCode after a time-out
    int Signal = 0;         // the signal that ended the program, if any
    std::string Output;
    std::string Error;
    std::string StartError;
};

// Runs argv[0] (looked up on PATH when it has no "/") with argv[1..] as its
// arguments, `input` (when given) on its standard input, and its standard output
// and error collected. Waits at most waitMs milliseconds (negative: no limit);
// a program still running then is stopped together with the programs it
// started. The output read until then is kept.
TRedirectedRun RunRedirected(const std::vector<std::string>& argv, const std::string* input,
                             int64_t waitMs);

// The runner's classic form: true when the program started and ended within the
// wait.
bool Sto_RedirectedExecute(const std::vector<std::string>& argv, std::string& output,
                           std::string& error, int64_t wait, const std::string* input = nullptr);

// Starts programs without waiting for them.
class TProgramStarter {
public:
    virtual ~TProgramStarter() = default;
    // False (with the reason in `error`) when the program could not be started.
    virtual bool StartProgram(const std::vector<std::string>& argv, std::string* error) = 0;
};

// Starts the program as a process of its own (its own process group, standard
// input from /dev/null, output and error shared with ours) and collects its exit
// in the background.
class TSpawnProgramStarter : public TProgramStarter {
public:
    bool StartProgram(const std::vector<std::string>& argv, std::string* error) override;
};
