#pragma once
// TMemoryDownload: a logger's memory into RAW text, built on a command set. It
// reads the recorded range of one memory (one sector), copes with a ring that has
// wrapped, appends what was recorded since an earlier download, and reads the
// whole memory for the complete memory transfer. Progress goes to the command
// set's progress object, within the span it had when the operation started.
//
// The logger records into a ring from address 160 (after the header) to MaxRAM.
// The start pointer is where the oldest record begins, the stop pointer where the
// next one goes; a stop pointer of exactly 160 means the ring is full up to MaxRAM.
// When start >= stop the recording has wrapped: the data runs from the start
// pointer to MaxRAM and on from 160 to the stop pointer, and the block at the
// start pointer must begin with a start-of-recording stamp (bytes >= 0x80).
//
//   TMemoryDownload download(logger);
//   TRawFileStrings raw;
//   if (download.DownloadLogger(raw, header) == crOK) ...

#include <string>

#include "logger/link/LoggerHWInterface.h"
#include "util/Result.h"

class TMemoryDownload {
public:
    explicit TMemoryDownload(TLoggerHWInterface& logger);
    TMemoryDownload(const TMemoryDownload&) = delete;
    TMemoryDownload& operator=(const TMemoryDownload&) = delete;

    // Refreshes the readings (UpdateHeaderReadings, first half of the span
    // StartPosition..StopPosition), reads the 160-byte header (second half),
    // appends its hex line to RawFileStrings and returns the recorded range:
    // BeginningAddr = start pointer, EndAddr = stop pointer (MemLimit when it is
    // 160), MemLimit = MaxRAM.
    int GetPrimaryHeaderForRawDownload(int& BeginningAddr, int& EndAddr, int StopPosition,
                                       int StartPosition, TRawFileStrings& RawFileStrings,
                                       int& MemLimit);
    // One memory (one sector) into RAW text, given its header. RawFileStrings is
    // replaced: header line, 64-byte data lines, "F" padding, closing all-"F"
    // line. Wrapped memories are read only once the start-of-recording block has
    // its first 5 bytes >= 0x80 (at most 10 checks, the header re-read between
    // them; else crTimedOut). A failure other than a cancel leaves a partial
    // download (WritePartialDownload) and returns the failure code; a cancel
    // returns crCancelled with only what was complete before it.
    int DownloadLogger(TRawFileStrings& RawFileStrings, const TLoggerHeader& LoggerHeader);
    // Appends what the logger recorded since PreviousRawFileStringList was
    // downloaded. crDataMisMatch when the memory no longer holds the previous
    // last bytes, crMemoryReset when the memory is smaller than before; the
    // caller then downloads from the start. RawFileStrings is replaced.
    int BackloadLogger(TRawFileStrings& RawFileStrings,
                       const TRawFileStrings& PreviousRawFileStringList,
                       const TLoggerHeader& LoggerHeader);
    // The reader behind the complete memory transfer: reads [BeginningAddr,
    // EndAddr) (wrapped: [BeginningAddr, MemLimit) then [160, EndAddr) after the
    // start-of-recording check) into data lines appended to RawFileStrings, and
    // saves the text to FileName (when not empty). Failures ask the command set's
    // ComErrorQuestions whether to retry, and are reported through it. The
    // result's code is that of the read; a failed save gives -1 (crUnknown) after
    // a good read, and its message names the file and the system's reason ("No
    // space left on device") whatever the code; an exception gives -1 with its text.
    TResult DownloadKV4RAWFile(const std::string& FileName, int BeginningAddr, int EndAddr,
                               int MemLimit, TRawFileStrings& RawFileStrings, int StartPosition,
                               int StopPosition);
    // Bytes read by the last DownloadKV4RAWFile (the data lines hold this many).
    int LastDownloadSize() const { return FLastDownloadSize; }

private:
    // Reads the start-of-recording block of a wrapped memory, re-reading the
    // header (into RawFileStrings) until the marker is valid; FirstBlock gets the
    // block.
    int CheckStartOfRecording(int& BeginningAddr, int& EndAddr, int& MemLimit,
                              TRawFileStrings& RawFileStrings, TBytes& FirstBlock,
                              int StartPosition, int StopPosition);
    // Reads [StartAddr, StopAddr) appending to Data; LastAddressRead follows the
    // last good block.
    int ReadRange(int StartAddr, int StopAddr, TBytes& Data, int& LastAddressRead,
                  double SpanStart, double SpanStop);

    TLoggerHWInterface& FLogger;
    TLoggerFraming& FFraming;
    TCommunicationProgress& FProgress;
    int FLastDownloadSize = 0;
};
