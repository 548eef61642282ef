/*
 * Keeps the per-series lists in step and finds or creates the chart axis for each series. The hex
 * index texts of an entry become numbers, which AxisMatches compares with the axes, falling back
 * to unit names when an index is undefined. AddMissingChartAxes relies on FindAxisForSeries, so
 * both follow the same matching rule.
 */
#include "viewing/model/SeriesDescriptors.h"

#include "sensors/UnitsUnit.h"
#include "util/StringUtils.h"

void AppendSeriesEntries(TSiteDownloadSeriesControls& c, const std::string& sensorName,
                         const std::string& channelDescriptor, const std::string& unit,
                         const std::string& dimensionIndex, const std::string& assignedUnitIndex,
                         const std::string& baseUnitIndex) {
    // All six lists grow together; leaving one out would shift its entries against the series that
    // follow.
    c.SensorNames.push_back(sensorName);
    c.ChannelDescriptors.push_back(channelDescriptor);
    c.Units.push_back(unit);
    c.DimensionIndexes.push_back(dimensionIndex);
    c.AssignedUnitIndexes.push_back(assignedUnitIndex);
    c.BaseUnitIndexes.push_back(baseUnitIndex);
}

std::string AxisTitle(const TSiteDownloadAxis& axis, const TUnits& units) {
    const int d = axis.BaseDimensionIndex, u = axis.AssignedUnitIndex;
    // The indexes are checked against the sizes of the library before use. Any miss, or a unit
    // that is not assigned, ends at the EngUnit text.
    if (d >= 0 && d < UndefinedIndex && u >= 0 && u < UndefinedIndex &&
        static_cast<size_t>(d) < units.Dimensions.size()) {
        const TDimension& dimension = units.Dimensions[d];
        if (static_cast<size_t>(u) < dimension.Units.size()) {
            const TUnit& unit = dimension.Units[u];
            if (unit.IsAssigned) return dimension.Name + " (" + unit.Abbreviation + ")";
        }
    }
    return axis.EngUnit;
}

bool AxisMatches(const TSiteDownloadAxis& axis, int dimensionIndex, int assignedUnitIndex,
                 const std::string& unit) {
    // With both indexes defined the unit text is ignored, so an axis with the same text but
    // undefined indexes does not match.
    if (dimensionIndex != UndefinedIndex && assignedUnitIndex != UndefinedIndex)
        return axis.BaseDimensionIndex == dimensionIndex &&
               axis.AssignedUnitIndex == assignedUnitIndex;
    return Trim(axis.EngUnit) == Trim(unit);
}

int IndexFromHex(const std::string& text) {
    // A single digit is accepted too: "A" gives 10 and "1F" gives 1 * 16 + 15 = 31. "FF" gives
    // 255, the same as undefined.
    if (text.empty() || text.size() > 2) return UndefinedIndex;
    int value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else return UndefinedIndex;
        value = value * 16 + digit;
    }
    return value;
}

namespace {

void EntryIndexes(const TSiteDownloadSeriesControls& c, size_t j, bool fileHasUnitCodes,
                  int& dimension, int& assigned) {
    // Set first, so a file without codes or a list that is too short leaves the index undefined.
    dimension = assigned = UndefinedIndex;
    if (!fileHasUnitCodes) return;
    if (j < c.DimensionIndexes.size()) dimension = IndexFromHex(c.DimensionIndexes[j]);
    if (j < c.AssignedUnitIndexes.size()) assigned = IndexFromHex(c.AssignedUnitIndexes[j]);
}

}  // namespace

void AddMissingChartAxes(const TSiteDownloadSeriesControls& controls, bool fileHasUnitCodes,
                         std::vector<TSiteDownloadAxis>& chartAxes) {
    for (size_t j = 0; j < controls.Units.size(); ++j) {
        // The search covers axes added earlier in this loop, so series with the same unit share
        // one. Without codes, the units C, C, V give two axes from an empty list.
        if (FindAxisForSeries(controls, j, fileHasUnitCodes, chartAxes) >= 0) continue;
        TSiteDownloadAxis axis;
        axis.EngUnit = controls.Units[j];
        EntryIndexes(controls, j, fileHasUnitCodes, axis.BaseDimensionIndex,
                     axis.AssignedUnitIndex);
        chartAxes.push_back(axis);
    }
}

int FindAxisForSeries(const TSiteDownloadSeriesControls& controls, size_t seriesIndex,
                      bool fileHasUnitCodes, const std::vector<TSiteDownloadAxis>& chartAxes) {
    if (seriesIndex >= controls.Units.size()) return -1;
    int dimension, assigned;
    EntryIndexes(controls, seriesIndex, fileHasUnitCodes, dimension, assigned);
    // The first matching axis wins.
    for (size_t a = 0; a < chartAxes.size(); ++a)
        if (AxisMatches(chartAxes[a], dimension, assigned, controls.Units[seriesIndex]))
            return static_cast<int>(a);
    return -1;
}

double UTCOffsetCodeToDays(int code) {
    if (code == NoUTCOffsetCode) return 0.0;
    // Code 127 is no offset. 131 gives 4 * 15 / 1440, one hour as a fraction of a day, and 123
    // gives minus one hour.
    return (code - 127) * 15.0 / 1440.0;
}
