#pragma once
// A sensor format: which sensor converts each of a logger's 25 analog channels and
// its strobe counter, with the logger's calibration and battery dates, the UTC
// offset of its clock, its position and a description of the sensor group.
// Kept in ".sff" files (INI), older ".FMT" files (one text line per channel) and
// the logger's notepad memory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sensors/SensorsUnit.h"

using TStringList = std::vector<std::string>;
using TNotepadBlock = std::array<uint8_t, 512>;

constexpr int FormatChannels = 25;

// Results of the notepad codecs.
constexpr int npOK = 0;
constexpr int npFailed = 1;        // a date that is not a number (nothing encoded)
constexpr int npTooManyCurves = 2;  // encoding: more than 8 distinct curves
constexpr int npNoSensorInfo = 2;   // decoding: wrong marker
constexpr int npBadChecksum = 3;    // decoding: a checksum is wrong

class TOrmSensorFormat {
public:
    TOrmSensorFormat();

    std::string LoggerSerialNumber;
    std::string CalibrationDate;  // "MM/YY" or empty
    std::string MemoryBatteryExpiry, MainBatteryExpiry, AuxiliaryBatteryExpiry;
    std::string UTCTimeOffset;  // "+05:30", "-05:00" or empty
    bool CalibrationExpires = false, MemoryBatteryExpires = false, MainBatteryExpires = false,
         AuxiliaryBatteryExpires = false;
    double Latitude, Longitude, Elevation;  // NaN until set
    std::string SensorGroupName, SensorGroupCalibrationDate, SensorGroupLoggerSerialNumber,
        SensorGroupSensorSerialNumber, SensorGroupCalibrationBy, SensorGroupCalibrationFor,
        SensorGroupOrderNumber, SensorGroupCalibrationCertificateNumber,
        SensorGroupCalibrationReference, SensorGroupCalibrationPointValue;

    // Index 1-25 (index 0 unused).
    std::vector<TOrmSensor> Channel;
    std::vector<TOrmSensor> OldChannel;
    TOrmSensor Strobe;

    // ".sff" files. Loading never throws: a malformed number gives false with
    // `error` naming the file, section and key, and the format is unchanged.
    bool LoadSensorFmtFile(const std::string& fmtFileName, const std::string& sensorFileDir,
                           std::string* error = nullptr);
    bool SaveSensorFmtFile(const std::string& fmtFileName, std::string* error = nullptr);
    // The same on INI content already in memory.
    void LoadFromIniFile(const class TIniFile& ini);  // throws EConvertError
    void SaveToIniFile(class TIniFile& ini);

    // Older ".FMT" files: lines 1-8 fill channels 1-8 and, identically, 9-16; a
    // ninth line gives the strobe. False on a malformed line (format unchanged).
    bool LoadKV4FmtFile(const std::string& kv4FmtFileName, const std::string& sensorFileDir,
                        std::string* error = nullptr);
    bool LoadKV4FmtText(const std::string& text, std::string* error = nullptr);

    // Notepad encodings (NotepadCodec.cpp).
    int EncodeToNotepad(TNotepadBlock& block) const;
    int EncodeTo3Notepads(TNotepadBlock& block1, TNotepadBlock& block2, TNotepadBlock& block3,
                          TStringList& SensorStrings) const;
    int DecodeFromNotepad(const uint8_t* block, size_t size);
    int DecodeFromNotepad(const TNotepadBlock& block) { return DecodeFromNotepad(block.data(), block.size()); }
    int DecodeFrom3Notepads(const TNotepadBlock& block1, const TNotepadBlock& block2,
                            const TNotepadBlock& block3);
};

// A file text holds a sensor format file when one of its lines contains "[Sensor 1]".
bool IsSensorFmtFileText(const std::string& text);

// Single and double precision numbers as stored in the notepad: the IEEE 754 bit
// pattern, most significant byte first. Values beyond single range become
// infinities.
void SingleToBytesForNotepad(double value, uint8_t* bytes);
double BytesToSingleForNotepad(const uint8_t* bytes);
void DoubleToBytesForNotepad(double value, uint8_t* bytes);
double BytesToDoubleForNotepad(const uint8_t* bytes);
