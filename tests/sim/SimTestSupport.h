#pragma once
// Drives the simulator's protocol engine in-process with a hand-moved clock, and
// assembles RAW text from simulated memory the way a download does (pointers from
// the header, the wrapped ring read in two parts, generation-2 sectors joined with
// their later start stamps dropped).

#include <algorithm>
#include <string>

#include "tools/vestrel-sim/sim/SimLogger.h"
#include "tools/vestrel-sim/sim/SimProtocol.h"
#include "tools/vestrel-sim/sim/SimTime.h"
#include "util/HexUtils.h"

inline uint8_t XorOf(const TBytes& b, size_t n) {
    uint8_t x = 0;
    for (size_t i = 0; i < n; ++i) x ^= b[i];
    return x;
}

// A command frame with its parity byte.
inline TBytes Frame(std::initializer_list<uint8_t> bytes) {
    TBytes f(bytes);
    f.push_back(XorOf(f, f.size()));
    return f;
}

inline TBytes Frame(const TBytes& bytes) {
    TBytes f(bytes);
    f.push_back(XorOf(f, f.size()));
    return f;
}

inline TBytes MemoryFrame(int start, int stop) {
    return Frame({0xC4, uint8_t(start >> 8), uint8_t(start & 0xFF), uint8_t((stop >> 8) & 0xFF),
                  uint8_t(stop & 0xFF)});
}

// A scenario with a fixed clock so that tests do not depend on the date.
inline TSimScenario FixedScenario(TSimModel model = TSimModel::KB16, double days = 1.0) {
    TSimScenario sc;
    sc.Model = model;
    SimParseTime("2024-03-10 12:00:00", sc.Clock);
    sc.Days = days;
    return sc;
}

class TEngine {
public:
    explicit TEngine(const TSimScenario& sc, TSimProtocolOptions options = Quiet())
        : Logger(sc), Protocol(Logger, options) {
        Protocol.Reset(0);
    }
    static TSimProtocolOptions Quiet() {
        TSimProtocolOptions o;
        o.IdlePrompts = false;
        o.TrailingPrompt = false;
        return o;
    }
    // Sends bytes and lets `seconds` pass in 5 ms steps; returns everything said.
    TBytes Send(const TBytes& bytes, double seconds = 0.05) {
        Logger.Advance(Now);
        Protocol.Receive(bytes.data(), bytes.size(), Now);
        return Wait(seconds);
    }
    TBytes Wait(double seconds) {
        TBytes out;
        double end = Now + seconds;
        while (Now < end) {
            Now += 0.005;
            Logger.Advance(Now);
            Protocol.Poll(Now);
            Protocol.Take(out, Now);
        }
        return out;
    }
    TBytes Header() {
        TBytes a = Send(Frame({0xC2})), b = Send(Frame({0xC5}));
        TBytes h(a.begin(), a.begin() + 80);
        h.insert(h.end(), b.begin(), b.begin() + 80);
        return h;
    }
    TSimLogger Logger;
    TSimProtocol Protocol;
    double Now = 0;
};

inline int Get16(const TBytes& h, int at) { return h[size_t(at)] << 8 | h[size_t(at + 1)]; }

// RAW text lines: header, 64-byte data lines, "F" padding and the closing line.
inline void AppendDataLines(std::string& text, const TBytes& data) {
    for (size_t i = 0; i < data.size(); i += 64) {
        size_t n = std::min<size_t>(64, data.size() - i);
        std::string line = BinToHex(data.data() + i, n);
        line.resize(128, 'F');
        text += line + "\r\n";
    }
    if (data.size() % 64 == 0) text += std::string(128, 'F') + "\r\n";
    text += std::string(128, 'F') + "\r\n";
}

// The recorded bytes of the selected sector (or the KB16 ring), in recording order.
inline TBytes RecordedBytes(const TSimLogger& logger, const TBytes& header) {
    int start = Get16(header, 44), stop = Get16(header, 46);
    int limit = (header[31] + 1) * 256;
    if (stop == 160) stop = limit;
    if (start < stop) return logger.ReadMemory(start, stop - start);
    TBytes a = logger.ReadMemory(start, limit - start);
    TBytes b = logger.ReadMemory(160, stop - 160);
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The whole recording as one RAW text, sectors joined in ring order.
inline std::string DownloadRaw(TSimLogger& logger) {
    TBytes live = logger.LiveHeader();
    if (!logger.IsGen2()) {
        std::string text = BinToHex(live) + "\r\n";
        AppendDataLines(text, RecordedBytes(logger, live));
        return text;
    }
    const int total = live[157], startSector = live[65], current = live[66];
    std::vector<int> order;
    for (int s = startSector;; s = s + 1 >= total ? 1 : s + 1) {
        order.push_back(s);
        if (s == current) break;
    }
    TBytes data, lastHeader;
    const int selected = logger.SelectedSector();
    for (size_t k = 0; k < order.size(); ++k) {
        logger.SetSector(order[k]);
        TBytes h = logger.ReadMemory(0, 160);
        TBytes bytes = RecordedBytes(logger, h);
        if (k > 0) {
            size_t strip = (bytes.size() > 5 && (bytes[5] & 0x80) && bytes[5] < 252) ? 6 : 5;
            bytes.erase(bytes.begin(), bytes.begin() + long(std::min(strip, bytes.size())));
        }
        data.insert(data.end(), bytes.begin(), bytes.end());
        lastHeader = h;
        lastHeader[78] = uint8_t(order[k]);
    }
    logger.SetSector(selected);
    std::string text = BinToHex(lastHeader) + "\r\n";
    AppendDataLines(text, data);
    return text;
}
