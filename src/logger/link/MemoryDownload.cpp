// Memory into RAW text: the single-memory download, backload and the reader
// behind the complete memory transfer.
//
// The logger records into a ring from address 160 (after the header) to MaxRAM.
// The start pointer is where the oldest record begins, the stop pointer where the
// next one goes; a stop pointer of exactly 160 means the ring is full up to MaxRAM.
// When start >= stop the recording has wrapped: the data runs from the start
// pointer to MaxRAM and on from 160 to the stop pointer, and the block at the
// start pointer must begin with a start-of-recording stamp (bytes >= 0x80).
#include <algorithm>
#include <exception>

#include "logger/link/MemoryDownload.h"
#include "util/ConvertError.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"

namespace {

constexpr int MemoryAddressSpace = 65536;
const char* const KV4DownloadFailed = "There was an trying to download the data logger.";

// The recorded range of a header.
struct TRecordedRange {
    int Begin = 0;
    int End = 0;
    int Limit = 0;
    bool Wrapped() const { return Begin >= End; }
    bool Valid() const {
        return Limit > RawDataStartAddress && Limit <= MemoryAddressSpace &&
               Begin >= RawDataStartAddress && Begin < Limit && End >= RawDataStartAddress &&
               End <= Limit;
    }
};

TRecordedRange RangeOf(const TLoggerHeader& header) {
    const TDecodedLoggerHeader decoded = DecodedLoggerHeader(header);
    TRecordedRange range;
    range.Begin = decoded.MemStartPointer;
    range.End = decoded.MemStopPointer;
    range.Limit = decoded.MaxRAM;
    if (range.End == RawDataStartAddress) range.End = range.Limit;
    return range;
}

// A valid start-of-recording block begins with 5 date-stamp bytes, bit 7 set.
bool StartOfRecordingValid(const TBytes& block) {
    if (block.size() < 5) return false;
    return std::all_of(block.begin(), block.begin() + 5, [](uint8_t b) { return (b & 0x80) != 0; });
}

// Keeps the progress span of an operation and puts it back when done.
class TSpanGuard {
public:
    explicit TSpanGuard(TCommunicationProgress& progress)
        : FProgress(progress), FStart(progress.Start()), FStop(progress.Stop()) {}
    ~TSpanGuard() { FProgress.SetSpan(FStart, FStop); }
    int Start() const { return FStart; }
    int Stop() const { return FStop; }
    // Position `fraction` (0..1) of the way through the kept span.
    double At(double fraction) const { return FStart + fraction * (FStop - FStart); }

private:
    TCommunicationProgress& FProgress;
    int FStart;
    int FStop;
};

}  // namespace

TMemoryDownload::TMemoryDownload(TLoggerHWInterface& logger)
    : FLogger(logger), FFraming(logger.Framing()), FProgress(logger.CommunicationProgress()) {}

// ---- reading ---------------------------------------------------------------------------

int TMemoryDownload::ReadRange(int StartAddr, int StopAddr, TBytes& Data, int& LastAddressRead,
                               double SpanStart, double SpanStop) {
    LastAddressRead = StartAddr;
    if (StartAddr >= StopAddr) return crOK;
    TSpanGuard span(FProgress);
    FProgress.SetSpan(int(SpanStart + 0.5), int(SpanStop + 0.5));
    std::string error;
    return FLogger.ReadMemory(StartAddr, StopAddr, Data, error, LastAddressRead);
}

int TMemoryDownload::GetPrimaryHeaderForRawDownload(int& BeginningAddr, int& EndAddr,
                                                    int StopPosition, int StartPosition,
                                                    TRawFileStrings& RawFileStrings,
                                                    int& MemLimit) {
    TSpanGuard span(FProgress);
    const int middle = (StartPosition + StopPosition) / 2;
    FProgress.SetSpan(StartPosition, middle);
    int result = FLogger.UpdateHeaderReadings();
    if (result != crOK) return result;
    FProgress.SetSpan(middle, StopPosition);
    TLoggerHeader header{};
    result = FLogger.OrmReadLoggerHeader(header);
    if (result != crOK) return result;
    RawFileStrings.push_back(RawHeaderLine(header));
    const TRecordedRange range = RangeOf(header);
    BeginningAddr = range.Begin;
    EndAddr = range.End;
    MemLimit = range.Limit;
    return crOK;
}

