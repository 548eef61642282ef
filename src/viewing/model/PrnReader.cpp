/*
 * Turns the text of one data file into chart series appended to a view, one per channel on the
 * main chart and one on the clock-reset chart. A load takes the nine header lines first, which
 * settle the row layout, titles, time offset and channel count, then creates the series, and only
 * then streams the rows into them. The view, the descriptor lists and the axis list belong to the
 * caller and are changed in place, so whatever was added before an error stays. Errors travel as
 * exceptions up to one catch that turns them into a failed result. A closing step runs after
 * success and failure alike and turns the power and clock findings into warnings.
 */
#include "viewing/model/PrnReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>

#include "settings/ProjectOptions.h"
#include "util/DateTimeUtils.h"
#include "util/LargeBuffer.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"
#include "viewing/model/PrnText.h"
#include "viewing/model/ThawEstimate.h"

const char* const ClockResetWarning =
    "The clock of the data logger was reset.  This can occur if the data logger has been "
    "without  power for too long a period of time.";

// Copies only the project's settings; the prefix, title, label, axis and live-monitoring choices
// keep what the caller set.
void TPrnLoadOptions::TakeProjectOptions(const TProjectOptions& o) {
    SplitGraphOnBackwardsTime = o.SplitGraphOnBackwardsTime;
    EstimateSpringThaw = o.EstimateSpringThaw;
    DaysOfDataForSpringThaw = o.DaysOfDataForSpringThaw;
    DaysOfSpringThawExtrapolated = o.DaysOfSpringThawExtrapolated;
    LineWidth = o.LineWidth;
}

std::string MergeChartTitle(const std::string& currentTitle, const std::string& siteDescriptor) {
    if (Trim(currentTitle).empty()) return siteDescriptor;
    if (currentTitle.find(siteDescriptor) != std::string::npos) return currentTitle;
    // The first " and " becomes a comma and the new site goes last: "A and B" with "C" gives "A, B
    // and C". The 5 is the length of " and ".
    const size_t p = currentTitle.find(" and ");
    if (p != std::string::npos)
        return currentTitle.substr(0, p) + ", " + currentTitle.substr(p + 5) + " and " +
               siteDescriptor;
    return currentTitle + " and " + siteDescriptor;
}

std::string PowerInterruptionWarning(const std::vector<std::string>& periods) {
    if (periods.empty()) return "";
    if (periods.size() == 1)
        return "A power interruption occurred between the readings for " + periods[0] +
               ".  The data logger clock may have frozen during that time.";
    std::string text = "A power interruption occurred between the readings for:\n";
    for (const std::string& period : periods) text += "  " + period + "\n";
    return text + "The data logger clock may have frozen during those times.";
}

// The first defined code is only remembered; points move when a different defined code follows it.
// If the old code converts to -0.25 days and the new one to -0.125, the shift is +0.125 and the
// points move three hours later. Series with plain numbers on the x axis stay put.
void ApplyUTCOffsetCode(TDataViewModel& view, TSiteDownloadSeriesControls& controls, int code) {
    if (code == NoUTCOffsetCode) return;
    if (controls.UTCOffset != NoUTCOffsetCode && controls.UTCOffset != code) {
        const double shift = UTCOffsetCodeToDays(code) - UTCOffsetCodeToDays(controls.UTCOffset);
        for (TChartSeries& series : view.MainChart.Series) {
            if (!series.XIsDateTime) continue;
            for (double& x : series.X) x += shift;
        }
    }
    controls.UTCOffset = code;
}

