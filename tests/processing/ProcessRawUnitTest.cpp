// The processor's failures, the year search, the prompt and the edges of the data
// stream, on recordings built with the test-side RAW builder.

#include <gtest/gtest.h>

#include <cmath>

#include "processing/ProcessRawUnit.h"
#include "processing/RawDataPass.h"
#include "util/NumberText.h"
#include "sensors/SensorFormat.h"
#include "sensors/UnitsUnit.h"
#include "support/RawBuilder.h"
#include "util/StringUtils.h"

namespace {

struct TRun {
    bool Ok = false;
    std::string Prn, Min, Max, Avg, Csv, Error;
    bool Removed = false;
    std::vector<std::string> Lines() const { return SplitLines(Prn); }
};

// A linear coefficient of 1 makes the reading equal the volts. One byte per reading cannot hold 1
// or 2 volts exactly, which is why the tests expect 1.0039 and 2.0079.
TOrmSensorFormat VoltsFormat() {
    TOrmSensorFormat f;
    for (size_t c = 1; c < f.Channel.size(); ++c) f.Channel[c].coef[1] = 1;
    f.Strobe.coef[1] = 1;
    return f;
}

// Fixes the long argument list so that a test names only what it varies. The date and time
// patterns match the CSV texts expected below; the ask callback matters together with prompt.
TRun Process(const std::string& raw, TDateTime fileAge, const TOrmSensorFormat& format,
             bool scanner = false, bool prompt = false, const TEndYearPrompt& ask = {},
             bool csv = false) {
    TUnits units;
    TRun r;
    r.Ok = ProcessRAWFileAsStreams(raw, r.Prn, r.Min, r.Max, r.Avg, r.Csv, format, units,
                                   DateTimeToFileDate(fileAge), "NFG", false, scanner, true,
                                   prompt, csv, '-', "yyyy-mm-dd", ':', "hh:mm:ss", true, true,
                                   "NFG", true, r.Removed, r.Error, ask);
    return r;
}

TDecodedLoggerHeader OneChannel() {
    TDecodedLoggerHeader h = MakeTestLoggerHeader(TTestLoggerType::KB16);
    h.AnalogsEnabled = true;
    h.AnalogActive[1] = true;
    h.SampleRate = {1, 0, 0};
    h.LastRecording = {10, 30, 0};
    return h;
}

TRawRecordValues Volts(double v) {
    TRawRecordValues values;
    values.AnalogVolts[1] = v;
    return values;
}

const TDateTime March10 = EncodeDateTime(2024, 3, 10, 8, 0, 0, 0);

// The width is a minimum: eleven characters in a width of ten stay whole. Padding goes inside the
// quotes, so 7 padded to three becomes "007" with the quotes around it.
TEST(PadStr, PadsOnTheLeftAndQuotes) {
    struct {
        const char* source;
        char ch;
        int width;
        bool quoted;
        const char* expected;
    } cases[] = {
        {"1.5", ' ', 10, false, "       1.5"},
        {"12345678901", ' ', 10, false, "12345678901"},
        {"7", '0', 3, true, "\"007\""},
        {"", ' ', 0, true, "\"\""},
    };
    for (const auto& c : cases) EXPECT_EQ(PadStr(c.source, c.ch, c.width, c.quoted), c.expected);
}

// A bad start date or time still yields the nine header lines, with day zero (12/30/99) and the
// header's time as the last recording. A bad sample rate yields no lines at all, and its message
// starts with a line break.
TEST(ProcessRaw, StartMarkerAndRateFailures) {
    struct {
        const char* name;
        TKB16TimeReading rate;
        std::vector<int> marker;  // month, day, hour, min, sec
        const char* error;
        size_t prnLines;
    } cases[] = {
        {"month 13", {1, 0, 0}, {13, 1, 0, 0, 0}, "Bad start date", 9},
        {"day 32", {1, 0, 0}, {1, 32, 0, 0, 0}, "Bad start date", 9},
        {"hour 25", {1, 0, 0}, {1, 1, 25, 0, 0}, "Bad start time", 9},
        {"minute 60", {1, 0, 0}, {1, 1, 1, 60, 0}, "Bad start time", 9},
        {"rate minute 60", {0, 60, 0}, {1, 1, 0, 0, 0}, "\r\nBad recording rate", 0},
        {"rate hour 25", {25, 0, 0}, {1, 1, 0, 0, 0}, "\r\nBad recording rate", 0},
    };
    for (const auto& c : cases) {
        TDecodedLoggerHeader h = OneChannel();
        h.SampleRate = c.rate;
        TRawBuilder raw(h);
        // Stamps go in one by one so that the marker can hold values no real date has.
        for (int v : c.marker) raw.Stamp({v});
        raw.Record(Volts(1)).EndMark();
        TRun r = Process(raw.Text(), March10, VoltsFormat());
        EXPECT_FALSE(r.Ok) << c.name;
        EXPECT_EQ(r.Error, c.error) << c.name;
        ASSERT_EQ(r.Lines().size(), c.prnLines) << c.name;
        // Guards the index: the rate failures leave no lines to look at.
        if (c.prnLines) EXPECT_EQ(r.Lines()[5], "\"LAST RECORDING:\",\"12/30/99\",\"10:30:00\"");
    }
}

// 31 April gets past the start marker checks because it comes in a later day marker, and fails
// only when the date is encoded. The message carries the start's 22:00, not the midnight the
// marker stands for.
TEST(ProcessRaw, DateThatCannotBeMadeKeepsTheLinesAndNamesTheCall) {
    TRawBuilder raw(OneChannel());
    raw.StartMarker(2024, 4, 30, 22, 0, 0, false)
        .Record(Volts(1))
        .Record(Volts(2))
        .DayMarker(4, 31)
        .Record(Volts(1))
        .EndMark();
    TRun r = Process(raw.Text(), March10, VoltsFormat());
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error,
              "There was an error calculating the date in the raw file. This is usually caused by "
              "a hardware problem or power interruption to the datalogger.  The following date "
              "was Stored in the raw file: Year = 2024,Month = 4,Day = 31,Hour = 22 ,Min = 0 ,"
              "Sec = 0  (EncodeDate Call # 4)");
    auto lines = r.Lines();
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[5], "\"LAST RECORDING:\",\"12/30/99\",\"10:30:00\"");
    EXPECT_EQ(lines[9], "\"04/30/24\",\"22:00:00\",    1.0039");
    EXPECT_EQ(lines[10], "\"04/30/24\",\"23:00:00\",    2.0079");

    // The scanner gets no text, but the pass still fails.
    TRun scanner = Process(raw.Text(), March10, VoltsFormat(), true);
    EXPECT_FALSE(scanner.Ok);
    EXPECT_EQ(scanner.Error, "");
}

