// A series renamed, or its unit relabelled or converted, from its sidebar row: the stored PRN
// data, the PRN file the view came from, and what a failure leaves behind.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sensors/SensorFormat.h"
#include "sensors/UnitsUnit.h"
#include "support/ScratchFolder.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"
#include "viewing/model/ChartOpening.h"
#include "viewing/model/PrnText.h"
#include "viewing/model/SeriesUnitEdit.h"

namespace {

// Runs rename, relabel and conversion on a scratch copy of creek.prn and follows each change
// through the places that must agree: the PRN file, the text stored in the site, the series lists,
// the chart titles and the sensor format. The fixture opens the copy into a view and a site before
// each test, and the edits then work on that site and the file named in Files. Successful
// conversions and renames are also loaded again into a fresh view, which shows what the file
// itself says. Failed ones are compared with copies taken beforehand.
std::string Fixture(const char* name) {
    return ReadFileText(fs::path(ORVANE_TEST_DATA) / "viewmodel" / name);
}

// The library is read from Units.xml on the first call and then shared by the tests, which get it
// as const so that none can change it for another.
const TUnits& Library() {
    static TUnits units = [] {
        TUnits u;
        u.LoadFromXMLFile(std::string(ORVANE_SOURCE_DIR) + "/data/Units.xml");
        return u;
    }();
    return units;
}

// Lines count from 0, and at() throws if the text has too few. The copy into a string matters
// because the split gives views, and callers pass temporaries such as ReadFileText(Prn).
std::string Line(const std::string& text, size_t i) { return std::string(SplitPrnLines(text).at(i)); }

std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    return names;
}

// Each test gets its own fixture object, hence its own scratch folder and creek.prn, so edits do
// not reach the next test.
class SeriesUnitEdit : public ::testing::Test {
protected:
    void SetUp() override {
        Prn = Scratch.Write("creek.prn", Fixture("creek.prn")).string();
        // A failed ASSERT in SetUp keeps the test body from running on an empty site.
        ASSERT_TRUE(OpenFileIntoChart(Prn, View, Site, TChartViewOptions()).Ok);
        Files.PrnFile = Prn;
    }
    TScratchFolder Scratch;
    std::string Prn;
    TDataViewModel View;
    TSiteDownload Site;
    TSeriesUnitFiles Files;
};

TEST_F(SeriesUnitEdit, ConversionRewritesTheColumnAndTheFileAndLoadsBackInTheNewUnit) {
    // Each way of naming the unit; the water column holds 10, NFG, -40, 100 C.
    struct TCase {
        // The literals split after \xB0 because F is a hex digit too and would be read as part of
        // the escape.
        std::string Text;
        std::string Code, Abbreviation;
        std::vector<double> Values;
    } cases[] = {
        {"Degrees Fahrenheit (\xB0" "F)", "01", "\xB0" "F", {50, NAN, -40, 212}},
        {"\xB0" "F", "01", "\xB0" "F", {50, NAN, -40, 212}},
        {"Kelvin", "02", "K", {283.15, NAN, 233.15, 373.15}},
    };
    const std::string original = ReadFileText(Prn);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        // Both file and site go back to Celsius for each case, since the expected values are
        // worked out from it: 10 C is 10 * 9 / 5 + 32 = 50 F or 283.15 K, and -40 is the same in C
        // and F.
        WriteFileAtomic(Prn, original);
        ASSERT_TRUE(OpenFileIntoChart(Prn, View, Site, TChartViewOptions()).Ok);
        std::string error;
        ASSERT_TRUE(ConvertSeriesUnit(Site, 0, Library(), c.Text, Files, error)) << error;
        const std::string text = ReadFileText(Prn);
        EXPECT_EQ(text, Site.Files.Prn.Text()) << "the stored data and the file agree";
        // The water series has its unit in the fifth byte; the level's byte after it must stay 01.
        EXPECT_EQ(Line(text, 2), "\"FILE TYPE   :\",\"01 6B 00 00 " + c.Code + " 01 00 00\"");
        // Unit cells are padded to 8 bytes, so the two-byte \xB0F gets 6 blanks and K gets 7.
        EXPECT_EQ(Line(text, 8), "\"        \",\"UTC-05:00\",\"" + c.Abbreviation +
                                     std::string(8 - c.Abbreviation.size(), ' ') + "\",\"m       \"");
        // A line without readings must come through the rewrite as it was.
        EXPECT_EQ(Line(text, 11), "POWER INTERRUPTION");
        // NFG is no number and stays as text, right-aligned in its 10 characters; the level beside
        // it keeps its digits.
        EXPECT_EQ(Line(text, 10), "\"01/01/00\",\"23:00:00\",       NFG,    1.6000");

        // Loaded again: the new unit, the converted readings, the level untouched.
        TDataViewModel view;
        TSiteDownload site;
        ASSERT_TRUE(OpenFileIntoChart(Prn, view, site, TChartViewOptions()).Ok);
        EXPECT_EQ(site.ChartSeriesControls.AssignedUnitIndexes.at(0), c.Code);
        const TChartSeries& water = view.MainChart.Series.at(0);
        std::vector<double> readings;
        for (double y : water.Y) readings.push_back(y);
        ASSERT_EQ(readings.size(), c.Values.size());
        for (size_t i = 0; i < readings.size(); ++i) {
            // NFG loads as NaN, which equals nothing, itself included, and so needs its own check.
            // The tolerance allows for readings that have passed through decimal text.
            if (std::isnan(c.Values[i])) EXPECT_TRUE(std::isnan(readings[i])) << i;
            else EXPECT_NEAR(readings[i], c.Values[i], 1e-4) << i;
        }
        EXPECT_EQ(view.MainChart.Series.at(1).Y, View.MainChart.Series.at(1).Y);
    }
}

