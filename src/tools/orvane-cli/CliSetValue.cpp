// orvane-cli set-value PROJECT --sensor NAME --value V (--reading R | --address
// ADDRESS ...) [--invert] [--out FILE.sen]: the set-value wizards without their
// window. The present reading is typed or read live from the logger (averaged
// over --average readings, one a second); the new sensor file is written only
// when everything before it worked.

#include <cstdio>
#include <filesystem>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerSession.h"
#include "operations/SetValueWizard.h"
#include "operations/WizardLiveReadings.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace fs = std::filesystem;

namespace {

const char* const SetValueHelp =
    "Usage: orvane-cli set-value PROJECT_OR_SEN_FOLDER --sensor NAME --value V\n"
    "                            (--reading R | --address ADDRESS [--channel N] [--average COUNT])\n"
    "                            [--invert] [--out FILE.sen] [--gen 1|2] [--baud N] [--settings FILE]\n"
    "\n"
    "Makes a new sensor file from the sensor NAME of the project's SEN folder so that\n"
    "it shows the value V at the present reading R: the calibration curve is shifted\n"
    "(\"Set value\"), or with --invert mirrored and shifted (\"Invert and set value\",\n"
    "a height of water above the sensor becomes a level measured downward). The new\n"
    "sensor records what was done; a sensor that already carries the adjustment is\n"
    "read with its curve from before it.\n"
    "\n"
    "Options:\n"
    "  --sensor NAME      the sensor file NAME.sen in the SEN folder\n"
    "  --value V          the value the sensor is to show now\n"
    "  --reading R        the sensor's present reading, as typed\n"
    "  --address ADDRESS  read the present reading from the logger at ADDRESS (as for\n"
    "                     orvane-cli status), one reading a second\n"
    "  --channel N        the logger channel (1-16, 1-8 with --invert; default: the\n"
    "                     sensor file's channel); 9-16 need a multiplexor\n"
    "  --average COUNT    average COUNT live readings (default 1)\n"
    "  --invert           invert and set value\n"
    "  --out FILE         the new sensor file (default: NAME_adjusted.sen, or\n"
    "                     NAME_inverted.sen, in the SEN folder); \".sen\" is added to a\n"
    "                     name without an extension\n"
    "\n"
    "Prints each live reading, the reading used and the new file on standard output.\n"
    "\n"
    "Exit status: 0 the new sensor file was written; 1 the sensor, the logger or the\n"
    "file failed (nothing written); 2 wrong arguments; 130 cancelled (Ctrl-C).\n";

// The project of a project folder or of its SEN folder.
fs::path ProjectOf(const fs::path& given) {
    // A trailing slash leaves an empty last component, so it is dropped before the name is
    // compared: "jobs/dam/SEN/" becomes "jobs/dam/SEN" and then "jobs/dam", while "jobs/dam/"
    // becomes "jobs/dam".
    const fs::path folder = given.has_filename() ? given : given.parent_path();
    if (SameText(folder.filename().string(), "sen")) return folder.parent_path();
    return folder;
}

}  // namespace

