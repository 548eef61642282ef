// Clock, accumulator and strobe presets and "Jumpstart" against the simulator on
// a pseudo-terminal: what the logger's header and clock read afterwards, and the
// refusals that leave the logger untouched.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "operations/LoggerCommandOperations.h"
#include "operations/PresetOperations.h"
#include "support/QtApplication.h"
#include "support/SimLink.h"
#include "tools/vestrel-sim/sim/SimServerThread.h"
#include "tools/vestrel-sim/sim/SimTime.h"
#include "util/HexUtils.h"

namespace {

const std::string Data = std::string(ORVANE_TEST_DATA) + "/operations/";
const char* const Calibration = "0102030405060708090A0B0C0D0E0F10";

// One list per kind of message. The tests assign an empty sink between cases, which clears all
// four lists at once.
struct TSink : TMessageSink {
    std::vector<std::string> Errors, Warnings, Infos, ComErrors;
    void DisplayError(const std::string& t) override { Errors.push_back(t); }
    void DisplayWarning(const std::string& t) override { Warnings.push_back(t); }
    void DisplayInfo(const std::string& t) override { Infos.push_back(t); }
    void DisplayComError(const std::string& t) override { ComErrors.push_back(t); }
};

// Says yes only to questions of the kind qkConfirmRisk, and only while Confirm is set. A risky
// step asked about under another kind is therefore refused and fails its test.
struct TAnswers : TPolicyPrompt {
    bool Confirm = true;
    std::vector<std::string> Asked;
    bool AskYesNo(const TQuestion& q) override {
        Asked.push_back(q.Text);
        return q.Kind == qkConfirmRisk && Confirm;
    }
};

// The accumulators start at 1 to 5, all different, so a value written to the wrong place can be
// noticed. The number of strobe bytes sets the largest strobe count the logger can hold.
TSimScenario Scenario(int strobeBytes) {
    TSimScenario sc;
    sc.Model = TSimModel::KB16;
    SimParseTime("2024-03-10 12:00:00", sc.Clock);
    sc.Days = 1;
    sc.SampleRateSec = 600;
    sc.UnitNumber = 7;
    sc.Description = "OLD NAME";
    sc.SpanZero = Calibration;
    sc.Accumulators = {1, 2, 3, 4, 5};
    sc.StrobeBytes = strobeBytes;
    return sc;
}

TSimServerOptions Pty() {
    TSimServerOptions o;
    o.Pty = true;
    return o;
}

class TPresetFixture {
public:
    // Sim must be declared before Link, which is constructed from it and destroyed first. Four
    // strobe bytes, the default, hold eight digits.
    explicit TPresetFixture(int strobeBytes = 4) : Sim(Scenario(strobeBytes), Pty()), Link(Sim, slPty, lgGen1) {
        Link.Logger.Framing().GlobalCOMTimeOut = 1;
    }
    // The returned object keeps a callback that captures this, so the fixture must outlive it and
    // stay where it is. The tests ensure this by declaring the fixture first. The callback notes
    // the range in Reads and reports success.
    TPresetOperations Presets() {
        TPresetOperations p({Link.Logger, Prompt, Messages, {}, {}});
        p.UpdateConfig = [this](int from, int to) {
            Reads.push_back({from, to});
            return true;
        };
        return p;
    }
    // The logger's header and clock, read back over the link.
    TBytes Header() {
        TLoggerHeader h{};
        // An EXPECT is used because ASSERT macros return without a value and so cannot stand in a
        // function that returns one. A failed read marks the test as failed, but the function
        // still returns.
        EXPECT_EQ(Link.Logger.OrmReadLoggerHeader(h), crOK);
        return TBytes(h.begin(), h.end());
    }
    // Reads the header again on each call, so two calls around an operation give the state before
    // and after it.
    TDecodedLoggerHeader Decoded() {
        const TBytes b = Header();
        TLoggerHeader h{};
        std::copy_n(b.begin(), h.size(), h.begin());
        return DecodedLoggerHeader(h);
    }
    TKB16DateTime Clock() {
        TKB16DateTime r;
        EXPECT_EQ(Link.Logger.GetKB16DateTime(r), crOK);
        return r;
    }

    TSimServerThread Sim;
    TSimLink Link;
    TAnswers Prompt;
    TSink Messages;
    std::vector<std::pair<int, int>> Reads;
};

class Presets : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureQtApplication(); }
};

