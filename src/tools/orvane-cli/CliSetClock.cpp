// orvane-cli set-clock ADDRESS [--time YYYY-MM-DDTHH:MM:SS]: sets the logger's
// clock (default: this computer's time) and prints the time the logger reports.

#include <cstdio>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerSession.h"
#include "util/DateTimeUtils.h"

namespace {

const char* const SetClockHelp =
    "Usage: orvane-cli set-clock ADDRESS [--time YYYY-MM-DDTHH:MM:SS] [--gen 1|2]\n"
    "                            [--baud N] [--settings FILE] [--modem DEVICE]\n"
    "\n"
    "Sets the logger's clock to the given time (default: now, this computer's local\n"
    "time) and prints the clock the logger reports afterwards as\n"
    "YYYY-MM-DDTHH:MM:SS. Setting the clock starts a new recording on the logger.\n"
    "\n"
    "Exit status: 0 set; 1 the logger could not be set; 2 wrong arguments;\n"
    "130 cancelled.\n";

}  // namespace

int CliSetClock(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(SetClockHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string error, timeText;
    TCliArgs()
        .Link(options)
        .Value("--time", timeText)
        .Positional(options.Address, "more than one address given")
        .Parse(argc, argv, error);
    TDateTime when = 0;
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    if (error.empty() && !timeText.empty() && !TryParseISODateTime(timeText, when))
        error = "--time is not a date and time YYYY-MM-DDTHH:MM:SS: " + timeText;
    TCliLoggerSession session("set-clock");
    if (!session.ArgumentsOk(error)) return 2;
    if (!session.Start(options)) return 2;
    return session.Run([&](TLoggerHWInterface& logger) {
        logger.CommunicationProgress().SetActionDescription("Setting the clock");
        const TDateTime t = timeText.empty() ? Now() : when;
        int r = logger.OrmSetKB16DateTime(MakeKB16DateTime(t));
        TKB16DateTime back;
        if (r == crOK) r = logger.GetKB16DateTime(back);
        if (r != crOK) {
            if (r != crCancelled) session.Error("the clock could not be set: " + ResultReason(logger, r));
            return 1;
        }
        logger.CommunicationProgress().SetProgress(100);
        TDateTime reported;
        if (!KB16DateTimeToDateTime(back, reported)) {
            session.Error("the logger reports a clock that is no date");
            return 1;
        }
        std::printf("%s\n", FormatDateTime("yyyy-mm-dd\"T\"hh:nn:ss", reported).c_str());
        return 0;
    });
}
