// orvane-cli fill-time --config FILE.dat [--memory SIZE]: how long a logger
// programmed with a configuration file records before its memory is full, as
// the fill-time window shows it for a logger just restarted.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "operations/ConfigurationFile.h"
#include "operations/FillTime.h"
#include "util/DateTimeUtils.h"

namespace {

const char* const FillTimeHelp =
    "Usage: orvane-cli fill-time --config FILE.dat [--memory 32kB|64kB|2048kB|4096kB]\n"
    "\n"
    "Prints how long a logger programmed with the configuration file records\n"
    "after a restart before its memory is full, as three lines:\n"
    "  Fill time (days): X\n"
    "  Fill time (Years): Y\n"
    "  Fill time: TEXT\n"
    "\n"
    "Options:\n"
    "  --config FILE   configuration file (one value of the configuration list a line)\n"
    "  --memory SIZE   the logger's memory: 32kB or 64kB for a KB16, 2048kB or 4096kB\n"
    "                  for GV and GZ boards (default: 32kB for a KB16; required for\n"
    "                  GV and GZ)\n"
    "\n"
    "Exit status: 0 printed; 1 the file could not be used or the logger records by\n"
    "exception; 2 wrong arguments.\n";

// Joins the sizes as a sentence would: one stands alone, two become "A or B", three become "A, B
// or C". The test for the first entry comes before the one for the last, so a single size gets no
// " or " in front; an empty list gives an empty text.
std::string SizeList(const std::vector<TFillMemorySize>& sizes) {
    std::string list;
    for (size_t i = 0; i < sizes.size(); ++i)
        list += (i == 0 ? "" : i + 1 == sizes.size() ? " or " : ", ") + MemorySizeText(sizes[i]);
    return list;
}

int Fail(int status, const std::string& message) {
    std::fprintf(stderr, "orvane-cli fill-time: %s\n", message.c_str());
    return status;
}

}  // namespace

// Works from the configuration file alone, without a logger session. Wrong arguments and
// unsuitable sizes end with 2; a file that cannot be loaded, or one that records by exception,
// ends with 1.
int CliFillTime(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(FillTimeHelp, stdout);
        return 0;
    }
    std::string config, memory, error;
    bool memoryGiven = false;
    TCliArgs()
        .Value("--config", config)
        .Value("--memory",
               [&](const std::string& v) {
                   // The flag is kept beside the text so that a size which cannot be read is told
                   // apart from an absent option: the first is an error, the second falls back to
                   // the logger's initial size.
                   memory = v, memoryGiven = true;
                   return std::string();
               })
        .Parse(argc, argv, error);
    if (error.empty() && config.empty()) error = "no configuration file given (--config FILE.dat)";
    if (!error.empty()) return Fail(2, error + " (see orvane-cli fill-time --help)");

    TDecodedLoggerHeader page;
    if (!LoadConfigurationFile(config, page, error)) return Fail(1, config + ": " + error);
    // A nonzero mode means recording by exception, for which the fixed text replaces a duration.
    // This is decided before the memory size is looked at, so an unsuitable `--memory` with such a
    // file still ends with 1, not 2.
    if (page.RecordingMode != 0)
        return Fail(1, ExceptionModeFillTimeText);

    // The sizes the window offers for the logger type, and the one it starts on.
    const std::vector<TFillMemorySize> offered = OfferedMemorySizes(page);
    // Empty after this in two cases: the given text names no known size, or none was given and
    // this logger type has no initial one, as the help says of GV and GZ boards.
    std::optional<TFillMemorySize> size =
        memoryGiven ? MemorySizeFromText(memory) : InitialMemorySize(page);
    // A size that is known but not offered for this logger is dropped here, so it gets the same
    // message as an unreadable one. With a GV configuration, 64kB is readable but not among the
    // offered 2048kB and 4096kB, and so ends in the error below.
    if (memoryGiven && size && std::find(offered.begin(), offered.end(), *size) == offered.end())
        size.reset();
    if (!size && memoryGiven)
        return Fail(2, "Unknown memory size for fill time calculation. \"" + memory +
                           "\" is not one of this logger's: " + SizeList(offered) + ".");
    if (!size)
        return Fail(2, "Unknown memory size for fill time calculation. Give --memory " + SizeList(offered) +
                           " for this logger.");

    for (const std::string& line : FillTimeLines(CalculateFillTime(page, *size, Now())))
        std::printf("%s\n", line.c_str());
    return 0;
}
