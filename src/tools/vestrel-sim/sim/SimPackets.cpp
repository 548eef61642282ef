/*
 * Unpacks command frames from a byte stream and wraps the logger's replies, one exchange at a
 * time. Receive() finds and checks a packet, starts the logger on its frame and sets FBusy; Poll()
 * then gathers reply bytes until enough have come or the deadline passes, and Finish() sends them.
 * Bytes arriving while FBusy is set wait in FIn. Since Take() polls first, calling it regularly is
 * enough to complete an exchange.
 */
#include "tools/vestrel-sim/sim/SimPackets.h"

#include <algorithm>

#include "tools/vestrel-sim/sim/SimCellModem.h"

namespace {

const uint8_t LeadIn[] = {0xFF, 0xFF, 0x00, 0x00, 0xFF};

// Computes a CRC table entry for a nibble instead of storing it: 1 gives 0x1081, 15 gives 0xF78F.
// The three set bits of 0x1081 are at least four apart, so for i up to 15 nothing carries and the
// product equals the XOR of the shifted terms.
uint16_t NibbleEntry(unsigned i) { return uint16_t(i * 0x1081u); }

}  // namespace

// The low nibble goes first because this CRC takes bits lowest first. No data at all gives 0.
uint16_t SimCRC16(const uint8_t* data, size_t size) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc = uint16_t((crc >> 4) ^ NibbleEntry((crc ^ data[i]) & 0x0F));
        crc = uint16_t((crc >> 4) ^ NibbleEntry((crc ^ (data[i] >> 4)) & 0x0F));
    }
    return uint16_t(crc ^ 0xFFFF);
}

static void AppendCRC(TBytes& b, size_t from, size_t to) {
    uint16_t crc = SimCRC16(b.data() + from, to - from);
    b.push_back(uint8_t(crc & 0xFF));
    b.push_back(uint8_t(crc >> 8));
}

// The frame starts at byte 22 and the whole is 24 bytes longer than it; Receive() relies on this
// and on expected at 13 and the frame length at 21. A 3-byte frame gives 16 in byte 8 and 27 bytes
// in total. Frames over 242 bytes would overflow byte 8.
TBytes SimMakeCommandPacket(uint8_t id, uint8_t expected, uint8_t baudCode, const TBytes& frame) {
    TBytes p(LeadIn, LeadIn + 5);
    p.insert(p.end(), {id, 0x00, 0x00, uint8_t(frame.size() + 13), 0x40, 0x00, 0x22, 0xAA, expected,
                       0x90, 0x01, 0x01, 0x05, 0x01, 0x00, baudCode, uint8_t(frame.size())});
    p.insert(p.end(), frame.begin(), frame.end());
    AppendCRC(p, 0, p.size());
    return p;
}

// The first CRC covers bytes 0 to 5 and the second bytes 8 to 15. The data starts at byte 18 and
// is covered by neither.
TBytes SimMakeReplyPacket(uint8_t id, const TBytes& data) {
    TBytes p(LeadIn, LeadIn + 5);
    p.push_back(id);
    AppendCRC(p, 0, 6);
    p.insert(p.end(), {uint8_t(data.size() + 9), 0x40, 0x00, id, uint8_t(data.size()), 0x00, 0x00, 0x00});
    AppendCRC(p, 8, 16);
    p.insert(p.end(), data.begin(), data.end());
    return p;
}

namespace {
TSimProtocolOptions GatewayOptions(TSimProtocolOptions o) {
    o.IdlePrompts = false;
    o.ByteTime = 0;
    // Packet-level faults are the gateway's; the logger behind it still corrupts
    // parity, drops bytes, refuses and delays as asked.
    o.Faults.Disconnect = 0;
    return o;
}
}  // namespace