int TMemoryDownload::CheckStartOfRecording(int& BeginningAddr, int& EndAddr, int& MemLimit,
                                           TRawFileStrings& RawFileStrings, TBytes& FirstBlock,
                                           int StartPosition, int StopPosition) {
    for (int check = 1; check <= StartOfRecordingChecks; ++check) {
        FirstBlock.clear();
        if (BeginningAddr < EndAddr) return crOK;  // the fresh header is no longer wrapped
        const int blockSize = FFraming.PacketSize > 0 ? FFraming.PacketSize : RawBytesPerLine;
        const int stop = std::min(BeginningAddr + blockSize, MemLimit);
        int last = BeginningAddr;
        const int result = ReadRange(BeginningAddr, stop, FirstBlock, last, FProgress.Progress(),
                                     FProgress.Progress());
        if (result != crOK) return result;
        if (StartOfRecordingValid(FirstBlock)) return crOK;
        if (check == StartOfRecordingChecks) break;
        // The logger may have moved its pointers while recording: fresh header.
        RawFileStrings.clear();
        const int headerResult = GetPrimaryHeaderForRawDownload(
            BeginningAddr, EndAddr, StopPosition, StartPosition, RawFileStrings, MemLimit);
        if (headerResult != crOK) return headerResult;
    }
    FirstBlock.clear();
    return crTimedOut;
}

int TMemoryDownload::DownloadLogger(TRawFileStrings& RawFileStrings,
                                    const TLoggerHeader& LoggerHeader) {
    TSpanGuard span(FProgress);
    RawFileStrings.clear();
    RawFileStrings.push_back(RawHeaderLine(LoggerHeader));
    TBytes data;
    int last = 0;
    bool partialWritten = false;
    std::string error;
    try {
        TRecordedRange range = RangeOf(LoggerHeader);
        if (!range.Valid()) return crInvalidAddress;
        if (range.Wrapped()) {
            const int result = CheckStartOfRecording(range.Begin, range.End, range.Limit,
                                                     RawFileStrings, data, span.Start(), span.Start());
            if (result != crOK) return result;
            if (!range.Valid()) return crInvalidAddress;
        }
        if (!range.Wrapped()) {
            const int result = ReadRange(range.Begin, range.End, data, last, span.Start(), span.Stop());
            if (result == crOK) {
                AppendRawDataLines(data, RawFileStrings);
                return crOK;
            }
            if (result == crCancelled) return crCancelled;
            partialWritten = true;
            WritePartialDownload(data, RawFileStrings, error, last);
            return result;
        }
        // Wrapped: the start block is in `data`; the rest of the ring follows.
        const int afterBlock = range.Begin + int(data.size());
        const double share =
            std::clamp(double(range.Limit - FFraming.PacketSize - range.Begin) / range.Limit, 0.0, 1.0);
        int result = ReadRange(afterBlock, range.Limit, data, last, span.Start(), span.At(share));
        if (result == crOK) {
            result = ReadRange(RawDataStartAddress, range.End, data, last, span.At(share), span.Stop());
        }
        if (result == crOK) {
            AppendRawDataLines(data, RawFileStrings);
            return crOK;
        }
        if (result == crCancelled) return crCancelled;
        partialWritten = true;
        WritePartialDownload(data, RawFileStrings, error, last);
        return result;
    } catch (const std::exception& e) {
        FFraming.LogException("The download raised an exception.", e.what());
        if (!partialWritten) WritePartialDownload(data, RawFileStrings, error, last);
        return crUnknown;
    }
}

