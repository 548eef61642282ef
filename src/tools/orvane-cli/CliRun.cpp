// orvane-cli run LIST.cll --project DIR: a command list carried out unattended
// through the program's command queue (PROJECT, DOWNLOAD, GEN, SET), one line
// after the other without the window's three-second pauses.

#include <cstdio>
#include <exception>
#include <string>

#include "CliCommands.h"
#include "CliLoggerSession.h"
#include "CliVisit.h"
#include "app/automation/CommandListFile.h"
#include "app/automation/CommandQueue.h"
#include "app/automation/ProgramRunner.h"
#include "app/automation/ScanSiteController.h"
#include "app/automation/StandardCommandExecutor.h"
#include "projects/ProjectsRegistry.h"

namespace {

const char* const RunHelp =
    "Usage: orvane-cli run LIST.cll --project DIR [--settings FILE] [--units FILE]\n"
    "\n"
    "Carries out a command list unattended, one line after the other:\n"
    "  PROJECT name                  activate a project registered in projects.ini\n"
    "  DOWNLOAD address baud [GEN2]  download the logger (as orvane-cli download)\n"
    "  GEN 1|2                       the generation for addresses without G1/G2\n"
    "  SET address [baud]            the address of later DOWNLOAD lines\n"
    "Arguments with blanks are written in double quotes. Questions are never asked.\n"
    "Each site file saved is printed on standard output, one line each.\n"
    "SCANSITE lines are not carried out by this front end (reported as an error).\n"
    "\n"
    "Exit status: 0 every line done; 1 a line failed (the list still goes on);\n"
    "2 wrong arguments or a list that cannot be read; 130 cancelled.\n";

// Site scans need the window's chart and the scanner station: not here.
class TNoScanLoggerSide : public TScanLoggerSide {
public:
    void LoadModemConfigToProject(const std::string&) override {}
    bool ConnectIfNeeded() override { return false; }
    void HangUp() override {}
    bool UpdateConfig() override { return false; }
    bool UpdateCurrentReadings() override { return false; }
    std::string CurrentReadingsLine(int64_t) override { return {}; }
    bool DownloadSiteFromLogger() override { return false; }
    std::vector<uint8_t> SiteCsvBytes() override { return {}; }
    std::vector<uint8_t> SitePrnBytes() override { return {}; }
    void SaveScannedSiteFile(const std::string&) override {}
};

class TNoProgramStarter : public TProgramStarter {
public:
    bool StartProgram(const std::vector<std::string>&, std::string* error) override {
        if (error) *error = "orvane-cli run starts no programs";
        return false;
    }
};

class TCliCommandTarget : public TCommandTarget {
public:
    TCliCommandTarget(TCliLoggerSession& session, TCliVisit& visit) : FSession(session), FVisit(visit) {}

    void ActivateRegisteredProject(const std::string& name) override {
        for (const auto& p : ReadRegisteredProjects(FSession.Environment().ProjectsIniPath())) {
            if (p.Name != name) continue;
            std::string error;
            if (!FSession.SwitchProject(p.Path, error) || !FVisit.Load(error)) {
                FVisit.Messages().DisplayError("PROJECT " + name + ": " + error);
                Failed = true;
            }
        }
    }
    void ApplyAddress(const std::string& address) override { FVisit.AddressText = address; }
    void SelectGeneration(int generation) override { FSession.SetGenerationSelector(generation); }
    void SetDirectBaudRate(int generation, int baudRate) override {
        auto& com = FSession.Project().ComSettings;
        (generation == 2 ? com.Gen2Direct : com.Direct).BaudRate = baudRate;
    }
    bool ConnectIfNeeded() override {
        const bool ok = FVisit.ConnectIfNeeded();
        if (!ok) Failed = true;
        return ok;
    }
    void DisconnectIfNeeded() override { FVisit.DisconnectIfNeeded(); }
    bool DownloadSiteFromLogger() override {
        const int r = FVisit.Download();
        if (r != 0) Failed = true;
        return r == 0;
    }

    bool Failed = false;

private:
    TCliLoggerSession& FSession;
    TCliVisit& FVisit;
};

class TCliExecutor : public TStandardCommandExecutor {
public:
    using TStandardCommandExecutor::TStandardCommandExecutor;
    void ScanSite(const TScanSiteArguments&) override {
        CommandFailed("SCANSITE", "site scans are not carried out by orvane-cli run");
    }
    void CommandFailed(const std::string& line, const std::string& message) override {
        TStandardCommandExecutor::CommandFailed(line, message);
        Failed = true;
    }
    bool Failed = false;
};

}  // namespace

int CliRun(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(RunHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string error, list, units;
    for (int i = 1; i < argc && error.empty(); ++i) {
        std::string arg = argv[i];
        if (TakeLinkOption(argc, argv, i, options, error)) continue;
        if (arg == "--units") {
            if (i + 1 < argc) units = argv[++i];
            else error = "--units needs a value";
        } else if (arg.size() > 1 && arg[0] == '-') error = "unknown option " + arg;
        else if (list.empty()) list = arg;
        else error = "more than one command list given";
    }
    if (error.empty() && list.empty()) error = "no command list given";
    if (error.empty() && options.Project.empty()) error = "--project is required";
    TCliLoggerSession session("run");
    if (!error.empty()) {
        session.Error(error + " (see orvane-cli run --help)");
        return 2;
    }
    if (!session.Start(argc, argv, options, error)) {
        session.Error(error);
        return 2;
    }
    TCliVisit visit(session, units);
    if (!visit.Load(error)) {
        session.Error(error);
        return 2;
    }
    TApplicationState& state = visit.State();
    try {
        LoadCommandListFile(list, state.CommandStringList, state.CommandHistory);
    } catch (const std::exception& e) {
        session.Error(e.what());
        return 2;
    }
    TCliCommandTarget target(session, visit);
    TNoScanLoggerSide scanSide;
    TScanView scanView;
    TNoProgramStarter starter;
    TScanSiteController scanner(state, scanSide, scanView, visit.Messages(), starter, "");
    TCliExecutor executor(target, scanner, visit.Messages());
    TCommandProcessor processor(state.CommandStringList, state.CommandHistory, state.ProcessingCommand);
    return session.RunUnconnected([&](TLoggerHWInterface&) {
        while (!session.Cancelled() && processor.ProcessNextCommand(executor) != qsEmpty) {
        }
        return target.Failed || executor.Failed ? 1 : 0;
    });
}
