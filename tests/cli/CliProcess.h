#pragma once
// Running the built programs in tests: vestrel-sim as a child that is killed when
// the test ends, and orvane-cli with its output and exit status. Every child gets
// ORVANE_HOME pointing at the test's own scratch folder.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

struct TCliResult {
    int ExitCode = -1;
    std::string Out, Err;
    // The last non-empty line of standard output.
    std::string LastLine() const;
};

// A scratch folder (removed at the end) that is also the program folder.
class TScratch {
public:
    TScratch();
    ~TScratch();
    const fs::path& Path() const { return FPath; }
    fs::path operator/(const std::string& name) const { return FPath / name; }
    QProcessEnvironment Environment() const;

private:
    fs::path FPath;
};

// vestrel-sim with the given arguments; waits for the lines it prints when ready.
class TSimProcess {
public:
    TSimProcess(const TScratch& scratch, const std::vector<std::string>& args);
    ~TSimProcess();
    // "PTY /dev/pts/N" -> "/dev/pts/N"; "TCP 127.0.0.1:4001" -> "127.0.0.1:4001".
    std::string Endpoint(const std::string& kind) const;
    bool Ready() const { return FReady; }
    void Stop();

private:
    QProcess FProcess;
    std::vector<std::string> FLines;
    bool FReady = false;
};

TCliResult RunCli(const TScratch& scratch, const std::vector<std::string>& args, int timeoutMs = 60000);
// As RunCli, for any program (a copy of orvane-cli elsewhere), with `environment`
// ("NAME=value") added to the scratch folder's.
TCliResult RunProgram(const TScratch& scratch, const fs::path& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment = {});
// orvane-cli unable to write any file longer than `bytes` (a full disk): writes
// beyond it fail with EFBIG instead of ending the program.
TCliResult RunCliWithFileSizeLimit(const TScratch& scratch, const std::vector<std::string>& args, long bytes);
// Sends SIGINT to orvane-cli after `afterMs` and returns what it did.
TCliResult RunCliInterrupted(const TScratch& scratch, const std::vector<std::string>& args, int afterMs);
// Sends SIGINT to orvane-cli once its standard output holds `text` (or after
// `timeoutMs` without it) and returns what it did: for a cancel in the middle of
// work however slowly the machine runs.
TCliResult RunCliInterruptedOnceItPrints(const TScratch& scratch, const std::vector<std::string>& args,
                                         const std::string& text, int timeoutMs = 60000);
