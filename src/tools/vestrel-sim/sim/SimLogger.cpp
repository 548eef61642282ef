/*
 * Holds the logger's state as byte arrays and a clock, and leaves the recorded samples to the
 * TSimRecorder it owns. The constructor settles the start and clock times and has the recorder
 * produce the history between them; afterwards Advance() moves simulation time and the recorder
 * catches up with ClockNow(). FHeader keeps the programmed bytes and FReadings the last
 * measurements, and LiveHeader() combines them with the recorder's counters. Code that restarts
 * the recorder hands it FHeader and then selects its current sector again, as WriteClock() and
 * Restart() do.
 */
#include "tools/vestrel-sim/sim/SimLogger.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "logger/records/LoggerClock.h"
#include "tools/vestrel-sim/sim/SimTime.h"
#include "util/IniFile.h"
#include "util/NumberText.h"

// A zero Clock means the wall clock, a zero Start means Days before the clock. The resolved times
// go back into FScenario before FRecorder is rebuilt from it, so neither the recorder nor
// SaveState() sees the zeros.
TSimLogger::TSimLogger(const TSimScenario& scenario)
    : FScenario(scenario), FRecorder(scenario) {
    int64_t clock = FScenario.Clock ? FScenario.Clock : SimWallClockNow();
    int64_t start = FScenario.Start ? FScenario.Start
                                    : clock - int64_t(std::llround(FScenario.Days * SimSecsPerDay));
    if (start > clock) start = clock;
    FScenario.Clock = clock;
    FScenario.Start = start;
    FRecorder = TSimRecorder(FScenario);
    FHeader = FScenario.BuildHeader();
    FReadings.assign(160, 0);
    FNotepad.assign(size_t(512 * FScenario.NotepadCount()), 0xFF);
    TBytes initial;
    if (HexToBin(FScenario.Notepad, initial))
        std::copy_n(initial.begin(), std::min(initial.size(), FNotepad.size()), FNotepad.begin());
    FNotepadNV = FNotepad;
    FAdmin.assign(65536, 0xFF);
    if (IsGen2() && FScenario.FirstSector >= FScenario.Sectors)
        throw std::runtime_error("FirstSector: " + std::to_string(FScenario.FirstSector) +
                                 " is not below Sectors (" + std::to_string(FScenario.Sectors) + ")");
    FRecorder.Restart(FHeader, start, FScenario.FirstSector);
    for (const TSimOutage& o : FScenario.Outages) FRecorder.AddOutage(o.Start, o.Start + o.Minutes * 60);
    TSimSignals dice(FScenario);
    for (int i = 0; i < FScenario.RandomOutages && clock > start; ++i) {
        int64_t from = start + 1 + int64_t(dice.Uniform(900, uint64_t(i)) * double(clock - start - 1));
        int minutes = 10 + int(dice.Uniform(901, uint64_t(i)) * 350);
        FRecorder.AddOutage(from, from + minutes * 60);
    }
    FRecorder.AdvanceTo(clock);
    FClockBase = clock;
    FClockSetAt = 0;
    FSelectedSector = FRecorder.CurrentSector();
    UpdateReadings();
}

void TSimLogger::Advance(double simSeconds) {
    if (simSeconds > FSimNow) FSimNow = simSeconds;
    FRecorder.AdvanceTo(ClockNow());
}

// Whole seconds count: with FClockBase 1000 set at simulation time 2.5, time 4.2 gives floor(1.7)
// = 1, so 1001.
int64_t TSimLogger::ClockNow() const {
    return FClockBase + int64_t(std::floor(FSimNow - FClockSetAt));
}

// Header byte 31 names the page before the notepad: 0x01 gives 0x0200, and 0xFF wraps to address
// 0. WriteHeaderBlock() cannot move the notepad, since no block covers byte 31.
int TSimLogger::NotepadAddress() const { return ((FHeader[31] + 1) % 256) * 256; }

