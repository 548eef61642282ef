/*
 * Turns a chart with its descriptor lists and axes into tab-separated lines of text and reads such
 * text back. ChartFileText writes the sections in a fixed order and closes with a checksum line;
 * ReadContent asks TReader for the same keys in the same order, so a change to one side needs the
 * same change on the other. TReader holds the position and line number that its checks share, and
 * any failed check throws TChartFileError. ReadChartFile catches that, and hands over the result
 * only after the checksum and the end of the text have been checked.
 */
#include "viewing/model/ChartFile.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

const char* const ChartFileMagic = "ORVANE CHART FILE";

namespace {

// FNV-1a over the bytes before the closing line: catches a flipped or lost byte
// anywhere in the file.
uint32_t Checksum(std::string_view bytes) {
    // The start value is also the result for empty input. The multiplication wraps at 32 bits,
    // which is defined for unsigned numbers and part of the hash.
    uint32_t h = 2166136261u;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

std::string Hex8(uint32_t v) {
    // Eight digits and the closing zero. Leading zeros and capitals are kept because the reader
    // compares the checksum as text: 0x1A2B becomes "00001A2B".
    char text[9];
    std::snprintf(text, sizeof text, "%08X", v);
    return text;
}

// Texts are one field each: a backslash, a tab and the line breaks are escaped.
std::string Escape(std::string_view text) {
    // After this a raw tab can only separate fields and a raw line feed can only end a line, which
    // Split and NextLine rely on. A new escape here needs a matching case in Split, which refuses
    // those it does not know.
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

// Shortest text that reads back as the same double, whatever the locale.
std::string Number(double v) {
    // NaN gets a word of its own, which TReader::Double turns back into NaN.
    if (std::isnan(v)) return "gap";
    // The longest shortest-form double, such as -1.7976931348623157e+308, takes 24 characters, so
    // the conversion always fits and its error code is not looked at.
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, v);
    return std::string(text, r.ptr);
}

// Collects the file text. Fields go in as they are, so callers escape free text first.
class TWriter {
public:
    // Joins the fields with tabs; the key is part of the first one. {"UTCOffset=5", "0"} becomes
    // "UTCOffset=5", a tab, "0" and the line break.
    void Line(std::initializer_list<std::string> fields) {
        bool first = true;
        for (const std::string& f : fields) {
            if (!first) Text += '\t';
            Text += f;
            first = false;
        }
        Text += "\r\n";
    }
    std::string Text;
};

// A type of its own lets ReadChartFile pass these messages on unchanged, while other exceptions
// get a general introduction.
class TChartFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Walks through the text line by line without copying it, so the text must outlive the reader.
// Fields are returned as unescaped copies.
class TReader {
public:
    explicit TReader(std::string_view text) : FText(text) {}

    // The fields of the next line, which must start with `key` + "=".
    std::vector<std::string> Line(std::string_view key, size_t fieldCount) {
        std::string_view line = NextLine();
        // The order of the tests matters: a line shorter than the key already differs in the first
        // one, so the second substr never starts beyond the end of the line, which would throw. A
        // line that is just the key fails on the missing "=".
        if (line.substr(0, key.size()) != key || line.substr(key.size(), 1) != "=")
            Fail("\"" + std::string(key) + "=\" expected");
        std::vector<std::string> fields = Split(line.substr(key.size() + 1));
        if (fields.size() != fieldCount)
            Fail(std::to_string(fieldCount) + " fields expected, found " +
                 std::to_string(fields.size()));
        return fields;
    }
    std::string_view NextLine() {
        if (FPos >= FText.size()) Fail("the file ends too early");
        size_t end = FText.find('\n', FPos);
        // A line counts only with its line feed, so a file cut off inside its last line is
        // refused.
        if (end == std::string_view::npos) Fail("the file ends too early");
        std::string_view line = FText.substr(FPos, end - FPos);
        // Lines may end in "\r\n" or "\n" here, but the checksum is taken over the raw bytes, so a
        // file whose line breaks were converted still fails at the end.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Kept for the checksum, which covers the bytes up to the start of the closing line.
        FLineStart = FPos;
        FPos = end + 1;
        ++FLineNumber;
        return line;
    }
    std::vector<std::string> Split(std::string_view text) {
        // Starting with one empty field makes the result one longer than the number of tabs: empty
        // text gives one empty field, and a trailing tab gives an empty last field, as for a point
        // with an empty label.
        std::vector<std::string> fields(1);
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\t') {
                fields.emplace_back();
            } else if (c == '\\') {
                if (++i >= text.size()) Fail("a text ends in a lone backslash");
                switch (text[i]) {
                    case 't': fields.back() += '\t'; break;
                    case 'n': fields.back() += '\n'; break;
                    case 'r': fields.back() += '\r'; break;
                    case '\\': fields.back() += '\\'; break;
                    default: Fail("unknown escape \\" + std::string(1, text[i]));
                }
            } else {
                fields.back() += c;
            }
        }
        return fields;
    }
    double Double(const std::string& field) {
        if (field == "gap") return std::nan("");
        double v = 0;
        const auto r = std::from_chars(field.data(), field.data() + field.size(), v);
        // The whole field must be used up, so "1.5x" fails. from_chars also accepts "inf" and
        // "nan"; the isfinite test refuses them, leaving "gap" as the one spelling of NaN.
        if (r.ec != std::errc() || r.ptr != field.data() + field.size() || !std::isfinite(v))
            Fail("'" + field + "' is not a number");
        return v;
    }
    // Both limits are included. The range is checked before callers cast the value to a narrower
    // type or an enum.
    long Integer(const std::string& field, long minimum, long maximum) {
        long v = 0;
        const auto r = std::from_chars(field.data(), field.data() + field.size(), v);
        if (r.ec != std::errc() || r.ptr != field.data() + field.size() || v < minimum ||
            v > maximum)
            Fail("'" + field + "' is not a whole number from " + std::to_string(minimum) +
                 " to " + std::to_string(maximum));
        return v;
    }
    bool Flag(const std::string& field) { return Integer(field, 0, 1) == 1; }
    // Counts are checked against what is left of the file, so a damaged count
    // cannot ask for a huge allocation.
    size_t Count(const std::string& field) {
        // The upper limit fits a 32-bit long.
        const long n = Integer(field, 0, 2000000000L);
        // Each counted item takes at least one line, and so at least one byte: with 300 bytes
        // left, a count of 301 cannot be true.
        if (static_cast<size_t>(n) > FText.size() - FPos) Fail("the count " + field + " is larger than the file");
        return static_cast<size_t>(n);
    }
    [[noreturn]] void Fail(const std::string& reason) {
        throw TChartFileError("line " + std::to_string(FLineNumber) + ": " + reason);
    }
    size_t LineStart() const { return FLineStart; }
    bool AtEnd() const { return FPos == FText.size(); }
    std::string_view Text() const { return FText; }

private:
    std::string_view FText;
    size_t FPos = 0, FLineStart = 0;
    int FLineNumber = 0;
};

