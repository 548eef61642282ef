/*
 * Opens a file by carrying out the action chosen from its extension. OpenVestrelFile dispatches
 * first, refuses anything that is not a regular file, then stores the bytes in the matching member
 * of the site download or hands RAW and CMT files to ProcessRaw. Sensor and format files are
 * parsed before they are stored, so one that fails to parse replaces nothing. A format file opened
 * earlier is remembered in the application state and shapes later RAW processing. Failures,
 * including exceptions thrown while the action runs, come back as Error text with Ok still false.
 */
#include "app/FileOpening.h"

#include <exception>

#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "processing/ProcessRawIntoProject.h"
#include "projects/ProjectFolders.h"
#include "projects/SiteDownloadUnit.h"
#include "sensors/SensorFormat.h"
#include "sensors/SensorsUnit.h"
#include "sensors/UnitsUnit.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"

namespace fs = std::filesystem;

namespace {

// The bytes are read before anything is assigned, so a read that throws leaves the member's former
// data and name together.
void Keep(TSiteDownloadFile& member, const std::string& fileName) {
    member.Data = ReadFileBytes(fileName);
    member.Name = fileName;
}

// RAW and CMT files: processed into the project's TXT folder, named after the
// file or as the save question answers.
void ProcessRaw(const std::string& fileName, TFileOpenContext& c, TFileOpenResult& r) {
    if (c.ProjectFolder.empty()) {
        r.Error = "there is no active project to process " + fileName + " into";
        return;
    }
    const fs::path textFolder = ProjectSubFolder(c.ProjectFolder, "TXT");
    // Joining with "" adds the trailing separator that ProcessedPrnFileName needs, as it only
    // concatenates: folder TXT and "run1.raw" give "TXT/run1.prn".
    std::string prn = ProcessedPrnFileName((textFolder / "").string(), fileName);
    if (c.Options.PromptForPrnFileNameWhenProcessing) {
        TFileNameRequest request{"Save processed data", "Processed Data File (*.prn) |*.prn|", textFolder.string(),
                                 fs::path(fileName).stem().string()};
        const auto chosen = c.Prompt.AskSaveFileName(request);
        if (!chosen) {
            r.Declined = true;
            return;
        }
        prn = *chosen;
        // A typed "run1" becomes "run1.prn", while "run1.txt" keeps its own extension.
        if (fs::path(prn).extension().empty()) prn += ".prn";
    } else if (c.Options.WarnAboutPrnFileNameConflicts && fs::exists(prn)) {
        // Asked only for the derived name; a name chosen through the save question does not come
        // this way.
        if (!c.Prompt.AskYesNo({qkReplaceFile, PrnReplaceQuestion(prn), false})) {
            r.Declined = true;
            return;
        }
    }
    // The format the project shows (a format file opened last), else the plain one.
    TOrmSensorFormat format;
    // If the remembered file has since gone, the default-constructed format is used rather than
    // failing.
    if (!c.State.ActiveFormatFile.empty() && fs::is_regular_file(c.State.ActiveFormatFile))
        format.LoadFromIniFile(TIniFile(c.State.ActiveFormatFile));
    TUnits units;
    if (!c.UnitsFile.empty() && fs::is_regular_file(c.UnitsFile)) units.LoadFromXMLFile(c.UnitsFile);
    TProcessRawFileResult processed;
    const bool written = ProcessRAWFile(fileName, prn, c.ProjectFolder, format, units, c.Options, processed, -1,
                                        c.State.RunningAsScanner());
    // Copied before the error check so that warnings reach the caller even when processing fails.
    r.Warnings = processed.Warnings;
    // Reported errors count as failure even if files were written. Several are joined on one line,
    // as in "first; second", and a failure without any text gets a general one.
    if (!written || !processed.Errors.empty()) {
        for (const std::string& e : processed.Errors) r.Error += (r.Error.empty() ? "" : "; ") + e;
        if (r.Error.empty()) r.Error = "the processed files could not be written";
        return;
    }
    r.Shown = processed.PrnFile.string();
    r.GraphFileType = processed.GraphFileType;
    r.Ok = true;
}

}  // namespace

TFileOpenResult OpenVestrelFile(const std::string& fileName, TFileOpenContext& c) {
    TFileOpenResult r;
    // Dispatched before the file is checked, so the result names the extension and action even
    // when the file does not exist.
    r.Dispatch = DispatchVestrelFile(fileName, c.ViewerEdition);
    std::error_code ec;
    // A folder is refused here too, and the error_code overload keeps a failed check from throwing
    // outside the try block.
    if (!fs::is_regular_file(fileName, ec)) {
        r.Error = "no file " + fileName;
        return r;
    }
    TSiteDownload& site = c.Site;
    TApplicationState& state = c.State;
    try {
        switch (r.Dispatch.Action) {
        case faNothing: break;
        case faChartDataFile: {
            const std::string& type = r.Dispatch.GraphFileType;
            // PRN is the fallback branch, so a chart type added to the dispatch table without a
            // branch here would be stored as the PRN file.
            Keep(type == "MIN"   ? site.Files.Min
                 : type == "MAX" ? site.Files.Max
                 : type == "AVG" ? site.Files.Avg
                 : type == "TBZ" ? site.Files.Tbz
                 : type == "CSV" ? site.Files.Csv
                                 : site.Files.Prn,
                 fileName);
            r.GraphFileType = type;
            r.Shown = fileName;
            break;
        }
        // Only the target is worked out; Shown stays empty and the caller does the unpacking.
        case faUnpackProject: r.UnpackTarget = PackedProjectTargetOf(fileName, c.UnpackRoot); break;
        case faLoadSiteFile:
            state.ClockDataFromSavedFile = true;
            if (!site.LoadFile(fileName)) {
                r.Error = "the site file " + fileName + " could not be read";
                return r;
            }
            r.Shown = fileName;
            break;
        case faLoadChartFile:
            Keep(site.Files.Dcf, fileName);
            r.GraphFileType = "DCF";
            r.Shown = fileName;
            break;
        case faProcessRaw:
            ProcessRaw(fileName, c, r);
            // ProcessRaw has already set Ok, Declined or Error. Returning here matters, because
            // the common ending would mark a declined or failed run as Ok.
            if (r.Ok) state.CurrentSelectedFile = r.Shown;
            return r;
        case faLoadSensor: {
            TOrmSensor sensor;
            // Parsed into a local sensor first, so a file without one does not displace the sensor
            // file already held.
            if (!sensor.LoadFromIni(TIniFile(fileName), "")) {
                r.Error = fileName + ": no sensor in the file";
                return r;
            }
            Keep(site.Files.Sen, fileName);
            r.SensorName = sensor.Name;
            r.Shown = fileName;
            break;
        }
        case faLoadSensorFormat: {
            TOrmSensorFormat format;
            format.LoadFromIniFile(TIniFile(fileName));  // a malformed file throws with its reason
            Keep(site.Files.Fmt, fileName);
            // Set only after the file has parsed. The parsed format itself is dropped; ProcessRaw
            // loads it again from this path.
            state.ActiveFormatFile = fileName;
            r.Shown = fileName;
            break;
        }
        case faLoadProgramming:
            Keep(site.Files.Dat, fileName);
            r.Shown = fileName;
            break;
        case faQueueCommandList: break;
        }
    } catch (const std::exception& e) {
        r.Error = fileName + ": " + e.what();
        return r;
    }
    // Unknown types, packed projects and command lists leave Shown empty, so they are Ok without
    // changing the current selection.
    if (!r.Shown.empty()) state.CurrentSelectedFile = r.Shown;
    r.Ok = true;
    return r;
}
