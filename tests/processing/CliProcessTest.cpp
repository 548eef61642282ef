// orvane-cli process, run as a program: output files, exit status, options taken
// from a settings file.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/InterruptedRun.h"
#include "support/RawBuilder.h"
#include "util/DateTimeUtils.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"

namespace fs = std::filesystem;

namespace {

// Drives the built command-line program through a shell or an interrupt helper and checks what it
// leaves behind. Each test prepares a private folder with a recording and, where needed, settings
// and format files, starts the program on it, then compares exit status, error text and output
// files. Expected outputs come from golden files or from a second run with the format given
// explicitly. The statuses pinned here are 0 for success, 1 for failed processing, 2 for usage or
// file errors and 130 for an interrupted run.
struct TCliRun {
    int Status = -1;
    std::string Err;
};

// Each test works under its own FDir, created before the body and deleted afterwards, so files
// from one test never reach another.
class CliProcess : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart, and the test name
        // separates tests inside one program.
        FDir = fs::temp_directory_path() /
               ("orvane-cli-process-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process id can be reused, so a folder left by an earlier run that ended before
        // TearDown is cleared first.
        fs::remove_all(FDir);
        fs::create_directories(FDir / "home");
    }
    void TearDown() override { fs::remove_all(FDir); }

    // Pastes args unchanged into a shell command, so callers must put single quotes around paths.
    // Standard output is discarded; standard error goes through a file into Err, which the tests
    // print when a status is wrong.
    TCliRun Run(const std::string& args) {
        std::string errFile = (FDir / "stderr.txt").string();
        std::string cmd = "ORVANE_HOME='" + (FDir / "home").string() + "' '" +
                          std::string(ORVANE_BIN_DIR) + "/orvane-cli' process " + args +
                          " >/dev/null 2>'" + errFile + "'";
        TCliRun r;
        int raw = std::system(cmd.c_str());
        // system() returns a wait status, not an exit code. Anything but a normal exit becomes -1,
        // which matches no status the tests expect.
        r.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        TryReadFileText(errFile, r.Err);
        return r;
    }
    static fs::path Golden(const std::string& name) {
        return fs::path(ORVANE_TEST_DATA) / "processing" / "golden" / name;
    }
    fs::path FDir;
};

TEST_F(CliProcess, WritesTheTextsOfAGoldenRecording) {
    const fs::path g = Golden("double_accum_strobe4_csv2");
    TCliRun r = Run("'" + (g / "input.raw").string() + "' --out-dir '" + (FDir / "out").string() +
                    "' --name site1 --format '" + (g / "format.sff").string() + "' --settings '" +
                    (g / "case.ini").string() + "' --file-age 2024-03-10T08:00:00");
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(ReadFileText(FDir / "out" / "site1.prn"), ReadFileText(g / "expected.prn"));
    EXPECT_EQ(ReadFileText(FDir / "out" / "site1.csv"), ReadFileText(g / "expected.csv"));
    // The outputs must be exactly those wanted: a .min or .tbz file beside the two texts is also a
    // failure.
    EXPECT_FALSE(fs::exists(FDir / "out" / "site1.min"));
    EXPECT_FALSE(fs::exists(FDir / "out" / "site1.tbz"));
}

TEST_F(CliProcess, SettingsChooseTheDefaultFormatAndTimeZero) {
    const fs::path g = Golden("single_precision_notgraph");
    // A project folder whose settings name the default 8-channel format.
    fs::create_directories(FDir / "project" / "FMT");
    // No --format is passed below, so the PRN can match the golden one only if this file is found
    // through the folder of project.ini.
    fs::copy_file(g / "format.sff", FDir / "project" / "FMT" / "default8Ch.sff");
    WriteFileAtomic(FDir / "project" / "project.ini",
                    "[Data Processing]\r\nStart Readings at Time Zero=1\r\n");
    TCliRun r = Run("'" + (g / "input.raw").string() + "' --out-dir '" + (FDir / "out").string() +
                    "' --settings '" + (FDir / "project" / "project.ini").string() +
                    "' --file-age 2024-03-10T08:00:00");
    EXPECT_EQ(r.Status, 0) << r.Err;
    // Without --name, the outputs take the recording's own name: input.raw gives input.prn.
    EXPECT_EQ(ReadFileText(FDir / "out" / "input.prn"), ReadFileText(g / "expected.prn"));
    EXPECT_EQ(ReadFileText(FDir / "out" / "input.tbz"), ReadFileText(g / "expected.tbz"));
}

