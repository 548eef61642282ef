// orvane-cli write-sensors ADDRESS --format FILE.sff: a sensor format written into
// the logger's notepad (one block on a KB16; blocks 1-3 copied into the
// processor's memory on GV and GZ loggers), then read back and compared.

#include <cstdio>
#include <memory>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerSession.h"
#include "visit/LoggerConnection.h"
#include "sensors/SensorFormat.h"
#include "util/FileUtils.h"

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

TLoggerNotepad Pad(const TNotepadBlock& b) { return TLoggerNotepad(b.begin(), b.end()); }

}  // namespace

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
    if (error.empty() && file.empty()) error = "--format is required";
    TCliLoggerSession session("write-sensors");
    if (!session.ArgumentsOk(error)) return 2;
    auto format = std::make_unique<TOrmSensorFormat>();
    std::string text;
    if (!TryReadFileText(file, text)) {
        session.Error("cannot read the sensor format " + file);
        return 2;
    }
    std::string loadError;
    if (!(IsSensorFmtFileText(text) ? format->LoadSensorFmtFile(file, "", &loadError)
                                    : format->LoadKV4FmtFile(file, "", &loadError))) {
        session.Error("the sensor format " + file + " cannot be read: " + loadError);
        return 2;
    }
    if (!session.Start(options)) return 2;
    return session.Run([&](TLoggerHWInterface& logger) {
        auto& progress = logger.CommunicationProgress();
        progress.SetActionDescription("Writing to logger");
        TLoggerHeader header{};
        int r = logger.OrmReadLoggerHeader(header);
        if (r != crOK) {
            if (r != crCancelled)
                session.Error("There was a communications error trying to obtain current sensor readings "
                              "from your datalogger.");
            return 1;
        }
        if (const std::string note = MatchGenerationToLogger(logger, header); !note.empty())
            session.Messages().Warning(note);
        const bool gen2 = IsGeneration2Logger(DecodedLoggerHeader(header));
        std::vector<TNotepadBlock> blocks;
        if (gen2) {
            TNotepadBlock b1{}, b2{}, b3{};
            TStringList strings;
            if (format->EncodeTo3Notepads(b1, b2, b3, strings) != npOK) {
                session.Error(" This sensor format can not be stored in the data logger.");
                return 2;
            }
            blocks = {b1, b2, b3};
        } else {
            TNotepadBlock b{};
            const int e = format->EncodeToNotepad(b);
            if (e == npTooManyCurves) {
                session.Error("The datalogger is only able to hold 8 unique sensor curves and 16 offsets. "
                              "This sensor format can not be stored in the data logger.");
                return 2;
            }
            if (e != npOK) {
                session.Error(" This sensor format can not be stored in the data logger.");
                return 2;
            }
            blocks = {b};
        }
        // Blocks are written whole: the cancel request waits until they are done.
        progress.SetCommunicationCanBeCancelled(false);
        for (size_t i = 0; i < blocks.size() && r == crOK; ++i) {
            r = gen2 ? logger.WriteNotepad(int(i) + 1, Pad(blocks[i])) : logger.WriteNotepad(Pad(blocks[i]));
            progress.SetProgress(int((i + 1) * 60 / blocks.size()));
        }
        if (r == crOK && gen2) r = logger.CopyNotepadToNVFlashOnCPU();
        progress.SetCommunicationCanBeCancelled(true);
        if (r != crOK) {
            session.Error("There was an error trying to write the sensors to the data loggers notepad: " +
                          ResultReason(logger, r));
            return 1;
        }
        progress.SetActionDescription("Verifying Sesnors");
        for (size_t i = 0; i < blocks.size() && r == crOK; ++i) {
            TLoggerNotepad back;
            r = gen2 ? logger.ReadNotepad(int(i) + 1, back, header) : logger.ReadNotepad(back, header);
            if (r == crOK && back != Pad(blocks[i])) {
                session.Error("the notepad read back differs from what was written");
                return 1;
            }
        }
        if (r != crOK) {
            if (r != crCancelled)
                session.Error("The sensor information in the datalogger notepad could not be loaded.");
            return 1;
        }
        progress.SetProgress(100);
        return 0;
    });
}
