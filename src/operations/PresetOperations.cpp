/*
 * Sets and reads a connected logger's clock, presets its accumulators and strobe count, and sends
 * it a configuration file. The free functions do the checks and arithmetic without a logger; the
 * methods of the class run the exchange through the shared FCtx. Order matters: a configuration is
 * written before the clock is set, and the clock is set before the restart that follows it. The
 * presets instead read the primary header, change a few bytes and write block 2 back. A method
 * stops at the first failed or declined step and returns false, and steps already done on the
 * logger are not undone.
 */
#include "operations/PresetOperations.h"

#include <ctime>

#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "logger/link/LoggerHWInterface.h"
#include "operations/ConfigurationFile.h"
#include "operations/LoggerCommandOperations.h"
#include "operations/LoggerProgramming.h"
#include "util/Clock.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"

// The UTC branch builds the value from whole seconds, so its milliseconds are 0. The tm fields
// need shifting first: tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become January
// 2024.
TDateTime ComputerClock(bool utc) {
    if (!utc) return Now();
    const std::time_t t = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&t, &parts);
    return EncodeDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday) +
           EncodeTime(parts.tm_hour, parts.tm_min, parts.tm_sec, 0);
}

// Minutes and seconds are dropped before the hour is raised, so 14:20:35 gives 15:00:00. A time
// exactly on the hour also moves on: 14:00:00 gives 15:00:00, not itself.
TKB16TimeReading NextWholeHour(TDateTime now) {
    int hour, min, sec, msec;
    DecodeTime(now, hour, min, sec, msec);
    return {uint8_t(hour + 1 > 23 ? 1 : hour + 1), 0, 0};
}

// MakeKB16DateTime fills the whole record first and `next` then overwrites only the three NextRec
// fields. SetLoggerClock passes nullopt and so keeps what MakeKB16DateTime put there.
TKB16DateTime ClockRecordOf(TDateTime clock, const std::optional<TKB16TimeReading>& next) {
    TKB16DateTime record = MakeKB16DateTime(clock);
    if (next) {
        record.NextRecHour = next->Hour;
        record.NextRecMin = next->Min;
        record.NextRecSec = next->Sec;
    }
    return record;
}

// Only the year is converted from its stored byte; the other fields are printed as read, so an
// impossible month or hour is visible to the user as it stands.
std::string InvalidClockMessage(const TKB16DateTime& c) {
    std::string text = InvalidLoggerClockText;
    text += "\r\n    Year = " + std::to_string(KB16YearFromByte(c.Year));
    text += "\r\n    Month = " + std::to_string(c.Month);
    text += "\r\n    Day = " + std::to_string(c.Day);
    text += "\r\n    Hour = " + std::to_string(c.Hour);
    text += "\r\n    Min = " + std::to_string(c.Min);
    text += "\r\n    Sec = " + std::to_string(c.Sec);
    return text;
}

// The first bad preset decides the message, and its number is checked before its value.
// PresetAccumulators relies on the number check, because it uses Number - 1 as an array index. An
// empty list passes.
std::string AccumulatorPresetError(const std::vector<TAccumulatorPreset>& presets) {
    for (const TAccumulatorPreset& p : presets) {
        if (p.Number < 1 || p.Number > 5)
            return "Only accumulators 1-5 can be preset, not accumulator " + std::to_string(p.Number) + ".";
        if (p.Value < 0 || p.Value > 99) return AccumulatorRangeText;
    }
    return {};
}

// Splits the count into decimal pairs from the right: 12345678 gives Strobe 78, Accum8 56, Accum7
// 34 and Accum6 12. Pairs above the value stay 0, so 250 gives Strobe 50 and Accum8 2. The top
// pair is not reduced modulo 100, so the caller must first hold the value to 99999999, as
// PresetStrobe does through StrobePresetError.
TStrobeDigits StrobePresetDigits(long long p) {
    TStrobeDigits d;
    if (p > 0) d.Strobe = uint8_t(p % 100);
    if (p >= 100) d.Accum8 = uint8_t(p / 100 % 100);
    if (p > 9999) d.Accum7 = uint8_t(p / 10000 % 100);
    if (p > 999999) d.Accum6 = uint8_t(p / 1000000);
    return d;
}