// Fills `c` as it goes and throws at the first mismatch, so `c` may be half filled on failure.
// ReadChartFile therefore passes a local object.
void ReadContent(TReader& r, TChartFileContent& c) {
    if (r.NextLine() != ChartFileMagic) r.Fail("this is not an Orvane chart file");
    const long version = r.Integer(r.Line("Version", 1)[0], 1, 1000000);
    // Checked before anything else is read, so a newer layout is reported as such and not as a
    // missing key further down.
    if (version > ChartFileVersion)
        r.Fail("the file is of version " + std::to_string(version) + "; this program reads up to version " +
               std::to_string(ChartFileVersion));
    TChartModel& chart = c.Chart;
    chart.Title = r.Line("Title", 1)[0];
    chart.BottomAxisShowsPointLabels = r.Flag(r.Line("BottomAxisShowsPointLabels", 1)[0]);
    auto offsets = r.Line("UTCOffset", 2);
    c.Controls.UTCOffset = static_cast<int32_t>(r.Integer(offsets[0], 0, 255));
    c.Controls.UTCOffsetFromLogger = static_cast<int32_t>(r.Integer(offsets[1], 0, 255));

    const size_t descriptors = r.Count(r.Line("Descriptors", 1)[0]);
    for (size_t i = 0; i < descriptors; ++i) {
        auto f = r.Line("Descriptor", 7);
        c.Controls.SensorNames.push_back(f[0]);
        c.Controls.ChannelDescriptors.push_back(f[1]);
        c.Controls.Dimensions.push_back(f[2]);
        c.Controls.Units.push_back(f[3]);
        c.Controls.DimensionIndexes.push_back(f[4]);
        c.Controls.AssignedUnitIndexes.push_back(f[5]);
        c.Controls.BaseUnitIndexes.push_back(f[6]);
    }
    const size_t axes = r.Count(r.Line("Axes", 1)[0]);
    for (size_t i = 0; i < axes; ++i) {
        auto f = r.Line("Axis", 3);
        TSiteDownloadAxis axis;
        axis.EngUnit = f[0];
        axis.BaseDimensionIndex = static_cast<int>(r.Integer(f[1], 0, 255));
        axis.AssignedUnitIndex = static_cast<int>(r.Integer(f[2], 0, 255));
        c.Axes.push_back(axis);
    }
    const size_t annotations = r.Count(r.Line("Annotations", 1)[0]);
    for (size_t i = 0; i < annotations; ++i) {
        auto f = r.Line("Annotation", 3);
        // The file has left, top, text, while the struct starts with the text.
        chart.Annotations.push_back({f[2], static_cast<int>(r.Integer(f[0], -100000, 100000)),
                                     static_cast<int>(r.Integer(f[1], -100000, 100000))});
    }
    const size_t series = r.Count(r.Line("Series", 1)[0]);
    for (size_t i = 0; i < series; ++i) {
        auto f = r.Line("Line", 11);
        TChartSeries s;
        s.Title = f[0];
        s.Color = {static_cast<uint8_t>(r.Integer(f[1], 0, 255)),
                   static_cast<uint8_t>(r.Integer(f[2], 0, 255)),
                   static_cast<uint8_t>(r.Integer(f[3], 0, 255))};
        // The limits are the first and last enumerators, so the cast always gives a named style.
        s.PenStyle = static_cast<TChartPenStyle>(r.Integer(f[4], psSolid, psDashDotDot));
        s.PenWidth = static_cast<int>(r.Integer(f[5], 0, 100));
        s.Active = r.Flag(f[6]);
        s.XIsDateTime = r.Flag(f[7]);
        const size_t points = r.Count(f[8]);
        const bool labels = r.Flag(f[9]);
        if (f[10] != "points") r.Fail("\"points\" expected");
        s.X.reserve(points);
        s.Y.reserve(points);
        for (size_t p = 0; p < points; ++p) {
            std::vector<std::string> cells = r.Split(r.NextLine());
            // The label flag of the series line fixes the width of all its point lines: x and y,
            // plus the label when the flag is 1.
            if (cells.size() != (labels ? 3u : 2u)) r.Fail("a point line expected");
            const double x = r.Double(cells[0]);
            // Double accepts "gap" for either column, but only y may be one.
            if (std::isnan(x)) r.Fail("a gap has no x value");
            s.Add(x, r.Double(cells[1]));
            if (labels) s.Labels.push_back(cells[2]);
        }
        chart.Series.push_back(std::move(s));
    }
    auto end = r.Line("End", 1);
    // The closing line has just been read, so LineStart is where it begins; reading another line
    // first would move the end of the checked bytes.
    const std::string expected = Hex8(Checksum(r.Text().substr(0, r.LineStart())));
    if (end[0] != expected) r.Fail("the checksum does not match: the file is damaged");
    if (!r.AtEnd()) r.Fail("text after the end of the chart");
}

}  // namespace

