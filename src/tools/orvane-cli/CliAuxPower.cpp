// orvane-cli aux-power on|off ADDRESS: the sensors powered continuously (on) or
// switched with each reading (off).

#include <cstdio>
#include <iostream>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerSession.h"
#include "CliOperations.h"
#include "operations/LoggerCommandOperations.h"

namespace {

const char* const AuxPowerHelp =
    "Usage: orvane-cli aux-power on|off ADDRESS [--gen 1|2] [--baud N] [--settings FILE]\n"
    "                                   [--modem DEVICE] [--project DIR]\n"
    "\n"
    "on: the logger powers its sensors continuously (this uses more power and can\n"
    "empty the batteries early; the warning is shown on standard error).\n"
    "off: the sensors are powered only while readings are taken.\n"
    "ADDRESS as for orvane-cli status.\n"
    "\n"
    "Exit status: 0 set; 1 the logger could not be set; 2 wrong arguments;\n"
    "130 cancelled.\n";

}  // namespace

int CliAuxPower(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(AuxPowerHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string error, state;
    // Slots fill in order, the state first and the address second. A lone address therefore lands
    // in state and is reported by the "on or off, not" message rather than as a missing address.
    TCliArgs()
        .Link(options)
        .Positional(state, "on or off comes first")
        .Positional(options.Address, "more than one address given")
        .Parse(argc, argv, error);
    // Each check is guarded by an empty error, so a parse error is not replaced by a later, less
    // exact one.
    if (error.empty() && state != "on" && state != "off")
        error = state.empty() ? "on or off is required" : "on or off, not " + state;
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    TCliLoggerSession session("aux-power");
    // Both argument errors and a failed Start return 2, and in either case the callback that talks
    // to the logger is not run.
    if (!session.ArgumentsOk(error)) return 2;
    if (!session.Start(options)) return 2;
    return session.Run([&](TLoggerHWInterface& logger) {
        // Asked for by name: the warning is shown and answered yes.
        TCliOperationPrompt prompt(true);
        TCommandLineMessageSink messages(std::cerr);
        TLoggerCommandOperations ops(CliOperationContext(logger, prompt, messages));
        // State can only be "on" or "off" by now, so a false comparison means "off" and not a
        // mistyped word.
        return ops.SetAuxillary(state == "on") ? 0 : 1;
    });
}
