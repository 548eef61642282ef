#pragma once
// A visit to a logger site without a window: status and clock, notepad, the
// sensor format for this logger, the current readings of both multiplexer banks,
// the new part of the memory (sector by sector, appended to the previous download
// when the project asks for it) processed into data files, and the site file that
// keeps it all. Also the data-only download, the one-site-per-sector transfer and
// the complete memory transfers (SiteVisitMemoryTransfer.cpp).
//
// The controller holds references to what the front end owns (logger interface,
// application state, project, site download, sensor format, units, prompts and
// messages) and keeps no copies. Window-only effects go to a TSiteVisitView whose
// members all do nothing by default, so orvane-cli passes a plain TSiteVisitView.
//
//   TSiteVisitController visit(context);
//   connection.ConnectIfNeeded();
//   bool ok = visit.DownloadSiteFromLogger(0, 100);
//   connection.DisconnectIfNeeded();
//
// Runs on the worker thread that owns the logger's port. A cancel
// (logger.CommunicationProgress().Cancel()) ends an operation quietly.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "logger/link/LoggerHWInterface.h"
#include "logger/records/LoggerClock.h"
#include "logger/records/LoggerHeader.h"
#include "projects/ProjectFolders.h"
#include "util/DateTimeUtils.h"

class TApplicationState;
class TVestrelProject;
class TSiteDownload;
class TOrmSensorFormat;
class TUnits;
class TPromptInterface;
class TMessageSink;
class TFileTransaction;

// Pages of the main window an operation may bring to the front.
enum TVisitPage { vpConfiguration, vpNotepad, vpSensors, vpData };
// The monitor page's logger-type choice.
enum TMonitorLoggerType { mtKB16, mtKB16Multiplexed, mtGV, mtGZ, mtKB16DelayMode };

// What a window does around a visit. Every member may stay as it is.
class TSiteVisitView {
public:
    virtual ~TSiteVisitView() = default;
    virtual void ClearMainWindow() {}
    virtual void ShowPage(TVisitPage) {}
    // The status page and programming page after a status read.
    virtual void ShowStatus(const TDecodedLoggerHeader&, const TKB16DateTime&) {}
    virtual void SetMonitorLoggerType(TMonitorLoggerType) {}
    virtual void RemoveSeriesControls() {}
    virtual void ClearMainChart() {}
    // Shows a header's current readings; false when they could not be shown.
    virtual bool DisplayAnalogReadings(const TLoggerHeader&, bool) { return true; }
    // The chart reloaded from the site's processed data.
    virtual void ReloadChart(const TSiteDownload&) {}
    virtual void SetCaption(const std::string&) {}
    virtual void SetSiteDescription(const std::string&) {}
    virtual void PlaySoundNotification(int) {}
    virtual void StopMonitoring() {}
    virtual void ShowProgress(const std::string& /*title*/) {}
    virtual void HideProgress() {}
    // The sector box of the partial-download panel.
    virtual void ShowPartialSector(int) {}
    // Name of the sensor-format file the window shows as active, "" for none.
    virtual std::string ActiveFormatFileName() { return {}; }
};

// The link around operations that open it themselves (the data-only download,
// the per-sector loops, the complete memory transfers). The front end passes its
// connection; the default treats the link as always open.
class TVisitConnection {
public:
    virtual ~TVisitConnection() = default;
    virtual bool ConnectIfNeeded() { return true; }
    virtual void DisconnectIfNeeded() {}
};

struct TSiteVisitContext {
    TLoggerHWInterface& Logger;
    TApplicationState& State;
    TVestrelProject& Project;
    std::filesystem::path ProjectFolder;  // the active project's folder
    TProjectEnvironment Env;              // edition, documents and temporary folders
    TSiteDownload& Site;                  // the current site download
    TOrmSensorFormat& Format;             // the current sensor format
    const TUnits& Units;
    TPromptInterface& Prompt;
    TMessageSink& Messages;
};

class TSiteVisitController {
public:
    explicit TSiteVisitController(const TSiteVisitContext& context);

    const TSiteVisitContext& Context() const { return FCtx; }
    void SetView(TSiteVisitView* view) { FView = view ? view : &FNoView; }
    void SetConnection(TVisitConnection* connection) {
        FConnection = connection ? connection : &FNoConnection;
    }

    // The retry question after a failed logger step. Default: never in scanner
    // mode or with SuppressAllMessages; otherwise the prompt's retry question.
    std::function<bool(const std::string& text)> ShouldRetryOnComError;
    // The error log (the backload fallbacks); each line names the site and the
    // project. Default: kept in ErrorLog only.
    std::function<void(const std::string& line)> OnErrorLog;
    std::vector<std::string> ErrorLog;
    // The clock used for names and stamps (tests fix it).
    std::function<TDateTime()> Now;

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
    bool DownloadSpeedButtonClick();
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

    // Waits of the visit (tests set them to 0): after the clock read, and before
    // the readings of the single-logger edition.
    int ClockSettleMs = 300;
    int SingleLoggerReadingsWaitMs = 1250;
    // The application title of the caption after a save.
    std::string AppTitle = "Orvane";

    // State kept between visits.
    TDateTime LastDataDownload = 0;
    bool FormatFromNotepad = false;  // the last automatic format came from the notepad
    std::string LastSavedSiteFile;  // the site file of the last visit, "" when none
    // A file of the last visit's save could not be written (reported).
    bool LastSaveFailed = false;

private:
    std::string SaveSite(const std::string& defaultName);
    struct TFileNamePrompt SiteNamePrompt();
    bool Retry(const std::string& text);
    bool Suppressed() const;
    // One complete memory transfer into `fileName`, the site's RAW member set from
    // it, and the message of its outcome. True when the file was written complete.
    bool TransferMemoryInto(const std::string& fileName, TCMTMemorySize MemorySize);
    // The current sensor format as the site's format member; false (reported) when
    // it cannot be stored.
    bool StoreFormatInSite();
    // Up to four more readings refreshes and header reads (the last into `last`)
    // until both multiplexer banks were seen; a bank still missing is reported,
    // or asked about unless messages are suppressed. False on a failure
    // (reported), a cancel or a No.
    bool ReadBothBanks(const TLoggerHeader& status, bool single, int StartPosition, int MidPosition,
                       int StopPosition, TLoggerHeader& last);
    void Progress(int StartPosition, int StopPosition, double percent);
    void Details(const std::string& text);
    int ReadHeaderWithRetry(TLoggerHeader& header, const std::string& question);
    int DownloadSectors(int StartPosition, int StopPosition, const TLoggerHeader& current,
                        const std::vector<int>& sectors, bool select,
                        const TRawFileStrings* previousRaw, bool& fallBack,
                        bool& downloaded);
    std::string NotepadFileName(const std::string& shortName);
    std::string SiteNameText() const;
    void LogError(const std::string& text);
    // The notepad read by this visit, prepared in `files` as FPendingNotepadFile
    // (nothing when there is none); throws std::runtime_error.
    void WritePendingNotepad(TFileTransaction& files);

    TSiteVisitContext FCtx;
    TSiteVisitView FNoView;
    TSiteVisitView* FView = &FNoView;
    TVisitConnection FNoConnection;
    TVisitConnection* FConnection = &FNoConnection;
    std::string FPendingNotepadFile;  // the notepad file of the visit, not yet written
};
