// CRC packets: over packet-radio and cellular gateways (and sockets when the
// project asks for packets) every talk attempt travels wrapped in a packet that
// carries an ID, the baud rate for the far end, the reply length and a CRC.

#include <algorithm>
#include <chrono>
#include <cmath>

#include "logger/link/LoggerFraming.h"
#include "util/Clock.h"
#include "util/StringUtils.h"

namespace {

// CRC-16/X-25, a nibble at a time: entry i is i * 0x1081.
constexpr uint16_t CRCNibbleTable[16] = {
    0x0000, 0x1081, 0x2102, 0x3183, 0x4204, 0x5285, 0x6306, 0x7387,
    0x8408, 0x9489, 0xA50A, 0xB58B, 0xC60C, 0xD68D, 0xE70E, 0xF78F};

// Largest command frame a packet can carry (its length byte plus 13 must fit a byte).
constexpr size_t MaxPacketFrameSize = 242;

// Seconds as a double from the program's clock. Only differences between two calls are used, to
// time a packet's round trip.
double SecondsNow() {
    using namespace std::chrono;
    return duration<double>(Clock().Now().time_since_epoch()).count();
}

// Upper bytes are kept apart for the log: 01 then FF gives "01 FF", without a trailing space, and
// no bytes give an empty text.
std::string SpacedHex(const TBytes& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) text += ' ';
        text += BinToHex(&bytes[i], 1);
    }
    return text;
}

}  // namespace

// Each byte goes through the table low nibble first, then high nibble, as this reflected CRC
// demands. A single 00 byte takes FFFF to F870, then to 0F87, and the final inversion gives F078.
uint16_t TLoggerFrameFormat::CalculateCRC(const uint8_t* data, size_t size) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc = uint16_t((crc >> 4) ^ CRCNibbleTable[(crc ^ data[i]) & 0x0F]);
        crc = uint16_t((crc >> 4) ^ CRCNibbleTable[(crc ^ (data[i] >> 4)) & 0x0F]);
    }
    return uint16_t(crc ^ 0xFFFF);
}

// The low byte goes first, the order CRCAt compares: a CRC of F078 is appended as 78 F0.
void TLoggerFrameFormat::AddCRCChecksum(TBytes& stream) {
    const uint16_t crc = CalculateCRC(stream);
    stream.push_back(uint8_t(crc & 0xFF));
    stream.push_back(uint8_t(crc >> 8));
}

// Does no bounds check: the caller must make sure that first + count and crcPos + 1 lie inside the
// packet.
static bool CRCAt(const TBytes& packet, size_t first, size_t count, size_t crcPos) {
    const uint16_t crc = TLoggerFrameFormat::CalculateCRC(packet.data() + first, count);
    return packet[crcPos] == (crc & 0xFF) && packet[crcPos + 1] == (crc >> 8);
}

// Bytes 0-5 are covered by the CRC at 6-7 and bytes 8-15 by the one at 16-17, hence the minimum of
// 18. The data from byte 18 on is covered by neither.
bool TLoggerFrameFormat::CRCChecksumIsOKVestrelPacket(const TBytes& packet) {
    if (packet.size() < 18) return false;
    return CRCAt(packet, 0, 6, 6) && CRCAt(packet, 8, 8, 16);
}

// The header CRC is the same, but here the second one covers everything from byte 8 up to the last
// two bytes. Up to 10 bytes there is no room for a body with its CRC, so the header alone decides.
bool TLoggerFrameFormat::CRCChecksumIsOKForNotVestrelPacket(const TBytes& packet) {
    if (packet.size() < 8) return false;
    if (!CRCAt(packet, 0, 6, 6)) return false;
    if (packet.size() <= 10) return true;
    return CRCAt(packet, 8, packet.size() - 10, packet.size() - 2);
}

// The ID sits inside the second CRC-covered block. An answer too short to hold it gives -1, which
// no sent packet uses.
int TLoggerFrameFormat::GetPacketID(const TBytes& packet) {
    return packet.size() < 12 ? -1 : packet[11];
}

