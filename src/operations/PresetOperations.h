#pragma once
// Four small operations that change a connected logger's running state without
// reprogramming it from the page: setting its clock (which restarts its memory),
// presetting accumulators 1-5, presetting the strobe counter and sending a
// configuration file ("Jumpstart"), which may end in setting the clock together
// with the time of the next recording. Each follows the pattern of
// LoggerOperationContext.h: progress text, retry on the user's word, a final
// failure reported.
//
//   TPresetOperations presets({logger, prompt, messages});
//   presets.UpdateConfig = [&](int from, int to) { return visit.UpdateConfig(from, to); };
//   presets.SetLoggerClock(ComputerClock(false), 0, 100);
//
// The link must be open. Runs on the thread that owns the logger's port.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "logger/records/ConfigurationList.h"
#include "logger/records/LoggerClock.h"
#include "logger/records/LoggerHeader.h"
#include "operations/LoggerOperationContext.h"

inline constexpr const char* ClockReadFailedText = "There was an error trying read the data logger clock.";
inline constexpr const char* ClockSetFailedText =
    "There was a communications error trying to set the datalogger clock.";
// After a configuration write the sentence has no full stop.
inline constexpr const char* ClockSetAfterProgramFailedText =
    "There was a communications error trying to set the datalogger clock";
inline constexpr const char* ProgramBeforeClockFailedText =
    "There was an error programing the datalogger.  The dataloggers memory was not reset and the dataloggers "
    "clock was not set.";
inline constexpr const char* InvalidLoggerClockText =
    "The datalogger's clock contains values that are incorrect.  This can happen if all power is lost for an "
    "extended period of time or the datalogger has never had its clock set before. The following values were "
    "read from the datalogger clock:";

inline constexpr const char* AccumulatorRangeText = "Accumulator values must be from 0-99.";
inline constexpr const char* AccumulatorPresetFailedText =
    "There was a communications error trying to set the accumulator of the datalogger.";
inline constexpr const char* PresetCompleteText = "Accumulator preset complete.";
// Three blanks after "the", as the logger program always had it.
inline constexpr const char* StrobeReadFailedText = "There was an error trying to read the   current accumulator value.";
inline constexpr const char* StrobePresetFailedText =
    "There was a communications error trying to preset the accumulator.";
inline constexpr const char* StrobePresetCaption = "Accumulator Preset";
inline constexpr const char* StrobePresetPrompt = "Preset value:";

inline constexpr const char* JumpstartWarning = "This will reprogram and restart your datalogger";
inline constexpr const char* LoggerIdRangeText = "The datalogger ID number must be from 1 and less that 255";

// ---- the clock ----------------------------------------------------------------

// This computer's clock now: local time, or UTC with `utc`.
TDateTime ComputerClock(bool utc);
// The next-recording time the clock window proposes: the next whole hour (the
// hour after 23 is 1).
TKB16TimeReading NextWholeHour(TDateTime now);
// The clock record sent: the clock time, and the next recording at `next` (at
// the clock time itself when not given).
TKB16DateTime ClockRecordOf(TDateTime clock, const std::optional<TKB16TimeReading>& next);
// The message shown for a clock whose bytes form no date or time: the sentence,
// then "    Year = " ... "    Sec = " each after CR LF.
std::string InvalidClockMessage(const TKB16DateTime& clock);

// ---- accumulators and the strobe counter ----------------------------------------

// Accumulator 1-5 and the value it starts from.
struct TAccumulatorPreset {
    int Number = 0;
    int Value = 0;
};
// Empty when every preset names accumulator 1-5 with a value 0-99; otherwise
// why not (a value out of range gives AccumulatorRangeText).
std::string AccumulatorPresetError(const std::vector<TAccumulatorPreset>& presets);

