#include "logger/records/RawTextFormat.h"

#include <algorithm>
#include <exception>

#include "util/ConvertError.h"

namespace {

const char* const PartialDownloadFailed = "Writing a partial download failed.";
// Header bytes the download rewrites.
constexpr size_t MSMemStopByte = 46;
constexpr size_t LSMemStopByte = 47;
constexpr size_t SectorByte = 78;

// An empty line does not count, although all_of alone would accept it.
bool AllF(const std::string& line) {
    return !line.empty() && std::all_of(line.begin(), line.end(), [](char c) { return c == 'F'; });
}

// Removes whole "FF" pairs from the end of a hex line.
std::string StripTrailingFF(std::string line) {
    while (line.size() >= 2 && line.compare(line.size() - 2, 2, "FF") == 0) line.resize(line.size() - 2);
    // Pairs are taken from the end, so a line of even length stays on byte boundaries: "1AAFFF"
    // becomes "1AAF", and the F that belongs to AF survives.
    return line;
}

}  // namespace

// ---- reading -------------------------------------------------------------------

TRawHeaderLine ReadRawHeaderLine(std::string_view line) {
    TRawHeaderLine result;
    TBytes bytes;
    try {
        if (!DecodeHexStr(line, bytes, &result.Reason)) {
            result.Status = TRawHeaderLineStatus::Unpaired;
            return result;
        }
    } catch (const EConvertError& e) {
        result.Status = TRawHeaderLineStatus::NotHex;
        result.Reason = e.what();
        return result;
    }
    // The limit depends on the number of characters: 200 digits decode to 100 bytes, under the
    // limit of 160, and 100 digits to 50 bytes, under the limit of 80. Both are copied in full yet
    // end as OtherLength, so a filled Header alone does not mean the line was whole.
    const size_t limit = line.size() > 160 ? 160 : 80;
    const size_t count = std::min(limit, bytes.size());
    std::copy_n(bytes.begin(), count, result.Header.begin());
    result.BytesRead = int(count);
    if (line.size() != 160 && line.size() != 320) {
        result.Status = TRawHeaderLineStatus::OtherLength;
        result.Reason = "A RAW header line is 160 or 320 hex digits; this one has " +
                        std::to_string(line.size()) + ".";
    }
    return result;
}

bool AppendRawDataLine(std::string_view line, TBytes& stream, std::string* message) {
    // Decoding goes to this buffer first, so a rejected line leaves the stream untouched. One
    // buffer per thread serves line after line.
    thread_local TBytes scratch;
    if (!HexToBin(line, scratch)) {
        // Throws EConvertError for a character that is not a hex digit.
        std::string unpaired;
        if (!DecodeHexStr(line, scratch, &unpaired)) {
            if (message) *message = unpaired.empty() ? UnpairedHexMessage : unpaired;
            return false;
        }
    }
    stream.insert(stream.end(), scratch.begin(), scratch.end());
    return true;
}

bool LastRawDataBytes(const TRawFileStrings& raw, size_t& lineIndex, std::string& lastBytes) {
    // Header, at least one data line and the closing line.
    if (raw.size() < 3) return false;
    size_t last = raw.size() - 2;
    std::string bytes = StripTrailingFF(raw[last]);
    // Nothing left means the data ended on a line boundary, so the line before is taken
    // unstripped. With header, data, padding and closing line, last goes from 2 to 1; with only
    // three lines the header would be next, hence false.
    if (bytes.empty()) {
        if (last < 2) return false;
        --last;
        bytes = raw[last];
    }
    lineIndex = last;
    lastBytes = std::move(bytes);
    return true;
}

// ---- writing -------------------------------------------------------------------

std::string RawHeaderLine(const TLoggerHeader& header) { return BinToHex(header.data(), header.size()); }