// Hour 24 passes the range check that turns down hour 25 with "Bad start time", and is caught
// later, when the time is encoded. Hence the different message.
TEST(ProcessRaw, StartAtHour24IsATimeError) {
    TRawBuilder raw(OneChannel());
    raw.StartMarker(2024, 3, 5, 24, 0, 0, false).Record(Volts(1)).EndMark();
    TRun r = Process(raw.Text(), March10, VoltsFormat());
    EXPECT_FALSE(r.Ok);
    EXPECT_NE(r.Error.find("There was an error calculating the time in the raw file."),
              std::string::npos);
    EXPECT_NE(r.Error.find("Hour = 24 ,Min = 0 ,Sec = 0  (EncodeTime Call # 4)"), std::string::npos)
        << r.Error;
}

TEST(ProcessRaw, EndMarkRightAfterTheStartLeavesTheHeaderOnly) {
    TRawBuilder raw(OneChannel());
    raw.StartMarker(2024, 3, 5, 14, 30, 0, false).EndMark();
    TRun r = Process(raw.Text(), March10, VoltsFormat());
    EXPECT_TRUE(r.Ok) << r.Error;
    auto lines = r.Lines();
    ASSERT_EQ(lines.size(), 9u);
    // Timed recording: the start less one sample rate.
    EXPECT_EQ(lines[5], "\"LAST RECORDING:\",\"03/05/24\",\"13:30:00\"");
}

