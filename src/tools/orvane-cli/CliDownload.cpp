// orvane-cli download ADDRESS --project DIR: the whole site visit without
// questions, its site file and member files written into the project; the site
// file's full path is the last line on standard output.

#include <cstdio>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliJson.h"
#include "CliLoggerSession.h"
#include "CliVisit.h"

namespace {

// The sector range and the JSON keys described here are set by hand in CliDownload, so scripts
// relying on this text break if only one side changes.
const char* const DownloadHelp =
    "Usage: orvane-cli download ADDRESS --project DIR [--settings FILE] [--gen 1|2]\n"
    "                           [--baud N] [--units FILE] [--modem DEVICE] [--json]\n"
    "                           [--data-only] [--sector N]\n"
    "\n"
    "Downloads the logger at ADDRESS (as for orvane-cli status) the way the download\n"
    "button does, without asking anything: status and clock, notepad, the sensor\n"
    "format for this logger, the current readings, the new data (appended to the\n"
    "previous download when the settings ask for backloading), processed into PRN,\n"
    "CSV, MIN, MAX, AVG and TBZ files. The site file goes to DIR/SITE and the member\n"
    "files to DIR/TXT, DIR/RAW, DIR/CSV ... (a new project's tree and settings file\n"
    "are made once the download has something to put in it: a failed connection\n"
    "leaves no folder). Retry questions are answered no; a site file name that is\n"
    "taken gets the next default suffix. When the logger's header shows the other\n"
    "generation than the address asked for, a warning says so and the visit goes\n"
    "on with the logger's own generation.\n"
    "\n"
    "Options:\n"
    "  --project DIR     project folder (required)\n"
    "  --settings FILE   settings file (default DIR/<folder name>.ini, made with\n"
    "                    default settings when missing)\n"
    "  --gen 1|2         logger generation when the address has no G1/G2 prefix\n"
    "  --baud N          line speed\n"
    "  --units FILE      unit library (default Units.xml of the program folder)\n"
    "  --modem DEVICE    modem port or modems.ini device for telephone numbers\n"
    "  --data-only       the data only, without status, notepad and readings and\n"
    "                    without a site file: DIR/RAW/<site name>_DATA.raw and its\n"
    "                    processed files in DIR/TXT, DIR/CSV ...; the RAW file's full\n"
    "                    path is the last line on standard output\n"
    "  --sector N        only memory sector N of a second-generation logger (N from\n"
    "                    1 to 255); the site file's name carries the sector\n"
    "  --json            print one JSON object instead of the site file's path:\n"
    "                    {\"Status\": \"downloaded\"|\"failed\"|\"cancelled\",\n"
    "                     \"SiteFile\" (\"RawFile\" with --data-only): full path or \"\",\n"
    "                     \"Error\": the failure's line or \"\", \"Warnings\": [texts]}\n"
    "\n"
    "Progress goes to standard error (--quiet: none); the last line on standard\n"
    "output is the site file's full path. Warnings are \"warning:\" lines, listed\n"
    "again at the end. A failure is one line naming its reason and the files kept.\n"
    "Ctrl-C cancels: nothing half-written is left.\n"
    "Exit status: 0 downloaded; 1 failed (an incomplete download still saves the\n"
    "site file with what was read, and the message names it); 2 wrong arguments;\n"
    "130 cancelled.\n";

}  // namespace

int CliDownload(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(DownloadHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string error, units;
    bool json = false, dataOnly = false;
    // -1 stands for no --sector given; an accepted sector is at least 1, so the two can't be
    // confused.
    int sector = -1;
    TCliArgs()
        .Link(options)
        .Value("--units", units)
        .Flag("--json", json)
        .Flag("--data-only", dataOnly)
        .Value("--sector",
               [&sector](const std::string& v) {
                   int n = -1;
                   // The order matters: stoi runs only on one to three digits, so it can neither
                   // throw nor overflow. "007" is taken as 7, while "0", "256", "+5" and "1234"
                   // are refused.
                   if (v.empty() || v.size() > 3 || v.find_first_not_of("0123456789") != std::string::npos ||
                       (n = std::stoi(v)) < 1 || n > 255)
                       return "--sector: " + v + " is no sector number (1 to 255)";
                   sector = n;
                   return std::string();
               })
        .Positional(options.Address, "more than one address given")
        .Parse(argc, argv, error);
    // An error from the parsing takes precedence, then a missing address, then a missing project.
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    if (error.empty() && options.Project.empty()) error = "--project is required";
    TCliLoggerSession session("download");
    // This return and the two below come before the JSON part, so with --json these early failures
    // print no object here; a script has to look at the exit status first.
    if (!session.ArgumentsOk(error)) return 2;
    if (!session.Start(options)) return 2;
    // The visit works on the started session and takes the --units text, which is empty when the
    // option was not given.
    TCliVisit visit(session, units);
    if (!visit.Load(error)) {
        session.Error(error);
        return 2;
    }
    visit.JsonOutput = json;
    // The flag and the number are set together: the flag asks for a partial download and the
    // number says which sector. Without --sector both keep the values the visit gave them. It has
    // to happen before the transfer starts below.
    if (sector >= 0) {
        visit.State().DoPartialMemoryDownload = true;
        visit.State().PartialMemoryDownloadSector = sector;
    }
    // The data-only download opens and closes the link itself.
    const int status =
        dataOnly ? session.RunUnconnected([&](TLoggerHWInterface&) {
                       return visit.Transfer(
                           [](TSiteVisitController& controller) { return controller.RetrieveDataFromLogger(); });
                   })
                 : session.Run([&](TLoggerHWInterface&) { return visit.Download(); });
    // The object is built from what the finished run left behind, the visit's last file and the
    // session's messages, so it has to come after the status is known. It is printed for failed
    // and cancelled runs too.
    if (json) {
        QJsonObject o;
        // 0 and 130 have their own words, and every other status, such as 1, reads as "failed".
        o["Status"] = status == 0 ? "downloaded" : status == 130 ? "cancelled" : "failed";
        // Only the key depends on --data-only. The path comes from the same field in both cases,
        // so the data-only transfer reports its RAW file through LastSiteFile.
        o[dataOnly ? "RawFile" : "SiteFile"] = JsonPath(visit.LastSiteFile);
        const std::vector<std::string> errors = session.Messages().ErrorLines();
        // Just the first error line is given, and none at all when the run ended with 0, even if
        // errors were noted on the way. A cancelled run without an error line gives an empty text.
        o["Error"] = JsonPath(status == 0 || errors.empty() ? std::string() : errors.front());
        o["Warnings"] = JsonTexts(session.Messages().Warnings());
        PrintJson(o);
    }
    // The exit status is the same with and without --json, so scripts can rely on either.
    return status;
}
