/*
 * Turns two line-based text formats into structures by position: the text is split into lines,
 * each item or line is converted to a number or string, and its place decides which field or byte
 * it fills. The functions that take a file name read the file and hand the text to their text
 * versions, so each format has one parser. Errors leave as exceptions, and results are built in
 * locals first, so a throw gives the caller no half-filled record.
 */
#include "processing/LegacyKV4Files.h"

#include <stdexcept>

#include "util/CommaText.h"
#include "util/FileUtils.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

int BaudRateOfCode(int code) {
    switch (code) {
        case 1: return 1200;
        case 2: return 2400;
        case 3: return 4800;
        default: return 0;
    }
}

// Item numbers count from 1, so 0 must not be passed. The reference points into `items`, which
// must outlive its use.
const std::string& Item(const TStringList& items, size_t oneBasedIndex, int lineNumber) {
    if (oneBasedIndex > items.size())
        throw std::runtime_error("Line " + std::to_string(lineNumber) + " of the configuration "
                                 "file has fewer than " + std::to_string(oneBasedIndex) +
                                 " items.");
    return items[oneBasedIndex - 1];
}

}  // namespace

TKV4ConfigData ReadKV4ConfigText(std::string_view text) {
    std::vector<std::string> lines = SplitLines(text);
    if (lines.size() < 4)
        throw std::runtime_error("The configuration file has fewer than 4 lines.");
    TStringList line1 = CommaTextSplit(lines[0]);
    TStringList line2 = CommaTextSplit(lines[1]);
    TStringList line3 = CommaTextSplit(lines[2]);
    TStringList line4 = CommaTextSplit(lines[3]);

    TKV4ConfigData config;
    config.LocalBaudRate = BaudRateOfCode(StrToInt(Item(line1, 3, 1)));
    config.ModemBaudRate = BaudRateOfCode(StrToInt(Item(line1, 4, 1)));
    config.COMPort = StrToInt(Item(line1, 5, 1));

    std::string* dirs[9] = {&config.RAWDir, &config.PRODir, &config.CMDDir,
                            &config.DATDir, &config.TXTDir, &config.MINDir,
                            &config.MAXDir, &config.AVGDir, &config.FMTDir};
    // The two parts are joined without a separator, so the backslash has to be in the items:
    // "C:\KV4\" and "RAW" give "C:\KV4\RAW". The order of `dirs` is the item order in the file.
    for (size_t i = 1; i <= 9; ++i) *dirs[i - 1] = Item(line2, i, 2) + Item(line3, i, 3);
    // Has to follow the loop, which fills FMTDir.
    config.ActiveFormat = config.FMTDir + "\\" + Item(line4, 1, 4) + ".FMT";
    return config;
}

TKV4ConfigData ReadKV4ConfigFile(const std::filesystem::path& fileName) {
    return ReadKV4ConfigText(ReadFileText(fileName));
}

void ReadKV4DATText(std::string_view text, TKB16PrimaryHeader& primary,
                    TKB16SecondaryHeader& secondary) {
    std::vector<std::string> lines = SplitLines(text);
    if (lines.size() < 48)
        throw std::runtime_error("The DAT file has " + std::to_string(lines.size()) +
                                 " lines instead of 48.");
    uint8_t D[48];
    for (int i = 0; i < 48; ++i) {
        // These lines count towards the 48 but are not parsed, so they may hold text that is no
        // number.
        if (i == 15 || i >= 44) {
            D[i] = 0;  // not used
            continue;
        }
        // Keeps the low eight bits instead of rejecting a larger number: 256 becomes 0 and -1
        // becomes 255.
        D[i] = uint8_t(StrToInt(Trim(lines[i])) & 0xFF);
    }

    TKB16PrimaryHeader p;
    uint8_t* bytes = p.Bytes();
    for (int i = 0; i <= 14; ++i) bytes[16 + i] = D[i];
    for (int i = 16; i <= 31; ++i) bytes[64 + (i - 16)] = D[i];

    TKB16SecondaryHeader s;
    // High byte first: D32 = 1 and D33 = 44 give 1 * 256 + 44 = 300.
    auto word = [&](int i) { return uint16_t(D[i] << 8 | D[i + 1]); };
    s.CountUntilStartMin = word(32);
    s.CountBetweenMin = word(34);
    s.CountUntilStartMax = word(36);
    s.CountBetweenMax = word(38);
    s.CountUntilStartAvg = word(40);
    s.CountBetweenAvg = word(42);

    // Assigned only after every line has been converted, so a throw leaves the caller's records as
    // they were.
    primary = p;
    secondary = s;
}

void ReadKV4DATFile(const std::filesystem::path& fileName, TKB16PrimaryHeader& primary,
                    TKB16SecondaryHeader& secondary) {
    ReadKV4DATText(ReadFileText(fileName), primary, secondary);
}
