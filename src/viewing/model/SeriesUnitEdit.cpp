/*
 * Renames a series or changes its unit by editing the PRN text itself. The text functions split a
 * PRN into lines, change cells by column and join the lines again, assigning the result only on
 * success. The site functions pass such an edit to RewriteStored, which runs it on copies of the
 * stored texts, replaces the file on disk and only then stores the copies. Lists, sensor format
 * and chart titles are changed last, so a failed rewrite leaves them alone.
 */
#include "viewing/model/SeriesUnitEdit.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "sensors/SensorFormat.h"
#include "sensors/UnitsUnit.h"
#include "util/FileTransaction.h"
#include "util/HexUtils.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"
#include "viewing/model/ChartLayout.h"
#include "viewing/model/PrnText.h"
#include "viewing/model/SeriesDescriptors.h"

namespace {

constexpr size_t kNamesLine = 7;
constexpr size_t kUnitsLine = 8;
constexpr size_t kFirstDataLine = 9;

std::string PadTo8(const std::string& text) {
    // Pads only: "Temp" gets four blanks, and a longer text is not cut.
    return text.size() >= 8 ? text : text + std::string(8 - text.size(), ' ');
}

// The text's lines and the line break it uses (CR LF unless it has none).
struct TLines {
    std::vector<std::string> Lines;
    std::string Break = "\r\n";
    // Remembered so that joining neither adds nor drops a break at the end of the text.
    bool FinalBreak = true;
};

TLines SplitLines(const std::string& text) {
    TLines t;
    const size_t lf = text.find('\n');
    // The first LF decides for the whole text, so mixed breaks all become that kind when joined. A
    // text with lone CRs only gets CR LF.
    if (lf != std::string::npos && (lf == 0 || text[lf - 1] != '\r')) t.Break = "\n";
    // The lines are copied because they are edited one by one, while the views point into `text`.
    for (std::string_view line : SplitPrnLines(text)) t.Lines.emplace_back(line);
    t.FinalBreak = text.empty() || text.back() == '\n' || text.back() == '\r';
    return t;
}

std::string JoinLines(const TLines& t) {
    std::string out;
    for (size_t i = 0; i < t.Lines.size(); ++i) {
        out += t.Lines[i];
        if (i + 1 < t.Lines.size() || t.FinalBreak) out += t.Break;
    }
    return out;
}

// A header line with cell `cell` replaced, every cell in double quotes.
bool ReplaceHeaderCell(std::string& line, size_t cell, const std::string& text) {
    TPrnCellSplitter splitter;
    std::vector<std::string> cells;
    for (std::string_view c : splitter.Split(line)) cells.emplace_back(c);
    // Checked before `line` is touched, so a missing cell leaves the line as it was.
    if (cell >= cells.size()) return false;
    cells[cell] = text;
    std::string out;
    // The splitter has removed the quotes, so each cell gets new ones: a,b with cell 1 set to c
    // becomes "a","c".
    for (size_t i = 0; i < cells.size(); ++i) out += (i ? ",\"" : "\"") + cells[i] + "\"";
    line = out;
    return true;
}

// Unlike TPrnCellSplitter this keeps blanks and quotes in the cells, so the padding of columns
// that are not converted survives the rewrite. There is always at least one cell, and a final
// comma gives an empty last one.
std::vector<std::string> SplitCommas(const std::string& line) {
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;) {
        const size_t comma = line.find(',', start);
        cells.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return cells;
        start = comma + 1;
    }
}

std::string Unquoted(const std::string& cell) {
    std::string t = Trim(cell);
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
    return t;
}

const TUnit* UnitOf(const TUnits& units, int dimension, int unit) {
    // Turns away undefined indexes (255) before they are used as positions; a unit that is not
    // assigned gives null as well.
    if (dimension < 0 || dimension >= 255 || unit < 0 || unit >= 255) return nullptr;
    const TUnit& u = units.Dimensions[static_cast<size_t>(dimension)].Units[static_cast<size_t>(unit)];
    return u.IsAssigned ? &u : nullptr;
}

