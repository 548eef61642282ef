// orvane-cli firmware ADDRESS --file FILE --yes: new firmware for a
// second-generation logger on a direct line, its configuration, notepad and
// sensor information written back afterwards.

#include <cstdio>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliLoggerSession.h"
#include "CliOperations.h"
#include "CliVisit.h"
#include "settings/FirmwareProgrammer.h"
#include "visit/FirmwareUpdate.h"

namespace {

const char* const FirmwareHelp =
    "Usage: orvane-cli firmware ADDRESS --file FILE --yes [--settings FILE] [--baud N]\n"
    "                           [--project DIR]\n"
    "\n"
    "Changes the firmware of the second-generation logger at ADDRESS, which must be\n"
    "a direct line (COMn or a device path, optionally after G2). The logger's\n"
    "header, clock, notepad and sensor information are read first; the logger is\n"
    "put into its boot loader and the port handed to the firmware programmer with\n"
    "three arguments: the port name followed by \"!\", 115200 and FILE; afterwards\n"
    "the logger is programmed as it was, its notepad and sensor information are\n"
    "written back and it is restarted (its recorded data is gone: download it\n"
    "first). Without --yes nothing is sent.\n"
    "\n"
    "The programmer is the \"Firmware Programmer\" setting of the section\n"
    "[Gen 2 Direct Communications] of the settings file, else hc08sprg in the\n"
    "program folder. What it prints is shown on standard error; anything on its\n"
    "error output means the update failed.\n"
    "\n"
    "Exit status: 0 changed and restored; 1 a step failed (one line says which);\n"
    "2 wrong arguments or no --yes; 130 cancelled.\n";

}  // namespace

// Arguments, session, visit and settings are prepared on the calling thread; the update itself
// runs inside RunUnconnected. Problems before that point end with 2, a failed update with 1, and a
// Ctrl-C turns the result into 130 whatever the update returned.
int CliFirmware(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(FirmwareHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string error, file;
    bool yes = false;
    TCliArgs()
        .Link(options)
        .Value("--file", file)
        .Flag("--yes", yes)
        .Positional(options.Address, "more than one address given")
        .Parse(argc, argv, error);
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    if (error.empty() && file.empty()) error = "--file is required";
    // Checked last, so a missing address or file is named first. Without `--yes` the error set
    // here makes ArgumentsOk return false, and the command ends before a session is started.
    if (error.empty() && !yes)
        error = NeedsYes("changing the firmware reprograms the logger and restarts its memory");
    TCliLoggerSession session("firmware");
    if (!session.ArgumentsOk(error)) return 2;
    if (!session.Start(options)) return 2;
    TCliVisit visit(session, "");
    if (!visit.Load(error)) {
        session.Error(error);
        return 2;
    }
    TFirmwareSettings settings;
    // Has to come after Start, which determines both the settings file and the program folder that
    // the programmer's path is looked up from.
    settings.ProgrammerPath =
        FirmwareProgrammerPath(session.SettingsFile().string(), session.Environment().ProgramFolder).string();
    // Run would open the link before calling the work; here the updater receives the logger
    // unconnected and takes charge of the connection through the visit's controller. The lambda
    // may capture locals by reference because the call returns only after the worker has ended.
    int status = session.RunUnconnected([&](TLoggerHWInterface& logger) {
        TCliOperationPrompt prompt(yes);
        TFirmwareUpdater updater(logger, visit, prompt, visit.Messages(), settings);
        // The programmer is given the port itself.
        updater.AddressText = session.Address().Kind == atDirect ? session.Address().Port : options.Address;
        // An absolute name still points to the same file if the programmer runs in another working
        // folder.
        updater.FirmwareFileName = fs::absolute(file).string();
        const bool ok = updater.UpdateFirmwareWithRestore(visit.Controller());
        // What the programmer printed, without its closing line break.
        const size_t end = updater.Output.find_last_not_of("\r\n");
        if (end != std::string::npos) WriteCliLine(updater.Output.substr(0, end + 1));
        if (!ok) session.Fail("the firmware was not changed");
        return ok ? 0 : 1;
    });
    return status;
}
