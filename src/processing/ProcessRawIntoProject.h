#pragma once
// Processing a RAW download with a project's options, and filing the results into
// the project's folders: the PRN file where the caller says, the CSV copy in the
// project's CSV folder, MIN, MAX and AVG in theirs and, when readings start at time
// zero, the TBZ file in the TBZ folder.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "processing/ProcessRawUnit.h"

struct TProjectOptions;
class TOrmSensorFormat;
class TUnits;

// The texts one RAW file gives, with the processor's verdict.
struct TProcessedRaw {
    bool Ok = false;
    std::string ErrorString;
    bool RemovedBadMUXBanks = false;
    std::string Prn, Min, Max, Avg, Csv, Tbz;
};

// Runs the processor with the options of a project; builds the TBZ text when the
// project starts readings at time zero. `rawFileAge` is a packed file date stamp.
TProcessedRaw ProcessRawData(std::string_view rawText, const TOrmSensorFormat& format,
                             const TUnits& units, int32_t rawFileAge,
                             const TProjectOptions& options, bool runningAsScanner = false,
                             const TEndYearPrompt& endYearPrompt = {});

// The time-base-zero text of a PRN text (empty for an empty PRN text).
std::string TimeBaseZeroText(const std::string& prnText);

extern const char* const RemovedBadMUXBanksWarning;

// What processing a RAW file on disk did, for the caller to show.
struct TProcessRawFileResult {
    TProcessedRaw Data;
    std::vector<std::string> Errors;    // the processor's error text, file errors
    std::vector<std::string> Warnings;  // removed multiplexer banks
    std::vector<std::filesystem::path> Written;
    std::filesystem::path PrnFile, CsvFile, MinFile, MaxFile, AvgFile, TbzFile;
    // "TBZ" when readings start at time zero, else "PRN".
    std::string GraphFileType;
};

// Processes RAWFileName into the project at `projectFolder`: the PRN file is
// PRNFileName; CSV, MIN, MAX, AVG and TBZ files are named after it in the
// project's folders (the CSV and TBZ folders are created when missing, the others
// belong to the project and a missing one is an error that ends the filing).
// `rawFileAge` < 0 takes the RAW file's modification time. The files are
// committed together: when one cannot be written, none replaces an earlier one.
// False when the RAW file does not exist or a file could not be written; a
// processor failure still files what was produced and returns true with the
// error in Errors.
bool ProcessRAWFile(const std::string& RAWFileName, const std::string& PRNFileName,
                    const std::filesystem::path& projectFolder, const TOrmSensorFormat& format,
                    const TUnits& units, const TProjectOptions& options,
                    TProcessRawFileResult& result, int32_t rawFileAge = -1,
                    bool runningAsScanner = false, const TEndYearPrompt& endYearPrompt = {});
