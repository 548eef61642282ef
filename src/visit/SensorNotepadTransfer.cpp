/*
 * Carries a sensor format to and from a logger's notepad in two separate halves. Reading and
 * writing exchange raw blocks with the logger, while decoding and encoding convert between blocks
 * and a format without touching the link. The number of blocks, one or three, tells
 * DecodeSensorBlocks and WriteSensorBlocks which layout is meant. Exchanges with the logger go
 * through WithRetry.
 */
#include "visit/SensorNotepadTransfer.h"

#include <algorithm>
#include <memory>

#include "logger/records/LoggerHeader.h"

const char* const SensorsNotLoadedText = "The sensor information in the datalogger notepad could not be loaded.";
const char* const SensorsNotWrittenText =
    "There was an error trying to write the sensors to the data loggers notepad.";
const char* const NotepadNotCopiedText =
    "There was an error trying to copy the data logger notepad to the nonvolatile memory on the data loggers CPU ";

namespace {

// Runs `step` until it succeeds, is cancelled, or `retry` says no.
int WithRetry(TLoggerHWInterface& logger, const TNotepadRetry& retry, const char* sentence,
              const std::function<int()>& step) {
    // The number of attempts has no limit; the answer of `retry` alone ends a run of failures, and
    // without a `retry` the first failure is returned. After a cancel no question is asked, and
    // the step's own code is returned even if it is not crCancelled.
    for (;;) {
        const int r = step();
        if (r == crOK || r == crCancelled || logger.CommunicationCancelled()) return r;
        if (!retry || !retry(sentence)) return r;
    }
}

}  // namespace

bool SensorsUseThreeBlocks(const TLoggerHeader& header) {
    return IsGeneration2Logger(DecodedLoggerHeader(header));
}

TNotepadBlock BlankNotepadBlock() {
    TNotepadBlock b;
    b.fill(0x20);
    return b;
}

int ReadSensorBlocks(TLoggerHWInterface& logger, const TLoggerHeader& header,
                     std::vector<TNotepadBlock>& blocks, const TNotepadRetry& retry) {
    blocks.clear();
    const bool three = SensorsUseThreeBlocks(header);
    // ReadNotepads selects the sector of a generation-2 logger itself, once for
    // the three blocks.
    const int first = three ? 1 : 0;
    const int count = three ? 3 : 1;
    std::vector<TLoggerNotepad> pads;
    const int r = WithRetry(logger, retry, SensorsNotLoadedText, [&] {
        const int read = logger.ReadNotepads(first, count, pads, header);
        if (read != crOK) return read;
        const bool whole = std::all_of(pads.begin(), pads.end(), [](const TLoggerNotepad& pad) {
            return pad.size() >= size_t(NotepadSize);
        });
        // A read that reports success but brings too few notepads or a short one becomes a failure
        // here, so it is offered for retry and the copy below can rely on the sizes.
        return pads.size() == size_t(count) && whole ? crOK : crInvalidAddress;
    });
    if (r != crOK) return r;
    for (const TLoggerNotepad& pad : pads) {
        TNotepadBlock b{};
        std::copy_n(pad.begin(), b.size(), b.begin());
        blocks.push_back(b);
    }
    return crOK;
}

int DecodeSensorBlocks(TOrmSensorFormat& format, const std::vector<TNotepadBlock>& blocks) {
    if (blocks.size() == 3) return format.DecodeFrom3Notepads(blocks[0], blocks[1], blocks[2]);
    if (blocks.size() == 1) return format.DecodeFromNotepad(blocks[0]);
    // Any other count, an empty vector included, leaves the format untouched.
    return npNoSensorInfo;
}

int EncodeSensorBlocks(const TOrmSensorFormat& format, bool threeBlocks, std::vector<TNotepadBlock>& blocks) {
    blocks.clear();
    if (threeBlocks) {
        TNotepadBlock b1{}, b2{}, b3{};
        TStringList strings;
        const int r = format.EncodeTo3Notepads(b1, b2, b3, strings);
        // The blocks are handed over only on success; after a failure the vector stays empty,
        // which WriteSensorBlocks refuses.
        if (r == npOK) blocks = {b1, b2, b3};
        return r;
    }
    TNotepadBlock b{};
    const int r = format.EncodeToNotepad(b);
    if (r == npOK) blocks = {b};
    return r;
}

int WriteSensorBlocks(TLoggerHWInterface& logger, const std::vector<TNotepadBlock>& blocks,
                      const TNotepadRetry& retry, const std::function<void(int, int)>& progress) {
    if (blocks.size() != 1 && blocks.size() != 3) return crInvalidAddress;
    const bool three = blocks.size() == 3;
    // The earlier setting is kept and put back at the end, so a failed exchange must leave the
    // loop through `r` and not by a return.
    const bool couldCancel = logger.CommunicationProgress().CommunicationCanBeCancelled();
    logger.CommunicationProgress().SetCommunicationCanBeCancelled(false);
    int r = crOK;
    // The copy counts as one more step: three blocks report 1 to 4 of 4, a single block 1 of 1.
    const int total = int(blocks.size()) + (three ? 1 : 0);
    for (size_t i = 0; i < blocks.size() && r == crOK; ++i) {
        const TLoggerNotepad pad(blocks[i].begin(), blocks[i].end());
        const int number = three ? int(i) + 1 : 0;
        r = WithRetry(logger, retry, SensorsNotWrittenText, [&] { return logger.WriteNotepad(number, pad); });
        if (r == crOK && progress) progress(int(i) + 1, total);
    }
    // The copy runs only once all three blocks are written, so an incomplete set is not made
    // permanent.
    if (r == crOK && three) {
        r = WithRetry(logger, retry, NotepadNotCopiedText, [&] { return logger.CopyNotepadToNVFlashOnCPU(); });
        if (r == crOK && progress) progress(total, total);
    }
    logger.CommunicationProgress().SetCommunicationCanBeCancelled(couldCancel);
    return r;
}
