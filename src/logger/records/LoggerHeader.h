#pragma once
// The 160-byte logger header: the 80-byte primary header (PrimaryHeader.h, without
// its parity byte) followed by an 80-byte second half, which is the secondary
// header on first-generation (KB16) loggers and the extended header on GV and GZ
// loggers. The logger type is read from bits 6-7 of byte 21:
//   00 KB16, 01 GV, 10 GZ, 11 KB16 (a KB16 with the firmware 4.0 flag).
//
// Byte map beyond the primary header (multi-byte numbers high byte first):
//   64, 65    low bytes of the 16-bit exception value and window size (all types;
//             on a KB16 these are also span-and-zero bytes)
//   65, 66    GV/GZ: start sector, current sector (byte 65 is read for both)
//   78        GV/GZ: in a RAW file joined from several sectors, the last sector
//   80-91     six 16-bit summary counters (min/max/avg delay and count)
//   92-159    KB16: AnalogMinimum, AnalogMaximum, AverageAnalog, four bytes
//   100-102   GV/GZ: exception channels 9-16, 17-24, 25 (bit 0)
//   103-105   GV/GZ: analog channels 9-16, 17-24, 25 (bit 0) active (GV: 103 bits 0-2)
//   106-139   GV/GZ: current readings of channels 9-25, two bytes each (2.5 V range)
//   154-156   GV/GZ: firmware release byte, release|major nibbles, release|minor
//   157       GV/GZ: total number of memory sectors
//
// OrmDecodeLoggerHeader reads a header of any type into TDecodedLoggerHeader.
// EncodeLoggerHeader is its inverse for building headers (the logger simulator,
// tests): decode(encode(d)) gives back every field the decoder fills, except
//   - SnapShotModeEnabled, which is bit 6 of byte 16, a bit of RecordingMode:
//     the encoder writes RecordingMode (AutoAlert is bit 5 of byte 17, where the
//     configuration write puts it);
//   - BytesOfStrobeCount and MultiplexorEnabled, which are derived: set
//     StrobeEnabled, StrobeAccumEnabled, AccumOverflow and AccumActive[6..8]
//     (four-byte count) or AccumActive[8] (two-byte count), and
//     ReadingsPerWakeup (an even number gives MultiplexorEnabled);
//   - on GV/GZ byte 65 carries StartSector, so the low byte of AnalogWindowSize
//     comes back as StartSector; the release number comes back 0 when
//     MajorVersion is below 4; StartSector = CurrentSector = 0 comes back as
//     sector 1 of 1;
//   - readings are kept to the resolution of their bytes.
// The configuration-list path (ConfigurationList.h) is what a program writes to a
// logger; EncodeLoggerHeader is what a logger reports back.

#include <array>
#include <cstdint>
#include <string>

#include "logger/records/PrimaryHeader.h"
#include "util/RangeArray.h"

using TLoggerHeader = std::array<uint8_t, 160>;

// Bytes of the logger header in front of the recorded data in logger memory.
constexpr int SizeOfHeader = 160;

