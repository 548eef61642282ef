// orvane-cli open FILE: opens a file the way the window does, by its type,
// without the window: data files and site files go into the data view's series,
// RAW files are processed into the project, sensors, formats and programming
// files are read, packed projects are unpacked and command lists are run.

#include <cstdio>
#include <string>
#include <vector>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerSession.h"
#include "CliOperations.h"
#include "app/FileOpening.h"
#include "projects/SiteDownloadUnit.h"
#include "viewing/model/ChartOpening.h"

namespace {

const char* const OpenHelp =
    "Usage: orvane-cli open FILE [--project DIR] [--settings FILE] [--units FILE]\n"
    "\n"
    "Opens FILE as the window's Open does, chosen by its extension, and prints what\n"
    "it found on standard output, one \"name<TAB>value\" line each:\n"
    "  .prn .min .max .avg .tbz .csv .lsf .dcf  the chart's series: \"type\", then one\n"
    "         \"series\" line per series with its title and number of points (a site\n"
    "         file shows the data files it holds)\n"
    "  .raw .cmt  processed into DIR/TXT (--project is required) as the project's\n"
    "         settings say; \"processed\" names the PRN file. A PRN file of that name\n"
    "         is replaced only with --answers yes when the settings ask first.\n"
    "  .sen   \"sensor\" and the sensor's name      .fmt .sff  \"format\" and the file\n"
    "  .dat   \"programming\" and the file\n"
    "  .ppf   unpacked as orvane-cli project unpack does, into the program folder's\n"
    "         project folder under the file's name up to its first \".\"\n"
    "  .cll   run as orvane-cli run FILE --project DIR does\n"
    "Any other extension is refused.\n"
    "\n"
    "Exit status: 0 opened; 1 the file could not be opened (one line says why) or a\n"
    "question was answered no; 2 wrong arguments.\n";

// Runs another command in this process as if its words had been typed. The vector is taken by
// value because argv points into the strings' own buffers, which must stay alive and writable
// until the command returns. The closing null follows the argv convention and is not counted:
// {"run", file} gives argc 2 and three pointers.
int Forward(std::vector<std::string> words, int (*command)(int, char**)) {
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return command(int(words.size()), argv.data());
}

}  // namespace

// Works in two stages: the file's type is looked up first, which settles refusals, command lists
// and the --project requirement before the session starts; only then is the file opened and its
// result printed or handed on.
int CliOpen(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(OpenHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string error, file, units;
    TCliArgs()
        .Link(options)
        .Value("--units", units)
        .Positional(file, "more than one file given")
        .Parse(argc, argv, error);
    if (error.empty() && file.empty()) error = "no file given";
    TCliLoggerSession session("open");
    if (!session.ArgumentsOk(error)) return 2;
    const TFileDispatch dispatch = DispatchVestrelFile(file, false);
    if (dispatch.Action == faNothing) {
        session.Error(file + " is no file this program opens");
        return 1;
    }
    // A command list is handed over before Start, so this session opens no project for it. Options
    // left empty are not passed on, so the run command sees them as not given rather than as empty
    // values.
    if (dispatch.Action == faQueueCommandList) {
        std::vector<std::string> words = {"run", file};
        if (!options.Project.empty()) words.insert(words.end(), {"--project", options.Project});
        if (!options.Settings.empty()) words.insert(words.end(), {"--settings", options.Settings});
        return Forward(words, CliRun);
    }
    // Only the dispatch shows that a project is needed, so this argument check cannot stand with
    // the earlier ones; it still returns 2 like them.
    if (dispatch.Action == faProcessRaw && options.Project.empty()) {
        session.Error("processing " + file + " needs --project (see orvane-cli open --help)");
        return 2;
    }
    if (!session.Start(options)) return 2;

    TSiteDownload site;
    // Confirmations of a risk are answered no here, since this command has no --yes; other
    // questions follow --answers.
    TCliOperationPrompt prompt(false);
    TFileOpenContext context{site, session.State(), prompt, session.Messages()};
    context.ProjectFolder = session.ProjectFolder();
    context.Options = session.Project().Options;
    // --units wins over the program folder's Units.xml. The environment is read here, after Start,
    // which sets up the program folder.
    context.UnitsFile = !units.empty() ? fs::path(units) : session.Environment().ProgramFolder / "Units.xml";
    // Appending an empty path adds a trailing separator: "/data/projects" becomes
    // "/data/projects/".
    context.UnpackRoot = (session.Environment().OneLogFolder / "").string();
    // The path is made absolute against the current directory before it is handed over.
    const TFileOpenResult r = OpenVestrelFile(fs::absolute(file).string(), context);
    for (const std::string& w : r.Warnings) session.Messages().Warning(w);
    // Tested before Ok so that a question answered no gets its own message instead of the general
    // error text.
    if (r.Declined) {
        session.Error(file + " was not opened: a question was answered no");
        return 1;
    }
    if (!r.Ok) {
        session.Error(r.Error);
        return 1;
    }
    switch (r.Dispatch.Action) {
    case faUnpackProject:
        // The opening step supplies the target folder and the project command does the unpacking.
        // This path returns that command's status directly and skips the summary below.
        return Forward({"project", "unpack", file, "--into", r.UnpackTarget.Folder}, CliProject);
    case faProcessRaw: std::printf("processed\t%s\n", r.Shown.c_str()); break;
    case faLoadSensor: std::printf("sensor\t%s\n", r.SensorName.c_str()); break;
    case faLoadSensorFormat: std::printf("format\t%s\n", r.Shown.c_str()); break;
    case faLoadProgramming: std::printf("programming\t%s\n", r.Shown.c_str()); break;
    default: {
        // Chart data, site and chart files: into the data view's series.
        TDataViewModel view;
        TSiteDownload shown;
        const TChartOpenResult c = OpenFileIntoChart(r.Shown, view, shown, TChartViewOptions());
        for (const std::string& w : c.Warnings) session.Messages().Warning(w);
        if (!c.Ok) {
            session.Error(c.ErrorMessage);
            return 1;
        }
        // A site file is labelled LSF from the dispatch; for the others the type is worked out
        // from the shown file.
        const std::string type = r.Dispatch.Action == faLoadSiteFile ? "LSF" : ChartFileTypeOf(r.Shown);
        std::printf("type\t%s\n", type.c_str());
        // One line per series, with the length of X as the number of points: a series titled Temp
        // with 1440 points prints "series", "Temp" and "1440" separated by tabs.
        for (const TChartSeries& s : view.MainChart.Series)
            std::printf("series\t%s\t%zu\n", s.Title.c_str(), s.X.size());
    }
    }
    // The summary goes to standard error, so standard output keeps only the name and value lines.
    session.Messages().Summary();
    return 0;
}
