#pragma once
// Test-side builder of RAW files: a logger header, a recorded byte stream written
// the way a logger records it, and the text layout a download writes.
//
//   TDecodedLoggerHeader h = ...;            // what the logger is set up to record
//   TRawBuilder raw(h);                       // header bytes by EncodeLoggerHeader
//   raw.StartMarker(EncodeDateTime(2026, 3, 2, 10, 0, 0, 0));
//   raw.Record(values).Record(values);        // encoded by the header's layout
//   raw.DayMarker(3, 3).Record(values);
//   raw.EndMark();
//   std::string text = raw.Text();            // header line, 64-byte data lines,
//                                             // "F" padding, closing line
//
// TimedRecording() writes a whole timed recording (start marker, records, day
// markers at midnight) from a function giving the values of each sample. Every
// piece can also be written as raw bytes to build damaged streams.
//
// Record encoding (the order and sizes a logger uses):
//   analog channels 1..TotalChannels with AnalogActive: single precision one byte
//     round(v / S * 127); double precision two bytes h, l with
//     v' = round(v / S * 32767), h = v' shr 8, l = (v' and 0xFF) shr 1, read back as
//     (h * 256 + l * 2) / 32767 * S. S = 5 V when Analog5VoltScale of the channel
//     (bank 2 in single precision: of channel + 8) is set, else 2.5 V.
//   accumulators (AccumEnabled): 1-5 with AccumActive, then 6 and 7 with
//     AccumActive unless AccumOverflow; each value and 0x7F.
//   strobe count (StrobeAccumEnabled): 1, 2 or 4 base-100 digit pairs, most
//     significant first (StrobeCountBytes).
//   parallel byte (ParallelsEnabled): value and 0x7F; in multiplexed recordings
//     (ReadingsPerWakeup >= 2) bit 0 is forced to the bank flag (1 = first bank).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "logger/records/LoggerHeader.h"
#include "processing/RawDataLayout.h"
#include "util/DateTimeUtils.h"
#include "util/FileUtils.h"
#include "util/HexUtils.h"
#include "util/RangeArray.h"

// The values of one record.
struct TRawRecordValues {
    TRangeArray<double, 1, 25> AnalogVolts;
    TRangeArray<uint8_t, 1, 8> Accum;
    int64_t StrobeCount = 0;
    uint8_t Parallel = 0;
};

// Options of the text layout.
struct TRawTextOptions {
    bool ShortHeader = false;    // header line of 80 bytes (160 digits)
    bool HeaderOnly = false;     // no data lines, no padding, no closing line
    int BytesPerLine = 64;
    bool LowerCase = false;
    std::string LineEnd = "\r\n";
    bool FinalLineEnd = true;
};

class TRawBuilder {
public:
    explicit TRawBuilder(const TDecodedLoggerHeader& header) { SetHeader(header); }
    explicit TRawBuilder(const TLoggerHeader& header) { SetHeaderBytes(header); }

    void SetHeader(const TDecodedLoggerHeader& header) {
        EncodeLoggerHeader(header, FHeader);
        FDecoded = DecodedLoggerHeader(FHeader);
    }
    void SetHeaderBytes(const TLoggerHeader& header) {
        FHeader = header;
        FDecoded = DecodedLoggerHeader(FHeader);
    }
    const TLoggerHeader& Header() const { return FHeader; }
    const TDecodedLoggerHeader& Decoded() const { return FDecoded; }
    const TBytes& Stream() const { return FStream; }

    // Sets the header's stop pointer to the end of the recorded bytes
    // (start pointer + stream length, wrapping within 64 KB) and its start pointer
    // to 160 when it is 0.
    TRawBuilder& UpdateMemoryPointers() {
        TDecodedLoggerHeader d = FDecoded;
        if (d.MemStartPointer == 0) d.MemStartPointer = uint16_t(SizeOfHeader);
        d.MemStopPointer = uint16_t((d.MemStartPointer + FStream.size()) & 0xFFFF);
        Patch16(44, d.MemStartPointer);
        Patch16(46, d.MemStopPointer);
        return *this;
    }

