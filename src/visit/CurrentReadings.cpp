/*
 * Files monitor headers by multiplexer bank and turns a pair of them into one comma-separated line
 * of readings. The first parallel reading names the bank throughout: set means the first, clear
 * the second. StoreMonitorHeader uses it to pick the slot in the site download, and
 * AnalogValuesString uses it to order the two texts built by BankText. Each column brings its own
 * leading comma, so the pieces can simply be joined after the clock stamp.
 */
#include "visit/CurrentReadings.h"

#include <algorithm>
#include <cmath>

#include "projects/SiteDownloadUnit.h"
#include "sensors/SensorFormat.h"
#include "sensors/UnitsUnit.h"
#include "util/DateTimeUtils.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

constexpr int AlgDecimalPrecision = 4;

int ChannelCount(const TDecodedLoggerHeader& h) { return h.IsGZLogger ? 25 : h.IsGVLogger ? 11 : 8; }

// The range test is needed because shifting a 64-bit value by a negative count or by 64 and more
// is undefined; such bits read as clear.
bool Bit(uint64_t mask, int bit) { return bit >= 0 && bit < 64 && ((mask >> bit) & 1u) != 0; }

std::string Cell(const std::string& text) { return "," + PadLeft(text, 10); }

// The strobe count as the monitor page shows it.
double StrobeCount(const TDecodedLoggerHeader& h) {
    // After an overflow the count is spread over accumulators 6 to 8 in steps of a hundred: 1, 2
    // and 3 with a strobe reading of 4 give 1000000 + 20000 + 300 + 4 = 1020304.
    if (h.AccumOverflow)
        return h.AccumReading[6] * 1000000.0 + h.AccumReading[7] * 10000.0 + h.AccumReading[8] * 100.0 +
               h.StrobeAccumReading;
    // Here accumulator 8 holds the hundreds: 5 with a strobe reading of 42 gives 542.
    if (h.AccumActive[8]) return h.AccumReading[8] * 100.0 + h.StrobeAccumReading;
    return h.StrobeAccumReading;
}

// One bank's columns.
std::string BankText(const TDecodedLoggerHeader& h, bool multi, uint64_t padded,
                     const TOrmSensorFormat& format, const TUnits& units, const std::string& nfg) {
    std::string text;
    const bool secondBank = multi && !h.ParallelReading[1];
    for (int c = 1; c <= ChannelCount(h); ++c) {
        // Sensors of the second bank follow the first eight in the format, so its channel 3 uses
        // sensor 11. The reading itself is still taken at index 3.
        const int n = secondBank ? c + 8 : c;
        if (h.AnalogActive[c]) {
            const bool known = n < int(format.Channel.size());
            const TOrmSensor* sensor = known ? &format.Channel[size_t(n)] : nullptr;
            if (!sensor || sensor->Name.find("NotGraph") != std::string::npos) {
                text += Cell(nfg);
            } else {
                // A zero reading goes in as 1e-10, so that a sensor formula which divides by it or
                // takes its logarithm does not meet an exact zero.
                const double volts = h.AnalogReading[c] == 0 ? 1e-10 : h.AnalogReading[c];
                const double value = sensor->Value(units, volts);
                // A value that is no number is written as the processed data writes it.
                text += Cell(std::isfinite(value) ? FloatToStrFixed(value, 10, AlgDecimalPrecision) : nfg);
            }
        }
        // Padding does not depend on the channel being active, so an active channel whose bit is
        // set gets two columns. Channel n has bit n - 1: the second bank's first channel is bit 8.
        if (Bit(padded, n - 1)) text += Cell(nfg);
    }
    // With the strobe enabled, the parallel and accumulator columns are left out, and the strobe
    // total is written further down instead.
    if (h.ParallelsEnabled && !h.StrobeEnabled) text += h.ParallelReading[1] ? ",         1" : ",         0";
    if (Bit(padded, 16)) text += Cell(nfg);
    if (h.AccumEnabled && !h.StrobeEnabled)
        for (int a = 1; a <= 7; ++a) text += "," + IntToStr(h.AccumReading[a]);
    if (Bit(padded, 17)) text += Cell(nfg);
    if (h.StrobeEnabled && h.StrobeAccumEnabled)
        text += Cell(FloatToStrFixed(StrobeCount(h) * format.Strobe.coef[1], 15, 2));
    if (h.StrobeEnabled && Bit(padded, 18)) text += Cell(nfg);
    return text;
}

// The logger clock as the status page shows it: "mm/dd/yy" and "hh:mm:ss".
void ClockTexts(const TKB16DateTime& clock, std::string& date, std::string& time) {
    // A zero month or day cannot be a date, so both columns carry the reset text and no conversion
    // is tried.
    if (clock.Month == 0 || clock.Day == 0) {
        date = time = "Clock Reset";
        return;
    }
    TDateTime t = 0;
    if (!KB16DateTimeToDateTime(clock, t)) t = 0;
    date = FormatDateTime("mm/dd/yy", t);
    // In this format style "nn" stands for minutes, because "mm" means the month.
    time = FormatDateTime("hh:nn:ss", t);
}

bool Blank(const TLoggerHeader& h) {
    return std::all_of(h.begin(), h.end(), [](uint8_t b) { return b == 0; });
}
bool Corrupt(const TLoggerHeader& h) {
    return std::all_of(h.begin(), h.begin() + 11, [](uint8_t b) { return b == 0xFF; });
}

}  // namespace

bool IsMultiBankHeader(const TDecodedLoggerHeader& h) {
    return h.ReadingsPerWakeup > 1 || (h.RecordingMode == 1 && !h.AnalogExcept && !h.ParallelExcept &&
                                       !h.StrobeExcept && h.ParallelsEnabled);
}

void StoreMonitorHeader(TSiteDownload& site, const TLoggerHeader& header) {
    // A rejected header leaves the ones stored earlier untouched.
    if (Blank(header) || Corrupt(header)) return;
    const TDecodedLoggerHeader h = DecodedLoggerHeader(header);
    if (IsMultiBankHeader(h) && !h.ParallelReading[1]) site.Logger.SecondMonitorHeader = header;
    else site.Logger.FirstMonitorHeader = header;
}

std::string AnalogValuesString(const TLoggerHeader& bank1, const TLoggerHeader& bank2,
                               uint64_t channelsPadded, const TKB16DateTime& clock,
                               const TOrmSensorFormat& format, const TUnits& units,
                               const std::string& notForGraphing) {
    std::string date, time;
    ClockTexts(clock, date, time);
    const std::string stamp = "\"" + Trim(date) + "\",\"" + Trim(time) + "\"";
    std::string first, second;
    bool multi = false;
    for (int pass = 0; pass < 2; ++pass) {
        const TDecodedLoggerHeader h = DecodedLoggerHeader(pass == 0 ? bank1 : bank2);
        multi = h.ReadingsPerWakeup >= 2;
        if (pass == 1 && !multi) break;
        // The headers may arrive in either bank order. Each text is filed under the bank it names,
        // so the first bank precedes the second in the line; if both name the same bank, the later
        // text replaces the earlier.
        std::string text = BankText(h, multi, channelsPadded, format, units, notForGraphing);
        (!multi || h.ParallelReading[1] ? first : second) = text;
    }
    return stamp + first + (multi ? second : std::string());
}
