// orvane-cli sensors clear ADDRESS --yes: removes the sensor information from the
// logger's notepad (blank blocks where it was).

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerSession.h"
#include "CliOperations.h"
#include "operations/SensorNotepadOperations.h"

namespace {

const char* const SensorsHelp =
    "Usage: orvane-cli sensors clear ADDRESS --yes [--gen 1|2] [--baud N]\n"
    "                                [--settings FILE] [--modem DEVICE] [--project DIR]\n"
    "\n"
    "Removes the sensor information from the logger's notepad: the whole notepad of\n"
    "a KB16, blocks 1-3 of a GV or GZ logger. Without --yes nothing is sent.\n"
    "orvane-cli read-sensors and write-sensors read and write it.\n"
    "\n"
    "Exit status: 0 cleared; 1 the logger could not be written; 2 wrong arguments\n"
    "or no --yes; 130 cancelled.\n";

}  // namespace

// Gathers the first argument mistake in error and hands it to the session, which must accept the
// arguments before the link is started. After that a single clear operation decides between 0 and
// 1.
int CliSensors(int argc, char** argv) {
    // Help is answered before parsing, so it works with missing or wrong arguments too.
    if (WantsHelp(argc, argv)) {
        std::fputs(SensorsHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string error, action;
    bool yes = false;
    // Positionals are filled in the order they are named here: with "clear 5 --yes", action
    // becomes clear and the address 5.
    TCliArgs()
        .Link(options)
        .Flag("--yes", yes)
        .Positional(action, "clear comes first")
        .Positional(options.Address, "more than one address given")
        .Parse(argc, argv, error);
    // Each check runs only while error is still empty, so the earliest mistake is the one
    // reported: with no arguments at all that is "clear is required", not the missing address or
    // --yes.
    if (error.empty() && action != "clear") error = action.empty() ? "clear is required" : "no action " + action;
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    if (error.empty() && !yes) error = NeedsYes("clearing removes the sensor information from the logger");
    TCliLoggerSession session("sensors");
    if (!session.ArgumentsOk(error)) return 2;
    if (!session.Start(options)) return 2;
    return session.Run([&](TLoggerHWInterface& logger) {
        TCliOperationPrompt prompt(yes);
        TCommandLineMessageSink messages(std::cerr);
        // Declared before ops, which is given a reference to it, so the format is destroyed after
        // the operations that use it.
        auto format = std::make_unique<TOrmSensorFormat>();
        TSensorNotepadOperations ops(CliOperationContext(logger, prompt, messages), *format);
        return ops.ClearSensorsInNotepad() ? 0 : 1;
    });
}