// A count byte holds two decimal digits, hence 99 for one byte and 9999 for two. The byte count
// matters only while StrobeAccumEnabled is set; otherwise the full eight digits are allowed.
long long MaxStrobePreset(const TDecodedLoggerHeader& h) {
    if (h.StrobeAccumEnabled && h.BytesOfStrobeCount == 1) return 99;
    if (h.StrobeAccumEnabled && h.BytesOfStrobeCount == 2) return 9999;
    return 99999999;
}

// Only the upper limit is tested. A negative value passes here and StrobePresetDigits turns it
// into all zeros.
std::string StrobePresetError(long long value, const TDecodedLoggerHeader& header) {
    const long long max = MaxStrobePreset(header);
    if (value <= max) return {};
    return "The strobe count of this datalogger can only be preset from 0 to " + std::to_string(max) + ", not " +
           std::to_string(value) + ".";
}

// Index 1 is the second line of the file, since the list counts from 0. The size test keeps a list
// of one line or none from being indexed past its end. Blanks around the digit are ignored, but
// "01" does not match.
bool StartsAfterDelay(const TDatStrList& list) { return list.size() > 1 && Trim(list[1]) == "1"; }

// ---- the operations -------------------------------------------------------------

bool TPresetOperations::Ask(const std::string& text) {
    TQuestion q;
    q.Kind = qkConfirmRisk;
    q.Text = text;
    return FCtx.Prompt.AskYesNo(q);
}

// Two kinds of failure give false: the read itself, and bytes that form no date. Use `loggerTime`
// only after true; `clock` can still be examined after the second kind.
bool TPresetOperations::ReadLoggerClock(TKB16DateTime& clock, TDateTime& loggerTime) {
    TLoggerHWInterface& logger = FCtx.Logger;
    logger.CommunicationProgress().SetActionDescription("Reading clock");
    if (RunWithRetry(FCtx, ClockReadFailedText, [&] { return logger.GetKB16DateTime(clock); }) != crOK) return false;
    if (!KB16DateTimeToDateTime(clock, loggerTime)) {
        FCtx.Messages.DisplayError(InvalidClockMessage(clock));
        return false;
    }
    return true;
}

// The first half of the range belongs to the restart and the second to UpdateConfig, so 20 to 100
// splits at 60. When UpdateConfig is empty, progress stays at the middle and the restart alone
// decides the result. A false from UpdateConfig is passed on although the logger has already
// restarted.
bool TPresetOperations::RestartDatalogger(int StartPosition, int StopPosition, bool warn) {
    if (warn && !Ask(RestartQuestion)) return false;
    TLoggerHWInterface& logger = FCtx.Logger;
    TCommunicationProgress& progress = logger.CommunicationProgress();
    const int middle = StartPosition + (StopPosition - StartPosition) / 2;
    progress.SetActionDescription("Restarting logger");
    progress.SetSpan(StartPosition, middle);
    if (RunWithRetry(FCtx, RestartFailedText, [&] { return logger.Restart(); }) != crOK) return false;
    progress.SetProgress(middle);
    return UpdateConfig ? UpdateConfig(middle, StopPosition) : true;
}

bool TPresetOperations::SetLoggerClock(TDateTime clock, int StartPosition, int StopPosition) {
    TLoggerHWInterface& logger = FCtx.Logger;
    TCommunicationProgress& progress = logger.CommunicationProgress();
    // Setting the clock takes a fifth of the range and the restart the rest. With 0 to 100 the
    // clock ends at 20, the restart at 60 and the status read at 100.
    const int setEnd = StartPosition + (StopPosition - StartPosition) / 5;
    progress.SetActionDescription("Setting the clock");
    progress.SetSpan(StartPosition, setEnd);
    const TKB16DateTime record = ClockRecordOf(clock, std::nullopt);
    if (RunWithRetry(FCtx, ClockSetFailedText, [&] { return logger.OrmSetKB16DateTime(record); }) != crOK)
        return false;
    progress.SetProgress(setEnd);
    return RestartDatalogger(setEnd, StopPosition, false);
}

