#pragma once
// The remote end of a packet link: a gateway that takes CRC packets from the
// program, hands the command frame inside to the logger, collects the number of
// reply bytes the packet asks for and answers with a logger packet that echoes the
// packet ID. Packets with a bad CRC are dropped, as a radio gateway does.

#include <cstdint>
#include <memory>

#include "tools/vestrel-sim/sim/SimProtocol.h"
#include "util/HexUtils.h"

// CRC-16/X-25 over `size` bytes (check value of "123456789": 0x906E).
uint16_t SimCRC16(const uint8_t* data, size_t size);

// Builds the program's outgoing packet around a command frame (for tests and the
// packet test mode of --help): lead-in, ID, expected reply length, baud code, frame.
TBytes SimMakeCommandPacket(uint8_t id, uint8_t expected, uint8_t baudCode, const TBytes& frame);
// The gateway's answer packet carrying `data` for packet `id`.
TBytes SimMakeReplyPacket(uint8_t id, const TBytes& data);

class TSimPacketGateway {
public:
    // The gateway owns its own protocol engine on the logger (no idle prompts: it
    // talks to the logger only when a packet asks it to).
    TSimPacketGateway(TSimLogger& logger, const TSimProtocolOptions& options, int replyTimeoutMs = 500);

    void Receive(const uint8_t* data, size_t size, double now);
    void Poll(double now);
    size_t Take(TBytes& out, double now);
    double NextDue(double now) const;
    bool DisconnectRequested() const { return FLogger.DisconnectRequested(); }
    int PacketsAnswered() const { return FAnswered; }
    int PacketsRejected() const { return FRejected; }

private:
    void Finish(double now);

    TSimProtocol FLogger;
    TBytes FIn;
    TBytes FOut;
    bool FBusy = false;
    uint8_t FID = 0;
    size_t FCollect = 0;
    TBytes FCollected;
    double FDeadline = 0;
    int FReplyTimeoutMs;
    bool FGen2;
    int FAnswered = 0, FRejected = 0;
    std::mt19937 FRandom;
    TSimFaults FFaults;
};