TBytes TSimLogger::ReadClock() const {
    const int64_t now = ClockNow();
    // The next recording is never reported earlier than the clock; when nothing is being recorded
    // it is the clock itself.
    const int64_t next = FRecorder.Recording() ? std::max(FRecorder.NextRecordTime(), now) : now;
    TKB16DateTime c = MakeKB16DateTime(SimSecondsToDateTime(now), SimSecondsToDateTime(next));
    c.DayOfWeek = uint8_t(SimDayOfWeek(now));
    return TBytes(c.Bytes(), c.Bytes() + TKB16DateTime::Size);
}

bool TSimLogger::WriteClock(const uint8_t* bytes) {
    TKB16DateTime c;
    std::copy_n(bytes, TKB16DateTime::Size, c.Bytes());
    TDateTime when;
    if (!KB16DateTimeToDateTime(c, when) || c.Hour > 23) return false;
    const int64_t now = SimSecondsFromDateTime(when);
    FClockBase = now;
    FClockSetAt = FSimNow;
    // Setting the clock starts a new recording at the next-recording time.
    int64_t first = now;
    // The next-recording time carries no date, so a time of day already past means tomorrow: at
    // 23:50:00, a next time of 00:10:00 gives midnight + 600 s and then one day more. With a field
    // out of range, recording starts now.
    if (c.NextRecHour <= 23 && c.NextRecMin <= 59 && c.NextRecSec <= 59) {
        first = SimMidnight(now) + c.NextRecHour * 3600 + c.NextRecMin * 60 + c.NextRecSec;
        if (first < now) first += SimSecsPerDay;
    }
    FDelayedStart = first;
    FRecorder.Restart(FHeader, first);
    FSelectedSector = FRecorder.CurrentSector();
    FRecorder.AdvanceTo(now);
    return true;
}

// The overlay goes onto a copy, so FHeader stays as programmed for the next FRecorder.Restart().
// Readings are laid on after UpdateHeader() and win where both write a byte.
TBytes TSimLogger::LiveHeader() const {
    TBytes h = FHeader;
    FRecorder.UpdateHeader(h);
    h[41] = FReadings[41];
    h[42] = FReadings[42];
    h[43] = FReadings[43];
    std::copy(FReadings.begin() + 48, FReadings.begin() + 64, h.begin() + 48);
    if (IsGen2()) std::copy(FReadings.begin() + 106, FReadings.begin() + 140, h.begin() + 106);
    return h;
}

// Gives the exact byte count a block write must have. Block 3 takes none, so an empty write to it
// succeeds and changes nothing.
int TSimLogger::HeaderBlockSize(int block, bool gen2) {
    switch (block) {
        case 0: return 12;
        case 1: return 15;
        case 2: return 10;
        case 3: return 0;
        case 4: return 16;
        case 5: return 12;  // the summary counters, on every board
        case 6: return gen2 ? 16 : -1;
        default: return -1;
    }
}

// The size check must come before offsets[] is used, because it also turns away block numbers
// outside that table. Block 2 (bytes 32 to 41) is passed on to the recorder, which otherwise would
// not learn of the new counters.
bool TSimLogger::WriteHeaderBlock(int block, const uint8_t* data, int size) {
    static const int offsets[] = {0, 16, 32, 0, 64, 80, 96};
    int expected = HeaderBlockSize(block, IsGen2());
    if (expected < 0 || size != expected) return false;
    std::copy(data, data + size, FHeader.begin() + offsets[block]);
    if (block == 2) FRecorder.PresetCounters(FHeader);
    return true;
}

