/*
 * Translates the 160 header bytes of a logger to and from a record of plain values, and cuts out
 * or replaces the first 80 of them. Both directions follow one fixed byte map, but the meaning of
 * the second half hangs on the logger type in byte 21, so the decoder settles the type before it
 * touches extended channels, versions or sectors. The encoder takes the type from the GV and GZ
 * flags and hands the second half of a KB16 to the secondary-header codec. Scale, precision and
 * the rate and reading conversions are shared with the primary header codec.
 */
#include "logger/records/LoggerHeader.h"

#include <algorithm>
#include <cstring>

#include "logger/records/CodecHelpers.h"
#include "logger/records/SecondaryHeader.h"
#include "logger/records/XorParity.h"

using namespace records_detail;

namespace {

// High byte first: 0x12, 0x34 gives 0x1234. The bytes are promoted to int before the shift, so no
// high bits are lost.
uint16_t Get16(const TLoggerHeader& b, int k) { return uint16_t(b[k] << 8 | b[k + 1]); }

// Inverse of Get16. Just the low 16 bits survive: 0x12345 is stored as 0x23, 0x45 and reads back
// as 0x2345.
void Put16(TLoggerHeader& b, int k, int32_t v) {
    b[k] = uint8_t((v >> 8) & 0xFF);
    b[k + 1] = uint8_t(v & 0xFF);
}

// Extended readings (channels 9-25) are always on the 2.5 V range.
constexpr double ExtendedFullScale = 2.5;
// Channel n from 9 on starts at 106 + 2 * (n - 9), so channel 11 is at 110 and channel 25 at 138.
constexpr int FirstExtendedReadingByte = 106;

// Inverse of AnalogReadingVolts. In double precision full scale is 32767, so 2.5 V on the 2.5 V
// range becomes 0x7F, 0xFF. In single precision full scale is 127 in the low byte, and the high
// byte is zero because decoding ignores it.
void EncodeReading(double volts, bool doublePrecision, double scale, uint8_t& msb,
                   uint8_t& lsb) {
    if (doublePrecision) {
        // The clamp keeps the number within two bytes: a negative voltage is stored as 0, and
        // anything beyond 65535 as 0xFF, 0xFF instead of wrapping round.
        int64_t v = std::clamp<int64_t>(RoundChecked(volts / scale * 32767.0), 0, 0xFFFF);
        msb = uint8_t(v >> 8);
        lsb = uint8_t(v & 0xFF);
    } else {
        msb = 0;
        lsb = RoundToByte(volts / scale * 127.0);
    }
}

}  // namespace

