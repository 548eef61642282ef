#pragma once
// The bytes of a logger conversation, without a line: command frames with their
// XOR parity byte, and the CRC packets that carry a frame over packet-radio,
// cellular and socket gateways.
//
// The parity functions are defined with the talk (LoggerTalk.cpp), the packet
// functions with the packet talk (LoggerPackets.cpp).

#include <cstddef>
#include <cstdint>

#include "util/HexUtils.h"

class TLoggerFrameFormat {
public:
    // ---- frames -------------------------------------------------------------------
    static uint8_t GenerateXORParityCheck(const TBytes& stream);
    // True when the XOR of all bytes but the last equals the last byte (a single
    // byte is compared with 0).
    static bool DataXORCheck(const TBytes& stream);
    static bool DataXORCheck(const TBytes& stream, std::string& DataChecked,
                             std::string& ReceivedParity, std::string& CalculatedParity);
    // True when a reply begins or ends with the prompt character: a prompt that
    // arrived late (or early) may then stand in it for a byte lost on the line.
    static bool ReplyMayHoldAPrompt(const TBytes& reply);
    // A frame: command, parameters and the parity byte.
    static TBytes MakeFrame(uint8_t command, const TBytes& parameters = {});

    // ---- packets ------------------------------------------------------------------
    static void MakePacket(int PacketID, uint8_t ExpectedReturnSizeAsByte, int BaudRate,
                           TBytes& stream);
    static uint16_t CalculateCRC(const uint8_t* data, size_t size);
    static uint16_t CalculateCRC(const TBytes& stream) {
        return CalculateCRC(stream.data(), stream.size());
    }
    static void AddCRCChecksum(TBytes& stream);
    static bool CRCChecksumIsOKVestrelPacket(const TBytes& packet);
    static bool CRCChecksumIsOKForNotVestrelPacket(const TBytes& packet);
    static int GetPacketID(const TBytes& packet);
    static TBytes ExtractPacketData(const TBytes& packet);
    static uint8_t BaudRateCode(int baud);
};
