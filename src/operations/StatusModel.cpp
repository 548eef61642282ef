/*
 * Fills one lasting status page from logger reads and clock ticks. A read stores the clock record
 * first and then applies the header, because the fill date and the clock comparison use what the
 * clock step left behind. Tick moves the logger clock on between reads, unless it came from a
 * saved file. Messages pile up on the page until TakeMessages empties them. Since the page
 * outlives a read, a field that is only set in some cases has to be cleared or given its other
 * value each time.
 */
#include "operations/StatusModel.h"

#include <utility>

#include "logger/records/WarmUpCodes.h"
#include "operations/FillTime.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

std::string Two(int n) { return IntToStrPadded(n, 2); }

std::string HMS(const TKB16TimeReading& t) { return Two(t.Hour) + ":" + Two(t.Min) + ":" + Two(t.Sec); }

bool IsValidTime(const TKB16TimeReading& t) { return t.Hour <= 23 && t.Min <= 59 && t.Sec <= 59; }

const char* EnabledText(bool on) { return on ? "Enabled" : "Disabled"; }

}  // namespace

// Never yields KB16ExtendedDelay: that choice has to come in through the options, or a KB16 gets
// the standard warm-up table.
TLoggerTypeChoice LoggerTypeChoiceOf(const TDecodedLoggerHeader& h) {
    if (h.IsGVLogger) return TLoggerTypeChoice::GV;
    if (h.IsGZLogger) return TLoggerTypeChoice::GZ;
    return TLoggerTypeChoice::KB16;
}

// Both lists hold 20 entries in rising order, so an index valid in one is valid in the other but
// names a different delay: index 1 is 0.355 Sec with the extended delay and 0.060 Sec without.
std::vector<std::string> WarmUpChoices(bool extendedDelay) {
    if (extendedDelay)
        return {"0.035 Sec", "0.355 Sec", "1.32 Sec", "2.91 Sec", "5.15 Sec", "8.03 Sec", "11.6 Sec",
                "15.7 Sec",  "20.5 Sec",  "25.9 Sec", "32.0 Sec", "38.7 Sec", "62.7 Sec", "72.0 Sec",
                "92.5 Sec",  "116 Sec",   "155 Sec",  "200 Sec",  "251 Sec",  "307 Sec"};
    return {"0.035 Sec", "0.060 Sec", "0.085 Sec", "0.110 Sec", "0.135 Sec", "0.160 Sec", "0.185 Sec",
            "0.210 Sec", "0.235 Sec", "0.260 Sec", "0.285 Sec", "0.310 Sec", "0.385 Sec", "0.410 Sec",
            "0.460 Sec", "0.510 Sec", "0.585 Sec", "0.660 Sec", "0.735 Sec", "0.810 Sec"};
}

TStatusModel::TStatusModel(TStatusOptions options) : FOptions(std::move(options)) {}

void TStatusModel::Raise(TMessageSeverity severity, std::string text) {
    FPage.Messages.push_back({severity, std::move(text)});
}

// Leaves an empty list behind, so each message is handed out once and a later Page() no longer
// holds it.
TStatusMessages TStatusModel::TakeMessages() { return std::exchange(FPage.Messages, {}); }

void TStatusModel::ShowLiveRead(const TDecodedLoggerHeader& header, const TKB16DateTime& clock,
                                TDateTime now) {
    FClockDataIsFromSavedFile = false;
    DisplayClockData(clock);
    UpdateStatusFromDecodedHeader(header, true, now);
}

// The header is applied without the time difference: the sync text stays empty and the caption
// plain, while the colours are still worked out.
void TStatusModel::ShowSavedFile(const TDecodedLoggerHeader& header, const TKB16DateTime& clock,
                                 TDateTime now) {
    FClockDataIsFromSavedFile = true;
    DisplayClockData(clock);
    UpdateStatusFromDecodedHeader(header, false, now);
}

void TStatusModel::DisplayClockData(const TKB16DateTime& clock) {
    // Kept even when the clock has reset: MemoryFillOf then finds month or day 0 out of range, so
    // no fill date is built on an older clock.
    FClockData = clock;
    TClockReading r = ReadClockRecord(clock, FOptions.RunningAsScanner);
    for (auto& m : r.Messages) FPage.Messages.push_back(std::move(m));
    FPage.ClockReset = r.Reset;
    if (r.Reset) {
        // Nothing else changes: the clock kept from before stays, unshown.
        FPage.LoggerTimeText = FPage.LoggerDateText = ClockResetText;
        return;
    }
    FPage.LoggerTime = r.LoggerTime;
    FPage.NextRecTime = r.NextRecTime;
    ShowLoggerClock();
    FPage.NextRecText = FormatDateTime("hh:nn:ss", FPage.NextRecTime);
}

