// The programming page without widgets: header to page and back, the choices of
// each logger type, the couplings between controls and the sample-rate rule.

#include <gtest/gtest.h>

#include "logger/records/ConfigurationList.h"
#include "logger/records/WarmUpCodes.h"
#include "operations/ConfigurationFile.h"
#include "operations/LoggerProgramming.h"
#include "operations/SetupPageModel.h"
#include "util/NumberText.h"

namespace {

// The test data directory comes from a macro the build must define as a string literal. The
// trailing slash lets a bare file name be appended, as LoadConfigurationFile's caller does below.
const std::string Data = std::string(ORVANE_TEST_DATA) + "/operations/";

// Reads one list entry as a number. Positions count from 0, so At(saved, 1) is the second value of
// the list.
int At(const TDatStrList& list, int position) { return StrToInt(list.at(size_t(position))); }

// Starts from a zeroed raw header, so a test sets just the fields it is about. The board flag
// matters: without a known board, loading reports an error and the checks for an empty message
// list would fail. The rate is hours, minutes, seconds, here 15 minutes.
TDecodedLoggerHeader KB16Header() {
    TDecodedLoggerHeader h = DecodedLoggerHeader(TLoggerHeader{});
    h.IsKB16 = true;
    h.SampleRate = {0, 15, 0};
    return h;
}

TEST(SetupPage, AlertSurvivesLoadAndSaveOfAConfigurationFile) {
    // An exception-mode list: bit 5 of the first value is the recording mode,
    // the alert is bit 5 of the second.
    for (bool alert : {false, true}) {
        SCOPED_TRACE(alert);
        TDecodedLoggerHeader loaded;
        std::string error;
        ASSERT_TRUE(LoadConfigurationFile(Data + "kb16-exception.dat", loaded, error)) << error;
        TSetupPage page = NewLoggerConfiguration();
        TStatusMessages messages;
        LoadHeaderToSetupPage(loaded, page, messages);
        // The file itself has the alert off, so in the pass with true the saved bit can only come
        // from the page setting made below.
        EXPECT_FALSE(page.Alert);
        EXPECT_EQ(page.RecordingMode, RecordingException);
        page.Alert = alert;
        const TDatStrList saved = ConfigurationListOf(page, messages);
        EXPECT_EQ((At(saved, 1) & 0x20) != 0, alert);
        // The mask 0x60 keeps bits 5 and 6. A result of 0x20 means bit 5 set and bit 6 clear, so
        // writing the alert has not disturbed the recording mode in the first value.
        EXPECT_EQ(At(saved, 0) & 0x60, 0x20);  // still recording by exception

        // The second half of the round trip: list to raw bytes, bytes to decoded header, header to
        // a fresh page. A new page is needed, since the old one already holds the alert and would
        // hide a loss.
        TLoggerHeader bytes{};
        ASSERT_TRUE(OrmInsertDatFile(saved, bytes));
        TSetupPage again = NewLoggerConfiguration();
        LoadHeaderToSetupPage(DecodedLoggerHeader(bytes), again, messages);
        EXPECT_EQ(again.Alert, alert);
        // The same message list was passed to both loads and the save, so this one check covers
        // the whole trip.
        EXPECT_TRUE(messages.empty());
    }
}

// One page takes header after header here, so a load has to overwrite what the one before it left
// behind. Using a fresh page for each would miss stale settings.
TEST(SetupPage, HeaderToPage) {
    TSetupPage page = NewLoggerConfiguration();
    TStatusMessages messages;

    // A four-byte strobe count shows "Total"; saving sets the overflow flag.
    TDecodedLoggerHeader strobe = KB16Header();
    strobe.StrobeEnabled = strobe.StrobeAccumEnabled = true;
    strobe.BytesOfStrobeCount = 4;
    LoadHeaderToSetupPage(strobe, page, messages);
    EXPECT_EQ(page.StrobeRange, StrobeRangeTotal);
    EXPECT_TRUE(SetupPageToHeader(page, messages).AccumOverflow);
    // Two bytes select the 0-9999 range, and the overflow flag must drop again although the same
    // page had it a moment ago.
    strobe.BytesOfStrobeCount = 2;
    LoadHeaderToSetupPage(strobe, page, messages);
    EXPECT_EQ(page.StrobeRange, StrobeRange9999);
    EXPECT_FALSE(SetupPageToHeader(page, messages).AccumOverflow);

    // Multiplexor on, channels 1 and 3: 1, 3, 9 and 11 checked.
    TDecodedLoggerHeader mux = KB16Header();
    mux.MultiplexorEnabled = true;
    mux.AnalogActive[1] = mux.AnalogActive[3] = true;
    LoadHeaderToSetupPage(mux, page, messages);
    // With the multiplexor, channel n brings n + 8 with it: 1 gives 9 and 3 gives 11. The loop
    // also proves that the other twelve stay unchecked.
    for (int n = 1; n <= 16; ++n) EXPECT_EQ(page.Channels[n], n == 1 || n == 3 || n == 9 || n == 11) << n;
    EXPECT_TRUE(page.Multiplexor);

    // Single precision after double.
    TDecodedLoggerHeader precise = KB16Header();
    precise.DoublePrecision = true;
    LoadHeaderToSetupPage(precise, page, messages);
    EXPECT_TRUE(page.DoublePrecision);
    LoadHeaderToSetupPage(KB16Header(), page, messages);
    EXPECT_FALSE(page.DoublePrecision);
    EXPECT_TRUE(messages.empty());
}

// Settings the page has no control for still load: the page shows a mode it does have and reports
// exactly one error. The support text passed to the load is appended to the unknown-board message,
// after two spaces, but not to the two recording-mode messages.
TEST(SetupPage, RecordingModesAndBoardsThatCannotBeShown) {
    const struct {
        int Mode;
        bool KnownBoard;
        const char* Shown;
        std::string Message;
    } cases[] = {
        {2, true, RecordingSnapshot, SnapshotNotSupportedText},
        {3, true, RecordingTimed, UnknownRecordingModeText},
        {0, false, RecordingTimed, std::string(UnknownBoardText) + "  Call support."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode);
        TDecodedLoggerHeader h = KB16Header();
        h.RecordingMode = c.Mode;
        h.IsKB16 = c.KnownBoard;
        TSetupPage page = NewLoggerConfiguration();
        TStatusMessages messages;
        LoadHeaderToSetupPage(h, page, messages, "Call support.");
        EXPECT_EQ(page.RecordingMode, c.Shown);
        // Stops the test unless there is exactly one message, because the next lines index
        // messages[0].
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Severity, TMessageSeverity::Error);
        EXPECT_EQ(messages[0].Text, c.Message);
    }
}

