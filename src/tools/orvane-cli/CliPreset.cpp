// orvane-cli preset ADDRESS [--accumulator K=V]... [--strobe P]: accumulators 1-5
// and the strobe counter set to start from the given values (accumulators first,
// then the strobe), then the logger's counters printed as read back.

#include <cstdio>
#include <string>
#include <vector>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerSession.h"
#include "CliOperations.h"
#include "operations/PresetOperations.h"
#include "util/NumberText.h"

namespace {

// Parses and checks the values before a session is started, so wrong input never reaches a logger.
// Within the session the accumulators go first, and a step that fails ends the command with status
// 1 before the next one and without printing counters. The counters printed at the end are decoded
// from a header read afterwards, so they show what the logger holds and not what was asked for.
const char* const PresetHelp =
    "Usage: orvane-cli preset ADDRESS [--accumulator K=V]... [--strobe P]\n"
    "                         [--gen 1|2] [--baud N] [--settings FILE] [--modem DEVICE]\n"
    "\n"
    "Presets the counters of the logger at ADDRESS (as for orvane-cli status):\n"
    "--accumulator K=V sets accumulator K (1-5) to V (0-99), once per accumulator;\n"
    "the accumulators not named keep their counts. --strobe P sets the strobe\n"
    "counter to P (a negative P presets 0); the logger keeps it in two-digit bytes,\n"
    "so P can be at most 99 (one-byte count), 9999 (two bytes) or 99999999.\n"
    "Accumulators are preset first, then the strobe. A value out of range is\n"
    "refused and nothing is sent. Prints the counters read back, one a line:\n"
    "\"Accumulator K: V\" and \"Strobe: P\".\n"
    "\n"
    "Exit status: 0 preset; 1 the logger could not be preset or refused the strobe\n"
    "value; 2 wrong arguments; 130 cancelled.\n";

// "K=V" with integers on both sides.
std::string ReadAccumulator(const std::string& text, std::vector<TAccumulatorPreset>& presets) {
    // Splits at the first "=": "3=42" gives number 3 and value 42, while "3=4=2" leaves "4=2" as
    // the value, which is no integer and is refused. Ranges are checked later, over the whole
    // list, by AccumulatorPresetError.
    const size_t eq = text.find('=');
    TAccumulatorPreset p;
    if (eq == std::string::npos || !TryStrToInt(text.substr(0, eq), p.Number) ||
        !TryStrToInt(text.substr(eq + 1), p.Value))
        return "--accumulator takes K=V (accumulator 1-5, value 0-99), not '" + text + "'";
    presets.push_back(p);
    return {};
}

// The counters as the logger holds them.
bool PrintCounters(TCliLoggerSession& session, TLoggerHWInterface& logger) {
    TLoggerHeader header{};
    const int r = logger.OrmReadLoggerHeader(header);
    if (r != crOK) {
        // A cancelled read prints no error here, but still returns false like a failed one.
        if (r != crCancelled) session.Error("the counters could not be read back: " + ResultReason(logger, r));
        return false;
    }
    const TDecodedLoggerHeader d = DecodedLoggerHeader(header);
    // Accumulators 1 to 5 are the header bytes 32 to 36.
    for (int k = 1; k <= 5; ++k) std::printf("Accumulator %d: %d\n", k, int(header[size_t(31 + k)]));
    // Each byte holds two decimal digits, the lowest pair in byte 40. With a four-byte count,
    // bytes 37 to 40 of 1, 23, 45, 67 give 67 + 4500 + 230000 + 1000000 = 1234567; with a two-byte
    // count the last two alone give 4567.
    long long strobe = header[40] % 100;
    if (d.BytesOfStrobeCount >= 2) strobe += header[39] % 100 * 100LL;
    if (d.BytesOfStrobeCount == 4) strobe += header[38] % 100 * 10000LL + header[37] * 1000000LL;
    std::printf("Strobe: %lld\n", strobe);
    return true;
}

}  // namespace

int CliPreset(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(PresetHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string error, strobeText;
    std::vector<TAccumulatorPreset> accumulators;
    TCliArgs()
        .Link(options)
        .Value("--accumulator", [&](const std::string& v) { return ReadAccumulator(v, accumulators); })
        .Value("--strobe", strobeText)
        .Positional(options.Address, "more than one address given")
        .Parse(argc, argv, error);
    long long strobe = 0;
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    if (error.empty() && accumulators.empty() && strobeText.empty())
        error = "nothing to preset: give --accumulator K=V or --strobe P";
    if (error.empty()) error = AccumulatorPresetError(accumulators);
    // The text, not the number, tells whether --strobe was given, because 0 is a valid preset.
    if (error.empty() && !strobeText.empty()) {
        int64_t v = 0;
        if (!TryStrToInt64(strobeText, v)) error = "--strobe takes a whole number, not '" + strobeText + "'";
        strobe = v;
    }
    // The most any logger keeps; a smaller count is checked against the logger's header.
    if (error.empty() && !strobeText.empty()) error = StrobePresetError(strobe, TDecodedLoggerHeader{});
    TCliLoggerSession session("preset");
    if (!session.ArgumentsOk(error)) return 2;
    if (!session.Start(options)) return 2;
    return session.Run([&](TLoggerHWInterface& logger) {
        TCliOperationPrompt prompt(true);
        TPresetOperations presets(CliOperationContext(logger, prompt, session.Messages()));
        // An empty list skips the step, so a run with --strobe alone sends no accumulator preset.
        if (!accumulators.empty() && !presets.PresetAccumulators(accumulators)) return 1;
        if (!strobeText.empty()) {
            // Answers the operation's question for a strobe value with the one from the command
            // line. It must be set before PresetStrobe is called.
            presets.AskStrobePreset = [&] { return std::optional<long long>(strobe); };
            if (!presets.PresetStrobe(0, 100)) return 1;
        }
        logger.CommunicationProgress().SetActionDescription("Reading header");
        return PrintCounters(session, logger) ? 0 : 1;
    });
}
