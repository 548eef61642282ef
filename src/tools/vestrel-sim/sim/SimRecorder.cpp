/*
 * Generates a simulated recording: settings are read from a header, signal values are computed,
 * and stamped records are written to memory. Restart or Load has to come first, because they build
 * FConfig and open the memory. AdvanceTo then works through the wake-ups up to a given time;
 * TakeWakeup makes a unit of bytes for each one recorded, and WriteUnit places it in the KB16 ring
 * or a GV/GZ sector. UpdateHeader puts the resulting pointers and counters into a header, and Save
 * and Load carry the state as name and value pairs.
 */
#include "tools/vestrel-sim/sim/SimRecorder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/vestrel-sim/sim/SimTime.h"
#include "util/NumberText.h"

namespace {

bool Bit(uint8_t b, int n) { return (b >> n) & 1; }

// The splitmix64 step: neighbouring inputs give unrelated outputs, using integer arithmetic alone,
// so results do not differ between platforms.
uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Stamp bytes have the top bit set, while the bytes made by Record stay at 127 or below. That is
// how the two can be told apart in memory, so new record fields must keep to the limit.
uint8_t TS(int v) { return uint8_t(0x80 + v); }

}  // namespace

// ---------------------------------------------------------------- configuration

TSimConfig TSimConfig::FromHeader(const TBytes& h, TSimModel model) {
    TSimConfig c;
    c.Gen2 = model != TSimModel::KB16;
    c.TotalChannels = model == TSimModel::GZ ? 25 : model == TSimModel::GV ? 11 : 8;
    // 127 gives 32768 bytes and 255 gives 65536.
    c.MaxRAM = (h[31] + 1) * 256;
    if (c.Gen2) {
        int major = h[155] & 15, minor = h[156] & 15;
        // From 4.2 on, start stamps have six bytes, the year included; up to 4.1 they have five.
        c.DateMarkers = (major > 4 || (major == 4 && minor > 1)) ? 6 : 5;
        // GV/GZ recording begins at sector 1, so at least two sectors are needed for that index to
        // exist.
        c.Sectors = std::max(2, int(h[157]));
    }
    for (int n = 1; n <= 8; ++n) {
        c.Active[n] = Bit(h[27], n - 1);
        c.FiveVolt[n] = Bit(h[26], n - 1);
        c.Accum[n] = Bit(h[28], n - 1);
        c.ExceptionChannel[n] = Bit(h[22], n - 1);
    }
    if (c.Gen2) {
        for (int n = 9; n <= c.TotalChannels; ++n) {
            // Channels 9 to 16 are in byte 103, 17 to 24 in 104 and 25 in 105, with the exception
            // flags three bytes lower. Channel 18 is bit 1 of byte 104, its exception flag bit 1
            // of byte 101.
            int byte = n <= 16 ? 103 : n <= 24 ? 104 : 105;
            int bit = n <= 16 ? n - 9 : n <= 24 ? n - 17 : 0;
            c.Active[n] = Bit(h[byte], bit);
            c.ExceptionChannel[n] = Bit(h[byte - 3], bit);
        }
    }
    c.Double = Bit(h[23], 7);
    c.AccumEnabled = Bit(h[16], 1);
    c.AccumOverflow = Bit(h[29], 4);
    c.StrobeAccum = Bit(h[16], 3);
    // Each byte holds two decimal digits of the counter, so four bytes count to 99999999.
    c.StrobeBytes = !c.StrobeAccum ? 0 : c.AccumOverflow ? 4 : c.Accum[8] ? 2 : 1;
    c.Parallels = Bit(h[16], 4);
    // Multiplexing needs the parallel inputs, because Record marks the bank in bit 0 of their
    // byte.
    c.Mux = (h[30] >> 5) >= 1 && !Bit(h[16], 6) && c.Parallels;
    c.Exception = ((h[16] >> 5) & 3) == 1;
    c.ExceptionMode = h[23] & 3;
    c.ExceptionValue = h[24] << 8 | h[64];
    // Byte 65 holds the start sector on GV/GZ, so their window has no low byte.
    c.ExceptionWindow = h[25] << 8 | (c.Gen2 ? 0 : h[65]);
    c.Rate = h[18] * 3600 + h[19] * 60 + h[20];
    // An interval of zero or more than a day becomes one day. ScheduleAfter depends on a positive
    // value to move forward.
    if (c.Rate <= 0 || c.Rate > 86400) c.Rate = 86400;
    for (int k = 0; k < 3; ++k) {
        c.Summary[k] = Bit(h[21], 3 + k);
        c.SummaryDelay[k] = h[80 + 4 * k] << 8 | h[81 + 4 * k];
        c.SummaryCount[k] = h[82 + 4 * k] << 8 | h[83 + 4 * k];
        // A count of zero stands for one day of records: 96 at a rate of 900 seconds. The minimum
        // of 1 keeps the later modulo from dividing by zero.
        if (c.Summary[k] && c.SummaryCount[k] == 0)
            c.SummaryCount[k] = std::max(1, 86400 / c.Rate);
    }
    c.StopOnMemFull = Bit(h[16], 7);
    return c;
}

