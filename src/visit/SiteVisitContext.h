#pragma once
// What every step of a site visit is given. The front end owns the logger
// interface, application state, project, site download, sensor format, units,
// prompts and messages; the context only refers to them. Window-only effects go
// to a TSiteVisitView whose members all do nothing by default, so orvane-cli
// passes a plain TSiteVisitView; the link around operations that open it
// themselves goes through a TVisitConnection.

#include <filesystem>
#include <functional>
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

// What the front end sets around the visits and reads after them; the steps
// share it.
struct TSiteVisitShared {
    // The retry question after a failed logger step. Default: never in scanner
    // mode or with SuppressAllMessages; otherwise the prompt's retry question.
    std::function<bool(const std::string& text)> ShouldRetryOnComError;
    // The error log (the backload fallbacks); each line names the site and the
    // project. Default: kept in ErrorLog only.
    std::function<void(const std::string& line)> OnErrorLog;
    std::vector<std::string> ErrorLog;
    // The clock used for names and stamps (tests fix it).
    std::function<TDateTime()> Now;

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
    // The file the last data-only download or memory transfer wrote (the RAW
    // file, the dump archive), "" when none.
    std::string LastTransferFile;
    // A file of the last visit's save could not be written (reported).
    bool LastSaveFailed = false;
};
