#pragma once
// The configuration list ("dat" list): the byte values a program writes to a logger
// to configure it, kept as text with one decimal number per line (blanks around a
// number are ignored when it is read). 48 values for a KB16, 64 for GV and GZ.
// The unit number and description travel beside the list, not in it.
//
//   list positions   header bytes
//   0-14             16-30
//   15               none (always 0)
//   16-43            64-91
//   44-47            none (always 0)
//   48-63            96-111 (GV and GZ only)
//
// Building a header from a decoded record for writing goes
//   OrmMakeDatFromDecodedHeader(list, decoded)  then  OrmInsertDatFile(list, header),
// and reading one back goes OrmExtractDatFile(header, number, list, description).
// OrmMakeDatFromDecodedHeader is the programming direction and does not invert
// OrmDecodeLoggerHeader (it writes the low byte of the exception value at header
// byte 67, where the logger takes it, while the logger reports it at byte 64; the
// sampling modes of byte 30 other than the multiplexer bit are not written).

#include <cstdint>
#include <string>
#include <vector>

#include "logger/records/LoggerHeader.h"

using TDatStrList = std::vector<std::string>;

constexpr int KB16DatListLength = 48;
constexpr int Gen2DatListLength = 64;

// Header byte of list position `position`, or -1 for positions that map to none.
int DatPositionToHeaderByte(int position);

// Clears the list and fills 48 lines (KB16) or 64 lines (GV, GZ).
void OrmMakeDatFromDecodedHeader(TDatStrList& datStrList, const TDecodedLoggerHeader& decoded);

// Writes the list's values into the header at the positions of the table
// (positions 48-63 only when the list has at least 64 lines); values are taken
// modulo 256. Returns false, leaving the header unchanged, when a line that maps
// to a header byte is not a decimal number or the list has fewer than 48 lines.
bool OrmInsertDatFile(const TDatStrList& datStrList, TLoggerHeader& loggerHeader);

// Builds a 64-line list from a header (positions 15 and 44-47 as 0), returns
// byte 0 as the number and bytes 1-11 as characters, trimmed, as the description.
bool OrmExtractDatFile(const TLoggerHeader& loggerHeader, uint8_t& loggerNumber,
                       TDatStrList& datStrList, std::string& loggerDescription);
