// orvane-cli preset, jumpstart and set-clock against vestrel-sim on a
// pseudo-terminal: the counters and configuration read back, the clock's
// restart, and the refusals that write nothing.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "CliProcess.h"
#include "support/QtApplication.h"
#include "util/FileUtils.h"

namespace {

// These tests check that a command which writes to a logger changes what it was asked to change,
// and that a refused one leaves the logger alone. Logger supplies the simulator's arguments, Run
// adds the common settings file to each command, and Status reads the result back as JSON. The
// checks compare that state with an earlier reading or with the values Logger set, so those values
// and the expectations have to be changed together.
const std::string Settings = std::string(ORVANE_TEST_DATA) + "/cli/quick-links.ini";
// The closing slash belongs to the value, as the tests append bare file names to it.
const std::string Data = std::string(ORVANE_TEST_DATA) + "/operations/";

// Logger only builds a list and starts nothing, so a test can still add arguments before it
// creates the simulator.
class CliPreset : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }
    TScratch Scratch;

    // A KB16 counting on accumulators 1-5 and a strobe count of `strobeBytes`.
    std::vector<std::string> Logger(const std::string& strobeBytes = "4") {
        // Later checks rely on unit 7, the name OLD NAME and the 600-second rate. Accumulators 6
        // to 8 are left out because a long strobe count is carried in them.
        return {"--set", "Model=KB16",  "--set", "Days=1",        "--set", "Rate=600",
                "--set", "Unit=7",      "--set", "Description=OLD NAME", "--set", "Accumulators=1,2,3,4,5",
                "--set", "Strobe=" + strobeBytes, "--set", "SpanZero=0102030405060708090A0B0C0D0E0F10", "--pty"};
    }
    TCliResult Run(std::vector<std::string> args) {
        args.push_back("--settings");
        args.push_back(Settings);
        return RunCli(Scratch, args);
    }
    QJsonObject Status(const std::string& address) {
        TCliResult r = Run({"status", address, "--json"});
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        return QJsonDocument::fromJson(QByteArray::fromStdString(r.Out)).object();
    }
};

