// The queue step: one line per tick, in order, every matching command handed to
// the executor, failures reported without stalling the queue.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "interaction/CommandHistory.h"
#include "interaction/CommandQueue.h"

namespace {

// Writes each call of the processor down as a line of text, so that a test can compare the order
// and the arguments of all calls in one vector. The tests fill a queue, step the processor until
// it reports empty or busy, and then read these calls and the history. A call is noted before it
// can throw, so a failed command shows up first and its failure report right after it.
class TRecordingExecutor : public TCommandExecutor {
public:
    std::vector<std::string> Calls;
    std::string ThrowOn;  // a call whose text starts with this throws
    // Points to the flag the processor sets while it works. When null, nothing is sampled.
    bool* ProcessingFlag = nullptr;
    std::vector<bool> FlagDuringCalls;

    void Note(const std::string& call) {
        if (ProcessingFlag) FlagDuringCalls.push_back(*ProcessingFlag);
        Calls.push_back(call);
        // rfind from position 0 tests for a prefix. An empty prefix would match every call, so
        // it's ruled out first.
        if (!ThrowOn.empty() && call.rfind(ThrowOn, 0) == 0) throw std::runtime_error("link lost");
    }
    std::string Unregistered;  // a project name that is not registered
    bool ActivateProject(const std::string& name) override {
        Note("project " + name);
        // False tells the processor that the project is unknown, which is handled differently from
        // a throw.
        return name != Unregistered;
    }
    void ScanSite(const TScanSiteArguments& a) override { Note("scan " + a.SiteName); }
    void Download(const TDownloadCommand& c) override {
        Note("download " + c.Address + " " + std::to_string(c.BaudRate) + " gen" +
             std::to_string(c.Generation));
    }
    void SelectGeneration(int g) override { Note("gen " + std::to_string(g)); }
    void SetAddress(const TSetCommand& c) override {
        // The rate is added only when the command has one: "set COM4 9600", but "set Beta".
        Note("set " + c.Address + (c.BaudRate ? " " + std::to_string(*c.BaudRate) : ""));
    }
    void CommandFailed(const std::string& line, const std::string& message) override {
        // Bypasses Note, so a report can't throw through ThrowOn and doesn't sample the flag.
        Calls.push_back("failed [" + line + "] " + message);
    }
};

// Members are initialised in the order they are declared, so Processor must stay last: it's built
// from the three above it. It sees later changes to them, which lets a test set Processing by
// hand.
struct TQueueFixture {
    TCommandQueue Queue;
    TCommandHistory History{[] { return 0.5; }};  // 12:00:00
    bool Processing = false;
    TCommandProcessor Processor{Queue, History, Processing};
};

}  // namespace

TEST(CommandQueue, ProcessesOneLinePerStepInOrderThenReportsEmpty) {
    TQueueFixture f;
    for (const char* line : {"PROJECT Alpha", "DOWNLOAD COM3 115200 GEN2", "GEN 1",
                             "SET COM4 9600", "SETPROJECT Beta", "nothing here"})
        f.Queue.Append(line);
    TRecordingExecutor ex;
    ex.ProcessingFlag = &f.Processing;
    // Six lines take six steps. SETPROJECT makes two calls within one step, and "nothing here"
    // makes none but still counts as processed.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f.Processor.ProcessNextCommand(ex), qsProcessed);
    EXPECT_EQ(f.Processor.ProcessNextCommand(ex), qsEmpty);
    EXPECT_EQ(ex.Calls, (std::vector<std::string>{"project Alpha", "download COM3 115200 gen2",
                                                  "gen 1", "set COM4 9600", "project Beta",
                                                  "set Beta"}));
    // The processing flag is set while a command runs and cleared afterwards.
    for (bool flag : ex.FlagDuringCalls) EXPECT_TRUE(flag);
    EXPECT_FALSE(f.Processing);
    // A step on an empty queue still writes to the history.
    EXPECT_EQ(f.History.Lines().back(), "12:00:00 CommandProcessingTimerTimer is bailing");
}

