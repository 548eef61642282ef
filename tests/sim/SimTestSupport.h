#pragma once
// Drives the simulator's protocol engine in-process with a hand-moved clock.

#include <algorithm>
#include <string>

#include "logger/records/XorParity.h"
#include "tools/vestrel-sim/sim/SimLogger.h"
#include "tools/vestrel-sim/sim/SimProtocol.h"
#include "tools/vestrel-sim/sim/SimRawExport.h"
#include "tools/vestrel-sim/sim/SimTime.h"
#include "util/HexUtils.h"

// The parity of the first n bytes.
inline uint8_t XorOf(const TBytes& b, size_t n) { return CalcXORParity(b.data(), n); }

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

// The whole recording as one RAW text, sectors joined in ring order.
inline std::string DownloadRaw(TSimLogger& logger) { return SimRecordingAsRaw(logger); }