void TStatusModel::ShowLoggerClock() {
    // A reset clock keeps its "Clock Reset" panels until a good clock is read.
    if (FPage.ClockReset) return;
    // In these format strings nn is minutes, as mm means the month.
    FPage.LoggerTimeText = FormatDateTime("hh:nn:ss", FPage.LoggerTime);
    FPage.LoggerDateText = FormatDateTime("mm/dd/yy", FPage.LoggerTime);
}

void TStatusModel::ShowComputerClock(TDateTime now) {
    FPage.ComputerTimeText = FormatDateTime("hh:nn:ss", now);
    FPage.ComputerDateText = FOptions.Formats.DateText(now);
}

void TStatusModel::Tick(TDateTime now) {
    // The count runs on through a reset clock and before the first read too; only the texts are
    // held back.
    if (!FClockDataIsFromSavedFile) FPage.LoggerTime += 1.0 / SecsPerDay;
    if (FPage.StatusRead) ShowLoggerClock();
    else if (!FPage.ClockReset) FPage.LoggerTimeText = FPage.LoggerDateText = NotReadText;
    ShowComputerClock(now);
}

void TStatusModel::UpdateStatusFromDecodedHeader(const TDecodedLoggerHeader& h, bool showTimeDifference,
                                                 TDateTime now) {
    TStatusPage& p = FPage;
    const bool gen2 = IsGeneration2Logger(h);
    const bool scanner = FOptions.RunningAsScanner;
    p.StatusRead = true;
    FHeader = h;

    // 1. Switched sensor power.
    p.ContinuousPower = h.AUXOn;
    p.SensorPowerBlinks = h.AUXOn;
    p.SensorPowerText = h.AUXOn ? "Sen. ON" : "PULSED";

    // 2. Sample rate.
    p.SampleHour = h.SampleRate.Hour;
    p.SampleMin = h.SampleRate.Min;
    p.SampleSec = h.SampleRate.Sec;
    p.SampleRateText = HMS(h.SampleRate);

    // 3. Site number and description.
    p.SiteNumberText = IntToStr(h.UnitNumber);
    p.DescriptionText = Trim(h.UnitDescription);

    // 5. Warm-up time, from the table of the programming page's logger type.
    p.LoggerType = FOptions.LoggerType;
    // The fallback is stored in the options as well, so the error is raised once and later reads
    // use KB16 quietly until the options change.
    if (p.LoggerType == TLoggerTypeChoice::None) {
        p.LoggerType = FOptions.LoggerType = TLoggerTypeChoice::KB16;
        Raise(TMessageSeverity::Error, "No data logger type was selected for the warmup time.");
    }
    switch (p.LoggerType) {
    case TLoggerTypeChoice::GV:
    case TLoggerTypeChoice::GZ:
        p.WarmUpText = GVWarmupTimeString(h.WarmUp);
        p.WarmUpSummaryText = p.WarmUpText + " Sec";
        break;
    case TLoggerTypeChoice::KB16ExtendedDelay:
        p.WarmUpText = p.WarmUpSummaryText = KB16ExtendedDelayWarmupTimeString(h.WarmUp);
        break;
    default:
        p.WarmUpText = p.WarmUpSummaryText = KB16WarmupTimeString(h.WarmUp);
        break;
    }

    // 6. When the memory will be full.
    p.Fill = MemoryFillOf(h, FClockData, FOptions.Formats);

    // 7. Firmware.
    if (gen2) {
        p.FirmwareText = "Gen. 2 Ver. " + IntToStr(h.MajorVersion) + "." + IntToStr(h.MinorVersion);
        if (h.MajorVersion >= 4) p.FirmwareText += "." + IntToStr(h.ReleaseVersion);
    } else if (h.ROMVer40) {
        p.FirmwareText = "Gen. 1 Ver. >= 4.0 ";
    } else {
        p.FirmwareText = "Gen. 1 Ver. <= 3.5";
    }

    // 8-11. Memory.
    p.Memory = MemoryStatusOf(h);

    // 12. Last recording time, and the sample rate checked the same way.
    if (IsValidTime(h.LastRecording)) {
        p.LastRecordingText = HMS(h.LastRecording);
    } else {
        p.LastRecordingText = "00:00:00";
        if (!scanner)
            Raise(TMessageSeverity::Error, "The logger's last recording time stamp was invalid.  The time "
                                           "displayed may be inaccurate.");
    }
    // 24:00:00 fails IsValidTime but is accepted as a once-a-day rate. A bad rate such as 25:00:00
    // raises the error yet stays on the page as read, unlike a bad last recording time, which is
    // replaced by zeros.
    const bool fullDay = h.SampleRate.Hour == 24 && h.SampleRate.Min == 0 && h.SampleRate.Sec == 0;
    if (!IsValidTime(h.SampleRate) && !fullDay && !scanner)
        Raise(TMessageSeverity::Error, "The logger's sample rate was invalid.  The rate displayed may be "
                                       "inaccurate.");

    // 13. Precision.
    p.PrecisionText = h.DoublePrecision ? "Double (2 bytes stored)" : "Single (1 bytes stored)";

    // 14. Start and recording modes.
    static const char* const StartModes[] = {"IMMEDIATE", "DELAYED", "EXCEPTION"};
    // FillTimeRequest compares the page text with "TIMED", so a new wording here has to be made
    // there too.
    static const char* const RecordingModes[] = {"TIMED", "EXCEPTION", "SNAPSHOT"};
    p.StartModeText = h.StartMode >= 0 && h.StartMode <= 2 ? StartModes[h.StartMode] : "";
    p.RecordingModeText = h.RecordingMode >= 0 && h.RecordingMode <= 2 ? RecordingModes[h.RecordingMode] : "";
    p.StrobeExceptionText = EnabledText(h.RecordingMode == 1 && h.StrobeExcept);

    // 15. Input lines.
    p.ChannelLights.Fill(false);
    p.VoltageRangeTexts.Fill("");
    for (int c = 1; c <= 8; ++c) {
        p.ChannelLights[c] = h.AnalogActive[c];
        if (h.AnalogActive[c]) p.VoltageRangeTexts[c] = h.Analog5VoltScale[c] ? "5" : "2.5";
    }
    p.VoltageRangesVisible = !gen2;
    if (gen2) {
        p.ChannelPanels = h.IsGZLogger ? 25 : 11;
        for (int c = 9; c <= p.ChannelPanels; ++c) p.ChannelLights[c] = h.AnalogActive[c];
        p.MultiplexerText = EnabledText(false);
    } else {
        p.ChannelPanels = 16;
        const bool mux = h.ReadingsPerWakeup > 1 && h.AnalogsEnabled;
        p.MultiplexerText = EnabledText(mux);
        // The multiplexer's lights mirror the first eight: input 3 active lights 3 and 11. Without
        // it, 9 to 16 stay dark though 16 panels are shown.
        if (mux)
            for (int c = 9; c <= 16; ++c) p.ChannelLights[c] = p.ChannelLights[c - 8];
    }
    p.ParallelsText = EnabledText(h.ParallelsEnabled);
    p.ParallelMuxText = EnabledText(h.ParallelMUX);
    for (int a = 1; a <= 8; ++a) p.AccumLabelsEnabled[a] = h.AccumActive[a];

    // 16. Strobe.
    p.StrobeText = EnabledText(h.StrobeEnabled);
    // The order of the tests decides: AccumOverflow gives the widest range even when accumulator 8
    // is active too.
    if (!h.StrobeEnabled) p.StrobeRangeText = "Disabled";
    else if (h.AccumOverflow) p.StrobeRangeText = "0-99,999,999";
    else if (h.AccumActive[8]) p.StrobeRangeText = "0-9,999";
    else p.StrobeRangeText = "0-99";
    p.StrobeMultiplierText = FloatToStrFixed(FOptions.StrobeMultiplier, 15, 2);

    // 17-18. Computer clock and the comparison.
    ShowComputerClock(now);
    // LoggerTime must already hold this read's clock; without DisplayClockData before it, the
    // previous clock is compared.
    p.Clock = CompareClocks(p.LoggerTime, now, showTimeDifference, FOptions.Formats);

    // 19. Batteries.
    p.MainBattery = MainBatteryReading(h.MainBatteryVolt, gen2);
    p.AuxBattery = AuxBatteryReading(h.AUXBatteryVolt);
    p.AuxBatteryVisible = !gen2;

    // 20. Site label.
    p.SiteLabel = p.DescriptionText + " Site: " + p.SiteNumberText;
}

TStatusMessages TStatusModel::FillTimeRequest() const {
    if (!FPage.StatusRead)
        return {{TMessageSeverity::Error,
                 "Please read the currrent configuration from the data logger to calculate the fill time"}};
    // SNAPSHOT, and the blank text of a mode outside 0 to 2, are stopped here too, not only
    // EXCEPTION.
    if (FPage.RecordingModeText != "TIMED") return {{TMessageSeverity::Information, ExceptionModeFillTimeText}};
    return {};
}

TStatusPage StatusPageOf(const TDecodedLoggerHeader& header, const TKB16DateTime& clock, TDateTime now,
                         bool clockFromSavedFile, const TStatusOptions& options) {
    TStatusModel model(options);
    if (clockFromSavedFile) model.ShowSavedFile(header, clock, now);
    else model.ShowLiveRead(header, clock, now);
    // Returned by value, so the page is copied before the local model goes; its messages are still
    // in it because nothing has taken them.
    return model.Page();
}