// The page is overfilled on purpose, and the header must keep just what the chosen logger type
// supports. The three different warm-up texts all encode to 8, so the code has to be looked up in
// the table of the chosen type.
TEST(SetupPage, PageToHeaderPerLoggerType) {
    const struct {
        TLoggerTypeChoice Type;
        std::string WarmUp;
        uint8_t Code;
        int Channels;  // channels that reach the header
        bool Kb16, Gv, Gz, FiveVoltKept, MuxKept;
    } cases[] = {
        {TLoggerTypeChoice::KB16, ".060", 8, 8, true, false, false, true, true},
        {TLoggerTypeChoice::KB16ExtendedDelay, ".355", 8, 8, false, false, false, true, true},
        {TLoggerTypeChoice::GV, ".025", 8, 11, false, true, false, false, false},
        {TLoggerTypeChoice::GZ, ".025", 8, 25, false, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.WarmUp);
        TSetupPage page = NewLoggerConfiguration();
        // This has to come before the warm-up is assigned, because choosing a type puts a warm-up
        // of its own on the page.
        SetLoggerType(page, c.Type);
        page.WarmUp = c.WarmUp;
        for (int n = 1; n <= 25; ++n) page.Channels[n] = true;
        page.FiveVolt[2] = true;
        page.Multiplexor = true;
        TStatusMessages messages;
        const TDecodedLoggerHeader h = SetupPageToHeader(page, messages);
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(h.WarmUp, c.Code);
        EXPECT_EQ(h.IsKB16, c.Kb16);
        EXPECT_EQ(h.IsGVLogger, c.Gv);
        EXPECT_EQ(h.IsGZLogger, c.Gz);
        // All 25 channels were checked on the page. A KB16 keeps 1 to 8, a GV 1 to 11 and a GZ all
        // 25; the rest must arrive as inactive.
        for (int n = 1; n <= 25; ++n) EXPECT_EQ(h.AnalogActive[n], n <= c.Channels) << n;
        EXPECT_EQ(h.Analog5VoltScale[2], c.FiveVoltKept);
        EXPECT_EQ(h.MultiplexorEnabled, c.MuxKept);
        // A multiplexor that reaches the header means two readings per wakeup. Where the type
        // drops it, the count must go back to one as well.
        EXPECT_EQ(h.ReadingsPerWakeup, c.MuxKept ? 2 : 1);
    }

    // No type chosen: KB16 is selected and used, with the error.
    TSetupPage page = NewLoggerConfiguration();
    TStatusMessages messages;
    const TDecodedLoggerHeader h = SetupPageToHeader(page, messages);
    // The conversion writes to the page too: it selects KB16 there, so page and header agree
    // afterwards.
    EXPECT_EQ(page.LoggerType, TLoggerTypeChoice::KB16);
    EXPECT_TRUE(h.IsKB16);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, NoLoggerTypeText);
}