TEST(ProcessRaw, DataThatRunsOutStopsAtTheLastCompleteRecord) {
    TDecodedLoggerHeader h = OneChannel();
    h.AnalogActive[2] = true;  // two bytes a record
    TRawBuilder raw(h);
    raw.StartMarker(2024, 3, 5, 10, 0, 0, false);
    TRawRecordValues v;
    v.AnalogVolts[1] = 1;
    v.AnalogVolts[2] = 2;
    raw.Record(v).Record(v).Record(v).Byte(0x10);  // half a record, no end mark
    // Put together by hand, header line first and then the stream as it stands, so that the data
    // really ends in the middle of a record.
    std::string text = BinToHex(raw.Header().data(), 160) + "\r\n" + BinToHex(raw.Stream()) + "\r\n";
    TRun r = Process(text, March10, VoltsFormat());
    EXPECT_TRUE(r.Ok) << r.Error;
    auto lines = r.Lines();
    // The last complete record's line is the one removed when the data runs out.
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[10], "\"03/05/24\",\"11:00:00\",    1.0039,    2.0079");
    // Three complete records at an hourly rate from 10:00 end at 12:00. That time stays in the
    // header although the 12:00 line itself is gone.
    EXPECT_EQ(lines[5], "\"LAST RECORDING:\",\"03/05/24\",\"12:00:00\"");
}

// The day marker moves the clock to midnight, so the second record falls on 2 January 00:00,
// twelve hours after the file date. The whole recording then shifts to 2024, the first line
// included.
TEST(ProcessRaw, YearSearchMovesARecordingAfterTheFileDateBackAYear) {
    TRawBuilder raw(OneChannel());
    raw.StartMarker(2025, 1, 1, 22, 0, 0, false)
        .Record(Volts(1))
        .DayMarker(1, 2)
        .Record(Volts(1))
        .EndMark();
    // The file is dated 1 January: a last record on 2 January belongs to last year.
    TRun r = Process(raw.Text(), EncodeDateTime(2025, 1, 1, 12, 0, 0, 0), VoltsFormat());
    EXPECT_TRUE(r.Ok) << r.Error;
    auto lines = r.Lines();
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[5], "\"LAST RECORDING:\",\"01/02/24\",\"00:00:00\"");
    EXPECT_EQ(lines[9], "\"01/01/24\",\"22:00:00\",    1.0039");
}

// The answer's year replaces the one the builder was given: 2000 becomes 2019, while month, day
// and time come from the recording.
TEST(ProcessRaw, PromptGivesTheYearWhenAskedFor) {
    TRawBuilder raw(OneChannel());
    raw.StartMarker(2000, 6, 1, 10, 0, 0, false).Record(Volts(1)).Record(Volts(1)).EndMark();
    TDateTime presetSeen = 0;
    auto ask = [&](TDateTime preset) {
        presetSeen = preset;
        return EncodeDate(2019, 12, 31);
    };
    TRun r = Process(raw.Text(), March10, VoltsFormat(), false, true, ask);
    EXPECT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Lines()[9], "\"06/01/19\",\"10:00:00\",    1.0039");
    int y, m, d;
    DecodeDate(presetSeen, y, m, d);
    // Month and day packed in one number, 12 * 100 + 31. The preset must be a 31 December; its
    // year is left unchecked.
    EXPECT_EQ(m * 100 + d, 1231);
}

// A rate of 24 hours wraps to 00:00:00 when printed as a time of day. The third record has no day
// marker before it, so its date of 3 March comes from adding the rate to 2 March.
TEST(ProcessRaw, DailySampleRateRecordsOnceADay) {
    TDecodedLoggerHeader h = OneChannel();
    h.SampleRate = {24, 0, 0};
    TRawBuilder raw(h);
    raw.StartMarker(2024, 3, 1, 0, 0, 0, false).Record(Volts(1)).DayMarker(3, 2).Record(Volts(2))
        .Record(Volts(1)).EndMark();
    TRun r = Process(raw.Text(), March10, VoltsFormat());
    EXPECT_TRUE(r.Ok) << r.Error;
    auto lines = r.Lines();
    EXPECT_EQ(lines[3], "\"SAMPLE RATE :\",\"00:00:00\"");
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[10], "\"03/02/24\",\"00:00:00\",    2.0079");
    EXPECT_EQ(lines[11], "\"03/03/24\",\"00:00:00\",    1.0039");
}

