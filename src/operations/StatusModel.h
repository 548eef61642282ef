#pragma once
// The Status page without its widgets: from a decoded logger header, the clock
// record read with it and the time now, every text, number, colour band and
// light the page shows, and the messages raised on the way. The window draws a
// TStatusPage and shows its messages; orvane-cli prints it.
//
// The model keeps what the page keeps between reads: the logger clock (advanced
// by Tick once a second unless it came from a saved site file), the next
// recording time and the last clock record.

#include <string>
#include <vector>

#include "logger/records/LoggerClock.h"
#include "logger/records/LoggerHeader.h"
#include "operations/BatteryCondition.h"
#include "operations/DisplayFormats.h"
#include "operations/StatusClock.h"
#include "operations/StatusMemory.h"
#include "operations/StatusMessages.h"
#include "util/RangeArray.h"

// The logger type chosen on the programming page; it picks the warm-up table.
enum class TLoggerTypeChoice { None, KB16, KB16ExtendedDelay, GV, GZ };

// The choice the programming page makes for a header: GV, GZ, else KB16.
TLoggerTypeChoice LoggerTypeChoiceOf(const TDecodedLoggerHeader& header);

// The warm-up choices of the extended-delay check box, in list order.
std::vector<std::string> WarmUpChoices(bool extendedDelay);

struct TStatusOptions {
    bool RunningAsScanner = false;  // leaves out the invalid-time messages
    TLoggerTypeChoice LoggerType = TLoggerTypeChoice::None;
    double StrobeMultiplier = 0;    // coef[1] of the current sensor format's strobe
    TDisplayFormats Formats;
};

inline constexpr const char* NotReadText = "???";

struct TStatusPage {
    bool StatusRead = false;  // false: the fields read "???"

    // Clock panels.
    bool ClockReset = false;
    TDateTime LoggerTime = 0, NextRecTime = 0;
    std::string LoggerTimeText = NotReadText;  // "hh:mm:ss", or "Clock Reset"
    std::string LoggerDateText = NotReadText;  // "mm/dd/yy", or "Clock Reset"
    std::string NextRecText = NotReadText;     // "hh:mm:ss"
    std::string ComputerTimeText, ComputerDateText;  // long time, user's short date
    TClockComparison Clock;  // logger date colour, synchronisation text, page caption

    // Sensor power: "Sen. ON" (red, blinking) or "PULSED".
    std::string SensorPowerText = NotReadText;
    bool SensorPowerBlinks = false;
    bool ContinuousPower = false;

    int SampleHour = 0, SampleMin = 0, SampleSec = 0;
    std::string SampleRateText = NotReadText;  // "hh:mm:ss"
    std::string SiteNumberText = NotReadText;
    std::string DescriptionText = NotReadText;  // trimmed
    std::string SiteLabel;  // on every page: description + " Site: " + number

    TLoggerTypeChoice LoggerType = TLoggerTypeChoice::None;  // after the warm-up rule
    std::string WarmUpText = NotReadText;         // e.g. "0.035" or ".060"
    std::string WarmUpSummaryText = NotReadText;  // GV and GZ: with " Sec"

    TMemoryFill Fill;
    std::string FirmwareText = NotReadText;
    TMemoryStatus Memory;
    std::string LastRecordingText = NotReadText;  // "hh:mm:ss"
    std::string PrecisionText = NotReadText;
    std::string StartModeText = NotReadText;      // "IMMEDIATE", "DELAYED", "EXCEPTION"
    std::string RecordingModeText = NotReadText;  // "TIMED", "EXCEPTION", "SNAPSHOT"
    std::string StrobeExceptionText = NotReadText;

    // Input lines.
    int ChannelPanels = 8;  // lights shown: 16 on a KB16 (9-16 the multiplexer's), 11 GV, 25 GZ
    TRangeArray<bool, 1, 25> ChannelLights;
    bool VoltageRangesVisible = true;  // hidden on GV and GZ
    TRangeArray<std::string, 1, 8> VoltageRangeTexts;  // "5", "2.5", "" when inactive
    std::string MultiplexerText = NotReadText;
    std::string ParallelsText = NotReadText;
    std::string ParallelMuxText = NotReadText;
    TRangeArray<bool, 1, 8> AccumLabelsEnabled;
    std::string StrobeText = NotReadText;
    std::string StrobeRangeText = NotReadText;
    std::string StrobeMultiplierText = NotReadText;

    TBatteryReading MainBattery, AuxBattery;
    bool AuxBatteryVisible = true;  // hidden on GV and GZ

    TStatusMessages Messages;  // in the order they were raised
};

class TStatusModel {
public:
    explicit TStatusModel(TStatusOptions options = {});

    TStatusOptions& Options() { return FOptions; }

    // A live read: the clock, then the header, with the time difference shown.
    void ShowLiveRead(const TDecodedLoggerHeader& header, const TKB16DateTime& clock, TDateTime now);
    // A site file's stored header and clock: no time difference, and the clock
    // stands still until the next live read.
    void ShowSavedFile(const TDecodedLoggerHeader& header, const TKB16DateTime& clock, TDateTime now);

    // The two steps of a read, for callers that need them apart.
    void DisplayClockData(const TKB16DateTime& clock);
    void UpdateStatusFromDecodedHeader(const TDecodedLoggerHeader& header, bool showTimeDifference,
                                       TDateTime now);

    // One tick of the one-second clock refresh.
    void Tick(TDateTime now);

    const TStatusPage& Page() const { return FPage; }
    // The header of the last read; null before the first.
    const TDecodedLoggerHeader* StatusHeader() const { return FPage.StatusRead ? &FHeader : nullptr; }

    // The summary page's "Calculate fill time based on restart": the message that
    // stops it (no status read yet, or a logger recording by exception), or
    // nothing when the fill-time window opens on the status header.
    TStatusMessages FillTimeRequest() const;
    bool ClockDataIsFromSavedFile() const { return FClockDataIsFromSavedFile; }
    // The messages raised since the last call, oldest first.
    TStatusMessages TakeMessages();

private:
    void ShowLoggerClock();
    void ShowComputerClock(TDateTime now);
    void Raise(TMessageSeverity severity, std::string text);

    TStatusOptions FOptions;
    TStatusPage FPage;
    TKB16DateTime FClockData;
    TDecodedLoggerHeader FHeader;
    bool FClockDataIsFromSavedFile = false;
};

// One read shown on a fresh page.
TStatusPage StatusPageOf(const TDecodedLoggerHeader& header, const TKB16DateTime& clock, TDateTime now,
                         bool clockFromSavedFile, const TStatusOptions& options = {});