TBytes TSimLogger::ReadMemory(int start, int count) const {
    TBytes out;
    out.reserve(size_t(count));
    const int notepad = NotepadAddress();
    const int notepadEnd = notepad + int(FNotepad.size());
    const int sector = IsGen2() ? FSelectedSector : 0;
    TBytes header;
    bool live = !IsGen2() || sector == FRecorder.CurrentSector();
    if (live) header = LiveHeader();
    else header = FRecorder.SectorHeader(sector);
    for (int i = 0; i < count; ++i) {
        int a = (start + i) & 0xFFFF;
        // Addresses below the notepad are lifted by 64 K, so a notepad running past 0xFFFF stays
        // one range. With 512 bytes at 65280, address 200 becomes 65736, offset 456, provided the
        // header does not cover it: the header is tested first.
        int na = a < notepad ? a + 65536 : a;  // a notepad at address 0 sits after 0xFFFF
        if (a < SimHeaderSize && !(notepad == 0 && a < notepadEnd)) {
            out.push_back(size_t(a) < header.size() ? header[size_t(a)] : 0xFF);
        } else if (na >= notepad && na < notepadEnd) {
            out.push_back(FNotepad[size_t(na - notepad)]);
        } else {
            out.push_back(FRecorder.MemoryByte(sector, a));
        }
    }
    return out;
}

// The upper half begins 256 bytes in: upper block 3 is index 19, bytes 304 to 319. A block that
// would not fit whole is refused.
bool TSimLogger::WriteNotepadBlock(bool upper, int block, const uint8_t* data16) {
    int index = upper ? 16 + block : block;  // 16-byte block in the notepad area
    if (upper && block > 15) return false;
    if (index < 0 || size_t(index + 1) * 16 > FNotepad.size()) return false;
    std::copy(data16, data16 + 16, FNotepad.begin() + index * 16);
    // Here the NV copy follows at once. On a generation-2 board the change is lost at Restart()
    // unless CopyNotepadToNV() is called first.
    if (!IsGen2()) FNotepadNV = FNotepad;
    return true;
}

bool TSimLogger::SetSector(int sector) {
    if (!IsGen2() || sector < 0 || sector >= FRecorder.TotalSectors()) return false;
    FSelectedSector = sector;
    return true;
}

bool TSimLogger::SetReadFlashHeader(bool on) {
    if (!IsGen2()) return false;
    FReadFlashHeader = on;
    return true;
}

// Byte 29 lies inside header block 1, so writing that block sets or clears this bit too.
void TSimLogger::SetAuxPower(bool on) {
    FHeader[29] = uint8_t(on ? (FHeader[29] | 0x40) : (FHeader[29] & ~0x40));
}

bool TSimLogger::AuxPower() const { return (FHeader[29] & 0x40) != 0; }

// With a multiplexer configured, successive refreshes alternate between the banks, starting with
// the first; FSecondBank says which is due next. LiveHeader() shows these values unchanged until
// the next refresh.
void TSimLogger::UpdateReadings() {
    const int64_t t = ClockNow();
    const TSimConfig& c = FRecorder.Config();
    const TSimSignals& s = FRecorder.Signals();
    // Without the multiplexer card the logger never gets to read the second bank.
    const bool second = c.Mux && FSecondBank && FScenario.MuxCard;
    if (c.Mux) FSecondBank = !FSecondBank;
    uint8_t par = s.ParallelInputs(t) & 0xFE;
    if (!second) par |= 1;  // input 1 set: the first multiplexer bank was read
    FReadings[41] = par;
    TSimSignals noise = s;
    double wobble = noise.Uniform(999, uint64_t(t)) * 0.04 - 0.02;
    // A value of 11.34 is 127 counts, so 9.0 gives 100.8 and is stored as 101. The upper limit of
    // 255 keeps a higher value from wrapping in the byte.
    FReadings[42] = uint8_t(std::clamp<long>(std::lround((FScenario.MainBattery + wobble) / 11.34 * 127), 0, 255));
    FReadings[43] = uint8_t(std::clamp<long>(std::lround((FScenario.AuxBattery + wobble) / 15.45 * 127), 0, 255));
    // Stores one channel in two bytes, high byte first. Half of full scale is 16383.5, stored as
    // 16384 (0x40 0x00), in double resolution, and 64 after a zero byte otherwise. Values outside
    // the range stick at its ends.
    auto put = [&](int at, double volts, double scale) {
        if (c.Double) {
            long v = std::clamp<long>(std::lround(volts / scale * 32767.0), 0, 32767);
            FReadings[at] = uint8_t(v >> 8);
            FReadings[at + 1] = uint8_t(v & 0xFF);
        } else {
            FReadings[at] = 0;
            FReadings[at + 1] = uint8_t(std::clamp<long>(std::lround(volts / scale * 127.0), 0, 127));
        }
    };
    // The second bank reuses the first one's slots: channel 9 lands at byte 48 like channel 1 and
    // shares its range bit in header byte 26.
    for (int n = 1; n <= 8; ++n)
        put(48 + 2 * (n - 1), s.Volts(n + (second ? 8 : 0), t), (FHeader[26] >> (n - 1) & 1) ? 5.0 : 2.5);
    if (IsGen2())
        for (int n = 9; n <= FScenario.TotalChannels(); ++n) put(106 + 2 * (n - 9), s.Volts(n, t), 2.5);
}

