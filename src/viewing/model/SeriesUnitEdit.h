#pragma once
// A series renamed or its unit changed from its row of the series sidebar: relabelled (the
// typed text becomes the unit) or converted (every stored reading of the column
// recalculated into another unit of its dimension). The stored PRN data and the
// stored monitor readings of the site download are rewritten; when the view came
// from a PRN file on disk that file is rewritten too, through temporary files
// renamed into place only when every rewrite succeeded. A failure leaves the
// files and the stored data as they were.
//
// Series i is column i + 2 of the PRN (after the date and the time); line 7
// (counting from 0) holds the sensor names, line 8 the units, the data rows
// follow.

#include <cstddef>
#include <functional>
#include <string>

#include "projects/SiteDownloadUnit.h"
#include "viewing/model/ChartModel.h"

class TOrmSensorFormat;
class TUnits;

// The unit of `dimension` the text names: "Name (abbr)", the abbreviation or the
// name; when several match the last one wins. -1 when none does.
int MatchUnitText(const TUnits& units, int dimension, const std::string& text);

// The entries of the unit combo box of a dimension: an empty first item, then
// "Name (abbr)" of every assigned unit 0 ... 254. Only the empty item for an
// undefined dimension (255).
std::vector<std::string> UnitChoices(const TUnits& units, int dimension);

// PRN text with cell i + 2 of line 8 set to `unit` padded to 8 characters.
// False with `error` when the text has no such cell.
bool RelabelPrnUnitText(std::string& prn, size_t seriesIndex, const std::string& unit,
                        std::string& error);

// PRN text with column i + 2 converted from `from` to `to` of `dimension`: the
// unit code in the file type (when it begins "01"), the abbreviation in line 8,
// and every data row (not a "POWER" line) with four decimals right-aligned in 10
// characters. A cell that holds no number (a not-for-graphing mark) is kept. False
// with `error` when the column or a code is missing.
bool ConvertPrnUnitText(std::string& prn, size_t seriesIndex, const TUnits& units, int dimension,
                        int from, int to, std::string& error);

// Where rewritten PRN files go; tests put a failing writer in.
struct TSeriesUnitFiles {
    // The PRN file the view came from, or empty for a view of a site file.
    std::string PrnFile;
    // Called between the temporaries being written and renamed into place;
    // false stops the rewrite there (the temporaries are removed).
    std::function<bool()> BeforeReplace;
};

// Unit edit: `Units` entry i becomes the text; line 8 of the stored PRN and
// monitor data too when it is not blank.
bool RelabelSeriesUnit(TSiteDownload& site, size_t seriesIndex, const std::string& unit,
                       const TSeriesUnitFiles& files, std::string& error);

// Unit combo box: the series converted into the unit `unitText` names. False
// with `error` (and nothing changed) when the series has no defined dimension
// or unit, the text names no unit of it, or a file cannot be written. The
// caller loads the PRN again afterwards.
bool ConvertSeriesUnit(TSiteDownload& site, size_t seriesIndex, const TUnits& units,
                       const std::string& unitText, const TSeriesUnitFiles& files,
                       std::string& error);

// PRN text with cell i + 2 of line 7 (the sensor names) set to `name` padded to
// 8 characters. False with `error` when the text has no such cell.
bool RenamePrnSeriesText(std::string& prn, size_t seriesIndex, const std::string& name,
                         std::string& error);

// Name edit of series i's row: the trimmed `name` becomes `SensorNames` entry i
// and cell i + 2 of line 7 of the stored PRN and monitor data (and of the PRN file
// the view came from); with a sensor format, the channel the row's label names
// ("ALG" and a number: that analog channel; "STRB": the strobe) takes the name
// too. Series i of the main chart (of the clock-reset chart for its own row) is
// titled with the name and the row's unit. False with `error`, and nothing
// changed, when there is no such series or a file cannot be written.
bool RenameSeries(TDataViewModel& view, TSiteDownload& site, size_t seriesIndex, const std::string& name,
                  TOrmSensorFormat* format, const TSeriesUnitFiles& files, std::string& error,
                  bool clockResetRow = false);