namespace {

// A type of its own lets the second reading thread tell a bad row, which the first thread meets
// too, from any other failure.
class TPrnLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Short rows are normal input here: a cell past the end reads as empty instead of going out of
// bounds.
std::string_view CellAt(const std::vector<std::string_view>& cells, size_t index) {
    return index < cells.size() ? cells[index] : std::string_view();
}

// substr throws when the position lies past the end, so a field beyond a short code text comes
// back empty; a field cut off by the end comes back shortened.
std::string Mid(const std::string& s, size_t pos, size_t count) {
    return pos < s.size() ? s.substr(pos, count) : std::string();
}

bool ContainsPower(std::string_view line) { return line.find("POWER") != std::string_view::npos; }

std::string NotANumber(std::string_view cell) {
    return "'" + std::string(cell) + "' is not a valid floating point value";
}

// How the data rows are laid out, from the header, and which channels a reader
// stores: [FirstChannel, EndChannel).
struct TPrnRowLayout {
    TPrnMode Mode = pmTimeStamped;
    size_t Channels = 0;
    size_t ValueOffset = 1;  // cell of channel k's value = k + 1 + offset
    bool SplitGraphOnBackwardsTime = true;
    // Half open, so two readers share channels without overlap: of 8 channels one may take [0, 5)
    // and the other [5, 8).
    size_t FirstChannel = 0, EndChannel = 0;
};

// Reads data rows into one series per channel on the main chart and on the
// clock-reset chart, keeping what runs from row to row: the first date-time of
// the file, whether the dates went backwards, the last data row (for the
// power-interruption periods). Every row decides the same for all its
// channels, so two readers of the same rows, each storing its own channels,
// fill the series as one reader does.
class TPrnRowReader {
public:
    // The series vectors and the period list are held by reference and must outlive the reader.
    // The number of cells to split per row stops at the last channel stored: with EndChannel 5 and
    // offset 1 it is 7, that is date, time and five values. A reader that goes up to the last
    // channel splits whole rows.
    TPrnRowReader(const TPrnRowLayout& layout, const std::vector<TChartSeries*>& main,
                  const std::vector<TChartSeries*>& clockReset, std::vector<std::string>& periods)
        : FLayout(layout), FMain(main), FClockReset(clockReset), FPeriods(periods),
          // The cells up to the last channel stored here.
          FCellsNeeded(layout.EndChannel >= layout.Channels
                           ? static_cast<size_t>(-1)
                           : std::max<size_t>(2, layout.EndChannel + 1 + layout.ValueOffset)) {}

    // Reads every line from `pos` on. Throws TPrnLoadError on a bad row.
    void Read(std::string_view data, size_t pos, size_t index);

    bool ThereWasAClockReset() const { return FThereWasAClockReset; }

private:
    void ReadTimeStampedRow(size_t lineIndex, const std::vector<std::string_view>& cells);
    void ReadNumberRow(const std::vector<std::string_view>& cells);
    static std::string RowTime(std::string_view line);

