// Chart file reader: any bytes are either a whole chart file or refused with a
// message, and a refused file leaves the content as it was. The checksum line
// is also put right, so that the fuzzer reaches the records behind it; a file
// that reads writes back to the same content.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "viewing/model/ChartFile.h"

namespace {

std::string WithChecksum(std::string_view text) {
    const size_t end = text.rfind("End=");
    std::string body(text.substr(0, end == std::string_view::npos ? text.size() : end));
    uint32_t h = 2166136261u;
    for (unsigned char c : body) {
        h ^= c;
        h *= 16777619u;
    }
    char line[32];
    std::snprintf(line, sizeof line, "End=%08X\r\n", h);
    return body + line;
}

void Check(std::string_view text) {
    TChartFileContent content;
    content.Chart.Title = "before";
    std::string error;
    if (!ReadChartFile(text, content, error)) {
        if (error.empty() || content.Chart.Title != "before" || !content.Chart.Series.empty()) std::abort();
        return;
    }
    const std::string again = ChartFileText(content.Chart, content.Controls, content.Axes);
    TChartFileContent reread;
    if (!ReadChartFile(again, reread, error)) std::abort();
    if (ChartFileText(reread.Chart, reread.Controls, reread.Axes) != again) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Check(text);
    Check(WithChecksum(text));
    return 0;
}
