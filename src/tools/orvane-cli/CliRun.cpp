// orvane-cli run LIST.cll --project DIR: a command list carried out unattended
// through the program's command queue (PROJECT, SCANSITE, DOWNLOAD, GEN, SET),
// one line after the other without the window's three-second pauses.

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>
#include <exception>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliJson.h"
#include "CliLoggerSession.h"
#include "CliScanSide.h"
#ifdef ORVANE_CLI_CHART
#include "CliScanChart.h"
#endif
#include "CliVisit.h"
#include "app/CommandListFile.h"
#include "interaction/CommandQueue.h"
#include "util/ProgramRunner.h"
#include "app/ScanSiteController.h"
#include "app/StandardCommandExecutor.h"
#include "projects/ProjectsRegistry.h"

namespace {

const char* const RunHelp =
    "Usage: orvane-cli run LIST.cll --project DIR [--settings FILE] [--units FILE] [--json]\n"
    "\n"
    "Carries out a command list unattended, one line after the other:\n"
    "  PROJECT name                  activate a project registered in projects.ini;\n"
    "                                a name not registered there ends the list\n"
    "  SCANSITE <24 words> modem [top [left]]\n"
    "                                scan a site as a scanner station (below)\n"
    "  DOWNLOAD address baud [GEN1|GEN2]\n"
    "                                download the logger (as orvane-cli download)\n"
    "  GEN 1|2                       the generation for addresses without G1/G2\n"
    "  SET address [baud]            the address of later DOWNLOAD lines\n"
    "Arguments with blanks are written in double quotes. Questions are never asked.\n"
    "Each site file saved is printed on standard output, one line each.\n"
    "\n"
    "SCANSITE connects to \"site | number\" (the sixth word is the address: a port,\n"
    "R<host>[:port], P<host>[:port] or a telephone number dialled with the modem\n"
    "named), reads the status and current readings, downloads the site, and writes\n"
    "the current-readings, CSV, PRN and site files named in the line. No chart image\n"
    "is drawn here (a line on standard error says so). At each milestone the\n"
    "notification program of the line (word 19) is started with the project, the\n"
    "scanner name and that milestone's script as its three arguments; an empty\n"
    "name starts nothing. From the first SCANSITE on the run is a scanner's: an\n"
    "error is also written to the scanner log (logs/Orvane<scanner>LogFile.txt in\n"
    "the station folder that scanner.ini of the program folder names, default\n"
    "~/Scanner, when that logs folder exists), mailed, announced with the\n"
    "scan-error script, and ends the list.\n"
    "\n"
    "An error names the line's number in the list. A list that cannot be read\n"
    "ends the command before anything is done (no project folder is made).\n"
    "\n"
    "  --json   print one JSON object at the end instead of the site files' paths:\n"
    "           {\"Status\": \"done\"|\"failed\"|\"cancelled\", \"SiteFiles\": [paths],\n"
    "            \"Errors\": [lines], \"Warnings\": [texts]}\n"
    "\n"
    "Exit status: 0 every line done; 1 a line failed (outside scanner mode the list\n"
    "still goes on, except after an unregistered PROJECT); 2 wrong arguments or a\n"
    "list that cannot be read; 130 cancelled.\n";

// Carries the queue's commands over to the session and the visit, which hold the project, the
// address and the connection. It also gathers what the run needs at the end: whether anything
// failed and which site files were saved.
class TCliCommandTarget : public TCommandTarget {
public:
    TCliCommandTarget(TCliLoggerSession& session, TCliVisit& visit) : FSession(session), FVisit(visit) {}

    // The return value only says whether the name is registered. A registered project that cannot
    // be opened still returns true, with the error shown and Failed set, so the two cases can be
    // treated differently.
    bool ActivateRegisteredProject(const std::string& name) override {
        bool found = false;
        for (const auto& p : ReadRegisteredProjects(FSession.Environment().ProjectsIniPath())) {
            if (p.Name != name) continue;
            found = true;
            std::string error;
            // The visit is loaded only after the session has switched, because it has to read the
            // new project. If the switch fails, Load is skipped and error keeps the reason.
            if (!FSession.SwitchProject(p.Path, error) || !FVisit.Load(error)) {
                FVisit.Messages().DisplayError("PROJECT " + name + ": " + error);
                Failed = true;
            }
        }
        return found;
    }
    void ApplyAddress(const std::string& address) override { FVisit.AddressText = address; }
    void SelectGeneration(int generation) override { FSession.SetGenerationSelector(generation); }
    void SetDirectBaudRate(int generation, int baudRate) override {
        // Changes the settings of the project that is active at this moment. Generation 2 has its
        // own direct settings; any other number goes to the common ones.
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
        // Done even when the download returned an error, so a site file that was saved before the
        // failure still appears in the result.
        if (!FVisit.LastSiteFile.empty()) SiteFiles.push_back(FVisit.LastSiteFile);
        return r == 0;
    }

    // Only ever set, never cleared: one failed line makes the whole run end with 1, even if later
    // lines succeed.
    bool Failed = false;
    std::vector<std::string> SiteFiles;

private:
    TCliLoggerSession& FSession;
    TCliVisit& FVisit;
};

// Adds two things to the standard executor: scans go to the scanner controller, and failures are
// remembered. This Failed is separate from the one in the target, so the exit status has to look
// at both.
class TCliExecutor : public TStandardCommandExecutor {
public:
    using TStandardCommandExecutor::TStandardCommandExecutor;
    void ScanSite(const TScanSiteArguments& args) override {
        if (!Scanner().ScanSite(args)) Failed = true;
    }
    void CommandFailed(const std::string& line, const std::string& message) override {
        // The standard handling runs first, so the failure is reported as usual before it is noted
        // for the exit status.
        TStandardCommandExecutor::CommandFailed(line, message);
        Failed = true;
    }
    bool Failed = false;
};

}  // namespace

