/*
 * Answers the requests meant for the cell modem in front of the packet gateway. The caller passes
 * its input buffer, and the request at the front is matched by its leading bytes. "Not mine" and
 * "need more" leave the buffer untouched, for another reader or for more bytes; "answered" means a
 * request was removed, even if no reply was added to the output. Signal requests use the Modbus
 * CRC, the others SimCRC16, and settable times live in the caller's state.
 */
#include "tools/vestrel-sim/sim/SimCellModem.h"

#include <algorithm>

#include "tools/vestrel-sim/sim/SimPackets.h"

namespace {

const uint8_t LeadIn[] = {0xFF, 0xFF, 0x00, 0x00, 0xFF};
const uint8_t SignalRequest[] = {0x03, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC5, 0xE9};
const uint8_t TimesBody[] = {0x00, 0x0B, 0x01, 0xCD, 0x00, 0x04};  // after 40 (set) or 30 (read)
const uint8_t SIMBody[] = {0x30, 0x00, 0x0B, 0x0B, 0xA1, 0x00, 0x19};
constexpr size_t SIMFieldBytes = 50;  // 25 registers

// Covers the bytes from index "from" to the end and goes out low byte first.
void AppendCRC(TBytes& b, size_t from) {
    const uint16_t crc = SimCRC16(b.data() + from, b.size() - from);
    b.push_back(uint8_t(crc & 0xFF));
    b.push_back(uint8_t(crc >> 8));
}

// Lead-in, id and first CRC fill bytes 0 to 7, so the second CRC starts at 8 and covers only echo
// and values.
TBytes Answer(uint8_t id, const TBytes& echo, const TBytes& values) {
    TBytes a(LeadIn, LeadIn + 5);
    a.push_back(id);
    AppendCRC(a, 0);
    a.insert(a.end(), echo.begin(), echo.end());
    a.insert(a.end(), values.begin(), values.end());
    AppendCRC(a, 8);
    return a;
}

}  // namespace

uint16_t SimModbusCRC(const uint8_t* data, size_t size) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return crc;
}

TSimCellModemRequest SimCellModemRequest(TSimCellModemState& state, TBytes& in, TBytes& out) {
    if (in.empty()) return cmNotMine;
    const size_t signalSize = sizeof SignalRequest;
    // Compares only the bytes present, so a lone 03 waits for more instead of being disowned.
    if (std::equal(in.begin(), in.begin() + long(std::min(in.size(), signalSize)), SignalRequest)) {
        if (in.size() < signalSize) return cmNeedMore;
        in.erase(in.begin(), in.begin() + long(signalSize));
        // Supply voltage goes high byte first: 12000 mV is sent as 2E E0.
        TBytes a{0x03, 0x03, 0x04, 0x00, uint8_t(state.SignalDb), uint8_t(state.SupplyMv >> 8),
                 uint8_t(state.SupplyMv & 0xFF)};
        const uint16_t crc = SimModbusCRC(a.data(), a.size());
        a.push_back(uint8_t(crc & 0xFF));
        a.push_back(uint8_t(crc >> 8));
        out.insert(out.end(), a.begin(), a.end());
        return cmAnswered;
    }
    if (!std::equal(in.begin(), in.begin() + long(std::min<size_t>(in.size(), 5)), LeadIn)) return cmNotMine;
    // Bytes up to index 11 are read below.
    if (in.size() < 12) return cmNeedMore;
    // The gateway's own packets carry 40 00 22 after the count.
    const bool set = in[9] == 0x40 && in[11] == 0x0B;
    if (in[9] != 0x30 && !set) return cmNotMine;
    // Nine bytes up to the count, the body, then the CRC: a 7-byte body makes 18.
    const size_t total = 9 + size_t(in[8]) + 2;
    if (in.size() < total) return cmNeedMore;
    TBytes request(in.begin(), in.begin() + long(total));
    // Removed before the CRC check, so a damaged request cannot block the buffer.
    in.erase(in.begin(), in.begin() + long(total));
    const uint16_t crc = SimCRC16(request.data(), total - 2);
    if (request[total - 2] != (crc & 0xFF) || request[total - 1] != (crc >> 8)) return cmAnswered;  // dropped
    const uint8_t id = uint8_t(request[5] + state.AnswerIdOffset);
    const TBytes body(request.begin() + 9, request.end() - 2);
    TBytes echo(body.begin(), body.begin() + long(std::min<size_t>(body.size(), 7)));
    // The echo is always eight bytes, padded with zeros.
    echo.resize(8, 0x00);
    TBytes answer;
    if (body.size() == 11 && set && std::equal(TimesBody, TimesBody + 6, body.begin() + 1)) {
        // With KeepsTimes the request is still acknowledged but the stored codes stay.
        if (!state.KeepsTimes) {
            state.WakeCode = uint16_t(body[7] << 8 | body[8]);
            state.SleepCode = uint16_t(body[9] << 8 | body[10]);
        }
        answer = Answer(id, echo, {});
    } else if (body.size() == 7 && body[0] == 0x30 && std::equal(TimesBody, TimesBody + 6, body.begin() + 1)) {
        answer = Answer(id, echo,
                        {uint8_t(state.WakeCode >> 8), uint8_t(state.WakeCode & 0xFF), uint8_t(state.SleepCode >> 8),
                         uint8_t(state.SleepCode & 0xFF)});
    } else if (body.size() == 7 && std::equal(SIMBody, SIMBody + 7, body.begin())) {
        TBytes field(state.SIM.begin(), state.SIM.end());
        // Pads a short SIM text with zeros and cuts a long one to 50 bytes.
        field.resize(SIMFieldBytes, 0x00);
        answer = Answer(id, echo, field);
    } else {
        return cmAnswered;  // a request the modem does not know: no answer
    }
    out.insert(out.end(), answer.begin(), answer.end());
    return cmAnswered;
}
