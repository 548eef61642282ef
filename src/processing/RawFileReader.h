#pragma once
// Reading a RAW file: one download of a logger's memory as text (the layout is
// in logger/records/RawTextFormat.h).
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
// A header line of another even length gives the bytes it holds (up to 80 for a
// line of at most 160 digits, up to 160 for a longer one), the rest zero.
// A file with only its header line gives an empty data stream.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "logger/records/LoggerHeader.h"
#include "logger/records/RawTextFormat.h"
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

