#pragma once
// The 80-byte primary header every logger keeps (configuration and live status),
// as sent in answer to the read-primary-header command followed by one XOR parity
// byte, and its first-generation (KB16) reading as a record of plain values.
//
//   TKB16PrimaryHeader          the 81 bytes as they travel (byte image, packed)
//   TKB16DecodedPrimaryHeader   plain values for display and editing
//   DecodePrimaryHeader         bytes 0-79 -> record (byte 80 ignored)
//   EncodePrimaryHeader         record -> all 81 bytes
//
// Decode and encode are not exact inverses, on purpose:
//   - WarmUp: decoding stores the warm-up *index* (BinWarmUpToByte of the 5-bit
//     code); encoding ORs WarmUp into byte 23 unchanged, so it must hold a warm-up
//     *bit code* (a multiple of 4, 0..124, from one of the bit-code functions of
//     WarmUpCodes.h). To re-encode a decoded record set
//     WarmUp = ByteToBinWarmUp(WarmUp) << 2 first.
//   - Span and zero bytes (64-79), the parity byte (80) and unused bits come out
//     zero; callers that must keep the span and zero copy them back themselves or
//     never write block 4.
//   - Double-precision analog readings: decoding reads (MSB*256 + LSB)/32767*S,
//     encoding writes LSB = (v and 0xFF) shr 1. No header write block carries
//     bytes 48-63, so the logger never receives them.
//   - RecordingMode 3 and StartMode 3 encode as 0.
// Every other field survives decode(encode(record)) exactly (batteries to the
// nearest 1/127 of full scale).

#include <cstdint>
#include <string>

#include "util/RangeArray.h"

// Time of day as three binary bytes.
struct TKB16TimeReading {
    uint8_t Hour = 0;
    uint8_t Min = 0;
    uint8_t Sec = 0;
    bool operator==(const TKB16TimeReading&) const = default;
};

// One analog reading as two bytes, most significant first.
struct TKB16VoltageReading {
    uint8_t MSB = 0;
    uint8_t LSB = 0;
    bool operator==(const TKB16VoltageReading&) const = default;
};

// Byte image of the primary header; field offsets in the comments. Arrays of this
// record are byte arrays counted from 0 (ParallelAccum[5] is accumulator 6).
// Bytes() gives the 81 bytes in order.
struct TKB16PrimaryHeader {
    uint8_t LoggerNum = 0;                // 0   logger (unit) number
    uint8_t UnitInfo[11] = {};            // 1   description, space padded
    uint8_t MemoryMode = 0;               // 12  bit 0 memory full, bit 7 out of sync
    TKB16TimeReading LastRecording;       // 13
    uint8_t FunctionMode = 0;             // 16  enables, recording mode, stop when full
    uint8_t StartMode = 0;                // 17  bits 0-1 start mode, bit 7 multiplexer
    TKB16TimeReading SampleRate;          // 18
    uint8_t AnalogExceptSource = 0;       // 21  exception sources, min/max/avg, type
    uint8_t GetBitPosition = 0;           // 22  exception channels 1-8
    uint8_t ExceptMode = 0;               // 23  bits 0-1 mode, 2-6 warm-up, 7 double
    uint8_t AlgExceptWinPos = 0;          // 24
    uint8_t AnalogWinSize = 0;            // 25
    uint8_t AnalogChannelRange = 0;       // 26  bit n: channel n+1 on the 5 V range
    uint8_t AnalogsEnabled = 0;           // 27  bit n: analog channel n+1 active
    uint8_t AccumEnabled = 0;             // 28  bit n: accumulator n+1 active
    uint8_t ParallelMode = 0;             // 29
    uint8_t SnapshotMode = 0;             // 30
    uint8_t MaxRAM = 0;                   // 31  memory size in 256-byte pages - 1
    uint8_t ParallelAccum[8] = {};        // 32  accumulator counters 1-8
    uint8_t StrobeAccum = 0;              // 40
    uint8_t CurParData = 0;               // 41  parallel inputs
    uint8_t CalcValMainBat = 0;           // 42  0-127 full scale
    uint8_t CalcValAuxBat = 0;            // 43
    uint8_t MSMemStart = 0;               // 44
    uint8_t LSMemStart = 0;               // 45
    uint8_t MSMemStop = 0;                // 46
    uint8_t LSMemStop = 0;                // 47
    TKB16VoltageReading Analog[8];        // 48  current readings, channels 1-8
    uint8_t SpanAndZero[16] = {};         // 64  calibration bytes, never interpreted
    uint8_t XORParity = 0;                // 80

    static constexpr size_t Size = 81;
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(this); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
};
static_assert(sizeof(TKB16PrimaryHeader) == 81, "the primary header is 81 packed bytes");

