// The CSV copy the processor writes with the PRN lines: line by line the same
// bytes as converting the finished PRN text, and a fallback to that conversion
// when the copy cannot be trusted.

#include <gtest/gtest.h>

#include <cmath>

#include "processing/CsvConversion.h"
#include "processing/CsvCopy.h"
#include "processing/ProcessRawUnit.h"
#include "sensors/SensorFormat.h"
#include "sensors/UnitsUnit.h"
#include "support/RawBuilder.h"
#include "util/ConvertError.h"
#include "util/StringUtils.h"

namespace {

// ---------------------------------------------------------------------------
// One line at a time

std::string DataLine(const std::string& prnLine, const std::string& notForGraphing = "NFG",
                     const std::string& dateFormat = "yyyy-mm-dd",
                     const std::string& timeFormat = "hh:mm:ss", bool oneColumn = true) {
    TCsvLineWriter writer('-', dateFormat, ':', timeFormat, oneColumn, false, notForGraphing);
    std::string out;
    writer.AppendDataLine(prnLine, out);
    return out;
}

TEST(CsvLineWriter, CellsAsTheCommaTextGivesThem) {
    const std::string dt = "\"03/05/24\",\"14:30:00\"";
    struct {
        std::string prn, csv;
    } cases[] = {
        // Padded cells as the processor writes them.
        {dt + ",    1.5000,   -2.2500, 12345.6789", "2024-03-05 14:30:00,    1.5000,   -2.2500,12345.6789"},
        // Other number texts are read and written with four decimals.
        {dt + ",       007,      -0.0,        12", "2024-03-05 14:30:00,    7.0000,    0.0000,   12.0000"},
        {dt + ",    123456,1.23456789E12", "2024-03-05 14:30:00,123456.0000,1.23456789E12"},
        {dt + ",  0.123456", "2024-03-05 14:30:00,    0.1235"},
        {dt + ",   -0.0000,   00.5000,-12345.6789,   +1.0000",
         "2024-03-05 14:30:00,    0.0000,    0.5000,-12345.6789,    1.0000"},
        // Blanks separate cells; quoted cells are unquoted, doubled quotes kept once.
        {dt + ",1.5 2.5", "2024-03-05 14:30:00,    1.5000,    2.5000"},
        {dt + ",\"  1.25\",\"x\"\"NFG\"", "2024-03-05 14:30:00,    1.2500,     x\"NFG"},
        // Not-for-graphing cells are trimmed and padded, whatever digits they hold.
        {dt + ",       NFG, xNFGx", "2024-03-05 14:30:00,       NFG,     xNFGx"},
        // No cells: the line ends with the comma after the time.
        {dt, "2024-03-05 14:30:00,"},
        // Midnight written as 24:00 is the next day, across a month end.
        {"\"02/29/24\",\"24:00:00\",         1", "2024-03-01 00:00:00,    1.0000"},
        {"POWER INTERRUPTION", "POWER INTERRUPTION"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DataLine(c.prn), c.csv) << c.prn;
        // The whole-text conversion gives the same line.
        std::vector<std::string> lines(9, "\"\"");
        lines[2] = "\"FILE TYPE   :\",\"01 FF\"";
        lines[5] = "\"LAST RECORDING:\",\"12/30/99\",\"00:00:00\"";
        lines.push_back(c.prn);
        ConvertPrnDateTimesToISO8601(lines, '-', "yyyy-mm-dd", ':', "hh:mm:ss", true, false, "NFG",
                                     TOrmSensorFormat());
        EXPECT_EQ(lines[9], c.csv) << c.prn;
    }
}

TEST(CsvLineWriter, NotForGraphingValueFormatsAndColumns) {
    // A not-for-graphing value found inside a number keeps the number's text.
    EXPECT_EQ(DataLine("\"03/05/24\",\"14:30:00\",    1.5000,        -9", "-9"),
              "2024-03-05 14:30:00,    1.5000,        -9");
    EXPECT_EQ(DataLine("\"03/05/24\",\"14:30:00\",    10.500,    1.0000", "0"),
              "2024-03-05 14:30:00,    10.500,    1.0000");
    // Patterns other than the usual ones go through the date-time formatter.
    EXPECT_EQ(DataLine("\"03/05/24\",\"09:05:07\",         1", "NFG", "dd/mm/yyyy", "h:n:s", false),
              "05-03-2024,9:5:7,    1.0000");
    EXPECT_EQ(DataLine("\"03/05/24\",\"09:05:07\"", "NFG", "yyyy-mm-dd hh", "hh:nn", true),
              "2024-03-05 09 09:05,");
    EXPECT_EQ(DataLine("POWER INTERRUPTION", "NFG", "yyyy-mm-dd", "hh:mm:ss", false),
              "POWER INTERRUPTION,        ");
}

TEST(CsvLineWriter, LinesThatCannotBeReadThrow) {
    const char* bad[] = {
        "",                                        // no date and time
        "\"03/05/24\"",                            // no time
        "\"13/05/24\",\"14:30:00\",         1",    // no such month
        "\"03/05/24\",\"14:61:00\",         1",    // no such minute
        "\"03/05/24\",\"14:30:00\",       1.5,",   // a comma at the end: an empty cell
        "\"03/05/24\",\"14:30:00\",       A B",    // not a number
    };
    for (const char* line : bad) EXPECT_THROW(DataLine(line), EConvertError) << line;
}

// ---------------------------------------------------------------------------
// The copy

std::vector<std::string> Head(const std::string& lastTime) {
    return {"\"DATALOGGER #:\",7",
            "\"DESCRIPTION :\",\"SITE A         \"",
            "\"FILE TYPE   :\",\"01 6B FF FF FF\"",
            "\"SAMPLE RATE :\",\"00:15:00\"",
            "\"PRECISION   :\",\"-SINGLE-\"",
            "\"LAST RECORDING:\",\"12/30/99\",\"" + lastTime + "\"",
            "\"DATE    \",\"TIME    \",\"ANALOG 1\"",
            "\"MM/DD/YY\",\"HH:MM:SS\",\"Level   \"",
            "\"        \",\"        \",\"m       \""};
}

TEST(CsvCopy, LinesRemovalAndAHeaderThatChangesLength) {
    // "h:n:s" makes the last-recording line longer once the time is known.
    TCsvLineWriter writer('-', "yyyy-mm-dd", ':', "h:n:s", true, true, "NFG");
    TCsvCopy copy(writer);
    copy.Begin(Head("00:00:00"));
    copy.AddLine("\"03/05/24\",\"14:30:00\",    1.5000");
    copy.AddLine("\"03/05/24\",\"14:45:00\",       NFG");
    copy.RemoveLast();
    copy.AddLine("POWER INTERRUPTION");
    std::string text;
    ASSERT_TRUE(copy.TakeText(Head("14:30:00"), text));
    EXPECT_EQ(text,
              "\"DATALOGGER #:\",7\r\n"
              "\"DESCRIPTION :\",\"SITE A         \"\r\n"
              "\"FILE TYPE   :\",\"01 6B FF FF FF\"\r\n"
              "\"SAMPLE RATE :\",\"00:15:00\"\r\n"
              "\"PRECISION   :\",\"-SINGLE-\"\r\n"
              "\"LAST RECORDING:\",\"1999-12-30 14:30:0\"-05:00,\r\n"
              "\"DATETIME           \",\"ANALOG 1\"\r\n"
              "\"DATETIME           \",\"Level   \"\r\n"
              "\"yyyy-mm-dd h:n:s+/-UTCOFFSET\",\"m       \"\r\n"
              "2024-03-05 14:30:0-05:00,    1.5000\r\n"
              "POWER INTERRUPTION\r\n");
}

TEST(CsvCopy, GivesUpOnALineItCannotReadOrAHeaderWithLineBreaks) {
    TCsvLineWriter writer('-', "yyyy-mm-dd", ':', "hh:mm:ss", true, false, "NFG");
    TCsvCopy copy(writer);
    copy.Begin(Head("00:00:00"));
    copy.AddLine("\"03/05/24\",\"14:30:00\",       A B");
    copy.AddLine("\"03/05/24\",\"14:45:00\",    1.0000");
    EXPECT_TRUE(copy.Failed());
    std::string text = "kept";
    EXPECT_FALSE(copy.TakeText(Head("14:45:00"), text));
    EXPECT_EQ(text, "kept");

    std::vector<std::string> head = Head("00:00:00");
    head[1] = "\"DESCRIPTION :\",\"A\rB\"";
    copy.Begin(head);
    copy.AddLine("\"03/05/24\",\"14:30:00\",    1.0000");
    EXPECT_FALSE(copy.TakeText(head, text));
}

// ---------------------------------------------------------------------------
// The processor's CSV text against converting its finished PRN text

struct TCsvOptions {
    const char* Name;
    std::string DateFormat = "yyyy-mm-dd", TimeFormat = "hh:mm:ss";
    bool OneColumn = true, Offset = true;
    std::string NotForGraphing = "NFG";
};

struct TRecording {
    const char* Name;
    std::string Raw;
    TOrmSensorFormat Format;
    bool TotalStrobeDaily = false;
};

TOrmSensorFormat Volts() {
    TOrmSensorFormat f;
    for (size_t c = 1; c < f.Channel.size(); ++c) f.Channel[c].coef[1] = 1;
    f.Strobe.coef[1] = 1;
    f.UTCTimeOffset = "-5";
    return f;
}

TRawRecordValues Values(int i, int channels) {
    TRawRecordValues v;
    for (int c = 1; c <= channels; ++c) v.AnalogVolts[c] = 1.2 + std::sin(i * 0.37 * c);
    for (int c = 1; c <= 8; ++c) v.Accum[c] = uint8_t((i * 7 + c) % 256);
    v.StrobeCount = i * 3 % 100;
    v.Parallel = i % 3 == 0 ? 1 : 0;
    return v;
}

std::vector<TRecording> Recordings() {
    std::vector<TRecording> out;
    const TDateTime start = EncodeDateTime(2024, 2, 28, 22, 0, 0, 0);
    {
        // Double precision over two midnights, a power interruption, summaries.
        TDecodedLoggerHeader h = MakeTestLoggerHeader(TTestLoggerType::GZ);
        h.AnalogsEnabled = h.DoublePrecision = true;
        for (int c = 1; c <= 4; ++c) h.AnalogActive[c] = true;
        h.SampleRate = {0, 30, 0};
        TRawBuilder raw(h);
        raw.TimedRecording(start, 60, [](int i, TDateTime) { return Values(i, 4); });
        raw.PowerInterruption(EncodeDateTime(2024, 3, 2, 6, 0, 0, 0), true);
        raw.Record(Values(1, 4)).Record(Values(2, 4)).EndMark();
        out.push_back({"double precision", raw.Text(), Volts()});
        // The same with a not-for-graphing sensor.
        TOrmSensorFormat f = Volts();
        f.Channel[2].Name = "NotGraph";
        out.push_back({"not for graphing", raw.Text(), f});
    }
    {
        // Single precision with accumulators, daily strobe totals and parallels:
        // the 24:00:00 lines that close a day.
        TDecodedLoggerHeader h = MakeTestLoggerHeader(TTestLoggerType::KB16);
        h.AnalogsEnabled = h.AccumEnabled = h.StrobeEnabled = h.StrobeAccumEnabled = true;
        h.ParallelsEnabled = true;
        h.AnalogActive[1] = h.AnalogActive[3] = true;
        h.AccumActive[1] = h.AccumActive[2] = true;
        h.SampleRate = {1, 0, 0};
        TRawBuilder raw(h);
        raw.TimedRecording(start, 40, [](int i, TDateTime) { return Values(i, 3); }).EndMark();
        out.push_back({"strobe totals", raw.Text(), Volts(), true});
    }
    {
        // Two multiplexer banks with parallels: the bad-bank filter rewrites lines.
        TDecodedLoggerHeader h = MakeTestLoggerHeader(TTestLoggerType::KB16);
        h.AnalogsEnabled = h.ParallelsEnabled = true;
        for (int c = 1; c <= 8; ++c) h.AnalogActive[c] = true;
        h.ReadingsPerWakeup = 2;
        h.SampleRate = {0, 15, 0};
        TRawBuilder raw(h);
        raw.StartMarker(start);
        // Now and then the logger reads the first bank twice.
        for (int i = 0; i < 30; ++i) raw.Record(Values(i, 8), 1).Record(Values(i, 8), i % 4 ? 2 : 1);
        raw.EndMark();
        out.push_back({"multiplexed", raw.Text(), Volts()});
    }
    {
        // A recording that ends after the file date: the year search runs again.
        TDecodedLoggerHeader h = MakeTestLoggerHeader(TTestLoggerType::KB16);
        h.AnalogsEnabled = true;
        h.AnalogActive[1] = true;
        h.SampleRate = {6, 0, 0};
        TRawBuilder raw(h);
        raw.TimedRecording(EncodeDateTime(2024, 12, 30, 0, 0, 0, 0), 12,
                           [](int i, TDateTime) { return Values(i, 1); })
            .EndMark();
        out.push_back({"year search", raw.Text(), Volts()});
    }
    return out;
}

TEST(ProcessorCsv, SameBytesAsConvertingTheFinishedPrn) {
    const TCsvOptions options[] = {
        {"one column with offset"},
        {"two columns", "yyyy-mm-dd", "hh:mm:ss", false, false},
        {"other patterns", "dd/mm/yyyy", "h:n:s", true, true},
        {"date pattern with hours", "yyyy-mm-dd hh", "hh:nn", false, true},
        {"not-for-graphing text with blanks", "yyyy-mm-dd", "hh:mm:ss", true, false, "n a"},
        {"not-for-graphing text with a line break", "yyyy-mm-dd", "hh:mm:ss", true, false, "N\r\nA"},
    };
    const TUnits units;
    const int32_t fileAge = DateTimeToFileDate(EncodeDate(2024, 6, 1));
    int unreadable = 0, rewritten = 0;
    for (const TRecording& rec : Recordings()) {
        for (const TCsvOptions& o : options) {
            SCOPED_TRACE(std::string(rec.Name) + ", " + o.Name);
            std::string prn, min, max, avg, csv, error;
            bool removed = false;
            const bool ok = ProcessRAWFileAsStreams(
                rec.Raw, prn, min, max, avg, csv, rec.Format, units, fileAge, o.NotForGraphing,
                rec.TotalStrobeDaily, false, true, false, true, '-', o.DateFormat, ':',
                o.TimeFormat, o.OneColumn, o.Offset, o.NotForGraphing, true, removed, error);
            std::vector<std::string> lines = SplitLines(prn);
            ASSERT_GT(lines.size(), 12u);
            try {
                ConvertPrnDateTimesToISO8601(lines, '-', o.DateFormat, ':', o.TimeFormat,
                                             o.OneColumn, o.Offset, o.NotForGraphing, rec.Format);
            } catch (const EConvertError& e) {
                // The processor fails the same way and writes no CSV text.
                EXPECT_FALSE(ok);
                EXPECT_NE(error.find(e.what()), std::string::npos) << error;
                EXPECT_EQ(csv, "");
                ++unreadable;
                continue;
            }
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(csv, JoinLines(lines));
            if (removed) ++rewritten;
        }
    }
    // The table reaches both ways back to the whole-text conversion.
    EXPECT_GT(unreadable, 0);
    EXPECT_GT(rewritten, 0);
}

}  // namespace