// A missing entry reads as empty text, which IndexFromHex turns into the undefined index.
std::string EntryOf(const std::vector<std::string>& list, size_t i) {
    return i < list.size() ? list[i] : std::string();
}

// Rewrites the stored PRN and monitor texts with `edit`, and the PRN file on
// disk when there is one; all or nothing.
bool RewriteStored(TSiteDownload& site, const TSeriesUnitFiles& files, std::string& error,
                   const std::function<bool(std::string&, std::string&)>& edit) {
    // The edit works on copies, so each early return leaves the stored texts unchanged.
    std::string prn = site.Files.Prn.Text();
    std::string mon = site.Files.Mon.Text();
    if (!edit(prn, error)) return false;
    if (!site.Files.Mon.Empty()) {
        // Kept apart from `error`, since a failed edit of the monitor text does not fail the whole
        // rewrite.
        std::string monError;
        // The monitor readings may hold fewer columns: they keep what they have.
        if (!edit(mon, monError)) mon = site.Files.Mon.Text();
    }
    if (!files.PrnFile.empty()) {
        try {
            TFileTransaction transaction;
            transaction.Write(files.PrnFile, prn);
            // Runs before Commit, while the PRN file still has its old content. An empty function
            // means there is nothing to ask.
            if (files.BeforeReplace && !files.BeforeReplace()) {
                error = files.PrnFile + ": the unit change was stopped; the file is as it was";
                return false;
            }
            transaction.Commit();
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
    }
    // Reached only after the commit, or when there is no file, so the stored data never runs ahead
    // of the disk.
    site.Files.Prn.SetText(prn);
    if (!site.Files.Mon.Empty()) site.Files.Mon.SetText(mon);
    return true;
}

}  // namespace

int MatchUnitText(const TUnits& units, int dimension, const std::string& text) {
    if (dimension < 0 || dimension >= 255) return -1;
    int found = -1;
    const TDimension& d = units.Dimensions[static_cast<size_t>(dimension)];
    for (int u = 0; u < 255; ++u) {
        const TUnit& unit = d.Units[static_cast<size_t>(u)];
        if (!unit.IsAssigned) continue;
        // The comparison is exact: case and blanks count. The search goes on after a hit, which is
        // why the last match wins.
        if (text == unit.Name + " (" + unit.Abbreviation + ")" || text == unit.Abbreviation ||
            text == unit.Name)
            found = u;
    }
    return found;
}

std::vector<std::string> UnitChoices(const TUnits& units, int dimension) {
    std::vector<std::string> choices{""};
    if (dimension < 0 || dimension >= 255) return choices;
    const TDimension& d = units.Dimensions[static_cast<size_t>(dimension)];
    // Unassigned slots are skipped, so a position in the list is not a unit index; MatchUnitText
    // finds the index from the chosen text.
    for (size_t u = 0; u < 255; ++u)
        if (d.Units[u].IsAssigned) choices.push_back(d.Units[u].Name + " (" + d.Units[u].Abbreviation + ")");
    return choices;
}

bool RelabelPrnUnitText(std::string& prn, size_t seriesIndex, const std::string& unit,
                        std::string& error) {
    TLines t = SplitLines(prn);
    // The line count is tested first, so the unit line is accessed only if it exists. Series 0 is
    // cell 2, behind the date and the time.
    if (t.Lines.size() <= kUnitsLine || !ReplaceHeaderCell(t.Lines[kUnitsLine], seriesIndex + 2, PadTo8(unit))) {
        error = "the data has no unit for series " + std::to_string(seriesIndex);
        return false;
    }
    prn = JoinLines(t);
    return true;
}