TEST(SetupPage, ChoicesOfEachLoggerType) {
    TSetupPage page = NewLoggerConfiguration();
    // The third argument preselects a warm-up by its code. The GV call further down leaves it out
    // and gets code 0.
    TSetupChoices kb16 = SetLoggerType(page, TLoggerTypeChoice::KB16, uint8_t(12));
    EXPECT_EQ(page.WarmUp, KB16WarmupTimeString(12));
    // The list is not in code order. Position 1 is code 8, while position 16 is code 4 and
    // position 31 is code 124, which fits steps of 8 from 0 in the first half and from 4 in the
    // second. A position must therefore not be used as a code.
    ASSERT_EQ(kb16.WarmUps.size(), 32u);
    EXPECT_EQ(kb16.WarmUps[0], KB16WarmupTimeString(0));
    EXPECT_EQ(kb16.WarmUps[1], KB16WarmupTimeString(8));
    EXPECT_EQ(kb16.WarmUps[16], KB16WarmupTimeString(4));
    EXPECT_EQ(kb16.WarmUps[31], KB16WarmupTimeString(124));
    EXPECT_EQ(kb16.ExceptionTypes.size(), 5u);
    EXPECT_EQ(kb16.RecordingModes, (std::vector<std::string>{"Timed", "Exception"}));
    EXPECT_EQ(kb16.AnalogExceptionCaption, "Analog/Parallel");

    TSetupChoices gv = SetLoggerType(page, TLoggerTypeChoice::GV);
    EXPECT_EQ(page.WarmUp, GVWarmupTimeString(0));
    EXPECT_EQ(gv.ExceptionTypes, (std::vector<std::string>{"None", "If < position", "If > position"}));
    EXPECT_EQ(gv.StrobeExceptionCaption, "Paralelles and Strobe (S)");
    EXPECT_EQ(gv.ChannelPanels, 11);
    EXPECT_EQ(SetupChoicesOf(TLoggerTypeChoice::GZ).ChannelPanels, 25);
    EXPECT_EQ(SetupChoicesOf(TLoggerTypeChoice::None).RecordingModes.back(), "Timed&Exception");
}

TEST(SetupPage, ControlCouplings) {
    const struct {
        const char* Range;
        bool A6, A7, A8;
    } ranges[] = {{"0-99", false, false, false}, {"0-9999", false, false, true}, {"Total", true, true, true}};
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.Range);
        TSetupPage page = NewLoggerConfiguration();
        // Starts opposite to the expected value, so the range has to set or clear this accumulator
        // itself. Accumulator 1 is outside the coupling and must keep its setting.
        page.Accumulators[6] = !r.A6;
        page.Accumulators[1] = true;
        page.ActiveConfiguration = "my.dat";
        SetStrobeRange(page, r.Range);
        EXPECT_EQ(page.Accumulators[6], r.A6);
        EXPECT_EQ(page.Accumulators[7], r.A7);
        EXPECT_EQ(page.Accumulators[8], r.A8);
        EXPECT_TRUE(page.Accumulators[1]);
        EXPECT_EQ(page.ActiveConfiguration, "");  // every change clears the label
    }

    TSetupPage page = NewLoggerConfiguration();
    SetLoggerType(page, TLoggerTypeChoice::KB16);
    page.Channels[2] = true;
    SetMultiplexor(page, true);
    // Switching the multiplexor on copies channel 2 to its partner 10. The pairing also works
    // backwards: checking 12 checks 4.
    EXPECT_TRUE(page.Channels[10]);
    SetChannel(page, 12, true);
    EXPECT_TRUE(page.Channels[4]);
    SetChannel(page, 2, false);
    EXPECT_FALSE(page.Channels[10]);
    // Channel 12 is still on at this point, so the loop sees a real clearing of 9 to 16.
    SetMultiplexor(page, false);
    for (int n = 9; n <= 16; ++n) EXPECT_FALSE(page.Channels[n]) << n;
    // With the multiplexor off the pairing is gone, so 3 must leave 11 alone.
    SetChannel(page, 3, true);
    EXPECT_FALSE(page.Channels[11]);

    SetSummary(page, TSummary::Average, true);
    EXPECT_TRUE(page.AvgOn);
    EXPECT_EQ(page.AvgCount, 1);
    EXPECT_EQ(page.AvgDelay, 1);
}

// A rate runs from one second to exactly 24:00:00. Minutes are checked by themselves: 0:60:0 is
// refused although it amounts to one hour.
TEST(SetupPage, SampleRateAndInputChecks) {
    const struct {
        int H, M, S;
        bool Valid;
    } rates[] = {{0, 0, 0, false}, {24, 0, 0, true}, {24, 0, 1, false}, {24, 1, 0, false},
                 {0, 0, 1, true},  {23, 59, 59, true}, {0, 60, 0, false}};
    for (const auto& r : rates) {
        TSetupPage page = NewLoggerConfiguration();
        page.RateHour = r.H;
        page.RateMin = r.M;
        page.RateSec = r.S;
        EXPECT_EQ(SampleRateValid(page), r.Valid) << r.H << ":" << r.M << ":" << r.S;
    }
    TSetupPage page = NewLoggerConfiguration();
    SetLoggerType(page, TLoggerTypeChoice::KB16);
    // A single input of either kind is enough. The parallels are switched off again before channel
    // 8 is tried, so the channel has to count alone.
    EXPECT_TRUE(NoInputsEnabled(page));
    page.ParallelsEnabled = true;
    EXPECT_FALSE(NoInputsEnabled(page));
    page.ParallelsEnabled = false;
    page.Channels[8] = true;
    EXPECT_FALSE(NoInputsEnabled(page));
}

}  // namespace
