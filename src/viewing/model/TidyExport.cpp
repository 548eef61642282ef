/*
 * Converts the text of a processed data file into one flat CSV table and writes it to disk.
 * WriteTidyCsv calls TidyCsvOfFile, which checks the extension, reads the bytes and, for a site
 * file, takes the member chosen by TidySource; TidyCsvText then does the conversion. That step
 * reads the nine header lines first, because the mode found there decides how many leading cells a
 * row has and how they are read. Failures travel back as false with a text in error, and the
 * output file is touched only after the whole conversion has succeeded.
 */
#include "viewing/model/TidyExport.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <exception>
#include <vector>

#include "sensors/SensorFormatTexts.h"
#include "util/FileUtils.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"
#include "viewing/model/PrnText.h"
#include "viewing/model/SeriesDescriptors.h"

namespace {

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A row shorter than the header is allowed: a cell past its end reads as empty.
std::string Cell(const std::vector<std::string_view>& cells, size_t i) {
    return i < cells.size() ? Trim(cells[i]) : std::string();
}

// RFC 4180 quoting: only cells that need it.
std::string CsvCell(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        // A quote inside a quoted cell is doubled, so a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The offset suffix of the file's date-times: "" when the file-type code
// string records none, "Z" for UTC, else "+hh:mm" / "-hh:mm".
std::string OffsetSuffix(const std::string& fileType) {
    // The code is the two hex digits at positions 3 and 4, and it is read only when the string
    // starts with "01". The length test keeps substr within the string.
    if (fileType.size() < 5 || fileType.compare(0, 2, "01") != 0) return "";
    const int code = IndexFromHex(fileType.substr(3, 2));
    if (code == NoUTCOffset) return "";
    const std::string text = GetUTCOffsetStringFromValue(code);
    return text == "+00:00" || text == "-00:00" ? "Z" : text;
}

std::string Two(int64_t v) { return IntToStrPadded(v, 2); }

// yyyy-mm-ddThh:mm:ss of a day-number date-time, to the nearest second.
std::string IsoDateTime(TDateTime dt) {
    // Rounding comes before the split into day and time, so that a carry reaches the date:
    // 1.99999999 days is 172799.999 seconds, rounds to 172800 and gives day 2 at 00:00:00 rather
    // than a second of 60.
    const int64_t seconds = std::llround(dt * 86400.0);
    int64_t days = seconds / 86400, rest = seconds % 86400;
    // Integer division rounds toward zero, so a negative time needs shifting. For -0.25 days the
    // rest is -21600 seconds; adding 86400 gives 18:00:00 on day -1.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int year, month, day;
    DecodeDate(static_cast<double>(days), year, month, day);
    return IntToStrPadded(year, 4) + "-" + Two(month) + "-" + Two(day) + "T" + Two(rest / 3600) +
           ":" + Two(rest / 60 % 60) + ":" + Two(rest % 60);
}

}  // namespace

bool TidyCsvText(std::string_view prnText, std::string& csv, std::string& error) {
    const std::vector<std::string_view> lines = SplitPrnLines(prnText);
    // The header is read by fixed line index up to 8 and the readings start at index 9, so a
    // shorter text must stop here.
    if (lines.size() < 9) {
        error = "not a processed data file: it ends after " + std::to_string(lines.size()) +
                " lines, before the header's nine";
        return false;
    }
    TPrnCellSplitter splitter;
    auto cellsOf = [&](size_t line) {
        const auto& views = splitter.Split(lines[line]);
        // The cells are copied into strings of their own, so headings, names and units do not
        // depend on what later Split calls do with the splitter.
        std::vector<std::string> out;
        for (std::string_view v : views) out.push_back(Trim(v));
        return out;
    };
    auto at = [](const std::vector<std::string>& v, size_t i) { return i < v.size() ? v[i] : std::string(); };

    const std::string offset = OffsetSuffix(at(cellsOf(2), 1));
    const std::string mode = at(cellsOf(4), 1);
    const bool timeStamped = mode != "SNAPSHOT" && mode != "ZEROBASE";
    const std::vector<std::string> headings = cellsOf(6), names = cellsOf(7), units = cellsOf(8);
    // Leading cells before the channels: date and time, or the one number.
    const size_t lead = timeStamped ? 2 : 1;
    // The heading count is tested before subtracting because size_t would wrap to a huge number.
    // For a time-stamped file, four headings give 2 channels, whose cells start at index 2.
    const size_t channels = mode == "ZEROBASE" ? (headings.empty() ? 0 : headings.size() - 1)
                                               : (headings.size() >= 2 ? headings.size() - 2 : 0);

    std::string row = timeStamped ? "time" : CsvCell(at(headings, 0));
    // Kept across the loop so that a channel with an empty name cell can reuse the name to its
    // left.
    std::string currentName;
    for (size_t k = 0; k < channels; ++k) {
        // An empty name cell continues the sensor before it; "-" (a column
        // without a sensor, such as the parallel inputs) takes its heading.
        const std::string name = at(names, k + lead);
        if (name == "-")
            currentName = at(headings, k + lead);
        else if (!name.empty())
            currentName = name;
        const std::string unit = at(units, k + lead);
        row += "," + CsvCell(unit.empty() ? currentName : currentName + " [" + unit + "]");
    }
    std::string out = row + "\r\n";

    TPrnDateTimeReader dates;
    for (size_t i = 9; i < lines.size(); ++i) {
        if (lines[i].find("POWER") != std::string_view::npos) continue;
        const auto& cells = splitter.Split(lines[i]);
        if (cells.empty()) continue;
        if (timeStamped) {
            std::string timeCell = Cell(cells, 1);
            // Midnight written as the end of the day before.
            const bool endOfDay = timeCell.rfind("24:00:00", 0) == 0;
            // The time is read as 00:00:00 and a day is added afterwards: 24:00:00 on 31 December
            // becomes 00:00:00 on 1 January.
            if (endOfDay) timeCell.replace(0, 2, "00");
            TDateTime dt = 0;
            std::string reason;
            if (!dates.Read(cells[0], timeCell, dt, reason)) {
                // i counts from 0, so 1 is added to match the line number an editor shows.
                error = "line " + std::to_string(i + 1) + ": " + reason;
                return false;
            }
            row = IsoDateTime(dt + (endOfDay ? 1 : 0)) + offset;
        } else {
            const std::string x = Cell(cells, 0);
            double value;
            if (!TryStrToFloat(x, value)) {
                error = "line " + std::to_string(i + 1) + ": '" + x + "' is not a number";
                return false;
            }
            // The number is parsed only as a check. The text itself is written, so its digits and
            // decimals stay as they were.
            row = x;
        }
        for (size_t k = 0; k < channels; ++k) {
            const std::string text = Cell(cells, k + lead);
            double value;
            // The comma is added before the value is judged, so a missing or non-numeric cell
            // still holds its column and later values do not shift left.
            row += ",";
            if (TryStrToFloat(text, value)) row += text;
        }
        out += row + "\r\n";
    }
    // csv is filled only here, so a failure part-way through the rows leaves the caller's string
    // as it was.
    csv = std::move(out);
    return true;
}

const TSiteDownloadFile& TidySource(const TSiteDownloadFiles& files, const std::string& type) {
    const TSiteDownloadFile* member = type == "MIN"   ? &files.Min
                                      : type == "MAX" ? &files.Max
                                      : type == "AVG" ? &files.Avg
                                      : type == "TBZ" ? &files.Tbz
                                                      : nullptr;
    if (member && !member->Empty()) return *member;
    return files.Prn.Empty() ? files.Tbz : files.Prn;
}

bool TidyCsvOfFile(const std::string& sourceFile, std::string& csv, std::string& error) {
    // Upper case on both sides makes the test independent of how the extension is typed.
    const std::string ext = Upper(ExtractFileExt(sourceFile));
    const bool site = ext == ".LSF";
    if (!site && ext != ".PRN" && ext != ".MIN" && ext != ".MAX" && ext != ".AVG" && ext != ".TBZ") {
        error = sourceFile + ": the tidy export takes .prn, .min, .max, .avg, .tbz and .lsf files";
        return false;
    }
    std::string bytes;
    if (!TryReadFileText(sourceFile, bytes)) {
        error = "Cannot read " + sourceFile;
        return false;
    }
    if (site) {
        TSiteDownload download;
        try {
            download.LoadFromText(bytes, sourceFile);
        } catch (const std::exception& e) {
            error = e.what();
            return false;
        }
        // "PRN" matches none of the types TidySource tests, so the choice goes straight to the PRN
        // and then the TBZ.
        const TSiteDownloadFile& member = TidySource(download.Files, "PRN");
        if (member.Empty()) {
            error = sourceFile + ": the site file holds no processed data";
            return false;
        }
        // The text is copied out of download, which is destroyed at the end of this block.
        bytes = member.Text();
    }
    if (!TidyCsvText(bytes, csv, error)) {
        // TidyCsvText knows only the text, so the file name is put in front of its message here.
        error = sourceFile + ": " + error;
        return false;
    }
    return true;
}

bool WriteTidyCsv(const std::string& sourceFile, const std::string& outFile, std::string& error) {
    std::string csv;
    if (!TidyCsvOfFile(sourceFile, csv, error)) return false;
    const TResult written = TryWriteFileAtomic(outFile, csv);
    if (!written.ok()) {
        error = written.Message();
        return false;
    }
    return true;
}
