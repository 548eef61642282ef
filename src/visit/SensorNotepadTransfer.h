#pragma once
// The sensor format as a logger's notepad holds it, moved to and from the logger:
// one block (notepad 0) on a KB16, blocks 1-3 of the current sector on GV and GZ
// loggers, which then copy their notepad into the processor's own memory.
//
// These are the steps only: no question is asked and nothing is shown. A failed
// exchange is handed to `retry` with its sentence; the exchange is repeated while
// it answers yes. The operations with their questions and messages are in
// operations/SensorNotepadOperations.h; the site visit and the firmware restore
// use these steps directly.

#include <functional>
#include <string>
#include <vector>

#include "logger/link/LoggerHWInterface.h"
#include "sensors/SensorFormat.h"

class TOrmSensorFormat;

// Asked after a failed exchange with the sentence that names it; true to repeat.
using TNotepadRetry = std::function<bool(const std::string& sentence)>;

extern const char* const SensorsNotLoadedText;      // "The sensor information in the datalogger notepad could not be loaded."
extern const char* const SensorsNotWrittenText;     // "There was an error trying to write the sensors to the data loggers notepad."
extern const char* const NotepadNotCopiedText;      // "... to the nonvolatile memory on the data loggers CPU "

// Whether a logger with this header keeps its sensors in three notepad blocks.
bool SensorsUseThreeBlocks(const TLoggerHeader& header);

// Reads the blocks holding the sensor format (one or three). crOK, crCancelled
// or the failing exchange's code.
int ReadSensorBlocks(TLoggerHWInterface& logger, const TLoggerHeader& header,
                     std::vector<TNotepadBlock>& blocks, const TNotepadRetry& retry = {});

// Decodes one or three blocks into `format`: npOK, npNoSensorInfo or
// npBadChecksum; on failure the format is unchanged.
int DecodeSensorBlocks(TOrmSensorFormat& format, const std::vector<TNotepadBlock>& blocks);

// Encodes `format` for a logger with one block or three: npOK, or the encoder's
// failure (npTooManyCurves when a KB16 cannot hold the format).
int EncodeSensorBlocks(const TOrmSensorFormat& format, bool threeBlocks, std::vector<TNotepadBlock>& blocks);

// Writes one block into notepad 0, or three into notepads 1-3 followed by the
// copy into the processor's memory. The blocks are written whole: the operation
// cannot be cancelled meanwhile. `progress` (optional) gets the blocks done and
// the number of blocks.
int WriteSensorBlocks(TLoggerHWInterface& logger, const std::vector<TNotepadBlock>& blocks,
                      const TNotepadRetry& retry = {},
                      const std::function<void(int done, int total)>& progress = {});

// A block of 512 blanks: what a cleared notepad holds (it decodes as "no sensor
// information").
TNotepadBlock BlankNotepadBlock();