TEST(ProcessRaw, ValuesThatAreNotNumbersBecomeTheNotForGraphingText) {
    TOrmSensorFormat format = VoltsFormat();
    TOrmSensor& log = format.Channel[1];
    log.Logarithmic = true;  // ln(R * E / V - R): not a number at or above E
    log.Resistance = 10000;
    log.Excitation = 1.0;
    TRawBuilder raw(OneChannel());
    // Two volts read as 2.0079, so the logarithm's argument is 10000 * 1 / 2.0079 - 10000, about
    // -5020, which has no logarithm. The cell then holds the substitute text padded to ten
    // characters, in the PRN and the CSV alike.
    raw.StartMarker(2024, 3, 5, 10, 0, 0, false).Record(Volts(2.0)).Record(Volts(2.0)).EndMark();
    TRun r = Process(raw.Text(), March10, format, false, false, {}, true);
    EXPECT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Lines()[9], "\"03/05/24\",\"10:00:00\",       NFG");
    EXPECT_EQ(SplitLines(r.Csv)[9], "2024-03-05 10:00:00,       NFG");
}

// The damaged digit sits near the end of the stream, behind a good header and start marker, yet
// both texts must be empty rather than hold the part before it.
TEST(ProcessRaw, BadHexDigitGivesNoOutput) {
    TRawBuilder raw(OneChannel());
    raw.StartMarker(2024, 3, 5, 10, 0, 0, false).Record(Volts(1)).EndMark();
    std::string text = raw.Text();
    text[text.size() - 5] = 'G';
    TRun r = Process(text, March10, VoltsFormat(), false, false, {}, true);
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Error, "Illegal character in hex string");
    EXPECT_EQ(r.Prn, "");
    EXPECT_EQ(r.Csv, "");
}

// Only the maximum is turned on in the header, so the minimum and average texts are wholly empty,
// without even a header. The maximum text has its nine header lines and one data line, stamped
// with the marker's time.
TEST(ProcessRaw, SideFilesOnlyForTheSummariesTheLoggerRecords) {
    TDecodedLoggerHeader h = OneChannel();
    h.Maximum = true;
    TRawBuilder raw(h);
    raw.StartMarker(2024, 3, 5, 10, 0, 0, false)
        .Record(Volts(1))
        .SummaryMarker(rbMaximumMarker, 3, 5, 10, 0, 0)
        .Record(Volts(2))
        .Record(Volts(1))
        .EndMark();
    TRun r = Process(raw.Text(), March10, VoltsFormat());
    EXPECT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Min, "");
    EXPECT_EQ(r.Avg, "");
    auto max = SplitLines(r.Max);
    ASSERT_EQ(max.size(), 10u);
    EXPECT_EQ(max[9], "\"03/05/24\",\"10:00:00\",    2.0079");
    // The maximum record never reaches the PRN list.
    for (const auto& line : r.Lines()) EXPECT_EQ(line.find("2.0079"), std::string::npos);
}

}  // namespace

namespace {

TEST(AnalogCells, MatchTheFixedFourDecimalText) {
    // The cells of analog values, written on a fast path for small values, must be
    // the text of FloatToStrFixed(value, 10, 4) padded to ten characters.
    TUnits units;
    // One cache serves all the values, so a cell must not depend on those written before it.
    TAnalogTextCache cells(units, "NFG");
    // The values sit where rounding is delicate: 0.03125 lies exactly halfway between two
    // four-decimal texts, -2.5e-5 rounds to zero from below, 99999.99995 is at the edge of gaining
    // a digit, and 1e15 has more than ten digits.
    const double values[] = {0,        0.03125,   0.00015,     1.00005,  -2.5e-5,   -0.00005,
                             99999.99995, 99999.9999, 123456.78915, -1234.56785, 1e15,
                             2.0 / 3.0, -1.0 / 3.0, 12.34565,  0.1 + 0.2, 5e-5};
    for (double v : values) {
        TOrmSensor sensor;
        sensor.coef[0] = v;  // the value whatever the volts
        std::string out;
        cells.AppendCell(out, sensor, false, false, false, 10, 0);
        EXPECT_EQ(out, "," + PadLeft(FloatToStrFixed(v, 10, 4), 10)) << v;
    }
    std::string out;
    // The first flag forces the substitute text whatever the sensor gives, padded to the same ten
    // characters.
    cells.AppendCell(out, TOrmSensor(), true, false, false, 10, 0);
    EXPECT_EQ(out, ",       NFG");
}

}  // namespace

