#pragma once
// Reading a processed data file (PRN, MIN, MAX, AVG, the CSV copy or the
// zero-based TBZ file) into chart series: one series per channel on the main
// chart and one on the clock-reset chart, the per-series descriptor lists, the
// per-unit axis list, the periods lost to power interruptions and the warnings
// to show. Several files may be loaded one after another; every load appends.

#include <string>
#include <string_view>
#include <vector>

#include "viewing/model/ChartModel.h"
#include "viewing/model/SeriesDescriptors.h"

struct TProjectOptions;

// How the leading cells of the rows are read.
enum TPrnMode {
    pmTimeStamped,  // date "mm/dd/yy" and time "hh:mm:ss" (PRN, MIN, MAX, AVG, CSV copy)
    pmSnapshot,     // "SNAPSHOT": an x value, then the channels
    pmZeroBase      // "ZEROBASE" (TBZ): hours since the first reading, then the channels
};

struct TPrnLoadOptions {
    // Put in front of every sensor name added to SensorNames ("MIN-", "north-").
    std::string ChannelPrefix;
    bool AddToChartTitle = true;
    bool AddSeriesControlLabels = true;
    bool UseMultipleVerticalAxes = true;
    // Project options.
    bool SplitGraphOnBackwardsTime = true;
    bool EstimateSpringThaw = false;
    int DaysOfDataForSpringThaw = 3;
    int DaysOfSpringThawExtrapolated = 6;
    int LineWidth = 2;
    // No power-interruption warning while live monitoring runs.
    bool LiveMonitoringRunning = false;

    // Takes the project options above from the project.
    void TakeProjectOptions(const TProjectOptions& options);
};

struct TPrnLoadResult {
    // False when the load stopped on an error; series and points added before it
    // stay in the charts, and ErrorMessage says what was wrong.
    bool Ok = true;
    std::string ErrorMessage;
    TPrnMode Mode = pmTimeStamped;
    std::string SiteDescriptor;  // site number, a blank and the site name
    bool FileHasUnitCodes = false;
    // Series of this load: [FirstSeries, FirstSeries + SeriesCount) on the main
    // chart, [FirstClockResetSeries, ... + SeriesCount) on the clock-reset chart.
    size_t FirstSeries = 0;
    size_t FirstClockResetSeries = 0;
    size_t SeriesCount = 0;
    // "last time to next time" or "last time to the end of the file".
    std::vector<std::string> InteruptedPeriods;
    bool ThereWasAClockReset = false;
    // Texts to show as warnings, in order (power interruptions, clock reset).
    std::vector<std::string> Warnings;
    // What the chart layer does next: rebuild the series controls from the
    // descriptor lists, and the per-unit vertical axes of both charts.
    bool RebuildSeriesControls = false;
    bool RebuildAxes = false;
};

TPrnLoadResult LoadPRNData(std::string_view data, TDataViewModel& view,
                           TSiteDownloadSeriesControls& seriesControls,
                           std::vector<TSiteDownloadAxis>& chartAxes,
                           const TPrnLoadOptions& options);

// The same, with the rows of date-times read on two threads at the same time,
// each storing some of the channels: this thread the first `channelsHere`, the
// second thread the others (0, or all the channels: every one on this thread;
// rows of plain numbers are always read on this thread). How the channels are
// shared changes nothing in the result: LoadPRNData shares those of a large file.
TPrnLoadResult LoadPRNDataSharingChannels(std::string_view data, TDataViewModel& view,
                                          TSiteDownloadSeriesControls& seriesControls,
                                          std::vector<TSiteDownloadAxis>& chartAxes,
                                          const TPrnLoadOptions& options, size_t channelsHere);

// The chart title after adding a site: the descriptor alone on a blank title,
// unchanged when already there, "a, b and c" when the title already holds " and ".
std::string MergeChartTitle(const std::string& currentTitle, const std::string& siteDescriptor);

// The power-interruption warning for one or several periods ("" for none).
std::string PowerInterruptionWarning(const std::vector<std::string>& periods);
extern const char* const ClockResetWarning;

// The time axis takes a new UTC offset code: with both the old and the new code
// defined, every date-time series of the main chart moves by the difference.
// The code is remembered in seriesControls.UTCOffset (255 leaves things as they are).
void ApplyUTCOffsetCode(TDataViewModel& view, TSiteDownloadSeriesControls& seriesControls,
                        int code);