// Bytes of one bank's record, used by WriteSector to reserve room. The strobe counter adds one
// byte here and its further bytes come from the accumulator flags: with AccumOverflow, Record
// leaves out 6 and 7, and flags 6, 7 and 8, when set, plus that one byte make up the four.
int TSimConfig::RecordSize() const {
    int size = 0;
    for (int n = 1; n <= TotalChannels; ++n)
        if (Active[n]) size += Double ? 2 : 1;
    for (int n = 1; n <= 8; ++n) size += Accum[n];
    size += Parallels;
    size += StrobeAccum;
    return size;
}

// ---------------------------------------------------------------- signals

TSimSignals::TSimSignals(const TSimScenario& sc)
    : FSignals(sc.Signals), FOrigin(sc.Start), FSeed(sc.Seed) {}

// Returns a value from 0 up to but not including 1 that depends on the seed, a and b alone. Asking
// twice for the same channel and time gives the same answer in any order of calls, so the
// exception test and the record it leads to agree. The first argument keeps the signals apart:
// channels use 1 to 25, the others start at 100.
double TSimSignals::Uniform(uint64_t a, uint64_t b) const {
    uint64_t x = Mix(Mix(uint64_t(FSeed) * 0x100000001B3ull ^ a) ^ (b * 0x9E3779B1ull));
    return double(x >> 11) / double(uint64_t(1) << 53);
}

// The sine runs on absolute time, so a 24-hour period keeps its peak at the same time of day
// whatever the scenario's start. Drift counts from that start. Noise is spread evenly between
// -Noise and +Noise.
double TSimSignals::Volts(int channel, int64_t t) const {
    const TSimSignal& s = FSignals[std::clamp(channel, 1, 25)];
    double hours = double(t) / 3600.0;
    double days = double(t - FOrigin) / 86400.0;
    double v = s.Mean + s.Amplitude * std::sin(2 * M_PI * hours / s.PeriodHours + s.Phase) +
               s.DriftPerDay * days + s.Noise * (2 * Uniform(uint64_t(channel), uint64_t(t)) - 1);
    return v;
}

int TSimSignals::AccumCount(int accum, int64_t t) const {
    // Showers: most intervals are dry, some bring a burst of pulses.
    double storm = Uniform(100 + accum, uint64_t(t / 10800));
    if (storm < 0.7) return 0;
    return int(Uniform(200 + accum, uint64_t(t)) * 30 * (storm - 0.7) / 0.3);
}

// Gives 5 to 44, so the counter moves at each record.
int TSimSignals::StrobeIncrement(int64_t t) const {
    return 5 + int(Uniform(300, uint64_t(t)) * 40);
}

uint8_t TSimSignals::ParallelInputs(int64_t t) const {
    uint8_t b = 0;
    // Each input holds its state for its own span, from 30 minutes for bit 0 to 3.5 hours for bit
    // 6. Bit 7 stays clear.
    for (int bit = 0; bit < 7; ++bit)
        if (Uniform(400 + bit, uint64_t(t / (1800 * (bit + 1)))) < 0.35) b |= uint8_t(1 << bit);
    return b;
}

// ---------------------------------------------------------------- recorder

TSimRecorder::TSimRecorder(const TSimScenario& scenario)
    : FScenario(scenario), FSignals(scenario), FModel(scenario.Model) {}

TBytes TSimRecorder::Stamp(int64_t t, int bytes) const {
    TSimDate d = SimSplit(t);
    TBytes out;
    // 2024 is stored as 24 and 1999 as 99; from 2070 on the second branch goes on with 70.
    if (bytes == 6) out.push_back(TS(d.Year >= 2000 && d.Year < 2070 ? d.Year - 2000 : (d.Year - 1900) % 100));
    out.insert(out.end(), {TS(d.Month), TS(d.Day), TS(d.Hour), TS(d.Min), TS(d.Sec)});
    return out;
}