void TSimLogger::Restart() {
    if (IsGen2()) FNotepad = FNotepadNV;  // the RAM notepad is reloaded from the processor
    // Started "after delay" (byte 17 bits 0-1 = 1), the first recording waits for
    // the next-recording time the clock was last set with.
    const int64_t now = ClockNow();
    const bool delayed = (FHeader[17] & 3) == 1 && FDelayedStart > now;
    FRecorder.Restart(FHeader, delayed ? FDelayedStart : now);
    FRecorder.AdvanceTo(now);
    FSelectedSector = FRecorder.CurrentSector();
}

bool TSimLogger::CopyNotepadToNV() {
    if (!IsGen2()) return false;
    FNotepadNV = FNotepad;
    return true;
}

void TSimLogger::ClearAdminNotepad() { std::fill(FAdmin.begin(), FAdmin.end(), 0xFF); }

// Addresses wrap within the 65536 bytes: two bytes written at 0xFFFF land at 65535 and 0.
void TSimLogger::WriteAdminNotepad(int start, const uint8_t* data, int count) {
    for (int i = 0; i < count; ++i) FAdmin[size_t((start + i) & 0xFFFF)] = data[i];
}

TBytes TSimLogger::ReadAdminNotepad(int start, int count) const {
    TBytes out;
    for (int i = 0; i < count; ++i) out.push_back(FAdmin[size_t((start + i) & 0xFFFF)]);
    return out;
}

// ---------------------------------------------------------------- state file

namespace {
const char* const ModelNames[] = {"KB16", "GV", "GZ"};
}

