#pragma once
// The files and records of one logger visit, and the site file (".lsf") that keeps
// them: an INI text file whose embedded files are hexadecimal values.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logger/records/LoggerClock.h"
#include "logger/records/LoggerHeader.h"
#include "util/HexUtils.h"

// One embedded file: its name (a full path once written out) and its bytes.
struct TSiteDownloadFile {
    std::string Name;
    TBytes Data;

    bool Empty() const { return Data.empty(); }
    std::string Text() const { return std::string(Data.begin(), Data.end()); }
    void SetText(const std::string& text) { Data.assign(text.begin(), text.end()); }
    void Clear() {
        Name.clear();
        Data.clear();
    }
};

struct TSiteDownloadFiles {
    TSiteDownloadFile Raw;  // the logger memory download
    TSiteDownloadFile Fmt;  // sensor format
    TSiteDownloadFile Dat;  // logger programming text
    TSiteDownloadFile Prn, Min, Max, Avg, Csv;
    TSiteDownloadFile Dcf;  // chart file
    TSiteDownloadFile Sen;  // sensor
    TSiteDownloadFile Tbz;  // time-base-zero
    TSiteDownloadFile Pad;  // notepad
    TSiteDownloadFile Mon;  // monitor readings
    int32_t RawFileAge = 0;  // packed file date stamp of the RAW file
};

// The 160-byte logger header block and the 10-byte clock record exactly as read
// from the logger.
using TSiteHeaderBytes = TLoggerHeader;
using TSiteClockBytes = TKB16DateTime;

struct TSiteDownloadLogger {
    TSiteHeaderBytes StatusLoggerHeader{};
    TSiteHeaderBytes FirstMonitorHeader{};
    TSiteHeaderBytes SecondMonitorHeader{};
    TSiteClockBytes ClockData{};
};

struct TSiteDownloadCellModem {
    std::string SIM;
    double WakeTime = 0;   // day number
    double SleepTime = 0;  // day number
    int32_t SleepWakeTimeGUIUTCOffset = 127;
    std::string TimeFrom = "Cell Modem";  // "Cell Modem", "Computer" or a custom offset
};

struct TSiteDownloadDevices {
    TSiteDownloadCellModem CellModem;
};

// Chart series settings of one chart (kept in memory only).
struct TSiteDownloadSeriesControls {
    std::vector<std::string> SensorNames, ChannelDescriptors, Dimensions, Units,
        DimensionIndexes, AssignedUnitIndexes, BaseUnitIndexes;
    int32_t UTCOffset = 0;
    int32_t UTCOffsetFromLogger = 0;

    void Clear() { *this = TSiteDownloadSeriesControls(); }
};

// One vertical axis of the chart per distinct unit (kept in memory only). `Axis`
// is the chart's own axis object, owned by the chart.
struct TSiteDownloadAxis {
    std::string EngUnit;
    int BaseDimensionIndex = 255;
    int AssignedUnitIndex = 255;
    void* Axis = nullptr;
};

class TSiteDownload {
public:
    double Version = 2.0;
    TSiteDownloadFiles Files;
    TSiteDownloadLogger Logger;
    TSiteDownloadSeriesControls ChartSeriesControls, ClockResetChartSeriesControls;
    std::vector<TSiteDownloadAxis> ChartAxes;
    std::vector<int> ChartSeriesAxis;
    TSiteDownloadDevices Devices;
    std::string SiteFileName;
    std::string GraphFileType;  // "PRN", "MIN", "MAX", "AVG", "TBZ", "CSV" or "DCF"
    std::string ButtonDown;     // "Config", "Monitor", "Data", "Sensor" or "Notepad"

    // Empties every embedded file except Mon, zeroes RawFileAge and the logger
    // block, and empties the three strings.
    void Clear();

    // Fills the object from a site file. A missing file leaves the object as it
    // is and returns false. A file that is not a site file, or whose binary values
    // are not hexadecimal or of the wrong size, throws std::runtime_error naming
    // the file, section and key, and also leaves the object as it is.
    bool LoadFile(const std::string& fileName);
    // Reads from text already in memory; `fileName` only names it in messages and
    // gives the RAW age default (its date stamp, when it exists).
    void LoadFromText(std::string_view text, const std::string& fileName);

    // Writes the site file (Version becomes 2) through a temporary file and a
    // rename; throws std::runtime_error.
    void SaveFile(const std::string& fileName);
    std::string SaveToText();
};

// Readings per wake-up recorded in a logger header (1 to 8).
int SiteHeaderReadingsPerWakeup(const TSiteHeaderBytes& header);
