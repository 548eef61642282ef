/*
 * Moves the settings of a logger between the editable page and a decoded header, and applies the
 * rules that tie the page's fields together. LoadHeaderToSetupPage and SetupPageToHeader are
 * counterparts, so a field added to one normally needs its line in the other. The logger type
 * steers much of the rest: how many channels are written, which warm-up table translates between
 * text and bit code, and whether a multiplexor is possible. Modes, ranges and exception types are
 * held as the displayed texts and compared with the shared constants, so other spellings fall into
 * the fallback branches. Functions that change an existing page also clear ActiveConfiguration,
 * because the page no longer matches the file named there.
 */
#include "operations/SetupPageModel.h"

#include "logger/records/WarmUpCodes.h"
#include "util/StringUtils.h"

namespace {

bool IsKB16Choice(TLoggerTypeChoice t) {
    return t == TLoggerTypeChoice::KB16 || t == TLoggerTypeChoice::KB16ExtendedDelay;
}

// None is neither a KB16 nor a generation 2 choice. Code that tests IsKB16Choice refuses it the
// multiplexor, while code that tests IsGen2Choice gives it the same captions and exception types
// as a KB16.
bool IsGen2Choice(TLoggerTypeChoice t) { return t == TLoggerTypeChoice::GV || t == TLoggerTypeChoice::GZ; }

int ChannelCount(TLoggerTypeChoice t) {
    return t == TLoggerTypeChoice::GZ ? 25 : t == TLoggerTypeChoice::GV ? 11 : 8;
}

// The reverse of WarmUpTextOf, except that None falls into the KB16 table here while it has no
// text there. SetupPageToHeader replaces None before it calls this.
uint8_t WarmUpCodeOf(TLoggerTypeChoice type, const std::string& text) {
    switch (type) {
        case TLoggerTypeChoice::GV:
        case TLoggerTypeChoice::GZ: return GVWarmupTimeBitCode(text);
        case TLoggerTypeChoice::KB16ExtendedDelay: return KB16ExtendedDelayWarmupTimeBitCode(text);
        default: return KB16WarmupTimeBitCode(text);
    }
}

}  // namespace

TSetupPage NewLoggerConfiguration() {
    TSetupPage page;
    page.ExceptionChannels[1] = true;
    return page;
}

std::string WarmUpTextOf(TLoggerTypeChoice type, uint8_t bitCode) {
    switch (type) {
        case TLoggerTypeChoice::GV:
        case TLoggerTypeChoice::GZ: return GVWarmupTimeString(bitCode);
        case TLoggerTypeChoice::KB16: return KB16WarmupTimeString(bitCode);
        case TLoggerTypeChoice::KB16ExtendedDelay: return KB16ExtendedDelayWarmupTimeString(bitCode);
        case TLoggerTypeChoice::None: break;
    }
    return {};
}

TSetupChoices SetupChoicesOf(TLoggerTypeChoice type) {
    TSetupChoices c;
    if (type == TLoggerTypeChoice::None)
        c.RecordingModes = {RecordingTimed, RecordingException, RecordingTimedAndException};
    else c.RecordingModes = {RecordingTimed, RecordingException};
    if (IsGen2Choice(type)) {
        c.ExceptionTypes = {ExceptionNone, ExceptionLess, ExceptionGreater};
        c.AnalogExceptionCaption = "Analog";
        c.StrobeExceptionCaption = "Paralelles and Strobe (S)";
        c.MultiplexorShown = false;
        c.VoltageRangesShown = false;
    } else {
        c.ExceptionTypes = {ExceptionNone, ExceptionLess, ExceptionGreater, ExceptionTracking, ExceptionFixed};
    }
    c.ChannelPanels = ChannelCount(type);
    // Without a type WarmUpTextOf returns empty strings, so the list is left empty rather than
    // filled with 32 blanks.
    if (type != TLoggerTypeChoice::None) {
        // The short times ascending, then the long ones.
        for (int code = 0; code <= 120; code += 8) c.WarmUps.push_back(WarmUpTextOf(type, uint8_t(code)));
        for (int code = 4; code <= 124; code += 8) c.WarmUps.push_back(WarmUpTextOf(type, uint8_t(code)));
    }
    return c;
}

