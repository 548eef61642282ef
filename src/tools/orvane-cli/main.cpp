// orvane-cli: the headless front end. The first argument names a sub-command; the
// table below lists them (one file per command, declared in CliCommands.h).
//
// Options of the program itself, before or after the command (up to "--"):
//   --quiet, -q   no progress lines (messages still appear)
//   --answers yes|no|default   how questions in the middle of an operation are answered
//   --version     the program's version on standard output
//   --help, -h    the list of commands (after a command: that command's help)

#include <cstdio>
#include <cstring>
#include <vector>

#include "CliCommands.h"
#include "CliOutput.h"

namespace {

// One row serves both dispatch and help: main compares Name and calls Run, while PrintUsage prints
// the three texts. A command therefore cannot be callable and yet missing from the list.
struct TCliCommand {
    const char* Name;
    // Called with the command's own name as argv[0] and its arguments from argv[1] on. The result
    // becomes the exit status of the program.
    int (*Run)(int argc, char** argv);
    const char* Arguments;
    const char* Summary;
};

// One line per command.
const TCliCommand Commands[] = {
    {"raw-info", CliRawInfo, "FILE.raw", "logger summary of a RAW download"},
    {"site", CliSite, "info|extract FILE.lsf", "site file contents as JSON, or its members as files"},
    {"project", CliProject, "ACTION ...", "list, create, activate, remove, pack or unpack projects"},
    {"process", CliProcess, "RAW --out-dir DIR", "RAW download to PRN, CSV, MIN, MAX, AVG, TBZ"},
    {"status", CliStatus, "ADDRESS [--json]", "logger status page, or header and clock as JSON"},
    {"calibration-sheet", CliCalibrationSheet, "FILE.sen [--out FILE]", "a sensor's calibration sheet as tab-separated text"},
    {"export", CliExport, "FILE --tidy --out FILE", "processed data or a site file as a tidy CSV"},
    {"fill-time", CliFillTime, "--config FILE.dat", "days until a restarted logger's memory is full"},
    {"read-sensors", CliReadSensors, "ADDRESS --out FILE", "sensor format from the logger's notepad"},
    {"write-sensors", CliWriteSensors, "ADDRESS --format FILE", "sensor format into the logger's notepad"},
    {"set-clock", CliSetClock, "ADDRESS --yes", "set the logger's clock (now, --utc) and restart it"},
    {"preset", CliPreset, "ADDRESS [--strobe P]", "preset accumulators 1-5 and the strobe counter"},
    {"jumpstart", CliJumpstart, "ADDRESS --config FILE.dat", "send a configuration file to the logger"},
    {"download", CliDownload, "ADDRESS --project DIR", "download a site into a project"},
    {"cmt", CliCmt, "ADDRESS --out FILE", "complete memory transfer into a dump file"},
    {"restart", CliRestart, "ADDRESS --yes", "restart the logger (reinitializes its memory)"},
    {"program", CliProgram, "ADDRESS --config FILE.dat --yes", "program the logger from a configuration file"},
    {"aux-power", CliAuxPower, "on|off ADDRESS", "sensors powered continuously or switched"},
    {"notepad", CliNotepad, "read|write|clear ADDRESS", "the logger's notepad"},
    {"admin-notepad", CliAdminNotepad, "read|write ADDRESS", "the administrator notepad or its log"},
    {"sensors", CliSensors, "clear ADDRESS --yes", "remove the sensor information from the notepad"},
    {"ports", CliPorts, "[--search]", "serial ports, and the one a logger answers on"},
    {"phonebook", CliPhonebook, "list|call NAME|--all", "the phone book, and calls that download its sites"},
    {"cell-modem", CliCellModem, "read|write ADDRESS", "the site's cell modem: wake and sleep times, SIM, signal"},
    {"radio-wake", CliRadioWake, "ADDRESS", "wake the remote end of a radio link"},
    {"firmware", CliFirmware, "ADDRESS --file F --yes", "new firmware for a logger on a direct line"},
    {"open", CliOpen, "FILE", "open any file by its type, as the window does"},
    {"set-value", CliSetValue, "PROJECT --sensor NAME", "new sensor file showing a known value now"},
    {"calibrate", CliCalibrate, "voltage|group ADDRESS", "live channel voltage, or a sensor group's calibration"},
    {"run", CliRun, "LIST.cll --project DIR", "carry out a command list unattended"},
#ifdef ORVANE_CLI_CHART
    {"chart", CliChart, "FILE --out PICTURE", "a data file's chart as PNG, JPEG, BMP or PDF"},
#endif
};

// The caller chooses the stream: standard output when help was asked for, standard error when the
// command is missing, so a script's output stays free of usage text.
void PrintUsage(FILE* out) {
    std::fprintf(out, "Usage: orvane-cli [--quiet] COMMAND [ARGUMENTS...]\n\nCommands:\n");
    // Rows come out in table order. The name column is 17 wide, which "calibration-sheet" fills
    // exactly; a longer text is not cut but pushes the rest of its row to the right, as "ADDRESS
    // --config FILE.dat --yes" does in the 23-wide column.
    for (const auto& c : Commands)
        std::fprintf(out, "  %-17s %-23s %s\n", c.Name, c.Arguments, c.Summary);
    std::fprintf(out,
                 "\n"
                 "  orvane-cli COMMAND --help   what a command does, its options and exit status\n"
                 "  orvane-cli --help           this text\n"
                 "  orvane-cli --version        the program's version\n"
                 "\n"
                 "Options take their value as \"--opt value\" or \"--opt=value\"; \"--\" ends the options.\n"
                 "--quiet (-q) anywhere before \"--\" silences the progress lines on standard error.\n"
                 "--answers yes|no|default answers the questions asked in the middle of an\n"
                 "operation: yes to every one (a failed step is retried up to 3 times in a row),\n"
                 "no to every one, or each its usual unattended answer (default: retries no,\n"
                 "replacing files and other questions their dialog's default). Risky steps still\n"
                 "need the command's --yes.\n"
                 "Exit status: 0 done; 1 failed (one line on standard error says why); 2 wrong\n"
                 "arguments; 130 cancelled with Ctrl-C.\n"
                 "Files: the program folder (projects.ini, modems.ini, ports.ini, Units.xml) is\n"
                 "$ORVANE_HOME, else $XDG_DATA_HOME/Orvane, else ~/.local/share/Orvane.\n");
}

// Matches whole arguments, case included, against one spelling or two. The null default for b is
// tested before the second strcmp, which must not be given a null pointer.
bool Is(const char* arg, const char* a, const char* b = nullptr) {
    return !std::strcmp(arg, a) || (b && !std::strcmp(arg, b));
}

}  // namespace

