// orvane-cli restart ADDRESS --yes: restarts the logger, which reinitialises its
// memory (what it recorded is gone unless it was downloaded).

#include <cstdio>
#include <iostream>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerSession.h"
#include "CliOperations.h"
#include "operations/LoggerCommandOperations.h"

namespace {

const char* const RestartHelp =
    "Usage: orvane-cli restart ADDRESS --yes [--gen 1|2] [--baud N] [--settings FILE]\n"
    "                          [--modem DEVICE] [--project DIR]\n"
    "\n"
    "Restarts the logger at ADDRESS (as for orvane-cli status). The restart\n"
    "reinitialises the logger's memory: download any important recorded data first.\n"
    "Without --yes nothing is sent.\n"
    "\n"
    "Exit status: 0 restarted; 1 the logger could not be restarted; 2 wrong\n"
    "arguments or no --yes; 130 cancelled.\n";

}  // namespace

// Collects the link options and the consent, and sends the restart only when both are in order.
// Without --yes the function returns 2 before session.Start, so no connection is attempted.
int CliRestart(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(RestartHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string error;
    bool yes = false;
    TCliArgs()
        .Link(options)
        .Flag("--yes", yes)
        .Positional(options.Address, "more than one address given")
        .Parse(argc, argv, error);
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    // Asked only when nothing else is wrong, so a missing address is reported first and the user
    // is not told to add --yes to a command that would fail anyway.
    if (error.empty() && !yes) error = NeedsYes("a restart reinitializes the logger's memory");
    TCliLoggerSession session("restart");
    if (!session.ArgumentsOk(error)) return 2;
    if (!session.Start(options)) return 2;
    return session.Run([&](TLoggerHWInterface& logger) {
        // Always true at this point, since a run without --yes has already ended. It passes the
        // user's consent on to the questions of the operation.
        TCliOperationPrompt prompt(yes);
        TCommandLineMessageSink messages(std::cerr);
        TLoggerCommandOperations ops(CliOperationContext(logger, prompt, messages));
        // The operation's yes or no becomes the exit status that Run is given.
        return ops.RestartDatalogger() ? 0 : 1;
    });
}
