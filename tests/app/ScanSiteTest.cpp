// Site scanning over fake logger-side and view objects: milestones, files,
// failure paths and the messages they raise.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "util/ProgramRunner.h"
#include "app/ScanSiteController.h"
#include "util/FileUtils.h"

namespace fs = std::filesystem;

namespace {

// The prefix keeps the kind of message together with its text, so one list shows kind, wording and
// order.
class TRecordingSink : public TMessageSink {
public:
    std::vector<std::string> Messages;
    void DisplayError(const std::string& t) override { Messages.push_back("E:" + t); }
    void DisplayWarning(const std::string& t) override { Messages.push_back("W:" + t); }
    void DisplayInfo(const std::string& t) override { Messages.push_back("I:" + t); }
};

class TRecordingStarter : public TProgramStarter {
public:
    std::vector<std::vector<std::string>> Started;
    bool StartProgram(const std::vector<std::string>& argv, std::string*) override {
        Started.push_back(argv);
        return true;
    }
    // A notification has four arguments: program, project, scanner and script, and the script at
    // index 3 tells the milestone. A start with another number of arguments gives "?", which makes
    // the comparison fail instead of reading past the end.
    std::vector<std::string> Milestones() const {
        std::vector<std::string> m;
        for (const auto& a : Started) m.push_back(a.size() == 4 ? a[3] : "?");
        return m;
    }
};

class TFakeLogger : public TScanLoggerSide {
public:
    bool Connects = true, ConfigOk = true, ReadingsOk = true, DownloadOk = true;
    // Chooses what ConnectIfNeeded throws after it has recorded the call. Text other than the two
    // keywords becomes the message of a std::runtime_error, and an empty text throws nothing.
    std::string ThrowInConnect;  // "modem", "open" or any other message
    std::vector<std::string> Calls;
    std::string SavedSiteFile;

    void LoadModemConfigToProject(const std::string& modem) override { Calls.push_back("modem " + modem); }
    bool ConnectIfNeeded() override {
        Calls.push_back("connect");
        if (ThrowInConnect == "modem") throw EModemPortOpenError("port busy");
        if (ThrowInConnect == "open") throw EPortAlreadyOpenError("port open");
        if (!ThrowInConnect.empty()) throw std::runtime_error(ThrowInConnect);
        return Connects;
    }
    void HangUp() override { Calls.push_back("hangup"); }
    bool UpdateConfig() override { Calls.push_back("config"); return ConfigOk; }
    bool UpdateCurrentReadings() override { Calls.push_back("readings"); return ReadingsOk; }
    std::string CurrentReadingsLine(int64_t padded) override {
        // The padded count is written into the line so that a test can see which value the
        // controller passed on.
        return "12/15/26 06:00:00 1.5 2.5 pad" + std::to_string(padded);
    }
    bool DownloadSiteFromLogger() override { Calls.push_back("download"); return DownloadOk; }
    std::vector<uint8_t> SiteCsvBytes() override { return {'c', 's', 'v'}; }
    std::vector<uint8_t> SitePrnBytes() override { return {'p', 'r', 'n'}; }
    void SaveScannedSiteFile(const std::string& name) override { SavedSiteFile = name; }
};

class TRecordingView : public TScanView {
public:
    std::string Caption, Address;
    std::optional<int32_t> Top, Left;
    // Tells a call with two empty positions from no call at all, which Top and Left alone could
    // not show.
    bool Moved = false;
    // Like Days, starts at a value the tests do not pass, so a missing ShowChannels call is
    // noticed.
    int64_t Channels = -1;
    double Days = -1;
    void SetCaption(const std::string& c) override { Caption = c; }
    void SetAddressText(const std::string& a) override { Address = a; }
    void MoveWindow(std::optional<int32_t> t, std::optional<int32_t> l) override {
        Moved = true;
        Top = t;
        Left = l;
    }
    void ShowChannels(int64_t c, double d) override { Channels = c; Days = d; }
};

// Holds the collaborators that the controller works on. They outlive each controller built by Run,
// so a test can look at their state afterwards or scan again with changed settings.
struct TScanFixture : ::testing::Test {
    fs::path Dir;
    TApplicationState State;
    TFakeLogger Logger;
    TRecordingView View;
    TRecordingSink Messages;
    TRecordingStarter Starter;
    TScanSiteArguments Args;

