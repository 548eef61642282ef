// orvane-cli set-clock ADDRESS [--time YYYY-MM-DDTHH:MM:SS | --utc] --yes: sets the
// logger's clock (default: this computer's local time), restarts the logger as
// the clock window's "Send" does, and prints the time the logger reports.

#include <cstdio>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerSession.h"
#include "CliOperations.h"
#include "operations/PresetOperations.h"
#include "util/DateTimeUtils.h"

namespace {

const char* const SetClockHelp =
    "Usage: orvane-cli set-clock ADDRESS [--time YYYY-MM-DDTHH:MM:SS | --utc] --yes\n"
    "                            [--gen 1|2] [--baud N] [--settings FILE] [--modem DEVICE]\n"
    "\n"
    "Sets the logger's clock to the given time (default: now, this computer's local\n"
    "time; with --utc this computer's time in UTC), restarts the logger and prints\n"
    "the clock the logger reports afterwards as YYYY-MM-DDTHH:MM:SS. Setting the\n"
    "clock reinitializes the logger's memory: a new recording starts, so download\n"
    "the logger first. Without --yes nothing is sent.\n"
    "\n"
    "Exit status: 0 set; 1 the logger could not be set or restarted; 2 wrong\n"
    "arguments; 130 cancelled.\n";

}  // namespace

// The time printed at the end is the logger's own and not the one sent: reported is filled only by
// the UpdateConfig callback, which reads the clock back.
int CliSetClock(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(SetClockHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string error, timeText;
    bool utc = false, yes = false;
    TCliArgs()
        .Link(options)
        .Value("--time", timeText)
        .Flag("--utc", utc)
        .Flag("--yes", yes)
        .Positional(options.Address, "more than one address given")
        .Parse(argc, argv, error);
    // Filled only by a --time that parses. Whether it is used is decided later by timeText, not by
    // this value, so 0 needs no special meaning.
    TDateTime when = 0;
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    if (error.empty() && !timeText.empty() && utc) error = "give either --time or --utc, not both";
    if (error.empty() && !timeText.empty() && !TryParseISODateTime(timeText, when))
        error = "--time is not a date and time YYYY-MM-DDTHH:MM:SS: " + timeText;
    if (error.empty() && !yes)
        error = NeedsYes("setting the clock restarts the logger, which reinitializes its memory");
    TCliLoggerSession session("set-clock");
    if (!session.ArgumentsOk(error)) return 2;
    if (!session.Start(options)) return 2;
    return session.Run([&](TLoggerHWInterface& logger) {
        TCliOperationPrompt prompt(true);
        TPresetOperations presets(CliOperationContext(logger, prompt, session.Messages()));
        TDateTime reported = 0;
        // Must be assigned before SetLoggerClock is called. Its two arguments are not used, and it
        // returns true only when the clock was read and is a real date.
        presets.UpdateConfig = [&](int, int) {
            logger.CommunicationProgress().SetActionDescription("Reading clock");
            TKB16DateTime back;
            const int r = logger.GetKB16DateTime(back);
            if (r != crOK) {
                // A cancelled read returns false without a message; other failures are reported
                // with their reason.
                if (r != crCancelled) session.Error("the clock could not be read back: " + ResultReason(logger, r));
                return false;
            }
            // A read that succeeds can still bring fields that form no date, so the conversion has
            // its own check and message.
            if (!KB16DateTimeToDateTime(back, reported)) {
                session.Error("the logger reports a clock that is no date");
                return false;
            }
            return true;
        };
        // The computer's clock is read here, inside the run and just before sending, so the time
        // spent on connecting does not make the logger late. A typed --time is sent as given.
        const TDateTime t = !timeText.empty() ? when : ComputerClock(utc);
        // On failure the function leaves before the printf, so a script never takes an unset
        // reported for the logger's time.
        if (!presets.SetLoggerClock(t, 0, 100)) return 1;
        logger.CommunicationProgress().SetProgress(100);
        // The quotes make the T a literal character, and nn stands for minutes because mm means
        // months: five past seven on 9 March 2021 prints as 2021-03-09T07:05:00.
        std::printf("%s\n", FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", reported).c_str());
        return 0;
    });
}