// Bank 2 takes its values from channels 8 higher and accumulators 7 higher, under the same active
// flags. An override replaces the analog values only, indexed by channel from 1; counters and
// inputs still come from time t.
TBytes TSimRecorder::Record(int bank, int64_t t, const double* override) const {
    const TSimConfig& c = FConfig;
    TBytes r;
    for (int n = 1; n <= c.TotalChannels; ++n) {
        if (!c.Active[n]) continue;
        int ch = n + (bank == 2 ? 8 : 0);
        double v = override ? override[n] : FSignals.Volts(ch, t);
        double scale = (bank == 1 && c.FiveVolt[n]) ? 5.0 : 2.5;
        if (c.Double) {
            // A 15-bit value split so that both bytes stay below 0x80, at the cost of the lowest
            // bit. 1.25 V on the 2.5 V range gives 16384, stored as 0x40 0x00.
            long q = std::clamp<long>(std::lround(v / scale * 32767.0), 0, 32767);
            r.push_back(uint8_t(q >> 8));
            r.push_back(uint8_t((q & 0xFF) >> 1));
        } else {
            r.push_back(uint8_t(std::clamp<long>(std::lround(v / scale * 127.0), 0, 127)));
        }
    }
    if (c.AccumEnabled) {
        for (int a = 1; a <= 7; ++a) {
            if (!c.Accum[a] || (a >= 6 && c.AccumOverflow)) continue;
            r.push_back(uint8_t(std::min(FSignals.AccumCount(a + (bank == 2 ? 7 : 0), t), 99)));
        }
    }
    if (c.StrobeAccum) {
        uint32_t v = FStrobe;
        // Digit pairs, highest first: 12345678 is written as 12, 34, 56, 78, and with two bytes as
        // 56, 78.
        if (c.StrobeBytes == 4) {
            r.push_back(uint8_t(v / 1000000 % 100));
            r.push_back(uint8_t(v / 10000 % 100));
        }
        if (c.StrobeBytes >= 2) r.push_back(uint8_t(v / 100 % 100));
        r.push_back(uint8_t(v % 100));
    }
    if (c.Parallels) {
        uint8_t p = FSignals.ParallelInputs(t) & 0x7F;
        if (c.Mux) p = uint8_t((p & 0x7E) | (bank == 1 ? 1 : 0));
        r.push_back(p);
    }
    return r;
}

// The schedule starts again at midnight, so each day gets a wake-up there. With a seven-hour rate,
// 21:00 is followed by 00:00 rather than 04:00, and then by 07:00.
int64_t TSimRecorder::ScheduleAfter(int64_t t) const {
    int64_t next = t + FConfig.Rate;
    int64_t midnight = SimMidnight(t) + SimSecsPerDay;
    return std::min(next, midnight);
}

// The start belongs to the outage and the end does not, so `until` is later than t and AdvanceTo
// moves forward. If that moment lies in another outage, the next pass of its loop finds it.
bool TSimRecorder::InOutage(int64_t t, int64_t& until) const {
    for (const auto& o : FOutages)
        if (t >= o.first && t < o.second) {
            until = o.second;
            return true;
        }
    return false;
}

void TSimRecorder::AddOutage(int64_t from, int64_t until) {
    if (until > from) FOutages.emplace_back(from, until);
}

// Begins an empty recording. Outages, accumulator counts and the strobe counter are left as they
// are; PresetCounters sets the counters from a header. FConfig has to be rebuilt before the
// sectors are allotted, because their number comes from it.
void TSimRecorder::Restart(const TBytes& header, int64_t firstRecord, int firstSector) {
    FHeader = header;
    FConfig = TSimConfig::FromHeader(header, FModel);
    int sectors = FConfig.Gen2 ? FConfig.Sectors : 1;
    FSectors.assign(sectors, TBytes());
    FSectorHeaders.assign(sectors, TBytes());
    if (firstSector < 1 || firstSector >= sectors) firstSector = 1;
    // KB16 keeps its ring in sector 0; GV/GZ count from 1.
    FStartSector = FCurrentSector = FConfig.Gen2 ? firstSector : 0;
    OpenSector(FCurrentSector);
    FRingStart = FRingWrite = 0;
    FIndex.clear();
    FRecording = true;
    FMemoryFull = false;
    FStarted = false;
    FPowerResume = false;
    FNext = firstRecord;
    FLast = 0;
    FRecordCount = 0;
    FSummaries = {};
    FLastExceptionValue = {};
}

