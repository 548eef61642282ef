// orvane-cli process RAW --out-dir DIR [...]: the RAW-to-PRN processor without a
// window. Never asks anything: the year of recordings without a year byte comes
// from --file-age or the RAW file's modification time.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>
#include <exception>
#include <filesystem>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliJson.h"
#include "CliInterrupt.h"
#include "processing/ProcessRawIntoProject.h"
#include "processing/RawFileReader.h"
#include "projects/ProjectFolders.h"
#include "settings/CommunicationSettings.h"
#include "settings/ProjectConfigIni.h"
#include "settings/ProjectOptions.h"
#include "sensors/FormatChoice.h"
#include "sensors/SensorFormat.h"
#include "sensors/UnitsUnit.h"
#include "util/DateTimeUtils.h"
#include "util/FileTransaction.h"
#include "util/FileUtils.h"

namespace fs = std::filesystem;

namespace {

// Reads the RAW text and the options, settles the sensor format and the unit library, processes
// everything in memory and then writes the results through one file transaction. Wrong arguments,
// unreadable files and exceptions end in status 2 through Fail. Processing that fails is
// different: what it produced is still written, and the status is 1. A Ctrl-C is looked for after
// the processing and between the writes, the last time just before the commit, so a cancelled run
// returns with the transaction uncommitted.
const char* const ProcessHelp =
    "Usage: orvane-cli process RAW --out-dir DIR [--name S] [--format FILE] [--units FILE]\n"
    "                          [--settings FILE] [--file-age YYYY-MM-DDTHH:MM:SS] [--json]\n"
    "\n"
    "Processes a RAW download into calibrated text files in DIR:\n"
    "  S.prn always; S.csv, S.min, S.max, S.avg and S.tbz when they are produced.\n"
    "  S is the RAW file's name without folder and extension unless --name is given.\n"
    "  Lines end CR LF.\n"
    "\n"
    "Options:\n"
    "  --out-dir DIR     folder for the output files (created when missing)\n"
    "  --name S          base name of the output files\n"
    "  --format FILE     sensor format: a .sff file (one with a \"[Sensor 1]\" line) or\n"
    "                    an older .FMT file. Without it, when --settings is given, the\n"
    "                    format a site visit chooses: FMT/DESCRIPTION.sff or .fmt in the\n"
    "                    settings' folder when the logger's description names one, else\n"
    "                    the settings' default for this logger type (GZ, GV, multiplexed\n"
    "                    when that file exists or the recording has exception banks,\n"
    "                    8-channel). When that file does not exist, or without\n"
    "                    --settings: a format that writes volts for every channel and\n"
    "                    counts for the strobe.\n"
    "  --units FILE      unit library; default Units.xml of the program folder\n"
    "                    ($ORVANE_HOME, else $XDG_DATA_HOME/Orvane, else\n"
    "                    ~/.local/share/Orvane).\n"
    "  --settings FILE   project settings file whose processing options are used\n"
    "                    (CSV copy, daily strobe totals, not-for-graphing text, bad\n"
    "                    multiplexer banks, readings from time zero, ...); without it\n"
    "                    every option has its default. The year prompt is never shown.\n"
    "  --file-age T      date the recording's year is taken from (recordings without a\n"
    "                    year byte); default the RAW file's modification time.\n"
    "  --json            print one JSON object on standard output:\n"
    "                    {\"Status\": \"processed\"|\"failed\", \"Files\": [paths written],\n"
    "                     \"Error\": the failure's line or \"\", \"Warnings\": [texts]}\n"
    "\n"
    "The output files are written together: a failure or a Ctrl-C leaves the files\n"
    "of an earlier run as they were and nothing half-written.\n"
    "Exit status: 0 processed; 1 processing failed (the error on standard error, what\n"
    "was produced is still written); 2 wrong arguments or a file that cannot be read\n"
    "or written; 130 cancelled.\n";

// An empty text means that the option was not given, and CliProcess picks the default where the
// value is used. Raw and OutDir are not empty once ParseArgs has succeeded.
struct TProcessArgs {
    std::string Raw, OutDir, Name, Format, Units, Settings, FileAge;
    bool Json = false;
};

// Why `file` cannot be read, in the system's words.
std::string ReadFailureReason(const std::string& file) {
    std::error_code ec;
    const fs::file_status st = fs::status(file, ec);
    if (ec) return ec.message();
    // A directory can pass the access test below, so it is tested first to get its own message.
    if (fs::is_directory(st)) return std::generic_category().message(EISDIR);
    // errno is read straight after the failed call, before anything else can change it.
    if (::access(file.c_str(), R_OK) != 0) return std::generic_category().message(errno);
    // Reached when the file looks readable by now although reading it failed.
    return "it cannot be read";
}

// One-line message and status 2.
int Fail(const std::string& message) {
    // Returns the status as well, so that a caller can report and leave in one statement.
    std::fprintf(stderr, "orvane-cli process: %s\n", message.c_str());
    return 2;
}

bool ParseArgs(int argc, char** argv, TProcessArgs& a, std::string& error) {
    if (!TCliArgs()
             .Value("--out-dir", a.OutDir)
             .Value("--name", a.Name)
             .Value("--format", a.Format)
             .Value("--units", a.Units)
             .Value("--settings", a.Settings)
             .Value("--file-age", a.FileAge)
             .Flag("--json", a.Json)
             .Positional(a.Raw, "more than one RAW file given")
             .Parse(argc, argv, error))
        return false;
    // The parser does not insist on these two, so they are checked here. Only one message is kept,
    // and a missing RAW file is named first.
    if (a.Raw.empty()) error = "no RAW file given";
    else if (a.OutDir.empty()) error = "--out-dir is required";
    return error.empty();
}

bool LoadFormat(const std::string& file, TOrmSensorFormat& format, std::string& error) {
    std::string text;
    if (!TryReadFileText(file, text)) {
        error = "cannot read the sensor format " + file;
        return false;
    }
    std::string loadError;
    // The content decides which loader is used, not the extension: a file named .fmt that has a
    // "[Sensor 1]" line is loaded as a sensor format of the newer kind. The text read above serves
    // this test, and the loaders get the file name.
    bool ok = IsSensorFmtFileText(text) ? format.LoadSensorFmtFile(file, "", &loadError)
                                        : format.LoadKV4FmtFile(file, "", &loadError);
    if (!ok) error = "the sensor format " + file + " cannot be read: " + loadError;
    return ok;
}

// A format that writes volts and counts.
TOrmSensorFormat VoltsFormat() {
    TOrmSensorFormat format;
    // Starts at 1, so element 0 of Channel keeps what the constructor gave it. Coefficient 1 is
    // the only one changed, for the channels and for the strobe.
    for (size_t c = 1; c < format.Channel.size(); ++c) format.Channel[c].coef[1] = 1;
    format.Strobe.coef[1] = 1;
    return format;
}

// The format file a site visit would choose for the logger of the RAW text (a RAW
// file has no notepad): one named after the logger's description in the project's
// "FMT" folder, else the project's default for the kind of logger.
std::string ChosenFormatFile(const TProjectOptions& options, const fs::path& projectFolder,
                             const std::string& rawText) {
    // This parse is for the header alone. ProcessRawData is given the unparsed text again, so
    // nothing read here reaches the output.
    TRawFileData raw;
    try {
        ReadRawText(rawText, raw);
    } catch (const std::exception&) {
        // The processor reports the damage; an empty header gets the 8-channel default.
    }
    TFormatChoiceOptions choiceOptions;
    choiceOptions.DefaultFormatFile = options.DefaultFormatFile;
    choiceOptions.DefaultMultiplexedFormatFile = options.DefaultMultiplexedFormatFile;
    choiceOptions.DefaultGZFormatFile = options.DefaultGZFormatFile;
    choiceOptions.DefaultGVFormatFile = options.DefaultGVFormatFile;
    TOrmSensorFormat untouched;  // only a notepad would be read into it
    // The name returned may be empty or that of a file that does not exist; the caller has to test
    // for both.
    return ChooseFormatForLogger(untouched, choiceOptions, raw.DecodedHeader, projectFolder, false, nullptr)
        .FileName;
}

int Cancelled() {
    std::fprintf(stderr, "orvane-cli process: cancelled\n");
    return 130;
}

}  // namespace

