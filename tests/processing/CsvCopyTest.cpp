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
#include "util/DateTimeUtils.h"
#include "util/FileUtils.h"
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

TEST(CsvLineWriter, DateAndTimeFromTheValuesAsFromThePrnItems) {
    // The processor writes the CSV date and time of a record line from the day and
    // second it wrote the PRN items from: the text must be the one read back from
    // "mm/dd/yy","hh:mm:ss", two-digit year and all.
    const TDateTime times[] = {
        EncodeDateTime(2024, 3, 5, 14, 30, 0, 0),   // an afternoon (12-hour clocks)
        EncodeDateTime(2024, 3, 5, 0, 0, 0, 0),     // midnight
        EncodeDateTime(2024, 3, 5, 23, 59, 59, 0),  // the last second of a day
        EncodeDateTime(2024, 2, 29, 12, 0, 0, 0),   // a leap day
        EncodeDateTime(2024, 12, 31, 23, 0, 0, 0),  // a year end
        EncodeDateTime(1999, 12, 31, 23, 59, 59, 0),
        EncodeDateTime(2000, 1, 1, 0, 0, 1, 0),
        EncodeDateTime(1969, 12, 31, 6, 0, 0, 0),   // "69" is read as 2069
        EncodeDateTime(1970, 1, 1, 18, 0, 0, 0),    // "70" as 1970
        EncodeDateTime(2075, 7, 4, 12, 0, 0, 0),    // "75" as 1975
    };
    struct {
        const char *Date, *Time;
        bool OneColumn, Offset;
    } formats[] = {
        {"yyyy-mm-dd", "hh:mm:ss", true, true},
        {"dd/mm/yyyy", "hh:nn:ss", false, false},
        {"mm/dd/yy", "h:nn:ss am/pm", true, false},
        {"d-m-yy", "hh:nn AMPM", false, true},
        {"yyyy-mm-dd hh", "hh:nn", true, false},  // a date pattern with time letters
        {"dddd d mmmm yyyy", "s", false, false},
    };
    std::vector<std::string> head(9, "\"\"");
    head[2] = "\"FILE TYPE   :\",\"01 6B\"";  // a UTC offset of -05:00
    for (const auto& f : formats) {
        TCsvLineWriter fromValues('-', f.Date, ':', f.Time, f.OneColumn, f.Offset, "NFG");
        TCsvLineWriter fromText('-', f.Date, ':', f.Time, f.OneColumn, f.Offset, "NFG");
        fromValues.UseHeader(head);
        fromText.UseHeader(head);
        for (TDateTime t : times) {
            const std::string prn =
                "\"" + FormatDateTime("mm/dd/yy", t) + "\",\"" + FormatDateTime("hh:nn:ss", t) + "\"";
            SCOPED_TRACE(std::string(f.Date) + " " + f.Time + ": " + prn);
            const int64_t day = int64_t(std::floor(t));
            const int second = int(std::llround((t - std::floor(t)) * SecsPerDay));
            std::string expected, actual = "x";
            fromText.AppendDataLine(prn, expected);
            ASSERT_TRUE(fromValues.AppendDateTime(day, second, actual));
            EXPECT_EQ(actual + ",", "x" + expected);
        }
    }
    // A date the PRN line cannot carry is left to the conversion of the line's text.
    TCsvLineWriter writer('-', "yyyy-mm-dd", ':', "hh:mm:ss", true, false, "NFG");
    std::string out;
    EXPECT_FALSE(writer.AppendDateTime(int64_t(EncodeDate(9999, 12, 31)) + 1, 0, out));
    EXPECT_FALSE(writer.AppendDateTime(int64_t(EncodeDate(1, 1, 1)) - 1, 0, out));
    EXPECT_EQ(out, "");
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

TEST(CsvCopy, RecordLinesFromTheValues) {
    TCsvLineWriter writer('-', "yyyy-mm-dd", ':', "hh:mm:ss", true, true, "NFG");
    TCsvCopy copy(writer);
    copy.Begin(Head("00:00:00"));
    const int64_t day = int64_t(EncodeDate(2024, 3, 5));
    const std::string prn = "\"03/05/24\",\"14:30:00\",    1.5000,         7";
    // Cells come in pieces: converted ones and runs of PRN cells taken as they are.
    copy.AddRecordLine(prn, day, 14 * 3600 + 30 * 60, {",    1.5000", "", ",    7.0000", ""});
    copy.AddRecordLine("\"03/05/24\",\"14:45:00\"", day, 14 * 3600 + 45 * 60, {});
    copy.AddRecordLine("\"03/05/24\",\"15:00:00\"", day, 15 * 3600, {",    2.0000"});
    copy.RemoveLast();
    // A day the PRN line's date cannot stand for: the line's text is converted.
    copy.AddRecordLine(prn, 3000000, 0, {",    9.9999"});
    std::string text;
    ASSERT_TRUE(copy.TakeText(Head("14:30:00"), text));
    const std::string lines = text.substr(text.find("\"m       \"\r\n") + 12);
    EXPECT_EQ(lines,
              "2024-03-05 14:30:00-05:00,    1.5000,    7.0000\r\n"
              "2024-03-05 14:45:00-05:00,\r\n"
              "2024-03-05 14:30:00-05:00,    1.5000,    7.0000\r\n");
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
    // The not-for-graphing text of the PRN cells when it is not the CSV's.
    std::string PrnNotForGraphing = "";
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
        // Negative readings, readings of 100000 and more (written with ten
        // significant digits, not from their digits) and a not-for-graphing column.
        TDecodedLoggerHeader h = MakeTestLoggerHeader(TTestLoggerType::GZ);
        h.AnalogsEnabled = h.DoublePrecision = true;
        for (int c = 1; c <= 4; ++c) h.AnalogActive[c] = true;
        h.SampleRate = {0, 10, 0};
        TRawBuilder raw(h);
        raw.TimedRecording(start, 30, [](int i, TDateTime) { return Values(i, 4); }).EndMark();
        TOrmSensorFormat f = Volts();
        f.Channel[1].coef[0] = -60000;
        f.Channel[1].coef[1] = 80000;
        f.Channel[2].coef[1] = -3.21;
        f.Channel[3].Name = "NotGraph";
        f.Channel[4].coef[0] = -1e9;
        f.Channel[4].coef[1] = 3e9;
        out.push_back({"negative and large values", raw.Text(), f});
    }
    {
        // Over the year end of 1969: the CSV reads "69" back as 2069, "70" as 1970.
        TDecodedLoggerHeader h = MakeTestLoggerHeader(TTestLoggerType::GZ);
        h.AnalogsEnabled = true;
        h.AnalogActive[1] = true;
        h.SampleRate = {2, 0, 0};
        TRawBuilder raw(h);
        raw.TimedRecording(EncodeDateTime(1969, 12, 31, 12, 0, 0, 0), 12,
                           [](int i, TDateTime) { return Values(i, 1); })
            .EndMark();
        out.push_back({"1969 to 1970", raw.Text(), Volts()});
    }
    // Recordings of the golden cases: exception stamps, power interruptions,
    // summaries, placeholders of a 48-hour recording.
    for (const char* name : {"exception_stamps_utc_z", "gz_power_interruptions",
                             "no_exception_source_48h", "strobe1_summaries"}) {
        const std::string file =
            std::string(ORVANE_TEST_DATA) + "/processing/golden/" + name + "/input.raw";
        out.push_back({name, ReadFileText(file), Volts()});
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
        {"12-hour clock", "mm/dd/yyyy", "hh:nn:ss am/pm", false, true},
        {"not-for-graphing text a number", "yyyy-mm-dd", "hh:mm:ss", true, false, "-9"},
        {"PRN not-for-graphing text a number the CSV reads", "yyyy-mm-dd", "hh:mm:ss", true,
         false, "n/a", "-9"},
        {"PRN not-for-graphing text the CSV cannot read", "yyyy-mm-dd", "hh:mm:ss", true, false,
         "n/a", "none"},
    };
    const TUnits units;
    const int32_t fileAge = DateTimeToFileDate(EncodeDate(2024, 6, 1));
    int unreadable = 0, rewritten = 0;
    for (const TRecording& rec : Recordings()) {
        for (const TCsvOptions& o : options) {
            SCOPED_TRACE(std::string(rec.Name) + ", " + o.Name);
            std::string prn, min, max, avg, csv, error;
            bool removed = false;
            const std::string& prnNotForGraphing =
                o.PrnNotForGraphing.empty() ? o.NotForGraphing : o.PrnNotForGraphing;
            const bool ok = ProcessRAWFileAsStreams(
                rec.Raw, prn, min, max, avg, csv, rec.Format, units, fileAge, prnNotForGraphing,
                rec.TotalStrobeDaily, false, true, false, true, '-', o.DateFormat, ':',
                o.TimeFormat, o.OneColumn, o.Offset, o.NotForGraphing, true, removed, error);
            std::vector<std::string> lines = SplitLines(prn);
            ASSERT_GT(lines.size(), 9u);  // header lines and data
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
