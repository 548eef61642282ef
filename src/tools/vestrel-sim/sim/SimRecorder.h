#pragma once
// The logger's recording: how it samples its inputs and lays records, markers and
// stamps into memory. Generation 1 (KB16) records into one ring from address 160 to
// MaxRAM; generation 2 (GV, GZ) fills 64 KB flash sectors one after another, each
// opening with its own header and a start-of-recording stamp, and wraps from the
// last sector back to sector 1.

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "tools/vestrel-sim/sim/SimScenario.h"
#include "util/HexUtils.h"

constexpr int SimHeaderSize = 160;
constexpr int SimSectorSize = 65536;

// The configuration the firmware reads back from its header at a restart.
struct TSimConfig {
    bool Gen2 = false;
    int TotalChannels = 8;
    int MaxRAM = 0xFE00;
    int DateMarkers = 5;
    int Sectors = 1;
    std::array<bool, 26> Active{};
    std::array<bool, 26> FiveVolt{};
    bool Double = false;
    bool AccumEnabled = false;
    std::array<bool, 9> Accum{};
    bool AccumOverflow = false;
    bool StrobeAccum = false;
    int StrobeBytes = 0;
    bool Parallels = false;
    bool Mux = false;
    bool Exception = false;
    std::array<bool, 26> ExceptionChannel{};
    int ExceptionMode = 0, ExceptionValue = 0, ExceptionWindow = 0;
    int Rate = 600;
    std::array<int, 3> SummaryDelay{}, SummaryCount{};  // minimum, maximum, average
    std::array<bool, 3> Summary{};
    bool StopOnMemFull = false;

    static TSimConfig FromHeader(const TBytes& header, TSimModel model);
    int RecordSize() const;  // one bank
};

// Deterministic input signals: the value at a given time does not depend on the
// order in which records were generated.
class TSimSignals {
public:
    TSimSignals(const TSimScenario& scenario);
    double Volts(int channel, int64_t t) const;      // channel 1..25
    int AccumCount(int accum, int64_t t) const;      // pulses in one interval
    int StrobeIncrement(int64_t t) const;
    uint8_t ParallelInputs(int64_t t) const;         // bits 1-6 used
    double Uniform(uint64_t a, uint64_t b) const;    // [0, 1)
private:
    std::array<TSimSignal, 26> FSignals;
    int64_t FOrigin;
    uint32_t FSeed;
};

class TSimRecorder {
public:
    TSimRecorder(const TSimScenario& scenario);

    // Reinitialises the memory with the header's configuration; the first record is
    // taken at firstRecord (logger seconds) and, on generation 2, written into
    // `firstSector` (1 .. Sectors-1).
    void Restart(const TBytes& header, int64_t firstRecord, int firstSector = 1);
    // Records everything due up to and including logger time `now`.
    void AdvanceTo(int64_t now);

    // Live header bytes that recording maintains (pointers, sectors, last recording,
    // memory-full bit, strobe and accumulator counters) are written into `header`.
    void UpdateHeader(TBytes& header) const;
    // One byte of sector memory (0 .. 65535) outside the header area.
    uint8_t MemoryByte(int sector, int address) const;
    // The header stored at the start of a closed sector; empty for the current one.
    const TBytes& SectorHeader(int sector) const;

    int CurrentSector() const { return FCurrentSector; }
    int StartSector() const { return FStartSector; }
    int TotalSectors() const { return FConfig.Gen2 ? FConfig.Sectors : 1; }
    bool Recording() const { return FRecording; }
    int64_t NextRecordTime() const { return FNext; }
    int64_t LastRecordTime() const { return FLast; }
    const TSimConfig& Config() const { return FConfig; }
    const TSimSignals& Signals() const { return FSignals; }
    uint32_t StrobeCount() const { return FStrobe; }
    void PresetCounters(const TBytes& header);  // bytes 32-40 after a block-2 write
    std::array<uint8_t, 8> AccumCounters() const { return FAccumCounters; }

    // Power failure for a while: nothing is recorded until `until`; the first record
    // after it carries a power-interruption stamp.
    void AddOutage(int64_t from, int64_t until);

    // Saves and restores everything above as "Key=Value" text lines.
    void Save(std::vector<std::pair<std::string, std::string>>& out) const;
    void Load(const std::vector<std::pair<std::string, std::string>>& in, const TBytes& header);

private:
    enum TPrefix { pfNone, pfDay, pfPower, pfException };
    struct TUnit {
        TBytes Prefix;
        TPrefix Kind = pfNone;
        TBytes Body;
        int64_t Time = 0;
        bool Wakeup = true;
    };
    struct TIndexEntry {
        int64_t Begin, Data, Time;
    };

    TBytes Stamp(int64_t t, int bytes) const;  // 5 or 6 time-stamp bytes
    TBytes Record(int bank, int64_t t, const double* analogOverride) const;
    void TakeWakeup(int64_t t);
    void WriteUnit(const TUnit& unit);
    bool WriteRing(const TBytes& bytes, bool atStart, const TUnit& unit);
    void WriteSector(const TUnit& unit);
    void OpenSector(int sector);
    TBytes StartBytes(const TUnit& unit) const;
    int64_t ScheduleAfter(int64_t t) const;
    bool InOutage(int64_t t, int64_t& until) const;

    TSimScenario FScenario;
    TSimSignals FSignals;
    TSimModel FModel;
    TSimConfig FConfig;
    TBytes FHeader;  // header as of the last restart (copied into closed sectors)
    std::vector<TBytes> FSectors;        // gen 2: index = sector number; gen 1: [0]
    std::vector<TBytes> FSectorHeaders;  // closed sectors' headers
    int FStartSector = 1, FCurrentSector = 1;
    int FWrite = SimHeaderSize;          // gen 2: next address in the current sector
    // Gen 1 ring, in bytes written since the restart.
    int64_t FRingStart = 0, FRingWrite = 0;
    std::deque<TIndexEntry> FIndex;
    bool FRecording = false, FMemoryFull = false, FStarted = false;
    bool FPowerResume = false;
    bool FFullStampNext = false;
    int64_t FNext = 0, FLast = 0;
    uint32_t FStrobe = 0;
    std::array<uint8_t, 8> FAccumCounters{};
    int64_t FRecordCount = 0;
    std::array<std::array<double, 26>, 2> FLastExceptionValue{};
    // Summary accumulators: [kind][bank][channel].
    struct TSummary {
        std::array<std::array<double, 26>, 2> Min{}, Max{}, Sum{};
        int Count = 0;
    };
    std::array<TSummary, 3> FSummaries;
    std::vector<std::pair<int64_t, int64_t>> FOutages;
};