// Without --format, the settings choose the format as a site visit does: a format
// named after the logger's description first, the multiplexed default only when
// its file exists or the recording has exception banks.
TEST_F(CliProcess, DefaultFormatIsTheOneASiteVisitChooses) {
    // Formats told apart by their slope: the PRN shows which one was used.
    auto format = [&](const std::string& name, int slope) {
        // With C0 zero, C1 alone scales the reading: 0.5 V becomes 5 with slope 10 and 50 with
        // slope 100.
        WriteFileAtomic(FDir / "project" / "FMT" / name,
                        "[Sensor 1]\r\nName=STAGE\r\nEngUnit=m\r\n\r\n[Sensor 1 Curve Fit]\r\nC0=0\r\nC1=" +
                            std::to_string(slope) + "\r\n");
    };
    auto recording = [&](const std::string& description, int readingsPerWakeup) {
        TDecodedLoggerHeader h = MakeTestLoggerHeader(TTestLoggerType::KB16);
        h.UnitDescription = description;
        h.AnalogsEnabled = true;
        h.AnalogActive[1] = true;
        h.ReadingsPerWakeup = readingsPerWakeup;
        TRawBuilder raw(h);
        // Twenty records rising from 0.50 to 0.69 V, so no reading is zero, where every slope
        // would print the same value.
        raw.TimedRecording(EncodeDate(2024, 3, 1), 20, [](int i, TDateTime) {
            TRawRecordValues v;
            v.AnalogVolts[1] = 0.5 + 0.01 * i;
            return v;
        });
        raw.WriteFile(FDir / "input.raw");
    };
    const struct {
        const char* Name;
        std::function<void()> Setup;
        std::string Chosen, Before;  // files in the project's FMT folder; "" = volts
    } cases[] = {
        {"a format named after the logger",
         [&] { recording("WEIR", 1); format("default8Ch.sff", 10); format("WEIR.sff", 100); },
         "WEIR.sff", "default8Ch.sff"},
        {"two readings per wake-up, no multiplexed default file",
         [&] { recording("NORTH", 2); format("default8Ch.sff", 10); },
         "default8Ch.sff", ""},
        {"exception banks without an exception source",
         [&] {
             fs::copy_file(Golden("no_exception_source_48h") / "input.raw", FDir / "input.raw");
             format("default8Ch.sff", 10);
             format("default16Ch.sff", 1000);
         },
         "default16Ch.sff", "default8Ch.sff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Formats of the previous case must go, or a leftover such as WEIR.sff could still be
        // chosen.
        fs::remove_all(FDir / "project");
        // copy_file fails when its target exists, so the case that copies a golden recording needs
        // this name free.
        fs::remove(FDir / "input.raw");
        fs::create_directories(FDir / "project" / "FMT");
        WriteFileAtomic(FDir / "project" / "project.ini", "[Data Processing]\r\n");
        c.Setup();
        const std::string common = "'" + (FDir / "input.raw").string() + "' --file-age 2024-03-10T08:00:00";
        // Gives the reference PRN: the same recording without --settings, with the format named
        // outright. An empty name passes no format at all, which leaves the values in volts.
        auto prn = [&](const std::string& out, const std::string& formatFile) {
            std::string args = common + " --out-dir '" + (FDir / out).string() + "'";
            if (!formatFile.empty())
                args += " --format '" + (FDir / "project" / "FMT" / formatFile).string() + "'";
            const TCliRun r = Run(args);
            EXPECT_EQ(r.Status, 0) << r.Err;
            return ReadFileText(FDir / out / "input.prn");
        };
        TCliRun r = Run(common + " --out-dir '" + (FDir / "chosen").string() + "' --settings '" +
                        (FDir / "project" / "project.ini").string() + "'");
        EXPECT_EQ(r.Status, 0) << r.Err;
        const std::string chosen = ReadFileText(FDir / "chosen" / "input.prn");
        EXPECT_EQ(chosen, prn("expected", c.Chosen));
        // Shows that the two formats really give different texts; without this, the equality above
        // could hold whichever one was chosen.
        EXPECT_NE(chosen, prn("before", c.Before));
    }
}

TEST_F(CliProcess, FailedProcessingStillWritesWhatWasMade) {
    // A recording whose start marker has month 13.
    std::string header(320, '0');
    header.replace(32, 2, "01");  // analogs enabled
    header.replace(54, 2, "01");  // channel 1 active
    WriteFileAtomic(FDir / "bad.raw", header + "\r\n8D81808080FFFF\r\n");
    TCliRun r = Run("'" + (FDir / "bad.raw").string() + "' --out-dir '" +
                    (FDir / "out").string() + "' --file-age 2024-03-10T08:00:00");
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("Bad start date"), std::string::npos) << r.Err;
    // Nine lines are the PRN header alone: the file is still written, but no record follows the
    // bad marker.
    EXPECT_EQ(SplitLines(ReadFileText(FDir / "out" / "bad.prn")).size(), 9u);
}

