// orvane-cli read-sensors ADDRESS --out FILE.sff: the sensor format stored in the
// logger's notepad (one block on a KB16, blocks 1-3 of the current sector on GV
// and GZ loggers) saved as a sensor format file.

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerSession.h"
#include "CliOperations.h"
#include "operations/LoggerCommandOperations.h"
#include "operations/SensorNotepadOperations.h"
#include "sensors/SensorFormat.h"

namespace {

const char* const ReadSensorsHelp =
    "Usage: orvane-cli read-sensors ADDRESS --out FILE.sff [--gen 1|2] [--baud N]\n"
    "                               [--settings FILE] [--modem DEVICE]\n"
    "\n"
    "Reads the sensor information from the logger's notepad and saves it as a sensor\n"
    "format file. ADDRESS as for orvane-cli status. A calibration or battery date\n"
    "that has passed is reported as a warning.\n"
    "\n"
    "Exit status: 0 saved; 1 the logger could not be read or the file written;\n"
    "2 the notepad holds no sensor information (or wrong arguments); 3 the sensor\n"
    "information in the notepad fails its checksum; 130 cancelled.\n";

}  // namespace

// Reads the header, has the notepad decoded into a sensor format, and saves that format to the
// --out file. The steps depend on each other in this order, and each failure returns at once.
// Because saving comes last, a failed read or decode leaves an existing output file as it was.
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
        // There is no --yes option here, so the prompt carries no consent.
        TCliOperationPrompt prompt(false);
        TCommandLineMessageSink messages(std::cerr);
        // Shared by two steps: the notepad operations get a reference and fill it, then
        // SaveSensorFmtFile writes it. It therefore has to outlive the sensors object declared
        // below.
        auto format = std::make_unique<TOrmSensorFormat>();
        // Both operation objects work on the same logger, prompt and message sink, so their
        // questions and messages are handled alike.
        TLoggerCommandOperations commands(CliOperationContext(logger, prompt, messages));
        TSensorNotepadOperations sensors(CliOperationContext(logger, prompt, messages), *format);
        logger.CommunicationProgress().SetActionDescription("Reading sensors");
        TLoggerHeader header{};
        // The notepad read below takes this header as an argument, so it cannot be tried when the
        // header is missing.
        if (!commands.ReadLoggerHeader(header)) return 1;
        if (!sensors.UpdateSensorsFromLogger(0, 100, header, true)) {
            // The decode result separates the failures for scripts: 2 for a notepad without sensor
            // information, 3 for a bad checksum and 1 for everything else, such as a failed read.
            return sensors.LastDecodeResult == npNoSensorInfo ? 2 : sensors.LastDecodeResult == npBadChecksum ? 3 : 1;
        }
        std::string saveError;
        if (!format->SaveSensorFmtFile(out, &saveError)) {
            // When saving fails without a reason, the message at least names the file.
            session.Error(saveError.empty() ? "cannot write " + out : saveError);
            return 1;
        }
        return 0;
    });
}