TBytes TLoggerFrameFormat::ExtractPacketData(const TBytes& packet) {
    if (packet.size() <= 18) return {};
    return TBytes(packet.begin() + 18, packet.end());
}

// The codes do not rise with the rate: 38400 is 12, above 115200 at 11. Unlisted rates, and the 0
// used when there is no port, give 0.
uint8_t TLoggerFrameFormat::BaudRateCode(int baud) {
    switch (baud) {
        case 2400: return 4;
        case 4800: return 5;
        case 9600: return 6;
        case 14400: return 7;
        case 19200: return 8;
        case 28800: return 9;
        case 38400: return 12;
        case 57600: return 10;
        case 115200: return 11;
        default: return 0;
    }
}

// Replaces the frame in stream with its packet. The length byte counts the 13 bytes between it and
// the frame plus the frame itself: a 3-byte frame gives 16 there and a packet of 27 bytes, CRC
// included. Both size bytes hold only while n is at most 242, which the caller checks.
void TLoggerFrameFormat::MakePacket(int PacketID, uint8_t ExpectedReturnSizeAsByte, int BaudRate,
                                    TBytes& stream) {
    const size_t n = stream.size();
    TBytes packet = {0xFF, 0xFF, 0x00, 0x00, 0xFF, uint8_t(PacketID), 0x00, 0x00,
                     uint8_t(n + 13),
                     0x40, 0x00, 0x22, 0xAA,
                     ExpectedReturnSizeAsByte,
                     0x90, 0x01, 0x01, 0x05, 0x01, 0x00,
                     BaudRateCode(BaudRate),
                     uint8_t(n)};
    packet.insert(packet.end(), stream.begin(), stream.end());
    AddCRCChecksum(packet);
    stream = std::move(packet);
}

// -1 marks an ID never sent and a sample slot never filled. Slots are counted from 1, so the next
// sample goes to slot 1.
void TLoggerFraming::ClearPacketData() {
    for (double& t : FPacketIDStartTimes) t = -1;
    for (double& l : FLastPacketLatencies) l = -1;
    FCurrentLatencySample = 1;
}

// Slots at zero or below are left out, so the default applies until a positive latency has been
// measured.
double TLoggerFraming::AveragePacketLatency() const {
    double sum = 0;
    int count = 0;
    for (int i = 1; i <= MaxPacketLatencySamples; ++i) {
        if (FLastPacketLatencies[i] > 0) {
            sum += FLastPacketLatencies[i];
            ++count;
        }
    }
    return count == 0 ? DefaultPacketLatency : sum / count;
}

// The spread between the slowest and fastest sample, 0 with fewer than two. It is added to the
// average as a margin: samples of 0.2 s and 0.5 s give 350 + 300 = 650 ms.
double TLoggerFraming::MaxPacketLatencyDeviation() const {
    double lowest = 0, highest = 0;
    bool any = false;
    for (int i = 1; i <= MaxPacketLatencySamples; ++i) {
        const double l = FLastPacketLatencies[i];
        if (l <= 0) continue;
        if (!any || l < lowest) lowest = l;
        if (!any || l > highest) highest = l;
        any = true;
    }
    return any ? highest - lowest : 0;
}

