// orvane-cli radio-wake ADDRESS: the radio modem's command-mode sequence that
// wakes the remote end of a radio link.

#include <cstdio>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerSession.h"
#include "CliOperations.h"
#include "operations/CellModemOperations.h"

namespace {

const char* const RadioWakeHelp =
    "Usage: orvane-cli radio-wake ADDRESS [--wake-seconds N] [--gen 1|2] [--baud N]\n"
    "                             [--settings FILE] [--project DIR]\n"
    "\n"
    "Wakes the remote end of a radio link on the port at ADDRESS: the radio modem\n"
    "is put into command mode (\"%%%\"), sent ATFH and then ATCN, each answered\n"
    "\"OK\", and the remote end is given 16 seconds (--wake-seconds) to wake\n"
    "(progress on standard error). A logger that answers at once is awake\n"
    "already: done at once.\n"
    "\n"
    "Exit status: 0 awake; 1 the modem did not answer (one line says which step);\n"
    "2 wrong arguments; 130 cancelled.\n";

}  // namespace

// Parses the link options and the waiting time, starts the session and leaves the modem sequence
// to WakeRadioModem, whose result becomes 0 or 1. Wrong arguments end with 2 before the session is
// started.
int CliRadioWake(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(RadioWakeHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string error;
    // The wait used when --wake-seconds is not given, since the parser below overwrites it only
    // with an accepted value.
    int wakeSeconds = 16;
    TCliArgs()
        .Link(options)
        .Value("--wake-seconds",
               [&wakeSeconds](const std::string& v) {
                   // Only one to four digits pass, so "-5", "1.5" and an empty value are refused
                   // while 0 is allowed. The checks come before std::stoi, which would throw on
                   // text without digits or on a number too large for int.
                   if (v.empty() || v.size() > 4 || v.find_first_not_of("0123456789") != std::string::npos)
                       return "--wake-seconds: " + v + " is no number of seconds";
                   wakeSeconds = std::stoi(v);
                   // An empty text means that the value was accepted; any other text is the error
                   // to report.
                   return std::string();
               })
        .Positional(options.Address, "more than one address given")
        .Parse(argc, argv, error);
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    TCliLoggerSession session("radio-wake");
    if (!session.ArgumentsOk(error)) return 2;
    if (!session.Start(options)) return 2;
    return session.Run([&](TLoggerHWInterface& logger) {
        // This command has no --yes option, so the prompt is created without consent.
        TCliOperationPrompt prompt(false);
        TCellModemOperations ops(CliOperationContext(logger, prompt, session.Messages()));
        // The operation takes milliseconds: 16 becomes 16000. The largest accepted value, 9999,
        // gives 9,999,000, which fits in an int.
        return ops.WakeRadioModem(wakeSeconds * 1000) ? 0 : 1;
    });
}
