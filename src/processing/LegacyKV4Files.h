#pragma once
// Two text files of the KV4 generation that the program can still read: the
// configuration file of a legacy installation and the 48-line DAT file.

#include <filesystem>
#include <string>
#include <string_view>

#include "logger/records/PrimaryHeader.h"
#include "logger/records/SecondaryHeader.h"

struct TKV4ConfigData {
    int LocalBaudRate = 0;  // 1200, 2400, 4800 or 0
    int ModemBaudRate = 0;
    int COMPort = 0;
    std::string RAWDir;
    std::string PRODir;
    std::string CMDDir;
    std::string DATDir;
    std::string TXTDir;
    std::string MINDir;
    std::string MAXDir;
    std::string AVGDir;
    std::string FMTDir;
    std::string ActiveFormat;  // FMTDir + "\" + format name + ".FMT"
};

// A text file of at least four lines of comma text:
//   line 1  item 3 local baud code, item 4 modem baud code (1 -> 1200, 2 -> 2400,
//           3 -> 4800, any other -> 0), item 5 COM port
//   lines 2 and 3  item i of line 2 followed by item i of line 3 are the nine
//           folders RAW, PRO, CMD, DAT, TXT, MIN, MAX, AVG, FMT
//   line 4  item 1 the active format name
// Throws std::runtime_error for a missing file, too few lines or items, and
// EConvertError for a number item that is not a number.
TKV4ConfigData ReadKV4ConfigFile(const std::filesystem::path& fileName);
TKV4ConfigData ReadKV4ConfigText(std::string_view text);

// A text file of 48 lines, each a decimal number 0-255, giving bytes D0..D47:
// D0-D14 -> primary header bytes 16-30, D16-D31 -> bytes 64-79 (span and zero),
// D32-D43 -> the six 16-bit secondary-header counters, high byte first. Both
// records start as all zero; D15 and D44-D47 are not used. Throws like
// ReadKV4ConfigFile.
void ReadKV4DATFile(const std::filesystem::path& fileName, TKB16PrimaryHeader& primaryHeader,
                    TKB16SecondaryHeader& secondaryHeader);
void ReadKV4DATText(std::string_view text, TKB16PrimaryHeader& primaryHeader,
                    TKB16SecondaryHeader& secondaryHeader);
