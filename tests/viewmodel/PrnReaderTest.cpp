// Loading processed data files into chart series.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "sensors/UnitsUnit.h"
#include "util/DateTimeUtils.h"
#include "util/FileUtils.h"
#include "viewing/model/PrnReader.h"

namespace {

// Loads logger files of several kinds into a view and checks the series, labels, unit lists, axes,
// titles and warnings that come out. LoadPRNData adds to the view, controls and axes it is handed,
// so a second load in a test extends the first unless these are cleared. Rows that go back before
// the start of the data land in a second chart, the clock-reset one, which has the same series as
// the main chart. The later tests compare loading on two threads with loading on one, and check
// how titles of several sites are joined.
std::string Fixture(const char* name) {
    return ReadFileText(fs::path(ORVANE_TEST_DATA) / "viewmodel" / name);
}

TDateTime At(int year, int month, int day, int hour, int min = 0, int sec = 0) {
    return EncodeDateTime(year, month, day, hour, min, sec, 0);
}

// A PRN with `channels` analog columns and `rows` hourly rows from 01/01/24 00:00.
std::string MakePrn(int channels, int rows) {
    std::string text =
        "\"DATALOGGER #:\",9\r\n\"DESCRIPTION :\",\"Gen            \"\r\n"
        "\"FILE TYPE   :\",\"00\"\r\n\"SAMPLE RATE :\",\"01:00:00\"\r\n"
        "\"PRECISION   :\",\"-DOUBLE-\"\r\n\"LAST RECORDING:\",\"12/30/99\",\"00:00:00\"\r\n";
    std::string titles = "\"DATE    \",\"TIME    \"", names = "\"MM/DD/YY\",\"HH:MM:SS\"",
                units = "\"        \",\"        \"";
    for (int c = 1; c <= channels; ++c) {
        titles += ",\"ANALOG " + std::to_string(c) + "\"";
        names += ",\"S" + std::to_string(c) + "\"";
        // The unit cell holds the bare unit without codes, so files made here take the path where
        // units are matched by name.
        units += ",\"V\"";
    }
    text += titles + "\r\n" + names + "\r\n" + units + "\r\n";
    for (int r = 0; r < rows; ++r) {
        char stamp[40];
        // Row 25 gives day 1 + 25 / 24 = 2 and hour 25 % 24 = 1, so 01/02/24 01:00. The month is
        // fixed, which limits a file to 31 * 24 = 744 rows.
        std::snprintf(stamp, sizeof stamp, "\"01/%02d/24\",\"%02d:00:00\"", 1 + r / 24, r % 24);
        text += stamp;
        // The value shows where it came from: channel 16, row 2 holds 1602. Beyond 100 rows the
        // channels' values overlap.
        for (int c = 1; c <= channels; ++c) text += "," + std::to_string(c * 100 + r);
        text += "\r\n";
    }
    return text;
}

// GoogleTest builds a new fixture for each test, so the view, controls, axes and options start
// fresh there but carry over between two calls of Load within one test.
class PrnReaderTest : public ::testing::Test {
protected:
    TPrnLoadResult Load(const std::string& text, const std::string& prefix = "") {
        // The prefix is set anew on each call, so one given for a companion file does not stick.
        // The other options stay as the test left them.
        Options.ChannelPrefix = prefix;
        return LoadPRNData(text, View, Controls, Axes, Options);
    }
    TChartModel& Main() { return View.MainChart; }
    TChartModel& Clock() { return View.ClockResetChart; }

