/*
 * Converts the 80-byte primary header between its byte image and a record of plain values, and
 * holds the small conversions that the full logger header codec shares. Decoding unpacks flags,
 * joins byte pairs and scales raw readings to volts; encoding starts from a zeroed image and packs
 * the same fields back. In both directions the voltage of a channel depends on its 5 V flag and on
 * the precision flag, so these must be right before readings are converted. No function here
 * computes the parity byte.
 */
#include "logger/records/PrimaryHeader.h"

#include "logger/records/CodecHelpers.h"
#include "logger/records/WarmUpCodes.h"

// Takes a block number, not a wphBlock mask bit: passing wphBlock4 (16) gives the empty range.
// Last is one past the end, so block 0 is bytes 0-11. Bytes 12-15, 31 and 42-63 belong to no block
// and cannot be written this way.
TPrimaryHeaderBlockRange PrimaryHeaderWriteBlock(int block) {
    switch (block) {
        case 0: return {0, 12};
        case 1: return {16, 31};
        case 2: return {32, 42};
        case 4: return {64, 80};
        default: return {0, 0};
    }
}

// Inverse of ReadingsPerSecondFromCode, which shifts 256 right by the code: 32 is 256 >> 3, hence
// 3. An unlisted rate such as 100 gives 0 and so reads back as 256.
int ReadingsPerSecondCode(int32_t readingsPerSecond) {
    switch (readingsPerSecond) {
        case 2: return 7;
        case 4: return 6;
        case 8: return 5;
        case 16: return 4;
        case 32: return 3;
        case 64: return 2;
        case 128: return 1;
        case 256: return 0;
        default: return 0;
    }
}

// Full scale is 32767 in double precision and 127 in single precision, where msb is ignored. On
// the 5 V range 0x7F, 0xFF and a lone 127 both give 5 V. Larger raw values are not limited and
// come out above full scale.
double AnalogReadingVolts(uint8_t msb, uint8_t lsb, bool doublePrecision, double fullScale) {
    if (doublePrecision) return fullScale * (msb * 256.0 + lsb) / 32767.0;
    return lsb / 127.0 * fullScale;
}

using namespace records_detail;

