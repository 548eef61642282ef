// orvane-cli export FILE --tidy [--out FILE.csv]: a processed data file or a
// site file as a tidy CSV (one header row "name [unit]", ISO 8601 date-times,
// empty cells for values that are not to be graphed).

#include <cstdio>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "util/FileUtils.h"
#include "viewing/model/TidyExport.h"

namespace {

const char* const ExportHelp =
    "Usage: orvane-cli export FILE.prn|FILE.lsf --tidy [--out FILE.csv]\n"
    "\n"
    "Writes the readings of a processed data file (.prn, .min, .max, .avg, .tbz)\n"
    "or of a site file (.lsf, its PRN) as a tidy CSV that opens as it is in a\n"
    "spreadsheet or a data-analysis library: one header row (\"time\", then\n"
    "\"name [unit]\" per channel), one row per reading, date-times as ISO 8601 with\n"
    "the logger's UTC offset when the file records it, values without padding,\n"
    "empty cells for values that are not to be graphed; rows end with CR LF.\n"
    "\n"
    "Options:\n"
    "  --tidy       the tidy layout (the only one this command writes)\n"
    "  --out FILE   write the CSV to FILE (through a temporary file, so a failure\n"
    "               keeps an existing FILE) instead of standard output\n"
    "\n"
    "Exit status: 0 written; 1 the file cannot be read or is no data file, or the\n"
    "output cannot be written; 2 wrong arguments.\n";

// Hands `status` back so that a caller can report and leave in one `return Fail(...)`. The message
// goes to standard error, which keeps it out of a CSV that is being piped from standard output.
int Fail(int status, const std::string& message) {
    std::fprintf(stderr, "orvane-cli export: %s\n", message.c_str());
    return status;
}

}  // namespace

int CliExport(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(ExportHelp, stdout);
        return 0;
    }
    std::string source, out, error;
    bool tidy = false;
    TCliArgs()
        .Flag("--tidy", tidy)
        .Value("--out", out)
        .Positional(source, "more than one data file given")
        .Parse(argc, argv, error);
    // Each check runs while `error` is still empty, so a parse error wins over a missing file
    // name, and that over a missing `--tidy`; one message comes out, with status 2.
    if (error.empty() && source.empty()) error = "no data file given";
    if (error.empty() && !tidy) error = "no layout given (--tidy)";
    if (!error.empty()) return Fail(2, error + " (see orvane-cli export --help)");

    // An empty `out` stands for standard output. With a name the whole job goes to WriteTidyCsv,
    // and its failures give status 1, whether the source or the target was at fault.
    if (!out.empty()) return WriteTidyCsv(source, out, error) ? 0 : Fail(1, error);
    std::string csv;
    // The CSV is built whole in memory before the first byte is printed, so a source that cannot
    // be read leaves standard output empty instead of ending in a partial table.
    if (!TidyCsvOfFile(source, csv, error)) return Fail(1, error);
    std::fwrite(csv.data(), 1, csv.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : Fail(1, "cannot write to standard output");
}