int main(int argc, char** argv) {
    // The program's own options may stand anywhere before "--".
    std::vector<char*> args;
    // Once "--" has been seen, this stops main from taking options out, so later words such as
    // --quiet reach the command as plain arguments.
    bool optionsEnded = false;
    // Copies the arguments while leaving out the program's own options: "orvane-cli status -q COM3
    // --json" becomes "orvane-cli status COM3 --json". The tests on i > 0 keep the program name in
    // place, whatever it is called.
    for (int i = 0; i < argc; ++i) {
        if (!optionsEnded && i > 0 && Is(argv[i], "--quiet", "-q")) {
            SetCliQuiet(true);
            continue;
        }
        // The prefix "--answers=" is 10 characters long, so the comparison covers the equals sign
        // and a longer option such as --answersheet is not mistaken for it.
        if (!optionsEnded && i > 0 &&
            (Is(argv[i], "--answers") || !std::strncmp(argv[i], "--answers=", 10))) {
            // Index 9 is the character just behind "--answers": an equals sign in the joined form,
            // otherwise the terminating zero, so reading it stays inside the string. In the
            // separate form ++i also consumes the value, which keeps "yes" from being passed on as
            // an argument of the command. The test against argc keeps the read within the argument
            // list.
            const char* value = argv[i][9] == '=' ? argv[i] + 10 : (i + 1 < argc ? argv[++i] : "");
            if (Is(value, "yes"))
                SetCliAnswers(apYes);
            else if (Is(value, "no"))
                SetCliAnswers(apNo);
            else if (Is(value, "default"))
                SetCliAnswers(apDefault);
            else {
                // A wrong value ends the program before any command has run, so no logger or file
                // is touched under the wrong answer policy. When the option is given twice with
                // good values, the later one holds.
                std::fprintf(stderr, "orvane-cli: --answers takes yes, no or default, not \"%s\"\n", value);
                return 2;
            }
            continue;
        }
        // The "--" is passed on as well, because the command's own parser also has to know where
        // the options end.
        if (Is(argv[i], "--")) optionsEnded = true;
        args.push_back(argv[i]);
    }
    // Counted before the null pointer is added, so argc does not include it. The null keeps the C
    // convention that argv[argc] is null.
    argc = int(args.size());
    args.push_back(nullptr);
    // From here argv points into the vector, which lives until main returns and so outlasts the
    // command. Adding to args after this line could move its storage and leave argv dangling.
    argv = args.data();

    // Fewer than two entries means that no command is left, which is also the case for "orvane-cli
    // -q" once its option has been taken out.
    if (argc < 2) {
        PrintUsage(stderr);
        return 2;
    }
    const char* name = argv[1];
    // Looks at the first remaining argument only, so "orvane-cli status --help" passes by and is
    // answered by the command itself.
    if (Is(name, "--help", "-h") || Is(name, "help")) {
        PrintUsage(stdout);
        return 0;
    }
    if (Is(name, "--version", "-V")) {
        std::printf("orvane-cli %s\n", ORVANE_VERSION);
        return 0;
    }
    // Dropping the first entry makes the command name argv[0]: for "orvane-cli site info a.lsf"
    // argc goes from 4 to 3 and CliSite sees "site", "info", "a.lsf". Names have to match in full;
    // abbreviations are not accepted.
    for (const auto& c : Commands)
        if (!std::strcmp(name, c.Name)) return c.Run(argc - 1, argv + 1);
    // Reached when no row matched. Only the wording depends on the leading dash; an unknown option
    // and an unknown command both end with 2.
    if (name[0] == '-')
        std::fprintf(stderr, "orvane-cli: unknown option %s (see orvane-cli --help)\n", name);
    else
        std::fprintf(stderr, "orvane-cli: unknown command \"%s\" (see orvane-cli --help)\n", name);
    return 2;
}