TSetupChoices SetLoggerType(TSetupPage& page, TLoggerTypeChoice type, std::optional<uint8_t> statusWarmUpCode) {
    page.LoggerType = type;
    // The text is derived again from the bit code because the same code can read differently in
    // another type's table. A warm-up time picked earlier on the page is lost.
    page.WarmUp = WarmUpTextOf(type, statusWarmUpCode.value_or(0));
    // Just the flag is dropped; unlike SetMultiplexor, this leaves channels 9-16 as they are.
    if (!IsKB16Choice(type)) page.Multiplexor = false;
    page.ActiveConfiguration.clear();
    return SetupChoicesOf(type);
}

TDecodedLoggerHeader ProgrammingHeaderOf(const TLoggerHeader& bytes) {
    TDecodedLoggerHeader h = DecodedLoggerHeader(bytes);
    // A set bit means disabled: 0x04 in this byte turns off the power switcher alone, 0x0C both.
    // The page holds the opposite sense, so loading and saving each negate the flags.
    h.PowerSwitcherDisabled = (bytes[17] & 0x04) != 0;
    h.VoltageBoosterDisabled = (bytes[17] & 0x08) != 0;
    return h;
}

void LoadHeaderToSetupPage(const TDecodedLoggerHeader& h, TSetupPage& page, TStatusMessages& messages,
                           const std::string& supportContact) {
    // Work goes on in a copy that is assigned at the end, so an exception on the way leaves the
    // caller's page as it was. Messages already appended stay.
    TSetupPage p = page;
    p.LoggerNumber = h.UnitNumber;
    p.Description = Trim(h.UnitDescription);
    p.StrobeOn = h.StrobeEnabled;
    // Byte counts other than 4 and 2 show as "0-99". SetStrobeRange is not used, because the
    // accumulators are taken from the header itself further down.
    p.StrobeRange = h.BytesOfStrobeCount == 4 ? StrobeRangeTotal
                    : h.BytesOfStrobeCount == 2 ? StrobeRange9999
                                                : StrobeRange99;
    p.ParallelsEnabled = h.ParallelsEnabled;
    p.ParallelsMultiplexed = h.ParallelMUX;
    switch (h.RecordingMode) {
        case rmTimed: p.RecordingMode = RecordingTimed; break;
        case rmException: p.RecordingMode = RecordingException; break;
        case rmSnapshot:
            p.RecordingMode = RecordingSnapshot;
            messages.push_back({TMessageSeverity::Error, SnapshotNotSupportedText});
            break;
        // The page keeps the recording mode it had before.
        default: messages.push_back({TMessageSeverity::Error, UnknownRecordingModeText});
    }
    p.StopWhenFull = h.StopOnMemFull;
    p.StartMode = h.StartMode;
    p.PowerSwitcherEnabled = !h.PowerSwitcherDisabled;
    p.VoltageBoosterEnabled = !h.VoltageBoosterDisabled;
    p.Alert = h.AutoAlert;
    p.RateHour = h.SampleRate.Hour;
    p.RateMin = h.SampleRate.Min;
    p.RateSec = h.SampleRate.Sec;
    p.AnalogException = h.AnalogExcept;
    p.ParallelException = h.ParallelExcept;
    p.StrobeException = h.StrobeExcept;

    if (h.IsKB16) {
        // The type has to be settled before the multiplexor and warm-up lines below, which depend
        // on it. For an unknown board the page's earlier type stays in force.
        if (p.LoggerType != TLoggerTypeChoice::KB16ExtendedDelay) p.LoggerType = TLoggerTypeChoice::KB16;
    } else if (h.IsGVLogger) {
        p.LoggerType = TLoggerTypeChoice::GV;
    } else if (h.IsGZLogger) {
        p.LoggerType = TLoggerTypeChoice::GZ;
    } else {
        std::string text = UnknownBoardText;
        if (!supportContact.empty()) text += "  " + supportContact;
        messages.push_back({TMessageSeverity::Error, text});
    }
    if (!IsKB16Choice(p.LoggerType)) p.Multiplexor = false;

    p.MinOn = h.Minimum;
    p.MaxOn = h.Maximum;
    p.AvgOn = h.Average;
    p.MinDelay = h.MinDelay;
    p.MaxDelay = h.MaxDelay;
    p.AvgDelay = h.AvgDelay;
    p.MinCount = h.MinCount;
    p.MaxCount = h.MaxCount;
    p.AvgCount = h.AvgCount;
    p.DoublePrecision = h.DoublePrecision;

    // The header has no code for "None"; SetupPageToHeader stores it as emGreaterThan. Outside
    // exception recording that code is therefore read back as "None", so a page saved as Timed
    // with "If > position" returns with "None", while in exception recording "None" returns as "If
    // > position".
    if (h.RecordingMode != rmException && h.ExceptionMode == emGreaterThan) p.ExceptionType = ExceptionNone;
    else {
        // Indexed by the header's ExceptionMode, so the order of the texts must follow those
        // codes. The mask keeps the index within the four entries.
        static const char* const types[] = {ExceptionGreater, ExceptionLess, ExceptionTracking, ExceptionFixed};
        p.ExceptionType = types[h.ExceptionMode & 3];
    }
    p.ExceptionPosition = h.AnalogExceptValue;
    p.ExceptionSize = h.AnalogWindowSize;
    for (int n = 1; n <= 25; ++n) p.ExceptionChannels[n] = h.ExceptionChannels[n];
    for (int n = 1; n <= 8; ++n) p.FiveVolt[n] = h.Analog5VoltScale[n];
    p.Multiplexor = h.MultiplexorEnabled && IsKB16Choice(p.LoggerType);
    for (int n = 1; n <= 25; ++n) p.Channels[n] = h.AnalogActive[n];
    // The second bank repeats the first, as SetMultiplexor does on the page: channel 12 takes the
    // state of channel 4.
    if (h.MultiplexorEnabled)
        for (int n = 9; n <= 16; ++n) p.Channels[n] = h.AnalogActive[n - 8];
    for (int n = 1; n <= 8; ++n) p.Accumulators[n] = h.AccumActive[n];

    // Generation 2 is decided from the header, the KB16 table from the type settled above. If
    // neither applies, the text becomes empty.
    if (IsGeneration2Logger(h)) p.WarmUp = GVWarmupTimeString(h.WarmUp);
    else p.WarmUp = IsKB16Choice(p.LoggerType) ? WarmUpTextOf(p.LoggerType, h.WarmUp) : std::string();
    p.ActiveConfiguration.clear();
    page = p;
}