bool ConvertPrnUnitText(std::string& prn, size_t seriesIndex, const TUnits& units, int dimension,
                        int from, int to, std::string& error) {
    const TUnit* fromUnit = UnitOf(units, dimension, from);
    const TUnit* toUnit = UnitOf(units, dimension, to);
    if (!fromUnit || !toUnit) {
        error = "the unit library has no such unit to convert between";
        return false;
    }
    TLines t = SplitLines(prn);
    if (t.Lines.size() <= kUnitsLine) {
        error = "the data has no unit line";
        return false;
    }
    // At least 2, which the data row loop below relies on.
    const size_t column = seriesIndex + 2;
    // The unit codes of the file type line: "01 oo dd bb aa dd bb aa ...".
    if (t.Lines.size() > 2) {
        TPrnCellSplitter splitter;
        const auto& cells = splitter.Split(t.Lines[2]);
        if (cells.size() > 1 && cells[1].substr(0, 2) == "01") {
            // A copy, because the cells are views that do not outlast the replacement of this
            // line.
            std::string type(cells[1]);
            // "01 oo " takes 6 characters and each series 9 ("dd bb aa "), with the assigned unit
            // 6 into its group. Series 0 is at 12 and series 1 at 21.
            const size_t at = 6 + 9 * seriesIndex + 6;
            if (at + 2 > type.size()) {
                error = "the file type has no unit code for series " + std::to_string(seriesIndex);
                return false;
            }
            type.replace(at, 2, IntToHex(to, 2));
            if (!ReplaceHeaderCell(t.Lines[2], 1, type)) return false;
        }
    }
    if (!ReplaceHeaderCell(t.Lines[kUnitsLine], column, PadTo8(toUnit->Abbreviation))) {
        error = "the data has no unit for series " + std::to_string(seriesIndex);
        return false;
    }
    for (size_t l = kFirstDataLine; l < t.Lines.size(); ++l) {
        std::string& line = t.Lines[l];
        if (line.find("POWER") != std::string::npos || Trim(line).empty()) continue;
        std::vector<std::string> cells = SplitCommas(line);
        // Passing this test also guarantees the date and time cells used when the row is put
        // together.
        if (cells.size() <= column) continue;  // a short row keeps what it has
        double value = 0;
        if (TryStrToFloat(Trim(cells[column]), value)) {
            char text[64];
            // A converted value of 77 is written as "77.0000" with three blanks in front, so the
            // column keeps its width.
            std::snprintf(text, sizeof text, "%10.4f", TUnits::Convert(*fromUnit, *toUnit, value));
            cells[column] = text;
        }
        // Old quotes are taken off first, so date and time end up with one pair whether or not
        // they had any. The other cells go back with the blanks they had.
        std::string out = "\"" + Unquoted(cells[0]) + "\",\"" + Unquoted(cells[1]) + "\"";
        for (size_t c = 2; c < cells.size(); ++c) out += "," + cells[c];
        line = out;
    }
    prn = JoinLines(t);
    return true;
}

bool RelabelSeriesUnit(TSiteDownload& site, size_t seriesIndex, const std::string& unit,
                       const TSeriesUnitFiles& files, std::string& error) {
    TSiteDownloadSeriesControls& c = site.ChartSeriesControls;
    if (seriesIndex >= c.Units.size()) {
        error = "there is no series " + std::to_string(seriesIndex);
        return false;
    }
    // A blank unit, or a site without stored PRN data, skips the rewrite and changes only the list
    // entry.
    if (!Trim(unit).empty() && !site.Files.Prn.Empty() &&
        !RewriteStored(site, files, error, [&](std::string& text, std::string& e) {
            return RelabelPrnUnitText(text, seriesIndex, unit, e);
        }))
        return false;
    c.Units[seriesIndex] = unit;
    return true;
}