// Memory is allotted only when a sector is opened, filled with 0xFF as if erased. Its old header
// goes too, since it described the data just wiped.
void TSimRecorder::OpenSector(int sector) {
    FSectors[sector].assign(SimSectorSize, 0xFF);
    FSectorHeaders[sector].clear();
    FWrite = SimHeaderSize;
}

void TSimRecorder::AdvanceTo(int64_t now) {
    while (FRecording && FNext <= now) {
        int64_t until = 0;
        if (InOutage(FNext, until)) {
            // Power comes back at `until`: the logger starts a fresh schedule there.
            if (FStarted) FPowerResume = true;
            FNext = until;
            continue;
        }
        int64_t t = FNext;
        FNext = ScheduleAfter(t);
        TakeWakeup(t);
    }
}

void TSimRecorder::TakeWakeup(int64_t t) {
    const TSimConfig& c = FConfig;
    // Compared with the last record kept, not the last wake-up, so in exception mode the first
    // wake-up of a day is recorded whatever the signals do.
    const bool newDay = FStarted && SimMidnight(t) != SimMidnight(FLast);
    if (c.Exception && FStarted && !newDay && !FPowerResume) {
        // A record only when an exception channel meets the condition.
        bool due = false;
        for (int n = 1; n <= c.TotalChannels && !due; ++n) {
            if (!c.ExceptionChannel[n]) continue;
            double scale = c.FiveVolt[n] ? 5.0 : 2.5;
            int v = int(std::clamp<long>(std::lround(FSignals.Volts(n, t) / scale * 127.0), 0, 127));
            int last = int(FLastExceptionValue[0][n]);
            switch (c.ExceptionMode) {
                case 0: due = v > c.ExceptionValue; break;
                case 1: due = v < c.ExceptionValue; break;
                // `last` comes from the last record kept, so a slow drift adds up until it leaves
                // the window.
                case 2: due = std::abs(v - last) > c.ExceptionWindow; break;
                default: due = v < c.ExceptionValue - c.ExceptionWindow ||
                               v > c.ExceptionValue + c.ExceptionWindow;
            }
        }
        if (!due) return;
    }
    // Counters move on whether or not the record is kept.
    FStrobe = (FStrobe + uint32_t(FSignals.StrobeIncrement(t))) % 100000000u;

    TUnit u;
    u.Time = t;
    u.Body = Record(1, t, nullptr);
    // Both banks go into one unit, so a sector change cannot part them.
    if (c.Mux) {
        TBytes b2 = Record(2, t, nullptr);
        u.Body.insert(u.Body.end(), b2.begin(), b2.end());
    }
    if (!FStarted) {
        u.Kind = pfNone;
    } else if (FPowerResume) {
        u.Kind = pfPower;
        u.Prefix = Stamp(t, c.DateMarkers);
    } else if (newDay) {
        TSimDate d = SimSplit(t);
        u.Kind = pfDay;
        u.Prefix = {0xFF, TS(d.Month), TS(d.Day)};
    } else if (c.Exception) {
        TSimDate d = SimSplit(t), p = SimSplit(FLast);
        u.Kind = pfException;
        // After a record without a stamp (start, day marker) the reader's hour may
        // still be the previous day's: such a record's successor gets all three.
        if (d.Hour != p.Hour || FFullStampNext) u.Prefix = {TS(d.Hour), TS(d.Min), TS(d.Sec)};
        else if (d.Min != p.Min) u.Prefix = {TS(d.Min), TS(d.Sec)};
        else u.Prefix = {TS(d.Sec)};
    }
    WriteUnit(u);
    // With the memory full the unit was not stored, so the last time and the record count stay
    // with the record before it. FStarted is set only after writing, because WriteUnit uses it to
    // recognise the first record.
    if (!FRecording) return;
    FStarted = true;
    FPowerResume = false;
    FFullStampNext = u.Kind != pfException;
    FLast = t;
    ++FRecordCount;
    for (int n = 1; n <= c.TotalChannels; ++n) {
        double scale = c.FiveVolt[n] ? 5.0 : 2.5;
        FLastExceptionValue[0][n] =
            double(std::clamp<long>(std::lround(FSignals.Volts(n, t) / scale * 127.0), 0, 127));
    }
    for (int a = 1; a <= 5; ++a)
        FAccumCounters[a - 1] = uint8_t((FAccumCounters[a - 1] + FSignals.AccumCount(a, t)) % 100);

    if (c.Exception) return;  // summaries accompany timed recording
    const int banks = c.Mux ? 2 : 1;
    for (int k = 0; k < 3; ++k) {
        if (!c.Summary[k]) continue;
        TSummary& s = FSummaries[k];
        for (int b = 0; b < banks; ++b)
            for (int n = 1; n <= c.TotalChannels; ++n) {
                double v = FSignals.Volts(n + (b == 1 ? 8 : 0), t);
                if (s.Count == 0) s.Min[b][n] = s.Max[b][n] = s.Sum[b][n] = v;
                else {
                    s.Min[b][n] = std::min(s.Min[b][n], v);
                    s.Max[b][n] = std::max(s.Max[b][n], v);
                    s.Sum[b][n] += v;
                }
            }
        ++s.Count;
        int64_t delay = c.SummaryDelay[k], every = c.SummaryCount[k];
        // The delay shifts the rhythm: with delay 4 and count 96, summaries follow records 100,
        // 196 and so on.
        if (FRecordCount <= delay || (FRecordCount - delay) % every != 0) continue;
        TUnit su;
        // Keeps the summary out of the ring index, so it is given up together with the wake-up
        // before it.
        su.Wakeup = false;
        su.Time = t;
        // 0xF0 marks minimum, 0xF1 maximum and 0xF2 average. A five-byte stamp follows whatever
        // the length of start stamps.
        su.Body.push_back(uint8_t(0xF0 + k));
        TBytes st = Stamp(t, 5);
        su.Body.insert(su.Body.end(), st.begin(), st.end());
        for (int b = 0; b < banks; ++b) {
            std::array<double, 26> v{};
            for (int n = 1; n <= c.TotalChannels; ++n)
                v[n] = k == 0 ? s.Min[b][n] : k == 1 ? s.Max[b][n] : s.Sum[b][n] / s.Count;
            TBytes r = Record(b + 1, t, v.data());
            su.Body.insert(su.Body.end(), r.begin(), r.end());
        }
        s = TSummary{};
        WriteUnit(su);
        if (!FRecording) return;
    }
}

