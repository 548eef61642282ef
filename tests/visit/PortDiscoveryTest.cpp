// The search for a logger on the serial ports (real pseudo-terminals, one of
// which sends the logger's prompt) and the two communication-error dialogs with
// their exact questions.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "VisitTestSupport.h"
#include "interaction/ApplicationState.h"
#include "visit/ComErrorDialogs.h"
#include "visit/LoggerConnection.h"
#include "visit/PortDiscovery.h"
#include "projects/ProjectUnit.h"
#include "support/ScratchFolder.h"

namespace {

// Runs a search to its end and returns its result, which is either one of the ps constants or the
// number for a found port. The threads are waited for before AllThreadsComplete is checked, so a
// result alone is not taken as proof that they have ended.
int RunSearch(TFindLoggerComNumber& search) {
    search.Start();
    while (search.Result() == psRunning) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    search.WaitUntilComplete();
    EXPECT_TRUE(search.AllThreadsComplete());
    return search.Result();
}

TEST(PortSearchTest, ThePortWithAPromptIsFound) {
    EnsureQtApplication();
    // The answering port is handed over last, behind two silent ones and a device that does not
    // exist. With two tests at a time it gets its turn only after others have finished, and the
    // missing device must not end the search.
    TPromptingPty silent(false), answering(true), silent2(false);
    // Bounded to two at a time: every port is still tested.
    TFindLoggerComNumber search({silent.Name(), "/dev/no-such-port", silent2.Name(), answering.Name()},
                                1000, 2);
    EXPECT_EQ(RunSearch(search), 1);  // a device path without a COM number
    EXPECT_EQ(search.FoundPortName(), answering.Name());
}

TEST(PortSearchTest, SilentPortsTimeOut) {
    EnsureQtApplication();
    TPromptingPty silent(false), silent2(false);
    TFindLoggerComNumber search({silent.Name(), silent2.Name(), "/dev/no-such-port"}, 300);
    EXPECT_EQ(RunSearch(search), psTimedOut);
    EXPECT_EQ(search.FoundPortName(), "");

    // An empty list also has to reach a final result, otherwise the loop in RunSearch would never
    // end.
    TFindLoggerComNumber nothing({}, 300);
    EXPECT_EQ(RunSearch(nothing), psTimedOut);
}

TEST(PortSearchTest, CancelEndsTheSearch) {
    EnsureQtApplication();
    TPromptingPty silent(false), silent2(false);
    // The minute's limit is far beyond the 100 ms wait, so only Cancel can end this search early.
    // RunSearch is not used because it would block until a result is there.
    TFindLoggerComNumber search({silent.Name(), silent2.Name()}, 60000);
    search.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    search.Cancel();
    search.WaitUntilComplete();
    EXPECT_EQ(search.Result(), psCancelled);
}

TEST(PortSearchTest, DeepSearchListsEveryComNumber) {
    // Nothing is opened here; the list is names only, with both ends, COM1 and COM256, included.
    const std::vector<std::string> ports = TFindLoggerComNumber::AllPossiblePorts();
    ASSERT_EQ(ports.size(), 256u);
    EXPECT_EQ(ports.front(), "COM1");
    EXPECT_EQ(ports.back(), "COM256");
}

// ---- the dialogs ---------------------------------------------------------------------------

class ComErrorDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApplication();
        state.CurrentProject = &project;
        // COM7 is the answering terminal, COM8 the silent one. The program folder
        // is this process's own: the tests of this fixture run side by side.
        home = scratch / "dialog-home";
        std::filesystem::create_directories(home);
        std::ofstream(home / "ports.ini") << "[Ports]\r\nCOM7=" << answering.Name() << "\r\nCOM8="
                                          << silent.Name() << "\r\n";
        // The environment belongs to the whole process, so the earlier value is kept for TearDown
        // to put back. An empty oldHome there means the variable is to be removed.
        const char* old = std::getenv("ORVANE_HOME");
        if (old) oldHome = old;
        setenv("ORVANE_HOME", home.c_str(), 1);
        dialogs.PortTimeOutMs = 1500;
        // The callback reads the member when it is called, so a test can still change `ports`
        // after SetUp.
        dialogs.PresentPorts = [this] { return ports; };
        // The visit starts on the silent port, which makes COM7 a different port that a search can
        // offer.
        connection.SetDirectPortName("COM8");
    }
    void TearDown() override {
        if (oldHome.empty())
            unsetenv("ORVANE_HOME");
        else
            setenv("ORVANE_HOME", oldHome.c_str(), 1);
    }

    TPromptingPty answering{true};
    TPromptingPty silent{false};
    TScratchFolder scratch;
    std::filesystem::path home;
    std::string oldHome;
    std::vector<std::string> ports{"COM8", "COM7"};
    TVestrelProject project;
    TApplicationState state;
    TRecordingSink sink;
    TRecordingView view;
    TRecordingPrompt prompt;
    // The order of these three matters: connection is built from logger, state, sink and view, and
    // dialogs from connection and prompt. Each must be declared after what it refers to.
    TLoggerHWInterface logger;
    TLoggerConnection connection{logger, state, sink, &view};
    TComErrorDialogs dialogs{connection, prompt};
};