// Analog5VoltScale and DoublePrecision have to be filled before the loop at the end, which picks
// the scale of each reading from them.
void DecodePrimaryHeader(const TKB16PrimaryHeader& e, TKB16DecodedPrimaryHeader& d) {
    d.UnitNumber = e.LoggerNum;
    d.UnitDescription.assign(11, ' ');
    for (int i = 0; i < 11; ++i) {
        uint8_t c = e.UnitInfo[i];
        // Control characters and DEL would spoil a display, so they become spaces; the length
        // stays 11.
        d.UnitDescription[i] = (c < 32 || c == 127) ? ' ' : char(c);
    }

    d.MemoryFull = TestBit(0, e.MemoryMode);
    d.MemoryOutOfSync = TestBit(7, e.MemoryMode);
    d.LastRecording = e.LastRecording;

    d.AnalogsEnabled = TestBit(0, e.FunctionMode);
    d.AccumEnabled = TestBit(1, e.FunctionMode);
    d.StrobeEnabled = TestBit(2, e.FunctionMode);
    d.StrobeAccumEnabled = TestBit(3, e.FunctionMode);
    d.ParallelsEnabled = TestBit(4, e.FunctionMode);
    d.RecordingMode = (e.FunctionMode >> 5) & 3;
    d.StopOnMemFull = TestBit(7, e.FunctionMode);

    d.StartMode = e.StartMode & 3;
    d.MUXOK = TestBit(7, e.StartMode);
    d.SampleRate = e.SampleRate;

    d.AnalogExcept = TestBit(0, e.AnalogExceptSource);
    d.ParallelExcept = TestBit(1, e.AnalogExceptSource);
    d.StrobeExcept = TestBit(2, e.AnalogExceptSource);
    d.Minimum = TestBit(3, e.AnalogExceptSource);
    d.Maximum = TestBit(4, e.AnalogExceptSource);
    d.Average = TestBit(5, e.AnalogExceptSource);
    d.ROMVer40 = TestBit(6, e.AnalogExceptSource);

    FlagsOf(e.GetBitPosition, d.ExceptionChannels);

    d.ExceptionMode = e.ExceptMode & 3;
    // Shifting drops the two mode bits and 31 drops the precision bit, leaving the 5-bit code that
    // is turned into an index.
    d.WarmUp = BinWarmUpToByte((e.ExceptMode >> 2) & 31);
    d.DoublePrecision = TestBit(7, e.ExceptMode);

    // One byte each here; OrmDecodeLoggerHeader joins the same bytes with 64 and 65 into 16-bit
    // values.
    d.AnalogExceptValue = e.AlgExceptWinPos;
    d.AnalogWindowSize = e.AnalogWinSize;

    FlagsOf(e.AnalogChannelRange, d.Analog5VoltScale);
    FlagsOf(e.AnalogsEnabled, d.AnalogActive);
    FlagsOf(e.AccumEnabled, d.AccumActive);

    d.ParallelModeNormal = TestBit(0, e.ParallelMode);
    d.ParallelMode50MSec = TestBit(1, e.ParallelMode);
    d.ParallelModeOverflowEnable = TestBit(2, e.ParallelMode);
    d.ParallelModeComplement = TestBit(3, e.ParallelMode);
    d.AccumOverflow = TestBit(4, e.ParallelMode);
    d.AUXOn = TestBit(6, e.ParallelMode);
    d.ParallelMUX = TestBit(7, e.ParallelMode);

    d.DoneSnapshotRun = TestBit(4, e.SnapshotMode);
    // The top three bits hold the count less one, so 0x60 means 4 readings and the range is 1-8.
    d.ReadingsPerWakeup = uint8_t((e.SnapshotMode >> 5) + 1);
    d.ReadingsPerSecond = ReadingsPerSecondFromCode(e.SnapshotMode & 7);

    d.MaxRAM = (int32_t(e.MaxRAM) + 1) * 256;

    // The record counts accumulators from 1, the byte image from 0.
    for (int n = 1; n <= 8; ++n) d.AccumReading[n] = e.ParallelAccum[n - 1];
    d.StrobeAccumReading = e.StrobeAccum;
    FlagsOf(e.CurParData, d.ParallelReading);

    d.MainBatteryVolt = e.CalcValMainBat / 127.0 * MainBatteryCoef;
    d.AUXBatteryVolt = e.CalcValAuxBat / 127.0 * AUXBatteryCoef;

    d.MemStartPointer = uint16_t(e.MSMemStart * 256 + e.LSMemStart);
    d.MemStopPointer = uint16_t(e.MSMemStop * 256 + e.LSMemStop);

    for (int n = 1; n <= 8; ++n) {
        double scale = d.Analog5VoltScale[n] ? 5.0 : 2.5;
        d.AnalogReading[n] = AnalogReadingVolts(e.Analog[n - 1].MSB, e.Analog[n - 1].LSB,
                                                d.DoublePrecision, scale);
    }
}

