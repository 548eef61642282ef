// Whatever bytes come back from a logger: the talk layer must never crash, never
// hang, and never hand on a reply that fails its own parity check.
//
// Input: a settings byte, the expected reply length, then the logger's answers, each
// as a length byte followed by that many bytes (the last one repeats).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "logger/link/LoggerFrameFormat.h"
#include "logger/link/LoggerHWInterface.h"
#include "logger/link/ScriptedLoggerPort.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t settings = data[0];
    const int expected = data[1];
    std::vector<TBytes> answers;
    for (size_t at = 2; at < size && answers.size() < 16;) {
        const size_t n = std::min<size_t>(data[at], size - at - 1);
        answers.emplace_back(data + at + 1, data + at + 1 + n);
        at += 1 + n;
    }
    if (answers.empty()) return 0;

    TScriptedLoggerPort port;
    port.Responder = [&answers, n = size_t(0)](const TBytes& written) mutable -> std::optional<TBytes> {
        if (written.size() < 2) return std::nullopt;
        return answers[std::min(n++, answers.size() - 1)];
    };
    TLoggerHWInterface logger;
    logger.Framing().SetPort(&port);
    logger.Framing().Initialize();
    logger.Framing().GlobalCOMTimeOut = 0.002;
    logger.Framing().MaxXORRetries = settings & 3;
    logger.Framing().WaitForTrailingStar = settings & 4;
    logger.Framing().SetLatency(settings & 8 ? 300 : 0);

    TBytes input, extra;
    std::string error;
    const int result = logger.Framing().Talk({0xC2, 0xC2}, input, extra, expected, error, settings & 16,
                                   settings & 32);
    if (result == crOK && expected >= 2) {
        if (input.size() < size_t(expected)) std::abort();
        if (!TLoggerFrameFormat::DataXORCheck(TBytes(input.begin(), input.begin() + expected)))
            std::abort();
    }
    // An addressed memory read: the echoed address and the parity are checked too.
    const int start = (settings & 64) ? 0x2A00 : 0x3F00;
    TBytes memory;
    if (logger.ReadMemory(start, start + 16, memory) == crOK && memory.size() != 16) std::abort();
    return 0;
}
