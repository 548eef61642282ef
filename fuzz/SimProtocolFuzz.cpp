// The simulator is a peer of the program too: any bytes sent to it, at any pace,
// must be answered or refused without a crash.
//
// Input: pairs of (milliseconds to let pass, byte) followed by free bytes.

#include <cstddef>
#include <cstdint>

#include "tools/vestrel-sim/sim/SimLogger.h"
#include "tools/vestrel-sim/sim/SimProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // A small KB16 or GV memory, so that every input starts from a fresh logger quickly.
    auto small = [](TSimModel model) {
        TSimScenario sc;
        sc.Model = model;
        sc.MemoryKB = 32;
        sc.Sectors = 2;
        sc.Clock = 1000000;
        sc.Days = 1;
        return sc;
    };
    static const TSimScenario scenarios[2] = {small(TSimModel::KB16), small(TSimModel::GV)};
    TSimLogger logger(scenarios[data[0] & 1]);
    ++data;
    --size;
    TSimProtocolOptions options;
    TSimProtocol protocol(logger, options);
    double now = 0;
    protocol.Reset(now);
    TBytes out;
    for (size_t i = 0; i + 1 < size; i += 2) {
        now += data[i] / 1000.0;
        protocol.Poll(now);
        protocol.Receive(data + i + 1, 1, now);
        protocol.Take(out, now);
        if (out.size() > 65536) out.clear();
    }
    protocol.Poll(now + 1);
    protocol.Take(out, now + 1);
    return 0;
}