// Adds behind whatever lines already holds. 130 bytes give two full lines, a third of 4 digits and
// 124 F, and the closing line; 128 bytes give two full lines and two lines of F. Empty data gives
// just the two lines of F.
void AppendRawDataLines(const TBytes& data, TRawFileStrings& lines) {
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

bool WritePartialDownload(const TBytes& RawDataStream, TRawFileStrings& RawFileStrings,
                          std::string& ErrorString, int LastAddressRead) {
    try {
        if (RawFileStrings.empty()) throw EConvertError("The RAW text has no header line.");
        TRawHeaderLine line = ReadRawHeaderLine(RawFileStrings[0]);
        // This check comes before the first append, so a bad header leaves the text as it was.
        if (!line.Whole()) throw EConvertError(line.Reason);
        AppendRawDataLines(RawDataStream, RawFileStrings);
        // The stop pointer tells where the data held here ends.
        line.Header[MSMemStopByte] = uint8_t((LastAddressRead >> 8) & 0xFF);
        // Only the low 16 bits are kept: address 0x1234 puts 0x12 in byte 46 and 0x34 in byte 47.
        line.Header[LSMemStopByte] = uint8_t(LastAddressRead & 0xFF);
        // A header line of 160 digits comes back as 320, with zeros for the bytes it did not have.
        RawFileStrings[0] = RawHeaderLine(line.Header);
        return true;
    } catch (const std::exception& e) {
        // Added to the string, so messages already in it are kept.
        ErrorString += PartialDownloadFailed;
        ErrorString += std::string(" ") + e.what();
        return false;
    }
}

bool AddRawStrings(TRawFileStrings& ARawStrings, const TRawFileStrings& ACurrentRawStrings,
                   int ACurrentSector, std::string* error) {
    if (ACurrentRawStrings.empty()) return true;
    TRawHeaderLine line = ReadRawHeaderLine(ACurrentRawStrings[0]);
    if (!line.Whole()) {
        if (error) *error = "The sector's RAW header line cannot be read: " + line.Reason;
        return false;
    }
    line.Header[SectorByte] = uint8_t(ACurrentSector);
    // The first sector keeps its stamp, padding and closing line; the ending is taken off when the
    // next sector is joined.
    if (ARawStrings.empty()) {
        ARawStrings.push_back(RawHeaderLine(line.Header));
        ARawStrings.insert(ARawStrings.end(), ACurrentRawStrings.begin() + 1, ACurrentRawStrings.end());
        return true;
    }
    ARawStrings[0] = RawHeaderLine(line.Header);
    // Drop the closing line and the padding of the text gathered so far.
    if (ARawStrings.size() > 1 && AllF(ARawStrings.back())) ARawStrings.pop_back();
    if (ARawStrings.size() > 1) {
        std::string last = StripTrailingFF(ARawStrings.back());
        if (last.empty())
            ARawStrings.pop_back();
        else
            ARawStrings.back() = std::move(last);
    }
    if (ACurrentRawStrings.size() < 2) return true;
    // The sector's first data line without its start-of-recording stamp: 6 bytes
    // when the sixth is a stamp byte (bit 7 set, below the 252-255 markers).
    TBytes first;
    HexToBin(ACurrentRawStrings[1], first);
    // A sixth byte of 0x85 (133) gives 6, while 0x40 (bit 7 clear) or 0xFD (253) gives 5. A line
    // with no bytes beyond the stamp adds nothing.
    const size_t stamp = first.size() >= 6 && (first[5] & 0x80) && first[5] < 252 ? 6 : 5;
    if (first.size() > stamp) ARawStrings.push_back(BinToHex(first.data() + stamp, first.size() - stamp));
    ARawStrings.insert(ARawStrings.end(), ACurrentRawStrings.begin() + 2, ACurrentRawStrings.end());
    return true;
}

// ---- complete-memory dumps ---------------------------------------------------

TRawFileStrings MemoryDumpLines(const TRawFileStrings& rawText, size_t bytes, int dropFromSecondLine) {
    TRawFileStrings dump;
    // Rounds up to whole lines: 100 bytes need (100 + 63) / 64 = 2 lines, and the second is cut to
    // 36 bytes, or 72 digits. A multiple of 64 needs no cut.
    const size_t dataLines = (bytes + RawBytesPerLine - 1) / RawBytesPerLine;
    for (size_t i = 1; i <= dataLines && i < rawText.size(); ++i) dump.push_back(rawText[i]);
    if (!dump.empty() && bytes % RawBytesPerLine != 0) dump.back().resize(2 * (bytes % RawBytesPerLine));
    // Must follow the cut above, which counts from the original start of the line: with 100 bytes
    // and 6 dropped, the 72 digits become 60.
    if (dropFromSecondLine > 0 && dump.size() > 1)
        dump[1].erase(0, std::min(dump[1].size(), size_t(2 * dropFromSecondLine)));
    return dump;
}

// Gives the dump the same two-line ending that AppendRawDataLines writes for data ending on a line
// boundary. A short last dump line keeps its length.
TRawFileStrings MemoryDumpAsRawData(const TRawFileStrings& dumpLines) {
    TRawFileStrings raw = dumpLines;
    raw.push_back(std::string(2 * RawBytesPerLine, 'F'));
    raw.push_back(std::string(2 * RawBytesPerLine, 'F'));
    return raw;
}