std::string ChartFileText(const TChartModel& chart, const TSiteDownloadSeriesControls& c,
                          const std::vector<TSiteDownloadAxis>& axes) {
    // The number of rows follows SensorNames; a list that is shorter gives empty fields, so each
    // row keeps its seven fields.
    auto at = [](const std::vector<std::string>& v, size_t i) {
        return i < v.size() ? Escape(v[i]) : std::string();
    };
    TWriter w;
    w.Text = std::string(ChartFileMagic) + "\r\n";
    w.Line({"Version=" + std::to_string(ChartFileVersion)});
    w.Line({"Title=" + Escape(chart.Title)});
    w.Line({"BottomAxisShowsPointLabels=" + std::string(chart.BottomAxisShowsPointLabels ? "1" : "0")});
    w.Line({"UTCOffset=" + std::to_string(c.UTCOffset), std::to_string(c.UTCOffsetFromLogger)});
    w.Line({"Descriptors=" + std::to_string(c.SensorNames.size())});
    for (size_t i = 0; i < c.SensorNames.size(); ++i)
        w.Line({"Descriptor=" + at(c.SensorNames, i), at(c.ChannelDescriptors, i),
                at(c.Dimensions, i), at(c.Units, i), at(c.DimensionIndexes, i),
                at(c.AssignedUnitIndexes, i), at(c.BaseUnitIndexes, i)});
    w.Line({"Axes=" + std::to_string(axes.size())});
    for (const TSiteDownloadAxis& a : axes)
        w.Line({"Axis=" + Escape(a.EngUnit), std::to_string(a.BaseDimensionIndex),
                std::to_string(a.AssignedUnitIndex)});
    w.Line({"Annotations=" + std::to_string(chart.Annotations.size())});
    for (const TChartAnnotation& a : chart.Annotations)
        w.Line({"Annotation=" + std::to_string(a.Left), std::to_string(a.Top), Escape(a.Text)});
    w.Line({"Series=" + std::to_string(chart.Series.size())});
    for (const TChartSeries& s : chart.Series) {
        // Labels are written only when there is exactly one per point; otherwise the flag is 0 and
        // the reader expects two cells per line.
        const bool labels = !s.Labels.empty() && s.Labels.size() == s.Count();
        w.Line({"Line=" + Escape(s.Title), std::to_string(s.Color.R), std::to_string(s.Color.G),
                std::to_string(s.Color.B), std::to_string(static_cast<int>(s.PenStyle)),
                std::to_string(s.PenWidth), s.Active ? "1" : "0", s.XIsDateTime ? "1" : "0",
                std::to_string(s.Count()), labels ? "1" : "0", "points"});
        for (size_t p = 0; p < s.Count(); ++p) {
            w.Text += Number(s.X[p]);
            w.Text += '\t';
            w.Text += Number(s.Y[p]);
            if (labels) {
                w.Text += '\t';
                w.Text += Escape(s.Labels[p]);
            }
            w.Text += "\r\n";
        }
    }
    // The argument is worked out before Line appends to the text, so the checksum covers
    // everything before "End=".
    w.Line({"End=" + Hex8(Checksum(w.Text))});
    return w.Text;
}

bool ReadChartFile(std::string_view text, TChartFileContent& content, std::string& error) {
    // Everything is read into this object first and moved to the caller only on success.
    TChartFileContent read;
    TReader reader(text);
    try {
        ReadContent(reader, read);
    } catch (const TChartFileError& e) {
        error = e.what();
        // Covers exceptions that are not format errors, such as running out of memory.
        return false;
    } catch (const std::exception& e) {
        error = std::string("the chart file cannot be read: ") + e.what();
        return false;
    }
    content = std::move(read);
    return true;
}
