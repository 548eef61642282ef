/*
 * Turns a typed list into numbers in the order written, keeping duplicates: "3,1-3" gives 3, 1, 2,
 * 3.
 */
#include "viewing/model/ChannelList.h"

#include "util/NumberText.h"
#include "util/StringUtils.h"

bool ParseChannelList(const std::string& text, std::vector<int>& channels, std::string& error) {
    channels.clear();
    size_t start = 0;
    // The <= gives an empty text or a trailing comma one last, empty part to be checked.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string part = Trim(text.substr(start, end - start));
        const size_t dash = part.find('-');
        int from = 0, to = 0;
        const bool ok = dash == std::string::npos
                            ? TryStrToInt(part, from) && (to = from, true)
                            : TryStrToInt(part.substr(0, dash), from) && TryStrToInt(part.substr(dash + 1), to);
        // The order matters: once from >= 1 and to >= from hold, the subtraction cannot overflow.
        if (!ok || from < 1 || to < from || to - from > 10000) {
            error = "\"" + text + "\" is not a list of series numbers such as 1,3,5-7";
            return false;
        }
        for (int c = from; c <= to; ++c) channels.push_back(c);
        start = end + 1;
    }
    return true;
}