// Works in a fixed order: check the arguments, load the sensor into the wizard, get the present
// reading as typed or from the logger, then write the new file. Each step returns on failure, so
// the file step is reached only with a reading in hand.
int CliSetValue(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(SetValueHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string project, sensor, value, reading, out, error;
    int channel = 0, average = 1;
    bool invert = false;
    // Makes the checker for a numeric option; the checker returns an empty text when it accepts.
    // The number is only tested and the typed text kept, because the wizard takes its values as
    // text. The checker holds a reference to target, which must therefore outlive Parse.
    auto number = [](const std::string& name, std::string& target) {
        return [name, &target](const std::string& v) -> std::string {
            double d = 0;
            if (!TryStrToFloat(v, d)) return name + " takes a number, not \"" + v + "\"";
            target = v;
            return "";
        };
    };
    // Both ends of the range are allowed. The returned checker copies name, low and high, since
    // these parameters are gone by the time it runs, and refers only to target. A number out of
    // range is already stored in target when it is refused, so target counts only if parsing
    // succeeded.
    auto count = [](const std::string& name, int& target, int low, int high) {
        return [=, &target](const std::string& v) -> std::string {
            if (!TryStrToInt(v, target) || target < low || target > high)
                return name + " takes a number from " + std::to_string(low) + " to " + std::to_string(high) +
                       ", not \"" + v + "\"";
            return "";
        };
    };
    TCliArgs()
        .Link(options)
        .Value("--sensor", sensor)
        .Value("--value", number("--value", value))
        .Value("--reading", number("--reading", reading))
        .Value("--address", options.Address)
        .Value("--channel", count("--channel", channel, 1, 16))
        .Value("--average", count("--average", average, 1, MaxPoints + 1))
        .Flag("--invert", invert)
        .Value("--out", out)
        .Positional(project, "more than one project folder given")
        .Parse(argc, argv, error);
    if (error.empty() && project.empty()) error = "no project folder given";
    if (error.empty() && sensor.empty()) error = "no --sensor given";
    if (error.empty() && value.empty()) error = "no --value given";
    // The two tests are equal when both options are missing or both are given, so this one
    // comparison demands exactly one of them.
    if (error.empty() && reading.empty() == options.Address.empty())
        error = "give either --reading or --address";
    // A channel of 0 means the option was not given, as its checker accepts nothing below 1. An
    // explicit --average 1 looks the same as the default and is accepted with --reading.
    if (error.empty() && !reading.empty() && (channel || average > 1))
        error = "--channel and --average go with --address";
    if (error.empty() && invert && channel > 8) error = "--invert takes channels 1 to 8";

    TCliLoggerSession session("set-value");
    if (!session.ArgumentsOk(error)) return 2;

    TSetValueWizard wizard(invert ? wkInvertAndSetValue : wkSetValue);
    const fs::path projectFolder = ProjectOf(fs::path(project));
    // The sensor is loaded before the session is started, so a wrong name or folder ends with 1
    // before the logger is contacted.
    if (!wizard.Activate(projectFolder, sensor, 1, error)) {
        session.Error(error);
        return 1;
    }
    const int sensorChannel = wizard.WorkingCopy().Channel;
    // The option wins, then the sensor file's channel if the layout has it, then channel 1. With a
    // layout of 8 channels and no option, a file channel of 5 is kept and one of 12 gives 1.
    wizard.DefaultChannel = channel ? channel
                            : sensorChannel >= 1 && sensorChannel <= wizard.Layout().ChannelCount ? sensorChannel
                                                                                                  : 1;
    wizard.ValueToSetText = value;

    if (!reading.empty()) {
        wizard.CurrentReadingText = reading;
    } else {
        if (!session.Start(options)) return 2;
        wizard.ClearReadings();
        // A count of 1 leaves averaging off; it is switched on from two readings upward.
        wizard.AverageReadings = average > 1;
        const int rc = session.Run([&](TLoggerHWInterface& logger) {
            int taken = 0, otherBank = 0;
            // The callback returns false both when it has enough readings and when something is
            // wrong, so this text is what tells the two apart after the loop.
            std::string failure;
            const int r = RunWizardReadings(logger, {}, [&](const TKB16DecodedPrimaryHeader& h) {
                const TWizardReading got = wizard.Tick(h);
                // A reading from the other bank is not counted towards the average. Five of them
                // in a row are passed over and the sixth gives up.
                if (!got.SameBank) {
                    // Without a multiplexor card the logger never reads the second bank.
                    if (++otherBank < 6) return true;
                    failure = "the logger sent no reading of channel " + std::to_string(wizard.DefaultChannel) +
                              "'s multiplexor bank";
                    return false;
                }
                // Only misses in a row count, so a logger that alternates between its banks never
                // reaches the limit.
                otherBank = 0;
                // Tested before taken is raised, so a disabled channel is neither counted nor
                // printed as a reading.
                if (got.ChannelDisabled) {
                    failure = "channel " + std::to_string(wizard.DefaultChannel) + " is not enabled on the logger";
                    return false;
                }
                ++taken;
                std::printf("Reading %d: %s V  %s\n", taken, FloatToStrFixed(got.Volts, 15, 5).c_str(),
                            FloatToStrFixed(got.Reading, 15, 5).c_str());
                // Flushed so that each live reading shows as it arrives, even when the output goes
                // to a pipe or file.
                std::fflush(stdout);
                // True asks for another reading: with --average 3 the first and second continue
                // and the third stops.
                return taken < average;
            });
            // Tested before the general failure, so cancelling gives 130 without an error message.
            if (r == crCancelled) return 130;
            if (r != crOK) {
                session.Error(std::string(WizardReadingFailedText) + " (" + ResultReason(logger, r) + ")");
                return 1;
            }
            // Looked at only after r is known to be good, so a failure of the link is reported
            // ahead of a complaint about the channel.
            if (!failure.empty()) {
                session.Error(failure);
                return 1;
            }
            return 0;
        });
        // Leaves before the file step, so a failed or cancelled reading writes no sensor file.
        if (rc != 0) return rc;
    }

    // The name is settled once, with its extension, so the path printed at the end is the one
    // written: --out low gives low.sen.
    const std::string target = WithSensorExtension(out.empty() ? wizard.ProposedFileName().string() : out);
    if (!wizard.GenerateNewSensorFile(target, error)) {
        session.Error(error);
        return 1;
    }
    // Taken from the wizard and not from the --reading text, which is empty when the reading came
    // from the logger.
    std::printf("Current sensor reading: %s %s\n", wizard.CurrentReadingText.c_str(), wizard.UnitLabel().c_str());
    std::printf("Value to set: %s %s\n", wizard.ValueToSetText.c_str(), wizard.UnitLabel().c_str());
    std::printf("Saved: %s\n", fs::absolute(target).string().c_str());
    return 0;
}
