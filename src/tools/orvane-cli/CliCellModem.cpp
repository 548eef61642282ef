// orvane-cli cell-modem read|write ADDRESS: the site's cellular modem over a
// packet or socket link: its daily wake and sleep times, SIM, signal strength
// and supply voltage.

#include <cstdio>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerSession.h"
#include "CliOperations.h"
#include "operations/CellModemOperations.h"
#include "sensors/SensorFormatTexts.h"
#include "visit/CellModem.h"

namespace {

const char* const CellModemHelp =
    "Usage: orvane-cli cell-modem read ADDRESS [--utc-offset +HH:MM]\n"
    "       orvane-cli cell-modem write ADDRESS --wake HH:MM[:SS] --sleep HH:MM[:SS]\n"
    "                                   [--utc-offset +HH:MM]\n"
    "       (and the options of orvane-cli status: --gen, --baud, --settings, --project)\n"
    "\n"
    "The cellular modem in front of the logger at ADDRESS, reached over a packet\n"
    "(P<host>[:port]) or socket (R<host>[:port]) link.\n"
    "\n"
    "  read   prints one line each, a name, a tab and the value: SIM, WakeTime,\n"
    "         SleepTime (hh:mm:ss), SignalStrength (\"-85 dB\"), SupplyVoltage\n"
    "         (\"3.2 V\"), and the daily schedule's AverageCurrent (\"7.075 mA\") and\n"
    "         BatteryLife (\"100.1 days\", a 17000 mAh battery; both absent when the\n"
    "         modem never sleeps)\n"
    "  write  sets the modem's daily wake and sleep times, reads them back and\n"
    "         checks them (two seconds' tolerance); the modem's sentence is shown\n"
    "\n"
    "Options:\n"
    "  --wake T, --sleep T   times of day, shown times when --utc-offset is given\n"
    "  --utc-offset +HH:MM   the times are shown and given in this offset from the\n"
    "                        modem's own time (\"-05:00\", \"+05:30\")\n"
    "\n"
    "Exit status: 0 done; 1 a read failed, or the times were not set as asked (one\n"
    "line says which); 2 wrong arguments; 130 cancelled.\n";

// "HH:MM" or "HH:MM:SS" as a fraction of a day; -1 when it is no time of day.
double TimeOfDayText(const std::string& text) {
    // Hours and minutes start at -1 so that a field which was not read fails the range test.
    // Seconds start at 0 because "HH:MM" leaves them out.
    int h = -1, m = -1, s = 0;
    char tail = 0;
    // The extra %c detects text after the seconds: "12:30:15x" fills four fields instead of three
    // and is refused by the count test.
    const int n = std::sscanf(text.c_str(), "%2d:%2d:%2d%c", &h, &m, &s, &tail);
    if ((n != 2 && n != 3) || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return -1;
    // With two fields the scan stopped before the tail, so the length is tested instead: "12:30pm"
    // has 7 characters and is refused.
    if (n == 2 && text.size() > 5) return -1;
    // "06:30" gives 23400 / 86400, about 0.2708. The largest result, for 23:59:59, stays below 1,
    // and midnight is 0, which is why failure is signalled by -1.
    return (h * 3600 + m * 60 + s) / 86400.0;
}

std::string TimeText(TDateTime t) { return TimeToHMS(t); }

}  // namespace

// Validates the action, the offset and the times in turn, keeping the first error, and starts the
// session only when all are good. Both actions then share one callback, with the write branch
// returning before the reads.
int CliCellModem(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(CellModemHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string error, action, wakeText, sleepText, offsetText;
    // The empty error text of the action slot is not shown, because Parse reports a surplus word
    // with the last slot's text, here the one about the address.
    TCliArgs()
        .Link(options)
        .Value("--wake", wakeText)
        .Value("--sleep", sleepText)
        .Value("--utc-offset", offsetText)
        .Positional(action, "")
        .Positional(options.Address, "more than one address given")
        .Parse(argc, argv, error);
    if (error.empty() && action != "read" && action != "write")
        error = action.empty() ? "read or write expected" : "unknown action \"" + action + "\" (read or write)";
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    int offset = -1;  // the modem's own time
    if (error.empty() && !offsetText.empty()) {
        // The offset is converted for both actions, since read uses it to show times and write
        // uses it to convert them for the modem.
        offset = GetUTCOffsetValueFromTextString(offsetText);
        if (offset == NoUTCOffset) error = "--utc-offset: " + offsetText + " is no offset (+HH:MM or -HH:MM)";
    }
    double wake = 0, sleep = 0;
    // The chain reports one problem at a time and assigns each time as it tests it. The comparison
    // is with less than zero because 0 is midnight and valid.
    if (error.empty() && action == "write") {
        if (wakeText.empty() || sleepText.empty()) error = "write needs --wake and --sleep";
        else if ((wake = TimeOfDayText(wakeText)) < 0) error = "--wake: " + wakeText + " is no time of day (HH:MM[:SS])";
        else if ((sleep = TimeOfDayText(sleepText)) < 0)
            error = "--sleep: " + sleepText + " is no time of day (HH:MM[:SS])";
    }
    // Times given with read are refused rather than ignored, so that nobody takes the command to
    // have set them.
    if (error.empty() && action == "read" && (!wakeText.empty() || !sleepText.empty()))
        error = "--wake and --sleep are for write";
    TCliLoggerSession session("cell-modem");
    if (!session.ArgumentsOk(error)) return 2;
    if (!session.Start(options)) return 2;
    return session.Run([&](TLoggerHWInterface& logger) {
        TCliOperationPrompt prompt(false);
        TCellModemOperations ops(CliOperationContext(logger, prompt, session.Messages()));
        // Both typed times are converted to the modem's own time with the same offset, the reverse
        // of what the read branch does for display.
        if (action == "write") {
            std::string message;
            return ops.WriteTimes(CellModemStoredTime(wake, offset), CellModemStoredTime(sleep, offset), message)
                       ? 0
                       : 1;
        }
        std::string sim;
        TCellModemTimes times;
        TCellModemSignal signal;
        // The reads run in this order and stop at the first failure. Printing starts only after
        // all three have worked, so standard output never holds a partial report.
        if (!ops.ReadSIM(sim) || !ops.ReadTimes(times) || !ops.ReadSignal(signal)) return 1;
        // Computed from the times as the modem holds them; the offset is applied only to the two
        // printed times.
        const TCellModemSchedule schedule = CellModemSchedule(times.Wake, times.Sleep);
        std::printf("SIM\t%s\n", sim.c_str());
        std::printf("WakeTime\t%s\n", TimeText(CellModemShownTime(times.Wake, offset)).c_str());
        std::printf("SleepTime\t%s\n", TimeText(CellModemShownTime(times.Sleep, offset)).c_str());
        std::printf("SignalStrength\t%s\n", signal.SignalText.c_str());
        std::printf("SupplyVoltage\t%s\n", signal.VoltageText.c_str());
        // Without a drawn schedule these two lines are left out altogether, so a script reading
        // the output must not count on them.
        if (schedule.Drawn) {
            std::printf("AverageCurrent\t%s\n", schedule.AverageText.c_str());
            std::printf("BatteryLife\t%s\n", schedule.BatteryText.c_str());
        }
        std::fflush(stdout);
        return 0;
    });
}