TEST_F(Presets, StrobeCountKeptAsTwoDigitBytes) {
    // The count is split into pairs of decimal digits, one pair per byte, with the highest pair in
    // byte 37 and the lowest in byte 40. For example, 1234567 is taken as 01 23 45 67 and stored
    // as 1, 23, 45 and 67. A negative count is written as 0.
    const struct {
        long long Value;
        uint8_t A6, A7, A8, Strobe;
    } cases[] = {
        {0, 0, 0, 0, 0},          {99, 0, 0, 0, 99},        {100, 0, 0, 1, 0},
        {123456, 0, 12, 34, 56},  {1234567, 1, 23, 45, 67}, {-5, 0, 0, 0, 0},
        {99999999, 99, 99, 99, 99},
    };
    // One logger serves all cases, so each value replaces the one before. The order matters for
    // -5: it follows 1234567, so the zeros read back must have been written and are not left over.
    TPresetFixture f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        // Without this the completion texts of earlier cases would pile up and the check for
        // exactly one would fail from the second case on.
        f.Messages = {};
        TPresetOperations presets = f.Presets();
        presets.AskStrobePreset = [&] { return std::optional<long long>(c.Value); };
        ASSERT_TRUE(presets.PresetStrobe(0, 100));
        const TBytes h = f.Header();
        EXPECT_EQ(h[37], c.A6);
        EXPECT_EQ(h[38], c.A7);
        EXPECT_EQ(h[39], c.A8);
        EXPECT_EQ(h[40], c.Strobe);
        EXPECT_EQ(f.Messages.Infos, std::vector<std::string>{PresetCompleteText});
    }
}

TEST_F(Presets, StrobeCountThatDoesNotFitIsRefused) {
    // With two digits per byte, n strobe bytes hold counts up to 100 to the power n, minus 1: 99
    // for one byte, 9999 for two, 99999999 for four. Each case is exactly one above its limit, and
    // the message has to name that limit.
    const struct {
        int StrobeBytes;
        long long Value;
        const char* Error;
    } cases[] = {
        {4, 100000000, "The strobe count of this datalogger can only be preset from 0 to 99999999, not 100000000."},
        {2, 10000, "The strobe count of this datalogger can only be preset from 0 to 9999, not 10000."},
        {1, 100, "The strobe count of this datalogger can only be preset from 0 to 99, not 100."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value);
        // The strobe width belongs to the scenario, so each case needs its own simulator.
        TPresetFixture f(c.StrobeBytes);
        const TBytes before = f.Header();
        TPresetOperations presets = f.Presets();
        presets.AskStrobePreset = [&] { return std::optional<long long>(c.Value); };
        EXPECT_FALSE(presets.PresetStrobe(0, 100));
        EXPECT_EQ(f.Messages.Errors, std::vector<std::string>{c.Error});
        EXPECT_TRUE(f.Messages.Infos.empty());
        const TBytes after = f.Header();
        // Bytes 32 to 36 are accumulators 1 to 5 and bytes 37 to 40 the strobe digits, so this
        // range shows that neither was touched.
        EXPECT_TRUE(std::equal(before.begin() + 32, before.begin() + 42, after.begin() + 32));
    }
    // A cancelled question writes nothing either.
    TPresetFixture f;
    TPresetOperations presets = f.Presets();
    // An empty optional means the user cancelled. That returns false like a refusal, but without
    // any message.
    presets.AskStrobePreset = [] { return std::nullopt; };
    EXPECT_FALSE(presets.PresetStrobe(0, 100));
    EXPECT_TRUE(f.Messages.Errors.empty() && f.Messages.Infos.empty());
}

TEST_F(Presets, AccumulatorsGivenAreWrittenTheOthersKept) {
    TPresetFixture f;
    TBytes before = f.Header();
    // Make the untouched accumulators distinct from the values written.
    TPresetOperations presets = f.Presets();
    ASSERT_TRUE(presets.PresetAccumulators({{2, 11}, {4, 44}}));
    // Read again so that the strobe comparison below starts from the state after the first preset.
    before = f.Header();
    // Accumulator 1 is given as 0, which counts as a value to write and not as one left out.
    // Accumulators 2 and 4 are not in the list and must keep the 11 and 44 from the first call.
    ASSERT_TRUE(presets.PresetAccumulators({{1, 0}, {3, 99}, {5, 42}}));
    const TBytes after = f.Header();
    EXPECT_EQ(after[32], 0);
    EXPECT_EQ(after[33], 11);
    EXPECT_EQ(after[34], 99);
    EXPECT_EQ(after[35], 44);
    EXPECT_EQ(after[36], 42);
    EXPECT_TRUE(std::equal(before.begin() + 37, before.begin() + 42, after.begin() + 37));  // strobe kept
    EXPECT_EQ(f.Messages.Infos, (std::vector<std::string>{PresetCompleteText, PresetCompleteText}));
}

