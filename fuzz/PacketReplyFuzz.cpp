// Packets from a gateway: the CRC check, the ID and the data of any bytes, and a
// whole packet talk answered with them, never crash; a packet the talk takes has a
// sound CRC.
//
// Input: the generation (first byte's low bit), then the gateway's answer.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "logger/link/LoggerFrameFormat.h"
#include "logger/link/LoggerHWInterface.h"
#include "logger/link/ScriptedLoggerPort.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const TBytes packet(data + 1, data + size);
    TLoggerFrameFormat::CRCChecksumIsOKVestrelPacket(packet);
    TLoggerFrameFormat::CRCChecksumIsOKForNotVestrelPacket(packet);
    TLoggerFrameFormat::GetPacketID(packet);
    TLoggerFrameFormat::ExtractPacketData(packet);

    TScriptedLoggerPort port;
    // Long enough that the talk never waits out its packet time-out.
    TBytes answer = packet;
    if (answer.size() < 120) answer.resize(120, 0);
    port.Responder = [&answer](const TBytes&) { return std::optional<TBytes>(answer); };
    TLoggerHWInterface logger;
    logger.Framing().SetPort(&port);
    logger.Framing().Initialize();
    logger.Framing().Generation = (data[0] & 1) ? lgGen2 : lgGen1;
    logger.Framing().UsePackets = true;
    logger.Framing().MaxXORRetries = 1;
    logger.Framing().MinPacketTimeOut = 1;
    TBytes reply;
    std::string error, diagnostics;
    if (logger.Framing().TalkWithPackets({0xC0, 0xC0}, reply, error, diagnostics, 11) == crOK &&
        !TLoggerFrameFormat::CRCChecksumIsOKVestrelPacket(answer))
        std::abort();
    return 0;
}