    TPrnRowLayout FLayout;
    const std::vector<TChartSeries*>& FMain;
    const std::vector<TChartSeries*>& FClockReset;
    std::vector<std::string>& FPeriods;
    size_t FCellsNeeded;
    TPrnCellSplitter FSplitter;
    TPrnDateTimeReader FDateTimes;
    bool FHaveFirst = false;
    TDateTime FFirstDateTimeInFile = 0;
    TDateTime FPreviousDateTime = 0;
    // Stays set for the rest of the file once a row falls on an earlier day than the row before
    // it.
    bool FDatesWentBackwards = false;
    bool FThereWasAClockReset = false;
    bool FHaveDataRow = false;
    // A view into the file text, so that text must outlive the reader. Keeping the row rather than
    // its time means the time cells are joined only when a power line turns up.
    std::string_view FLastDataRow;
};

// Cells 0 and 1 of a row joined by ",".
std::string TPrnRowReader::RowTime(std::string_view line) {
    TPrnCellSplitter splitter;
    const auto& cells = splitter.Split(line);
    return std::string(CellAt(cells, 0)) + "," + std::string(CellAt(cells, 1));
}

// `index` is the zero-based number of the current line and serves only the error messages, so it
// must advance with each line taken, power lines and empty ones included. `pos` is a copy, which
// lets two readers start from the same place.
void TPrnRowReader::Read(std::string_view data, size_t pos, size_t index) {
    std::string_view line;
    bool haveLine = NextPrnLine(data, pos, line);
    while (haveLine) {
        if (ContainsPower(line)) {
            // A run of power lines lies between the last reading and the next row.
            do {
                haveLine = NextPrnLine(data, pos, line);
                ++index;
            } while (haveLine && ContainsPower(line));
            // Empty when the power line comes before the first data row; the period then starts
            // with no time.
            const std::string last = FHaveDataRow ? RowTime(FLastDataRow) : std::string();
            if (haveLine)
                FPeriods.push_back(last + " to " + RowTime(line));
            else
                FPeriods.push_back(last + " to the end of the file");
            // `line` already holds the row after the power lines, so the loop must go round
            // without fetching another, or that reading would be lost.
            continue;
        }
        const auto& cells = FSplitter.SplitFirst(line, FCellsNeeded);
        if (!cells.empty()) {  // an empty line holds no reading
            FHaveDataRow = true;
            FLastDataRow = line;
            if (FLayout.Mode == pmTimeStamped)
                ReadTimeStampedRow(index, cells);
            else
                ReadNumberRow(cells);
        }
        haveLine = NextPrnLine(data, pos, line);
        ++index;
    }
}

// Chooses the chart from the date-time alone, before looking at any value. That is what lets two
// readers with different channels agree on each row.
void TPrnRowReader::ReadTimeStampedRow(size_t lineIndex, const std::vector<std::string_view>& cells) {
    TDateTime dt = 0;
    std::string error;
    if (!FDateTimes.Read(CellAt(cells, 0), CellAt(cells, 1), dt, error))
        throw TPrnLoadError("Line " + std::to_string(lineIndex + 1) + ": " + error + ".");
    if (!FHaveFirst) {
        FHaveFirst = true;
        // Only whole days are compared. Going from 14:00 back to 13:00 on the same day does not
        // set the flag; going from the 5th to the 4th does.
        FFirstDateTimeInFile = dt;
    } else if (std::floor(dt) < std::floor(FPreviousDateTime)) {
        FDatesWentBackwards = true;
    }
    FPreviousDateTime = dt;
    // A row before the file's first reading goes to the clock-reset chart even without the flag.
    // With a first reading at 10:00, a later 09:00 on that day goes there and an 11:00 after it
    // returns to the main chart. Once the flag is set, all later rows go there, whatever their
    // date. With splitting off, everything stays on the main chart.
    const bool toMain = (dt >= FFirstDateTimeInFile && !FDatesWentBackwards) ||
                        !FLayout.SplitGraphOnBackwardsTime;
    const std::vector<TChartSeries*>& target = toMain ? FMain : FClockReset;
    const size_t valueOffset = FLayout.ValueOffset;
    // Limited by the cells the row really has: 6 cells with offset 1 hold 4 values. The size test
    // comes before the subtraction because the unsigned result would wrap round on a shorter row.
    // Channels beyond the count get neither a point nor a gap.
    const size_t count = std::min({FLayout.EndChannel, FLayout.Channels,
                                   cells.size() > valueOffset + 1 ? cells.size() - valueOffset - 1
                                                                  : size_t(0)});
    bool any = false;
    for (size_t k = FLayout.FirstChannel; k < count; ++k) {
        double value;
        if (ReadPrnNumber(cells[k + 1 + valueOffset], value)) {
            target[k]->Add(dt, value);
            any = true;
        } else {
            // A cell that is not a number breaks the line at this time instead of stopping the
            // load, unlike in rows of plain numbers.
            target[k]->AddGap(dt);
        }
    }
    // Reported only when a number really landed on the clock-reset chart; rows with nothing but
    // gaps there raise no warning. A reader knows this for its own channels only.
    if (!toMain && any) FThereWasAClockReset = true;
}

// Rows of plain numbers stop at the first cell that is not a number, with the
// channels before it stored: one reader stores them all.
void TPrnRowReader::ReadNumberRow(const std::vector<std::string_view>& cells) {
    // The caller skips rows without cells, so cell 0 exists. These rows have no clock to go
    // backwards and fill the main chart only; their clock-reset series stay empty.
    double x;
    const std::string_view xCell = cells[0];
    if (!ReadPrnNumber(xCell, x)) throw TPrnLoadError(NotANumber(xCell));
    const size_t valueOffset = FLayout.ValueOffset;
    const size_t count =
        std::min(FLayout.Channels, cells.size() > valueOffset + 1 ? cells.size() - valueOffset - 1
                                                                   : size_t(0));
    for (size_t k = 0; k < count; ++k) {
        double value;
        const std::string_view cell = cells[k + 1 + valueOffset];
        if (!ReadPrnNumber(cell, value)) throw TPrnLoadError(NotANumber(cell));
        FMain[k]->Add(x, value);
    }
}

class TPrnLoader {
public:
    // Keeps references to everything but the optional channel count, so the text, the options and
    // the result must outlive the loader.
    TPrnLoader(std::string_view data, TDataViewModel& view, TSiteDownloadSeriesControls& controls,
               std::vector<TSiteDownloadAxis>& axes, const TPrnLoadOptions& options,
               TPrnLoadResult& result, std::optional<size_t> channelsHere)
        : FData(data), FView(view), FControls(controls), FAxes(axes),
          FOptions(options), FResult(result), FChannelsHere(channelsHere) {}