// Order matters inside: the recording mode, logger type, precision, 5 V flags and accumulator
// flags are decoded first because later steps read them back from d, not from the bytes.
void OrmDecodeLoggerHeader(const TLoggerHeader& b, TDecodedLoggerHeader& d) {
    d.UnitNumber = b[0];
    d.UnitDescription.assign(11, ' ');
    for (int i = 0; i < 11; ++i) {
        uint8_t c = b[1 + i];
        // Control characters and DEL become spaces, so the text can be displayed and stays 11
        // characters long; bytes from 128 up are kept.
        d.UnitDescription[i] = (c <= 32 || c == 127) ? ' ' : char(c);
    }

    d.MemoryFull = TestBit(0, b[12]);
    d.MemoryOutOfSync = TestBit(7, b[12]);
    d.LastRecording = {b[13], b[14], b[15]};

    d.AnalogsEnabled = TestBit(0, b[16]);
    d.AccumEnabled = TestBit(1, b[16]);
    d.StrobeEnabled = TestBit(2, b[16]);
    d.StrobeAccumEnabled = TestBit(3, b[16]);
    d.ParallelsEnabled = TestBit(4, b[16]);
    // This is the upper bit of the two-bit RecordingMode read below: byte 16 = 0x40 gives mode 2
    // and sets this flag. MultiplexorEnabled depends on it later.
    d.SnapShotModeEnabled = TestBit(6, b[16]);
    d.StopOnMemFull = TestBit(7, b[16]);
    d.RecordingMode = (b[16] >> 5) & 3;

    d.StartMode = b[17] & 3;
    // The alert flag sits where the configuration write puts it; bit 5 of byte 16
    // belongs to the recording mode.
    d.AutoAlert = TestBit(5, b[17]);
    d.MUXOK = TestBit(7, b[17]);
    d.SampleRate = {b[18], b[19], b[20]};

    d.AnalogExcept = TestBit(0, b[21]);
    d.ParallelExcept = TestBit(1, b[21]);
    d.StrobeExcept = TestBit(2, b[21]);
    d.Minimum = TestBit(3, b[21]);
    d.Maximum = TestBit(4, b[21]);
    d.Average = TestBit(5, b[21]);
    d.ROMVer40 = TestBit(6, b[21]);
    int type = b[21] >> 6;
    d.IsKB16 = type == 0 || type == 3;
    d.IsGVLogger = type == 1;
    d.IsGZLogger = type == 2;
    d.IsGen2Logger = type == 1 || type == 2;
    const bool gen2 = d.IsGen2Logger;

    // Cleared first because the record may be reused and the lines below set channels 9-25 for GV
    // and GZ alone; on a KB16 they must read false.
    d.ExceptionChannels.Fill(false);
    FlagsOf(b[22], d.ExceptionChannels, 1);
    if (gen2) {
        FlagsOf(b[100], d.ExceptionChannels, 9);
        FlagsOf(b[101], d.ExceptionChannels, 17);
        FlagsOf(b[102], d.ExceptionChannels, 25, 1);
    }

    d.ExceptionMode = b[23] & 3;
    // Masked but not shifted, so the encoder can put the bits straight back: byte 23 = 0x94 gives
    // WarmUp 20, ExceptionMode 0 and DoublePrecision set. DecodePrimaryHeader stores an index here
    // instead.
    d.WarmUp = b[23] & 0x7C;
    d.DoublePrecision = TestBit(7, b[23]);

    // The high bytes sit next to each other and the low bytes 40 places further on: byte 24 = 1
    // and byte 64 = 44 give 300.
    d.AnalogExceptValue = b[24] * 256 + b[64];
    d.AnalogWindowSize = b[25] * 256 + b[65];

    d.Analog5VoltScale.Fill(false);
    FlagsOf(b[26], d.Analog5VoltScale, 1);
    d.AnalogActive.Fill(false);
    FlagsOf(b[27], d.AnalogActive, 1);
    // A GZ has channels up to 25, a GV just 9-11, hence three flags from byte 103. On a KB16 these
    // bytes belong to the secondary header and are not read as flags.
    if (d.IsGZLogger) {
        FlagsOf(b[103], d.AnalogActive, 9);
        FlagsOf(b[104], d.AnalogActive, 17);
        FlagsOf(b[105], d.AnalogActive, 25, 1);
    } else if (d.IsGVLogger) {
        FlagsOf(b[103], d.AnalogActive, 9, 3);
    }
    d.AccumActive.Fill(false);
    FlagsOf(b[28], d.AccumActive, 1);

    d.ParallelModeNormal = TestBit(0, b[29]);
    d.ParallelMode50MSec = TestBit(1, b[29]);
    d.ParallelModeOverflowEnable = TestBit(2, b[29]);
    d.ParallelModeComplement = TestBit(3, b[29]);
    d.AccumOverflow = TestBit(4, b[29]);
    d.AUXOn = TestBit(6, b[29]);
    d.ParallelMUX = TestBit(7, b[29]);

    // Size of the strobe count in bytes. The four-byte case needs accumulators 6, 7 and 8 plus
    // overflow and is tested first, since it also satisfies the two-byte test. With 7 and 8 active
    // but not 6, the result is 2.
    d.BytesOfStrobeCount = 1;
    if (d.StrobeEnabled && d.StrobeAccumEnabled) {
        if (d.AccumOverflow && d.AccumActive[8] && d.AccumActive[7] && d.AccumActive[6])
            d.BytesOfStrobeCount = 4;
        else if (d.AccumActive[8])
            d.BytesOfStrobeCount = 2;
    }

    d.DoneSnapshotRun = TestBit(4, b[30]);
    d.ReadingsPerWakeup = uint8_t((b[30] >> 5) + 1);
    d.ReadingsPerSecond = ReadingsPerSecondFromCode(b[30] & 7);

    // The byte holds 256-byte pages less one, so 0x7F means 32768 bytes and 0xFF means 65536,
    // which needs more than 16 bits.
    d.MaxRAM = (int32_t(b[31]) + 1) * 256;
    for (int n = 1; n <= 8; ++n) d.AccumReading[n] = b[31 + n];
    d.StrobeAccumReading = b[40];
    FlagsOf(b[41], d.ParallelReading, 1);
    d.MainBatteryVolt = b[42] / 127.0 * MainBatteryCoef;
    d.AUXBatteryVolt = b[43] / 127.0 * AUXBatteryCoef;
    d.MemStartPointer = Get16(b, 44);
    d.MemStopPointer = Get16(b, 46);

    d.AnalogReading.Fill(0.0);
    for (int n = 1; n <= 8; ++n) {
        // Relies on Analog5VoltScale from byte 26: a single-precision byte of 127 means 5 V or 2.5
        // V depending on this flag.
        double scale = d.Analog5VoltScale[n] ? 5.0 : 2.5;
        d.AnalogReading[n] = AnalogReadingVolts(b[48 + 2 * (n - 1)], b[49 + 2 * (n - 1)],
                                                d.DoublePrecision, scale);
    }
    // With 8 the loop below does not run, so on a KB16 channels 9-25 keep the 0.0 filled in above.
    int lastExtended = d.IsGZLogger ? 25 : d.IsGVLogger ? 11 : 8;
    for (int n = 9; n <= lastExtended; ++n) {
        int k = FirstExtendedReadingByte + 2 * (n - 9);
        d.AnalogReading[n] =
            AnalogReadingVolts(b[k], b[k + 1], d.DoublePrecision, ExtendedFullScale);
    }

    d.MinDelay = Get16(b, 80);
    d.MinCount = Get16(b, 82);
    d.MaxDelay = Get16(b, 84);
    d.MaxCount = Get16(b, 86);
    d.AvgDelay = Get16(b, 88);
    d.AvgCount = Get16(b, 90);

    // Bit 5 is the lowest bit of ReadingsPerWakeup - 1, so it is set when that number is even:
    // 0x20 means 2 readings. Snapshot mode overrides it.
    d.MultiplexorEnabled = TestBit(5, b[30]) && !d.SnapShotModeEnabled;

    if (gen2) {
        d.MajorVersion = b[155] & 15;
        d.MinorVersion = b[156] & 15;
        // The high release byte is split over the upper nibbles of bytes 155 and 156. Bytes 0x34,
        // 0x14, 0x25 give major 4, minor 5 and release 0x1234.
        d.ReleaseVersion =
            d.MajorVersion < 4 ? 0 : ((b[155] & 0xF0) | (b[156] >> 4)) * 256 + b[154];
        d.TotalSectors = b[157];
        d.StartSector = b[65];
        d.CurrentSector = b[66];
        // Both must be zero for this fallback; it also replaces the total read from byte 157. If
        // just one is zero, the values stay as read.
        if (d.StartSector == 0 && d.CurrentSector == 0) {
            d.StartSector = 1;
            d.CurrentSector = 1;
            d.TotalSectors = 1;
        }
    } else {
        // A KB16 is treated as a single sector, and -1 marks version numbers that its header does
        // not carry.
        d.StartSector = 1;
        d.CurrentSector = 1;
        d.TotalSectors = 1;
        d.MajorVersion = -1;
        d.MinorVersion = -1;
        d.ReleaseVersion = -1;
    }
}

