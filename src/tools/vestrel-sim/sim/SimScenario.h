#pragma once
// What a simulated logger is and what it records: the model, its memory, its
// configuration and the signals on its inputs. A scenario comes from an INI file
// (section [Logger], [Recording], [Signals], [Faults]) or from command-line options,
// and is turned into the logger's header bytes the way a programmed logger holds
// them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "logger/records/LoggerHeader.h"
#include "util/HexUtils.h"

enum class TSimModel { KB16, GV, GZ };

// One input signal: mean + amplitude * sin(2 pi t / period + phase) + drift * days
// + noise, in volts, clamped to the channel's range.
struct TSimSignal {
    double Mean = 1.0;
    double Amplitude = 0.3;
    double PeriodHours = 24.0;
    double Phase = 0.0;
    double DriftPerDay = 0.0;
    double Noise = 0.005;
};

// A run of time without power: nothing is recorded from Start for Minutes.
struct TSimOutage {
    int64_t Start = 0;  // logger seconds (see SimTime.h)
    int Minutes = 0;
};

struct TSimScenario {
    // [Logger]
    TSimModel Model = TSimModel::KB16;
    int MemoryKB = 64;          // KB16: 32 or 64
    int Sectors = 4;            // GV/GZ: sectors of 64 KB (data in sectors 1..Sectors-1)
    int FirstSector = 1;        // GV/GZ: the sector the history's recording began in
    int MajorVersion = 4;       // GV/GZ firmware
    int MinorVersion = 2;
    int ReleaseVersion = 7;
    int UnitNumber = 1;
    std::string Description = "SIMULATOR";
    double MainBattery = 9.2;   // volts
    double AuxBattery = 12.6;
    std::string Notepad;        // hex, up to 512 bytes per notepad block
    std::string SpanZero;       // KB16: hex, the 16 span-and-zero calibration bytes (header 64-79)

    // [Recording]
    int SampleRateSec = 600;
    int64_t Start = 0;          // logger seconds of the first record; 0 = Days before Clock
    int64_t Clock = 0;          // logger clock when the simulator starts; 0 = now
    double Days = 7.0;          // history recorded before Clock
    std::vector<int> Channels{1, 2, 3, 4};   // active analog channels (1-based)
    std::vector<int> FiveVolt;                // channels on the 5 V range
    bool DoublePrecision = false;
    std::vector<int> Accumulators;            // active accumulators 1..7
    int StrobeBytes = 0;        // 0 none, 1, 2 or 4
    bool Parallels = false;
    bool Multiplexed = false;   // two banks per wake-up (KB16; forces parallels)
    bool MuxCard = true;        // false: no multiplexer card, every reading is of bank 1
    bool Exception = false;     // exception recording instead of timed
    std::vector<int> ExceptionChannels{1};
    int ExceptionMode = 0;      // 0 greater than, 1 less than, 2 tracking window, 3 fixed window
    int ExceptionValue = 64;    // compared with the single-precision reading (0-127)
    int ExceptionWindow = 8;
    bool Minimum = false, Maximum = false, Average = false;
    int SummaryEvery = 36;      // records per summary
    int SummaryDelay = 0;       // records before the first summary
    bool StopOnMemFull = false;
    std::vector<TSimOutage> Outages;
    int RandomOutages = 0;      // extra outages placed at random in the history
    uint32_t Seed = 1;

    // [Signals]: channel n (1..25) signal; bank 2 of a multiplexed KB16 uses 9..16.
    std::array<TSimSignal, 26> Signals{};

    TSimScenario();
    int TotalChannels() const;
    int MaxRAM() const;          // end of the data memory (the notepad follows)
    int NotepadCount() const;    // 512-byte notepad blocks
    bool IsGen2() const { return Model != TSimModel::KB16; }
    // Five, or six date-marker bytes (year first) on newer generation-2 firmware.
    int DateMarkers() const;

    // The header a logger programmed this way reports after a restart, decoded and
    // as its 160 bytes.
    TDecodedLoggerHeader DecodedHeader() const;
    TBytes BuildHeader() const;
};

// Loads a scenario from INI text; throws std::runtime_error naming the bad key.
TSimScenario ScenarioFromIni(const std::string& text);
// Sets one "Key=Value" option (the same keys as the INI file, any section);
// throws std::runtime_error for an unknown key or a bad value.
void SetScenarioOption(TSimScenario& scenario, const std::string& key,
                       const std::string& value);
// The keys with a one-line description each, for --help.
std::string ScenarioKeysHelp();