// The page is not const because a missing logger type is filled in on it. Values are not checked
// here, so callers should have tested the sample rate with SampleRateValid first.
TDecodedLoggerHeader SetupPageToHeader(TSetupPage& page, TStatusMessages& messages) {
    TDecodedLoggerHeader h = DecodedLoggerHeader(TLoggerHeader{});
    // The cast keeps the low eight bits, so 300 would become 44; the number must already be within
    // 1-255.
    h.UnitNumber = uint8_t(page.LoggerNumber);
    h.UnitDescription = page.Description;

    // AccumEnabled is provisional here; the accumulator loop near the end sets its final value.
    h.StrobeEnabled = h.StrobeAccumEnabled = h.AccumEnabled = page.StrobeOn;
    if (page.StrobeRange == StrobeRange99) h.BytesOfStrobeCount = 1;
    else if (page.StrobeRange == StrobeRange9999) h.BytesOfStrobeCount = 2;
    else if (page.StrobeRange == StrobeRangeTotal) {
        h.BytesOfStrobeCount = 4;
        h.AccumOverflow = true;
    }
    h.ParallelsEnabled = page.ParallelsEnabled;
    h.ParallelMUX = page.ParallelsMultiplexed;

    // "Timed&Exception" has no header mode of its own and is stored as rmException, so loading the
    // header again shows "Exception".
    if (page.RecordingMode == RecordingTimed) h.RecordingMode = rmTimed;
    else if (page.RecordingMode == RecordingException || page.RecordingMode == RecordingTimedAndException)
        h.RecordingMode = rmException;
    else if (page.RecordingMode == RecordingSnapshot) {
        h.RecordingMode = rmSnapshot;
        messages.push_back({TMessageSeverity::Error, SnapshotNotSupportedText});
    } else {
        messages.push_back({TMessageSeverity::Error, UnknownRecordingModeText});
    }
    h.StopOnMemFull = page.StopWhenFull;
    h.StartMode = page.StartMode;
    h.PowerSwitcherDisabled = !page.PowerSwitcherEnabled;
    h.VoltageBoosterDisabled = !page.VoltageBoosterEnabled;
    h.AutoAlert = page.Alert;
    h.SampleRate = {uint8_t(page.RateHour), uint8_t(page.RateMin), uint8_t(page.RateSec)};
    h.AnalogExcept = page.AnalogException;
    h.ParallelExcept = page.ParallelException;
    h.StrobeExcept = page.StrobeException;

    // Must come before the type is read below. SetLoggerType also resets the warm-up text to that
    // of code 0, so the text and the table used at the end belong together.
    if (page.LoggerType == TLoggerTypeChoice::None) {
        SetLoggerType(page, TLoggerTypeChoice::KB16);
        messages.push_back({TMessageSeverity::Error, NoLoggerTypeText});
    }
    const TLoggerTypeChoice type = page.LoggerType;
    h.IsKB16 = type == TLoggerTypeChoice::KB16;
    h.IsGVLogger = type == TLoggerTypeChoice::GV;
    h.IsGZLogger = type == TLoggerTypeChoice::GZ;
    h.IsGen2Logger = IsGen2Choice(type);

    h.Minimum = page.MinOn;
    h.Maximum = page.MaxOn;
    h.Average = page.AvgOn;
    h.MinDelay = page.MinDelay;
    h.MaxDelay = page.MaxDelay;
    h.AvgDelay = page.AvgDelay;
    h.MinCount = page.MinCount;
    h.MaxCount = page.MaxCount;
    h.AvgCount = page.AvgCount;
    h.DoublePrecision = page.DoublePrecision;

    if (page.ExceptionType == ExceptionLess) h.ExceptionMode = emLessThan;
    else if (page.ExceptionType == ExceptionTracking) h.ExceptionMode = emTrackingWindow;
    else if (page.ExceptionType == ExceptionFixed) h.ExceptionMode = emFixedWindow;
    else h.ExceptionMode = emGreaterThan;
    h.AnalogExceptValue = page.ExceptionPosition;
    h.AnalogWindowSize = page.ExceptionSize;
    for (int n = 1; n <= 25; ++n) h.ExceptionChannels[n] = page.ExceptionChannels[n];
    // Generation 2 pages do not show the voltage ranges, so flags left on the page from another
    // type are kept out of the header.
    if (!IsGen2Choice(type))
        for (int n = 1; n <= 8; ++n) h.Analog5VoltScale[n] = page.FiveVolt[n];
    h.AnalogsEnabled = false;
    // Channels beyond the type's count are ignored: a channel 20 still set from a GZ is not
    // written for a GV. On a KB16 this also leaves out 9-16, which loading rebuilds from 1-8 when
    // the multiplexor is on.
    for (int n = 1; n <= ChannelCount(type); ++n) {
        h.AnalogActive[n] = page.Channels[n];
        h.AnalogsEnabled = h.AnalogsEnabled || page.Channels[n];
    }
    bool anyAccumulator = false;
    for (int n = 1; n <= 8; ++n) {
        h.AccumActive[n] = page.Accumulators[n];
        anyAccumulator = anyAccumulator || page.Accumulators[n];
    }
    // Replaces the value taken from StrobeOn above: what counts is whether an accumulator is
    // selected, even with the strobe off.
    h.AccumEnabled = anyAccumulator;
    h.MultiplexorEnabled = IsKB16Choice(type) && page.Multiplexor;
    // WizardReading applies the same rule to a primary header, where two or more readings per
    // wake-up mean a multiplexor.
    h.ReadingsPerWakeup = h.MultiplexorEnabled ? 2 : 1;
    h.WarmUp = WarmUpCodeOf(type, page.WarmUp);
    return h;
}