namespace {

// Two readings per wakeup repeat the column block, so 8 analogs, 2 accumulators and 1 parallel
// make 22 columns. In the second block analog numbers go up by 8 and accumulator numbers by 7.
TEST(WriteFileHeaders, MultiplexedColumnsAndShortUtcText) {
    TDecodedLoggerHeader h = MakeTestLoggerHeader(TTestLoggerType::KB16);
    h.UnitNumber = 12;
    h.UnitDescription = " A,B \"C\"  ";
    h.AnalogsEnabled = h.AccumEnabled = h.ParallelsEnabled = true;
    for (int c = 1; c <= 8; ++c) h.AnalogActive[c] = true;
    h.AccumActive[1] = h.AccumActive[2] = true;
    h.ReadingsPerWakeup = 2;
    h.SampleRate = {24, 0, 0};
    h.LastRecording = {24, 0, 0};
    TOrmSensorFormat format;
    format.UTCTimeOffset = "+1";
    format.Channel[9].Name = "Second bank";
    format.Channel[9].BaseDimensionIndex = -1;
    TUnits units;
    std::vector<std::string> lines(12, "old");
    std::string error;
    ASSERT_TRUE(WriteFileHeaders(h, lines, "MINIMUM", format, units, false, error));
    ASSERT_EQ(lines.size(), 12u);  // lines beyond the header are left alone
    EXPECT_EQ(lines[9], "old");
    EXPECT_EQ(lines[0], "\"DATALOGGER #:\",12");
    // The description is trimmed to seven characters, padded to fifteen, and only then are its
    // quotes doubled, so the line comes out longer than the padding suggests.
    EXPECT_EQ(lines[1], "\"DESCRIPTION :\",\"A,B \"\"C\"\"        \"");
    EXPECT_EQ(lines[3], "\"SAMPLE RATE :\",\"00:00:00\"");
    // An hour of 24 in the header's time also wraps to midnight, and the date is day zero.
    EXPECT_EQ(lines[5], "\"LAST RECORDING:\",\"12/30/99\",\"00:00:00\"");
    std::string titles = "\"DATE    \",\"TIME    \"";
    for (int n = 1; n <= 8; ++n) titles += ",\"ANALOG " + std::to_string(n) + "\"";
    titles += ",\"ACCUM. 1\",\"ACCUM. 2\",\"PARALLEL\"";
    for (int n = 9; n <= 16; ++n) titles += ",\"ANALOG " + std::to_string(n) + "\"";
    titles += ",\"ACCUM. 8\",\"ACCUM. 9\",\"PARALLEL\"";
    EXPECT_EQ(lines[6], titles);
    EXPECT_NE(lines[7].find(",\"Second bank\","), std::string::npos);
    EXPECT_EQ(lines[8].substr(0, 22), "\"        \",\"UTC+1   \",");
    // Code string: no offset code for "+1", then three codes a column; the
    // negative dimension index as eight digits.
    const std::string code = lines[2].substr(17);
    EXPECT_EQ(code.substr(0, 5), "01 FF");
    EXPECT_NE(code.find(" FFFFFFFF FF FF"), std::string::npos);
    // One space before the offset code, then one before each of the three codes of the 22 columns.
    EXPECT_EQ(std::count(code.begin(), code.end(), ' '), 1 + 3 * 22);
}

}  // namespace