    // ---- raw pieces of the stream
    TRawBuilder& Byte(uint8_t b) {
        FStream.push_back(b);
        return *this;
    }
    TRawBuilder& Bytes(const TBytes& bytes) {
        FStream.insert(FStream.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Time-stamp bytes: 0x80 + each value.
    TRawBuilder& Stamp(std::initializer_list<int> values) {
        for (int v : values) FStream.push_back(uint8_t(0x80 + v));
        return *this;
    }

    // ---- markers
    // Start marker: year (when `withYear`), month, day, hour, minute, second.
    TRawBuilder& StartMarker(int year, int month, int day, int hour, int min, int sec,
                             bool withYear) {
        if (withYear) Stamp({YearByte(year)});
        return Stamp({month, day, hour, min, sec});
    }
    // With the year when the header asks for six date markers.
    TRawBuilder& StartMarker(TDateTime when) {
        return StartMarker(when, NumberOfDateMarkers(FDecoded) == 6);
    }
    TRawBuilder& StartMarker(TDateTime when, bool withYear) {
        int y, mo, d, h, mi, s, ms;
        DecodeDateTime(when, y, mo, d, h, mi, s, ms);
        return StartMarker(y, mo, d, h, mi, s, withYear);
    }
    TRawBuilder& DayMarker(int month, int day) {
        FStream.push_back(rbDayMarker);
        return Stamp({month, day});
    }
    // rbMinimumMarker, rbMaximumMarker or rbAverageMarker and the time stamp.
    TRawBuilder& SummaryMarker(uint8_t marker, int month, int day, int hour, int min, int sec) {
        FStream.push_back(marker);
        return Stamp({month, day, hour, min, sec});
    }
    // A power interruption: six stamp bytes with the year, or five without.
    TRawBuilder& PowerInterruption(TDateTime when, bool withYear) {
        return StartMarker(when, withYear);
    }
    TRawBuilder& EndMark() { return Byte(0xFF).Byte(0xFF); }

    // ---- records
    TRawBuilder& Record(const TRawRecordValues& values, int bank = 1) {
        return Bytes(EncodeRecord(FDecoded, values, bank));
    }

    // A timed recording: the start marker at `start`, then `count` samples at the
    // header's sample rate; before the first sample of each new day a day marker,
    // and that sample is taken at midnight. `values(index, time)` gives each
    // sample. In a multiplexed recording (ReadingsPerWakeup >= 2) each sample is
    // written as two records, bank 1 then bank 2, with the same values.
    TRawBuilder& TimedRecording(TDateTime start, int count,
                                const std::function<TRawRecordValues(int, TDateTime)>& values) {
        StartMarker(start);
        const TDateTime rate = RateOf(FDecoded);
        TDateTime t = start;
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                TDateTime next = t + rate;
                if (std::floor(next + 1e-9) != std::floor(t + 1e-9)) {
                    TDateTime midnight = std::floor(next + 1e-9);
                    int y, mo, d;
                    DecodeDate(midnight, y, mo, d);
                    DayMarker(mo, d);
                    next = midnight;
                }
                t = next;
            }
            TRawRecordValues v = values(i, t);
            Record(v, 1);
            if (FDecoded.ReadingsPerWakeup >= 2) Record(v, 2);
            FLastRecordTime = t;
        }
        return *this;
    }
    // Time of the last record written by TimedRecording.
    TDateTime LastRecordTime() const { return FLastRecordTime; }

    // ---- text
    std::string Text(const TRawTextOptions& options = {}) const {
        std::string text;
        text.reserve(FStream.size() * 2 + 512);
        auto addLine = [&](std::string line) {
            if (options.LowerCase)
                std::transform(line.begin(), line.end(), line.begin(),
                               [](char c) { return char(std::tolower((unsigned char)c)); });
            text += line;
            text += options.LineEnd;
        };
        addLine(BinToHex(FHeader.data(), options.ShortHeader ? 80 : 160));
        if (!options.HeaderOnly) {
            const size_t perLine = size_t(options.BytesPerLine);
            for (size_t pos = 0; pos < FStream.size(); pos += perLine) {
                size_t n = std::min(perLine, FStream.size() - pos);
                std::string line = BinToHex(FStream.data() + pos, n);
                line.append((perLine - n) * 2, 'F');
                addLine(line);
            }
            addLine(std::string(perLine * 2, 'F'));
        }
        if (!options.FinalLineEnd && !text.empty()) text.resize(text.size() - options.LineEnd.size());
        return text;
    }
    void WriteFile(const std::filesystem::path& path, const TRawTextOptions& options = {}) const {
        WriteFileAtomic(path, Text(options));
    }