// Count and delay are set to 1 when the box is cleared as well, so values entered earlier do not
// return when it is checked again.
void SetSummary(TSetupPage& page, TSummary which, bool checked) {
    switch (which) {
        case TSummary::Minimum: page.MinOn = checked; page.MinCount = page.MinDelay = 1; break;
        case TSummary::Maximum: page.MaxOn = checked; page.MaxCount = page.MaxDelay = 1; break;
        case TSummary::Average: page.AvgOn = checked; page.AvgCount = page.AvgDelay = 1; break;
    }
    page.ActiveConfiguration.clear();
}

// A text other than the three known ones is stored, but the accumulators stay untouched and
// SetupPageToHeader leaves the strobe byte count at its starting value.
void SetStrobeRange(TSetupPage& page, const std::string& range) {
    page.StrobeRange = range;
    if (range == StrobeRange99) page.Accumulators[6] = page.Accumulators[7] = page.Accumulators[8] = false;
    else if (range == StrobeRange9999) {
        page.Accumulators[6] = page.Accumulators[7] = false;
        page.Accumulators[8] = true;
    } else if (range == StrobeRangeTotal) {
        page.Accumulators[6] = page.Accumulators[7] = page.Accumulators[8] = true;
    }
    page.ActiveConfiguration.clear();
}

