// orvane-cli calibrate voltage|group ADDRESS ...: the calibration pages' readings
// from a logger without their windows. "voltage" shows the live voltage of a
// channel (and can store it with a value as a new point of a sensor file);
// "group" runs the sensor-group calibration's rounds and writes the adjusted
// sensors and the format file. Nothing is written unless every read worked.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerSession.h"
#include "CliOperations.h"
#include "operations/CalibrationRounds.h"
#include "sensors/UnitsUnit.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace fs = std::filesystem;

namespace {

const char* const CalibrateHelp =
    "Usage: orvane-cli calibrate voltage ADDRESS --channel N [--count K]\n"
    "                            [--add-point FILE.sen --value V]\n"
    "       orvane-cli calibrate group ADDRESS --project DIR --format FILE.sff\n"
    "                            [--group NAME] [--reference V] [--second-page] [--out FILE.sff]\n"
    "                            [--certificate TEXT] [--date TEXT] [--by TEXT] [--for TEXT]\n"
    "                            [--order TEXT] [--logger-serial TEXT] [--sensor-serial TEXT]\n"
    "                            [--cert-reference TEXT]\n"
    "       (both also take --gen 1|2, --baud N, --settings FILE, --modem DEVICE)\n"
    "\n"
    "voltage: reads the logger's current readings once a second and prints the\n"
    "voltage of channel N (1-16 on a KB16, 9-16 only with a multiplexor; 1-24 on\n"
    "other loggers) with five decimals, K times (default 1). A header of the other\n"
    "multiplexor bank does not count. With --add-point the last voltage and the\n"
    "value V are stored as a new calibration point of the sensor file, at the first\n"
    "free position.\n"
    "\n"
    "group: one reference value for every sensor of the format FILE.sff. The\n"
    "logger's readings are read twice (thrown away), then in 20 rounds: channels\n"
    "9-16 (and 17-25) in odd rounds, 1-8 in even ones, ten readings per sensor.\n"
    "Each sensor of channels 1-24 whose name does not contain \"NotGraphed\"\n"
    "(--second-page: 1-25, all of them) gets C0 moved by the reference minus the\n"
    "average of its readings, is named NAME + \"Ch\" + its channel in two digits and\n"
    "is saved in the project's SEN folder; the format with the new sensors is then\n"
    "saved as --out (default: the project's FMT folder, NAME.sff). NAME, the\n"
    "reference and the calibration texts default to the format's sensor-group\n"
    "fields; the options replace them.\n"
    "\n"
    "ADDRESS as for orvane-cli status. Prints each reading, the files written.\n"
    "\n"
    "Exit status: 0 done; 1 the logger could not be read, refused the channel or a\n"
    "file could not be written (nothing written after a failed read); 2 wrong\n"
    "arguments; 130 cancelled (Ctrl-C; nothing written).\n";

// Makes a check that validates a number but stores the text as typed. An empty target can then
// mean that the option was not given, and the text can be printed back unchanged. The name is
// captured by copy because the check outlives the argument it was built from; the target is
// captured by reference and must live until parsing ends.
TCliArgs::TCheck Number(const std::string& name, std::string& target) {
    return [name, &target](const std::string& v) -> std::string {
        double d = 0;
        if (!TryStrToFloat(v, d)) return name + " takes a number, not \"" + v + "\"";
        target = v;
        return "";
    };
}

// Makes a check for a whole number within low and high, both included: with 1 and 24, "24" passes
// and "25" is refused. The conversion writes straight into target, so after a refusal it may hold
// the rejected number; callers must stop on the error instead of using it.
TCliArgs::TCheck Count(const std::string& name, int& target, int low, int high) {
    return [=, &target](const std::string& v) -> std::string {
        if (!TryStrToInt(v, target) || target < low || target > high)
            return name + " takes a number from " + std::to_string(low) + " to " + std::to_string(high) +
                   ", not \"" + v + "\"";
        return "";
    };
}

// The program folder's unit library, as the site visit uses it.
bool LoadUnits(TCliLoggerSession& session, TUnits& units) {
    // A missing library is not an error: units stays as the caller made it and the command goes
    // on. A library that exists but fails to load is reported and ends the command, because the
    // exception is turned into a false result here.
    const fs::path file = session.Environment().ProgramFolder / "Units.xml";
    if (!fs::is_regular_file(file)) return true;
    try {
        units.LoadFromXMLFile(file);
        return true;
    } catch (const std::exception& e) {
        session.Error("the unit library " + file.string() + " cannot be read: " + e.what());
        return false;
    }
}

// Opens the sensor file first, then reads voltages from the logger, and adds and saves the point
// only after the session has ended with 0. The sensor object stays in memory throughout, so the
// file on disk is unchanged until SaveFile.
int Voltage(int argc, char** argv) {
    TCliLinkOptions options;
    std::string error, sensorFile, value;
    int channel = 0, count = 1;
    TCliArgs()
        .Link(options)
        .Value("--channel", Count("--channel", channel, 1, 24))
        .Value("--count", Count("--count", count, 1, 100000))
        .Value("--add-point", sensorFile)
        .Value("--value", Number("--value", value))
        .Positional(options.Address, "more than one address given")
        .Parse(argc, argv, error);
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    // Zero can only mean that the option was absent, since the check accepts nothing below 1.
    if (error.empty() && channel == 0) error = "no --channel given";
    // The two emptiness tests differ exactly when one option was given without the other.
    if (error.empty() && sensorFile.empty() != value.empty()) error = "--add-point and --value go together";
    TCliLoggerSession session("calibrate");
    if (!session.ArgumentsOk(error)) return 2;

    TOrmSensor sensor;
    // Opening the file ahead of the link means that an unreadable sensor file ends the command
    // before the logger is contacted.
    if (!sensorFile.empty() && !sensor.OpenFile(sensorFile, &error)) {
        session.Error(error);
        return 1;
    }
    if (!session.Start(options)) return 2;
    // Declared outside the callback because the last shown voltage is needed after Run returns,
    // for the new point.
    double last = 0;
    const int rc = session.Run([&](TLoggerHWInterface& logger) {
        TCliOperationPrompt prompt(false);
        TLoggerOperationContext context = CliOperationContext(logger, prompt, session.Messages());
        int shown = 0;
        const TCalibrationRunResult r = RunLiveVoltages(context, channel, {}, [&](const TLiveVoltage& v) {
            // Readings not marked as shown are passed over without counting towards --count, so
            // more reads than count may take place.
            if (!v.Shown) return true;
            ++shown;
            last = v.Volts;
            std::printf("Channel %d: %s V%s\n", channel, v.Text.c_str(), v.Inactive ? " (channel not active)" : "");
            // Flushed for each reading so that a pipe or a file receives the lines as they are
            // taken and not in one block at the end.
            std::fflush(stdout);
            // Returning true asks for another reading. With count 1, the first shown voltage makes
            // this 1 < 1, which is false and ends the run.
            return shown < count;
        });
        // Cancelling is tested first so that it gives 130 and is not folded into the general
        // failure status 1.
        if (r.Cancelled()) return 130;
        return r.Ok() ? 0 : 1;
    });
    // A failed or cancelled run leaves here with its own status, so no point is made from a
    // partial result. A successful run without --add-point also ends here.
    if (rc != 0 || sensorFile.empty()) return rc;
    // The stored pair is the last voltage shown, not an average over the count, together with the
    // typed value. A false result means no position was free, and the file is then not saved.
    if (!AddLivePoint(sensor, last, StrToFloat(value))) {
        session.Error("every calibration point of " + sensorFile + " is taken");
        return 1;
    }
    if (!sensor.SaveFile(sensorFile, &error)) {
        session.Error(error);
        return 1;
    }
    std::printf("Point added: %s V = %s in %s\n", FloatToStrFixed(last, 15, 5).c_str(), value.c_str(),
                sensorFile.c_str());
    return 0;
}

// Merges the group's details from the format file with the options, runs the rounds, and saves the
// format last. Everything that can be checked without the logger is checked before Start. The
// format object is handed to the run and has to stay alive until the session is over.
int Group(int argc, char** argv) {
    TCliLinkOptions options;
    std::string error, formatFile, out, group, reference;
    bool secondPage = false;
    bool haveGroup = false;
    std::string certificate, date, by, calFor, order, loggerSerial, sensorSerial, certReference;
    // One flag for each certificate text, so that an option given with an empty value clears the
    // format's field while an absent option leaves it alone. The indexes must match between the
    // option table and the assignments to info below.
    bool set[8] = {};
    // Builds a check that accepts every text and records that it was given. Both references point
    // at locals of this function, which outlive the parsing.
    auto text = [](std::string& target, bool& given) {
        return [&target, &given](const std::string& v) -> std::string {
            target = v;
            given = true;
            return "";
        };
    };
    TCliArgs()
        .Link(options)
        .Value("--format", formatFile)
        .Value("--out", out)
        .Value("--group", text(group, haveGroup))
        .Value("--reference", Number("--reference", reference))
        .Flag("--second-page", secondPage)
        .Value("--certificate", text(certificate, set[0]))
        .Value("--date", text(date, set[1]))
        .Value("--by", text(by, set[2]))
        .Value("--for", text(calFor, set[3]))
        .Value("--order", text(order, set[4]))
        .Value("--logger-serial", text(loggerSerial, set[5]))
        .Value("--sensor-serial", text(sensorSerial, set[6]))
        .Value("--cert-reference", text(certReference, set[7]))
        .Positional(options.Address, "more than one address given")
        .Parse(argc, argv, error);
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    if (error.empty() && options.Project.empty()) error = "no --project given (the sensors go into its SEN folder)";
    if (error.empty() && formatFile.empty()) error = "no --format given";
    TCliLoggerSession session("calibrate");
    if (!session.ArgumentsOk(error)) return 2;

    auto format = std::make_unique<TOrmSensorFormat>();
    const fs::path project = fs::absolute(options.Project);
    if (!fs::is_regular_file(formatFile)) {
        session.Error("no sensor format file " + formatFile);
        return 1;
    }
    if (!format->LoadSensorFmtFile(formatFile, (project / "SEN").string(), &error)) {
        session.Error(error);
        return 1;
    }
    // The format's own fields are the starting values, and only options that were given replace
    // them. This order matters, because the checks for a missing group or reference look at the
    // merged result.
    TGroupCalibrationInfo info = GroupCalibrationInfoOf(*format);
    info.FirstPage = !secondPage;
    if (haveGroup) info.GroupName = group;
    if (!reference.empty()) info.Reference = StrToFloat(reference);
    if (set[0]) info.CertificateNumber = certificate;
    if (set[1]) info.CalDate = date;
    if (set[2]) info.CalBy = by;
    if (set[3]) info.CalFor = calFor;
    if (set[4]) info.OrderNumber = order;
    if (set[5]) info.DataLoggerSN = loggerSerial;
    if (set[6]) info.ManufactureSN = sensorSerial;
    if (set[7]) info.CertRef = certReference;
    // Tested after the merge, so a name from either source will do. A name of blanks alone counts
    // as missing, even when it was given with --group.
    if (Trim(info.GroupName).empty()) {
        // Called only to report the message; the status is returned separately on the next line.
        session.ArgumentsOk("no --group given and the format names no sensor group");
        return 2;
    }
    // The format's text is examined rather than info.Reference, because a number alone cannot tell
    // an absent reference from a real value such as 0.
    if (reference.empty() && Trim(format->SensorGroupCalibrationPointValue).empty()) {
        session.ArgumentsOk("no --reference given and the format holds no calibration point value");
        return 2;
    }
    TUnits units;
    if (!LoadUnits(session, units)) return 1;
    if (!session.Start(options)) return 2;
    // The default path is built from the group name, so info.GroupName must have its final value
    // by this point.
    const fs::path target = out.empty() ? DefaultGroupFormatFile(session.ProjectFolder(), info.GroupName)
                                        : fs::path(out);
    return session.Run([&](TLoggerHWInterface& logger) {
        TCliOperationPrompt prompt(false);
        TGroupCalibrationRun run(CliOperationContext(logger, prompt, session.Messages()), *format, units);
        // The callback is attached before Run and only prints; it does not influence the
        // calculation.
        run.OnRead = [&](const TGroupCalibrationRead& read) {
            std::string line = read.Round == 0 ? "Read " + std::to_string(read.Read) + " (thrown away):"
                                               : "Round " + std::to_string(read.Round) + ":";
            for (int c : read.Channels) {
                // The discarded reads, numbered round 0, print every channel they hold. Later
                // rounds print only the channels that the round takes, so the output matches the
                // readings being used.
                if (read.Round > 0 && !GroupCalibrationRoundTakes(read.Round, c, info.FirstPage)) continue;
                line += " Ch" + IntToStrPadded(c, 2) + "=" +
                        FloatToStrFixed(read.Format->Channel[size_t(c)].SetValueCurrentReading, 10, 4);
            }
            std::printf("%s\n", line.c_str());
            std::fflush(stdout);
        };
        const TCalibrationRunResult r = run.Run(info, session.ProjectFolder());
        if (r.Cancelled()) return 130;
        // The saved sensor files are listed before the result is tested, so any file recorded as
        // written is named even when the run then ends with status 1.
        for (const std::string& file : run.Written.SensorFiles) std::printf("Saved: %s\n", file.c_str());
        if (!r.Ok()) return 1;
        std::string saveError;
        // The format is saved only after a successful run. If this save fails, the sensor files
        // already listed remain on disk.
        if (!run.SaveFormat(target, saveError)) {
            session.Error(saveError);
            return 1;
        }
        std::printf("Saved: %s\n", fs::absolute(target).string().c_str());
        return 0;
    });
}

}  // namespace

int CliCalibrate(int argc, char** argv) {
    const std::string action = argc > 1 ? argv[1] : "";
    // Tested before the action is examined, so help is shown without a valid action.
    if (WantsHelp(argc, argv)) {
        std::fputs(CalibrateHelp, stdout);
        return 0;
    }
    // Shifting by one puts the action word in the place of the program name. Parse starts at index
    // 1, so it skips that word and the address becomes the first positional argument.
    if (action == "voltage") return Voltage(argc - 1, argv + 1);
    if (action == "group") return Group(argc - 1, argv + 1);
    TCliLoggerSession session("calibrate");
    // The action has to be the very first word: with "--gen 2 voltage", the word "--gen" is taken
    // as the action and refused.
    session.ArgumentsOk(action.empty() ? "voltage or group is required" : "no action " + action);
    return 2;
}