// The list is taken by value because KeepSpanAndZero may change it, and the caller's copy must
// stay as it was.
bool TPresetOperations::WriteConfiguration(TDatStrList list, int loggerNumber, const std::string& description,
                                           const std::string& failure) {
    TLoggerHWInterface& logger = FCtx.Logger;
    TCommunicationProgress& progress = logger.CommunicationProgress();
    // Only a list shorter than Gen2DatListLength costs an extra header read. If that read fails,
    // nothing is written, since the logger's own bytes would be unknown.
    if (int(list.size()) < Gen2DatListLength) {
        // A KB16 keeps its own calibration bytes where the list would put the file's.
        TLoggerHeader own{};
        if (RunWithRetry(FCtx, HeaderReadFailedText, [&] { return logger.OrmReadLoggerHeader(own); }) != crOK)
            return false;
        if (!IsGeneration2Logger(DecodedLoggerHeader(own))) KeepSpanAndZero(list, own);
    }
    // Cancelling is switched off around the write, retries included, so that the user cannot break
    // it off halfway. The earlier setting is put back on success and on failure alike, rather than
    // simply switched on.
    const bool couldCancel = progress.CommunicationCanBeCancelled();
    progress.SetCommunicationCanBeCancelled(false);
    const int r =
        RunWithRetry(FCtx, failure, [&] { return logger.OrmWriteLogger(loggerNumber, description, list); });
    progress.SetCommunicationCanBeCancelled(couldCancel);
    return r == crOK;
}

bool TPresetOperations::ProgramAndSetClock(const TDatStrList& list, int loggerNumber, const std::string& description,
                                           TDateTime clock, TKB16TimeReading nextRecording) {
    TLoggerHWInterface& logger = FCtx.Logger;
    TCommunicationProgress& progress = logger.CommunicationProgress();
    progress.SetActionDescription("Programing data logger");
    progress.SetActionDetails("Writing the header");
    progress.SetSpan(0, 20);
    if (!WriteConfiguration(list, loggerNumber, description, ProgramBeforeClockFailedText)) return false;
    progress.SetProgress(20);
    Clock().SleepFor(1000);
    progress.SetActionDetails("Setting the clock");
    progress.SetSpan(20, 40);
    const TKB16DateTime record = ClockRecordOf(clock, nextRecording);
    if (RunWithRetry(FCtx, ClockSetAfterProgramFailedText, [&] { return logger.OrmSetKB16DateTime(record); }) !=
        crOK)
        return false;
    progress.SetProgress(40);
    // The restart question comes only now, after the configuration and the clock have been sent.
    // Answering no gives false, but both remain in the logger.
    return RestartDatalogger(40, 100, true);
}

bool TPresetOperations::PresetAccumulators(const std::vector<TAccumulatorPreset>& presets) {
    if (const std::string error = AccumulatorPresetError(presets); !error.empty()) {
        FCtx.Messages.DisplayError(error);
        return false;
    }
    TLoggerHWInterface& logger = FCtx.Logger;
    logger.CommunicationProgress().SetActionDescription("Setting accumulators");
    TKB16PrimaryHeader header;
    if (RunWithRetry(FCtx, AccumulatorPresetFailedText, [&] { return logger.ReadPrimaryHeader(header); }) != crOK)
        return false;
    // Accumulator 1 sits at index 0, so presets reach indexes 0 to 4 and leave 5 to 7, which
    // PresetStrobe uses, alone. If a number occurs twice, the later entry wins.
    for (const TAccumulatorPreset& p : presets) header.ParallelAccum[p.Number - 1] = uint8_t(p.Value);
    if (RunWithRetry(FCtx, AccumulatorPresetFailedText, [&] { return logger.WritePrimaryHeader(header, wphBlock2); }) !=
        crOK)
        return false;
    FCtx.Messages.DisplayInfo(PresetCompleteText);
    return true;
}