TEST(CommandQueue, BusyStepDoesNothing) {
    TQueueFixture f;
    f.Queue.Append("GEN 2");
    f.Processing = true;  // a long command keeps the event loop alive
    TRecordingExecutor ex;
    EXPECT_EQ(f.Processor.ProcessNextCommand(ex), qsBusy);
    EXPECT_TRUE(ex.Calls.empty());
    // The line isn't lost: it stays queued for a later step.
    EXPECT_EQ(f.Queue.Count(), 1u);
    // The busy test comes after this entry and before the queue is looked at.
    EXPECT_EQ(f.History.Lines(),
              (std::vector<std::string>{"12:00:00 CommandProcessingTimerTimer is running"}));
}

TEST(CommandQueue, RecordsTheQueueBeforeAndAfterTakingALine) {
    TQueueFixture f;
    f.Queue.Append("GEN 2");
    f.Queue.Append("GEN 1");
    TRecordingExecutor ex;
    f.Processor.ProcessNextCommand(ex);
    std::vector<std::string> expected = {
        "12:00:00 CommandProcessingTimerTimer is running",
        "12:00:00CommandProcessingTimerTimer is processing a command",
        "12:00:00Processing queue",
        "12:00:00CommandStringList.Count=2",
        "12:00:00 CommandStringList[0]=GEN 2",
        "12:00:00 CommandStringList[1]=GEN 1",
        "12:00:00Deleting CommandStringList[0]",
        "12:00:00 CommandStringList[0]=GEN 1",
        "12:00:00 GEN GEN 2",
    };
    EXPECT_EQ(f.History.Lines(), expected);
}

TEST(CommandQueue, FailuresAreReportedAndTheQueueGoesOn) {
    TQueueFixture f;
    f.Queue.Append("DOWNLOAD COM3 fast");     // unusable argument
    f.Queue.Append("SETPROJECT Gamma");        // the executor throws in PROJECT: SET is skipped
    f.Queue.Append("GEN 2");
    TRecordingExecutor ex;
    ex.ThrowOn = "project";
    while (f.Processor.ProcessNextCommand(ex) == qsProcessed) EXPECT_FALSE(f.Processing);
    // The unusable DOWNLOAD never reaches the executor. "SETPROJECT Gamma" fails in its first
    // action, so no "set Gamma" follows, and the next line runs as usual.
    EXPECT_EQ(ex.Calls,
              (std::vector<std::string>{
                  "failed [DOWNLOAD COM3 fast] DOWNLOAD: baud rate: 'fast' is not a valid integer value",
                  "project Gamma", "failed [SETPROJECT Gamma] link lost", "gen 2"}));
}

TEST(CommandQueue, AnUnregisteredProjectEndsTheListAndBadDownloadWordsAreRefused) {
    TQueueFixture f;
    for (const char* line : {"DOWNLOAD COM3 9600 fast", "DOWNLOAD COM3 9600 gen2", "DOWNLOAD COM3 9600 GEN1",
                             "PROJECT Nowhere", "DOWNLOAD COM3 9600", "GEN 2"})
        f.Queue.Append(line);
    TRecordingExecutor ex;
    // Three downloads come before this project and two lines after it. Only "GEN1" in its exact
    // case gets through among the first three.
    ex.Unregistered = "Nowhere";
    while (f.Processor.ProcessNextCommand(ex) == qsProcessed) EXPECT_FALSE(f.Processing);
    // The lines after the PROJECT were meant for that project: none of them runs.
    EXPECT_EQ(ex.Calls,
              (std::vector<std::string>{
                  "failed [DOWNLOAD COM3 9600 fast] DOWNLOAD: 'fast' is no generation word (GEN1 or GEN2)",
                  "failed [DOWNLOAD COM3 9600 gen2] DOWNLOAD: 'gen2' is no generation word (GEN1 or GEN2)",
                  "download COM3 9600 gen1", "project Nowhere",
                  "failed [PROJECT Nowhere] PROJECT: no project named \"Nowhere\" is registered; the command "
                  "list ends here"}));
    // The remaining lines are removed and not just skipped, so the next step reports an empty
    // queue.
    EXPECT_TRUE(f.Queue.Empty());
}
