/*
 * Turns a decoded header and clock into the plain-text status page and sends it to standard
 * output. PrintStatusText has the status model work out a TStatusPage, StatusPageText lays its
 * ready-made texts out line by line, and the page's messages go to the caller's sink afterwards.
 * Apart from joining lists, appending battery warnings and converting numbers, the wording comes
 * from the model, so a change of text belongs there and a change of labels or order belongs here.
 */
#include "CliStatusText.h"

#include <cstdio>
#include <iostream>

#include "interaction/MessageSink.h"
#include "operations/StatusModel.h"

namespace {

class TLines {
public:
    void Add(const std::string& label, const std::string& value) { FText += label + ": " + value + "\n"; }
    const std::string& Text() const { return FText; }

private:
    std::string FText;
};

// The flags are read from index 1 up to and including last, so last must not exceed the array's
// upper bound. With 1 and 3 set and last 8 the result is "1 3"; with none set it is "none", so the
// line never ends in a blank value. The auto parameter lets differently sized flag arrays share
// it.
std::string Numbers(const auto& flags, int last) {
    std::string list;
    for (int n = 1; n <= last; ++n)
        if (flags[n]) list += (list.empty() ? "" : " ") + std::to_string(n);
    return list.empty() ? "none" : list;
}

// A terminal cannot blink, so the warning is put into words behind the reading when the page would
// blink it.
std::string WithWarning(const TBatteryReading& b, const char* warning) {
    return b.Blinks ? b.PageText + " " + warning : b.PageText;
}

}  // namespace

std::string StatusPageText(const TStatusPage& p) {
    TLines l;
    l.Add("Site", p.SiteLabel);
    l.Add("Logger time", p.LoggerTimeText);
    l.Add("Logger date", p.LoggerDateText);
    l.Add("Computer time", p.ComputerTimeText);
    l.Add("Computer date", p.ComputerDateText);
    l.Add("Clock difference", p.Clock.SyncText);
    l.Add("Clock page", p.Clock.ClockCaption);
    l.Add("Next recording", p.NextRecText);
    l.Add("Last recording", p.LastRecordingText);
    l.Add("Sample rate", p.SampleRateText);
    l.Add("Firmware", p.FirmwareText);
    l.Add("Sensor power", p.SensorPowerText);
    l.Add("Warm-up", p.WarmUpSummaryText);
    l.Add("Start mode", p.StartModeText);
    l.Add("Recording mode", p.RecordingModeText);
    l.Add("Strobe exception", p.StrobeExceptionText);
    l.Add("Precision", p.PrecisionText);
    l.Add("Memory size", p.Memory.SizeText);
    l.Add("Memory capacity", std::to_string(p.Memory.MaxMem));
    l.Add("Start pointer", std::to_string(p.Memory.StartPointer));
    l.Add("Stop pointer", std::to_string(p.Memory.StopPointer));
    l.Add("Start sector", std::to_string(p.Memory.StartSector));
    l.Add("Current sector", std::to_string(p.Memory.CurrentSector));
    l.Add("Memory free", p.Memory.FreeText);
    l.Add("Memory used", p.Memory.PercentLabel);
    l.Add("Memory full", p.Memory.MemoryFullText);
    l.Add("Wrap-around", p.Memory.WrapAroundText);
    l.Add("Time to fill", p.Fill.TimeToFillText);
    l.Add("Fill date", p.Fill.FillDateText);
    l.Add("Fill time", p.Fill.FillTimeText);
    l.Add("Channels", Numbers(p.ChannelLights, p.ChannelPanels));
    // The line is left out altogether when the page hides the ranges, whereas "none" means they
    // are shown but all eight texts are empty.
    if (p.VoltageRangesVisible) {
        std::string ranges;
        // Channels without a text are skipped but keep their numbers: "5" for channel 1 and "2.5"
        // for channel 3 give "1=5V 3=2.5V".
        for (int c = 1; c <= 8; ++c)
            if (!p.VoltageRangeTexts[c].empty())
                ranges += (ranges.empty() ? "" : " ") + std::to_string(c) + "=" + p.VoltageRangeTexts[c] + "V";
        l.Add("Voltage ranges", ranges.empty() ? "none" : ranges);
    }
    l.Add("Multiplexer", p.MultiplexerText);
    l.Add("Parallels", p.ParallelsText);
    l.Add("Parallel multiplexer", p.ParallelMuxText);
    l.Add("Accumulators", Numbers(p.AccumLabelsEnabled, 8));
    l.Add("Strobe", p.StrobeText);
    l.Add("Strobe range", p.StrobeRangeText);
    l.Add("Main battery", WithWarning(p.MainBattery, MainBatteryWarningText));
    // This line too depends on the page, so a script should find values by label and not by line
    // number.
    if (p.AuxBatteryVisible) l.Add("Auxiliary battery", WithWarning(p.AuxBattery, AuxBatteryWarningText));
    return l.Text();
}

void PrintStatusText(const TDecodedLoggerHeader& header, const TKB16DateTime& clock, TDateTime now,
                     TMessageSink& messages) {
    TStatusOptions options;
    // The logger type is derived from the header just read, so the page follows the connected
    // logger and not a stored setting.
    options.LoggerType = LoggerTypeChoiceOf(header);
    const TStatusPage page = StatusPageOf(header, clock, now, false, options);
    std::fputs(StatusPageText(page).c_str(), stdout);
    // Standard output is buffered; flushing it first keeps the page ahead of its messages when
    // both streams end up in the same terminal or log.
    std::fflush(stdout);
    ShowStatusMessages(page.Messages, messages);
}
