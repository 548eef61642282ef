/*
 * Renders the simulated memory as RAW text by reading it back through TSimLogger.
 * SimRecordingAsRaw gets each stretch from RecordedBytes, which follows the header's pointers, and
 * prints it with AppendDataLines. GV/GZ sectors are read by selecting them one by one.
 */
#include "tools/vestrel-sim/sim/SimRawExport.h"

#include <algorithm>
#include <vector>

namespace {

int Get16(const TBytes& h, int at) { return h[size_t(at)] << 8 | h[size_t(at + 1)]; }

// 100 bytes give a full line, a line of 72 digits padded with 56 "F", and the closing line. An
// exact multiple of 64, or no data, gets an extra "F" line.
void AppendDataLines(std::string& text, const TBytes& data) {
    for (size_t i = 0; i < data.size(); i += 64) {
        size_t n = std::min<size_t>(64, data.size() - i);
        std::string line = BinToHex(data.data() + i, n);
        line.resize(128, 'F');
        text += line + "\r\n";
    }
    if (data.size() % 64 == 0) text += std::string(128, 'F') + "\r\n";
    text += std::string(128, 'F') + "\r\n";
}

// The recorded bytes of the selected sector (or the KB16 ring), in recording order.
TBytes RecordedBytes(const TSimLogger& logger, const TBytes& header) {
    int start = Get16(header, 44), stop = Get16(header, 46);
    int limit = (header[31] + 1) * 256;
    // A write position that has just wrapped stands at 160, which here means the end of memory.
    if (stop == 160) stop = limit;
    if (start < stop) return logger.ReadMemory(start, stop - start);
    // With start 30000, stop 400 and limit 32768 this joins 2768 and 240 bytes.
    TBytes a = logger.ReadMemory(start, limit - start);
    TBytes b = logger.ReadMemory(160, stop - 160);
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

std::string SimRecordingAsRaw(TSimLogger& logger) {
    TBytes live = logger.LiveHeader();
    if (!logger.IsGen2()) {
        std::string text = BinToHex(live) + "\r\n";
        AppendDataLines(text, RecordedBytes(logger, live));
        return text;
    }
    const int total = live[157], startSector = live[65], current = live[66];
    std::vector<int> order;
    // Sector 0 is skipped on wrapping: start 5, current 2 and 8 sectors give 5, 6, 7, 1, 2. The
    // size test ends the walk if the current sector is never met.
    for (int s = startSector;; s = s + 1 >= total ? 1 : s + 1) {
        order.push_back(s);
        if (s == current || int(order.size()) > total) break;
    }
    TBytes data, lastHeader;
    const int selected = logger.SelectedSector();
    for (size_t k = 0; k < order.size(); ++k) {
        logger.SetSector(order[k]);
        TBytes h = logger.ReadMemory(0, 160);
        TBytes bytes = RecordedBytes(logger, h);
        if (k > 0) {
            size_t strip = (bytes.size() > 5 && (bytes[5] & 0x80) && bytes[5] < 252) ? 6 : 5;
            bytes.erase(bytes.begin(), bytes.begin() + long(std::min(strip, bytes.size())));
        }
        data.insert(data.end(), bytes.begin(), bytes.end());
        lastHeader = h;
        lastHeader[78] = uint8_t(order[k]);
    }
    logger.SetSector(selected);
    std::string text = BinToHex(lastHeader) + "\r\n";
    AppendDataLines(text, data);
    return text;
}