bool TPresetOperations::PresetStrobe(int StartPosition, int StopPosition) {
    TLoggerHWInterface& logger = FCtx.Logger;
    TCommunicationProgress& progress = logger.CommunicationProgress();
    const int readEnd = StartPosition + (StopPosition - StartPosition) / 6;
    // The multiplication comes before the division to lose less in rounding: 0 to 100 gives 33
    // here and 16 for the read. The remainder of the range is left to UpdateConfig.
    const int writeEnd = StartPosition + 2 * (StopPosition - StartPosition) / 6;
    progress.SetActionDetails("Reading strobe value");
    progress.SetSpan(StartPosition, readEnd);
    TKB16PrimaryHeader header;
    if (RunWithRetry(FCtx, StrobeReadFailedText, [&] { return logger.ReadPrimaryHeader(header); }) != crOK)
        return false;
    // DecodedLoggerHeader takes a full header, so the primary part just read is laid into a zeroed
    // one. It is decoded only to learn how many digits the count can hold.
    TLoggerHeader bytes{};
    SetPrimaryHeader(bytes, header);
    const TDecodedLoggerHeader decoded = DecodedLoggerHeader(bytes);

    const std::optional<long long> value = AskStrobePreset ? AskStrobePreset() : std::nullopt;
    // An unset AskStrobePreset counts as a cancelled question: false, with no message and nothing
    // written.
    if (!value) return false;
    if (const std::string error = StrobePresetError(*value, decoded); !error.empty()) {
        FCtx.Messages.DisplayError(error);
        return false;
    }
    const TStrobeDigits d = StrobePresetDigits(*value);
    header.ParallelAccum[5] = d.Accum6;
    header.ParallelAccum[6] = d.Accum7;
    header.ParallelAccum[7] = d.Accum8;
    header.StrobeAccum = d.Strobe;

    progress.SetActionDetails("Setting strobe value");
    progress.SetSpan(readEnd, writeEnd);
    const bool couldCancel = progress.CommunicationCanBeCancelled();
    progress.SetCommunicationCanBeCancelled(false);
    // This write is called directly rather than through RunWithRetry, so it is attempted once. The
    // cancelled case and the failed case must therefore be told apart below, with a message only
    // for a failure.
    const int r = logger.WritePrimaryHeader(header, wphBlock2);
    progress.SetCommunicationCanBeCancelled(couldCancel);
    if (r == crCancelled || logger.CommunicationCancelled()) return false;
    if (r != crOK) {
        ReportComError(FCtx, StrobePresetFailedText);
        return false;
    }
    progress.SetProgress(writeEnd);
    // A false here suppresses the completion message, though the new count has already been
    // written.
    if (UpdateConfig && !UpdateConfig(writeEnd, StopPosition)) return false;
    FCtx.Messages.DisplayInfo(PresetCompleteText);
    return true;
}

bool TPresetOperations::Jumpstart(const TJumpstart& request) {
    if (!Ask(JumpstartWarning)) return false;
    if (request.LoggerNumber < 0 || request.LoggerNumber > 255) {
        FCtx.Messages.DisplayError(LoggerIdRangeText);
        return false;
    }
    // The file goes through a zeroed header first, as "Load Config" reads it:
    // a file that is no configuration list is refused before anything is sent.
    TDecodedLoggerHeader loaded;
    std::string reason;
    if (!LoadConfigurationFile(request.ConfigFile, loaded, reason)) {
        FCtx.Messages.DisplayError(request.ConfigFile + ": " + reason);
        return false;
    }
    std::string text;
    TryReadFileText(request.ConfigFile, text);
    // The lines sent are the file's own text, split up; `loaded` serves only to check that the
    // file can be read as a configuration.
    const TDatStrList list = SplitLines(text);

    TLoggerHWInterface& logger = FCtx.Logger;
    TCommunicationProgress& progress = logger.CommunicationProgress();
    progress.SetActionDescription("Programing data logger");
    progress.SetActionDetails("Writing the header");
    progress.SetSpan(0, 20);
    if (!WriteConfiguration(list, request.LoggerNumber, request.Description, ProgramFailedText)) return false;
    progress.SetProgress(20);
    Clock().SleepFor(1000);
    // Restart is called directly here, so UpdateConfig does not run. It runs only through
    // RestartDatalogger at the end, which a list without a delayed start does not reach. Without
    // ResetMemory the bar moves from 20 straight to the next step's 40.
    if (request.ResetMemory) {
        progress.SetActionDescription("Restarting logger");
        progress.SetSpan(20, 40);
        if (RunWithRetry(FCtx, RestartFailedText, [&] { return logger.Restart(); }) != crOK) return false;
        progress.SetProgress(40);
    }
    if (!StartsAfterDelay(list)) return true;

    // The clock with the time of the next recording; the restart after it starts
    // the memory the delayed start fills.
    const TDateTime clock = request.Clock ? *request.Clock : Now();
    // The default is derived from the clock being sent, not from this computer's time. A requested
    // clock of 09:40 therefore gives 10:00:00 whatever the real time is.
    const TKB16TimeReading next = request.NextRecording ? *request.NextRecording : NextWholeHour(clock);
    progress.SetActionDescription("Setting the clock");
    progress.SetSpan(40, 60);
    const TKB16DateTime record = ClockRecordOf(clock, next);
    if (RunWithRetry(FCtx, ClockSetAfterProgramFailedText, [&] { return logger.OrmSetKB16DateTime(record); }) !=
        crOK)
        return false;
    progress.SetProgress(60);
    return RestartDatalogger(60, 100, false);
}