int TMemoryDownload::BackloadLogger(TRawFileStrings& RawFileStrings,
                                    const TRawFileStrings& PreviousRawFileStringList,
                                    const TLoggerHeader& LoggerHeader) {
    TSpanGuard span(FProgress);
    FProgress.SetActionDetails("Backloading logger");
    RawFileStrings.clear();
    const TRawFileStrings& previous = PreviousRawFileStringList;
    TBytes data;
    int last = 0;
    std::string error;
    bool partialWritten = false;
    try {
        // A previous text whose header line is not a whole header is not backloaded:
        // its pointers would be guesses.
        if (previous.empty()) return crDataMisMatch;
        const TRawHeaderLine previousHeader = ReadRawHeaderLine(previous[0]);
        if (!previousHeader.Whole())
            throw EConvertError("The previous RAW header line cannot be read: " + previousHeader.Reason);
        // The last bytes downloaded before: the last data line without its padding,
        // or the whole line before it when the padding was a line of its own.
        size_t lastLine = 0;
        std::string lastBytes;
        if (!LastRawDataBytes(previous, lastLine, lastBytes)) return crDataMisMatch;
        const TRecordedRange before = RangeOf(previousHeader.Header);
        const TRecordedRange now = RangeOf(LoggerHeader);
        if (!now.Valid() || !before.Valid()) return crDataMisMatch;
        RawFileStrings.push_back(RawHeaderLine(LoggerHeader));

        // A memory smaller than before was restarted.
        if ((before.Wrapped() && !now.Wrapped()) ||
            (!before.Wrapped() && !now.Wrapped() && now.End < before.End))
            return crMemoryReset;

        const int lineBytes = int(lastBytes.size() / 2);
        int restart = before.End - lineBytes;
        if (restart < RawDataStartAddress) restart += now.Limit - RawDataStartAddress;
        if (restart < RawDataStartAddress || restart >= now.Limit) return crDataMisMatch;

        // The memory must still hold the previous last bytes at that address.
        TBytes check;
        int checkLast = restart;
        int result = ReadRange(restart, std::min(restart + RawBytesPerLine, now.Limit), check,
                               checkLast, span.Start(), span.At(0.1));
        if (result != crOK) return result;
        std::string checkText = BinToHex(check);
        if (checkText.size() < lastBytes.size()) {
            if (lastBytes.compare(0, checkText.size(), checkText) != 0) return crDataMisMatch;
        } else if (checkText.compare(0, lastBytes.size(), lastBytes) != 0) {
            return crDataMisMatch;
        }

        // Previous data lines up to the one re-read, then the new data from its start.
        RawFileStrings.insert(RawFileStrings.end(), previous.begin() + 1, previous.begin() + lastLine);
        if (restart < now.End) {
            result = ReadRange(restart, now.End, data, last, span.At(0.1), span.Stop());
        } else {
            const double share =
                std::clamp(0.1 + 0.9 * double(now.Limit - restart) /
                                     double(now.Limit - restart + now.End - RawDataStartAddress),
                           0.1, 1.0);
            result = ReadRange(restart, now.Limit, data, last, span.At(0.1), span.At(share));
            if (result == crOK)
                result = ReadRange(RawDataStartAddress, now.End, data, last, span.At(share), span.Stop());
        }
        if (result == crOK) {
            AppendRawDataLines(data, RawFileStrings);
            return crOK;
        }
        if (result == crCancelled) return crCancelled;
        partialWritten = true;
        WritePartialDownload(data, RawFileStrings, error, last);
        return result;
    } catch (const std::exception& e) {
        FFraming.LogException("The backload raised an exception.", e.what());
        if (!partialWritten && !RawFileStrings.empty())
            WritePartialDownload(data, RawFileStrings, error, last);
        return crUnknown;
    }
}

TResult TMemoryDownload::DownloadKV4RAWFile(const std::string& FileName, int BeginningAddr,
                                            int EndAddr, int MemLimit, TRawFileStrings& RawFileStrings,
                                            int StartPosition, int StopPosition) {
    TSpanGuard span(FProgress);
    TBytes data;
    int last = BeginningAddr;
    int result = crOK;
    FLastDownloadSize = 0;
    try {
        if (BeginningAddr < EndAddr) {
            for (;;) {
                data.clear();
                result = ReadRange(BeginningAddr, EndAddr, data, last, StartPosition, StopPosition);
                if (result == crOK || result == crCancelled) break;
                if (!FLogger.ComErrorQuestions().ShouldRetryOnComError(KV4DownloadFailed)) break;
            }
        } else {
            const double checkEnd = StartPosition + 0.05 * (StopPosition - StartPosition);
            TRawFileStrings headerLines;
            result = CheckStartOfRecording(BeginningAddr, EndAddr, MemLimit, headerLines, data,
                                           StartPosition, int(checkEnd));
            if (result == crOK && BeginningAddr < EndAddr) {
                result = ReadRange(BeginningAddr, EndAddr, data, last, checkEnd, StopPosition);
            } else if (result == crOK) {
                const int afterBlock = BeginningAddr + int(data.size());
                const double share = std::clamp(
                    double(MemLimit - FFraming.PacketSize - BeginningAddr) / std::max(MemLimit, 1), 0.0, 1.0);
                const double middle = checkEnd + share * (StopPosition - checkEnd);
                result = ReadRange(afterBlock, MemLimit, data, last, checkEnd, middle);
                if (result == crOK)
                    result = ReadRange(RawDataStartAddress, EndAddr, data, last, middle, StopPosition);
                if (result != crOK && result != crCancelled)
                    FLogger.ComErrorQuestions().DisplayComError(KV4DownloadFailed);
            }
        }
        FLastDownloadSize = int(data.size());
        AppendRawDataLines(data, RawFileStrings);
        // Every line ends with CR LF, the last one included. A failed write names
        // the file and the system's reason; a failed read keeps its own code.
        if (!FileName.empty()) {
            const TResult written = TryWriteFileAtomic(FileName, JoinLines(RawFileStrings) + "\r\n");
            if (!written.ok())
                return TResult(result == crOK ? written.Code() : result, written.Message(), written.SystemError());
        }
        return TResult(result);
    } catch (const std::exception& e) {
        FFraming.LogException("The download raised an exception.", e.what());
        return TResult::Exception(e.what());
    }
}
