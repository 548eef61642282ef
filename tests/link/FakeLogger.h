#pragma once
// A small logger stand-in for the command tests: it answers the framed commands
// from a 64 KB memory, a 160-byte header, a clock and an administrator area, and
// records every frame it was sent. Plug Respond() into a TScriptedLoggerPort.

#include <array>
#include <optional>
#include <vector>

#include "logger/link/LoggerHWInterface.h"

inline TBytes WithParity(TBytes data) {
    data.push_back(TLoggerFrameFormat::GenerateXORParityCheck(data));
    return data;
}

struct TFakeLogger {
    std::vector<uint8_t> Memory = std::vector<uint8_t>(65536);
    std::vector<uint8_t> Admin = std::vector<uint8_t>(65536, 0xFF);
    std::array<uint8_t, 160> Header{};
    TBytes Clock = {24, 6, 15, 1, 12, 12, 30, 30, 0, 5};
    uint8_t Ack = 0x06;
    // Answers with a wrong echoed address / a wrong parity byte when set.
    bool WrongEcho = false;
    bool WrongParity = false;
    std::vector<TBytes> Frames;

    // Length of a complete frame that starts with `cmd`, or 0 when unknown.
    static size_t FrameLength(const TBytes& w) {
        switch (w[0]) {
            case 0xC0: case 0xC2: case 0xC5: case 0xCA: case 0xCD: case 0xCE: case 0xD3:
                return 2;
            case 0xC1: return 12;
            case 0xC4: case 0xD2: return 6;
            case 0xC7: case 0xC8: return 19;
            case 0xC9: case 0xCC: case 0xD0: case 0xD9: return 3;
            case 0xC3: {
                if (w.size() < 2) return 0;
                static const size_t sizes[] = {15, 18, 13, 3, 19, 15, 19};
                return w[1] < 7 ? sizes[w[1]] : 0;
            }
            case 0xD1: {
                if (w.size() < 5) return 0;
                int start = w[1] * 256 + w[2], stop = w[3] * 256 + w[4];
                if (stop == 0) stop = 65536;
                return size_t(stop - start) + 6;
            }
            default: return 1;
        }
    }

    std::optional<TBytes> Respond(const TBytes& w) {
        const size_t length = FrameLength(w);
        if (length == 0 || w.size() < length) return std::nullopt;
        Frames.push_back(w);
        const int start = w.size() >= 3 ? w[1] * 256 + w[2] : 0;
        int stop = w.size() >= 5 ? w[3] * 256 + w[4] : 0;
        switch (w[0]) {
            case 0xC0: return WithParity(Clock);
            case 0xC2: return WithParity(TBytes(Header.begin(), Header.begin() + 80));
            case 0xC5: return WithParity(TBytes(Header.begin() + 80, Header.end()));
            case 0xC4:
            case 0xD2: {
                if (stop <= start) stop += 65536;
                const std::vector<uint8_t>& area = w[0] == 0xC4 ? Memory : Admin;
                TBytes reply = {uint8_t(WrongEcho ? w[1] ^ 1 : w[1]), w[2]};
                for (int a = start; a < stop; ++a) reply.push_back(area[a % 65536]);
                reply = WithParity(reply);
                if (WrongParity) reply.back() ^= 0x55;
                return reply;
            }
            case 0xD1: {
                for (size_t i = 5; i + 1 < w.size(); ++i) Admin[(start + i - 5) % 65536] = w[i];
                return TBytes{Ack};
            }
            default: return TBytes{Ack};
        }
    }
};
