// Memory into RAW text: the text helpers of the download, backload and sector
// joining (the reading itself is TMemoryDownload, MemoryDownload.cpp).
//
// A RAW text is the header line (160 bytes in hex) followed by data lines of
// 64 bytes each, the last padded with "F", and a closing line of 128 "F".
#include <algorithm>
#include <exception>

#include "logger/link/LoggerHWInterface.h"
#include "util/ConvertError.h"
#include "util/StringUtils.h"

namespace {

const char* const PartialDownloadFailed = "Writing a partial download failed.";

std::string HeaderLine(const TLoggerHeader& header) { return BinToHex(header.data(), header.size()); }

bool AllF(const std::string& line) {
    return !line.empty() && std::all_of(line.begin(), line.end(), [](char c) { return c == 'F'; });
}

// Removes whole "FF" pairs from the end of a hex line.
std::string StripTrailingFF(std::string line) {
    while (line.size() >= 2 && line.compare(line.size() - 2, 2, "FF") == 0) line.resize(line.size() - 2);
    return line;
}

}  // namespace

// ---- RAW text helpers ----------------------------------------------------------------

void TLoggerHWInterface::AppendRawDataLines(const TBytes& data, TRawFileStrings& lines) {
    const std::string allF(2 * RawBytesPerLine, 'F');
    for (size_t i = 0; i < data.size(); i += RawBytesPerLine) {
        const size_t n = std::min<size_t>(RawBytesPerLine, data.size() - i);
        std::string line = BinToHex(data.data() + i, n);
        line.resize(2 * RawBytesPerLine, 'F');
        lines.push_back(std::move(line));
    }
    // Data ending on a line boundary gets a whole line of padding.
    if (data.size() % RawBytesPerLine == 0) lines.push_back(allF);
    lines.push_back(allF);
}

void TLoggerHWInterface::ConvertFirstLineOfRawFileToHeader(const std::string& FirstLine,
                                                           TLoggerHeader& LoggerHeader) {
    const size_t count = std::min<size_t>(LoggerHeader.size(), FirstLine.size() / 2);
    for (size_t i = 0; i < count; ++i)
        LoggerHeader[i] = uint8_t(HexToInt(std::string_view(FirstLine).substr(2 * i, 2)));
}

bool TLoggerHWInterface::WritePartialDownload(const TBytes& RawDataStream,
                                              TRawFileStrings& RawFileStrings,
                                              std::string& ErrorString, int LastAddressRead) {
    try {
        if (RawFileStrings.empty()) throw EConvertError("The RAW text has no header line.");
        TLoggerHeader header{};
        ConvertFirstLineOfRawFileToHeader(RawFileStrings[0], header);
        AppendRawDataLines(RawDataStream, RawFileStrings);
        // The stop pointer tells where the data held here ends.
        header[46] = uint8_t((LastAddressRead >> 8) & 0xFF);  // MSMemStop
        header[47] = uint8_t(LastAddressRead & 0xFF);         // LSMemStop
        RawFileStrings[0] = HeaderLine(header);
        return true;
    } catch (const std::exception& e) {
        ErrorString += PartialDownloadFailed;
        ErrorString += std::string(" ") + e.what();
        return false;
    }
}

void TLoggerHWInterface::AddRawStrings(TRawFileStrings& ARawStrings,
                                       const TRawFileStrings& ACurrentRawStrings,
                                       int ACurrentSector) {
    if (ACurrentRawStrings.empty()) return;
    TLoggerHeader header{};
    ConvertFirstLineOfRawFileToHeader(ACurrentRawStrings[0], header);
    header[78] = uint8_t(ACurrentSector);
    if (ARawStrings.empty()) {
        ARawStrings.push_back(HeaderLine(header));
        ARawStrings.insert(ARawStrings.end(), ACurrentRawStrings.begin() + 1,
                           ACurrentRawStrings.end());
        return;
    }
    ARawStrings[0] = HeaderLine(header);
    // Drop the closing line and the padding of the text gathered so far.
    if (ARawStrings.size() > 1 && AllF(ARawStrings.back())) ARawStrings.pop_back();
    if (ARawStrings.size() > 1) {
        std::string last = StripTrailingFF(ARawStrings.back());
        if (last.empty())
            ARawStrings.pop_back();
        else
            ARawStrings.back() = std::move(last);
    }
    if (ACurrentRawStrings.size() < 2) return;
    // The sector's first data line without its start-of-recording stamp: 6 bytes
    // when the sixth is a stamp byte (bit 7 set, below the 252-255 markers).
    TBytes first;
    HexToBin(ACurrentRawStrings[1], first);
    const size_t stamp = first.size() >= 6 && (first[5] & 0x80) && first[5] < 252 ? 6 : 5;
    if (first.size() > stamp) ARawStrings.push_back(BinToHex(first.data() + stamp, first.size() - stamp));
    ARawStrings.insert(ARawStrings.end(), ACurrentRawStrings.begin() + 2, ACurrentRawStrings.end());
}
