/*
 * Decides which sensor format belongs to a logger and loads it. ChooseFormatForLogger tries the
 * notepad, then a file named after the unit description, then the project defaults, and stops at
 * the first that fits. The notepad reader fills the format itself, whereas the other sources yield
 * just a file name, which SelectFormatForLogger passes on for loading.
 */
#include "sensors/FormatChoice.h"

#include <system_error>

#include "util/FileUtils.h"
#include "util/StringUtils.h"

namespace fs = std::filesystem;

namespace {

// The error code form returns false for a path that cannot be examined instead of throwing; a
// folder is false too.
bool FileExists(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

bool PlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

// Covers exception mode only; ChooseFormatForLogger tests the readings per wake-up itself.
bool RecordsExceptionBanks(const TDecodedLoggerHeader& header) {
    return header.RecordingMode == rmException && !header.AnalogExcept && !header.ParallelExcept &&
           !header.StrobeExcept && header.ParallelsEnabled;
}

TFormatChoice ChooseFormatForLogger(TOrmSensorFormat& format, const TFormatChoiceOptions& options,
                                    const TDecodedLoggerHeader& header, const fs::path& projectFolder,
                                    bool runningAsScanner, const TNotepadFormatReader& readNotepad) {
    TFormatChoice choice;
    if (!runningAsScanner && readNotepad && readNotepad(format)) {
        choice.Source = fsNotepad;
        return choice;
    }
    const std::string description = Trim(header.UnitDescription);
    if (PlainName(description)) {
        // With both files present, the ".sff" one wins.
        for (const char* ext : {".sff", ".fmt"}) {
            const fs::path candidate = projectFolder / "FMT" / (description + ext);
            if (FileExists(candidate)) {
                choice.Source = fsLoggerDescription;
                choice.FileName = candidate.string();
                return choice;
            }
        }
    }
    // The GZ and GV tests come before the bank tests, so such loggers skip those. Several readings
    // select the multiplexed file only if it exists, while exception banks select it without that
    // check.
    choice.Source = fsProjectDefault;
    if (header.IsGZLogger) {
        choice.FileName = options.DefaultGZFormatFile;
    } else if (header.IsGVLogger) {
        choice.FileName = options.DefaultGVFormatFile;
    } else if ((header.ReadingsPerWakeup > 1 && FileExists(PathFromStored(options.DefaultMultiplexedFormatFile))) ||
               RecordsExceptionBanks(header)) {
        choice.FileName = options.DefaultMultiplexedFormatFile;
    } else {
        choice.FileName = options.DefaultFormatFile;
    }
    return choice;
}

TFormatLoadResult SelectFormatForLogger(TOrmSensorFormat& format, const TFormatChoiceOptions& options,
                                        const TDecodedLoggerHeader& header, const fs::path& projectFolder,
                                        const fs::path& samplesFolder, bool runningAsScanner,
                                        const TNotepadFormatReader& readNotepad) {
    const TFormatChoice choice =
        ChooseFormatForLogger(format, options, header, projectFolder, runningAsScanner, readNotepad);
    // The format was already filled during the choice, so loading a file now would overwrite it.
    if (choice.Source == fsNotepad) {
        TFormatLoadResult result;
        result.Ok = true;
        return result;
    }
    return LoadFormatFileIntoCurrent(format, choice.FileName, projectFolder, samplesFolder);
}
