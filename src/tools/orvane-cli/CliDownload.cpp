// orvane-cli download ADDRESS --project DIR: the whole site visit without
// questions, its site file and member files written into the project; the site
// file's full path is the last line on standard output.

#include <cstdio>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerSession.h"
#include "CliVisit.h"

namespace {

const char* const DownloadHelp =
    "Usage: orvane-cli download ADDRESS --project DIR [--settings FILE] [--gen 1|2]\n"
    "                           [--baud N] [--units FILE] [--modem DEVICE]\n"
    "\n"
    "Downloads the logger at ADDRESS (as for orvane-cli status) the way the download\n"
    "button does, without asking anything: status and clock, notepad, the sensor\n"
    "format for this logger, the current readings, the new data (appended to the\n"
    "previous download when the settings ask for backloading), processed into PRN,\n"
    "CSV, MIN, MAX, AVG and TBZ files. The site file goes to DIR/SITE and the member\n"
    "files to DIR/TXT, DIR/RAW, DIR/CSV ... (the project tree is created). Retry\n"
    "questions are answered no; a site file name that is taken gets the next\n"
    "default suffix.\n"
    "\n"
    "Options:\n"
    "  --project DIR     project folder (required)\n"
    "  --settings FILE   settings file (default DIR/<folder name>.ini, made with\n"
    "                    default settings when missing)\n"
    "  --gen 1|2         logger generation when the address has no G1/G2 prefix\n"
    "  --baud N          line speed\n"
    "  --units FILE      unit library (default Units.xml of the program folder)\n"
    "  --modem DEVICE    modem port or modems.ini device for telephone numbers\n"
    "\n"
    "Progress goes to standard error; the last line on standard output is the site\n"
    "file's full path. Ctrl-C cancels: nothing half-written is left.\n"
    "Exit status: 0 downloaded; 1 failed (an incomplete download still saves the\n"
    "site file with what was read); 2 wrong arguments; 130 cancelled.\n";

}  // namespace

int CliDownload(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(DownloadHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string error, units;
    TCliArgs()
        .Link(options)
        .Value("--units", units)
        .Positional(options.Address, "more than one address given")
        .Parse(argc, argv, error);
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    if (error.empty() && options.Project.empty()) error = "--project is required";
    TCliLoggerSession session("download");
    if (!session.ArgumentsOk(error)) return 2;
    if (!session.Start(options)) return 2;
    TCliVisit visit(session, units);
    if (!visit.Load(error)) {
        session.Error(error);
        return 2;
    }
    return session.Run([&](TLoggerHWInterface&) { return visit.Download(); });
}