// Stands for the caller's own description of the failure. The questions asked when no port was
// found, or over a remote link, begin with it; the offer of a found port leaves it out.
const char* const FirstSentence = "The datalogger header could not be read.";

TEST_F(ComErrorDialogTest, FoundPortIsOfferedForARetry) {
    prompt.Answer = true;
    EXPECT_TRUE(dialogs.ShouldRetryOnComError(FirstSentence));
    ASSERT_EQ(prompt.Questions.size(), 1u);
    EXPECT_EQ(prompt.Questions[0],
              "There was a communications error trying to communicate with  your datalogger on COM8."
              "  A data logger was found on COM7. Would you like to try again on COM7?");
    EXPECT_EQ(view.Status, "Found data logger on COM7");
    EXPECT_EQ(view.AddressBar, "COM7");
    EXPECT_EQ(connection.DirectPortName(), "COM7");
    EXPECT_TRUE(dialogs.SafeToTerminateApplication());

    // Declined: no retry, the port stays.
    prompt.Answer = false;
    // The accepted offer above moved the connection to COM7. It is set back so that the declined
    // offer starts from the same state and an unwanted change would show.
    connection.SetDirectPortName("COM8");
    EXPECT_FALSE(dialogs.ShouldRetryOnComError(FirstSentence));
    EXPECT_EQ(connection.DirectPortName(), "COM8");
}

TEST_F(ComErrorDialogTest, NothingFoundAsksAboutTheOptions) {
    // Only the silent port is left to search, so there is nothing to offer.
    ports = {"COM8"};
    prompt.Answer = true;
    // The yes answers the question about the options, not a retry. The options are opened and the
    // caller is still told not to try again.
    EXPECT_FALSE(dialogs.ShouldRetryOnComError(FirstSentence));
    ASSERT_EQ(prompt.Questions.size(), 1u);
    EXPECT_EQ(prompt.Questions[0],
              std::string(FirstSentence) +
                  "\r\n  Please check that:\r\n    -Your datalogger is plugged in\r\n"
                  "    - Your communcation options are correct\r\n"
                  "  Would you like to review your project options now?");
    EXPECT_EQ(view.CommunicationOptionsOpened, 1);
    EXPECT_EQ(view.Status, "The search timed out.");
}

TEST_F(ComErrorDialogTest, CancelledSearchAsksNothing) {
    // The operation lives until the end of the test, so both searches below fall within it and the
    // second one meets the cancel of the first.
    TCommunicationOperation operation(logger.CommunicationProgress());
    ports = {"COM8"};
    dialogs.PortTimeOutMs = 60000;
    // ShouldRetryOnComError blocks this thread while it searches, so the cancel has to come from
    // another one. The long time limit above keeps a time-out from ending the search first.
    std::thread canceller([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        logger.CommunicationProgress().Cancel();
    });
    EXPECT_FALSE(dialogs.ShouldRetryOnComError(FirstSentence));
    // A std::thread destroyed while still joinable ends the program. The check before this line is
    // an EXPECT, so the join is reached even when it fails.
    canceller.join();
    EXPECT_TRUE(prompt.Questions.empty());
    EXPECT_EQ(view.Status, "The search was cancelled.");
    // The cancel stays for the rest of the operation: a search after it ends at
    // once without asking.
    view.Status.clear();
    EXPECT_EQ(dialogs.FindNewComPort(), psCancelled);
    EXPECT_EQ(view.Status, "The search was cancelled.");
}

