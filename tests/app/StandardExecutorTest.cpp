// Queued command lines carried out by the standard executor over a recording
// target: DOWNLOAD's sequence, SET, GEN, PROJECT, a scan, and a bad line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interaction/ApplicationState.h"
#include "app/CommandListFile.h"
#include "interaction/MessageSink.h"
#include "util/ProgramRunner.h"
#include "app/ScanSiteController.h"
#include "app/StandardCommandExecutor.h"

namespace {

// Stands in for the application that commands act on. Each override appends one text line to Calls
// in call order, so a test checks both the effects of a command and their sequence by comparing
// one vector. Return values steer the executor: activating a project fails only for the name
// "Nowhere", connecting gives back Connects, and a download succeeds. Nothing empties Calls by
// itself, so a test that looks at commands one by one has to clear it in between.
class TRecordingTarget : public TCommandTarget {
public:
    std::vector<std::string> Calls;
    bool Connects = true;
    bool ActivateRegisteredProject(const std::string& n) override {
        Calls.push_back("project " + n);
        return n != "Nowhere";
    }
    void ApplyAddress(const std::string& a) override { Calls.push_back("address " + a); }
    void SelectGeneration(int g) override { Calls.push_back("gen " + std::to_string(g)); }
    void SetDirectBaudRate(int g, int b) override {
        Calls.push_back("baud gen" + std::to_string(g) + " " + std::to_string(b));
    }
    bool ConnectIfNeeded() override { Calls.push_back("connect"); return Connects; }
    void DisconnectIfNeeded() override { Calls.push_back("disconnect"); }
    bool DownloadSiteFromLogger() override { Calls.push_back("download"); return true; }
    void ShowProgress(const std::string& c) override { Calls.push_back("progress " + c); }
    void HideProgress() override { Calls.push_back("hide"); }
    void AppendDownloadIndicator(const std::string& t) override { Calls.push_back("indicator " + t); }
};

// Refuses the connection, so a scan stops at its connecting step. The other methods do nothing or
// return false or empty values, which is enough because no test here needs a scan to get further.
class TNoConnectionLogger : public TScanLoggerSide {
public:
    void LoadModemConfigToProject(const std::string&) override {}
    bool ConnectIfNeeded() override { return false; }
    void HangUp() override {}
    bool UpdateConfig() override { return false; }
    bool UpdateCurrentReadings() override { return false; }
    std::string CurrentReadingsLine(int64_t) override { return ""; }
    bool DownloadSiteFromLogger() override { return false; }
    std::vector<uint8_t> SiteCsvBytes() override { return {}; }
    std::vector<uint8_t> SitePrnBytes() override { return {}; }
    void SaveScannedSiteFile(const std::string&) override {}
};

class TRecordingSink : public TMessageSink {
public:
    std::string Name;
    std::vector<std::string>* Into;
    TRecordingSink(std::string name, std::vector<std::string>* into) : Name(std::move(name)), Into(into) {}
    void DisplayError(const std::string& t) override { Into->push_back(Name + " E:" + t); }
    void DisplayWarning(const std::string& t) override { Into->push_back(Name + " W:" + t); }
    void DisplayInfo(const std::string& t) override { Into->push_back(Name + " I:" + t); }
};

// Reports success without starting anything, so a scan command can name a program and no process
// is launched.
class TNullStarter : public TProgramStarter {
public:
    bool StartProgram(const std::vector<std::string>&, std::string*) override { return true; }
};

}  // namespace

