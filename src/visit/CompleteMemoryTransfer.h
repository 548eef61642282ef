#pragma once
// The complete memory transfer: a whole memory (or one flash sector) copied from
// address 0 to MaxRAM regardless of its pointers, as a dump text of 64 bytes per
// line (two upper-case hex digits per byte, line 0 = memory bytes 0-63, no
// separate header line and no closing line).
//
// The dialogs around it (file name, progress window, final messages) belong to
// the site-visit controller; this is the transfer itself.

#include <string>

#include "logger/link/LoggerHWInterface.h"

struct TCompleteMemoryTransferOptions {
    // Transfer the sector chosen for partial download instead of the memory as it stands.
    bool DoPartialMemoryDownload = false;
    int SectorForPartialMemoryDownload = 1;
};

// Reads the memory into `CmtText` (the dump) and `SiteRawText` (the dump followed
// by two lines of 128 "F", for the current site's RAW data), and writes the dump
// to FileName (also after a failure or a cancel, with what was gathered). With
// msAutomatic the header is read first and the second dump line loses its first
// NumberOfDateMarkers bytes. Retry questions go through the interface's
// ComErrorQuestions. The result's code is crOK, crCancelled, ... as the
// transfer ended; a dump that could not be saved gives crUnknown after a good
// transfer, and its message names the file and the system's reason ("No space
// left on device", "File too large") whatever the code.
TResult CompleteMemoryTransfer(TLoggerHWInterface& Logger, const std::string& FileName, int MemorySize,
                           int StopPosition, int StartPosition,
                           const TCompleteMemoryTransferOptions& Options, TRawFileStrings& CmtText,
                           TRawFileStrings& SiteRawText);

// Number of sectors of the all-sectors transfer: 31 for ms2048kB, 63 for
// ms4096kB, TotalSectors - 1 for msAutomatic.
int SectorsToTransfer(int MemorySize, int TotalSectors);