TEST_F(CliPreset, AccumulatorsThenStrobeReadBack) {
    TSimProcess sim(Scratch, Logger());
    ASSERT_TRUE(sim.Ready());
    const std::string address = sim.Endpoint("PTY");
    // The last preset uses the joined form, in which only the first equals sign ends the option
    // name and 5=42 remains as its value.
    TCliResult r = Run({"preset", address, "--accumulator", "1=0", "--accumulator", "3=99", "--accumulator=5=42"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // Accumulators 2 and 4 were not preset, so only their labels are matched and their counts are
    // left open.
    EXPECT_NE(r.Out.find("Accumulator 1: 0\nAccumulator 2: "), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("Accumulator 3: 99\nAccumulator 4: "), std::string::npos) << r.Out;
    EXPECT_NE(r.Out.find("Accumulator 5: 42\n"), std::string::npos) << r.Out;
    EXPECT_NE(r.Err.find("Accumulator preset complete."), std::string::npos) << r.Err;

    // The count is stored as pairs of decimal digits, the lowest pair in the strobe's own reading
    // and the higher ones in accumulators 8, 7 and 6. For example, 1234567 splits into 1, 23, 45
    // and 67, and 100 into 1 and 0. A negative value is stored as 0.
    const struct {
        const char* Value;
        const char* Shown;
        int A6, A7, A8, Strobe;
    } cases[] = {
        {"0", "0", 0, 0, 0, 0},
        {"99", "99", 0, 0, 0, 99},
        {"100", "100", 0, 0, 1, 0},
        {"123456", "123456", 0, 12, 34, 56},
        {"1234567", "1234567", 1, 23, 45, 67},
        {"-7", "0", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        // The strobe is given first and an accumulator second, yet the strobe has to be reported
        // last, and both must take effect in one run.
        r = Run({"preset", address, "--strobe", c.Value, "--accumulator", "2=17"});
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.LastLine(), std::string("Strobe: ") + c.Shown) << r.Out;
        EXPECT_NE(r.Out.find("Accumulator 2: 17\n"), std::string::npos) << r.Out;
        const QJsonObject o = Status(address);
        const QJsonArray accum = o["AccumReading"].toArray();
        // The array counts from 0, so index 5 is accumulator 6, and index 2 below is accumulator
        // 3, preset to 99 at the start.
        EXPECT_EQ(accum[5].toInt(), c.A6);
        EXPECT_EQ(accum[6].toInt(), c.A7);
        EXPECT_EQ(accum[7].toInt(), c.A8);
        EXPECT_EQ(o["StrobeAccumReading"].toInt(), c.Strobe);
        EXPECT_EQ(accum[2].toInt(), 99);  // an earlier preset stays
    }
}

TEST_F(CliPreset, RefusalsWriteNothing) {
    // The counters move on at each recording: the logger's clock starts on one, a
    // whole interval (600 s) from the next, so that only a write could change them.
    std::vector<std::string> logger = Logger("2");
    logger.insert(logger.end(), {"--set", "Clock=2024-03-10 12:00:00"});
    TSimProcess sim(Scratch, logger);
    ASSERT_TRUE(sim.Ready());
    const std::string address = sim.Endpoint("PTY");
    const QJsonObject before = Status(address);
    // In the first case 1=5 is valid on its own but must not be written either, because its
    // companion is out of range. 100000000 is too large for any logger and exits with 2, while
    // 10000 is only too large for the four digits of a two-byte count and exits with 1.
    const struct {
        std::vector<std::string> Args;
        int Exit;
        const char* Reason;
    } cases[] = {
        {{"--accumulator", "1=5", "--accumulator", "2=150"}, 2, "Accumulator values must be from 0-99."},
        {{"--accumulator", "4=-1"}, 2, "Accumulator values must be from 0-99."},
        {{"--accumulator", "6=1"}, 2, "not accumulator 6"},
        {{"--accumulator", "1"}, 2, "--accumulator takes K=V"},
        {{"--strobe", "100000000"}, 2, "from 0 to 99999999, not 100000000"},
        {{"--strobe", "12x"}, 2, "--strobe takes a whole number"},
        {{}, 2, "nothing to preset"},
        // This logger keeps a two-byte count.
        {{"--strobe", "10000"}, 1, "from 0 to 9999, not 10000"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"preset", address};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        SCOPED_TRACE(c.Reason);
        TCliResult r = Run(args);
        EXPECT_EQ(r.ExitCode, c.Exit) << r.Err;
        EXPECT_NE(r.Err.find(c.Reason), std::string::npos) << r.Err;
        EXPECT_EQ(r.Out, "");
    }
    const QJsonObject after = Status(address);
    // The whole array is compared, so a change in any accumulator shows, not only in those named
    // in the cases.
    EXPECT_EQ(after["AccumReading"], before["AccumReading"]);
    EXPECT_EQ(after["StrobeAccumReading"], before["StrobeAccumReading"]);
}

TEST_F(CliPreset, SetClockRestartsTheLogger) {
    TSimProcess sim(Scratch, Logger());
    ASSERT_TRUE(sim.Ready());
    const std::string address = sim.Endpoint("PTY");
    const int recorded = Status(address)["MemStopPointer"].toInt();
    ASSERT_GT(recorded, 1000);  // a day recorded
    // The restart reinitializes the memory: without --yes nothing is sent.
    TCliResult r = Run({"set-clock", address, "--utc"});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("--yes"), std::string::npos) << r.Err;
    // The pointer may have grown, since this logger's clock is not fixed and it can record between
    // the two readings. Only a fall would mean a restart.
    EXPECT_GE(Status(address)["MemStopPointer"].toInt(), recorded);

    r = Run({"set-clock", address, "--utc", "--yes"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const QDateTime reported = QDateTime::fromString(QString::fromStdString(r.LastLine()), Qt::ISODate);
    ASSERT_TRUE(reported.isValid()) << r.Out;
    QDateTime utcNow = QDateTime::currentDateTimeUtc();
    // This keeps the figures of the UTC time and only relabels them as local, which is how the
    // reported line without a zone is parsed. Otherwise the difference would include the zone's
    // offset, such as 3600 seconds one hour from UTC.
    utcNow.setTimeSpec(Qt::LocalTime);
    EXPECT_LT(std::abs(reported.secsTo(utcNow)), 30) << r.Out;
    EXPECT_LT(Status(address)["MemStopPointer"].toInt(), 200);  // restarted

    // --yes is given too, so the refusal can only be due to the two competing sources of the time.
    r = Run({"set-clock", address, "--utc", "--time", "2025-06-01T08:30:00", "--yes"});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("either --time or --utc"), std::string::npos) << r.Err;
}

TEST_F(CliPreset, JumpstartFromAConfigurationFile) {
    TSimProcess sim(Scratch, Logger());
    ASSERT_TRUE(sim.Ready());
    const std::string address = sim.Endpoint("PTY");
    const std::string dat = Data + "kb16-8-single-15min.dat";
    // Neither a unit nor a description is given, so the logger has to keep its own, 7 and OLD
    // NAME, while the rate changes from its 10 minutes to the file's 15.
    TCliResult r = Run({"jumpstart", address, "--config", dat});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find("Sample rate: 00:15:00"), std::string::npos) << r.Out;
    QJsonObject o = Status(address);
    EXPECT_EQ(o["UnitNumber"].toInt(), 7);
    EXPECT_EQ(o["UnitDescription"].toString().trimmed(), "OLD NAME");
    EXPECT_GT(o["MemStopPointer"].toInt(), 1000);  // no --reset-memory: the recording goes on

    // Unit 0 is a value in its own right here and must not be taken as "not given", which would
    // leave the 7 in place.
    r = Run({"jumpstart", address, "--config", dat, "--unit", "0", "--description", "WEIR", "--reset-memory"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    o = Status(address);
    EXPECT_EQ(o["UnitNumber"].toInt(), 0);
    EXPECT_EQ(o["UnitDescription"].toString().trimmed(), "WEIR");
    EXPECT_LT(o["MemStopPointer"].toInt(), 200);

    // --next-recording is accepted because this file starts the logger after a delay; with the
    // file used above it is refused, as the next test shows.
    r = Run({"jumpstart", address, "--config", Data + "kb16-start-after-delay.dat", "--next-recording", "23:45:00"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const QJsonObject clock = Status(address)["Clock"].toObject();
    EXPECT_EQ(clock["NextRecHour"].toInt(), 23);
    EXPECT_EQ(clock["NextRecMin"].toInt(), 45);
}

TEST_F(CliPreset, JumpstartRefusalsWriteNothing) {
    TSimProcess sim(Scratch, Logger());
    ASSERT_TRUE(sim.Ready());
    const std::string address = sim.Endpoint("PTY");
    const std::string dat = Data + "kb16-8-single-15min.dat";
    // 10:00:00 is a proper time, so that case fails only because of its configuration file, while
    // 25:00:00 fails on the time itself. A file that is not found exits with 1, but leaving out
    // the option exits with 2.
    const struct {
        std::vector<std::string> Args;
        int Exit;
        std::string Reason;
    } cases[] = {
        {{"--config", dat, "--unit", "256"}, 2, "The datalogger ID number must be from 1 and less that 255"},
        {{"--config", dat, "--next-recording", "10:00:00"}, 2, "does not start the logger after a delay"},
        {{"--config", Data + "kb16-start-after-delay.dat", "--next-recording", "25:00:00"}, 2,
         "not a time of day"},
        {{"--config", Data + "none.dat"}, 1, "none.dat: File not found"},
        {{}, 2, "no configuration file given"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"jumpstart", address};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        SCOPED_TRACE(c.Reason);
        TCliResult r = Run(args);
        EXPECT_EQ(r.ExitCode, c.Exit) << r.Err;
        EXPECT_NE(r.Err.find(c.Reason), std::string::npos) << r.Err;
    }
    const QJsonObject o = Status(address);
    // The configuration file would have set 15 minutes, so a value of 10 shows that no refused run
    // wrote it.
    EXPECT_EQ(o["SampleRate"].toObject()["Min"].toInt(), 10);  // still the simulator's own
    EXPECT_EQ(o["UnitNumber"].toInt(), 7);
}

}  // namespace