TSimPacketGateway::TSimPacketGateway(TSimLogger& logger, const TSimProtocolOptions& options,
                                     int replyTimeoutMs)
    : FLogger(logger, GatewayOptions(options)),
      FReplyTimeoutMs(replyTimeoutMs),
      FGen2(logger.IsGen2()),
      FRandom(options.Faults.Seed ^ 0x5EED),
      FFaults(options.Faults) {}

void TSimPacketGateway::Receive(const uint8_t* data, size_t size, double now) {
    FIn.insert(FIn.end(), data, data + size);
    while (!FBusy) {
        // The site's cell modem answers its own requests.
        const TSimCellModemRequest cell = SimCellModemRequest(FLogger.Logger().CellModem, FIn, FOut);
        if (cell == cmAnswered) continue;
        if (cell == cmNeedMore) break;
        // Find the lead-in; anything before it is line noise.
        auto it = std::search(FIn.begin(), FIn.end(), LeadIn, LeadIn + 5);
        if (it == FIn.end()) {
            if (FIn.size() > 4) FIn.erase(FIn.begin(), FIn.end() - 4);  // a lead-in may be split
            break;
        }
        FIn.erase(FIn.begin(), it);
        // The frame length is in byte 21, so nothing can be measured before 22 bytes are in.
        if (FIn.size() < 22) break;
        size_t n = FIn[21];
        size_t total = 24 + n;
        if (FIn.size() < total) break;
        TBytes packet(FIn.begin(), FIn.begin() + long(total));
        uint16_t crc = SimCRC16(packet.data(), total - 2);
        if (packet[total - 2] != (crc & 0xFF) || packet[total - 1] != (crc >> 8)) {
            ++FRejected;
            FIn.erase(FIn.begin());  // resynchronise on the next lead-in
            continue;
        }
        FIn.erase(FIn.begin(), FIn.begin() + long(total));
        FID = packet[5];
        // The minimum of 1 below keeps Poll() from finishing before a byte has come. An expected
        // length of 11 collects 10 bytes on generation 2 and 11 otherwise.
        size_t expected = packet[13];
        // A generation-2 gateway leaves out the logger's trailing prompt.
        FCollect = FGen2 ? std::max<size_t>(1, expected > 0 ? expected - 1 : 0) : std::max<size_t>(1, expected);
        FCollected.clear();
        FBusy = true;
        FDeadline = now + FReplyTimeoutMs / 1000.0;
        TBytes frame(packet.begin() + 22, packet.begin() + 22 + long(n));
        FLogger.Reset(now);
        FLogger.Receive(frame.data(), frame.size(), now);
    }
}

void TSimPacketGateway::Finish(double now) {
    // Cleared first, or the Receive() call at the end would not look at the waiting bytes.
    FBusy = false;
    if (FCollected.empty()) return;  // the logger said nothing: no answer
    bool lose = FFaults.Drop > 0 && double(FRandom() % 1000000u) < FFaults.Drop * 1000000.0;
    if (lose) return;
    TBytes reply = SimMakeReplyPacket(FID, FCollected);
    FOut.insert(FOut.end(), reply.begin(), reply.end());
    ++FAnswered;
    // The next packet may already be waiting.
    Receive(nullptr, 0, now);
}

void TSimPacketGateway::Poll(double now) {
    if (!FBusy) return;
    FLogger.Poll(now);
    TBytes got;
    FLogger.Take(got, now);
    // Bytes beyond the requested count are discarded. At the deadline a shorter reply goes out
    // with what has come.
    for (uint8_t b : got)
        if (FCollected.size() < FCollect) FCollected.push_back(b);
    if (FCollected.size() >= FCollect || now >= FDeadline) Finish(now);
}

size_t TSimPacketGateway::Take(TBytes& out, double now) {
    Poll(now);
    size_t n = FOut.size();
    out.insert(out.end(), FOut.begin(), FOut.end());
    FOut.clear();
    return n;
}

double TSimPacketGateway::NextDue(double now) const {
    if (!FOut.empty()) return now;
    if (!FBusy) return 1e300;
    return std::min(FDeadline, FLogger.NextDue(now));
}
