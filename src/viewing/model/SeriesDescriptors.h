#pragma once
// Working with the per-series descriptor lists of a view and its list of per-unit
// axes (TSiteDownloadSeriesControls and TSiteDownloadAxis, kept by the current
// site download). Entry i of every list belongs to chart series i. The PRN
// reader and the thaw estimate append to them; the series controls and the
// vertical axes of the charts are built from them.

#include <string>
#include <vector>

#include "projects/SiteDownloadUnit.h"

class TUnits;

constexpr int UndefinedIndex = 255;  // dimension or unit index not defined
constexpr int NoUTCOffsetCode = 255;

// Appends the entries of one series to every list but Dimensions (which the
// readers leave unfilled).
void AppendSeriesEntries(TSiteDownloadSeriesControls& controls, const std::string& sensorName,
                         const std::string& channelDescriptor, const std::string& unit,
                         const std::string& dimensionIndex, const std::string& assignedUnitIndex,
                         const std::string& baseUnitIndex);

// "Dimension (abbr)" when both indexes are defined and the library marks that
// unit as assigned, else the axis's EngUnit.
std::string AxisTitle(const TSiteDownloadAxis& axis, const TUnits& units);
// An entry with both indexes defined matches by indexes only; otherwise by the
// trimmed unit names.
bool AxisMatches(const TSiteDownloadAxis& axis, int dimensionIndex, int assignedUnitIndex,
                 const std::string& unit);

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
