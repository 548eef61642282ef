/*
 * Converts between decoded logger settings, the text list of byte values and the raw header.
 * DatPositionToHeaderByte() is the one mapping that both header directions share.
 * OrmMakeDatFromDecodedHeader() packs settings into bytes whose array index is the list position,
 * OrmInsertDatFile() puts such a list into a header, and OrmExtractDatFile() reads a header back
 * into a list.
 */
#include "logger/records/ConfigurationList.h"

#include "logger/records/CodecHelpers.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

using namespace records_detail;

// Three runs of positions map to three runs of header bytes: 20 gives 64 + 4 = 68, and 50 gives 96
// + 2 = 98. Callers must check for -1 before they index the header.
int DatPositionToHeaderByte(int position) {
    if (position >= 0 && position <= 14) return 16 + position;
    if (position >= 16 && position <= 43) return 64 + (position - 16);
    if (position >= 48 && position <= 63) return 96 + (position - 48);
    return -1;
}

void OrmMakeDatFromDecodedHeader(TDatStrList& datStrList, const TDecodedLoggerHeader& h) {
    // D holds list positions 0-47 and E positions 48-63. Bytes that nothing below sets stay 0, and
    // where their position maps to a header byte that 0 is written there on insertion.
    uint8_t D[48] = {};
    uint8_t E[16] = {};
    const bool exceptionsOn = h.RecordingMode == 1;

    bool anyAnalog = h.AnalogsEnabled;
    for (int n = 1; n <= 25; ++n) anyAnalog = anyAnalog || h.AnalogActive[n];
    if (anyAnalog) D[0] |= 0x01;
    if (h.StrobeEnabled) {
        D[0] |= 0x04;
        if (h.AccumEnabled) D[0] |= 0x02;
        if (h.StrobeAccumEnabled) {
            D[0] |= 0x08;
            D[13] |= 0x04;
        }
    }
    // The strobe count takes the top bits of this byte: 0x80 for 2 bytes, 0xE0 for 4. Other counts
    // leave them clear.
    if (h.BytesOfStrobeCount == 2) D[12] |= 0x80;
    else if (h.BytesOfStrobeCount == 4) D[12] |= 0xE0;
    if (h.ParallelsEnabled) D[0] |= 0x10;
    if (h.RecordingMode == 1) D[0] |= 0x20;
    else if (h.RecordingMode == 2) D[0] |= 0x60;
    if (h.StopOnMemFull) D[0] |= 0x80;
    if (h.AccumOverflow) D[13] |= 0x10;

    if (h.StartMode == 1) D[1] |= 0x01;
    else if (h.StartMode == 2) D[1] |= 0x02;
    if (h.PowerSwitcherDisabled) D[1] |= 0x04;
    if (h.VoltageBoosterDisabled) D[1] |= 0x08;
    if (h.AutoAlert) D[1] |= 0x20;

    D[2] = h.SampleRate.Hour;
    D[3] = h.SampleRate.Min;
    D[4] = h.SampleRate.Sec;

    if (h.Minimum) D[5] |= 0x08;
    if (h.Maximum) D[5] |= 0x10;
    if (h.Average) D[5] |= 0x20;
    if (exceptionsOn) {
        if (h.AnalogExcept) D[5] |= 0x01;
        if (h.ParallelExcept) D[5] |= 0x02;
        if (h.StrobeExcept) D[5] |= 0x04;
    }
    if (h.IsGZLogger) D[5] |= 0x80;
    else if (h.IsGVLogger) D[5] |= 0x40;

    if (exceptionsOn) D[6] = BitsOf(h.ExceptionChannels, 1);

    // An exception mode outside 1-3 is written as 0, so it cannot spill into the other bits of the
    // byte.
    uint8_t mode = (h.ExceptionMode >= 1 && h.ExceptionMode <= 3) ? uint8_t(h.ExceptionMode) : 0;
    D[7] = uint8_t(mode | h.WarmUp | (h.DoublePrecision ? 0x80 : 0));

    if (exceptionsOn) {
        // The value is split over two positions that are not neighbours: 1000 (0x3E8) gives 3 in
        // D[8] and 232 in D[19]. The mask drops bit 15. The window size is split likewise over
        // D[9] and D[17].
        D[8] = uint8_t((h.AnalogExceptValue >> 8) & 0x7F);
        D[19] = uint8_t(h.AnalogExceptValue & 0xFF);
        D[9] = uint8_t((h.AnalogWindowSize >> 8) & 0x7F);
        D[17] = uint8_t(h.AnalogWindowSize & 0xFF);
    }

    D[10] = BitsOf(h.Analog5VoltScale, 1);
    D[11] = BitsOf(h.AnalogActive, 1);
    // Must be an OR, since the strobe count bits are already in this byte. The test that follows
    // sees them as well, so a strobe count alone also sets bit 1 of D[0].
    D[12] |= BitsOf(h.AccumActive, 1);
    if (D[12] != 0) D[0] |= 0x02;

    if (!(exceptionsOn && h.ParallelExcept)) D[13] |= 0x01;
    if (h.ParallelMUX) D[13] |= 0x80;

    if (h.MultiplexorEnabled) {
        D[14] |= 0x20;
        // Sets the bit even when parallel exceptions left it clear above.
        D[13] |= 0x01;
    }

    const int32_t summaries[6] = {h.MinDelay, h.MinCount, h.MaxDelay,
                                  h.MaxCount, h.AvgDelay, h.AvgCount};
    for (int i = 0; i < 6; ++i) {
        int32_t v = summaries[i];
        // Six pairs, high byte first, fill positions 32-43: 300 gives 1 and 44. A negative value
        // gets a high byte of 0.
        D[32 + 2 * i] = v < 256 ? 0 : uint8_t((v >> 8) & 0xFF);
        D[33 + 2 * i] = uint8_t(v & 0xFF);
    }

    datStrList.clear();
    for (uint8_t value : D) datStrList.push_back(IntToStr(value));

    // The 16 further lines carry channels 9-25. The length of 64 is also what tells
    // OrmInsertDatFile() to write header bytes 96-111.
    if (IsGeneration2Logger(h)) {
        if (exceptionsOn) {
            E[4] = BitsOf(h.ExceptionChannels, 9);
            E[5] = BitsOf(h.ExceptionChannels, 17);
            E[6] = h.ExceptionChannels[25] ? 1 : 0;
        }
        E[7] = BitsOf(h.AnalogActive, 9);
        E[8] = BitsOf(h.AnalogActive, 17);
        E[9] = h.AnalogActive[25] ? 1 : 0;
        for (uint8_t value : E) datStrList.push_back(IntToStr(value));
    }
}