    // ---- encoders
    static int YearByte(int year) { return year >= 2000 ? year - 2000 : year - 1900; }

    static TBytes EncodeRecord(const TDecodedLoggerHeader& h, const TRawRecordValues& v,
                               int bank = 1) {
        TBytes out;
        const int bankOffset = bank == 2 ? 8 : 0;
        for (int c = 1; c <= TotalChannels(h); ++c) {
            if (!h.AnalogActive[c]) continue;
            if (h.DoublePrecision) {
                double scale = h.Analog5VoltScale[c] ? 5.0 : 2.5;
                int64_t x = std::clamp<int64_t>(std::llround(v.AnalogVolts[c] / scale * 32767.0),
                                                0, 32767);
                out.push_back(uint8_t(x >> 8));
                out.push_back(uint8_t((x & 0xFF) >> 1));
            } else {
                int scaleIndex = std::min(c + bankOffset, 25);
                double scale = h.Analog5VoltScale[scaleIndex] ? 5.0 : 2.5;
                out.push_back(uint8_t(
                    std::clamp<int64_t>(std::llround(v.AnalogVolts[c] / scale * 127.0), 0, 127)));
            }
        }
        if (h.AccumEnabled) {
            for (int c = 1; c <= 5; ++c)
                if (h.AccumActive[c]) out.push_back(v.Accum[c] & 0x7F);
            if (!h.AccumOverflow)
                for (int c = 6; c <= 7; ++c)
                    if (h.AccumActive[c]) out.push_back(v.Accum[c] & 0x7F);
        }
        const int strobeBytes = StrobeCountBytes(h);
        int64_t count = v.StrobeCount;
        TBytes digits(size_t(strobeBytes), 0);
        for (int i = strobeBytes - 1; i >= 0; --i) {
            digits[size_t(i)] = uint8_t(count % 100);
            count /= 100;
        }
        out.insert(out.end(), digits.begin(), digits.end());
        if (h.ParallelsEnabled) {
            uint8_t p = v.Parallel & 0x7F;
            if (h.ReadingsPerWakeup >= 2) p = uint8_t((p & 0x7E) | (bank == 2 ? 0 : 1));
            out.push_back(p);
        }
        return out;
    }

    // The sample rate as a fraction of a day.
    static TDateTime RateOf(const TDecodedLoggerHeader& h) {
        return (h.SampleRate.Hour * 3600.0 + h.SampleRate.Min * 60.0 + h.SampleRate.Sec) /
               SecsPerDay;
    }

private:
    void Patch16(int k, uint16_t v) {
        FHeader[size_t(k)] = uint8_t(v >> 8);
        FHeader[size_t(k + 1)] = uint8_t(v & 0xFF);
        FDecoded = DecodedLoggerHeader(FHeader);
    }

    TLoggerHeader FHeader{};
    TDecodedLoggerHeader FDecoded;
    TBytes FStream;
    TDateTime FLastRecordTime = 0;
};

// A decoded header of a logger of the given type with the usual defaults (memory of
// 64 KB from address 160, sample rate 00:15:00, one reading per wake-up), ready to
// have channels switched on. GV and GZ get firmware 4.2 (six date markers) and 32
// sectors.
enum class TTestLoggerType { KB16, GV, GZ };
inline TDecodedLoggerHeader MakeTestLoggerHeader(TTestLoggerType type) {
    TDecodedLoggerHeader h;
    h.UnitNumber = 1;
    h.UnitDescription = "TEST LOGGER";
    h.IsKB16 = type == TTestLoggerType::KB16;
    h.IsGVLogger = type == TTestLoggerType::GV;
    h.IsGZLogger = type == TTestLoggerType::GZ;
    h.SampleRate = {0, 15, 0};
    h.MaxRAM = 65536;
    h.MemStartPointer = uint16_t(SizeOfHeader);
    h.MemStopPointer = uint16_t(SizeOfHeader);
    h.ReadingsPerWakeup = 1;
    h.ReadingsPerSecond = 256;
    h.MainBatteryVolt = 9.0;
    h.AUXBatteryVolt = 12.5;
    if (type != TTestLoggerType::KB16) {
        h.MajorVersion = 4;
        h.MinorVersion = 2;
        h.StartSector = 1;
        h.CurrentSector = 1;
        h.TotalSectors = 32;
    }
    return h;
}
