// orvane-cli jumpstart ADDRESS --config FILE.dat [--unit N] [--description TEXT]
// [--reset-memory] [--next-recording HH:MM:SS]: the configuration-file window
// ("Jumpstart"): the file's list written to the logger, which keeps its own
// number and description unless given; the memory restarted on request; a file
// that starts the logger after a delay sets the clock with the next recording.

#include <cstdio>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerIdentity.h"
#include "CliLoggerSession.h"
#include "CliOperations.h"
#include "CliStatusText.h"
#include "logger/records/ConfigurationList.h"
#include "operations/ConfigurationFile.h"
#include "operations/LoggerCommandOperations.h"
#include "operations/PresetOperations.h"
#include "util/DateTimeUtils.h"
#include "util/FileUtils.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

const char* const JumpstartHelp =
    "Usage: orvane-cli jumpstart ADDRESS --config FILE.dat [--unit N] [--description TEXT]\n"
    "                            [--reset-memory] [--next-recording HH:MM:SS]\n"
    "                            [--gen 1|2] [--baud N] [--settings FILE] [--modem DEVICE]\n"
    "\n"
    "Sends the configuration file (one value of the configuration list a line) to\n"
    "the logger at ADDRESS (as for orvane-cli status) and prints its status as read\n"
    "back. The logger keeps its own number and description unless --unit (0-255)\n"
    "or --description (up to 11 characters) is given. --reset-memory restarts the\n"
    "logger after the write (what it recorded is gone unless it was downloaded).\n"
    "A configuration that starts the logger after a delay also sets the logger's\n"
    "clock to this computer's time with the next recording at --next-recording\n"
    "(default: the next whole hour), which restarts the logger's memory as well.\n"
    "\n"
    "Exit status: 0 sent; 1 the file could not be used or the logger could not be\n"
    "programmed or read; 2 wrong arguments; 130 cancelled.\n";

}  // namespace

// Everything that can be judged without the logger is judged first: options, identity, time of day
// and the configuration file. Only then is the link opened, the logger's own header read, the
// configuration sent and the status read back.
int CliJumpstart(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(JumpstartHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string config, nextText, error;
    bool reset = false;
    TCliLoggerIdentity identity;
    TCliArgs args;
    // `args` is a named object here because the identity adds its two options between the others;
    // all of them must be registered before Parse runs.
    args.Link(options).Value("--config", config);
    identity.AddTo(args);
    args
        .Flag("--reset-memory", reset)
        .Value("--next-recording", nextText)
        .Positional(options.Address, "more than one address given")
        .Parse(argc, argv, error);
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    if (error.empty() && config.empty()) error = "no configuration file given (--config FILE.dat)";
    // Has to follow Parse, which fills in the option texts, and precede Resolve, which uses the
    // number converted here. The lowest number is 0, so 0 to 255 are accepted.
    if (error.empty()) error = identity.Check(0, LoggerIdRangeText);
    std::optional<TKB16TimeReading> next;
    if (error.empty() && !nextText.empty()) {
        int h = 0, m = 0, s = 0;
        // Limits the value to one day: 23:59:59 is accepted, 24:00:00 is refused. Without the
        // option `next` stays empty, which is how the request below says that no time was chosen.
        if (!TryParseHMS(nextText, h, m, s) || h > 23 || m > 59 || s > 59)
            error = "--next-recording is not a time of day HH:MM:SS: " + nextText;
        else
            next = TKB16TimeReading{uint8_t(h), uint8_t(m), uint8_t(s)};
    }

    TCliLoggerSession session("jumpstart");
    // Loading here is a check made before the logger is contacted; `loaded` is then dropped, and
    // the request passes the file by name. A file that cannot be used ends with 1, unlike the
    // wrong arguments around it, which end with 2.
    if (error.empty()) {
        TDecodedLoggerHeader loaded;
        std::string reason;
        if (!LoadConfigurationFile(config, loaded, reason)) {
            session.Error(config + ": " + reason);
            return 1;
        }
        std::string text;
        TryReadFileText(config, text);
        // The start delay is looked up in the file's lines, not in the decoded header. A recording
        // time given with a file that has no delay would have nothing to act on, so it counts as a
        // wrong argument.
        if (next && !StartsAfterDelay(SplitLines(text)))
            error = "--next-recording: " + config + " does not start the logger after a delay";
    }
    if (!session.ArgumentsOk(error)) return 2;
    if (!session.Start(options)) return 2;
    return session.Run([&](TLoggerHWInterface& logger) {
        TCliOperationPrompt prompt(true);
        TCliMessages& messages = session.Messages();
        TLoggerCommandOperations ops(CliOperationContext(logger, prompt, messages));
        TLoggerHeader own{};
        logger.CommunicationProgress().SetActionDescription("Reading header");
        // Must come before the write: the number and description to keep are in this header, and
        // the configuration about to be sent would replace it.
        if (!ops.ReadLoggerHeader(own)) return 1;
        TJumpstart request;
        request.ConfigFile = config;
        // Picks the given number and description, or the logger's own where an option is absent,
        // each independently of the other. With `--unit 7` alone the number becomes 7 and the
        // description stays.
        identity.Resolve(own, request.LoggerNumber, request.Description);
        request.ResetMemory = reset;
        request.NextRecording = next;
        TPresetOperations presets(CliOperationContext(logger, prompt, messages));
        // A failure up to here ends with 1 before the status is read. Past this line the
        // configuration has been sent, so a 1 from the code below means that the read-back failed.
        if (!presets.Jumpstart(request)) return 1;

        logger.CommunicationProgress().SetActionDescription("Reading clock");
        TKB16DateTime clock;
        int r = logger.GetKB16DateTime(clock);
        TLoggerHeader header{};
        // The header is read only if the clock was, so `r` keeps the first failure and the message
        // gives the reason for that one.
        if (r == crOK) r = logger.OrmReadLoggerHeader(header);
        if (r != crOK) {
            // A cancel is left unreported here because RunOnWorker prints "cancelled" itself and
            // replaces the status with 130.
            if (r != crCancelled) session.Error("the status could not be read back: " + ResultReason(logger, r));
            return 1;
        }
        PrintStatusText(DecodedLoggerHeader(header), clock, Now(), messages);
        return 0;
    });
}