// Resetting the image first lets the flags be ORed in and clears whatever the caller had in it,
// span and zero bytes included.
void EncodePrimaryHeader(const TKB16DecodedPrimaryHeader& d, TKB16PrimaryHeader& e) {
    e = TKB16PrimaryHeader{};

    e.LoggerNum = d.UnitNumber;
    for (int i = 0; i < 11; ++i)
        e.UnitInfo[i] = i < int(d.UnitDescription.size()) ? uint8_t(d.UnitDescription[i]) : 0x20;

    if (d.MemoryFull) e.MemoryMode |= 0x01;
    if (d.MemoryOutOfSync) e.MemoryMode |= 0x80;
    e.LastRecording = d.LastRecording;

    uint8_t f = 0;
    if (d.AnalogsEnabled) f |= 0x01;
    if (d.AccumEnabled) f |= 0x02;
    if (d.StrobeEnabled) f |= 0x04;
    if (d.StrobeAccumEnabled) f |= 0x08;
    if (d.ParallelsEnabled) f |= 0x10;
    // Just modes 1 and 2 set a bit; any other value leaves both clear, which reads back as timed
    // recording. EncodeLoggerHeader masks the number instead and so keeps a 3.
    if (d.RecordingMode == 1) f |= 0x20;
    else if (d.RecordingMode == 2) f |= 0x40;
    if (d.StopOnMemFull) f |= 0x80;
    e.FunctionMode = f;

    if (d.StartMode == 1) e.StartMode |= 0x01;
    else if (d.StartMode == 2) e.StartMode |= 0x02;
    if (d.MUXOK) e.StartMode |= 0x80;
    e.SampleRate = d.SampleRate;

    uint8_t s = 0;
    if (d.AnalogExcept) s |= 0x01;
    if (d.ParallelExcept) s |= 0x02;
    if (d.StrobeExcept) s |= 0x04;
    if (d.Minimum) s |= 0x08;
    if (d.Maximum) s |= 0x10;
    if (d.Average) s |= 0x20;
    if (d.ROMVer40) s |= 0x40;
    e.AnalogExceptSource = s;
    e.GetBitPosition = BitsOf(d.ExceptionChannels);

    uint8_t x = 0;
    // Values outside 1-3 become 0, so a bad mode cannot spill into the warm-up bits.
    if (d.ExceptionMode >= 1 && d.ExceptionMode <= 3) x = uint8_t(d.ExceptionMode);
    // Not masked, so a warm-up index left here would change its neighbours: an index of 3 would
    // turn ExceptionMode into 3 and leave the warm-up code 0.
    x |= d.WarmUp;
    if (d.DoublePrecision) x |= 0x80;
    e.ExceptMode = x;

    e.AlgExceptWinPos = d.AnalogExceptValue;
    e.AnalogWinSize = d.AnalogWindowSize;
    e.AnalogChannelRange = BitsOf(d.Analog5VoltScale);
    e.AnalogsEnabled = BitsOf(d.AnalogActive);
    e.AccumEnabled = BitsOf(d.AccumActive);

    uint8_t p = 0;
    if (d.ParallelModeNormal) p |= 0x01;
    if (d.ParallelMode50MSec) p |= 0x02;
    if (d.ParallelModeOverflowEnable) p |= 0x04;
    if (d.ParallelModeComplement) p |= 0x08;
    if (d.AccumOverflow) p |= 0x10;
    if (d.AUXOn) p |= 0x40;
    if (d.ParallelMUX) p |= 0x80;
    e.ParallelMode = p;

    uint8_t snap = 0;
    if (d.DoneSnapshotRun) snap |= 0x10;
    // The mask keeps the count within its three bits: 8 gives 0xE0, while 0 wraps round to the
    // same code as 8.
    snap |= uint8_t(((d.ReadingsPerWakeup - 1) & 7) << 5);
    snap |= uint8_t(ReadingsPerSecondCode(d.ReadingsPerSecond));
    e.SnapshotMode = snap;

    // Pages less one: 32768 bytes give 127. Anything below 256 gives 255, which reads back as
    // 65536.
    e.MaxRAM = uint8_t((d.MaxRAM / 256 - 1) & 0xFF);

    for (int n = 1; n <= 8; ++n) e.ParallelAccum[n - 1] = d.AccumReading[n];
    e.StrobeAccum = d.StrobeAccumReading;
    e.CurParData = BitsOf(d.ParallelReading);

    // Inverse of the decoding scale: 11.34 V on the main battery gives 127. The byte has steps of
    // about 0.09 V, so other voltages come back rounded.
    e.CalcValMainBat = RoundToByte(d.MainBatteryVolt / MainBatteryCoef * 127.0);
    e.CalcValAuxBat = RoundToByte(d.AUXBatteryVolt / AUXBatteryCoef * 127.0);

    e.MSMemStart = uint8_t(d.MemStartPointer >> 8);
    e.LSMemStart = uint8_t(d.MemStartPointer & 0xFF);
    e.MSMemStop = uint8_t(d.MemStopPointer >> 8);
    e.LSMemStop = uint8_t(d.MemStopPointer & 0xFF);

    for (int n = 1; n <= 8; ++n) {
        double scale = d.Analog5VoltScale[n] ? 5.0 : 2.5;
        if (d.DoublePrecision) {
            // At full scale v is 32767, which is stored as 127 in both bytes.
            int64_t v = RoundChecked(d.AnalogReading[n] / scale * 32767.0);
            e.Analog[n - 1].MSB = uint8_t((v >> 8) & 0xFF);
            e.Analog[n - 1].LSB = uint8_t((v & 0xFF) >> 1);
        } else {
            // The high byte is zero because single-precision decoding looks at the low byte alone;
            // 2.5 V on the 2.5 V range gives 127.
            e.Analog[n - 1].MSB = 0;
            e.Analog[n - 1].LSB = RoundToByte(d.AnalogReading[n] / scale * 127.0);
        }
    }
    // Span and zero and the parity byte stay zero.
}