struct TKB16DecodedPrimaryHeader {
    uint8_t UnitNumber = 0;
    std::string UnitDescription;  // always 11 characters after decoding
    bool MemoryFull = false;
    bool MemoryOutOfSync = false;
    TKB16TimeReading LastRecording;
    bool AnalogsEnabled = false;
    bool AccumEnabled = false;
    bool StrobeEnabled = false;
    bool StrobeAccumEnabled = false;
    bool ParallelsEnabled = false;
    int32_t RecordingMode = 0;  // rmTimed, rmException, rmSnapshot
    bool StopOnMemFull = false;
    int32_t StartMode = 0;      // smImmediate, smAfterClockDelay, smAfterException
    bool MUXOK = false;
    TKB16TimeReading SampleRate;
    bool AnalogExcept = false;
    bool ParallelExcept = false;
    bool StrobeExcept = false;
    bool Minimum = false;
    bool Maximum = false;
    bool Average = false;
    bool ROMVer40 = false;
    TRangeArray<bool, 1, 8> ExceptionChannels;
    int32_t ExceptionMode = 0;  // emGreaterThan ... emFixedWindow
    uint8_t WarmUp = 0;         // index after decoding, bit code before encoding
    bool DoublePrecision = false;
    uint8_t AnalogExceptValue = 0;
    uint8_t AnalogWindowSize = 0;
    TRangeArray<bool, 1, 8> Analog5VoltScale;
    TRangeArray<bool, 1, 8> AnalogActive;
    TRangeArray<bool, 1, 8> AccumActive;
    bool ParallelModeNormal = false;
    bool ParallelMode50MSec = false;
    bool ParallelModeOverflowEnable = false;
    bool ParallelModeComplement = false;
    bool ParallelMUX = false;
    bool AUXOn = false;
    bool AccumOverflow = false;
    bool DoneSnapshotRun = false;
    uint8_t ReadingsPerWakeup = 1;  // 1-8
    int32_t ReadingsPerSecond = 0;  // 2, 4, ... 256
    int32_t MaxRAM = 0;             // bytes
    TRangeArray<uint8_t, 1, 8> AccumReading;
    uint8_t StrobeAccumReading = 0;
    TRangeArray<bool, 1, 8> ParallelReading;
    double MainBatteryVolt = 0;
    double AUXBatteryVolt = 0;
    uint16_t MemStartPointer = 0;
    uint16_t MemStopPointer = 0;
    TRangeArray<double, 1, 8> AnalogReading;  // volts
};

// Recording mode
constexpr int32_t rmTimed = 0;
constexpr int32_t rmException = 1;
constexpr int32_t rmSnapshot = 2;
// Start mode
constexpr int32_t smImmediate = 0;
constexpr int32_t smAfterClockDelay = 1;
constexpr int32_t smAfterException = 2;
// Exception mode
constexpr int32_t emGreaterThan = 0;
constexpr int32_t emLessThan = 1;
constexpr int32_t emTrackingWindow = 2;
constexpr int32_t emFixedWindow = 3;

// Header write blocks (a bit mask): block 0 = bytes 0-11, block 1 = 16-30,
// block 2 = 32-41, block 3 carries no data, block 4 = 64-79.
constexpr int wphBlock0 = 1;
constexpr int wphBlock1 = 2;
constexpr int wphBlock2 = 4;
constexpr int wphBlock3 = 8;
constexpr int wphBlock4 = 16;
constexpr int wphAllProgramBlocks = 19;  // blocks 0, 1 and 4

// First and one-past-last header byte of write block `block` (0-4); block 3 is
// empty (first == last).
struct TPrimaryHeaderBlockRange {
    int First;
    int Last;
};
TPrimaryHeaderBlockRange PrimaryHeaderWriteBlock(int block);

// Battery scale: a reading of 127 is full scale.
constexpr double MainBatteryCoef = 11.34;
constexpr double AUXBatteryCoef = 15.45;
// Battery thresholds in volts (applied by the status display).
constexpr double MainBatWeakThresh = 7.0;
constexpr double MainBatFairThresh = 7.0;
constexpr double MainBatGoodThresh = 8.25;
constexpr double MainBatBestThresh = 9.0;
constexpr double AUXBatWeakThresh = 10.0;
constexpr double AUXBatFairThresh = 10.0;
constexpr double AUXBatGoodThresh = 12.0;
constexpr double AUXBatBestThresh = 13.0;
constexpr double Gen2MainBatWeakThresh = 3.7;
constexpr double Gen2MainBatFairThresh = 4.0;

void DecodePrimaryHeader(const TKB16PrimaryHeader& encodedData,
                         TKB16DecodedPrimaryHeader& decodedData);
void EncodePrimaryHeader(const TKB16DecodedPrimaryHeader& decodedData,
                         TKB16PrimaryHeader& encodedData);

// Shared by the primary and the full logger header codecs.
// `ReadingsPerSecond` from the 3-bit code of byte 30 (0 -> 256 ... 7 -> 2).
inline int32_t ReadingsPerSecondFromCode(int code) { return 256 >> (code & 7); }
// The 3-bit code of a readings-per-second value; unlisted values give 0.
int ReadingsPerSecondCode(int32_t readingsPerSecond);
// Volts of one analog reading pair (MSB, LSB) at full scale `fullScale`.
double AnalogReadingVolts(uint8_t msb, uint8_t lsb, bool doublePrecision, double fullScale);
