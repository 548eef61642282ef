#pragma once
// The cellular modem in front of the logger of a packet link. It answers its own
// requests itself and passes everything else on to the gateway:
//   FF FF 00 00 FF id 00 00 0B 40 00 0B 01 CD 00 04 wake sleep CRC   set the times
//   FF FF 00 00 FF id 00 00 07 30 00 0B 01 CD 00 04 CRC              read the times
//   FF FF 00 00 FF id 00 00 07 30 00 0B 0B A1 00 19 CRC              read the SIM
//   03 03 00 00 00 02 C5 E9                                          signal and supply
// Times are seconds since midnight divided by 2, high byte first. An answer is
// FF FF 00 00 FF id, a CRC of those six bytes, eight bytes echoing the request,
// the values, and a CRC of everything after the first CRC (both low byte first);
// the signal answer is a register read answer with a CRC of its own.

#include <cstdint>
#include <string>

#include "util/HexUtils.h"

struct TSimCellModemState {
    uint16_t WakeCode = 0;   // seconds since midnight / 2
    uint16_t SleepCode = 0;
    std::string SIM = "89014103211118510720";
    int SignalDb = 85;       // the signal is -SignalDb dB
    int SupplyMv = 3200;
    // A faulty modem (for tests): it acknowledges a set but keeps its times, or
    // answers with another packet ID than the request's (by this much).
    bool KeepsTimes = false;
    int AnswerIdOffset = 0;
};

enum TSimCellModemRequest { cmNotMine, cmNeedMore, cmAnswered };

// Looks at the start of `in`: a complete request of the modem is taken out of
// `in` and answered into `out` (cmAnswered); the start of one waits for more
// bytes (cmNeedMore); anything else is left for the gateway (cmNotMine).
TSimCellModemRequest SimCellModemRequest(TSimCellModemState& state, TBytes& in, TBytes& out);

// The register-read answer's CRC (polynomial A001, start FFFF).
uint16_t SimModbusCRC(const uint8_t* data, size_t size);