    void SetUp() override {
        // The process id and the test name keep tests apart that run at the same time.
        Dir = fs::temp_directory_path() /
              ("orvane-scan-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an interrupted run could hold files that make a check pass by mistake.
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        State.ActiveProject = "Proj";
        Args.ProjectName = "Proj";
        Args.ScannerName = "SCAN1";
        Args.SiteName = "SiteA";
        Args.PhoneNumber = "5551234";
        Args.SiteFileName = (Dir / "site.lsf").string();
        Args.CSVFileName = (Dir / "site.csv").string();
        Args.PRNFileName = (Dir / "site.prn").string();
        Args.PRNNowFileName = (Dir / "now.prn").string();
        Args.ImageType = "JPG";
        Args.ImageWidth = 640;
        Args.ImageHeight = 480;
        Args.ImageFileName = (Dir / "site.jpg").string();
        // 5 is binary 101, so the bits for channels 0 and 2 are set.
        Args.ChannelsEnabled = 5;
        Args.ChannelsPadded = 7;
        Args.DaysOfDataToShow = 2.5;
        Args.UpdateWebsiteScript = "/opt/notify";
        // Short words stand in for script names, and the tests compare them as the milestones.
        Args.StartScanWinScpScript = "start";
        Args.CurrentReadingsWinScpScript = "now";
        Args.ScanCompleteWinScpScript = "done";
        Args.NoConnectionWinScpScript = "noconn";
        Args.ScanErrorWinScpScript = "err";
        Args.ModemName = "US Robotics 56K";
    }
    void TearDown() override { fs::remove_all(Dir); }

    // Builds a new controller for each scan, so Edition and Args have to be set before the call.
    // What a scan leaves in State, View and the recorders stays there for the next one.
    bool Run() {
        TScanSiteController c(State, Logger, View, Messages, Starter, "/home/s/Scanner/scannerClient.py", Edition);
        return c.ScanSite(Args);
    }
    TEdition Edition = edFull;  // decided at start-up
};

}  // namespace

TEST_F(TScanFixture, SuccessfulScanWritesFilesAndAnnouncesEachMilestone) {
    ASSERT_TRUE(Run());
    EXPECT_TRUE(State.RunningAsScanner());
    EXPECT_EQ(State.CurrentScannerName, "SCAN1");
    EXPECT_EQ(State.CurrentScannerSiteFileName, Args.SiteFileName);
    EXPECT_EQ(State.CurrentScannerProject, "Proj");
    EXPECT_EQ(State.CurrentUpdateWebsiteScript, "/opt/notify");
    EXPECT_EQ(State.CurrentScanErrorWinScpScript, "err");
    EXPECT_EQ(State.ScannerClientScript, "/home/s/Scanner/scannerClient.py");
    EXPECT_EQ(State.SiteCalledText, "SiteA");
    EXPECT_EQ(View.Caption, "Orvane 4-Proj-SCAN1-SiteA");
    EXPECT_EQ(View.Address, "SiteA | 5551234");
    EXPECT_FALSE(View.Moved);  // no Top and Left: the window stays where it is
    EXPECT_EQ(View.Channels, 5);
    EXPECT_EQ(View.Days, 2.5);

    // The order matters: the modem is configured before connecting, both status steps come before
    // the download, and the line is hung up last.
    EXPECT_EQ(Logger.Calls, (std::vector<std::string>{"modem US Robotics 56K", "connect", "config",
                                                      "readings", "download", "hangup"}));
    // A good scan announces neither "noconn" nor "err".
    EXPECT_EQ(Starter.Milestones(), (std::vector<std::string>{"start", "now", "done"}));
    EXPECT_EQ(Starter.Started[0], (std::vector<std::string>{"/opt/notify", "Proj", "SCAN1", "start"}));
    // The readings line comes after a block of empty lines and ends in CR LF. "pad7" shows that
    // ChannelsPadded was passed, not ChannelsEnabled, which is 5.
    EXPECT_EQ(ReadFileText(Args.PRNNowFileName),
              "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n12/15/26 06:00:00 1.5 2.5 pad7\r\n");
    EXPECT_EQ(ReadFileText(Args.CSVFileName), "csv");
    EXPECT_EQ(ReadFileText(Args.PRNFileName), "prn");
    EXPECT_EQ(Logger.SavedSiteFile, Args.SiteFileName);
    EXPECT_TRUE(Messages.Messages.empty());
    // Without a chart the image is skipped and the history says so.
    bool skipped = false;
    // The history holds other lines too, so the note may stand at any position.
    for (const std::string& line : State.CommandHistory.Lines())
        skipped |= line.find("site.jpg was not made") != std::string::npos;
    EXPECT_TRUE(skipped);
}

// The caption names the edition the program was started as, not a flag of the
// application state.
TEST_F(TScanFixture, CaptionNamesTheEditionDecidedAtStartUp) {
    const struct {
        TEdition Edition;
        const char* Caption;
    } cases[] = {
        {edSingleLogger, "Sentrel 4-Proj-SCAN1-SiteA"},
        {edViewer, "Lumora 4-Proj-SCAN1-SiteA"},
    };
    for (const auto& c : cases) {
        // Run hands the edition to a new controller, so one fixture can go through the cases.
        Edition = c.Edition;
        Run();
        EXPECT_EQ(View.Caption, c.Caption);
    }
}

TEST_F(TScanFixture, WindowPositionIsAppliedWhenGiven) {
    // Only Top is given. The window must still be moved, and Left has to arrive as empty and not
    // as some default number.
    Args.Top = 100;
    Run();
    EXPECT_TRUE(View.Moved);
    EXPECT_EQ(View.Top, 100);
    EXPECT_EQ(View.Left, std::nullopt);
}

TEST_F(TScanFixture, FailurePaths) {
    struct Case {
        const char* Name;
        // A plain function pointer is enough because the lambdas capture nothing. Each one changes
        // the logger or the arguments it is given.
        void (*Arrange)(TFakeLogger&, TScanSiteArguments&);
        bool Success;
        std::vector<std::string> Milestones;
        std::vector<std::string> Messages;
        // The file holding the current readings is written only in the cases where both the status
        // and the readings could be read.
        bool NowFileWritten;
    };
    // A failed status or readings step drops the "now" milestone, yet the scan goes on to the
    // download and ends with "done". A failed download ends with "err" and raises no message. A
    // modem port that cannot be opened counts as no connection, while an already open port or
    // another exception announces no milestone. An unknown image type raises an error but the scan
    // still succeeds.
    const Case cases[] = {
        {"no connection", [](TFakeLogger& l, TScanSiteArguments&) { l.Connects = false; }, false,
         {"noconn"}, {"E:Could not connect to the site."}, false},
        {"status read fails, download still runs",
         [](TFakeLogger& l, TScanSiteArguments&) { l.ConfigOk = false; }, true, {"start", "done"}, {},
         false},
        {"readings fail", [](TFakeLogger& l, TScanSiteArguments&) { l.ReadingsOk = false; }, true,
         {"start", "done"}, {}, false},
        {"download fails", [](TFakeLogger& l, TScanSiteArguments&) { l.DownloadOk = false; }, false,
         {"start", "now", "err"}, {}, true},
        {"modem port cannot open",
         [](TFakeLogger& l, TScanSiteArguments&) { l.ThrowInConnect = "modem"; }, false, {"noconn"},
         {"E:The com port could not be opened for use by the modem.  This can happen if more than "
          "one copy of Orvane is running at once and using the modem. port busy"},
         false},
        {"port already open", [](TFakeLogger& l, TScanSiteArguments&) { l.ThrowInConnect = "open"; },
         false, {},
         {"E:The com port was already open.  This can happen if more than one copy of Orvane is "
          "running at once. Open Call 8. port open"},
         false},
        {"other error", [](TFakeLogger& l, TScanSiteArguments&) { l.ThrowInConnect = "boom"; }, false,
         {},
         {"E:An exception was raised when the command file was run.  The exception read: \"boom"},
         false},
        {"unknown image type", [](TFakeLogger&, TScanSiteArguments& a) { a.ImageType = "jpg"; }, true,
         {"start", "now", "done"},
         {"E:Unrecognized image typeOstrand.exe PRNFile /i ImageType ImageWidth ImageHeight "
          "OutputFileExamples:Ostrand.exe c:\\myprn.prn /i JPG 640 480 c:\\myprn.jpgorOstrand.exe "
          "c:\\myprn.prn /i BMP 640 480 c:\\myprn.bmp"},
         true},
    };
    for (const Case& c : cases) {
        // Adds the case's name to a failure message, since the checks below are shared by the
        // whole table.
        SCOPED_TRACE(c.Name);
        // A new logger clears the failure switches and the calls of the previous case.
        Logger = TFakeLogger();
        Messages.Messages.clear();
        Starter.Started.clear();
        // A file written by an earlier case would hide that this one wrote none. Removing a file
        // that does not exist is not an error.
        fs::remove(Args.PRNNowFileName);
        // Arrange may change the arguments, as the image type case does, so they are put back
        // after the checks.
        TScanSiteArguments saved = Args;
        c.Arrange(Logger, Args);
        EXPECT_EQ(Run(), c.Success);
        EXPECT_EQ(Starter.Milestones(), c.Milestones);
        EXPECT_EQ(Messages.Messages, c.Messages);
        EXPECT_EQ(fs::exists(Args.PRNNowFileName), c.NowFileWritten);
        Args = saved;
    }
}

TEST(ScanSite, ChannelMaskSelectsSeries) {
    // Bit i of the mask stands for series i. INT64_MIN has only its top bit set, which is series
    // 63, and a mask of 0 shows nothing.
    struct {
        int64_t Mask;
        std::vector<size_t> Shown;
    } cases[] = {{5, {0, 2}}, {0, {}}, {INT64_MIN, {63}}, {-1, {}}};
    for (const auto& c : cases) {
        std::vector<size_t> shown;
        // Goes past the 64 bits of the mask on purpose: indexes 64 to 69 must count as disabled
        // and not wrap round to bits 0 to 5.
        for (size_t i = 0; i < 70; ++i)
            if (ChannelEnabled(c.Mask, i)) shown.push_back(i);
        // With -1 all 64 bits are set, so the number of series is checked and the empty list in
        // the table is not used.
        if (c.Mask == -1) EXPECT_EQ(shown.size(), 64u);
        else EXPECT_EQ(shown, c.Shown) << c.Mask;
    }
}
