#include "processing/BadBanks.h"

#include "util/CommaText.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

// Length of the first `count` lines of `text`, line breaks included.
size_t HeadLength(const std::string& text, int count) {
    size_t pos = 0;
    for (int n = 0; n < count && pos < text.size(); ++n) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) return text.size();
        pos = end + 1;
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    }
    return pos;
}

}  // namespace

bool DidRemoveDataFromWrongBanks(std::string& ADataStream, const std::string& ANotForGraphingValue) {
    return DidRemoveDataFromWrongBanksWithNumberOfDateAndTimeColumns(ADataStream,
                                                                     ANotForGraphingValue, 2);
}

bool DidRemoveDataFromWrongBanksWithNumberOfDateAndTimeColumns(
    std::string& ADataStream, const std::string& ANotForGraphingValue,
    int NumberOfDateAndTimeColumns) {
    if (ADataStream.empty()) return false;
    // The title line (line 6) decides; a text without two banks is not split at all.
    std::vector<std::string> head = SplitLines(std::string_view(ADataStream).substr(0, HeadLength(ADataStream, 7)));
    if (head.size() < 7) return false;

    // The two PARALLEL columns of the title line: the first ends the first bank's
    // columns, the second the second bank's.
    TStringList titles = DelimitedTextSplit(head[6], ',', '"', true);
    int p1 = -1, p2 = -1;
    for (size_t i = 0; i < titles.size(); ++i) {
        if (titles[i].find("PARALLEL") == std::string::npos) continue;
        if (p1 < 0) {
            p1 = int(i);
        } else {
            p2 = int(i);
            break;
        }
    }
    if (p1 < 0 || p2 < 0) return false;
    std::vector<std::string> lines = SplitLines(ADataStream);

    const std::string filler = PadLeft(ANotForGraphingValue, 10);
    const int firstValue = NumberOfDateAndTimeColumns;
    bool changed = false;
    // The first data line (line 9) is never changed: it may pair the first record
    // with the dummy record of an odd first day.
    for (size_t n = 10; n < lines.size(); ++n) {
        std::string& line = lines[n];
        if (line.find("POWER") != std::string::npos) continue;
        TStringList items = DelimitedTextSplit(line, ',', '"', true);
        // Lines that stop before the second bank's parallel cell (the midnight pair
        // of daily strobe totals carries the first bank only) are left as they are.
        if (int(items.size()) <= p2 || int(items.size()) < firstValue) continue;
        int bank1 = StrToInt(items[size_t(p1)]);
        int bank2 = StrToInt(items[size_t(p2)]);
        if (bank1 == bank2) {
            if (bank1 != 0) {
                for (int i = p1 + 1; i < p2; ++i) items[size_t(i)] = filler;
            } else {
                for (int i = firstValue; i < p1; ++i) items[size_t(i)] = filler;
            }
        }
        std::string rebuilt;
        for (int i = 0; i < firstValue && i < int(items.size()); ++i)
            rebuilt += '"' + items[size_t(i)] + "\",";
        for (size_t i = size_t(firstValue); i < items.size(); ++i) {
            if (i > size_t(firstValue)) rebuilt += ',';
            rebuilt += items[i];
        }
        if (rebuilt != line) changed = true;
        line = std::move(rebuilt);
    }
    ADataStream = JoinLines(lines, "\r\n");
    return changed;
}