TEST_F(ComErrorDialogTest, SuppressedAndScannerModesAskNothing) {
    // With messages suppressed, neither the retry question nor the final report leaves a trace in
    // the sink.
    project.Options.SuppressAllMessages = true;
    EXPECT_FALSE(dialogs.ShouldRetryOnComError(FirstSentence));
    dialogs.DisplayComError(FirstSentence);
    EXPECT_TRUE(sink.Warnings.empty());
    EXPECT_TRUE(sink.ComErrors.empty());

    project.Options.SuppressAllMessages = false;
    state.SetRunningAsScanner(true);
    // A queued command and the processing flag are set up to show that a communication error in
    // scanner mode drops both, so the failed command is not left pending.
    state.CommandStringList.Append("DOWNLOAD Weir|COM7");
    state.ProcessingCommand = true;
    EXPECT_FALSE(dialogs.ShouldRetryOnComError(FirstSentence));
    // Exactly one warning is expected, which also shows that the suppressed calls above added
    // none.
    EXPECT_EQ(sink.Warnings, std::vector<std::string>{FirstSentence});
    EXPECT_TRUE(state.CommandStringList.Empty());
    EXPECT_FALSE(state.ProcessingCommand);

    int terminated = 0;
    // Counts the request to terminate. In scanner mode the final report goes to ComErrors and asks
    // for termination once, whereas the earlier retry check gave only a warning.
    dialogs.OnTerminate = [&] { ++terminated; };
    dialogs.DisplayComError(FirstSentence);
    EXPECT_EQ(sink.ComErrors, std::vector<std::string>{FirstSentence});
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(prompt.Questions.empty());
    EXPECT_EQ(view.Status, "");  // no port search
}

TEST_F(ComErrorDialogTest, FinalReportOffersTheFoundPortWithoutRetrying) {
    int monitoringReset = 0;
    dialogs.OnResetMonitoring = [&] { ++monitoringReset; };
    prompt.Answer = true;
    dialogs.DisplayComError(FirstSentence);
    EXPECT_EQ(monitoringReset, 1);
    ASSERT_EQ(prompt.Questions.size(), 1u);
    EXPECT_EQ(prompt.Questions[0],
              "There was a communications error trying to communicate with  your datalogger on COM8."
              "  A data logger was found on COM7. Would you like to try again on COM7?");
    // Accepting the offer still moves the connection to the found port, ready for the user's next
    // attempt.
    EXPECT_EQ(connection.DirectPortName(), "COM7");
}

TEST_F(ComErrorDialogTest, RemoteLinkQuestions) {
    TBareTcpServer server;
    // Both delays are set to zero so that opening and hanging up the socket add no waiting to the
    // test.
    project.ComSettings.Socket.OpenConnectionDelay = 0;
    project.ComSettings.Socket.CloseConnectionDelay = 0;
    connection.SetSelectedGeneration(lgGen1);
    connection.SetAddressText("Dam|R127.0.0.1:" + std::to_string(server.Port()));
    // The link must be up before the dialogs are called, since the wording and the hang-up tested
    // below belong to an open remote link. An ASSERT stops the test here if it is not.
    ASSERT_TRUE(connection.ConnectIfNeeded());

    // Answering no to both dialogs must leave the socket open. The retry check and the final
    // report each ask once, with different wording, so the two questions are compared by position.
    prompt.Answer = false;
    EXPECT_FALSE(dialogs.ShouldRetryOnComError(FirstSentence));
    dialogs.DisplayComError(FirstSentence);
    ASSERT_EQ(prompt.Questions.size(), 2u);
    EXPECT_EQ(prompt.Questions[0],
              std::string(FirstSentence) +
                  "\r\n  Please check that:\r\n    -Your datalogger is still connected\r\n"
                  "    - Your communcation options are correct\r\n"
                  "  Would you like to disconect and review your project options now?");
    EXPECT_EQ(prompt.Questions[1],
              std::string(FirstSentence) +
                  "  Please ensure that your modem  and communication options for this project are "
                  "set correctly.  Would you like to hang up and review your project options now?");
    EXPECT_EQ(connection.LinkKind(), lkSocket);

    prompt.Answer = true;
    // Yes hangs up and the link kind falls back to direct, but the result is still false: the user
    // goes to the options instead of retrying.
    EXPECT_FALSE(dialogs.ShouldRetryOnComError(FirstSentence));
    EXPECT_EQ(connection.LinkKind(), lkDirect);
    // A count of one also shows that the two declined questions opened nothing.
    EXPECT_EQ(view.ModemOptionsOpened, 1);
    EXPECT_TRUE(sink.Errors.empty());  // a hang-up the program meant
}

}  // namespace
