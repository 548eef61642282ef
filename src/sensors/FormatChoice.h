#pragma once
// Choosing the sensor format for a logger after a download or when reading its
// set-up (automatic format selection): the format in the logger's notepad, else a
// format file named after the logger's description, else the project's default
// for the kind of logger.

#include <filesystem>
#include <functional>
#include <string>

#include "logger/records/LoggerHeader.h"
#include "sensors/FormatSelection.h"

// The project options the choice reads.
struct TFormatChoiceOptions {
    std::string DefaultFormatFile;             // 8-channel loggers
    std::string DefaultMultiplexedFormatFile;  // two banks per wake-up
    std::string DefaultGZFormatFile;
    std::string DefaultGVFormatFile;
};

// Reads the logger's notepad into the format; true when it decoded without
// error (the format is then current). On false the format must be unchanged.
using TNotepadFormatReader = std::function<bool(TOrmSensorFormat&)>;

enum TFormatSource { fsNotepad, fsLoggerDescription, fsProjectDefault };

struct TFormatChoice {
    TFormatSource Source = fsProjectDefault;
    std::string FileName;  // empty for fsNotepad
};

// The choice without loading anything but the notepad. `runningAsScanner` skips
// the notepad. The description is used as a file name only when it is a plain
// name (no folder separators), so a logger cannot point the program elsewhere.
TFormatChoice ChooseFormatForLogger(TOrmSensorFormat& format, const TFormatChoiceOptions& options,
                                    const TDecodedLoggerHeader& header,
                                    const std::filesystem::path& projectFolder, bool runningAsScanner,
                                    const TNotepadFormatReader& readNotepad);

// The choice, then the chosen file loaded into the format (with the samples
// fallback). For the notepad the result is Ok with an empty file name.
TFormatLoadResult SelectFormatForLogger(TOrmSensorFormat& format, const TFormatChoiceOptions& options,
                                        const TDecodedLoggerHeader& header,
                                        const std::filesystem::path& projectFolder,
                                        const std::filesystem::path& samplesFolder, bool runningAsScanner,
                                        const TNotepadFormatReader& readNotepad);

// True when a KB16 header uses the multiplexed default: two readings per
// wake-up, or exception mode with no exception source and the parallel inputs on.
bool RecordsExceptionBanks(const TDecodedLoggerHeader& header);
