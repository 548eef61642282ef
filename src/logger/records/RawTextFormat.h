#pragma once
// The RAW text format: one download of a logger's memory as text. The download
// writes it, processing reads it back, a site file carries it.
//
//   line 0     the logger header, 160 bytes as 320 hex digits (an older writer
//              wrote only the first 80 bytes, 160 digits)
//   line 1...  the recorded bytes in memory order, two hex digits per byte; the
//              download writes 64 bytes per line in upper case, pads the last line
//              with "F" and adds one line of 128 "F" (erased memory) to close it
//
// Lines may end in CR LF, LF or CR. Digits may be upper or lower case. Lines are
// taken as one byte stream whatever their lengths (sector joins make short lines).
//
// A complete-memory dump (".cmt") is the same kind of text without the header
// line and the closing lines: memory from address 0, 64 bytes a line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "logger/records/LoggerHeader.h"
#include "util/HexUtils.h"

// The text of a RAW file (or of a memory dump), one line per entry, no line ends.
using TRawFileStrings = std::vector<std::string>;

// Bytes in one data line as the download writes it (128 hex digits).
constexpr int RawBytesPerLine = 64;

// ---- reading -------------------------------------------------------------------

// Calls `onLine` for each line of `text`: breaks are CR LF, LF or a lone CR, and a
// final break adds no empty line.
template <typename F>
void ForEachRawTextLine(std::string_view text, F&& onLine) {
    size_t start = 0;
    const size_t size = text.size();
    while (start < size) {
        size_t pos = start;
        while (pos < size && text[pos] != '\r' && text[pos] != '\n') ++pos;
        onLine(text.substr(start, pos - start));
        if (pos < size) {
            if (text[pos] == '\r' && pos + 1 < size && text[pos + 1] == '\n') ++pos;
            ++pos;
        }
        start = pos;
    }
}

enum class TRawHeaderLineStatus {
    Whole,        // 160 or 320 digits: an 80- or 160-byte header
    OtherLength,  // paired digits, but not a whole header line
    Unpaired,     // an odd number of characters
    NotHex,       // a character that is not a hex digit
};

// What line 0 of a RAW text says. Header takes the first 160 bytes of a line
// longer than 160 characters, else the first 80 (bytes 80-159 zero); BytesRead
// says how many were there. An unpaired or non-hex line gives an all-zero header
// and no bytes. Reason is the system's text for any line that is not Whole:
// UnpairedHexMessage, "Illegal character in hex string", or the length found.
struct TRawHeaderLine {
    TLoggerHeader Header{};
    int BytesRead = 0;
    TRawHeaderLineStatus Status = TRawHeaderLineStatus::Whole;
    std::string Reason;
    bool Whole() const { return Status == TRawHeaderLineStatus::Whole; }
};

TRawHeaderLine ReadRawHeaderLine(std::string_view line);

// Appends the bytes of one data line to `stream`. An odd number of characters
// adds nothing, sets `message` to UnpairedHexMessage and returns false; a non-hex
// character throws EConvertError("Illegal character in hex string") and adds
// nothing.
bool AppendRawDataLine(std::string_view line, TBytes& stream, std::string* message = nullptr);

// The last bytes a RAW text holds: its last data line (the line before the
// closing line) without the "FF" pairs at its end, or the whole line before it
// when the padding was a line of its own. False when the text has no such line
// (fewer than a header, one data line and the closing line).
bool LastRawDataBytes(const TRawFileStrings& raw, size_t& lineIndex, std::string& lastBytes);

// ---- writing -------------------------------------------------------------------

// The header line: 160 bytes as 320 upper-case hex digits.
std::string RawHeaderLine(const TLoggerHeader& header);

// Data lines for `data`: 64 bytes per line in upper-case hex, the last padded
// with "F" to 128 characters (a whole line of "F" when the data ends on a line
// boundary), then one line of 128 "F".
void AppendRawDataLines(const TBytes& data, TRawFileStrings& lines);

// A download that broke off: RawDataStream becomes data lines after line 0 of
// RawFileStrings (the header line), header bytes 46-47 (the stop pointer) are set
// to LastAddressRead and line 0 is written again, so the text describes exactly
// the data it holds. False, with "Writing a partial download failed." and the
// reason added to ErrorString, when there is no header line or it is not a whole
// header; the text is then left as it was.
bool WritePartialDownload(const TBytes& RawDataStream, TRawFileStrings& RawFileStrings,
                          std::string& ErrorString, int LastAddressRead);

// Joins one sector's RAW text to the text gathered so far: header byte 78 =
// ACurrentSector and line 0 = that header (added for the first sector, replaced
// for later ones). A later sector first takes off the joined text's closing line
// and the "FF" pairs at the end of its last data line (the line goes when nothing
// else remains), then appends its first data line without the start-of-recording
// stamp (6 bytes when the sixth has bit 7 set and is below 252, else 5) and all
// its further lines as they are. False, with the reason in `error` and the joined
// text unchanged, when the sector's header line is not a whole header.
bool AddRawStrings(TRawFileStrings& ARawStrings, const TRawFileStrings& ACurrentRawStrings,
                   int ACurrentSector, std::string* error = nullptr);

// ---- complete-memory dumps ---------------------------------------------------

// The dump lines of a memory read as RAW text (header line, data lines, padding):
// the data lines holding the first `bytes` bytes, the last cut to what was read,
// and the second line without its first `dropFromSecondLine` bytes (the start
// marker that follows the header when the size is found automatically).
TRawFileStrings MemoryDumpLines(const TRawFileStrings& rawText, size_t bytes,
                                int dropFromSecondLine);

// The RAW data a site keeps of a dump: the dump lines, then two lines of 128 "F".
TRawFileStrings MemoryDumpAsRawData(const TRawFileStrings& dumpLines);
