#pragma once
// Reading a RAW file: one download of a logger's memory as text.
//
//   line 0     the logger header, 160 bytes as 320 hex digits (an older writer
//              wrote only the first 80 bytes, 160 digits)
//   line 1...  the recorded bytes in memory order, two hex digits per byte; the
//              download writes 64 bytes per line, pads the last line with "F"
//              and adds one line of 128 "F" (erased memory) to close the file
//
// Lines may end in CR LF, LF or CR. Digits may be upper or lower case. Lines are
// taken as one byte stream whatever their lengths (sector joins make short lines).
//
// Failures:
//   - a line with an odd number of digits adds UnpairedHexMessage to Messages and
//     contributes no bytes (for line 0 the header is then all zero); reading goes
//     on with the next line;
//   - a character that is not a hex digit anywhere in the file throws
//     EConvertError("Illegal character in hex string") before anything is
//     returned, so no output is made from a damaged file;
//   - a text without any line (an empty file) throws EConvertError("The raw file is
//     empty.").
// A file with only its header line gives an empty data stream.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "logger/records/LoggerHeader.h"
#include "util/HexUtils.h"

struct TRawFileData {
    TLoggerHeader Header{};               // bytes 80-159 zero for an 80-byte header line
    TDecodedLoggerHeader DecodedHeader;   // Header decoded by OrmDecodeLoggerHeader
    TBytes DataStream;                    // the recorded bytes, from position 0
    std::vector<std::string> Messages;    // one per unpaired line, to show the user
    int HeaderBytesRead = 0;              // 0, 80 or 160 (fewer when line 0 is short)
};

extern const char* const EmptyRawFileMessage;

// Splits RAW text into header bytes and the data stream and decodes the header.
void ReadRawText(std::string_view rawText, TRawFileData& result);
TRawFileData ReadRawText(std::string_view rawText);

// Same for a file; a file that cannot be read throws std::runtime_error naming it.
TRawFileData ReadRawFile(const std::filesystem::path& fileName);

// Line 0 of a RAW text as header bytes: more than 160 characters give the first
// 160 bytes, otherwise the first 80 bytes with bytes 80-159 zero. Returns the
// number of header bytes taken; an odd-length line gives 0 and `message`.
int RawHeaderLineToHeader(std::string_view line, TLoggerHeader& header,
                          std::string* message = nullptr);
