// The RAW-to-PRN processor on random recorded bytes behind a valid logger header.
// The first bytes of the input choose the header's set-up (inputs, precision,
// recording mode, summaries, logger type, readings per wake-up); the rest is the
// recorded stream. Nothing may crash or hang, and a damaged stream must still
// give a PRN text with its header lines.
#include <cstdint>
#include <string>

#include "logger/records/LoggerHeader.h"
#include "processing/ProcessRawUnit.h"
#include "sensors/SensorFormat.h"
#include "sensors/UnitsUnit.h"
#include "util/DateTimeUtils.h"
#include "util/HexUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const TUnits units;
    static const TOrmSensorFormat format = [] {
        TOrmSensorFormat f;
        for (int c = 1; c <= FormatChannels; ++c) f.Channel[c].coef[1] = 1;
        f.Channel[3].Name = "NotGraph";
        f.Channel[4].Logarithmic = true;
        f.Channel[4].Resistance = 10000;
        f.Channel[4].Excitation = 1.0;
        f.Strobe.coef[1] = 0.5;
        f.UTCTimeOffset = "-05:00";
        return f;
    }();
    if (size < 10) return 0;

    TLoggerHeader header{};
    header[16] = data[0];                   // enables, recording mode
    header[18] = data[1] % 25;              // sample rate hour (24 allowed)
    header[19] = data[2] % 60;
    header[20] = data[3] % 60;
    header[21] = data[4];                   // exception sources, summaries, logger type
    header[22] = data[5];                   // exception channels
    header[23] = data[6] & 0x83;            // exception mode, double precision
    header[26] = data[7];                   // 5 V ranges
    header[27] = data[8];                   // active channels
    header[28] = data[9] & 0xE7;            // accumulators
    header[29] = (data[9] & 0x08) ? 0x10 : 0;  // accumulator overflow
    header[30] = (data[9] & 0x10) ? 0x20 : 0;  // two readings per wake-up
    header[103] = data[8] ^ 0x5A;           // GV/GZ channels 9-16
    header[155] = 0x04;
    header[156] = data[5] & 0x03;           // firmware 4.0-4.3: five or six date markers

    std::string raw = BinToHex(header.data(), header.size()) + "\r\n" +
                      BinToHex(data + 10, size - 10) + "\r\n";
    std::string prn, min, max, avg, csv, error;
    bool removed = false;
    const int32_t age = DateTimeToFileDate(EncodeDate(2024, 6, 1));
    ProcessRAWFileAsStreams(raw, prn, min, max, avg, csv, format, units, age, "NFG",
                            (data[0] & 0x80) != 0, false, (data[1] & 0x80) != 0, false, true, '-',
                            "yyyy-mm-dd", ':', "hh:mm:ss", (data[2] & 0x80) != 0, true, "NFG",
                            true, removed, error);
    return 0;
}
