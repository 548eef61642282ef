#pragma once
// The application-wide state that the main window of a desktop program would
// hold: the open project and site download, the command queue and history, the
// scanner and calling flags. The window and the command-line front end each own
// one and hand it to the operations that read or change it. The edition is not
// kept here: it is decided at start-up (app/Edition.h) and handed to what needs
// it; whether the window is active is the window's own business.

#include <atomic>
#include <string>

#include "interaction/CommandHistory.h"
#include "interaction/CommandQueue.h"

class TVestrelProject;
class TSiteDownload;

class TApplicationState {
public:
    // Owned by the front end; null until it creates them.
    TVestrelProject* CurrentProject = nullptr;
    TSiteDownload* CurrentSiteDownload = nullptr;

    TCommandQueue CommandStringList;
    TCommandHistory CommandHistory;

    std::string ActiveProject;
    std::string ActiveProjectPath;
    std::string DefaultUnitsFile;
    std::string CustomUnitsFile;
    std::string ActiveFormatFile;
    std::string SamplePath;
    std::string CurrentSelectedFile;
    std::string ProjectNameStr;  // "Project: " + name
    // The chart picture the command line asks for: "JPG" or "BMP", its size in
    // pixels and the file; the chart page's ExportImage action draws it.
    std::string ImageExportType, ImageExportFile;
    int ImageExportWidth = 0, ImageExportHeight = 0;

    bool FinishedInit = false;

    // Command queue and calling state.
    bool ProcessingCommand = false;
    bool CallingAllSites = false;
    // Set by the "Cancel all calls" button (any thread) while the calls run.
    std::atomic<bool> CancelAllCalls{false};
    bool SiteDownloadTerminated = false;
    bool UnpackingProject = false;

    // Connection state.
    bool RemoteConnectionActive = false;
    bool UserConnected = false;

    // Partial memory download (the sector to start at) and whether the clock
    // data shown came from a saved file rather than a logger.
    bool DoPartialMemoryDownload = false;
    int PartialMemoryDownloadSector = 1;
    bool ClockDataFromSavedFile = false;

    // Scanner station.
    std::string CurrentScannerName = "UNSET";
    std::string CurrentScannerProject;
    std::string CurrentUpdateWebsiteScript;
    std::string CurrentScanErrorWinScpScript;
    std::string ScannerClientScript;
    std::string CurrentScannerSiteFileName;
    // What the site-called indicator shows (the site name of the scanner log).
    std::string SiteCalledText;

    bool RunningAsScanner() const { return FRunningAsScanner; }
    // Scanner mode is entered by the first scan and left only by a fresh start;
    // the window repaints its chart background when this changes.
    void SetRunningAsScanner(bool value) { FRunningAsScanner = value; }

    // Ends the scanner's current command and drops the queued ones.
    void EmptyScannerQueue() {
        CommandStringList.Clear();
        ProcessingCommand = false;
    }

    // The one-time reset of the first activation: leave scanner mode, scanner
    // name "UNSET", no partial download (sector 1), no scanner site file.
    void ResetForFirstActivation();

private:
    bool FRunningAsScanner = false;
};

// A private temporary folder for this user, with a trailing separator: a folder
// "orvane-<uid>" under the system temporary folder ($TMPDIR or /tmp), created
// with owner-only access. When that name is taken by someone else (or is not a
// plain folder) a fresh private folder is made instead. Throws std::runtime_error
// when no folder can be made.
std::string TempDir();
