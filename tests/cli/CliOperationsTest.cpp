// orvane-cli's logger operations against vestrel-sim on a pseudo-terminal, one
// test per command: restart, aux-power, notepad, admin-notepad, sensors clear,
// ports --search, and the registered projects.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <QJsonDocument>
#include <QJsonObject>

#include "CliProcess.h"
#include "support/QtApplication.h"
#include "util/FileUtils.h"

namespace {

// Every test here runs the command-line program against a simulated logger and judges it by its
// exit code, its two output streams and what a later command reads back. StartLogger starts the
// simulator and returns the address that the following runs take. Status fetches the logger's
// state as JSON, so a change is confirmed in the logger and not just in the message about it. The
// tests that check a refusal also tend to check that nothing changed, so the order of reading,
// acting and reading again matters.
class CliOperations : public testing::Test {
protected:
    // GoogleTest calls this once before the first test of the suite, whereas Scratch is made anew
    // for each test, because each test gets its own fixture object.
    static void SetUpTestSuite() { EnsureQtApplication(); }
    TScratch Scratch;

    // A GV logger with two days of recordings on a pseudo-terminal.
    std::string StartLogger(std::unique_ptr<TSimProcess>& sim, const std::string& model = "GV") {
        // The process object goes into the caller's pointer because a local one would be destroyed
        // on return, before the address could be used. The caller has to keep the pointer for as
        // long as it talks to the logger.
        sim = std::make_unique<TSimProcess>(
            Scratch, std::vector<std::string>{"--set", "Model=" + model, "--set", "Days=2", "--set", "Rate=600",
                                              "--set", "Sectors=3", "--pty"});
        // ASSERT_TRUE cannot stand here, as it returns without a value and this function returns a
        // string. A simulator that is not ready is therefore recorded as a failure and the test
        // goes on.
        EXPECT_TRUE(sim->Ready());
        // The prefix has to match the model: an endpoint /dev/pts/4 becomes G1/dev/pts/4 for a
        // KB16 and G2/dev/pts/4 for a GV.
        return (model == "KB16" ? "G1" : "G2") + sim->Endpoint("PTY");
    }
    // Text that does not parse as a JSON object gives an empty object, in which a missing key
    // reads as 0 or false. A failed run is reported by the exit code check, not by the values
    // returned.
    QJsonObject Status(const std::string& address) {
        TCliResult r = RunCli(Scratch, {"status", address, "--json"});
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        return QJsonDocument::fromJson(QByteArray::fromStdString(r.Out)).object();
    }
};

TEST_F(CliOperations, RestartNeedsYes) {
    std::unique_ptr<TSimProcess> sim;
    const std::string address = StartLogger(sim);
    // The pointer stands for the amount recorded. It is read before the first restart so that both
    // the refused and the accepted run can be compared with the same figure.
    const int recorded = Status(address)["MemStopPointer"].toInt();
    TCliResult r = RunCli(Scratch, {"restart", address});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("reinitializes the logger's memory: add --yes"), std::string::npos) << r.Err;
    EXPECT_EQ(Status(address)["MemStopPointer"].toInt(), recorded);  // nothing was sent

    r = RunCli(Scratch, {"restart", address, "--yes"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Err.find("Restarting logger"), std::string::npos) << r.Err;
    // Only a drop below the earlier figure is required, so the check does not depend on where a
    // freshly restarted logger places its pointer.
    EXPECT_LT(Status(address)["MemStopPointer"].toInt(), recorded);
}

TEST_F(CliOperations, AuxPowerOnAndOff) {
    std::unique_ptr<TSimProcess> sim;
    const std::string address = StartLogger(sim);
    TCliResult r = RunCli(Scratch, {"aux-power", "on", address});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Err.find("Powering the sensors continuously uses more power."), std::string::npos) << r.Err;
    // The state is read in a separate run, so the setting must have reached the logger and lasted
    // beyond the command that made it. The same check after "off" shows that it can be undone.
    EXPECT_TRUE(Status(address)["AUXOn"].toBool());
    r = RunCli(Scratch, {"aux-power", "off", address});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_FALSE(Status(address)["AUXOn"].toBool());
    // A word that is neither on nor off counts as a bad argument, hence exit code 2, and the
    // message has to repeat the word.
    r = RunCli(Scratch, {"aux-power", "half", address});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("on or off, not half"), std::string::npos) << r.Err;
}