bool OrmInsertDatFile(const TDatStrList& datStrList, TLoggerHeader& loggerHeader) {
    const int count = int(datStrList.size());
    if (count < KB16DatListLength) return false;
    // A list of 48 to 63 lines is used as a 48-line one, and lines past 64 are ignored.
    const int last = count >= Gen2DatListLength ? Gen2DatListLength : KB16DatListLength;

    // Works on a copy, so a bad line halfway through leaves the caller's header as it was.
    TLoggerHeader result = loggerHeader;
    for (int position = 0; position < last; ++position) {
        int headerByte = DatPositionToHeaderByte(position);
        // Lines without a header byte are skipped before parsing, so their text does not matter.
        if (headerByte < 0) continue;
        int value = 0;
        if (!TryStrToInt(datStrList[position], value)) return false;
        result[headerByte] = uint8_t(value & 0xFF);
    }
    loggerHeader = result;
    return true;
}

bool OrmExtractDatFile(const TLoggerHeader& loggerHeader, uint8_t& loggerNumber,
                       TDatStrList& datStrList, std::string& loggerDescription) {
    datStrList.clear();
    for (int position = 0; position < Gen2DatListLength; ++position) {
        int headerByte = DatPositionToHeaderByte(position);
        datStrList.push_back(IntToStr(headerByte < 0 ? 0 : loggerHeader[headerByte]));
    }
    loggerNumber = loggerHeader[0];
    // The length is given explicitly because the 11 characters need no terminating zero.
    loggerDescription = Trim(std::string_view(
        reinterpret_cast<const char*>(loggerHeader.data()) + 1, 11));
    return true;
}
