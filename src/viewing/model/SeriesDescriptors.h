#pragma once
// The per-series descriptor lists of a view and its list of per-unit axes. Entry
// i of every list belongs to chart series i. Owned by the current site download;
// the PRN reader and the thaw estimate append to them, the series controls and
// the vertical axes of the charts are built from them.

#include <string>
#include <vector>

class TUnits;

constexpr int UndefinedIndex = 255;  // dimension or unit index not defined
constexpr int NoUTCOffsetCode = 255;

struct TSiteDownloadSeriesControls {
    std::vector<std::string> SensorNames;
    std::vector<std::string> ChannelDescriptors;
    std::vector<std::string> Dimensions;  // not filled by the reader
    std::vector<std::string> Units;
    std::vector<std::string> DimensionIndexes;     // two hex digits, "FF" = not defined
    std::vector<std::string> AssignedUnitIndexes;  // two hex digits
    std::vector<std::string> BaseUnitIndexes;      // two hex digits
    int UTCOffset = NoUTCOffsetCode;            // the code the time axis is shown in
    int UTCOffsetFromLogger = NoUTCOffsetCode;  // the code of the last file read

    void Clear() { *this = TSiteDownloadSeriesControls(); }
    // Appends the entries of one series.
    void Append(const std::string& sensorName, const std::string& channelDescriptor,
                const std::string& unit, const std::string& dimensionIndex,
                const std::string& assignedUnitIndex, const std::string& baseUnitIndex);
};

// One vertical axis per distinct unit among the charted series.
struct TSiteDownloadAxis {
    std::string EngUnit;
    int BaseDimensionIndex = UndefinedIndex;
    int AssignedUnitIndex = UndefinedIndex;
    // Index of the custom axis the chart built for this entry; -1 before.
    int Axis = -1;

    // "Dimension (abbr)" when both indexes are defined and the library marks that
    // unit as assigned, else EngUnit.
    std::string AxisTitle(const TUnits& units) const;
    // An entry with both indexes defined matches by indexes only; otherwise by the
    // trimmed unit names.
    bool Matches(int dimensionIndex, int assignedUnitIndex, const std::string& unit) const;
};

// A two-digit hex index text as a number; 255 when it is not hexadecimal.
int IndexFromHex(const std::string& text);

// Appends an axis for every entry of `controls.Units` that no axis matches yet.
// With `fileHasUnitCodes` false every entry is taken as (255, 255, unit).
void AddMissingChartAxes(const TSiteDownloadSeriesControls& controls, bool fileHasUnitCodes,
                         std::vector<TSiteDownloadAxis>& chartAxes);
// Index into chartAxes of the axis of series i, or -1.
int FindAxisForSeries(const TSiteDownloadSeriesControls& controls, size_t seriesIndex,
                      bool fileHasUnitCodes, const std::vector<TSiteDownloadAxis>& chartAxes);

// A UTC offset code in days: (code - 127) quarter hours; 0 for 255 (none).
double UTCOffsetCodeToDays(int code);
