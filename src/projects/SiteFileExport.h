#pragma once
// Writing the embedded files of a site download out as separate files of the
// project, and the rules of saving a site file from the window.

#include <filesystem>
#include <functional>
#include <string>

#include "projects/ProjectFolders.h"
#include "projects/SiteDownloadUnit.h"

class TFileTransaction;

namespace fs = std::filesystem;

struct TSiteFileExportOptions {
    bool SavePDFFile = false;              // project option
    bool StartReadingsAtTimeZero = false;  // project option
    // Renders the main chart into a PDF at `path` (the window layer provides it;
    // without it no PDF is written).
    std::function<void(const fs::path& path)> WriteChartPdf;
    // Builds the time-base-zero text from PRN text; without it the processing
    // layer's conversion is used.
    std::function<std::string(const std::string& prnText)> BuildTimeBaseZero;
};

// Writes Raw, Prn (always), Csv, the chart PDF, Min, Max, Avg and Tbz into the
// project's RAW, TXT, CSV, PDF, MIN, MAX, AVG and TBZ folders as
// <short name>.<ext>, each written file's path becoming the member's Name. In the
// single-logger edition only Prn and Csv are written, into "My Logger Data".
// Folders are created when missing. The RAW file, the only copy of the logger's
// memory, is written first and on its own, and stays whatever fails after it;
// the other files are committed together, so a failure among them leaves none
// of them (and names the RAW file kept). Returns false with `error` set when a
// file cannot be written.
bool SaveFilesFromSiteFile(TSiteDownload& siteDownload, const std::string& shortFileName,
                           const TProjectEnvironment& env, const fs::path& projectFolder,
                           const TSiteFileExportOptions& options, std::string* error = nullptr);
// The same with the files after the RAW file prepared in `files` for the caller
// to commit with files of its own (the site file); on failure `files` is
// discarded.
bool SaveFilesFromSiteFile(TSiteDownload& siteDownload, const std::string& shortFileName,
                           const TProjectEnvironment& env, const fs::path& projectFolder,
                           const TSiteFileExportOptions& options, TFileTransaction& files,
                           std::string* error = nullptr);

// Save dialog settings of "Save site download".
struct TSiteSaveDialog {
    std::string Title = "Save a site file";
    std::string Filter = " Logger Site File (*.lsf) | *.lsf";
    std::string DefaultExt = "lsf";
    fs::path InitialFolder;
};
TSiteSaveDialog SiteSaveDialog(const TProjectEnvironment& env, const fs::path& projectFolder);

// "The file <name> already exists.  Do you want to overwrite the existing file?"
std::string SiteOverwriteQuestion(const std::string& fileName);

// Caption after saving or loading: "<title> - <project> - <short name>".
std::string SiteCaption(const std::string& appTitle, const std::string& project,
                        const std::string& siteFileName);

// "Save site download" after the dialog: when the file exists, `confirmOverwrite`
// is asked (No stops and returns false); then the site file is written. The old
// file is replaced by a rename, so a failed save leaves it whole. Throws
// std::runtime_error when the file cannot be written.
bool SaveSiteDownloadAs(TSiteDownload& siteDownload, const std::string& fileName,
                        const std::function<bool(const std::string& question)>& confirmOverwrite);
