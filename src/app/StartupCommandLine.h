#pragma once
// The start-up decisions that need no window (the edition is app/Edition.h): what
// the command line asks for (files to open with their series prefixes, the project
// list loader, or an unattended chart image).

#include <functional>
#include <string>
#include <vector>

// The splash version: the file version cut before its last dot ("4.3.12.7" ->
// "4.3.12").
std::string SplashVersionText(const std::string& fileVersion);

struct TCommandLineLoad {
    std::string FileName;
    std::string Prefix;          // series prefix: empty, or FilePrefixOf(file)
    int HistoryCode = 0;         // the k of "-k-LoadVestrelFile(...)"
    bool ClearChartFirst = false;
};

enum TCommandLineMode { cmNone, cmLoadFiles, cmLoadProjects, cmImageExport };

struct TImageExportRequest {
    std::string ImageType;  // "JPG" or "BMP" (upper case)
    int Width = 0;
    int Height = 0;
    std::string OutputFile;
};

struct TCommandLinePlan {
    TCommandLineMode Mode = cmNone;
    std::vector<TCommandLineLoad> Loads;
    std::string ProjectsFolder;   // cmLoadProjects: the folder to offer (with "/"), or empty
    TImageExportRequest Image;    // cmImageExport, when Error is empty
    std::string Error;            // a usage text to show; the program keeps running
};

// `args` are the arguments after the program name. `isChartFile` is the
// chart-file test of an existing file (FileIsGraph by default).
TCommandLinePlan PlanCommandLine(const std::vector<std::string>& args,
                                 const std::function<bool(const std::string&)>& isChartFile = {});

extern const char* const NotEnoughParametersText;
extern const char* const UnrecognizedImageTypeUsageText;