// Bytes for a unit that opens a recording or a sector: the start stamp, then the unit's own stamp,
// then its data. The second stamp is needed because the start stamps of later sectors are dropped
// when sectors are joined, and a day, power or exception mark must survive that.
TBytes TSimRecorder::StartBytes(const TUnit& u) const {
    TBytes out = Stamp(u.Time, FConfig.DateMarkers);
    if (u.Kind == pfDay || u.Kind == pfPower) out.insert(out.end(), u.Prefix.begin(), u.Prefix.end());
    if (u.Kind == pfException) {
        // Joined to the previous sector this reads as a full stamp.
        TBytes full = Stamp(u.Time, FConfig.DateMarkers);
        out.insert(out.end(), full.begin(), full.end());
    }
    out.insert(out.end(), u.Body.begin(), u.Body.end());
    return out;
}

void TSimRecorder::WriteUnit(const TUnit& u) {
    if (FConfig.Gen2) {
        WriteSector(u);
        return;
    }
    TBytes bytes;
    if (!FStarted) bytes = StartBytes(u);
    else {
        bytes = u.Prefix;
        bytes.insert(bytes.end(), u.Body.begin(), u.Body.end());
    }
    WriteRing(bytes, !FStarted, u);
}

bool TSimRecorder::WriteRing(const TBytes& bytes, bool atStart, const TUnit& u) {
    // Ring positions grow without wrapping and are reduced only when a byte is stored. Their
    // difference is thus the number of bytes in use: with MaxRAM 32768 the ring has 32608 bytes,
    // and write 32600 with start 0 leaves 8 free.
    const int64_t ring = FConfig.MaxRAM - SimHeaderSize;
    TBytes& mem = FSectors[0];
    auto put = [&](int64_t abs, uint8_t b) { mem[size_t(SimHeaderSize + abs % ring)] = b; };
    const int64_t need = int64_t(bytes.size());
    if (need >= ring) return false;
    while (ring - (FRingWrite - FRingStart) < need) {
        if (FConfig.StopOnMemFull) {
            FMemoryFull = true;
            FRecording = false;
            return false;
        }
        // Give up the oldest wake-ups and open the memory with a fresh
        // start-of-recording stamp in front of the oldest one kept.
        const int markers = FConfig.DateMarkers;
        bool moved = false;
        while (!FIndex.empty()) {
            FIndex.pop_front();
            if (FIndex.empty()) break;
            const TIndexEntry& e = FIndex.front();
            // The stamp is laid over the bytes just before the kept record's data, which are its
            // own prefix and the end of what was given up. It must not reach back past the present
            // start of the ring.
            if (e.Data - markers < FRingStart) continue;
            FRingStart = e.Data - markers;
            TBytes st = Stamp(e.Time, markers);
            for (int i = 0; i < markers; ++i) put(FRingStart + i, st[i]);
            moved = true;
            break;
        }
        if (!moved) {
            // Nothing left to keep: the new bytes open the memory.
            FIndex.clear();
            FRingStart = FRingWrite;
            // The kind is pfNone because the start stamp already gives the full time, so the
            // unit's own prefix is not repeated.
            TBytes st = StartBytes(TUnit{{}, pfNone, u.Body, u.Time, true});
            for (size_t i = 0; i < st.size(); ++i) put(FRingWrite + int64_t(i), st[i]);
            FIndex.push_back({FRingWrite, FRingWrite + markers, u.Time});
            FRingWrite += int64_t(st.size());
            return true;
        }
    }
    // Data points past the stamp or prefix, to the place in front of which a later start stamp
    // will be laid.
    if (u.Wakeup)
        FIndex.push_back({FRingWrite,
                          FRingWrite + (atStart ? FConfig.DateMarkers : int64_t(u.Prefix.size())),
                          u.Time});
    for (size_t i = 0; i < bytes.size(); ++i) put(FRingWrite + int64_t(i), bytes[i]);
    FRingWrite += need;
    return true;
}