// The strobe counter is kept in two-digit bytes: header bytes 37, 38 and 39
// (accumulators 6-8) hold the higher digit pairs, byte 40 the lowest.
struct TStrobeDigits {
    uint8_t Accum6 = 0, Accum7 = 0, Accum8 = 0, Strobe = 0;
    bool operator==(const TStrobeDigits&) const = default;
};
// A negative preset presets 0.
TStrobeDigits StrobePresetDigits(long long value);
// The highest count the logger keeps with this header: 99 with a one-byte
// strobe count, 9999 with two bytes, 99999999 otherwise (four bytes at most).
long long MaxStrobePreset(const TDecodedLoggerHeader& header);
// Empty when `value` fits the logger's strobe count; otherwise the one-line reason.
std::string StrobePresetError(long long value, const TDecodedLoggerHeader& header);

// ---- Jumpstart ------------------------------------------------------------------

struct TJumpstart {
    std::string ConfigFile;  // a configuration file (.dat)
    int LoggerNumber = 1;    // 0-255
    std::string Description = "default";
    bool ResetMemory = false;  // restart the logger after the write
    // The time of the clock set when the file starts the logger after a delay
    // (the computer's clock by default) and the next recording (default: the
    // next whole hour after the clock time).
    std::optional<TDateTime> Clock;
    std::optional<TKB16TimeReading> NextRecording;
};

// Whether a configuration list starts the logger after a clock delay (its line
// 1 reads 1): then the clock is set with the time of the next recording.
bool StartsAfterDelay(const TDatStrList& list);

class TPresetOperations {
public:
    explicit TPresetOperations(TLoggerOperationContext context) : FCtx(std::move(context)) {}

    // The status read after a restart, over the rest of the progress range;
    // empty: no read.
    std::function<bool(int StartPosition, int StopPosition)> UpdateConfig;
    // The strobe preset's question ("Accumulator Preset" / "Preset value:",
    // default "0"), asked until the answer is an integer; nothing: cancelled.
    std::function<std::optional<long long>()> AskStrobePreset;

    // The logger's clock; false with the message shown (an invalid clock gives
    // the message and false, `clock` holding the bytes read).
    bool ReadLoggerClock(TKB16DateTime& clock, TDateTime& loggerTime);

    // Restart with the retry prompt (asked first when `warn`), then the status
    // read over the second half of the range.
    bool RestartDatalogger(int StartPosition, int StopPosition, bool warn);

    // "Send" without a configuration: the clock set to `clock` (next recording
    // at the clock time), then the logger restarted.
    bool SetLoggerClock(TDateTime clock, int StartPosition = 0, int StopPosition = 100);

    // "Send" after a configuration: `list` written with number and description,
    // a second's pause, the clock set with the next recording, the restart.
    bool ProgramAndSetClock(const TDatStrList& list, int loggerNumber, const std::string& description,
                            TDateTime clock, TKB16TimeReading nextRecording);

    // Accumulators 1-5: the header is read, the given accumulators take their
    // values, the others keep what the logger holds, and header block 2 is
    // written. A preset out of range is refused (error shown) before anything is sent.
    bool PresetAccumulators(const std::vector<TAccumulatorPreset>& presets);

    // The strobe counter preset to AskStrobePreset's answer; a value the
    // logger's count cannot hold is refused (error shown) and nothing written.
    bool PresetStrobe(int StartPosition, int StopPosition);

    // "Select file...": the file into a zeroed header and out as a configuration
    // list (a KB16 keeps its own span-and-zero bytes), written with number and
    // description; with ResetMemory the logger is restarted; a list starting the
    // logger after a delay then sets the clock with the next recording (which
    // restarts the memory as well). The warning is asked first.
    bool Jumpstart(const TJumpstart& request);

    TLoggerOperationContext& Context() { return FCtx; }

private:
    bool Ask(const std::string& text);
    bool WriteConfiguration(TDatStrList list, int loggerNumber, const std::string& description,
                            const std::string& failure);
    TLoggerOperationContext FCtx;
};