int TLoggerFraming::TalkWithPackets(const TBytes& COMOutput, TBytes& COMInput,
                                    std::string& ErrorString, std::string& DiagnosticsString,
                                    int ExpectedReturnSize) {
    int overhead;
    if (Generation == 1)
        overhead = 18;
    else if (Generation == 2)
        overhead = 17;
    else
        return crBadLoggerGeneration;
    if (COMOutput.size() > MaxPacketFrameSize) {
        ErrorString += "The command is too long to be sent in a packet.\r\n";
        return crUnknown;
    }
    const int replySize = ExpectedReturnSize + overhead;
    // Restarting early keeps the IDs of one call consecutive, without a wrap from 255 to 0 that
    // would break the range test on the returned ID.
    if (FPacketID > 254 - MaxXORRetries) FPacketID = -1;
    const int firstPacketID = FPacketID + 1;
    const int baud = FPort ? FPort->BaudRate() : 0;

    for (int attempt = 0; attempt < MaxXORRetries; ++attempt) {
        // Each attempt gets a new ID, so a late answer can be matched to the send time of its own
        // attempt.
        FPacketID = (FPacketID + 1) % 256;
        TBytes packet = COMOutput;
        TLoggerFrameFormat::MakePacket(FPacketID, uint8_t(ExpectedReturnSize), baud, packet);
        FPacketIDStartTimes[FPacketID] = SecondsNow();
        // On a fast link the measured latency rounds to a few milliseconds or none:
        // never wait less than MinPacketTimeOut.
        const int timeOutMs = std::max(
            MinPacketTimeOut,
            static_cast<int>(std::nearbyint(AveragePacketLatency() * 1000)) +
                static_cast<int>(std::nearbyint(MaxPacketLatencyDeviation() * 1000)));
        if (LogDiagnostics)
            DiagnosticsString += PadLeft(std::to_string(firstPacketID), 3) +
                                 PadLeft(std::to_string(FPacketID), 3) +
                                 PadLeft(std::to_string(timeOutMs), 8) + "ms >" +
                                 SpacedHex(packet) + "\r\n";

        TBytes answer;
        const int result = RawTalk(packet, answer, timeOutMs, replySize);
        if (result == crCancelled) return crCancelled;

        int returnedID = -1;
        if (!answer.empty()) {
            returnedID = TLoggerFrameFormat::GetPacketID(answer);
            // Keeps -1 from being used as an index. The latency is recorded before the CRC check,
            // so an answer that is then refused still counts.
            if (returnedID > 0 && FPacketIDStartTimes[returnedID] >= 0) {
                const double latency = SecondsNow() - FPacketIDStartTimes[returnedID];
                FLastPacketLatencies[FCurrentLatencySample] = latency;
                // The slots form a ring: after MaxPacketLatencySamples comes 1, and the oldest
                // sample is overwritten.
                FCurrentLatencySample = FCurrentLatencySample % MaxPacketLatencySamples + 1;
                if (LogDiagnostics)
                    DiagnosticsString +=
                        PadLeft(std::to_string(returnedID), 3) +
                        PadLeft(std::to_string(std::lround(latency * 1000)), 8) + "ms <" +
                        SpacedHex(answer) + "\r\n";
            }
        }

        // An answer to an earlier attempt of this call is accepted too: with first ID 10, the
        // third attempt takes 10 to 12. A lower ID, left over from a previous call, is refused.
        const bool ok = result == crOK && returnedID >= firstPacketID &&
                        returnedID <= firstPacketID + attempt &&
                        TLoggerFrameFormat::CRCChecksumIsOKVestrelPacket(answer);
        std::string details = "      AttemptCount=" + std::to_string(attempt + 1) + "\r\n" +
                              "      ComResult=" + std::to_string(result) + "\r\n" +
                              "      DataPacketOut=" + BinToHex(packet) + "\r\n" +
                              "      DataPacketIn=" + BinToHex(answer) + "\r\n";
        if (ok) {
            COMInput = TLoggerFrameFormat::ExtractPacketData(answer);
            DiagnosticsString += "    Packet recieved OK\r\n" + details + "      PacketID=" +
                                 std::to_string(FPacketID) + "\r\n      ReturnedPacketID=" +
                                 std::to_string(returnedID) + "\r\n";
            return crOK;
        }
        details += "      FirstPacketID=" + std::to_string(firstPacketID) +
                   "\r\n      ReturnedPacketID=" + std::to_string(returnedID) + "\r\n";
        DiagnosticsString += "    Error with Packet\r\n" + details;
        // Details of failed attempts stay in ErrorString even when a later attempt succeeds, so
        // the return code tells the outcome, not the text.
        ErrorString += details;
    }
    return crUnknown;
}