void TSimRecorder::WriteSector(const TUnit& u) {
    TBytes* mem = &FSectors[FCurrentSector];
    if (!FStarted) {
        TBytes st = StartBytes(u);
        std::copy(st.begin(), st.end(), mem->begin() + FWrite);
        FWrite += int(st.size());
        return;
    }
    const int wake = FConfig.RecordSize() * (FConfig.Mux ? 2 : 1);
    // A wake-up may be followed by three summaries, each with a mark, a five-byte stamp and a full
    // set of values. With 12 bytes per wake-up, 54 are kept free so that they land in the same
    // sector.
    const int reserve = u.Wakeup ? 3 * (6 + wake) : 0;
    const int size = int(u.Prefix.size() + u.Body.size());
    if (FWrite + size + reserve <= FConfig.MaxRAM) {
        std::copy(u.Prefix.begin(), u.Prefix.end(), mem->begin() + FWrite);
        std::copy(u.Body.begin(), u.Body.end(), mem->begin() + FWrite + u.Prefix.size());
        FWrite += size;
        return;
    }
    if (!u.Wakeup) return;  // cannot happen: wake-ups leave room for their summaries
    // Close this sector and move on to the next one, wrapping back to sector 1.
    TBytes closed = FHeader;
    UpdateHeader(closed);
    FSectorHeaders[FCurrentSector] = closed;
    int next = FCurrentSector + 1 >= FConfig.Sectors ? 1 : FCurrentSector + 1;
    // The next sector holds the oldest data, so recording either stops or gives that sector up and
    // moves the start on. With two sectors there is only sector 1, which is then overwritten.
    if (next == FStartSector) {
        if (FConfig.StopOnMemFull) {
            FMemoryFull = true;
            FRecording = false;
            return;
        }
        FStartSector = FStartSector + 1 >= FConfig.Sectors ? 1 : FStartSector + 1;
    }
    FCurrentSector = next;
    OpenSector(next);
    mem = &FSectors[next];
    TBytes st = StartBytes(u);
    std::copy(st.begin(), st.end(), mem->begin() + FWrite);
    FWrite += int(st.size());
}