// The logger type is not checked here. On a GZ channels 9-16 are inputs of their own and would be
// overwritten or cleared, so call this for a KB16 choice.
void SetMultiplexor(TSetupPage& page, bool on) {
    page.Multiplexor = on;
    for (int n = 9; n <= 16; ++n) page.Channels[n] = on ? page.Channels[n - 8] : false;
    page.ActiveConfiguration.clear();
}

void SetChannel(TSetupPage& page, int channel, bool on) {
    // The array runs from 1 to 25; a number outside it is ignored and ActiveConfiguration is kept.
    if (channel < 1 || channel > 25) return;
    page.Channels[channel] = on;
    if (page.Multiplexor && IsKB16Choice(page.LoggerType)) {
        // Channel 3 takes 11 along and channel 11 takes 3; channels 17-25 have no partner.
        if (channel <= 8) page.Channels[channel + 8] = on;
        else if (channel <= 16) page.Channels[channel - 8] = on;
    }
    page.ActiveConfiguration.clear();
}

bool SampleRateValid(const TSetupPage& p) {
    if (p.RateHour < 0 || p.RateMin < 0 || p.RateSec < 0 || p.RateHour > 24 || p.RateMin > 59 || p.RateSec > 59)
        return false;
    // 24:00:00 is the longest interval accepted, and 24:00:01 is refused.
    if (p.RateHour == 24 && (p.RateMin != 0 || p.RateSec != 0)) return false;
    return p.RateHour != 0 || p.RateMin != 0 || p.RateSec != 0;
}

bool NoInputsEnabled(const TSetupPage& p) {
    // Other types, KB16ExtendedDelay among them, return false without their inputs being looked
    // at, so false does not prove that an input is on.
    if (p.LoggerType != TLoggerTypeChoice::KB16) return false;
    // Channels 9-16 need no test, since with the multiplexor they repeat 1-8.
    for (int n = 1; n <= 8; ++n)
        if (p.Channels[n]) return false;
    return !p.StrobeOn && !p.ParallelsEnabled;
}
