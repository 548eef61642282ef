/*
 * Runs the RAW processor with a project's options and files the resulting texts. ProcessRawData
 * works on texts alone, and ProcessRAWFile puts the disk work around it: it reads the RAW file,
 * collects errors and warnings, and writes the output through one file transaction. A processor
 * failure is reported but does not stop the filing, while an exception from reading or writing
 * ends it with false.
 */
#include "processing/ProcessRawIntoProject.h"

#include <system_error>

#include "processing/TimeBaseZero.h"
#include "settings/ProjectOptions.h"
#include "sensors/SensorFormat.h"
#include "util/DateTimeUtils.h"
#include "util/FileTransaction.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"

const char* const RemovedBadMUXBanksWarning =
    "The data logger had problems reading both banks of the multiplexor.  Incorrect readings "
    "were replaced with the not for graphing value.  Please ensure that the data logger and "
    "multiplexor are functioning correctly.";

namespace {
// The processor takes each separator as a single character: further characters of the option are
// ignored, and an empty option becomes a NUL character.
char FirstChar(const std::string& s) { return s.empty() ? '\0' : s[0]; }
}  // namespace

TProcessedRaw ProcessRawData(std::string_view rawText, const TOrmSensorFormat& format,
                             const TUnits& units, int32_t rawFileAge,
                             const TProjectOptions& o, bool runningAsScanner,
                             const TEndYearPrompt& endYearPrompt) {
    TProcessedRaw r;
    // NotForGraphingValue goes in twice, first for the PRN readings and later for the CSV and the
    // bad-bank removal. Many neighbouring arguments are bools, so the compiler will not notice two
    // that are swapped.
    r.Ok = ProcessRAWFileAsStreams(
        rawText, r.Prn, r.Min, r.Max, r.Avg, r.Csv, format, units, rawFileAge,
        o.NotForGraphingValue, o.TotalStrobeDaily, runningAsScanner, o.SkipFirstLineIfMultiplexed,
        o.PromptForLastYear, o.CreateCSVFileForExcel, FirstChar(o.CSVDateSeparator),
        o.CSVDateFormat, FirstChar(o.CSVTimeSeparator), o.CSVTimeFormat, o.CSVDateStampInOneColumn,
        o.CSVTimeStampHasUTCOffset, o.NotForGraphingValue, o.RemoveBadMUXBanks,
        r.RemovedBadMUXBanks, r.ErrorString, endYearPrompt);
    // Built from the finished PRN text even when the processor failed. An error here clears Ok and
    // adds its message on a new line, but the other texts stay.
    if (o.StartReadingsAtTimeZero) {
        try {
            r.Tbz = TimeBaseZeroText(r.Prn);
        } catch (const std::exception& e) {
            r.Ok = false;
            if (!r.ErrorString.empty()) r.ErrorString += "\r\n";
            r.ErrorString += e.what();
        }
    }
    return r;
}

std::string TimeBaseZeroText(const std::string& prnText) {
    if (prnText.empty()) return "";
    return JoinLines(MakeTimeBaseZeroLines(SplitLines(prnText)));
}

bool ProcessRAWFile(const std::string& RAWFileName, const std::string& PRNFileName,
                    const std::filesystem::path& projectFolder, const TOrmSensorFormat& format,
                    const TUnits& units, const TProjectOptions& options,
                    TProcessRawFileResult& result, int32_t rawFileAge, bool runningAsScanner,
                    const TEndYearPrompt& endYearPrompt) {
    namespace fs = std::filesystem;
    // Clears whatever a reused result still holds from an earlier file.
    result = TProcessRawFileResult();
    std::error_code ec;
    // With the error code, a path that cannot be examined counts as missing instead of throwing,
    // which matters because this test stands outside the try block.
    if (!fs::is_regular_file(RAWFileName, ec)) {
        result.Errors.push_back(RAWFileName + " does not exist");
        return false;
    }
    try {
        std::string raw = ReadFileText(RAWFileName);
        if (rawFileAge < 0) rawFileAge = FileAgeStamp(RAWFileName);
        result.Data = ProcessRawData(raw, format, units, rawFileAge, options, runningAsScanner,
                                     endYearPrompt);
        const TProcessedRaw& d = result.Data;
        if (!d.Ok && !d.ErrorString.empty()) result.Errors.push_back(d.ErrorString);
        if (d.RemovedBadMUXBanks && options.WarnAboutRemovingBadMUXBanks)
            result.Warnings.push_back(RemovedBadMUXBanksWarning);

        // The files of one processing are committed together: a failure leaves
        // the earlier ones as they were, never a PRN and a CSV of different runs.
        TFileTransaction files;
        auto write = [&](const fs::path& path, const std::string& text) { files.Write(path, text); };
        // The side files share the PRN file's bare name: "site1.prn" gives "site1.csv",
        // "site1.min" and so on.
        const std::string s = ExtractFileNameNoExt(PRNFileName);
        result.PrnFile = PRNFileName;
        write(result.PrnFile, d.Prn);
        // An empty CSV, MIN, MAX or AVG text makes no file and leaves its path in the result
        // empty. The PRN text, and the TBZ text when wanted, are written even when empty.
        if (!d.Csv.empty()) {
            fs::create_directories(projectFolder / "CSV");
            result.CsvFile = projectFolder / "CSV" / (s + ".csv");
            write(result.CsvFile, d.Csv);
        }
        if (!d.Min.empty()) write(result.MinFile = projectFolder / "MIN" / (s + ".min"), d.Min);
        if (!d.Max.empty()) write(result.MaxFile = projectFolder / "MAX" / (s + ".max"), d.Max);
        if (!d.Avg.empty()) write(result.AvgFile = projectFolder / "AVG" / (s + ".avg"), d.Avg);
        if (options.StartReadingsAtTimeZero) {
            fs::create_directories(projectFolder / "TBZ");
            result.TbzFile = projectFolder / "TBZ" / (s + ".tbz");
            write(result.TbzFile, d.Tbz);
        }
        const std::vector<fs::path> targets = files.Targets();
        files.Commit();
        // Set only after Commit has returned. When something throws earlier, PrnFile and other
        // paths may already be filled, so Written is what tells which files were filed.
        result.Written = targets;
        result.GraphFileType = options.StartReadingsAtTimeZero ? "TBZ" : "PRN";
        return true;
    } catch (const std::exception& e) {
        result.Errors.push_back(e.what());
        return false;
    }
}
