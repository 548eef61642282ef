// The scanner log line, the error mail built from it, the message sinks that
// write it, and the failure paths of logging itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "interaction/ApplicationState.h"
#include "app/MailTransport.h"
#include "interaction/MessageSink.h"
#include "app/ScannerMessageSink.h"
#include "util/ProgramRunner.h"
#include "app/ScannerLog.h"
#include "util/FileUtils.h"

namespace fs = std::filesystem;

namespace {

// Besides keeping the arguments, it can note each start in a list shared with other recorders,
// which shows where the notification falls among their steps. With a null Order nothing is noted.
class TRecordingStarter : public TProgramStarter {
public:
    std::vector<std::vector<std::string>> Started;
    std::vector<std::string>* Order = nullptr;
    bool StartProgram(const std::vector<std::string>& argv, std::string*) override {
        Started.push_back(argv);
        if (Order) Order->push_back("notify");
        return true;
    }
};

// Writes its steps into a list owned by the test, which has to outlive this object. Sharing that
// list with the starter gives one sequence for both.
class TRecordingActions : public TScannerActions {
public:
    std::vector<std::string>* Order;
    explicit TRecordingActions(std::vector<std::string>* order) : Order(order) {}
    void StopMonitoring() override { Order->push_back("stop monitoring"); }
    void HangUp() override { Order->push_back("hang up"); }
    void RequestTerminate() override { Order->push_back("terminate"); }
};

// Gives each test its own scanner folder, a mail transport that keeps messages in memory and a
// fixed environment. Ending the program is replaced by a counter, so a test can check that it was
// requested and still go on.
struct TLogFixture : ::testing::Test {
    fs::path Dir;
    TScannerSettings Settings;
    TApplicationState State;
    TMemoryMailTransport Mail;
    int Terminated = 0;
    TScannerLog::TEnvironment Env;

