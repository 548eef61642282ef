/*
 * Copies a logger's memory, or one flash sector, into a text dump and optionally a file. Header
 * reads come first because they give the end address and, for the automatic size, the number of
 * date markers to cut out. A failure in these steps returns at once with both texts empty and no
 * file written. From the download on, a failure or cancel still falls through to building and
 * saving the dump from whatever was gathered.
 */
#include "visit/CompleteMemoryTransfer.h"

#include <algorithm>
#include <exception>

#include "logger/link/MemoryDownload.h"
#include "processing/RawDataLayout.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"

namespace {

const char* const CouldNotSelectBlock = "The datalogger could not select a memory block.";
const char* const CouldNotDownload = "The datalogger data could not be downloaded.";

// Repeats `step` while it fails (not cancelled) and the user wants to retry.
template <class F>
int WithRetry(TLoggerHWInterface& logger, const char* question, F step) {
    // There is no limit on attempts: only success, a cancel or a refused retry ends the loop, and
    // the last code is handed back.
    for (;;) {
        const int result = step();
        if (result == crOK || result == crCancelled) return result;
        if (!logger.ComErrorQuestions().ShouldRetryOnComError(question)) return result;
    }
}

}  // namespace

int SectorsToTransfer(int MemorySize, int TotalSectors) {
    switch (MemorySize) {
        case ms2048kB: return 31;
        case ms4096kB: return 63;
        // The lower bound keeps a TotalSectors of 0 from giving -1; 16 sectors give 15.
        case msAutomatic: return std::max(0, TotalSectors - 1);
        default: return 0;
    }
}

TResult CompleteMemoryTransfer(TLoggerHWInterface& Logger, const std::string& FileName, int MemorySize,
                           int StopPosition, int StartPosition,
                           const TCompleteMemoryTransferOptions& Options, TRawFileStrings& CmtText,
                           TRawFileStrings& SiteRawText) {
    TCommunicationProgress& progress = Logger.CommunicationProgress();
    const double span = StopPosition - StartPosition;
    // Maps a percentage of this transfer onto the caller's progress range, rounded to the nearest
    // whole number: with start 10 and stop 60, at(3) is int(10 + 1.5 + 0.5) = 12.
    auto at = [&](double percent) { return int(StartPosition + span * percent / 100.0 + 0.5); };
    TMemoryDownload download(Logger);
    TRawFileStrings text;
    CmtText.clear();
    SiteRawText.clear();
    TResult result;
    int dateMarkers = 0;
    try {
        int r = crOK;
        if (MemorySize == msAutomatic) {
            progress.SetActionDetails("Updating header");
            progress.SetSpan(at(0), at(1));
            r = Logger.UpdateHeaderReadings();
            // Only a cancel stops here. After any other failure of the refresh the header is still
            // read, and that read has its own retry.
            if (r == crCancelled) return TResult(r);
            progress.SetActionDetails("Reading Header");
            progress.SetSpan(at(1), at(2));
            TLoggerHeader header{};
            r = WithRetry(Logger, CouldNotDownload, [&] { return Logger.OrmReadLoggerHeader(header); });
            if (r != crOK) return TResult(r);
            dateMarkers = NumberOfDateMarkers(DecodedLoggerHeader(header));
        }

        int begin = 0, end = 0, limit = 0;
        r = download.GetPrimaryHeaderForRawDownload(begin, end, at(3), at(2), text, limit);
        if (r != crOK) return TResult(r);

        TLoggerHeader header{};
        // The sector has to be selected before its header is read from flash, because MaxRAM of
        // that header sets how far the copy goes.
        if (Options.DoPartialMemoryDownload) {
            r = WithRetry(Logger, CouldNotSelectBlock,
                          [&] { return Logger.SetSector(Options.SectorForPartialMemoryDownload); });
            if (r != crOK) return TResult(r);
            r = WithRetry(Logger, CouldNotDownload, [&] { return Logger.OrmReadLoggerHeaderFromFlash(header); });
        } else {
            r = WithRetry(Logger, CouldNotDownload, [&] { return Logger.OrmReadLoggerHeader(header); });
        }
        if (r != crOK) return TResult(r);
        const int maxRAM = DecodedLoggerHeader(header).MaxRAM;
        // A MaxRAM at or below the data start is not used as an end address; the limit from the
        // primary header then stays in force.
        if (maxRAM > RawDataStartAddress) limit = maxRAM;

        // The whole memory from address 0, whatever its pointers say.
        result = download.DownloadKV4RAWFile(FileName, 0, limit, limit, text, at(3), StopPosition);
    } catch (const std::exception& e) {
        // The exception becomes a result instead of leaving the function, so the lines already in
        // `text` are still dumped and saved.
        result = TResult::Exception(e.what());
    }

    // The dump: the data lines read, without the RAW header, padding and closing
    // lines; the automatic size leaves out the start marker that follows the header.
    const int bytes = result.ok() || download.LastDownloadSize() > 0 ? download.LastDownloadSize() : 0;
    // The size is held at 0 or above before the cast, since a negative int would turn into a huge
    // size_t. For sizes other than automatic, dateMarkers is still 0 and nothing is cut.
    CmtText = MemoryDumpLines(text, size_t(std::max(bytes, 0)), MemorySize == msAutomatic ? dateMarkers : 0);
    SiteRawText = MemoryDumpAsRawData(CmtText);
    if (!FileName.empty()) {
        const TResult written =
            TryWriteFileAtomic(FileName, JoinLines(CmtText));  // each line ends CR LF, no blank line after
        // The transfer's own failure keeps its code; the file's reason is told either way.
        if (!written.ok())
            result = TResult(result.ok() ? written.Code() : result.Code(), written.Message(), written.SystemError());
    }
    return result;
}