    void Run();
    void Close();

    // The header lines (0-8) up front; the rows are read from the text one by one.
    static constexpr size_t kHeaderLines = 9;

private:
    // A missing header line stops the load, while a missing cell in a line that exists just reads
    // as empty through HeaderCell.
    std::string_view Line(size_t index) const {
        if (index >= FLines.size())
            // Fewer than the header lines: FLines holds every line of the file.
            throw TPrnLoadError("The data file ends after " + std::to_string(FLines.size()) +
                                " lines; line " + std::to_string(index + 1) + " is missing.");
        return FLines[index];
    }
    std::string HeaderCell(size_t line, size_t cell) {
        return std::string(CellAt(FSplitter.Split(Line(line)), cell));
    }
    void ReadHeader();
    void ReadFileType();
    void CreateSeries();
    void ReadRows();
    void AddPointLabels();
    void SplitHeaderLines();
    size_t RowCountEstimate() const;

    std::string_view FData;
    std::vector<std::string_view> FLines;  // the header lines
    size_t FRowsStart = 0;                 // where line 9 begins in FData
    TDataViewModel& FView;
    TSiteDownloadSeriesControls& FControls;
    std::vector<TSiteDownloadAxis>& FAxes;
    const TPrnLoadOptions& FOptions;
    TPrnLoadResult& FResult;
    // 0 or at least FChannels: all on this thread; none: by the size of the file.
    std::optional<size_t> FChannelsHere;
    TPrnCellSplitter FSplitter;