TEST_F(Presets, AccumulatorPresetOutOfRangeWritesNothing) {
    // In the first case accumulator 1 has a valid value and only accumulator 2 is out of range,
    // yet neither may be written, so the whole list has to be checked before the first write. A
    // negative value is refused here, unlike a negative strobe count, which becomes 0.
    const struct {
        std::vector<TAccumulatorPreset> Presets;
        std::string Error;
    } cases[] = {
        {{{1, 5}, {2, 150}}, AccumulatorRangeText},
        {{{3, -1}}, AccumulatorRangeText},
        {{{6, 1}}, "Only accumulators 1-5 can be preset, not accumulator 6."},
        {{{0, 1}}, "Only accumulators 1-5 can be preset, not accumulator 0."},
    };
    // No case may write anything, so one logger and one header read beforehand serve for all of
    // them.
    TPresetFixture f;
    const TBytes before = f.Header();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Error);
        f.Messages = {};
        TPresetOperations presets = f.Presets();
        EXPECT_FALSE(presets.PresetAccumulators(c.Presets));
        EXPECT_EQ(f.Messages.Errors, std::vector<std::string>{c.Error});
        const TBytes after = f.Header();
        EXPECT_TRUE(std::equal(before.begin() + 32, before.begin() + 42, after.begin() + 32));
    }
}

TEST_F(Presets, SettingTheClockRestartsTheMemory) {
    TPresetFixture f;
    const int recorded = f.Decoded().MemStopPointer;
    // Makes sure the pointer is well above 200 beforehand; otherwise the check for a restarted
    // memory would prove nothing.
    ASSERT_GT(recorded, 1000);  // a day recorded

    TDateTime when;
    ASSERT_TRUE(TryParseISODateTime("2025-06-01T08:30:00", when));
    TPresetOperations presets = f.Presets();
    ASSERT_TRUE(presets.SetLoggerClock(when, 0, 100));
    // Of the range 0 to 100, the part from 60 on goes to the single configuration read after the
    // clock is set.
    EXPECT_EQ(f.Reads, (std::vector<std::pair<int, int>>{{60, 100}}));
    EXPECT_TRUE(f.Prompt.Asked.empty());  // the plain clock setting does not warn again

    EXPECT_LT(f.Decoded().MemStopPointer, 200);  // a new recording: one date stamp at most
    const TKB16DateTime c = f.Clock();
    // The clock record keeps the year in a byte, so it is turned back into a full year before
    // comparing.
    EXPECT_EQ(KB16YearFromByte(c.Year), 2025);
    EXPECT_EQ(c.Month, 6);
    EXPECT_EQ(c.Day, 1);
    EXPECT_EQ(c.Hour, 8);
    // The seconds are not compared, because the logger's clock runs on between setting and reading
    // it.
    EXPECT_EQ(c.Min, 30);
}

TEST_F(Presets, ClockRecordYearsAndNextHour) {
    TDateTime t;
    ASSERT_TRUE(TryParseISODateTime("2009-02-03T23:10:05", t));
    // Only the last two digits of the year are kept: 2009 gives 9 and 1999, further down, gives
    // 99. With no next recording given, its time is the time of the clock itself, 23:10:05.
    TKB16DateTime r = ClockRecordOf(t, std::nullopt);
    EXPECT_EQ(r.Year, 9);
    EXPECT_EQ(r.DayOfWeek, 1);
    EXPECT_EQ((TKB16TimeReading{r.NextRecHour, r.NextRecMin, r.NextRecSec}), (TKB16TimeReading{23, 10, 5}));
    EXPECT_EQ(NextWholeHour(t), (TKB16TimeReading{1, 0, 0}));
    ASSERT_TRUE(TryParseISODateTime("1999-12-31T07:59:59", t));
    // A next recording that is given replaces the default taken from the clock, so 9:15:00 is kept
    // and not 7:59:59.
    r = ClockRecordOf(t, TKB16TimeReading{9, 15, 0});
    EXPECT_EQ(r.Year, 99);
    EXPECT_EQ((TKB16TimeReading{r.NextRecHour, r.NextRecMin, r.NextRecSec}), (TKB16TimeReading{9, 15, 0}));
    EXPECT_EQ(NextWholeHour(t), (TKB16TimeReading{8, 0, 0}));
    TKB16DateTime bad{};
    // Month 13 makes this record invalid. The message lists the fields as they stand, month 13
    // included, and only the year is converted, from 79 to 2079.
    bad.Year = 79, bad.Month = 13, bad.Day = 2, bad.Hour = 4, bad.Min = 5, bad.Sec = 6;
    EXPECT_EQ(InvalidClockMessage(bad), std::string(InvalidLoggerClockText) +
                                            "\r\n    Year = 2079\r\n    Month = 13\r\n    Day = 2\r\n    Hour = 4"
                                            "\r\n    Min = 5\r\n    Sec = 6");
}

