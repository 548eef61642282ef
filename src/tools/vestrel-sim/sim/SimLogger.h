#pragma once
// The simulated logger itself: header, clock, memory sectors, notepads, the
// administrator notepad, auxiliary power and restart, as the logger's commands see
// them. It knows nothing of bytes on a wire (that is TSimProtocol); every operation
// here is one command's effect.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "tools/vestrel-sim/sim/SimCellModem.h"
#include "tools/vestrel-sim/sim/SimRecorder.h"
#include "tools/vestrel-sim/sim/SimScenario.h"
#include "util/HexUtils.h"

class TSimLogger {
public:
    // Records the scenario's history up to its clock time; that time is the logger
    // clock at simulation time 0.
    explicit TSimLogger(const TSimScenario& scenario);

    // Moves simulation time (seconds, never backwards) and records what is due.
    void Advance(double simSeconds);
    int64_t ClockNow() const;  // logger seconds

    const TSimScenario& Scenario() const { return FScenario; }
    TSimModel Model() const { return FScenario.Model; }
    bool IsGen2() const { return FScenario.IsGen2(); }
    int NotepadAddress() const;  // first notepad byte in the memory map

    // Command effects. A false result is a refusal ("?").
    TBytes ReadClock() const;                       // 10 bytes
    bool WriteClock(const uint8_t* clock10);
    TBytes LiveHeader() const;                      // 160 bytes
    bool WriteHeaderBlock(int block, const uint8_t* data, int size);
    static int HeaderBlockSize(int block, bool gen2);  // -1 for an unknown block
    TBytes ReadMemory(int start, int count) const;  // selected sector, address wraps at 64 K
    bool WriteNotepadBlock(bool upper, int block, const uint8_t* data16);
    bool SetSector(int sector);
    int SelectedSector() const { return FSelectedSector; }
    bool SetReadFlashHeader(bool on);
    void SetAuxPower(bool on);
    bool AuxPower() const;
    void UpdateReadings();
    void Restart();
    bool CopyNotepadToNV();
    void ClearAdminNotepad();
    void WriteAdminNotepad(int start, const uint8_t* data, int count);
    TBytes ReadAdminNotepad(int start, int count) const;

    const TBytes& Notepad() const { return FNotepad; }
    // The cellular modem in front of the logger (answers on the packet link).
    TSimCellModemState CellModem;
    TSimRecorder& Recorder() { return FRecorder; }
    const TSimRecorder& Recorder() const { return FRecorder; }

    // State file: INI text with everything needed to carry on later.
    std::string SaveState() const;
    static std::unique_ptr<TSimLogger> LoadState(const std::string& text);

private:
    TSimScenario FScenario;
    TBytes FHeader;       // as programmed (the live values are laid over it)
    TBytes FReadings;     // bytes 41-43, 48-63 and 106-139 from the last refresh
    TSimRecorder FRecorder;
    int64_t FClockBase = 0;   // logger seconds at FClockSetAt
    double FClockSetAt = 0;
    double FSimNow = 0;
    int64_t FDelayedStart = 0;  // logger seconds of the next recording the clock was set with
    TBytes FNotepad, FNotepadNV;
    TBytes FAdmin;
    int FSelectedSector = 1;
    bool FReadFlashHeader = false;
    bool FSecondBank = false;
};