// Changes just the fields that recording affects and leaves the other settings in h alone. A short
// header is first filled with zeros to full length.
void TSimRecorder::UpdateHeader(TBytes& h) const {
    if (h.size() < SimHeaderSize) h.resize(SimHeaderSize, 0);
    h[12] = uint8_t((h[12] & 0xFE) | (FMemoryFull ? 1 : 0));
    // Before the first record there is no last time, so these bytes keep what the header had.
    if (FStarted) {
        TSimDate d = SimSplit(FLast);
        h[13] = uint8_t(d.Hour);
        h[14] = uint8_t(d.Min);
        h[15] = uint8_t(d.Sec);
    }
    for (int a = 0; a < 5; ++a) h[32 + a] = FAccumCounters[a];
    const uint32_t v = FStrobe;
    // Same digit pairs as in Record; bytes the counter does not use are left unchanged.
    if (FConfig.StrobeBytes == 4) {
        h[37] = uint8_t(v / 1000000 % 100);
        h[38] = uint8_t(v / 10000 % 100);
    }
    if (FConfig.StrobeBytes >= 2) h[39] = uint8_t(v / 100 % 100);
    if (FConfig.StrobeBytes >= 1) h[40] = uint8_t(v % 100);
    int start, stop;
    if (FConfig.Gen2) {
        start = SimHeaderSize;
        stop = FWrite;
        h[65] = uint8_t(FStartSector);
        h[66] = uint8_t(FCurrentSector);
        h[157] = uint8_t(FConfig.Sectors);
    } else {
        // Turns the ever-growing positions into addresses. A write position that has just filled
        // the ring comes out as 160, the same address as the ring's beginning.
        const int64_t ring = FConfig.MaxRAM - SimHeaderSize;
        start = int(SimHeaderSize + FRingStart % ring);
        stop = int(SimHeaderSize + FRingWrite % ring);
    }
    h[44] = uint8_t(start >> 8);
    h[45] = uint8_t(start & 0xFF);
    h[46] = uint8_t(stop >> 8);
    h[47] = uint8_t(stop & 0xFF);
}

// Needs FConfig from Restart, as the strobe width decides which bytes are read. The remainders
// keep each digit pair below 100: 12, 34, 56, 78 becomes 12345678.
void TSimRecorder::PresetCounters(const TBytes& h) {
    for (int a = 0; a < 5; ++a) FAccumCounters[a] = h[32 + a];
    uint32_t v = 0;
    if (FConfig.StrobeBytes == 4)
        v = h[37] % 100 * 1000000u + h[38] % 100 * 10000u + h[39] % 100 * 100u + h[40] % 100;
    else if (FConfig.StrobeBytes == 2) v = h[39] % 100 * 100u + h[40] % 100;
    else v = h[40] % 100;
    FStrobe = v;
}

uint8_t TSimRecorder::MemoryByte(int sector, int address) const {
    // A sector that was never opened reads like erased memory. In an opened one the address wraps
    // at 64 KB and so stays inside the buffer.
    if (sector < 0 || sector >= int(FSectors.size()) || FSectors[sector].empty()) return 0xFF;
    return FSectors[sector][size_t(address & 0xFFFF)];
}

const TBytes& TSimRecorder::SectorHeader(int sector) const {
    // Gives out-of-range sectors something to refer to. A sector not yet closed also yields an
    // empty header.
    static const TBytes none;
    if (sector < 0 || sector >= int(FSectorHeaders.size())) return none;
    return FSectorHeaders[sector];
}

// ---------------------------------------------------------------- state

void TSimRecorder::Save(std::vector<std::pair<std::string, std::string>>& out) const {
    // Names written here have to match those Load asks for, since Load throws on a missing one.
    auto put = [&out](const std::string& k, int64_t v) { out.emplace_back(k, IntToStr(v)); };
    out.emplace_back("Header", BinToHex(FHeader));
    put("StartSector", FStartSector);
    put("CurrentSector", FCurrentSector);
    put("Write", FWrite);
    put("RingStart", FRingStart);
    put("RingWrite", FRingWrite);
    put("Recording", FRecording);
    put("MemoryFull", FMemoryFull);
    put("Started", FStarted);
    put("PowerResume", FPowerResume);
    put("FullStampNext", FFullStampNext);
    put("Next", FNext);
    put("Last", FLast);
    put("Strobe", FStrobe);
    put("RecordCount", FRecordCount);
    out.emplace_back("AccumCounters", BinToHex(FAccumCounters.data(), FAccumCounters.size()));
    std::string index;
    // One row per wake-up, parts split by ":" and closed by ";": begin 0, data 6 and time 900 give
    // "0:6:900;".
    for (const TIndexEntry& e : FIndex)
        index += IntToStr(e.Begin) + ":" + IntToStr(e.Data) + ":" + IntToStr(e.Time) + ";";
    out.emplace_back("Index", index);
    std::string outages;
    for (const auto& o : FOutages) outages += IntToStr(o.first) + ":" + IntToStr(o.second) + ";";
    out.emplace_back("Outages", outages);
    for (size_t s = 0; s < FSectors.size(); ++s) {
        out.emplace_back("Sector" + std::to_string(s), BinToHex(FSectors[s]));
        out.emplace_back("SectorHeader" + std::to_string(s), BinToHex(FSectorHeaders[s]));
    }
}