TEST_F(CliOperations, NotepadWriteReadClear) {
    std::unique_ptr<TSimProcess> sim;
    const std::string address = StartLogger(sim, "KB16");
    const fs::path text = Scratch / "pad.txt";
    // The text has a CR LF inside and no line break at its end, so the read below shows both that
    // the inner line break is kept as it is and what is added at the end.
    WriteFileAtomic(text, std::string("Site 4, north bank\r\nchecked 2024"));
    TCliResult r = RunCli(Scratch, {"notepad", "write", address, "--file", text.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    r = RunCli(Scratch, {"notepad", "read", address});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // Printed to standard output, the text gets one closing line feed that the notepad itself does
    // not hold.
    EXPECT_EQ(r.Out, "Site 4, north bank\r\nchecked 2024\n");

    r = RunCli(Scratch, {"notepad", "clear", address});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("add --yes"), std::string::npos) << r.Err;
    r = RunCli(Scratch, {"notepad", "clear", address, "--yes"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    const fs::path out = Scratch / "read.txt";
    // A cleared notepad is still a successful read: the exit code is 0 and the file is empty. This
    // differs from read-sensors, which exits with 2 and leaves no file when there is nothing to
    // read.
    r = RunCli(Scratch, {"notepad", "read", address, "--out", out.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(ReadFileText(out), "");

    // The two sources of text exclude each other. The file named here exists, so the refusal can
    // only come from giving both.
    r = RunCli(Scratch, {"notepad", "write", address, "--text", "a", "--file", text.string()});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("either --text or --file"), std::string::npos) << r.Err;
}

TEST_F(CliOperations, AdminNotepadAndItsLogAreSeparate) {
    std::unique_ptr<TSimProcess> sim;
    const std::string address = StartLogger(sim);
    // With the 9 characters of "serviced " in front, the notepad receives 159 characters, which
    // have to come back whole and in order.
    const std::string longText(150, 'x');  // more than two blocks
    ASSERT_EQ(RunCli(Scratch, {"admin-notepad", "write", address, "--text", "serviced " + longText}).ExitCode, 0);
    // Both writes come before either read. If the notepad and its log shared their storage, this
    // second write would show up in the first read below.
    ASSERT_EQ(RunCli(Scratch, {"admin-notepad", "write", address, "--log", "--text", "battery swapped"}).ExitCode, 0);
    TCliResult r = RunCli(Scratch, {"admin-notepad", "read", address});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "serviced " + longText + "\n");
    r = RunCli(Scratch, {"admin-notepad", "read", address, "--log"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "battery swapped\n");
}

TEST_F(CliOperations, SensorsClearRemovesTheSensorInformation) {
    std::unique_ptr<TSimProcess> sim;
    const std::string address = StartLogger(sim);
    const std::string format = std::string(ORVANE_TEST_DATA) + "/cli/two-sensors.sff";
    ASSERT_EQ(RunCli(Scratch, {"write-sensors", address, "--format", format}).ExitCode, 0);
    const fs::path out = Scratch / "back.sff";
    // This read has to succeed before the clearing. Otherwise the later report of no sensor
    // information could just as well mean that the sensors were never written.
    ASSERT_EQ(RunCli(Scratch, {"read-sensors", address, "--out", out.string()}).ExitCode, 0);
    TCliResult r = RunCli(Scratch, {"sensors", "clear", address});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("add --yes"), std::string::npos) << r.Err;
    r = RunCli(Scratch, {"sensors", "clear", address, "--yes"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Err.find("Clearing seonsors"), std::string::npos) << r.Err;
    // A new file name is needed here, since back.sff already exists from the first read and could
    // not show that a failed read leaves no file.
    r = RunCli(Scratch, {"read-sensors", address, "--out", (Scratch / "none.sff").string()});
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_NE(r.Err.find("The data logger notepad does not contain sensor information."), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(Scratch / "none.sff"));
}

TEST_F(CliOperations, PortSearchFindsTheLogger) {
    std::unique_ptr<TSimProcess> sim;
    // The returned address is not used, because --port takes the bare device name without the
    // generation prefix.
    StartLogger(sim);
    const std::string pty = sim->Endpoint("PTY");
    // The port that does not exist comes first, so the search has to get past it to reach the
    // logger.
    TCliResult r = RunCli(Scratch, {"ports", "--search", "--port", "/dev/pts/no-such", "--port", pty, "--timeout", "3"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Out.find("found " + pty + "\n"), std::string::npos) << r.Out;
    sim->Stop();
    // A search that finds nothing is a failed operation with exit code 1, unlike the misuse of
    // --port on the next run, which exits with 2.
    r = RunCli(Scratch, {"ports", "--search", "--port", "/dev/pts/no-such", "--timeout", "1"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("no logger answered"), std::string::npos) << r.Err;
    EXPECT_EQ(RunCli(Scratch, {"ports", "--port", pty}).ExitCode, 2);  // --port is for --search
}

TEST_F(CliOperations, ProjectsAreListedCreatedActivatedAndRemoved) {
    const std::string a = (Scratch / "Alpha").string(), b = (Scratch / "Beta").string();
    ASSERT_EQ(RunCli(Scratch, {"project", "create", "Alpha", a}).ExitCode, 0);
    TCliResult r = RunCli(Scratch, {"project", "create", "Beta", b});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_TRUE(fs::is_directory(b));
    r = RunCli(Scratch, {"project", "list"});
    EXPECT_NE(r.Out.find("Alpha\t" + a + "\n"), std::string::npos) << r.Out;
    // The star marks the active project. Creating Beta after Alpha has made Beta the active one
    // without an activate command.
    EXPECT_NE(r.Out.find("*Beta\t" + b + "\n"), std::string::npos) << r.Out;
    ASSERT_EQ(RunCli(Scratch, {"project", "activate", "Alpha"}).ExitCode, 0);
    r = RunCli(Scratch, {"project", "list"});
    EXPECT_NE(r.Out.find("*Alpha\t"), std::string::npos) << r.Out;
    ASSERT_EQ(RunCli(Scratch, {"project", "remove", "Beta"}).ExitCode, 0);
    r = RunCli(Scratch, {"project", "list"});
    // The name must be gone from the whole listing, so the path of a project that remains must not
    // contain the word Beta either.
    EXPECT_EQ(r.Out.find("Beta"), std::string::npos) << r.Out;
    EXPECT_TRUE(fs::is_directory(b));  // its files stay
    // An unknown project name is a failure with exit code 1, not a bad argument with 2, as the
    // command line itself is well formed.
    r = RunCli(Scratch, {"project", "activate", "Gamma"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("no project Gamma"), std::string::npos) << r.Err;
}

// A phone book of three entries: a logger on a pseudo-terminal, an address where
// nothing listens, and one without an address (the calls stop there).
TEST_F(CliOperations, PhonebookCallsEachEntryAndReportsEachOnItsOwnLine) {
    std::unique_ptr<TSimProcess> sim;
    const std::string weir = StartLogger(sim);
    const fs::path project = Scratch / "Remote";
    fs::create_directories(project);
    // Spare has a section but no line under [Index], and it is still expected in the listing,
    // while [Defaults] is not an entry. Dam points to port 1 of the local machine, where the
    // connection is expected to be refused.
    WriteFileAtomic(project / "Phonebook.ini",
                  "[Index]\nWeir=#\nDam=#\n[Weir]\nNumber=" + weir +
                      "\n[Defaults]\n_Entries=2\n[Dam]\nNumber=R127.0.0.1:1\n[Spare]\nNumber=\n");
    TCliResult r = RunCli(Scratch, {"phonebook", "list", "--project", project.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "Weir\t" + weir + "\nDam\tR127.0.0.1:1\nSpare\t\n");

    r = RunCli(Scratch, {"phonebook", "call", "--all", "--project", project.string()});
    // One failed call is enough for exit code 1, although the call to Weir succeeds and its result
    // is printed.
    EXPECT_EQ(r.ExitCode, 1) << r.Err;
    // The lambda is called on the spot so that the list can be filled line by line and still be
    // const. std::getline drops the line feeds, so the comparisons below do without them.
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> l;
        std::istringstream in(r.Out);
        for (std::string line; std::getline(in, line);) l.push_back(line);
        return l;
    }();
    // This must be an ASSERT, since the code below indexes both lines. There are two and not three
    // because Spare, which has no address, ends the calls and appears only as a warning on the
    // error stream.
    ASSERT_EQ(lines.size(), 2u) << r.Out;
    // rfind with position 0 can match only at the very start, which makes it a test for a prefix.
    ASSERT_EQ(lines[0].rfind("Weir\t", 0), 0u) << r.Out;
    // "Weir" and the tab take 5 characters, so the rest of the line is the path of the file that
    // the call stored.
    const fs::path site = lines[0].substr(5);
    EXPECT_EQ(site.parent_path(), project / "SITE");
    EXPECT_TRUE(fs::is_regular_file(site)) << site;
    EXPECT_EQ(lines[1].rfind("Dam\tfailed: ", 0), 0u) << r.Out;
    EXPECT_NE(lines[1].find("refused"), std::string::npos) << r.Out;
    EXPECT_NE(r.Err.find("warning: the calls stopped at \"Spare\""), std::string::npos) << r.Err;

    r = RunCli(Scratch, {"phonebook", "call", "Weir", "--project", project.string()});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out.rfind("Weir\t" + project.string(), 0), 0u) << r.Out;

    // Refusals name their reason and leave the project as it was.
    const auto before = std::distance(fs::recursive_directory_iterator(project), fs::recursive_directory_iterator());
    // The first list names its type so that the element type can be deduced; the others are
    // converted to it. They cover an unknown entry, a name together with --all, a lacking project
    // and an unknown action.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"phonebook", "call", "Nobody", "--project", project.string()},
          {"phonebook", "call", "Weir", "--all", "--project", project.string()},
          {"phonebook", "call", "Weir"},
          {"phonebook", "dial", "Weir", "--project", project.string()}}) {
        r = RunCli(Scratch, args);
        EXPECT_EQ(r.ExitCode, 2) << args[2];
        EXPECT_TRUE(r.Out.empty()) << r.Out;
        // Counting line feeds pins the message to a single line, so a refusal must not print the
        // whole help text.
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    }
    // The distance between the iterators counts files and folders at every depth, so an entry
    // added or removed by a refused call shows as a different number. Changed file contents would
    // not show.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(project), fs::recursive_directory_iterator()), before);
}

// The cell modem in front of a logger on a packet link: times written, read
// back, and shown and given in an offset from the modem's own time.
TEST_F(CliOperations, CellModemTimesSimAndSignal) {
    // StartLogger offers only a pseudo-terminal, while the cell modem is reached through the
    // packet link, so this test starts its own simulator.
    TSimProcess sim(Scratch, {"--set", "Model=GV", "--set", "Days=1", "--packet", "0"});
    ASSERT_TRUE(sim.Ready());
    const std::string address = "G2P" + sim.Endpoint("PACKET");
    // Each run opens the packet link at once rather than after the gateway's default delay.
    const fs::path settings = Scratch / "packet.ini";
    WriteFileAtomic(settings, std::string("[Gen 2 PacketCommunications]\nUse Default Open Connection Delay=0\n"
                                          "Open Connection Delay=0\n"));
    // The arguments are taken by value so that the settings can be appended without changing the
    // caller's list.
    auto cli = [&](std::vector<std::string> args) {
        args.insert(args.end(), {"--settings", settings.string()});
        return RunCli(Scratch, args);
    };
    TCliResult r = cli({"cell-modem", "write", address, "--wake", "06:00", "--sleep", "18:00"});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_NE(r.Err.find("The sleep and wake times on the cell modem were set."), std::string::npos) << r.Err;
    r = cli({"cell-modem", "read", address});
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out,
              "SIM\t89014103211118510720\nWakeTime\t06:00:00\nSleepTime\t18:00:00\nSignalStrength\t-85 dB\n"
              "SupplyVoltage\t3.2 V\nAverageCurrent\t7.075 mA\nBatteryLife\t100.1 days\n");
    // Reading adds the offset to the modem's own time: 06:00 with -05:00 shows as 01:00, and 18:00
    // as 13:00.
    r = cli({"cell-modem", "read", address, "--utc-offset", "-05:00"});
    EXPECT_NE(r.Out.find("WakeTime\t01:00:00\nSleepTime\t13:00:00\n"), std::string::npos) << r.Out;
    // Writing takes the offset away again: 07:30:10 given at +01:00 is stored as 06:30:10, and
    // 19:00 as 18:00. The next read uses no offset and so shows the stored times.
    ASSERT_EQ(cli({"cell-modem", "write", address, "--wake", "07:30:10", "--sleep", "19:00", "--utc-offset", "+01:00"})
                  .ExitCode,
              0);
    r = cli({"cell-modem", "read", address});
    EXPECT_NE(r.Out.find("WakeTime\t06:30:10\nSleepTime\t18:00:00\n"), std::string::npos) << r.Out;

    // A wake time needs a sleep time beside it, 24:00 lies past the last time of the day, and a
    // lone 6 lacks its minutes. Reading accepts no --wake.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"cell-modem", "write", address, "--wake", "06:00"},
          {"cell-modem", "write", address, "--wake", "24:00", "--sleep", "18:00"},
          {"cell-modem", "write", address, "--wake", "6", "--sleep", "18:00"},
          {"cell-modem", "read", address, "--utc-offset", "later"},
          {"cell-modem", "read", address, "--wake", "06:00"},
          {"cell-modem", "sleep", address}}) {
        r = cli(args);
        EXPECT_EQ(r.ExitCode, 2) << args[3];
        EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    }
    // The first refused write asked for 06:00, so finding 06:30:10 shows that the last accepted
    // write still stands.
    r = cli({"cell-modem", "read", address});
    EXPECT_NE(r.Out.find("WakeTime\t06:30:10\n"), std::string::npos) << "a refused write changed the modem";
}

// The radio modem's command mode answered at each step wakes the remote end; a
// line where nothing answers it names that failure.
TEST_F(CliOperations, RadioWake) {
    TSimProcess radio(Scratch, {"--set", "Model=GV", "--radio", "--pty"});
    ASSERT_TRUE(radio.Ready());
    TCliResult r = RunCli(Scratch, {"radio-wake", radio.Endpoint("PTY"), "--wake-seconds", "1"});
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // The logger answers once the radio has left its command mode.
    EXPECT_EQ(RunCli(Scratch, {"status", "G2" + radio.Endpoint("PTY"), "--json"}).ExitCode, 0);

    // This simulator runs without --radio, so there is no command mode to answer, and the command
    // has to give up with exit code 1.
    TSimProcess plain(Scratch, {"--set", "Model=KB16", "--pty"});
    ASSERT_TRUE(plain.Ready());
    r = RunCli(Scratch, {"radio-wake", plain.Endpoint("PTY"), "--wake-seconds", "1"});
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_NE(r.Err.find("No response was returned by the remote datalogger."), std::string::npos) << r.Err;
}

// The firmware programmer is a setting; a small script stands in for it and
// records the arguments it was given.
TEST_F(CliOperations, FirmwareThroughTheProgrammerOfTheSettings) {
    // The TCP socket serves only the case that must be refused for not being a direct connection;
    // the other cases use the pseudo-terminal.
    TSimProcess sim(Scratch, {"--set", "Model=GV", "--set", "Days=1", "--pty", "--tcp", "0"});
    ASSERT_TRUE(sim.Ready());
    const std::string pty = sim.Endpoint("PTY");
    const fs::path image = Scratch / "logger.s19", args = Scratch / "args.txt";
    WriteFileAtomic(image, "S00600004844521B\n");
    // Writes a script and a settings file that names it as the programmer, and returns the path of
    // the settings. The body decides the script's output and its exit status.
    auto programmer = [&](const std::string& name, const std::string& body) {
        const fs::path script = Scratch / name;
        // printf repeats its format for each argument, so the file gets one argument per line. It
        // is written before the body runs, and so exists even when the script then fails.
        WriteFileAtomic(script, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + args.string() + "'\n" + body);
        // Without the execute permission the script could not be started, and each case would end
        // like the one with the missing programmer.
        fs::permissions(script, fs::perms::owner_all);
        const fs::path settings = Scratch / (name + ".ini");
        // No closing delay on the refused remote case: the link is dropped at once
        // (a TCP link closes with the delay of the first generation's settings).
        WriteFileAtomic(settings, "[Gen 2 Direct Communications]\nFirmware Programmer=" + script.string() +
                                      "\n[Socket Communications]\nUse Default Close Connection Delay=0\n"
                                      "Close Connection Delay=0\n");
        return settings.string();
    };
    const std::string good = programmer("good.sh", "echo flashed\n");
    const std::string bad = programmer("bad.sh", "echo 'Verify failed at F000' >&2\nexit 1\n");
    const std::string missing = (Scratch / "missing.ini").string();
    WriteFileAtomic(missing, "[Gen 2 Direct Communications]\nFirmware Programmer=" + (Scratch / "none").string() + "\n");

    // Programmed tells whether the script is expected to have run. It separates refusals made
    // before the programmer starts from an error that the programmer itself reports.
    const struct {
        std::vector<std::string> Args;
        int Exit;
        std::string Err;
        bool Programmed;
    } cases[] = {
        {{"G2" + pty, "--file", image.string(), "--settings", good}, 2, "add --yes", false},
        {{"G2" + pty, "--file", (Scratch / "no.s19").string(), "--settings", good, "--yes"}, 1,
         "The firmware file " + (Scratch / "no.s19").string() + " could not be found.", false},
        {{"G2R" + sim.Endpoint("TCP"), "--file", image.string(), "--settings", good, "--yes"}, 1,
         "A direct connection to the data logger is required to upgrade it s firmware.", false},
        {{"G2" + pty, "--file", image.string(), "--settings", missing, "--yes"}, 1,
         "The firmware programmer " + (Scratch / "none").string() + " could not be started", false},
        {{"G2" + pty, "--file", image.string(), "--settings", bad, "--yes"}, 1,
         "The firmware programmer reported an error: Verify failed at F000", true},
        {{"G2" + pty, "--file", image.string(), "--settings", good, "--yes"}, 0, "flashed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Err);
        // The file left by an earlier case would make a programmer that did not run look as if it
        // had. Removing a file that is not there is no error.
        fs::remove(args);
        std::vector<std::string> a = {"firmware"};
        a.insert(a.end(), c.Args.begin(), c.Args.end());
        TCliResult r = RunCli(Scratch, a);
        EXPECT_EQ(r.ExitCode, c.Exit) << r.Err;
        EXPECT_NE(r.Err.find(c.Err), std::string::npos) << r.Err;
        EXPECT_EQ(fs::exists(args), c.Programmed);
        if (c.Programmed) {
            // The programmer gets three arguments, the first being the device without its G2
            // prefix and with an exclamation mark added.
            EXPECT_EQ(ReadFileText(args), pty + "!\n115200\n" + image.string() + "\n");
        }
    }
    // The logger was programmed again and answers.
    EXPECT_EQ(RunCli(Scratch, {"status", "G2" + pty, "--json"}).ExitCode, 0);
}

TEST_F(CliOperations, EveryCommandHasHelp) {
    // Only the commands in this list are checked, so a new one has to be added by hand. No logger
    // is needed, as help is printed without an address.
    for (const char* command :
         {"restart", "aux-power", "notepad", "admin-notepad", "sensors", "ports", "project", "phonebook",
          "cell-modem", "radio-wake", "firmware"}) {
        TCliResult r = RunCli(Scratch, {command, "--help"});
        EXPECT_EQ(r.ExitCode, 0) << command;
        EXPECT_NE(r.Out.find(std::string("orvane-cli ") + command), std::string::npos) << r.Out;
    }
}

}  // namespace