int CliProcess(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(ProcessHelp, stdout);
        return 0;
    }
    TProcessArgs a;
    std::string error;
    if (!ParseArgs(argc, argv, a, error)) {
        return Fail(error + " (see orvane-cli process --help)");
    }
    // Called before any reading or processing starts, so that the later tests of Interrupted see a
    // Ctrl-C from here on.
    CatchInterrupts();
    try {
        std::string rawText;
        if (!TryReadFileText(a.Raw, rawText))
            return Fail("cannot read the RAW file " + a.Raw + ": " + ReadFailureReason(a.Raw));

        // With --file-age the file's own time is not asked for at all, so a RAW file whose time
        // cannot be read can still be processed.
        TDateTime age = 0;
        if (!a.FileAge.empty()) {
            if (!TryParseISODateTime(a.FileAge, age))
                return Fail("--file-age is not a date and time YYYY-MM-DDTHH:MM:SS: " + a.FileAge);
        } else if (!FileAge(a.Raw, age)) {
            return Fail("cannot read the modification time of " + a.Raw);
        }

        std::vector<std::string> warnings;
        const fs::path programFolder = DefaultProgramFolder();
        TProjectOptions options;
        fs::path projectFolder;
        if (!a.Settings.empty()) {
            if (!fs::is_regular_file(a.Settings)) return Fail("no settings file " + a.Settings);
            TAllCommunicationSettings com;
            TAudioOptions audio;
            // Made absolute first, because a bare "site.ini" has an empty parent path. From the
            // folder /work it becomes /work/site.ini, and the project folder is then /work.
            projectFolder = fs::absolute(a.Settings).parent_path();
            OpenConfigFromIni(a.Settings, TConfigFolders{projectFolder, programFolder}, com,
                              options, audio);
        }
        // Must follow the reading of the settings, which could otherwise turn the prompt on again.
        options.PromptForLastYear = false;

        // Stays in force unless one of the branches below loads a file.
        TOrmSensorFormat format = VoltsFormat();
        if (!a.Format.empty()) {
            if (!LoadFormat(a.Format, format, error)) return Fail(error);
        } else if (!a.Settings.empty()) {
            std::string file = ChosenFormatFile(options, projectFolder, rawText);
            fs::path path = ResolveStoredPath(file);
            // A chosen file that does not exist is no error and leaves the volts format in place.
            // One that exists but cannot be loaded ends the run, unlike a mere absence.
            if (!file.empty() && fs::is_regular_file(path)) {
                TOrmSensorFormat loaded;
                if (!LoadFormat(path.string(), loaded, error)) return Fail(error);
                format = std::move(loaded);
            }
        }

        TUnits units;
        fs::path unitsFile = a.Units;
        if (unitsFile.empty()) {
            // Runs before the test for Units.xml, so that the test sees the folder as the seeding
            // left it. What it reports becomes warnings and does not stop the run.
            for (const std::string& e : SeedProgramFolder(programFolder, InstalledShareFolder()))
                warnings.push_back(e);
            unitsFile = programFolder / "Units.xml";
            // A missing default library is tolerated: the path is cleared, the load below is
            // skipped and units stays as constructed. A library named with --units has to exist.
            if (!fs::is_regular_file(unitsFile)) unitsFile.clear();
        } else if (!fs::is_regular_file(unitsFile)) {
            return Fail("no unit library " + a.Units);
        }
        if (!unitsFile.empty()) units.LoadFromXMLFile(unitsFile);

        // Nothing is written yet. The result can hold texts even when r.Ok is false, which is why
        // the writing below does not depend on it.
        TProcessedRaw r = ProcessRawData(rawText, format, units, DateTimeToFileDate(age), options);

        // Stands before the output folder is created, so a run cancelled during processing does
        // not leave a new, empty folder behind.
        if (Interrupted()) return Cancelled();

        // The files of this run replace those of an earlier one together, or not at all.
        // A name given with --name is one file name in the output folder.
        const std::string name =
            a.Name.empty() ? ExtractFileNameNoExt(a.Raw) : SafeFileNamePart(a.Name, MaxFileNameBytes - 4);
        // An existing folder is accepted. One that cannot be created throws, which ends in status
        // 2 through the handler at the bottom.
        fs::create_directories(a.OutDir);
        const fs::path out(a.OutDir);
        TFileTransaction files;
        std::vector<fs::path> written;
        files.Write(out / (name + ".prn"), r.Prn);
        written.push_back(out / (name + ".prn"));
        // Pointers to the texts in r avoid copying them, and r lives until the end of the block.
        // The order here is also the order of the paths in the JSON list.
        const std::pair<const char*, const std::string*> sides[] = {
            {".csv", &r.Csv}, {".min", &r.Min}, {".max", &r.Max}, {".avg", &r.Avg}, {".tbz", &r.Tbz}};
        for (const auto& [ext, text] : sides) {
            if (Interrupted()) return Cancelled();
            // An empty text means that this kind of output was not produced, so no empty file is
            // written and the JSON list does not name it.
            if (!text->empty()) {
                files.Write(out / (name + ext), *text);
                written.push_back(out / (name + ext));
            }
        }
        if (Interrupted()) return Cancelled();
        // The point of no return: a Ctrl-C after this no longer changes the status, as the files
        // are in place.
        files.Commit();

        if (r.RemovedBadMUXBanks && options.WarnAboutRemovingBadMUXBanks)
            warnings.push_back(RemovedBadMUXBanksWarning);
        for (const std::string& w : warnings) std::fprintf(stderr, "orvane-cli process: warning: %s\n", w.c_str());
        // There are three cases: success gives an empty text, a failure without a reason gives
        // "processing failed", and any other failure gives its own reason. Standard error and the
        // JSON object use the same text.
        const std::string failure = r.Ok ? std::string() : r.ErrorString.empty() ? "processing failed" : r.ErrorString;
        if (!r.Ok) std::fprintf(stderr, "orvane-cli process: %s\n", failure.c_str());
        if (a.Json) {
            // This list hides the transaction of the same name, which is finished by now. The
            // paths are made absolute, so they hold whatever folder the reader of the JSON runs
            // in.
            QJsonArray files;
            for (const fs::path& f : written) files.append(JsonPath(fs::absolute(f).string()));
            PrintJson(QJsonObject{{"Status", r.Ok ? "processed" : "failed"},
                                  {"Files", files},
                                  {"Error", JsonText(failure)},
                                  {"Warnings", JsonTexts(warnings)}});
        }
        return r.Ok ? 0 : 1;
    } catch (const std::exception& e) {
        // Exceptions from the settings, the unit library, the processing or the file system arrive
        // here and become one line with status 2.
        return Fail(e.what());
    }
}