void TSimRecorder::Load(const std::vector<std::pair<std::string, std::string>>& in,
                        const TBytes& header) {
    // The first entry of a name wins, and the reference returned points into `in`.
    auto find = [&in](const std::string& k) -> const std::string& {
        for (const auto& kv : in)
            if (kv.first == k) return kv.second;
        throw std::runtime_error("the state file has no " + k);
    };
    auto num = [&](const std::string& k) {
        int64_t v = 0;
        if (!TryStrToInt64(find(k), v)) throw std::runtime_error("the state file's " + k + " is not a number");
        return v;
    };
    auto hex = [&](const std::string& k) {
        TBytes b;
        if (!HexToBin(find(k), b)) throw std::runtime_error("the state file's " + k + " is not hex");
        return b;
    };
    TBytes saved = hex("Header");
    if (saved.size() != SimHeaderSize) throw std::runtime_error("the state file's Header is not 160 bytes");
    // Comes before the other fields because it resets them, and because it sizes the sector lists
    // from the saved header.
    Restart(saved, 0);
    (void)header;
    FStartSector = int(num("StartSector"));
    FCurrentSector = int(num("CurrentSector"));
    FWrite = int(num("Write"));
    FRingStart = num("RingStart");
    FRingWrite = num("RingWrite");
    FRecording = num("Recording") != 0;
    FMemoryFull = num("MemoryFull") != 0;
    FStarted = num("Started") != 0;
    FPowerResume = num("PowerResume") != 0;
    FFullStampNext = num("FullStampNext") != 0;
    FNext = num("Next");
    FLast = num("Last");
    FStrobe = uint32_t(num("Strobe"));
    FRecordCount = num("RecordCount");
    TBytes acc = hex("AccumCounters");
    for (size_t i = 0; i < acc.size() && i < FAccumCounters.size(); ++i) FAccumCounters[i] = acc[i];
    auto triples = [](const std::string& text, int parts) {
        std::vector<std::vector<int64_t>> rows;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find(';', pos);
            // The last row may lack its ";". With two parts, "5:9;12:20" gives the rows 5, 9 and
            // 12, 20; a row with too few or too many parts is refused.
            if (end == std::string::npos) end = text.size();
            std::vector<int64_t> row;
            size_t p = pos;
            while (p < end) {
                size_t c = text.find(':', p);
                // A colon beyond the end belongs to the next row.
                if (c == std::string::npos || c > end) c = end;
                int64_t v = 0;
                if (!TryStrToInt64(text.substr(p, c - p), v))
                    throw std::runtime_error("the state file's index is malformed");
                row.push_back(v);
                p = c + 1;
            }
            if (int(row.size()) != parts) throw std::runtime_error("the state file's index is malformed");
            rows.push_back(row);
            pos = end + 1;
        }
        return rows;
    };
    FIndex.clear();
    for (const auto& r : triples(find("Index"), 3)) FIndex.push_back({r[0], r[1], r[2]});
    FOutages.clear();
    for (const auto& r : triples(find("Outages"), 2)) FOutages.emplace_back(r[0], r[1]);
    for (size_t s = 0; s < FSectors.size(); ++s) {
        TBytes mem = hex("Sector" + std::to_string(s));
        // Empty is accepted as a sector never opened. Anything else must have full size, because
        // MemoryByte and the writers index without a check of their own.
        if (!mem.empty() && mem.size() != SimSectorSize)
            throw std::runtime_error("the state file's sector " + std::to_string(s) + " is not 64 KB");
        FSectors[s] = mem;
        FSectorHeaders[s] = hex("SectorHeader" + std::to_string(s));
    }
    // The next record is written straight into this sector, so its memory has to exist.
    if (FCurrentSector < 0 || FCurrentSector >= int(FSectors.size()) || FSectors[FCurrentSector].empty())
        throw std::runtime_error("the state file's current sector is empty");
}
