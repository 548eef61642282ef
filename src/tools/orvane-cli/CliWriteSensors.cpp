// orvane-cli write-sensors ADDRESS --format FILE.sff: a sensor format written into
// the logger's notepad (one block on a KB16; blocks 1-3 copied into the
// processor's memory on GV and GZ loggers), then read back and compared.

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerSession.h"
#include "CliOperations.h"
#include "operations/SensorNotepadOperations.h"
#include "sensors/SensorFormat.h"
#include "util/FileUtils.h"
#include "visit/SensorNotepadTransfer.h"

namespace {

const char* const WriteSensorsHelp =
    "Usage: orvane-cli write-sensors ADDRESS --format FILE.sff [--gen 1|2] [--baud N]\n"
    "                                [--settings FILE] [--modem DEVICE]\n"
    "\n"
    "Writes the sensor format into the logger's notepad (overwriting what it holds)\n"
    "and reads it back to check it. ADDRESS as for orvane-cli status.\n"
    "\n"
    "Exit status: 0 written and verified; 1 the logger could not be written or the\n"
    "read-back differs; 2 wrong arguments, a format file that cannot be read, or a\n"
    "format a KB16 cannot hold (more than 8 sensor curves); 130 cancelled.\n";

}  // namespace

// Checks the arguments and loads the format file before the link is started, so a bad file ends
// the command with 2 without touching the logger. Only then does the callback write, read back and
// compare.
int CliWriteSensors(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(WriteSensorsHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string error, file;
    TCliArgs()
        .Link(options)
        .Value("--format", file)
        .Positional(options.Address, "more than one address given")
        .Parse(argc, argv, error);
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    // Each check runs only while error is still empty, so the user is told about the first problem
    // and a missing address is named before a missing --format.
    if (error.empty() && file.empty()) error = "--format is required";
    TCliLoggerSession session("write-sensors");
    if (!session.ArgumentsOk(error)) return 2;
    auto format = std::make_unique<TOrmSensorFormat>();
    std::string text;
    // The text is read only to recognise the kind of file; the loader chosen below is given the
    // file name and not this text.
    if (!TryReadFileText(file, text)) {
        session.Error("cannot read the sensor format " + file);
        return 2;
    }
    std::string loadError;
    // The loader is picked by content and not by extension, so a renamed file still goes to the
    // right one. Either loader fills loadError, which keeps a single message for both.
    if (!(IsSensorFmtFileText(text) ? format->LoadSensorFmtFile(file, "", &loadError)
                                    : format->LoadKV4FmtFile(file, "", &loadError))) {
        session.Error("the sensor format " + file + " cannot be read: " + loadError);
        return 2;
    }
    if (!session.Start(options)) return 2;
    return session.Run([&](TLoggerHWInterface& logger) {
        // Writing the sensors is what the command is for: nothing to confirm.
        TCliOperationPrompt prompt(true);
        TCommandLineMessageSink messages(std::cerr);
        // The format is passed as loaded above. When the write fails, FormatRefused separates a
        // format that does not fit, which is an input error and gives 2, from a logger that could
        // not be written, which gives 1.
        TSensorNotepadOperations sensors(CliOperationContext(logger, prompt, messages), *format);
        // A format the logger cannot hold is refused before anything is written.
        if (!sensors.WriteSensorsToNotepad(0, 80, false)) return sensors.FormatRefused ? 2 : 1;
        logger.CommunicationProgress().SetActionDescription("Verifying Sesnors");
        TLoggerHeader header{};
        std::vector<TNotepadBlock> back;
        // The header is read from the logger after the write, because ReadSensorBlocks needs one
        // to read the blocks back. If this read fails, the block read is skipped and r keeps its
        // code.
        int r = logger.OrmReadLoggerHeader(header);
        if (r == crOK) r = ReadSensorBlocks(logger, header, back);
        if (r != crOK) {
            // A cancelled read-back prints no error line, but it does not count as verified either
            // and returns 1.
            if (r != crCancelled) session.Error(SensorsNotLoadedText);
            return 1;
        }
        // The comparison is with the blocks the operation says it wrote, not with the format file,
        // so it checks the transfer and not the conversion. A single differing block is enough to
        // fail.
        if (back != sensors.WrittenBlocks) {
            session.Error("the notepad read back differs from what was written");
            return 1;
        }
        // Set only after the comparison has passed, so the progress does not reach its end for a
        // notepad that failed the check.
        logger.CommunicationProgress().SetProgress(100);
        return 0;
    });
}