// LoadState() feeds the [Logger] keys to SetScenarioOption(), so they must be names it accepts.
// The clock is saved as it stands now; after loading, simulation time counts from 0 again.
std::string TSimLogger::SaveState() const {
    TIniFile ini;
    const TSimScenario& sc = FScenario;
    ini.WriteString("Logger", "Model", ModelNames[int(sc.Model)]);
    ini.WriteInteger("Logger", "Memory", sc.MemoryKB);
    ini.WriteInteger("Logger", "Sectors", sc.Sectors);
    ini.WriteString("Logger", "Firmware", std::to_string(sc.MajorVersion) + "." + std::to_string(sc.MinorVersion));
    ini.WriteInteger("Logger", "Release", sc.ReleaseVersion);
    ini.WriteInteger("Logger", "Seed", sc.Seed);
    ini.WriteFloat("Logger", "MainBattery", sc.MainBattery);
    ini.WriteFloat("Logger", "AuxBattery", sc.AuxBattery);
    ini.WriteString("Logger", "Start", SimFormatTime(sc.Start));
    for (int n = 1; n <= 25; ++n) {
        const TSimSignal& s = sc.Signals[n];
        ini.WriteString("Logger", "Signal" + std::to_string(n),
                        FloatToStr(s.Mean) + "," + FloatToStr(s.Amplitude) + "," +
                            FloatToStr(s.PeriodHours) + "," + FloatToStr(s.DriftPerDay) + "," +
                            FloatToStr(s.Noise) + "," + FloatToStr(s.Phase));
    }
    ini.WriteString("State", "Clock", SimFormatTime(ClockNow()));
    ini.WriteString("State", "Header", BinToHex(FHeader));
    // A time already reached has no effect in Restart(), so it is left out.
    if (FDelayedStart > ClockNow()) ini.WriteString("State", "DelayedStart", SimFormatTime(FDelayedStart));
    ini.WriteString("State", "Notepad", BinToHex(FNotepad));
    ini.WriteString("State", "NotepadNV", BinToHex(FNotepadNV));
    ini.WriteString("State", "Admin", BinToHex(FAdmin));
    ini.WriteInteger("State", "SelectedSector", FSelectedSector);
    ini.WriteString("State", "Readings", BinToHex(FReadings));
    ini.WriteBool("State", "SecondBank", FSecondBank);
    std::vector<std::pair<std::string, std::string>> rec;
    FRecorder.Save(rec);
    for (const auto& kv : rec) ini.WriteString("Recorder", kv.first, kv.second);
    return ini.SaveToText();
}

// The constructor first builds a complete logger from the saved scenario, history included, and
// the saved state is then laid over it. Malformed input throws, so no half-loaded logger is
// returned.
std::unique_ptr<TSimLogger> TSimLogger::LoadState(const std::string& text) {
    TIniFile ini;
    ini.LoadFromText(text);
    if (!ini.SectionExists("State") || !ini.SectionExists("Recorder"))
        throw std::runtime_error("not a simulator state file (no [State] and [Recorder])");
    TSimScenario sc;
    for (const std::string& key : ini.ReadSection("Logger"))
        SetScenarioOption(sc, key, ini.ReadString("Logger", key, ""));
    int64_t clock = 0;
    if (!SimParseTime(ini.ReadString("State", "Clock", ""), clock))
        throw std::runtime_error("the state file's Clock is not a date and time");
    sc.Clock = clock;
    // With a zero Start the constructor would go back Days from the clock and make up a history.
    if (sc.Start == 0 || sc.Start > clock) sc.Start = clock;
    auto logger = std::make_unique<TSimLogger>(sc);
    // A wrong length is refused like bad hex, because other methods index these arrays without
    // checking.
    auto hex = [&ini](const char* key, size_t size) {
        TBytes b;
        if (!HexToBin(ini.ReadString("State", key, ""), b) || b.size() != size)
            throw std::runtime_error(std::string("the state file's ") + key + " is malformed");
        return b;
    };
    logger->FHeader = hex("Header", 160);
    const std::string delayed = ini.ReadString("State", "DelayedStart", "");
    if (!delayed.empty() && !SimParseTime(delayed, logger->FDelayedStart))
        throw std::runtime_error("the state file's DelayedStart is not a date and time");
    logger->FNotepad = hex("Notepad", logger->FNotepad.size());
    logger->FNotepadNV = hex("NotepadNV", logger->FNotepad.size());
    logger->FAdmin = hex("Admin", 65536);
    std::vector<std::pair<std::string, std::string>> rec;
    for (const std::string& key : ini.ReadSection("Recorder"))
        rec.emplace_back(key, ini.ReadString("Recorder", key, ""));
    logger->FRecorder.Load(rec, logger->FHeader);
    logger->FSelectedSector = ini.ReadInteger("State", "SelectedSector", logger->FRecorder.CurrentSector());
    logger->FReadings = hex("Readings", 160);
    logger->FSecondBank = ini.ReadBool("State", "SecondBank", false);
    return logger;
}