    TDataViewModel View;
    TSiteDownloadSeriesControls Controls;
    std::vector<TSiteDownloadAxis> Axes;
    TPrnLoadOptions Options;
};

TEST_F(PrnReaderTest, TimeStampedFileGivesOneSeriesPerColumnWithGapsAndPowerPeriods) {
    const TPrnLoadResult r = Load(Fixture("north.prn"));
    ASSERT_TRUE(r.Ok) << r.ErrorMessage;
    EXPECT_EQ(r.Mode, pmTimeStamped);
    EXPECT_EQ(r.SeriesCount, 3u);
    ASSERT_EQ(Main().Series.size(), 3u);
    ASSERT_EQ(Clock().Series.size(), 3u);

    const TChartSeries& air = Main().Series[0];
    EXPECT_EQ(air.Title, "Air (C)");
    EXPECT_TRUE(air.XIsDateTime);
    // 23:00 holds the not-for-graphing text: a gap; "24:00:00" is 23:59:59 of the
    // same date; 12/31/99 is 1999 and 01/01/00 is 2000.
    const std::vector<double> x = {At(1999, 12, 31, 22), At(1999, 12, 31, 23),
                                   At(1999, 12, 31, 23, 59, 59), At(2000, 1, 1, 1),
                                   At(2000, 1, 1, 2)};
    ASSERT_EQ(air.Count(), x.size());
    for (size_t i = 0; i < x.size(); ++i) EXPECT_DOUBLE_EQ(air.X[i], x[i]) << i;
    EXPECT_EQ(air.Y[0], -1.5);
    // A gap is stored as NaN at its own time instead of being left out, so the series keep equal
    // point counts and stay aligned by row.
    EXPECT_TRUE(std::isnan(air.Y[1]));
    EXPECT_EQ(air.Y[2], -0.5);
    EXPECT_EQ(air.Y[4], 1.0);
    // The gap is in that series only.
    EXPECT_EQ(Main().Series[1].Count(), 5u);
    EXPECT_EQ(Main().Series[1].Y[1], 12.5);
    // The clock-reset chart gets its series even when no row belongs there; they just stay empty.
    for (const TChartSeries& s : Clock().Series) EXPECT_EQ(s.Count(), 0u);

    // Three consecutive interruption rows are one period.
    ASSERT_EQ(r.InteruptedPeriods.size(), 1u);
    // The period is named by the cells of the rows around it as they stand in the file, so it says
    // 24:00:00 although that point is plotted at 23:59:59.
    EXPECT_EQ(r.InteruptedPeriods[0], "12/31/99,24:00:00 to 01/01/00,01:00:00");
    ASSERT_EQ(r.Warnings.size(), 1u);
    EXPECT_EQ(r.Warnings[0],
              "A power interruption occurred between the readings for 12/31/99,24:00:00 to "
              "01/01/00,01:00:00.  The data logger clock may have frozen during that time.");
    EXPECT_FALSE(r.ThereWasAClockReset);
    EXPECT_FALSE(View.ClockResetPanelVisible);

    // Point labels: the first series' dates.
    ASSERT_EQ(air.Labels.size(), air.Count());
    EXPECT_EQ(air.Labels[0], "12/31/99");
    EXPECT_EQ(air.Labels[4], "01/01/00");
    // Only the first series carries labels. In a time-stamped file they are filled, but the axis
    // does not show them.
    EXPECT_TRUE(Main().Series[1].Labels.empty());
    EXPECT_FALSE(Main().BottomAxisShowsPointLabels);
}

TEST_F(PrnReaderTest, DescriptorsUnitCodesAxesAndTitle) {
    const TPrnLoadResult r = Load(Fixture("north.prn"));
    ASSERT_TRUE(r.Ok) << r.ErrorMessage;
    EXPECT_TRUE(r.FileHasUnitCodes);
    const std::vector<std::string> descriptors = {"ANALOG 1", "ANALOG 2", "PARALLEL"};
    const std::vector<std::string> names = {"Air     ", "Ground  ", "-       "};
    const std::vector<std::string> units = {"C", "mm", "Status"};
    EXPECT_EQ(Controls.ChannelDescriptors, descriptors);
    EXPECT_EQ(Controls.SensorNames, names);
    EXPECT_EQ(Controls.Units, units);
    // The lists run parallel to the series. The third column has no codes and gets "FF" in each
    // list, so it still takes up an entry.
    EXPECT_EQ(Controls.DimensionIndexes, (std::vector<std::string>{"01", "05", "FF"}));
    EXPECT_EQ(Controls.BaseUnitIndexes, (std::vector<std::string>{"00", "02", "FF"}));
    EXPECT_EQ(Controls.AssignedUnitIndexes, (std::vector<std::string>{"00", "03", "FF"}));
    EXPECT_TRUE(Controls.Dimensions.empty());
    // The stored offset is a coded byte, not hours. This file is at UTC-5 with 0x6B and another at
    // UTC with 0x7F: 20 counts for five hours, which fits steps of a quarter hour.
    EXPECT_EQ(Controls.UTCOffsetFromLogger, 0x6B);
    EXPECT_EQ(Controls.UTCOffset, 0x6B);
    // Having an offset from the logger also enables the other choices; a file without one gives
    // 255 and leaves them disabled.
    EXPECT_TRUE(View.ComputerAndCustomChoicesEnabled);
    EXPECT_EQ(View.UTCOffsetSource, usLogger);

    ASSERT_EQ(Axes.size(), 3u);
    EXPECT_EQ(Axes[0].EngUnit, "C");
    EXPECT_EQ(Axes[0].BaseDimensionIndex, 1);
    EXPECT_EQ(Axes[0].AssignedUnitIndex, 0);
    EXPECT_EQ(Axes[1].BaseDimensionIndex, 5);
    EXPECT_EQ(Axes[1].AssignedUnitIndex, 3);
    EXPECT_EQ(Axes[2].BaseDimensionIndex, 255);

    // AxisTitle uses the library's dimension name and abbreviation only for a unit marked as
    // assigned. Otherwise, and for an axis with index 255, it falls back to the unit text from the
    // file.
    TUnits library;
    library.Dimensions[1].Name = "Temperature";
    library.Dimensions[1].Units[0].Abbreviation = "degC";
    library.Dimensions[1].Units[0].IsAssigned = true;
    library.Dimensions[5].Name = "Level";
    library.Dimensions[5].Units[3].Abbreviation = "mm";  // not assigned: the unit name
    EXPECT_EQ(AxisTitle(Axes[0], library), "Temperature (degC)");
    EXPECT_EQ(AxisTitle(Axes[1], library), "mm");
    EXPECT_EQ(AxisTitle(Axes[2], library), "Status");

    EXPECT_EQ(r.SiteDescriptor, "1234 North          ");
    EXPECT_EQ(Main().Title, "1234 North          ");
    EXPECT_EQ(View.ChartTitleEdit, Main().Title);
    EXPECT_EQ(Clock().Title, "Clock resets in 1234 North          ");
    EXPECT_TRUE(r.RebuildSeriesControls);
    EXPECT_TRUE(r.RebuildAxes);
}

TEST_F(PrnReaderTest, CompanionFileAppendsPrefixedSeriesAndKeepsTheTitle) {
    ASSERT_TRUE(Load(Fixture("north.prn")).Ok);
    const TPrnLoadResult r = Load(Fixture("north.min"), "MIN-");
    ASSERT_TRUE(r.Ok) << r.ErrorMessage;
    // FirstSeries is the index where this file's own series begin, after the three of the PRN.
    EXPECT_EQ(r.FirstSeries, 3u);
    ASSERT_EQ(Main().Series.size(), 6u);
    EXPECT_EQ(Main().Series[3].Title, "MIN-Air (C)");
    EXPECT_EQ(Main().Series[3].Count(), 2u);
    EXPECT_EQ(Main().Series[3].Y[0], -2.5);
    EXPECT_EQ(Controls.SensorNames[3], "MIN-Air     ");
    EXPECT_EQ(Controls.SensorNames.size(), 6u);
    EXPECT_EQ(Controls.DimensionIndexes.size(), 6u);
    // The companion names the same site, and a descriptor that the title already holds is not
    // added again.
    EXPECT_EQ(Main().Title, "1234 North          ");
    EXPECT_EQ(Axes.size(), 3u);  // same units, same axes
    // Sequence numbers go on: the new series are numbers 4 to 6.
    EXPECT_EQ(Main().Series[3].Color, SeriesColor(4));
    EXPECT_EQ(Main().Series[5].Color, (TChartColor{0, 0, 128}));  // navy
}

TEST_F(PrnReaderTest, SixteenChannelsTakeColoursAndStylesBySequenceNumber) {
    ASSERT_TRUE(Load(MakePrn(16, 3)).Ok);
    ASSERT_EQ(Main().Series.size(), 16u);
    const TChartColor table[10] = {{0, 0, 0},     {101, 58, 58}, {255, 0, 0},    {255, 165, 0},
                                   {255, 255, 0}, {0, 128, 0},   {0, 0, 128},    {128, 0, 128},
                                   {128, 128, 128}, {0, 255, 255}};
    // Numbers start at 1 and the entry is the number modulo 10, so the tenth series, i = 9, wraps
    // round to entry 0, black.
    const int colourEntry[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(Main().Series[i].Color, table[colourEntry[i]]) << i;
        // The pen style moves on at each multiple of ten: numbers 1 to 9 are solid and 10 to 19
        // dashed. It starts over after five styles, so 49 has the last one and 50 is solid again.
        EXPECT_EQ(Main().Series[i].PenStyle, i < 9 ? psSolid : psDash) << i;
        EXPECT_EQ(Clock().Series[i].Color, table[colourEntry[i]]) << i;
        EXPECT_EQ(Main().Series[i].PenWidth, 2);
    }
    EXPECT_EQ(Main().Series[15].Y[2], 1602);
    EXPECT_EQ(SeriesPenStyle(49), psDashDotDot);
    EXPECT_EQ(SeriesPenStyle(50), psSolid);
    // No unit codes: "FF" for every index.
    EXPECT_EQ(Controls.DimensionIndexes, std::vector<std::string>(16, "FF"));
    // Without codes the axes are matched by unit name, so sixteen channels in V share one axis.
    EXPECT_EQ(Axes.size(), 1u);  // all "V", matched by name
    EXPECT_EQ(Controls.UTCOffsetFromLogger, 255);
    EXPECT_FALSE(View.ComputerAndCustomChoicesEnabled);
}

TEST_F(PrnReaderTest, BackwardsDayMovesLaterRowsToTheClockResetChart) {
    const TPrnLoadResult r = Load(Fixture("backwards.prn"));
    ASSERT_TRUE(r.Ok) << r.ErrorMessage;
    const TChartSeries& main = Main().Series[0];
    const TChartSeries& clock = Clock().Series[0];
    // 10:30 steps back within the day, after the first row: stays on the main chart.
    EXPECT_EQ(main.Y, (std::vector<double>{1, 2, 3, 4}));
    // These rows carry the date of the day before the first row, so they leave the main chart.
    // Their order and values are kept.
    EXPECT_EQ(clock.Y, (std::vector<double>{5, 6}));
    EXPECT_DOUBLE_EQ(clock.X[0], At(2024, 3, 4, 12));
    EXPECT_TRUE(r.ThereWasAClockReset);
    EXPECT_TRUE(View.ClockResetPanelVisible);
    // Two rows went to the other chart, yet the reset is reported once per load.
    ASSERT_EQ(r.Warnings.size(), 1u);
    EXPECT_EQ(r.Warnings[0], ClockResetWarning);
    EXPECT_EQ(std::string(ClockResetWarning),
              "The clock of the data logger was reset.  This can occur if the data logger has "
              "been without  power for too long a period of time.");

    // A separate set of objects keeps the second load from adding to the first. With splitting
    // off, the rows stay on the main chart in file order, and no reset is reported.
    TDataViewModel view;
    TSiteDownloadSeriesControls controls;
    std::vector<TSiteDownloadAxis> axes;
    TPrnLoadOptions noSplit;
    noSplit.SplitGraphOnBackwardsTime = false;
    const TPrnLoadResult r2 = LoadPRNData(Fixture("backwards.prn"), view, controls, axes, noSplit);
    EXPECT_EQ(view.MainChart.Series[0].Y, (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(r2.ThereWasAClockReset);
    EXPECT_TRUE(r2.Warnings.empty());
}

TEST_F(PrnReaderTest, RowBeforeTheFirstOfTheSameDayGoesToTheClockResetChart) {
    std::string text = MakePrn(1, 0);
    text += "\"01/01/24\",\"10:00:00\",1\r\n\"01/01/24\",\"09:00:00\",2\r\n"
            "\"01/01/24\",\"11:00:00\",3\r\n";
    const TPrnLoadResult r = Load(text);
    // Each row is compared with the first one, not with the row before it. 09:00 is earlier than
    // 10:00 and goes to the other chart, while 11:00 is later and returns to the main chart.
    EXPECT_EQ(Main().Series[0].Y, (std::vector<double>{1, 3}));
    EXPECT_EQ(Clock().Series[0].Y, (std::vector<double>{2}));
    EXPECT_TRUE(r.ThereWasAClockReset);
}

TEST_F(PrnReaderTest, PowerRunAtTheEndAndSeveralPeriods) {
    const TPrnLoadResult r = Load(Fixture("power_at_end.prn"));
    ASSERT_TRUE(r.Ok) << r.ErrorMessage;
    const std::vector<std::string> periods = {
        "03/05/24,10:00:00 to 03/05/24,12:00:00",
        "03/05/24,13:00:00 to the end of the file"};
    // A run of interruption rows is closed by the next reading. The last run has none, so its end
    // is worded as the end of the file.
    EXPECT_EQ(r.InteruptedPeriods, periods);
    ASSERT_EQ(r.Warnings.size(), 1u);
    EXPECT_EQ(r.Warnings[0],
              "A power interruption occurred between the readings for:\n"
              "  03/05/24,10:00:00 to 03/05/24,12:00:00\n"
              "  03/05/24,13:00:00 to the end of the file\n"
              "The data logger clock may have frozen during those times.");
    // Interruption rows add no points, not even gaps.
    EXPECT_EQ(Main().Series[0].Y, (std::vector<double>{1, 2, 3}));

    // While live monitoring runs, the same file gives no warning. This load adds to the view
    // already filled above, which does not affect the check.
    Options.LiveMonitoringRunning = true;
    EXPECT_TRUE(Load(Fixture("power_at_end.prn")).Warnings.empty());
}

TEST_F(PrnReaderTest, SnapshotAndZeroBaseFilesUsePlainNumbers) {
    const TPrnLoadResult snap = Load(Fixture("snapshot.prn"));
    ASSERT_TRUE(snap.Ok) << snap.ErrorMessage;
    EXPECT_EQ(snap.Mode, pmSnapshot);
    ASSERT_EQ(Main().Series.size(), 2u);
    EXPECT_FALSE(Main().Series[0].XIsDateTime);
    // In a snapshot the first column is the X value itself, so it is stored as a plain number and
    // not as a date. The same cells serve as point labels, and here the axis shows them.
    EXPECT_EQ(Main().Series[0].X, (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(Main().Series[0].Y, (std::vector<double>{2.25, 2.5}));
    EXPECT_EQ(Main().Series[1].Title, "Flow (l/s)");
    EXPECT_EQ(Controls.ChannelDescriptors, (std::vector<std::string>{"LEVEL 1", "LEVEL 2"}));
    EXPECT_TRUE(Main().BottomAxisShowsPointLabels);
    EXPECT_TRUE(Clock().BottomAxisShowsPointLabels);
    EXPECT_EQ(Main().Series[0].Labels, (std::vector<std::string>{"1.5", "2.5"}));

    // A load appends, so the charts, the per-series lists and the axes are emptied together.
    // Clearing the charts alone would leave entries of the old file in front of the new ones.
    View.ClearAllCharts();
    Controls.Clear();
    Axes.clear();
    const TPrnLoadResult tbz = Load(Fixture("north.tbz"));
    ASSERT_TRUE(tbz.Ok) << tbz.ErrorMessage;
    EXPECT_EQ(tbz.Mode, pmZeroBase);
    ASSERT_EQ(Main().Series.size(), 2u);
    // X counts hours from the first reading here, so it starts at 0 and need not move in equal
    // steps.
    EXPECT_EQ(Main().Series[0].X, (std::vector<double>{0, 1, 2.5}));
    EXPECT_EQ(Main().Series[1].Y, (std::vector<double>{12, 12.5, 13}));
    EXPECT_EQ(Controls.SensorNames, (std::vector<std::string>{"Air     ", "Ground  "}));
}

TEST_F(PrnReaderTest, CsvCopyWithIsoDatesLoadsLikeItsPrn) {
    const TPrnLoadResult r = Load(Fixture("north.csv"));
    ASSERT_TRUE(r.Ok) << r.ErrorMessage;
    const TChartSeries& air = Main().Series[0];
    ASSERT_EQ(air.Count(), 3u);
    EXPECT_DOUBLE_EQ(air.X[0], At(1999, 12, 31, 22));
    EXPECT_TRUE(std::isnan(air.Y[1]));
    EXPECT_DOUBLE_EQ(air.X[2], At(2000, 1, 1, 0));
}

TEST_F(PrnReaderTest, ErrorsStopTheLoadAndKeepWhatWasRead) {
    const TPrnLoadResult shortFile = Load(Fixture("truncated.prn"));
    EXPECT_FALSE(shortFile.Ok);
    EXPECT_EQ(shortFile.ErrorMessage, "The data file ends after 5 lines; line 6 is missing.");

    View.ClearAllCharts();
    std::string text = MakePrn(2, 2);
    text += "\"01/01/24\",\"03:00:00\",1,2\r\nPOWER INTERRUPTION\r\n"
            "\"02/30/24\",\"04:00:00\",1,2\r\n\"01/01/24\",\"05:00:00\",1,2\r\n";
    const TPrnLoadResult badDate = Load(text);
    EXPECT_FALSE(badDate.Ok);
    EXPECT_EQ(badDate.ErrorMessage, "Line 14: '02/30/24' is not a valid date.");
    // Two generated rows and the one at 03:00. The good row after the bad date is not read.
    EXPECT_EQ(Main().Series[0].Count(), 3u);  // the rows before stay
    // Closing steps still ran: the power period before the bad row is reported.
    ASSERT_EQ(badDate.Warnings.size(), 1u);
    // The closing stamp is the raw text of the bad row, so the period ends with a date that does
    // not exist.
    EXPECT_EQ(badDate.InteruptedPeriods[0], "01/01/24,03:00:00 to 02/30/24,04:00:00");

    View.ClearAllCharts();
    std::string tbz = Fixture("north.tbz");
    // In a time-stamped file this text makes a gap, but in a zero-base file it is an error. The
    // row adds no point to the first series, which keeps its three.
    tbz += "    3.0000,       NFG,   13.0000\r\n";
    const TPrnLoadResult badCell = Load(tbz);
    EXPECT_FALSE(badCell.Ok);
    EXPECT_EQ(badCell.ErrorMessage, "'NFG' is not a valid floating point value");
    EXPECT_EQ(Main().Series[0].Count(), 3u);
}

TEST_F(PrnReaderTest, LaterFileWithAnotherOffsetMovesEarlierSeries) {
    ASSERT_TRUE(Load(Fixture("north.prn")).Ok);  // UTC-5
    const double before = Main().Series[0].X[0];
    ASSERT_TRUE(Load(Fixture("backwards.prn")).Ok);  // UTC
    // Times already in the view are converted to the offset of the newest file. From UTC-5 to UTC
    // is five hours later, and as X counts days the shift is 5/24.
    EXPECT_NEAR(Main().Series[0].X[0] - before, 5.0 / 24.0, 1e-9);
    EXPECT_EQ(Controls.UTCOffset, 0x7F);
    EXPECT_DOUBLE_EQ(Main().Series[3].X[0], At(2024, 3, 5, 10));  // the new file is not moved
    // The descriptors keep their padding when they are joined, hence the run of spaces before
    // "and".
    EXPECT_EQ(Main().Title, "1234 North           and 55 River          ");
}

TEST_F(PrnReaderTest, ThawLinesFollowEachLoadAndCompanionRowsGoToTheirOwnSeries) {
    Options.EstimateSpringThaw = true;
    const std::string prn = MakePrn(1, 24 * 6);  // six days
    ASSERT_TRUE(Load(prn).Ok);
    // One channel gives three series: the reading, its trend and the zero line. The lines made by
    // the estimate get entries in the controls too, so the lists stay in step with the series.
    ASSERT_EQ(Main().Series.size(), 3u);
    EXPECT_EQ(Main().Series[1].Title, "Thaw Trend S1 (V)");
    EXPECT_EQ(Main().Series[2].Title, "Zero");
    EXPECT_EQ(Controls.SensorNames.size(), 3u);
    EXPECT_EQ(Controls.ChannelDescriptors[1], "THAW");

    const TPrnLoadResult min = Load(prn, "MIN-");
    ASSERT_TRUE(min.Ok) << min.ErrorMessage;
    // The thaw lines of the first load sit at 1 and 2, so this file starts at 3. Rows stored by
    // channel number alone would end up in those lines.
    EXPECT_EQ(min.FirstSeries, 3u);
    EXPECT_EQ(Main().Series[3].Title, "MIN-S1 (V)");
    EXPECT_EQ(Main().Series[3].Count(), 24u * 6);
    EXPECT_EQ(Main().Series[1].Count(), 10u);  // the first trend line is untouched
    // The second run estimates every series it finds, earlier trend lines included.
    EXPECT_EQ(Main().Series.size(), 9u);
    EXPECT_EQ(Main().Series[7].Title, "Thaw Trend MIN-S1 (V)");
    EXPECT_EQ(Controls.SensorNames.size(), Main().Series.size());
}

// Everything a load leaves in the view and the result, as text: two loads that
// give the same text gave the same model (a gap reads "nan").
std::string LoadedText(const TDataViewModel& view, const TPrnLoadResult& r) {
    std::string text = (r.Ok ? "ok" : "error: " + r.ErrorMessage) + "\n";
    for (const std::string& period : r.InteruptedPeriods) text += "period " + period + "\n";
    for (const std::string& warning : r.Warnings) text += "warning " + warning + "\n";
    text += "clock reset " + std::to_string(r.ThereWasAClockReset) + " panel " +
            std::to_string(view.ClockResetPanelVisible) + "\n";
    char number[40];
    for (const TChartModel* chart : {&view.MainChart, &view.ClockResetChart})
        for (const TChartSeries& s : chart->Series) {
            text += s.Title + ":";
            for (size_t p = 0; p < s.Count(); ++p) {
                // Seventeen significant digits are enough to tell two different doubles apart, so
                // a small rounding difference between loads would still show in the text.
                std::snprintf(number, sizeof number, " %.17g/%.17g", s.X[p], s.Y[p]);
                text += number;
            }
            for (const std::string& label : s.Labels) text += " " + label;
            text += "\n";
        }
    return text;
}

// The rows of a large file are read on two threads, each storing some of the
// channels. However the channels are shared, the model comes out as when one
// thread stores them all: the gaps, the power periods, a row for the clock-reset
// chart with a reading in one channel only, a row with fewer cells, a bad row.
TEST(PrnRowsOnTwoThreads, EverySharingOfTheChannelsGivesTheModelOfOneThread) {
    const std::string rows = Fixture("split_rows.prn");
    std::string badDate = rows;
    // The bad row goes in front of an existing one in the middle of the file, so valid rows follow
    // it. None of them may reach the model, whichever thread stores their channels.
    const size_t at = badDate.find("\"03/05/24\",\"19:00:00\"");
    ASSERT_NE(at, std::string::npos);
    badDate.insert(at, "\"02/30/24\",\"18:30:00\",1,2,3\r\n");
    std::string oneDateTimeHeading = rows;  // a CSV copy's single heading before the channels
    // The 21 characters are the two quoted headings and the comma between them.
    oneDateTimeHeading.replace(oneDateTimeHeading.find("\"DATE    \",\"TIME    \""), 21,
                               "\"DATETIME\"");
    std::string badCell = Fixture("north.tbz");
    // The first channel of the inserted row is valid and the second is not. When they are stored
    // by different threads, the one with the valid cell must not keep a point that the
    // single-thread load would not have.
    badCell.insert(badCell.find("    2.5000"), "    2.0000,   -0.7500,       NFG\r\n");

    const struct {
        const char* name;
        std::string text;
        bool splitOnBackwardsTime;
        std::string loadedBefore;  // a file already in the view
    } cases[] = {
        {"gaps, power runs, line breaks, a row before the first", rows, true, ""},
        {"the same without a clock-reset chart", rows, false, ""},
        {"a bad date in the middle", badDate, true, ""},
        {"one date-time heading", oneDateTimeHeading, true, ""},
        {"a file of the logger", Fixture("north.prn"), true, ""},
        {"hours from the first reading, a bad cell", badCell, true, ""},
        {"added to a view holding a file", rows, true, Fixture("north.prn")},
    };
    for (const auto& c : cases) {
        TPrnLoadOptions options;
        options.SplitGraphOnBackwardsTime = c.splitOnBackwardsTime;
        // Each call builds its own view, controls and axes, so the runs differ only in how many
        // channels the calling thread stores. With 0 the load serves as the single-thread
        // reference.
        auto load = [&](size_t channelsHere) {
            TDataViewModel view;
            TSiteDownloadSeriesControls controls;
            std::vector<TSiteDownloadAxis> axes;
            // The earlier file is loaded the same way in each run, so a difference can come only
            // from the file under test, whose series then start after existing ones.
            if (!c.loadedBefore.empty())
                LoadPRNDataSharingChannels(c.loadedBefore, view, controls, axes, options, 0);
            const TPrnLoadResult r =
                LoadPRNDataSharingChannels(c.text, view, controls, axes, options, channelsHere);
            return LoadedText(view, r);
        };
        const std::string oneThread = load(0);
        // Going up to 4 also covers a share larger than a file's channel count, as north.tbz has
        // only two.
        for (size_t here = 1; here <= 4; ++here)
            EXPECT_EQ(load(here), oneThread) << c.name << ", " << here << " channels on this thread";
    }
    // The cases hold what they are meant to.
    TDataViewModel view;
    TSiteDownloadSeriesControls controls;
    std::vector<TSiteDownloadAxis> axes;
    TPrnLoadOptions options;
    // Without these checks, a fixture that had lost its bad date, power runs or early row would
    // still give equal texts above and prove nothing.
    EXPECT_EQ(LoadPRNData(badDate, view, controls, axes, options).ErrorMessage,
              "Line 20: '02/30/24' is not a valid date.");
    view.ClearAllCharts();
    const TPrnLoadResult r = LoadPRNData(rows, view, controls, axes, options);
    EXPECT_TRUE(r.ThereWasAClockReset);
    EXPECT_EQ(r.InteruptedPeriods.size(), 3u);
    // The early row has a reading in one channel only, and it must land in that channel's series.
    EXPECT_EQ(view.ClockResetChart.Series[2].Y, (std::vector<double>{37}));
}

// A blank title is replaced outright. Otherwise the new name is joined with "and", and an "and"
// already there turns into a comma, so "1 North and 2 East" plus "3 South" reads "1 North, 2 East
// and 3 South". A name that the title already contains leaves it unchanged, so loading another
// file of the same site is harmless to the title.
TEST(ChartTitle, MergesSiteDescriptors) {
    const struct {
        const char* current;
        const char* descriptor;
        const char* expected;
    } cases[] = {
        {"", "1 North", "1 North"},
        {"   ", "1 North", "1 North"},
        {"1 North", "2 East", "1 North and 2 East"},
        {"1 North and 2 East", "3 South", "1 North, 2 East and 3 South"},
        {"1 North and 2 East", "2 East", "1 North and 2 East"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MergeChartTitle(c.current, c.descriptor), c.expected) << c.current;
}

}  // namespace