bool ConvertSeriesUnit(TSiteDownload& site, size_t seriesIndex, const TUnits& units,
                       const std::string& unitText, const TSeriesUnitFiles& files, std::string& error) {
    const TSiteDownloadSeriesControls& c = site.ChartSeriesControls;
    const int dimension = IndexFromHex(EntryOf(c.DimensionIndexes, seriesIndex));
    const int from = IndexFromHex(EntryOf(c.AssignedUnitIndexes, seriesIndex));
    const int to = MatchUnitText(units, dimension, unitText);
    // Tested before `to`, so a blank choice gets its own message and not the one for an unknown
    // unit.
    if (Trim(unitText).empty()) {
        error = "no unit chosen";
        return false;
    }
    // An undefined dimension also makes `to` -1, so this must come first to report the real
    // reason.
    if (dimension == UndefinedIndex || from == UndefinedIndex) {
        error = "the series has no unit of the unit library to convert from";
        return false;
    }
    if (to < 0) {
        error = unitText + " is not a unit of the series' dimension";
        return false;
    }
    if (site.Files.Prn.Empty()) {
        error = "there is no stored data to convert";
        return false;
    }
    // The unit lists in `c` are not changed here; they still show the old unit until the caller
    // has loaded the PRN again.
    return RewriteStored(site, files, error, [&](std::string& text, std::string& e) {
        return ConvertPrnUnitText(text, seriesIndex, units, dimension, from, to, e);
    });
}

bool RenamePrnSeriesText(std::string& prn, size_t seriesIndex, const std::string& name,
                         std::string& error) {
    TLines t = SplitLines(prn);
    // Works as the relabelling does, one line higher: a text too short for the names line fails
    // before the line is accessed.
    if (t.Lines.size() <= kNamesLine || !ReplaceHeaderCell(t.Lines[kNamesLine], seriesIndex + 2, PadTo8(name))) {
        error = "the data has no sensor name for series " + std::to_string(seriesIndex);
        return false;
    }
    prn = JoinLines(t);
    return true;
}

bool RenameSeries(TDataViewModel& view, TSiteDownload& site, size_t seriesIndex, const std::string& name,
                  TOrmSensorFormat* format, const TSeriesUnitFiles& files, std::string& error,
                  bool clockResetRow) {
    TSiteDownloadSeriesControls& c = site.ChartSeriesControls;
    if (seriesIndex >= c.SensorNames.size()) {
        error = "there is no series " + std::to_string(seriesIndex);
        return false;
    }
    const std::string trimmed = Trim(name);
    // Without stored PRN data there is nothing to rewrite, and the rename goes on with the list,
    // the format and the title.
    if (!site.Files.Prn.Empty() &&
        !RewriteStored(site, files, error, [&](std::string& text, std::string& e) {
            return RenamePrnSeriesText(text, seriesIndex, trimmed, e);
        }))
        return false;
    c.SensorNames[seriesIndex] = trimmed;
    if (format) {
        // The channel number indexes the list directly: "ALG 3" names Channel[3]. Zero, a number
        // past the end or text that is no number names no analog channel.
        const std::string label = AbbreviateChannelDescriptor(EntryOf(c.ChannelDescriptors, seriesIndex));
        int channel = 0;
        if (label.rfind("ALG", 0) == 0 && TryStrToInt(Trim(label.substr(3)), channel) && channel >= 1 &&
            static_cast<size_t>(channel) < format->Channel.size())
            format->Channel[static_cast<size_t>(channel)].Name = trimmed;
        else if (label.find("STRB") != std::string::npos)
            format->Strobe.Name = trimmed;
    }
    // Built from the new name and the unit entry; a series without a unit entry passes an empty
    // unit.
    const std::string title = SeriesTitle(trimmed, Trim(EntryOf(c.Units, seriesIndex)));
    TChartModel& chart = clockResetRow ? view.ClockResetChart : view.MainChart;
    // The chart may hold fewer series than the lists, and then no title is set.
    if (seriesIndex < chart.Series.size()) chart.Series[seriesIndex].Title = title;
    return true;
}
