#include "processing/TimeBaseZero.h"

#include "util/ConvertError.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

// Two decimal digits at 1-based position `pos` of `line`.
int TwoDigitsAt(const std::string& line, size_t pos) {
    if (pos < 1 || pos + 1 > line.size())
        throw EConvertError("The sample rate line of the PRN data is too short: " + line);
    return StrToInt(line.substr(pos - 1, 2));
}

// `line` with its first 22 characters (the date and time items) replaced.
std::string ReplacePrefix(const std::string& line, const std::string& prefix) {
    return prefix + (line.size() > 22 ? line.substr(22) : std::string());
}

}  // namespace

std::vector<std::string> MakeTimeBaseZeroLines(const std::vector<std::string>& prnLines) {
    std::vector<std::string> out;
    size_t i = 0;
    const size_t n = prnLines.size();
    while (i < n && prnLines[i].find("SAMPLE RATE") == std::string::npos) out.push_back(prnLines[i++]);
    if (i >= n) return out;

    // The interval stands three characters after the first colon: "...:","hh:mm:ss".
    const std::string& rateLine = prnLines[i];
    size_t colon = rateLine.find(':');
    if (colon == std::string::npos)
        throw EConvertError("The sample rate line of the PRN data has no colon: " + rateLine);
    size_t k = colon + 1;  // 1-based
    double interval = TwoDigitsAt(rateLine, k + 4) + TwoDigitsAt(rateLine, k + 7) / 60.0 +
                      TwoDigitsAt(rateLine, k + 10) / 3600.0;
    out.push_back(rateLine);
    out.push_back("\"PRECISION   :\",\"ZEROBASE\"");
    i += 2;  // the precision line of the PRN file is replaced by the line above

    while (i < n && prnLines[i].find("DATE") == std::string::npos) out.push_back(prnLines[i++]);

    static const char* const labels[3] = {"TIME    ", "HOURS   ", "        "};
    for (int l = 0; l < 3 && i < n; ++l, ++i)
        out.push_back(ReplacePrefix(prnLines[i], std::string("\"") + labels[l] + "\","));

    double elapsed = 0;
    for (; i + 1 < n; ++i) {
        out.push_back(ReplacePrefix(prnLines[i], FloatToStr(elapsed) + ","));
        elapsed = double(RoundHalfEven((elapsed + interval) * 10000)) / 10000;
    }
    return out;
}
