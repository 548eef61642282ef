// orvane-cli read-sensors ADDRESS --out FILE.sff: the sensor format stored in the
// logger's notepad (one block on a KB16, blocks 1-3 of the current sector on GV
// and GZ loggers) saved as a sensor format file.

#include <cstdio>
#include <memory>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerSession.h"
#include "visit/LoggerConnection.h"
#include "sensors/SensorFormat.h"

namespace {

const char* const ReadSensorsHelp =
    "Usage: orvane-cli read-sensors ADDRESS --out FILE.sff [--gen 1|2] [--baud N]\n"
    "                               [--settings FILE] [--modem DEVICE]\n"
    "\n"
    "Reads the sensor information from the logger's notepad and saves it as a sensor\n"
    "format file. ADDRESS as for orvane-cli status.\n"
    "\n"
    "Exit status: 0 saved; 1 the logger could not be read or the file written;\n"
    "2 the notepad holds no sensor information (or wrong arguments); 3 the sensor\n"
    "information in the notepad fails its checksum; 130 cancelled.\n";

TNotepadBlock Block(const TLoggerNotepad& pad) {
    TNotepadBlock b{};
    for (size_t i = 0; i < b.size() && i < pad.size(); ++i) b[i] = pad[i];
    return b;
}

}  // namespace

int CliReadSensors(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(ReadSensorsHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string error, out;
    TCliArgs()
        .Link(options)
        .Value("--out", out)
        .Positional(options.Address, "more than one address given")
        .Parse(argc, argv, error);
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    if (error.empty() && out.empty()) error = "--out is required";
    TCliLoggerSession session("read-sensors");
    if (!session.ArgumentsOk(error)) return 2;
    if (!session.Start(options)) return 2;
    return session.Run([&](TLoggerHWInterface& logger) {
        logger.CommunicationProgress().SetActionDescription("Reading sensors");
        TLoggerHeader header{};
        int r = logger.OrmReadLoggerHeader(header);
        auto format = std::make_unique<TOrmSensorFormat>();
        int decoded = npNoSensorInfo;
        if (r == crOK) {
            if (const std::string note = MatchGenerationToLogger(logger, header); !note.empty())
                session.Messages().Warning(note);
            const TDecodedLoggerHeader d = DecodedLoggerHeader(header);
            if (IsGeneration2Logger(d)) {
                TLoggerNotepad pads[3];
                for (int n = 1; n <= 3 && r == crOK; ++n) {
                    r = logger.ReadNotepad(n, pads[n - 1], header);
                    logger.CommunicationProgress().SetProgress(n * 30);
                }
                if (r == crOK)
                    decoded = format->DecodeFrom3Notepads(Block(pads[0]), Block(pads[1]), Block(pads[2]));
            } else {
                TLoggerNotepad pad;
                r = logger.ReadNotepad(pad, header);
                if (r == crOK) decoded = format->DecodeFromNotepad(Block(pad));
            }
        }
        if (r != crOK) {
            if (r != crCancelled)
                session.Error("The sensor information in the datalogger notepad could not be loaded: " +
                              ResultReason(logger, r));
            return 1;
        }
        logger.CommunicationProgress().SetProgress(100);
        if (decoded == npNoSensorInfo) {
            session.Error("The data logger notepad does not contain sensor information.");
            return 2;
        }
        if (decoded != npOK) {
            session.Error("The sensor information in the datalogger notepad contains errors.  Please try "
                          "and rewrite the sensor information to the data logger");
            return 3;
        }
        std::string saveError;
        if (!format->SaveSensorFmtFile(out, &saveError)) {
            session.Error(saveError.empty() ? "cannot write " + out : saveError);
            return 1;
        }
        return 0;
    });
}