    TPrnMode FMode = pmTimeStamped;
    size_t FChannels = 0;
    size_t FHeadingOffset = 1;  // cell of channel k's heading, name and unit = k + offset
    // Here k counts from 1, in the row layout from 0, hence the extra 1 there: the first channel
    // with offset 1 is cell 2 either way.
    size_t FValueOffset = 1;    // cell of channel k's value = k + offset
    // Pointers into the charts' series vectors. They hold only until another series is added to
    // either chart, so they must not be used after the rows have been read.
    std::vector<TChartSeries*> FMain, FClockReset;
    // A member rather than a local, so that Close can still ask it about a clock reset after a bad
    // row has thrown.
    std::optional<TPrnRowReader> FRows;
    bool FClockResetOnSecondThread = false;
};

void TPrnLoader::SplitHeaderLines() {
    std::string_view line;
    // The size is tested first; the other way round, a tenth line would be taken and the first
    // data row lost.
    while (FLines.size() < kHeaderLines && NextPrnLine(FData, FRowsStart, line))
        FLines.push_back(line);
}

// The rows after the header, for reserving the series once: line feeds, or
// carriage returns in a file without any.
size_t TPrnLoader::RowCountEstimate() const {
    // substr throws for a start past the end, so the start is limited to the size.
    const std::string_view rows = FData.substr(std::min(FRowsStart, FData.size()));
    auto count = [rows](char c) {
        size_t found = 0;
        const char* p = rows.data();
        const char* const end = p + rows.size();
        while ((p = static_cast<const char*>(std::memchr(p, c, static_cast<size_t>(end - p))))) {
            ++found;
            ++p;
        }
        return found;
    };
    size_t breaks = count('\n');
    if (breaks == 0) breaks = count('\r');
    // One more for a last row without a line break. Power lines and empty lines are counted too,
    // which is harmless because the number only reserves room.
    return breaks + 1;
}

// The order matters: the offset is applied while only earlier files' series exist, the series need
// the mode from the header, the axes come after the unit lists have grown, and the rows need the
// series. An exception at any step skips the rest.
void TPrnLoader::Run() {
    TChartModel& main = FView.MainChart;
    // A view without series has no time axis to keep in step yet.
    if (main.Series.empty()) FControls.UTCOffset = NoUTCOffsetCode;
    // Taken before anything is added, so the result can point at this load's own series after
    // those of earlier files.
    FResult.FirstSeries = main.Series.size();
    FResult.FirstClockResetSeries = FView.ClockResetChart.Series.size();
    SplitHeaderLines();
    ReadHeader();
    ReadFileType();
    CreateSeries();
    AddMissingChartAxes(FControls, FResult.FileHasUnitCodes, FAxes);
    ReadRows();
    AddPointLabels();
    if (FOptions.EstimateSpringThaw)
        AddThawTrendLines(main, FOptions.ChannelPrefix, FOptions.AddSeriesControlLabels,
                          FControls, FOptions.DaysOfDataForSpringThaw,
                          FOptions.DaysOfSpringThawExtrapolated);
    // Set last, so a load that stopped on an error leaves both requests false.
    FResult.RebuildSeriesControls = FOptions.AddSeriesControlLabels;
    FResult.RebuildAxes = FOptions.UseMultipleVerticalAxes;
}

void TPrnLoader::ReadHeader() {
    const std::string siteNumber = HeaderCell(0, 1);
    std::string siteName = HeaderCell(1, 1);
    // Only a quoted name loses its quotes and the blanks inside them. A name that is a single
    // quote mark passes this test as its own front and back, so the length check turns it into an
    // empty name.
    if (!siteName.empty() && siteName.front() == '"' && siteName.back() == '"')
        siteName = Trim(siteName.size() >= 2 ? siteName.substr(1, siteName.size() - 2) : "");
    FResult.SiteDescriptor = siteNumber + " " + siteName;

    if (FOptions.AddToChartTitle) {
        TChartModel& main = FView.MainChart;
        // Only the first line of the title takes part in the merge, and the result replaces the
        // whole title.
        const std::string firstLine = main.Title.substr(0, main.Title.find('\n'));
        const std::string title = MergeChartTitle(firstLine, FResult.SiteDescriptor);
        main.Title = title;
        FView.ChartTitleEdit = title;
        FView.ClockResetChart.Title = "Clock resets in " + title;
        FView.ClockResetChartTitleEdit = FView.ClockResetChart.Title;
    }
}

void TPrnLoader::ReadFileType() {
    const std::string fileType = HeaderCell(2, 1);
    const bool codes = fileType.compare(0, 2, "01") == 0 && fileType.size() >= 2;
    FResult.FileHasUnitCodes = codes;
    int code = NoUTCOffsetCode;
    FView.UTCOffsetSource = usLogger;
    FView.CustomOffsetFieldsEnabled = false;
    FView.ComputerAndCustomChoicesEnabled = codes;
    if (codes) {
        // The code text has fixed positions: two characters for the kind, the offset code at 3,
        // and from 6 on groups of nine characters, each with its three indexes at 0, 3 and 6.
        code = IndexFromHex(Mid(fileType, 3, 2));
        if (FOptions.AddSeriesControlLabels) {
            // Works with or without a separator after the last group. Two groups make 23
            // characters without it: 17/9 - 1 = 0.89 rounds to 1, plus 1 is 2; with it 24
            // characters give exactly 1, plus 1 is 2. A text too short for a group gives 0.
            const double groups = (static_cast<double>(fileType.size()) - 6.0) / 9.0 - 1.0;
            const int64_t count = RoundHalfEven(groups) + 1;
            for (int64_t k = 0; k < count; ++k) {
                const size_t at = 6 + 9 * static_cast<size_t>(k);
                FControls.DimensionIndexes.push_back(Mid(fileType, at, 2));
                FControls.BaseUnitIndexes.push_back(Mid(fileType, at + 3, 2));
                FControls.AssignedUnitIndexes.push_back(Mid(fileType, at + 6, 2));
            }
        }
    }
    FControls.UTCOffsetFromLogger = code;
    FView.ShownUTCOffsetCode = code;
    // Must come before this file's series are created: the shift is meant for points already on
    // the chart, while the new rows are already on this logger's clock. A file without codes
    // passes the undefined code, which leaves the chart's offset alone.
    ApplyUTCOffsetCode(FView, FControls, code);

    const std::string modeWord = HeaderCell(4, 1);
    // Any other word, or none, means date and time rows.
    FMode = modeWord == "SNAPSHOT" ? pmSnapshot : modeWord == "ZEROBASE" ? pmZeroBase
                                                                         : pmTimeStamped;
    FResult.Mode = FMode;
    const size_t line5Cells = FSplitter.Split(Line(5)).size();
    FView.MainChart.BottomAxisShowsPointLabels = FMode != pmTimeStamped && line5Cells >= 2;
    FView.ClockResetChart.BottomAxisShowsPointLabels = FMode != pmTimeStamped;
}

void TPrnLoader::CreateSeries() {
    std::vector<std::string> headings;
    for (std::string_view cell : FSplitter.Split(Line(6))) headings.emplace_back(cell);
    const size_t c = headings.size();
    if (FMode == pmZeroBase) {
        FChannels = c >= 1 ? c - 1 : 0;
        FHeadingOffset = FValueOffset = 0;
    } else if (FMode == pmSnapshot) {
        // Two headings are taken off, yet the channels start right after the x cell: 6 headings
        // give 4 channels, in cells 1 to 4.
        FChannels = c >= 2 ? c - 2 : 0;
        FHeadingOffset = FValueOffset = 0;
    } else if (c >= 1 && Trim(headings[0]) == "DATETIME") {
        // A CSV copy with the date and time in one column: one leading heading
        // cell, while the rows still split into a date and a time cell.
        FChannels = c - 1;
        // With 7 headings there are 6 channels: headings in cells 1 to 6, values in cells 2 to 7
        // of the rows. This is the one case where the two offsets differ.
        FHeadingOffset = 0;
        FValueOffset = 1;
    } else {
        // Date and time take two cells in headings and rows alike: 8 headings give 6 channels, in
        // cells 2 to 7.
        FChannels = c >= 2 ? c - 2 : 0;
        FHeadingOffset = FValueOffset = 1;
    }
    FResult.SeriesCount = FChannels;

    std::vector<std::string> names, units;
    for (std::string_view cell : FSplitter.Split(Line(7))) names.emplace_back(cell);
    for (std::string_view cell : FSplitter.Split(Line(8))) units.emplace_back(cell);
    auto at = [](const std::vector<std::string>& v, size_t i) {
        return i < v.size() ? v[i] : std::string();
    };

    TChartModel& main = FView.MainChart;
    TChartModel& clock = FView.ClockResetChart;
    const int mainStart = static_cast<int>(main.Series.size());
    const int clockStart = static_cast<int>(clock.Series.size());
    const bool timeStamped = FMode == pmTimeStamped;
    const size_t rows = RowCountEstimate();
    std::string currentName;
    for (size_t k = 1; k <= FChannels; ++k) {
        const std::string heading = at(headings, k + FHeadingOffset);
        const std::string nameCell = at(names, k + FHeadingOffset);
        // A blank name repeats the last one given, so "Temp", "", "RH" name the channels Temp,
        // Temp and RH.
        if (!Trim(nameCell).empty()) currentName = nameCell;
        const std::string unit = Trim(at(units, k + FHeadingOffset));
        const std::string sensorName = FOptions.ChannelPrefix + currentName;
        const std::string shownName = Trim(sensorName);
        const std::string title = unit.empty() ? shownName : shownName + " (" + unit + ")";

        for (int chart = 0; chart < 2; ++chart) {
            TChartModel& target = chart == 0 ? main : clock;
            // Counts from 1 over the whole chart, so colours and pen styles carry on after earlier
            // files: with 4 series present the next one is number 5. Each chart has its own count.
            const int sequence = (chart == 0 ? mainStart : clockStart) + static_cast<int>(k);
            TChartSeries series;
            series.Title = title;
            series.Color = SeriesColor(sequence);
            series.PenStyle = SeriesPenStyle(sequence);
            series.PenWidth = FOptions.LineWidth;
            series.XIsDateTime = timeStamped;
            // Only the main chart reserves room for all rows; the clock-reset series stay empty
            // while the clock runs forward, and grow when needed.
            if (chart == 0) {
                ReserveLarge(series.X, rows);
                ReserveLarge(series.Y, rows);
            }
            target.Series.push_back(std::move(series));
        }
        if (FOptions.AddSeriesControlLabels) {
            FControls.ChannelDescriptors.push_back(heading);
            FControls.SensorNames.push_back(sensorName);
            FControls.Units.push_back(unit);
            // A file without unit codes gets "FF" placeholders, one per channel, so the three
            // index lists keep pace with the names and units. With codes, ReadFileType has already
            // added the entries.
            if (!FResult.FileHasUnitCodes) {
                FControls.DimensionIndexes.push_back("FF");
                FControls.BaseUnitIndexes.push_back("FF");
                FControls.AssignedUnitIndexes.push_back("FF");
            }
        }
    }
    // A separate loop after all series are in place, because adding a series can move the earlier
    // ones in memory and leave pointers to them dangling.
    for (size_t k = 0; k < FChannels; ++k) {
        FMain.push_back(&main.Series[mainStart + k]);
        FClockReset.push_back(&clock.Series[clockStart + k]);
    }
}

void TPrnLoader::ReadRows() {
    TPrnRowLayout layout{FMode, FChannels, FValueOffset, FOptions.SplitGraphOnBackwardsTime, 0,
                         FChannels};
    // Rows of date-times may be read on two threads, each storing its channels.
    // A second thread pays for itself on a file of a few megabytes; this thread
    // splits its rows only as far as its channels, so it takes a few more of them
    // (9 in 16 gives both threads the same work).
    constexpr size_t kTwoThreadsFileSize = size_t(4) << 20;
    // A count given by the caller wins over the file size. For a large file 10 channels give (90 +
    // 8) / 16 = 6 here and 4 on the second thread; 2 channels give one each; a single channel
    // gives 1, which is not below the channel count, so one thread reads it.
    const size_t channelsHere = FChannelsHere                            ? *FChannelsHere
                                : FData.size() >= kTwoThreadsFileSize ? (FChannels * 9 + 8) / 16
                                                                       : 0;
    const bool twoThreads =
        FMode == pmTimeStamped && channelsHere > 0 && channelsHere < FChannels;
    if (twoThreads) layout.EndChannel = channelsHere;
    FRows.emplace(layout, FMain, FClockReset, FResult.InteruptedPeriods);
    if (!twoThreads) {
        FRows->Read(FData, FRowsStart, kHeaderLines);
        return;
    }
    TPrnRowLayout second = layout;
    second.FirstChannel = channelsHere;
    second.EndChannel = FChannels;
    std::vector<std::string> samePeriods;  // told once, from this thread
    TPrnRowReader secondReader(second, FMain, FClockReset, samePeriods);
    std::exception_ptr failure, secondFailure;
    {
        // The thread is joined at the end of this block, so the second reader's flag and failure
        // may be read only after it. Both threads read the same text and pointer lists but write
        // to different series, so no lock is needed. An exception leaving the thread function
        // would end the program, hence the catch for everything.
        std::jthread thread([&] {
            try {
                secondReader.Read(FData, FRowsStart, kHeaderLines);
            } catch (const TPrnLoadError&) {
                // The same row stops this thread, after the same rows.
            } catch (...) {
                secondFailure = std::current_exception();
            }
        });
        try {
            FRows->Read(FData, FRowsStart, kHeaderLines);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Taken before any rethrow, so the clock-reset warning also covers the rows read before a
    // failure.
    FClockResetOnSecondThread = secondReader.ThereWasAClockReset();
    if (failure) std::rethrow_exception(failure);
    if (secondFailure) std::rethrow_exception(secondFailure);
}

// Labels the first series of the whole main chart, which belongs to an earlier file when several
// are loaded, and rewrites all its labels on each load.
void TPrnLoader::AddPointLabels() {
    TChartModel& main = FView.MainChart;
    if (main.Series.empty()) return;
    TChartSeries& first = main.Series[0];
    first.Labels.resize(first.Count());
    // Not-a-number differs from every day, so the first point makes its text. After that the text
    // is made again only when the day changes: 45000.25 and 45000.75 share one.
    double lastDay = std::nan("");
    std::string lastText;
    for (size_t p = 0; p < first.Count(); ++p) {
        const double x = first.X[p];
        if (first.XIsDateTime) {
            const double day = std::floor(x);
            if (day != lastDay) {
                lastDay = day;
                lastText = DateToMDY(x);
            }
            first.Labels[p] = lastText;
        } else {
            first.Labels[p] = FloatToStr(x);
        }
    }
}

// Also runs after a failed Run, when the row reader may not exist yet. Live monitoring drops only
// the warning text; the periods stay in the result.
void TPrnLoader::Close() {
    const bool clockReset =
        (FRows && FRows->ThereWasAClockReset()) || FClockResetOnSecondThread;
    FResult.ThereWasAClockReset = clockReset;
    if (!FResult.InteruptedPeriods.empty() && !FOptions.LiveMonitoringRunning)
        FResult.Warnings.push_back(PowerInterruptionWarning(FResult.InteruptedPeriods));
    if (clockReset) {
        FView.ClockResetPanelVisible = true;
        FResult.Warnings.push_back(ClockResetWarning);
    }
}

}  // namespace

namespace {

TPrnLoadResult LoadPrn(std::string_view data, TDataViewModel& view,
                       TSiteDownloadSeriesControls& seriesControls,
                       std::vector<TSiteDownloadAxis>& chartAxes, const TPrnLoadOptions& options,
                       std::optional<size_t> channelsHere) {
    TPrnLoadResult result;
    TPrnLoader loader(data, view, seriesControls, chartAxes, options, result, channelsHere);
    try {
        loader.Run();
    } catch (const std::exception& e) {
        result.Ok = false;
        result.ErrorMessage = e.what();
    }
    // Outside the try block so that it runs after an error as well, giving the warnings for the
    // rows read until then.
    loader.Close();
    return result;
}

}  // namespace

TPrnLoadResult LoadPRNDataSharingChannels(std::string_view data, TDataViewModel& view,
                                          TSiteDownloadSeriesControls& seriesControls,
                                          std::vector<TSiteDownloadAxis>& chartAxes,
                                          const TPrnLoadOptions& options, size_t channelsHere) {
    // A given count, even 0, switches off the choice by file size; 0 means one thread.
    return LoadPrn(data, view, seriesControls, chartAxes, options, channelsHere);
}

TPrnLoadResult LoadPRNData(std::string_view data, TDataViewModel& view,
                           TSiteDownloadSeriesControls& seriesControls,
                           std::vector<TSiteDownloadAxis>& chartAxes,
                           const TPrnLoadOptions& options) {
    return LoadPrn(data, view, seriesControls, chartAxes, options, std::nullopt);
}