TEST_F(SeriesUnitEdit, AFailedOrStoppedConversionLeavesTheFileAndTheStoredDataAsTheyWere) {
    const std::string before = ReadFileText(Prn);
    const std::string stored = Site.Files.Prn.Text();
    const auto folder = FolderNames(Scratch.Path());
    struct TCase {
        const char* What;
        size_t Series;
        std::string Unit;
        bool Stop;
    } cases[] = {
        {"a unit of another dimension", 0, "Metre", false},
        {"a name no unit has", 0, "Furlongs", false},
        {"stopped before the file is replaced", 0, "Kelvin", true},
        {"stopped on the second column", 1, "Millimetre", true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        // A copy, so that the stop set for one case does not carry over to the next.
        TSeriesUnitFiles files = Files;
        bool asked = false;
        // The comma expression notes the call and then returns false, which is the answer that
        // stops the replacement.
        if (c.Stop) files.BeforeReplace = [&] { return asked = true, false; };
        std::string error;
        EXPECT_FALSE(ConvertSeriesUnit(Site, c.Series, Library(), c.Unit, files, error));
        EXPECT_FALSE(error.empty());
        // For the two bad units asked must stay false: they are refused before the replacement is
        // reached.
        EXPECT_EQ(asked, c.Stop) << "the temporary was written before the stop";
        EXPECT_EQ(ReadFileText(Prn), before);
        EXPECT_EQ(Site.Files.Prn.Text(), stored);
        EXPECT_EQ(FolderNames(Scratch.Path()), folder) << "no temporary is left behind";
    }
}

TEST_F(SeriesUnitEdit, TypedUnitBecomesTheSeriesUnitAndTheStoredLabel) {
    std::string error;
    // No unit library is passed, so the text is taken as typed.
    ASSERT_TRUE(RelabelSeriesUnit(Site, 1, "ft", Files, error)) << error;
    EXPECT_EQ(Site.ChartSeriesControls.Units.at(1), "ft");
    EXPECT_EQ(Line(ReadFileText(Prn), 8), "\"        \",\"UTC-05:00\",\"C       \",\"ft      \"");
    // A blank unit changes the series only, not the data.
    const std::string before = ReadFileText(Prn);
    ASSERT_TRUE(RelabelSeriesUnit(Site, 1, "", Files, error)) << error;
    EXPECT_EQ(Site.ChartSeriesControls.Units.at(1), "");
    // The file still holds the "ft" of the first relabel, although the series now has no unit.
    EXPECT_EQ(ReadFileText(Prn), before);
}

TEST_F(SeriesUnitEdit, RenamedSeriesKeepsItsNameInTheDataTheFileTheTitleAndTheFormat) {
    // The monitor readings hold the same header lines.
    Site.Files.Mon.SetText(Site.Files.Prn.Text());
    TOrmSensorFormat format;
    std::string error;
    // The blanks around the typed name are dropped; the header cell is then padded to 8
    // characters, while the series list and the title take the bare name.
    ASSERT_TRUE(RenameSeries(View, Site, 1, "  Tide ", &format, Files, error)) << error;

    const std::string names = "\"MM/DD/YY\",\"HH:MM:SS\",\"Water   \",\"Tide    \"";
    const std::string text = ReadFileText(Prn);
    EXPECT_EQ(Line(text, 7), names);
    EXPECT_EQ(Line(Site.Files.Mon.Text(), 7), names);
    EXPECT_EQ(text, Site.Files.Prn.Text());
    EXPECT_EQ(Site.ChartSeriesControls.SensorNames.at(1), "Tide");
    EXPECT_EQ(View.MainChart.Series.at(1).Title, "Tide (m)");
    EXPECT_EQ(View.MainChart.Series.at(0).Title, "Water (C)");
    EXPECT_EQ(format.Channel.at(2).Name, "Tide") << "ANALOG 2's channel of the format";
    EXPECT_EQ(format.Channel.at(1).Name, "");

    // Loaded again from the file: the new name, the readings as they were.
    TDataViewModel view;
    TSiteDownload site;
    ASSERT_TRUE(OpenFileIntoChart(Prn, view, site, TChartViewOptions()).Ok);
    EXPECT_EQ(view.MainChart.Series.at(1).Title, "Tide (m)");
    EXPECT_EQ(view.MainChart.Series.at(1).Y, View.MainChart.Series.at(1).Y);
}

TEST_F(SeriesUnitEdit, RenameReachesTheFormatChannelTheRowLabelNames) {
    struct TCase {
        const char* Descriptor;
        int Channel;  // 0: the strobe; -1: no channel of the format
    } cases[] = {{"ANALOG 12", 12}, {"ACCUM. 9", 0}, {"HANDLE 1", -1}, {"ANALOG 40", -1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Descriptor);
        // The row label decides the channel, not the position of the series: series 0 reaches
        // channel 12 here. A label without a channel in the format still lets the rename succeed.
        Site.ChartSeriesControls.ChannelDescriptors.at(0) = c.Descriptor;
        TOrmSensorFormat format;
        std::string error;
        ASSERT_TRUE(RenameSeries(View, Site, 0, "Pump", &format, Files, error)) << error;
        // With 0 or -1 expected, no index from 1 up matches, so every one of these channels must
        // keep an empty name.
        for (size_t ch = 1; ch < format.Channel.size(); ++ch)
            EXPECT_EQ(format.Channel[ch].Name, static_cast<int>(ch) == c.Channel ? "Pump" : "") << ch;
        EXPECT_EQ(format.Strobe.Name, c.Channel == 0 ? "Pump" : "");
    }
}

TEST_F(SeriesUnitEdit, AStoppedOrImpossibleRenameChangesNothing) {
    const std::string before = ReadFileText(Prn);
    TSeriesUnitFiles stopped = Files;
    stopped.BeforeReplace = [] { return false; };
    std::string error;
    EXPECT_FALSE(RenameSeries(View, Site, 1, "Tide", nullptr, stopped, error));
    EXPECT_FALSE(error.empty());
    // Only series 0 and 1 exist. Files has no stop set, so it is the index that makes this call
    // fail.
    EXPECT_FALSE(RenameSeries(View, Site, 7, "Tide", nullptr, Files, error));
    EXPECT_EQ(ReadFileText(Prn), before);
    // The stored text can be held against the file's because the two agree once the file is
    // opened.
    EXPECT_EQ(Site.Files.Prn.Text(), before);
    EXPECT_EQ(Trim(Site.ChartSeriesControls.SensorNames.at(1)), "Level");
    // The title must not run ahead of the file: a stopped replacement leaves the old one showing.
    EXPECT_EQ(View.MainChart.Series.at(1).Title, "Level (m)");
}

TEST(SeriesUnitChoices, UnitTextsMatchByFullTextAbbreviationOrName) {
    const std::vector<std::string> temperature = UnitChoices(Library(), 0);
    ASSERT_GE(temperature.size(), 4u);
    EXPECT_EQ(temperature[0], "");
    EXPECT_EQ(temperature[1], "Degrees Celsius (\xB0" "C)");
    // A dimension without units still offers the blank entry.
    EXPECT_EQ(UnitChoices(Library(), 255), std::vector<std::string>{""});
    // The result is the unit's number, the same 2 that a conversion to Kelvin writes as code 02.
    EXPECT_EQ(MatchUnitText(Library(), 0, "K"), 2);
    EXPECT_EQ(MatchUnitText(Library(), 0, "Kelvin (K)"), 2);
    // Case counts, and -1 stands for no match.
    EXPECT_EQ(MatchUnitText(Library(), 0, "kelvin"), -1);
    EXPECT_EQ(MatchUnitText(Library(), 255, "K"), -1);
}

}  // namespace
