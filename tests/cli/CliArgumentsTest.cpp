// The argument errors every orvane-cli command reports the same way: one line
// "orvane-cli <command>: <what> (see orvane-cli <command> --help)" and status 2.

#include <gtest/gtest.h>


#include "support/QtApplication.h"
#include "CliProcess.h"

namespace {

// The Qt application is prepared once for the suite, while each test gets a fresh Scratch, because
// the test framework builds a new fixture object for every test.
class CliArguments : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }
    TScratch Scratch;
};

TEST_F(CliArguments, EachMistakeIsNamedOnOneLine) {
    // Where a command line holds two mistakes, one is reported: "--size 1k --bogus" names the
    // unknown size and says nothing of --bogus.
    const struct {
        std::vector<std::string> Args;
        std::string Message;
    } cases[] = {
        {{"status", "COM3", "--json", "--gen", "3"}, "--gen is 1 or 2, not 3"},
        {{"status", "COM3", "--json", "--baud", "fast"}, "--baud is no baud rate: fast"},
        {{"fill-time", "--memory", "32kB"}, "no configuration file given (--config FILE.dat)"},
        {{"read-sensors", "COM3", "--out"}, "--out needs a value"},
        {{"set-clock", "COM3", "--bogus"}, "unknown option --bogus"},
        {{"write-sensors", "COM3", "COM4", "--format", "x.sff"}, "more than one address given"},
        {{"cmt", "COM3", "--out", "x.cmt", "--size"}, "--size needs a value"},
        {{"cmt", "COM3", "--out", "x.cmt", "--size", "1k", "--bogus"}, "--size: unknown size 1k"},
        {{"download", "--project", "p", "--units"}, "--units needs a value"},
        {{"run", "a.cll", "b.cll", "--project", "p"}, "more than one command list given"},
        {{"process", "a.raw", "b.raw", "--out-dir", "o"}, "more than one RAW file given"},
        {{"process", "a.raw", "--out-dir"}, "--out-dir needs a value"},
    };
    for (const auto& c : cases) {
        TCliResult r = RunCli(Scratch, c.Args);
        // The first argument is the command name, which the message repeats at its start and in
        // its help hint. The whole error text is compared, so an additional line would fail the
        // test.
        const std::string& command = c.Args[0];
        EXPECT_EQ(r.ExitCode, 2) << command << ": " << r.Err;
        EXPECT_EQ(r.Err, "orvane-cli " + command + ": " + c.Message + " (see orvane-cli " + command + " --help)\n");
    }
}

TEST_F(CliArguments, AnOptionValueIsTakenWhateverItLooksLike) {
    // "--out" takes "--json" as the file name, so the address is the only word.
    TCliResult r = RunCli(Scratch, {"read-sensors", "--out", "--json", "--gen", "1"});
    // Taken apart, --out consumes "--json" and --gen consumes "1", so no word is left to serve as
    // the address. Were --json read as an option, --out would be the one reported.
    EXPECT_EQ(r.ExitCode, 2);
    EXPECT_EQ(r.Err, "orvane-cli read-sensors: no logger address given (see orvane-cli read-sensors --help)\n");
}

}  // namespace
