// orvane-cli chart FILE --out PICTURE: a data file's chart drawn without a
// window, with the window's own chart, as PNG, JPEG, BMP or PDF. The drawing is
// done by the chart module (CliChartModule.h), opened once the arguments are right.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CliArgs.h"
#include "CliChartLoader.h"
#include "CliCommands.h"
#include "projects/ProjectFolders.h"
#include "util/NumberText.h"
#include "viewing/model/ChannelList.h"

namespace {

// The limits and defaults named here are repeated by hand in Pixels and CliChart (16 to 20000,
// 1000 by 600), so a change in one place has to be made in the other.
const char* const ChartHelp =
    "Usage: orvane-cli chart FILE --out PICTURE [--width W --height H]\n"
    "                        [--channels LIST] [--days N] [--units FILE]\n"
    "\n"
    "Draws the chart of FILE (.prn, .min, .max, .avg, .tbz, .csv, a site file .lsf\n"
    "or a chart file .dcf) as the window shows it, and writes it to PICTURE: .png,\n"
    ".jpg, .bmp or .pdf by its extension. Prints the picture's name.\n"
    "\n"
    "Options:\n"
    "  --out PICTURE     the picture to write\n"
    "  --width W         width in pixels, 16 to 20000 (default 1000)\n"
    "  --height H        height in pixels, 16 to 20000 (default 600)\n"
    "  --channels LIST   only these series, numbered from 1 in the file's order:\n"
    "                    1,3,5-7 (default: every series)\n"
    "  --days N          only the last N days before the latest reading (N may have\n"
    "                    a fraction: 0.5 is the last twelve hours)\n"
    "  --units FILE      unit library for the axis titles (default Units.xml of the\n"
    "                    program folder, when there is one)\n"
    "\n"
    "Exit status: 0 written; 1 the file could not be read or the picture not\n"
    "written; 2 wrong arguments.\n";

// Gives back the status it was handed, so a caller can report and leave in one statement: 2 for
// arguments, 1 for a module or drawing that failed.
int Fail(int status, const std::string& message) {
    std::fprintf(stderr, "orvane-cli chart: %s\n", message.c_str());
    return status;
}

// Builds the check for one size option. The check holds a reference to the target, which must
// outlive the parsing, and returns an empty text for an accepted value. A refused value such as 15
// or 20001 leaves the target as it was.
TCliArgs::TCheck Pixels(int& target, const char* name) {
    return [&target, name](const std::string& v) {
        int n = 0;
        if (!TryStrToInt(v, n) || n < 16 || n > 20000)
            return std::string(name) + " takes a number of pixels from 16 to 20000, not \"" + v + "\"";
        target = n;
        return std::string();
    };
}

}  // namespace

int CliChart(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(ChartHelp, stdout);
        return 0;
    }
    std::string dataFile, outFile, unitsFile, error;
    std::vector<int> channels;
    TCliChartPicture picture{};
    picture.Width = 1000;
    picture.Height = 600;
    TCliArgs()
        .Value("--out", outFile)
        .Value("--width", Pixels(picture.Width, "--width"))
        .Value("--height", Pixels(picture.Height, "--height"))
        .Value("--channels",
               [&](const std::string& v) {
                   std::string e;
                   return ParseChannelList(v, channels, e) ? std::string() : e;
               })
        .Value("--days",
               [&](const std::string& v) {
                   // strtod stops at the first character it can't use, so "2x" leaves end on the x
                   // and is refused. The test is written as !(Days > 0) because a NaN fails every
                   // comparison and is caught that way too; infinity falls to the upper limit.
                   char* end = nullptr;
                   picture.Days = std::strtod(v.c_str(), &end);
                   if (v.empty() || *end || !(picture.Days > 0) || picture.Days > 1e6)
                       return "--days takes a number of days above 0, not \"" + v + "\"";
                   return std::string();
               })
        .Value("--units", unitsFile)
        .Positional(dataFile, "more than one data file given")
        .Parse(argc, argv, error);
    // Each check runs only while no error is set, so the message names the first problem found.
    if (error.empty() && dataFile.empty()) error = "no data file given";
    if (error.empty() && outFile.empty()) error = "no picture given (--out PICTURE)";
    if (!error.empty()) return Fail(2, error + " (see orvane-cli chart --help)");
    // With neither the option nor a Units.xml in the program folder the name stays empty, which
    // the module takes as no unit library.
    if (unitsFile.empty()) {
        const auto units = DefaultProjectEnvironment(peFull).ProgramFolder / "Units.xml";
        if (std::filesystem::is_regular_file(units)) unitsFile = units.string();
    }

    const TCliChartModule* module = OpenChartModule(error);
    if (!module) return Fail(1, error);
    // The picture only borrows these pointers: the strings and the channel list are locals that
    // must stay unchanged until DrawFile returns. Without --channels the count is 0, which means
    // every series.
    picture.OutFile = outFile.c_str();
    picture.Format = "";
    picture.Channels = channels.data();
    picture.ChannelCount = channels.size();
    picture.UnitsFile = unitsFile.c_str();
    char message[ChartErrorSize] = {0};
    // Any result from 0 up is a number of axes and counts as success; the picture's name is
    // printed only then.
    if (module->DrawFile(dataFile.c_str(), &picture, message, sizeof message) < 0) return Fail(1, message);
    std::printf("%s\n", outFile.c_str());
    return 0;
}