// Names in `dir` that start with a dot: the temporaries of a write.
std::vector<std::string> HiddenFiles(const fs::path& dir) {
    std::vector<std::string> hidden;
    // With an error code, a folder that cannot be opened counts as having no hidden files instead
    // of throwing.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().rfind('.', 0) == 0) hidden.push_back(e.path().filename().string());
    return hidden;
}

TEST_F(CliProcess, CtrlCWhileWritingLeavesNoTemporaryAndNoMixOfRuns) {
    // Eight channels, a quarter of a million records: output files of many megabytes.
    TDecodedLoggerHeader h = MakeTestLoggerHeader(TTestLoggerType::KB16);
    h.AnalogsEnabled = true;
    for (int c = 1; c <= 8; ++c) h.AnalogActive[c] = true;
    TRawBuilder raw(h);
    raw.TimedRecording(EncodeDate(2024, 3, 1), 250000, [](int i, TDateTime) {
        TRawRecordValues v;
        for (int c = 1; c <= 8; ++c) v.AnalogVolts[c] = 0.2 * c + 0.001 * (i % 100);
        return v;
    });
    raw.WriteFile(FDir / "big.raw");
    const fs::path out = FDir / "out";
    // The folder is made beforehand so that the condition polled below can watch it from the
    // start.
    fs::create_directories(out);

    // Ctrl-C as soon as the first output is being written.
    const TInterruptedRun r = RunAndInterruptWhen(
        {std::string(ORVANE_BIN_DIR) + "/orvane-cli", "process", (FDir / "big.raw").string(), "--out-dir",
         out.string(), "--file-age", "2024-03-10T08:00:00"},
        {"ORVANE_HOME=" + (FDir / "home").string()}, [&] { return !HiddenFiles(out).empty(); });
    // If the program finished before a temporary was seen, no interrupt was sent and the checks
    // below would prove nothing.
    ASSERT_TRUE(r.Interrupted) << "no output was written";
    const int status = r.Status;
    // Here Status is the raw wait status, unlike in TCliRun. The program must catch the interrupt
    // and exit by itself, since dying from the signal would skip its cleanup.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_TRUE(HiddenFiles(out).empty()) << HiddenFiles(out).front();
    // Either cancelled with nothing written, or already done with everything.
    if (WEXITSTATUS(status) == 130) {
        // 130 is 128 plus 2, the number of SIGINT. Neither text may exist then, as one without the
        // other would be half a run.
        EXPECT_FALSE(fs::exists(out / "big.prn"));
        EXPECT_FALSE(fs::exists(out / "big.csv"));
    } else {
        // The interrupt may also arrive too late to cancel anything; the run then has to count as
        // a full success.
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_TRUE(fs::exists(out / "big.csv"));
    }
}

TEST_F(CliProcess, UsageAndFileErrorsAreOneLine) {
    const std::string raw = "'" + (Golden("strobe1_summaries") / "input.raw").string() + "'";
    const std::string out = " --out-dir '" + (FDir / "out").string() + "'";
    // Each entry holds a single mistake, so status 2 can be put down to that one.
    const std::string cases[] = {
        raw,                                             // no --out-dir
        out,                                             // no RAW file
        raw + out + " --bogus",                          // unknown option
        raw + out + " --file-age yesterday",             // bad date
        "'" + (FDir / "none.raw").string() + "'" + out,  // missing RAW file
        raw + out + " --format '" + (FDir / "none.sff").string() + "'",
        raw + out + " --units '" + (FDir / "none.xml").string() + "'",
    };
    for (const std::string& args : cases) {
        TCliRun r = Run(args);
        EXPECT_EQ(r.Status, 2) << args;
        // The message has to fit on one line, with no usage text printed after it.
        EXPECT_EQ(SplitLines(r.Err).size(), 1u) << args << "\n" << r.Err;
    }
    // Asking for help is not a usage error, although neither a recording nor --out-dir is given.
    EXPECT_EQ(Run("--help").Status, 0);
}

}  // namespace