// Loads the command list into the application state, then has a TCommandProcessor take it line by
// line and pass each command to the executor. The executor reaches downloads and project changes
// through the target and scans through the controller. Failures are collected in flags along the
// way and turned into one exit status at the end. Problems found before the first command, such as
// an unreadable list, end with 2.
int CliRun(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(RunHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string error, list, units;
    bool json = false;
    TCliArgs()
        .Link(options)
        .Value("--units", units)
        .Flag("--json", json)
        .Positional(list, "more than one command list given")
        .Parse(argc, argv, error);
    if (error.empty() && list.empty()) error = "no command list given";
    if (error.empty() && options.Project.empty()) error = "--project is required";
#ifdef ORVANE_CLI_CHART
    // Declared before the session: the chart's widgets close after everything of
    // the run is gone.
    struct TChartWidgets {
        ~TChartWidgets() { FinishScanChartDrawing(); }
    } chartWidgets;
#endif
    TCliLoggerSession session("run");
    if (!session.ArgumentsOk(error)) return 2;
    // A list that cannot be read ends the command before the project is touched.
    if (std::error_code ec; !fs::is_regular_file(list, ec)) {
        // Separates a path that exists but is no regular file, such as a folder, from one that is
        // not there, for which the system's own text is used.
        session.Error("Cannot read \"" + list + "\": " +
                      (fs::exists(list, ec) ? "it is no file" : std::generic_category().message(ENOENT)));
        return 2;
    }
#ifdef ORVANE_CLI_CHART
    PrepareScanChartDrawing(list);
#endif
    if (!session.Start(options)) return 2;
    TCliVisit visit(session, units);
    // Needs the started session, whose project it reads. A failure here is still a setup error and
    // ends with 2, before any line of the list is carried out.
    if (!visit.Load(error)) {
        session.Error(error);
        return 2;
    }
    // A reference, not a copy: the loader, the scanner and the processor all have to work on the
    // same lists and flags.
    TApplicationState& state = visit.State();
    TCommandListLoad loaded;
    try {
        // Fills the queue and the history, and returns the line number in the file for each
        // command, which the loop below uses for its messages.
        loaded = LoadCommandListFile(list, state.CommandStringList, state.CommandHistory);
    } catch (const std::exception& e) {
        session.Error(e.what());
        return 2;
    }
    // The target keeps references to the session and the visit, and is itself used by the
    // executor. The order of these declarations gives each object what it needs and destroys it
    // before the things it refers to.
    TCliCommandTarget target(session, visit);
    TCliScannerStation station(session, visit);
    TCliScanSide scanSide(session, visit);
    TCliScanView scanView(session, visit);
    // orvane-cli is the full edition whatever it is called.
    TScanSiteController scanner(state, scanSide, scanView, visit.Messages(), station.Starter(),
                                station.ClientScript(), edFull);
    TCliExecutor executor(target, scanner, visit.Messages());
    // Works on the queue the loader has just filled, so it must not be given a copy of the list.
    TCommandProcessor processor(state.CommandStringList, state.CommandHistory, state.ProcessingCommand);
    visit.JsonOutput = json;
    // The job ignores the logger it is handed, because a list may visit several addresses.
    // Connections are made and closed by the commands themselves.
    const int status = session.RunUnconnected([&](TLoggerHWInterface&) {
        // Messages about a line name its number in the list.
        size_t next = 0;
        // Cancelling and the scanner's wish to stop are checked between commands, so no further
        // line is started after either of them.
        while (!session.Cancelled() && !station.TerminateRequested()) {
            // The number is set before the step so that an error during it names the right line.
            // With line numbers 2 and 5, the first command reports 2 and the second 5. Past the
            // end of the numbers 0 is used, which avoids reading outside the vector.
            executor.SetLineNumber(next < loaded.LineNumbers.size() ? loaded.LineNumbers[next] : 0);
            const TQueueStepResult step = processor.ProcessNextCommand(executor);
            if (step == qsEmpty) break;
            // Moves on only when a command was really processed; after any other result the same
            // line number stays in use for the next step.
            if (step == qsProcessed) ++next;
        }
        // Three independent signs of failure are joined, since a download, a scan and a scanner
        // stop each record theirs in a different place.
        return target.Failed || executor.Failed || station.TerminateRequested() ? 1 : 0;
    });
    if (json) {
        QJsonObject o;
        // Anything other than 0 and 130 counts as failed. The early returns above print no JSON
        // object, so it appears only for a list that was started.
        o["Status"] = status == 0 ? "done" : status == 130 ? "cancelled" : "failed";
        QJsonArray files;
        // Files are listed in the order they were saved, including those from a run that later
        // failed or was cancelled.
        for (const std::string& f : target.SiteFiles) files.append(JsonPath(f));
        o["SiteFiles"] = files;
        QJsonArray errors;
        for (const std::string& e : session.Messages().ErrorLines()) errors.append(JsonPath(e));
        o["Errors"] = errors;
        o["Warnings"] = JsonTexts(session.Messages().Warnings());
        PrintJson(o);
    }
    return status;
}
