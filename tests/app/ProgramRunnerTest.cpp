// Outside programs get their arguments verbatim (no shell), their output and
// error are collected, their exit code kept, and a time limit stops them.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "interaction/CommandHistory.h"
#include "util/ProgramRunner.h"
#include "app/ScannerMessageSink.h"
#include "util/FileUtils.h"

namespace fs = std::filesystem;

TEST(ProgramRunner, ArgumentsArriveVerbatim) {
    const std::vector<std::string> args = {
        "a b", "$(touch /tmp/orvane-never)", "*", ";echo hi", "\"quoted\"", "'single'",
        "back\\slash", "", "tab\there", "|&<>"};
    std::vector<std::string> argv = {"printf", "[%s]\\n"};
    argv.insert(argv.end(), args.begin(), args.end());
    TRedirectedRun run = RunRedirected(argv, nullptr, 10000);
    ASSERT_TRUE(run.Started) << run.StartError;
    std::string expected;
    for (const std::string& a : args) expected += "[" + a + "]\n";
    EXPECT_EQ(run.Output, expected);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_FALSE(fs::exists("/tmp/orvane-never"));
}

TEST(ProgramRunner, OutputErrorInputAndExitCode) {
    // Output and error are kept apart, a failing exit code is still a finished run.
    std::string out, err;
    EXPECT_TRUE(Sto_RedirectedExecute({"sh", "-c", "echo out; echo err >&2; exit 3"}, out, err, 10000));
    EXPECT_EQ(out, "out\n");
    EXPECT_EQ(err, "err\n");
    TRedirectedRun run = RunRedirected({"sh", "-c", "exit 3"}, nullptr, 10000);
    EXPECT_EQ(run.ExitCode, 3);

    // Input larger than a pipe's buffer goes through while the output is read.
    std::string input;
    for (int i = 0; i < 20000; ++i) input += "line " + std::to_string(i) + "\n";
    run = RunRedirected({"cat"}, &input, 20000);
    EXPECT_EQ(run.Output, input);
    EXPECT_EQ(run.ExitCode, 0);

    // A program that stops reading early ends the writing, not our process.
    run = RunRedirected({"head", "-c", "5"}, &input, 20000);
    EXPECT_EQ(run.Output, "line ");
    EXPECT_FALSE(run.TimedOut);

    // Without input the program reads an empty standard input.
    run = RunRedirected({"cat"}, nullptr, 10000);
    EXPECT_EQ(run.Output, "");
    EXPECT_EQ(run.ExitCode, 0);
}

TEST(ProgramRunner, TimeLimitStopsTheProgramAndWhatItStarted) {
    std::string out, err;
    // The child leaves a grandchild holding the pipes; both are stopped.
    EXPECT_FALSE(Sto_RedirectedExecute({"sh", "-c", "echo started; sleep 30 & sleep 30"}, out,
                                       err, 300));
    EXPECT_EQ(out, "started\n");
    TRedirectedRun run = RunRedirected({"sleep", "30"}, nullptr, 100);
    EXPECT_TRUE(run.Started);
    EXPECT_TRUE(run.TimedOut);
    EXPECT_EQ(run.ExitCode, RedirectedTimeOutExitCode);
}

TEST(ProgramRunner, MissingProgramIsReported) {
    TRedirectedRun run = RunRedirected({"/nonexistent/orvane-tool", "x"}, nullptr, 1000);
    EXPECT_FALSE(run.Started);
    EXPECT_NE(run.StartError.find("/nonexistent/orvane-tool"), std::string::npos);
    EXPECT_FALSE(RunRedirected({}, nullptr, 1000).Started);
    std::string out, err;
    EXPECT_FALSE(Sto_RedirectedExecute({"/nonexistent/orvane-tool"}, out, err, 1000));
    EXPECT_NE(err.find("Cannot start"), std::string::npos);
}

TEST(ProgramRunner, NotificationProgramGetsItsThreeArguments) {
    fs::path dir = fs::temp_directory_path() / ("orvane-notify-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path script = dir / "notify update.sh";
    fs::path result = dir / "args.txt";
    WriteFileAtomic(script, "#!/bin/sh\nprintf '[%s]' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" '" +
                                result.string() + "'\n");
    fs::permissions(script, fs::perms::owner_all);

    TSpawnProgramStarter starter;
    TCommandHistory history([] { return 0.0; });
    ASSERT_TRUE(StartNotification(starter, history, script.string(), "My Project", "SCAN1",
                                  "scan error; rm -rf *.txt"));
    std::string text;
    for (int i = 0; i < 500 && !TryReadFileText(result, text); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(text, "[My Project][SCAN1][scan error; rm -rf *.txt]");

    EXPECT_FALSE(StartNotification(starter, history, (dir / "missing").string(), "P", "S", "x"));
    EXPECT_NE(history.Lines().back().find("Cannot start"), std::string::npos);
    EXPECT_FALSE(StartNotification(starter, history, "", "P", "S", "x"));
    fs::remove_all(dir);
}