    void SetUp() override {
        Dir = fs::temp_directory_path() /
              ("orvane-log-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        // The closing slash is needed because names are appended directly, as in ScannerFolder +
        // "logs/" + file.
        Settings.ScannerFolder = Dir.string() + "/";
        Settings.Mail.SenderAddress = "scanner@example.org";
        Settings.Mail.RecipientAddress = "ops@example.org";
        Settings.Mail.Password = "s3cret-pw";
        State.ActiveProject = "Proj";
        State.SiteCalledText = "SiteA";
        Env.Clock = [] { return EncodeDateTime(2026, 12, 15, 6, 10, 5, 0); };
        Env.ErrorMemo = [] { return std::string("talk error 1\r\ntalk error 2"); };
        Env.Terminate = [this] { ++Terminated; };
    }
    void TearDown() override { fs::remove_all(Dir); }
    // Makes a new log from the current settings and environment, so tests change those first.
    TScannerLog Log() { return TScannerLog(Settings, Mail, State, Env); }
};

}  // namespace

TEST(ScannerLog, SubjectIsTheTextUpToTheFirstDot) {
    struct {
        const char* Text;
        const char* Subject;
    } cases[] = {{"2026-12-15 06:10:05, S, P:X, Could not connect. Retry later.",
                  "2026-12-15 06:10:05, S, P:X, Could not connect."},
                 {"no dot at all", "no dot at all"},
                 {"", ""},
                 {".", "."}};
    // The dot itself stays in the subject: a text ending in "Could not connect. Retry later." is
    // cut after "connect.", and a text without a dot is used whole.
    for (const auto& c : cases) EXPECT_EQ(MailSubjectOf(c.Text), c.Subject);
}

TEST_F(TLogFixture, NamedStationAppendsExactLineAndMails) {
    State.CurrentScannerName = "SCAN1";
    fs::create_directories(Dir / "logs");
    std::string logFile = (Dir / "logs" / "OrvaneSCAN1LogFile.txt").string();
    // An existing line shows that logging appends and does not replace the file.
    WriteFileAtomic(logFile, "older line\r\n");
    Log().LogError("Could not connect to the site.", "Proj", "SiteA");

    // The log line leaves out the scanner name, which is already in the file's name, while the
    // mail text below includes it.
    EXPECT_EQ(ReadFileText(logFile),
              "older line\r\n2026-12-15 06:10:05, Proj:SiteA, Could not connect to the site.\r\n");
    // Stops the test here if no mail was sent, since the next line takes the first element.
    ASSERT_EQ(Mail.Sent.size(), 1u);
    const TMailMessage& m = Mail.Sent[0];
    // The only dot in this text is its last character, so the subject is the whole line.
    EXPECT_EQ(m.Subject, "2026-12-15 06:10:05, SCAN1, Proj:SiteA, Could not connect to the site.");
    EXPECT_EQ(m.MessageId, m.Subject);
    EXPECT_EQ(m.FromName, "Scanner System");
    EXPECT_EQ(m.FromAddress, "scanner@example.org");
    EXPECT_EQ(m.ToAddress, "ops@example.org");
    EXPECT_EQ(m.MailAgent, "VestrelScannerSystem");
    EXPECT_EQ(m.Body,
              "2026-12-15 06:10:05, SCAN1, Proj:SiteA, Could not connect to the site.\r\n\r\n"
              "talk error 1\r\ntalk error 2");
}

// The scanner name comes from a command-list line: whatever it holds, its log
// file is one file in the logs folder.
TEST_F(TLogFixture, ScannerNameFromACommandListStaysInTheLogsFolder) {
    fs::create_directories(Dir / "logs");
    // Slashes, backslashes and control characters each become an underscore, while dots and spaces
    // stay. "/../../../Z" has four slashes and so gives "_.._.._.._Z", one harmless name part. The
    // explicit length of 5 keeps the zero byte, which would otherwise end the string after "n".
    const std::pair<std::string, std::string> cases[] = {
        {"/../../../Z", "Orvane_.._.._.._ZLogFile.txt"},
        {"..", "Orvane..LogFile.txt"},
        {"a\\b", "Orvanea_bLogFile.txt"},
        {std::string("n\0l\r\n", 5), "Orvanen_l__LogFile.txt"},
        {"North 2", "OrvaneNorth 2LogFile.txt"},
    };
    for (const auto& [name, file] : cases) {
        State.CurrentScannerName = name;
        TScannerLog log = Log();
        EXPECT_EQ(log.LogFileName(), Settings.ScannerFolder + "logs/" + file);
        log.LogError("Bad thing", "Proj", "SiteB");
        EXPECT_TRUE(fs::exists(Dir / "logs" / file)) << file;
    }
    // A name of 300 characters is longer than the permitted file name, so it has to be shortened
    // without leaving the logs folder.
    State.CurrentScannerName = std::string(300, 'S');
    TScannerLog log = Log();
    EXPECT_EQ(fs::path(log.LogFileName()).parent_path(), Dir / "logs");
    EXPECT_LE(fs::path(log.LogFileName()).filename().string().size(), MaxFileNameBytes);
    // Only the logs folder was written to.
    for (const auto& entry : fs::recursive_directory_iterator(Dir))
        if (entry.is_regular_file()) EXPECT_EQ(entry.path().parent_path(), Dir / "logs") << entry.path();
}

TEST_F(TLogFixture, UnnamedStationTakesNameFromFileAndWritesNoFileWithoutLogsFolder) {
    // Only the first line counts, without the spaces around it. The mail then names the station
    // "North Station".
    WriteFileAtomic(Dir / "myname.txt", "  North Station  \r\nsecond line\r\n");
    TScannerLog log = Log();
    // The name read from the file is not used here: the log of an unnamed station has a fixed name
    // and lies directly in the scanner folder, not in logs.
    EXPECT_EQ(log.LogFileName(), Settings.ScannerFolder + "OrvaneLogFile.txt");
    log.LogError("Bad thing", "Proj", "SiteB");
    EXPECT_FALSE(fs::exists(Dir / "OrvaneLogFile.txt"));  // no logs folder, no earlier file
    ASSERT_EQ(Mail.Sent.size(), 1u);
    EXPECT_EQ(Mail.Sent[0].Subject, "2026-12-15 06:10:05, North Station, Proj:SiteB, Bad thing");

    // With the logs folder present the unnamed station's file is written.
    fs::create_directories(Dir / "logs");
    // The same log object now writes its file, so the folder is looked for when an error is logged
    // and not just once at construction.
    log.LogError("Bad thing", "Proj", "SiteB");
    EXPECT_EQ(ReadFileText(Dir / "OrvaneLogFile.txt"), "2026-12-15 06:10:05, Proj:SiteB, Bad thing\r\n");
}

TEST_F(TLogFixture, FailedMailIsLoggedWithoutThePassword) {
    State.CurrentScannerName = "SCAN1";
    fs::create_directories(Dir / "logs");
    // Makes the memory transport fail with this text.
    Mail.FailWith = "Sending the mail through smtp.example.org failed: Login denied";
    Log().LogError("Download failed.", "Proj", "SiteA");
    std::string text = ReadFileText(Dir / "logs" / "OrvaneSCAN1LogFile.txt");
    // The error is logged first, and the failed mail adds a second line with the same time and
    // site. Since the log file could be written, the program need not end.
    EXPECT_EQ(text,
              "2026-12-15 06:10:05, Proj:SiteA, Download failed.\r\n"
              "2026-12-15 06:10:05, Proj:SiteA, Sending the mail through smtp.example.org failed: "
              "Login denied\r\n");
    EXPECT_EQ(text.find("s3cret-pw"), std::string::npos);
    EXPECT_EQ(Terminated, 0);
}

TEST_F(TLogFixture, FailureWhileLoggingIsMailedAloneOrEndsTheProgram) {
    State.CurrentScannerName = "SCAN1";
    // The log file's name is taken by a folder: reading it fails.
    fs::create_directories(Dir / "logs" / "OrvaneSCAN1LogFile.txt");
    Log().LogError("Download failed.", "Proj", "SiteA");
    ASSERT_EQ(Mail.Sent.size(), 1u);
    // Refers to an element of Mail.Sent, so it must not be used after the list is cleared further
    // down.
    const std::string& s = Mail.Sent[0].Subject;
    // rfind with position 0 matches at the start only, which makes this a prefix check. The reason
    // quoted after it is not compared, and the next check covers the original log line that
    // follows.
    EXPECT_EQ(s.rfind("2026-12-15 06:10:05, Proj:SiteA,   An exception occured when an error was "
                      "being loggged.  The exception read: \"", 0),
              0u)
        << s;
    EXPECT_NE(s.find("\"The the error was : \"2026-12-15 06:10:05, Proj:SiteA, Download failed.\""),
              std::string::npos)
        << s;
    // This mail consists of the failure text alone, without the error memo that a normal mail
    // carries. It got through, so the error was reported and Terminate is not called.
    EXPECT_EQ(Mail.Sent[0].Body, s);
    EXPECT_EQ(Terminated, 0);

    Mail.Sent.clear();
    // Now neither the file nor the mail works. No way of reporting is left, and Terminate is
    // called once.
    Mail.FailWith = "no route";
    Log().LogError("Download failed.", "Proj", "SiteA");
    EXPECT_EQ(Terminated, 1);
}

TEST_F(TLogFixture, ScannerSinkErrorNotifiesLogsEmptiesQueueAndEnds) {
    std::vector<std::string> order;
    TRecordingStarter starter;
    // Both recorders write into the same list, so the notification can be placed among the
    // actions.
    starter.Order = &order;
    TRecordingActions actions(&order);
    TScannerLog log = Log();
    TScannerMessageSink sink(State, log, starter, actions);
    State.CurrentScannerName = "SCAN1";
    State.CurrentScannerProject = "Proj";
    State.CurrentUpdateWebsiteScript = "/opt/notify";
    State.CurrentScanErrorWinScpScript = "err script.txt";
    // A waiting command and the processing flag are set so that the test can see the error clear
    // both.
    State.CommandStringList.Append("GEN 2");
    State.ProcessingCommand = true;

    // A warning is logged and mailed, but it starts no notification and does not hang up or end
    // the program.
    sink.DisplayWarning("Battery low.");
    EXPECT_TRUE(order.empty());
    ASSERT_EQ(Mail.Sent.size(), 1u);
    EXPECT_EQ(Mail.Sent[0].Subject, "2026-12-15 06:10:05, SCAN1, Proj:SiteA, Battery low.");

    sink.DisplayError("Could not connect to the site.");
    // Ending comes last, after the line has been released and the notification started.
    EXPECT_EQ(order, (std::vector<std::string>{"stop monitoring", "hang up", "notify", "terminate"}));
    // The script name contains a space and must still arrive as one argument.
    EXPECT_EQ(starter.Started[0],
              (std::vector<std::string>{"/opt/notify", "Proj", "SCAN1", "err script.txt"}));
    // One mail is from the warning and one from the error.
    EXPECT_EQ(Mail.Sent.size(), 2u);
    EXPECT_TRUE(State.CommandStringList.Empty());
    EXPECT_FALSE(State.ProcessingCommand);

    order.clear();
    // A communication error takes the same steps but does not stop monitoring first.
    sink.DisplayComError("Time out.");
    EXPECT_EQ(order, (std::vector<std::string>{"hang up", "notify", "terminate"}));
}

TEST(MessageSinks, SuppressedAndCommandLineForms) {
    std::ostringstream out;
    TCommandLineMessageSink cli(out);
    bool suppress = true;
    // The condition is a callback that reads suppress at the time of a message, so changing the
    // variable later affects the sink that already exists.
    TSuppressibleMessageSink sink(cli, [&] { return suppress; });
    sink.DisplayError("a");
    sink.DisplayWarning("b");
    sink.DisplayInfo("c");
    sink.DisplayComError("d");
    // Suppressed messages are dropped, not kept: they do not turn up in the output after suppress
    // is switched off.
    EXPECT_EQ(out.str(), "");
    suppress = false;
    sink.DisplayError("Could not connect to the site.");
    sink.DisplayWarning("b");
    sink.DisplayInfo("c");
    sink.DisplayComError("d");
    // A communication error is printed with the same "Error: " prefix as an ordinary one.
    EXPECT_EQ(out.str(),
              "Error: Could not connect to the site.\nWarning: b\nInformation: c\nError: d\n");
}
