#pragma once
// A visit to a logger site without a window, run as its steps: status and clock
// (VisitStatusStep), notepad (VisitNotepadStep), the sensor format for this logger
// (VisitFormatStep), the current readings of both multiplexer banks
// (VisitReadingsStep), the new part of the memory, sector by sector, appended to
// the previous download when the project asks for it (VisitDataStep), processed
// into data files and kept with the site file (VisitSavingStep). Also the
// data-only download, the one-site-per-sector transfer (VisitPartialTransferStep)
// and the complete memory transfers (VisitMemoryTransferStep).
//
// The controller holds references to what the front end owns (logger interface,
// application state, project, site download, sensor format, units, prompts and
// messages) and keeps no copies; what the front end sets around the visits and
// reads after them is its TSiteVisitShared part.
//
//   TSiteVisitController visit(context);
//   connection.ConnectIfNeeded();
//   bool ok = visit.DownloadSiteFromLogger(0, 100);
//   connection.DisconnectIfNeeded();
//
// Runs on the worker thread that owns the logger's port. A cancel
// (logger.CommunicationProgress().Cancel()) ends an operation quietly.

#include <string>
#include <vector>

#include "visit/SiteVisitContext.h"
#include "visit/VisitStep.h"

class TSiteVisitController : public TSiteVisitShared {
public:
    explicit TSiteVisitController(const TSiteVisitContext& context);

    const TSiteVisitContext& Context() const { return FCtx; }
    void SetView(TSiteVisitView* view) { FView = view ? view : &FNoView; }
    void SetConnection(TVisitConnection* connection) {
        FConnection = connection ? connection : &FNoConnection;
    }

    // ---- the visit ---------------------------------------------------------
    // Readings refresh, clock and header into the site's status header, status
    // shown. False on a failure (reported) or a cancel (silent).
    bool UpdateConfig(int StartPosition, int StopPosition);
    // The whole visit; the link must be open. True when status, format,
    // readings and data all succeeded.
    bool DownloadSiteFromLogger(int StartPosition, int StopPosition);
    // The data part: crOK, crCancelled, or the failure's code (-1 when nothing was
    // downloaded without a more specific code). The site's Raw member holds the
    // joined RAW text after every sector.
    int UpdateData(int StartPosition, int StopPosition, const TLoggerHeader& EncodedHeader,
                   bool WarnAboutFileNameCollision = false);
    // "Retrieve data from logger": the data only, written as the member files of
    // a RAW name the user confirms.
    bool RetrieveDataFromLogger();
    // One site download per memory sector 1 ... maxSectors (0: the logger's
    // TotalSectors).
    void AllSectorsPartialMemoryTransfer(int maxSectors);

    // Steps of the visit, usable on their own.
    // The automatic sensor format of a logger with this header; false when no
    // format could be loaded (reported).
    bool AutoFormat(const TLoggerHeader& header, int StartPosition, int StopPosition);
    // The scanner's current readings after a status read: the automatic format
    // into the site, then, for a logger with more than one reading per wake-up,
    // header reads until both banks were seen, kept as the site's monitor
    // headers. False after a reported failure, a cancel, or a No to the question
    // about the missing bank.
    bool UpdateCurrentReadings();
    // Reads the notepad (512 bytes) of the logger with this header.
    bool UpdateNotepad(const TLoggerHeader& header, int StartPosition, int StopPosition,
                       std::string& text);
    // Processes the site's Raw member with the current format into its members.
    bool ProcessSiteRaw();
    // Saves the site under its default name (or the prompt's choice when taken);
    // the file saved, or "" when nothing was saved.
    std::string SaveSite();

    // The sectors of a download, in order: first ... current, or first ... total-1
    // then 1 ... current when the memory has wrapped.
    static std::vector<int> SectorOrder(int first, int current, int totalSectors);

    // ---- complete memory transfers ----------------------------------------
    // The whole memory (0 ... MaxRAM-1) as a dump file; the name is proposed in the
    // project's CMT folder. True when the file was written complete.
    bool DoCompleteMemoryTransfer(TCMTMemorySize MemorySize);
    // Sectors 1 ... N each into base_Sector_n.cmt, all packed into
    // base_All_Sectors.zip.
    bool DoCompleteMemoryTransferAllSectors(TCMTMemorySize MemorySize);
    // "64k complete memory transfer No Header": the dump into a RAW file.
    bool DoRecoveryMemoryTransfer();

private:
    // What each step is handed: this controller's context, shared part, view,
    // link and the visit's pending notepad file.
    TVisitStepParts Parts();

    TSiteVisitContext FCtx;
    TSiteVisitView FNoView;
    TSiteVisitView* FView = &FNoView;
    TVisitConnection FNoConnection;
    TVisitConnection* FConnection = &FNoConnection;
    std::string FPendingNotepadFile;  // the notepad file of the visit, not yet written
};