struct TDecodedLoggerHeader {
    uint8_t UnitNumber = 0;
    std::string UnitDescription;  // 11 characters after decoding
    bool MemoryFull = false;
    bool MemoryOutOfSync = false;
    TKB16TimeReading LastRecording;
    bool AnalogsEnabled = false;
    bool AccumEnabled = false;
    bool StrobeEnabled = false;
    bool StrobeAccumEnabled = false;
    bool ParallelsEnabled = false;
    int32_t RecordingMode = 0;  // rmTimed, rmException, rmSnapshot
    bool AutoAlert = false;
    bool SnapShotModeEnabled = false;
    bool StopOnMemFull = false;
    int32_t StartMode = 0;
    bool PowerSwitcherDisabled = false;
    bool VoltageBoosterDisabled = false;
    bool MUXOK = false;
    TKB16TimeReading SampleRate;
    bool AnalogExcept = false;
    bool ParallelExcept = false;
    bool StrobeExcept = false;
    bool Minimum = false;
    bool Maximum = false;
    bool Average = false;
    bool ROMVer40 = false;
    int32_t MajorVersion = 0;  // -1 on KB16
    int32_t MinorVersion = 0;
    int32_t ReleaseVersion = 0;
    std::string VersionString;
    bool IsKB16 = false;
    bool IsGVLogger = false;
    bool IsGZLogger = false;
    bool IsGen2Logger = false;  // a second-generation logger: GV or GZ board
    TRangeArray<bool, 1, 25> ExceptionChannels;
    TRangeArray<bool, 1, 8> ExceptionParallels;
    bool StrobeException = false;
    int32_t ExceptionMode = 0;
    uint8_t WarmUp = 0;  // warm-up bit code (multiple of 4), not an index
    bool DoublePrecision = false;
    int32_t AnalogExceptValue = 0;
    int32_t AnalogWindowSize = 0;
    TRangeArray<bool, 1, 25> Analog5VoltScale;
    TRangeArray<bool, 1, 25> AnalogActive;
    TRangeArray<bool, 1, 25> AccumActive;
    bool ParallelModeNormal = false;
    bool ParallelMode50MSec = false;
    bool ParallelModeOverflowEnable = false;
    bool ParallelModeComplement = false;
    bool ParallelMUX = false;
    bool AUXOn = false;
    bool AccumOverflow = false;
    bool DoneSnapshotRun = false;
    uint8_t ReadingsPerWakeup = 1;
    int32_t ReadingsPerSecond = 0;
    int32_t MaxRAM = 0;  // bytes
    TRangeArray<uint8_t, 1, 8> AccumReading;
    uint8_t StrobeAccumReading = 0;
    TRangeArray<bool, 1, 8> ParallelReading;
    double MainBatteryVolt = 0;
    double AUXBatteryVolt = 0;
    uint16_t MemStartPointer = 0;
    uint16_t MemStopPointer = 0;
    TRangeArray<double, 1, 25> AnalogReading;  // volts; 25 keeps GZ channel 25
    uint16_t CountUntilStartMin = 0;
    uint16_t CountBetweenMin = 0;
    uint16_t CountUntilStartMax = 0;
    uint16_t CountBetweenMax = 0;
    uint16_t CountUntilStartAvg = 0;
    uint16_t CountBetweenAvg = 0;
    TRangeArray<TKB16VoltageReading, 1, 25> AnalogMinimum;
    TRangeArray<TKB16VoltageReading, 1, 25> AnalogMaximum;
    TRangeArray<int32_t, 1, 25> AverageAnalog;
    uint8_t IterationCounter = 0;
    uint8_t ROMVersion = 0;
    uint8_t StatusByte = 0;
    uint8_t StartYear = 0;
    bool MultiplexorEnabled = false;
    int32_t MinDelay = 0;
    int32_t MinCount = 0;
    int32_t MaxDelay = 0;
    int32_t MaxCount = 0;
    int32_t AvgDelay = 0;
    int32_t AvgCount = 0;
    int32_t StartSector = 0;
    int32_t CurrentSector = 0;
    int32_t TotalSectors = 0;
    int32_t BytesOfStrobeCount = 1;  // 1, 2 or 4
};

// Fills the fields the header carries; leaves PowerSwitcherDisabled,
// VoltageBoosterDisabled, VersionString, ExceptionParallels, StrobeException,
// CountUntilStartMin..CountBetweenAvg, AnalogMinimum, AnalogMaximum,
// AverageAnalog, IterationCounter, ROMVersion, StatusByte and StartYear as they
// were (start from a fresh record). Needs no connection.
void OrmDecodeLoggerHeader(const TLoggerHeader& headerAsBytes,
                           TDecodedLoggerHeader& decodedHeader);
// The same into a fresh record.
TDecodedLoggerHeader DecodedLoggerHeader(const TLoggerHeader& headerAsBytes);

// Builds the 160 bytes a logger of this type would report (see the top of this
// file for what does not come back). Bytes no field maps to are zero; on a KB16
// the secondary-header fields (AnalogMinimum[1..8], AnalogMaximum[1..8],
// AverageAnalog[1..8], IterationCounter, ROMVersion, StatusByte, StartYear) fill
// bytes 92-159. PowerSwitcherDisabled and VoltageBoosterDisabled go to bits 2
// and 3 of byte 17, where the configuration write puts them.
void EncodeLoggerHeader(const TDecodedLoggerHeader& decodedHeader, TLoggerHeader& headerAsBytes);

// GV or GZ.
inline bool IsGeneration2Logger(const TDecodedLoggerHeader& h) {
    return h.IsGVLogger || h.IsGZLogger;
}

// Bytes 0-79 of a logger header as a primary header record, its parity byte set to
// the XOR of those bytes (as a logger would send it).
TKB16PrimaryHeader PrimaryHeaderOf(const TLoggerHeader& header);
// Copies bytes 0-79 of a primary header into a logger header.
void SetPrimaryHeader(TLoggerHeader& header, const TKB16PrimaryHeader& primary);