TDecodedLoggerHeader DecodedLoggerHeader(const TLoggerHeader& headerAsBytes) {
    TDecodedLoggerHeader decoded;
    OrmDecodeLoggerHeader(headerAsBytes, decoded);
    return decoded;
}

// The array is zeroed first because the flags are ORed in one by one. The type comes from
// IsGVLogger and IsGZLogger; IsGen2Logger is not consulted, so setting that flag alone gives a
// KB16 header.
void EncodeLoggerHeader(const TDecodedLoggerHeader& d, TLoggerHeader& b) {
    b.fill(0);
    const bool gen2 = d.IsGVLogger || d.IsGZLogger;

    b[0] = d.UnitNumber;
    // Shorter descriptions are padded with spaces; longer ones are cut at 11 characters so they
    // cannot run into byte 12.
    for (int i = 0; i < 11; ++i)
        b[1 + i] = i < int(d.UnitDescription.size()) ? uint8_t(d.UnitDescription[i]) : 0x20;

    if (d.MemoryFull) b[12] |= 0x01;
    if (d.MemoryOutOfSync) b[12] |= 0x80;
    b[13] = d.LastRecording.Hour;
    b[14] = d.LastRecording.Min;
    b[15] = d.LastRecording.Sec;

    if (d.AnalogsEnabled) b[16] |= 0x01;
    if (d.AccumEnabled) b[16] |= 0x02;
    if (d.StrobeEnabled) b[16] |= 0x04;
    if (d.StrobeAccumEnabled) b[16] |= 0x08;
    if (d.ParallelsEnabled) b[16] |= 0x10;
    b[16] |= uint8_t((d.RecordingMode & 3) << 5);
    if (d.StopOnMemFull) b[16] |= 0x80;

    b[17] = uint8_t(d.StartMode & 3);
    if (d.PowerSwitcherDisabled) b[17] |= 0x04;
    if (d.VoltageBoosterDisabled) b[17] |= 0x08;
    if (d.AutoAlert) b[17] |= 0x20;
    if (d.MUXOK) b[17] |= 0x80;
    b[18] = d.SampleRate.Hour;
    b[19] = d.SampleRate.Min;
    b[20] = d.SampleRate.Sec;

    if (d.AnalogExcept) b[21] |= 0x01;
    if (d.ParallelExcept) b[21] |= 0x02;
    if (d.StrobeExcept) b[21] |= 0x04;
    if (d.Minimum) b[21] |= 0x08;
    if (d.Maximum) b[21] |= 0x10;
    if (d.Average) b[21] |= 0x20;
    // GZ is tested first, so it wins if both type flags are set. ROMVer40 counts only for a KB16,
    // where it selects type 3.
    if (d.IsGZLogger) b[21] |= 0x80;
    else if (d.IsGVLogger) b[21] |= 0x40;
    else if (d.ROMVer40) b[21] |= 0xC0;

    b[22] = BitsOf(d.ExceptionChannels, 1);
    b[23] = uint8_t((d.ExceptionMode & 3) | (d.WarmUp & 0x7C) | (d.DoublePrecision ? 0x80 : 0));
    b[24] = uint8_t((d.AnalogExceptValue >> 8) & 0xFF);
    b[64] = uint8_t(d.AnalogExceptValue & 0xFF);
    b[25] = uint8_t((d.AnalogWindowSize >> 8) & 0xFF);
    b[65] = uint8_t(d.AnalogWindowSize & 0xFF);
    b[26] = BitsOf(d.Analog5VoltScale, 1);
    b[27] = BitsOf(d.AnalogActive, 1);
    b[28] = BitsOf(d.AccumActive, 1);

    if (d.ParallelModeNormal) b[29] |= 0x01;
    if (d.ParallelMode50MSec) b[29] |= 0x02;
    if (d.ParallelModeOverflowEnable) b[29] |= 0x04;
    if (d.ParallelModeComplement) b[29] |= 0x08;
    if (d.AccumOverflow) b[29] |= 0x10;
    if (d.AUXOn) b[29] |= 0x40;
    if (d.ParallelMUX) b[29] |= 0x80;

    if (d.DoneSnapshotRun) b[30] |= 0x10;
    // Stored less one in three bits: 4 readings give 0x60. A value of 0 wraps to 7 and would read
    // back as 8.
    b[30] |= uint8_t(((d.ReadingsPerWakeup - 1) & 7) << 5);
    b[30] |= uint8_t(ReadingsPerSecondCode(d.ReadingsPerSecond));

    // Sizes are cut down to whole pages. A MaxRAM of 0 gives 0xFF, which decodes as 65536, so set
    // a real size.
    b[31] = uint8_t((d.MaxRAM / 256 - 1) & 0xFF);
    for (int n = 1; n <= 8; ++n) b[31 + n] = d.AccumReading[n];
    b[40] = d.StrobeAccumReading;
    b[41] = BitsOf(d.ParallelReading, 1);
    b[42] = RoundToByte(d.MainBatteryVolt / MainBatteryCoef * 127.0);
    b[43] = RoundToByte(d.AUXBatteryVolt / AUXBatteryCoef * 127.0);
    Put16(b, 44, d.MemStartPointer);
    Put16(b, 46, d.MemStopPointer);

    for (int n = 1; n <= 8; ++n) {
        double scale = d.Analog5VoltScale[n] ? 5.0 : 2.5;
        EncodeReading(d.AnalogReading[n], d.DoublePrecision, scale, b[48 + 2 * (n - 1)],
                      b[49 + 2 * (n - 1)]);
    }

    Put16(b, 80, d.MinDelay);
    Put16(b, 82, d.MinCount);
    Put16(b, 84, d.MaxDelay);
    Put16(b, 86, d.MaxCount);
    Put16(b, 88, d.AvgDelay);
    Put16(b, 90, d.AvgCount);

    if (gen2) {
        b[100] = BitsOf(d.ExceptionChannels, 9);
        b[101] = BitsOf(d.ExceptionChannels, 17);
        b[102] = d.ExceptionChannels[25] ? 1 : 0;
        if (d.IsGZLogger) {
            b[103] = BitsOf(d.AnalogActive, 9);
            b[104] = BitsOf(d.AnalogActive, 17);
            b[105] = d.AnalogActive[25] ? 1 : 0;
        } else {
            // Limits the flags to channels 9-11, the ones the decoder reads on a GV.
            b[103] = uint8_t(BitsOf(d.AnalogActive, 9) & 0x07);
        }
        int lastExtended = d.IsGZLogger ? 25 : 11;
        for (int n = 9; n <= lastExtended; ++n) {
            int k = FirstExtendedReadingByte + 2 * (n - 9);
            EncodeReading(d.AnalogReading[n], d.DoublePrecision, ExtendedFullScale, b[k],
                          b[k + 1]);
        }
        // A record decoded from a KB16 carries -1 here; it is written as 0 so that its sign bits
        // do not fill the release nibbles.
        int release = d.ReleaseVersion < 0 ? 0 : d.ReleaseVersion;
        int releaseHigh = (release >> 8) & 0xFF;
        b[154] = uint8_t(release & 0xFF);
        b[155] = uint8_t((releaseHigh & 0xF0) | (d.MajorVersion & 15));
        b[156] = uint8_t(((releaseHigh & 0x0F) << 4) | (d.MinorVersion & 15));
        b[157] = uint8_t(d.TotalSectors & 0xFF);
        // Must come after the window size is written: byte 65 is shared, and on these loggers the
        // start sector has to win.
        b[65] = uint8_t(d.StartSector & 0xFF);
        b[66] = uint8_t(d.CurrentSector & 0xFF);
    } else {
        // The secondary header is written from byte 80 on, the same place as the six counters
        // above, so they are passed in again with the same values.
        TKB16SecondaryHeader secondary;
        secondary.CountUntilStartMin = uint16_t(d.MinDelay);
        secondary.CountBetweenMin = uint16_t(d.MinCount);
        secondary.CountUntilStartMax = uint16_t(d.MaxDelay);
        secondary.CountBetweenMax = uint16_t(d.MaxCount);
        secondary.CountUntilStartAvg = uint16_t(d.AvgDelay);
        secondary.CountBetweenAvg = uint16_t(d.AvgCount);
        for (int n = 1; n <= 8; ++n) {
            secondary.AnalogMinimum[n] = d.AnalogMinimum[n];
            secondary.AnalogMaximum[n] = d.AnalogMaximum[n];
            secondary.AverageAnalog[n] = uint32_t(d.AverageAnalog[n]);
        }
        secondary.IterationCounter = d.IterationCounter;
        secondary.ROMVersion = d.ROMVersion;
        secondary.StatusByte = d.StatusByte;
        secondary.StartYear = d.StartYear;
        EncodeSecondaryHeader(secondary, b.data() + 80);
    }
}

TKB16PrimaryHeader PrimaryHeaderOf(const TLoggerHeader& header) {
    TKB16PrimaryHeader primary;
    std::memcpy(primary.Bytes(), header.data(), 80);
    // The parity is computed over the 80 header bytes alone, so the parity byte does not enter
    // into its own value.
    primary.XORParity = CalcXORParity(header.data(), 80);
    return primary;
}

// The parity byte is left behind on purpose: byte 80 of a logger header already belongs to the
// second half.
void SetPrimaryHeader(TLoggerHeader& header, const TKB16PrimaryHeader& primary) {
    std::memcpy(header.data(), primary.Bytes(), 80);
}