TEST(StandardCommandExecutor, CarriesOutAQueuedCommandList) {
    TApplicationState state;
    std::vector<std::string> messages;
    TRecordingSink normal("normal", &messages), scanner("scanner", &messages);
    // This sink chooses between the two recorders by the mode held in state. The name in front of
    // a recorded message therefore tells which form was chosen.
    TModeMessageSink sink(state, normal, scanner);
    TRecordingTarget target;
    TNoConnectionLogger logger;
    TScanView view;
    TNullStarter starter;
    TScanSiteController scan(state, logger, view, sink, starter, "client.py", edFull);
    // The fixed clock of 6:30:15 is what makes the indicator text ":DL06:30:15 " predictable
    // below.
    TStandardCommandExecutor executor(target, scan, sink,
                                      [] { return EncodeTime(6, 30, 15, 0); });
    TCommandHistory history([] { return 0.0; });
    // The processor takes commands from the same list in state that LoadCommandListText fills, one
    // for each call.
    TCommandProcessor processor(state.CommandStringList, history, state.ProcessingCommand);

    std::string w24 = "P S Site 3 t 555 s.lsf s.csv s.prn n.prn JPG 640 480 i.jpg 1 0 1 c u a b d e f";
    // The second DOWNLOAD has two blanks before 4800, which leaves its address field empty, and it
    // names no generation. Eight commands are queued in all: two downloads, four short ones run by
    // the loop, the scan and a last GEN 1.
    LoadCommandListText("DOWNLOAD COM3 115200 GEN2\nDOWNLOAD  4800\nSET COM4 9600\nGEN 2\n"
                        "PROJECT Alpha\nGEN 5\nSCANSITE " + w24 + " Modem\nGEN 1\n",
                        state.CommandStringList, history);
    target.Connects = true;
    processor.ProcessNextCommand(executor);
    // The order matters: port, generation and baud rate are set before connecting, the indicator
    // is added once connected but before the download, and the disconnect and the hiding of the
    // progress come last.
    EXPECT_EQ(target.Calls,
              (std::vector<std::string>{"address COM3", "gen 2", "baud gen2 115200",
                                        "progress Downloading site", "connect",
                                        "indicator :DL06:30:15 ", "download", "disconnect", "hide"}));
    target.Calls.clear();
    target.Connects = false;  // a failed connection ends the command without a download
    processor.ProcessNextCommand(executor);
    // With the address left empty there is no "address" call, and without a generation the command
    // falls back to 1. The disconnect and the hiding of the progress still follow a failed
    // connection, so no progress display is left standing.
    EXPECT_EQ(target.Calls, (std::vector<std::string>{"gen 1", "baud gen1 4800",
                                                      "progress Downloading site", "connect",
                                                      "disconnect", "hide"}));
    target.Calls.clear();
    // Runs SET, GEN 2, PROJECT and GEN 5. SET yields two calls, with its baud rate going to
    // generation 1, GEN 2 and PROJECT yield one each, and GEN 5 is refused before it reaches the
    // target.
    for (int i = 0; i < 4; ++i) processor.ProcessNextCommand(executor);
    EXPECT_EQ(target.Calls, (std::vector<std::string>{"address COM4", "baud gen1 9600", "gen 2",
                                                      "project Alpha"}));
    // Comparing the whole vector also shows that the failed connection of the second DOWNLOAD sent
    // nothing to the sink.
    EXPECT_EQ(messages,
              (std::vector<std::string>{"normal E:GEN 5: GEN: logger generation 5 is neither 1 nor 2"}));

    // The scan enters scanner mode; its connection failure goes to the scanner
    // form of the messages.
    processor.ProcessNextCommand(executor);
    EXPECT_TRUE(state.RunningAsScanner());
    EXPECT_EQ(messages.back(), "scanner E:Could not connect to the site.");
    // The last GEN 1 is still carried out, so neither the refused GEN 5 nor the failed scan
    // emptied the queue; only then is it empty.
    EXPECT_EQ(processor.ProcessNextCommand(executor), qsProcessed);
    EXPECT_EQ(processor.ProcessNextCommand(executor), qsEmpty);
}

TEST(StandardCommandExecutor, ErrorsNameTheLineNumberOfTheList) {
    TApplicationState state;
    std::vector<std::string> messages;
    TRecordingSink sink("normal", &messages);
    TRecordingTarget target;
    TNoConnectionLogger logger;
    TScanView view;
    TNullStarter starter;
    TScanSiteController scan(state, logger, view, sink, starter, "client.py", edFull);
    TStandardCommandExecutor executor(target, scan, sink);
    TCommandHistory history([] { return 0.0; });
    TCommandProcessor processor(state.CommandStringList, history, state.ProcessingCommand);
    const TCommandListLoad load =
        LoadCommandListText("GEN 2\r\n\r\nPROJECT Nowhere\r\nGEN 1\r\n", state.CommandStringList, history);
    // One entry for each queued command, counted from 1. The blank second line queues nothing but
    // still counts, hence 1, 3, 4.
    EXPECT_EQ(load.LineNumbers, (std::vector<size_t>{1, 3, 4}));
    for (size_t number : load.LineNumbers) {
        // Has to be set before the command runs, because the executor puts the current number into
        // its error text.
        executor.SetLineNumber(number);
        if (processor.ProcessNextCommand(executor) == qsEmpty) break;
    }
    EXPECT_EQ(target.Calls, (std::vector<std::string>{"gen 2", "project Nowhere"}));
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "normal E:line 3: PROJECT Nowhere: PROJECT: no project named \"Nowhere\" is "
                            "registered; the command list ends here"}));
}