TEST_F(Presets, JumpstartWritesTheFileAndKeepsTheCalibration) {
    // Both runs must write the same configuration and keep the calibration; they differ only in
    // whether the recorded data survives.
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "no reset");
        TPresetFixture f;
        // Used only in the failure text further down, to show where the pointer stood before.
        const int recorded = f.Decoded().MemStopPointer;
        TJumpstart j;
        j.ConfigFile = Data + "kb16-8-single-15min.dat";
        j.LoggerNumber = 42;
        j.Description = "NORTH WELL";
        j.ResetMemory = reset;
        TPresetOperations presets = f.Presets();
        ASSERT_TRUE(presets.Jumpstart(j));
        // The warning is asked exactly once, and also when the memory is not to be reset.
        EXPECT_EQ(f.Prompt.Asked, std::vector<std::string>{JumpstartWarning});
        const TBytes h = f.Header();
        TLoggerHeader bytes{};
        std::copy_n(h.begin(), 160, bytes.begin());
        const TDecodedLoggerHeader d = DecodedLoggerHeader(bytes);
        EXPECT_EQ(d.UnitNumber, 42);
        EXPECT_EQ(d.UnitDescription, "NORTH WELL ");
        EXPECT_EQ(d.SampleRate, (TKB16TimeReading{0, 15, 0}));
        // Both sides are booleans: the stop pointer must be below 200 with a reset and must not be
        // below 200 without one.
        EXPECT_EQ(d.MemStopPointer < 200, reset) << d.MemStopPointer << " after " << recorded;
        TBytes calibration;
        ASSERT_TRUE(HexToBin(Calibration, calibration));
        // The 16 calibration bytes lie at header offsets 64 to 79 and have to survive although a
        // whole configuration was written.
        EXPECT_TRUE(std::equal(calibration.begin(), calibration.end(), h.begin() + 64));
    }
}

TEST_F(Presets, JumpstartAfterDelaySetsTheNextRecording) {
    TPresetFixture f;
    TJumpstart j;
    j.ConfigFile = Data + "kb16-start-after-delay.dat";
    TDateTime clock;
    ASSERT_TRUE(TryParseISODateTime("2025-06-01T08:30:00", clock));
    j.Clock = clock;
    // The next recording lies 45 minutes after the 8:30 set on the clock. It differs from the
    // clock's own time, so a restart that fell back to that time would be caught.
    j.NextRecording = TKB16TimeReading{9, 15, 0};
    TPresetOperations presets = f.Presets();
    ASSERT_TRUE(presets.Jumpstart(j));
    EXPECT_EQ(f.Reads.size(), 1u);
    const TKB16DateTime c = f.Clock();
    EXPECT_EQ(c.Hour, 8);
    // The restart after the clock keeps the delayed start.
    EXPECT_EQ((TKB16TimeReading{c.NextRecHour, c.NextRecMin, c.NextRecSec}), (TKB16TimeReading{9, 15, 0}));
    const TBytes h = f.Header();
    EXPECT_EQ(h[17] & 3, 1);
}

TEST_F(Presets, JumpstartRefusalsWriteNothing) {
    // Each case fails for one reason only. Declining gives no error text, since the user made that
    // choice. The number 256 is one more than a byte can hold. For a missing file the message
    // starts with its full path.
    const struct {
        const char* Name;
        bool Confirm;
        int Id;
        std::string File;
        std::vector<std::string> Errors;
    } cases[] = {
        {"declined", false, 1, Data + "kb16-8-single-15min.dat", {}},
        {"id 256", true, 256, Data + "kb16-8-single-15min.dat", {LoggerIdRangeText}},
        {"missing file", true, 1, Data + "none.dat", {Data + "none.dat: File not found"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPresetFixture f;
        const TBytes before = f.Header();
        f.Prompt.Confirm = c.Confirm;
        TJumpstart j;
        j.ConfigFile = c.File;
        j.LoggerNumber = c.Id;
        TPresetOperations presets = f.Presets();
        EXPECT_FALSE(presets.Jumpstart(j));
        EXPECT_EQ(f.Messages.Errors, c.Errors);
        const TBytes after = f.Header();
        // The unit number and the rest of the first 32 header bytes must be as they were before
        // the attempt.
        EXPECT_TRUE(std::equal(before.begin(), before.begin() + 32, after.begin()));
    }
}

}  // namespace
