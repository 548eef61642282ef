// orvane-cli ports [--search]: the serial ports of this machine, and with
// --search the port a logger answers on.

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliInterrupt.h"
#include "CliLoggerSession.h"
#include "logger/link/PortNames.h"
#include "util/NumberText.h"
#include "visit/PortDiscovery.h"

namespace {

// One enumeration of the ports serves both uses: without --search each port is printed and the
// command ends, with it the names are gathered silently and the --port names are added after them.
// TFindLoggerComNumber then works on that list while the main thread polls it and passes a Ctrl-C
// on. Its errors and result are read after WaitUntilComplete, when they no longer change.
const char* const PortsHelp =
    "Usage: orvane-cli ports [--search] [--port PORT]... [--timeout SECONDS]\n"
    "                        [--settings FILE] [--project DIR]\n"
    "\n"
    "Lists the serial ports present on this machine, one a line: its name (COMn\n"
    "when ports.ini maps one to it), its device and what the system says about it.\n"
    "--search: looks for a logger on those ports and on every --port given (a COMn\n"
    "name or a device path; pseudo-terminals are never listed, so name them): each\n"
    "port is opened at 4800 baud and the first one on which the logger's prompt\n"
    "arrives within the time-out (default: the direct link's time-out of the\n"
    "settings) is printed as \"found PORT\".\n"
    "\n"
    "Exit status: 0 listed, or a logger found; 1 no logger answered; 2 wrong\n"
    "arguments; 130 cancelled.\n";

}  // namespace

int CliPorts(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(PortsHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string error;
    bool search = false;
    int timeoutSeconds = 0;
    std::vector<std::string> extra;
    TCliArgs()
        .Link(options)
        .Flag("--search", search)
        .Value("--port",
               [&](const std::string& v) -> std::string {
                   // "COM7" and "/dev/ttyUSB0" pass, "ttyUSB0" is refused. The empty text is
                   // tested before its first character is looked at.
                   if (ComPortNumber(v) == 0 && (v.empty() || v[0] != '/'))
                       return "--port is no port (COMn or a device path): " + v;
                   extra.push_back(v);
                   return {};
               })
        .Value("--timeout",
               [&](const std::string& v) -> std::string {
                   // Zero has to be refused because timeoutSeconds == 0 means that the option was
                   // not given.
                   if (!TryStrToInt(v, timeoutSeconds) || timeoutSeconds < 1 || timeoutSeconds > 600)
                       return "--timeout is seconds from 1 to 600, not " + v;
                   return {};
               })
        .Parse(argc, argv, error);
    if (error.empty() && !extra.empty() && !search) error = "--port is for --search";
    TCliLoggerSession session("ports");
    if (!session.ArgumentsOk(error)) return 2;
    if (!session.Start(options)) return 2;
    std::vector<std::string> names;
    for (const TPortDescription& p : EnumeratePorts()) {
        if (!search) std::printf("%s\t%s\t%s\n", p.Name.c_str(), p.DevicePath.c_str(), p.Description.c_str());
        names.push_back(p.Name);
    }
    if (!search) return 0;
    names.insert(names.end(), extra.begin(), extra.end());
    if (names.empty()) {
        session.Error("no serial port to search (name one with --port)");
        return 1;
    }
    // The option wins over the project's setting, and 3 seconds stand in when that setting is not
    // positive. The finder takes milliseconds, so 5 becomes 5000.
    const int seconds = timeoutSeconds > 0 ? timeoutSeconds : session.Project().ComSettings.Direct.TimeOut;
    TFindLoggerComNumber finder(names, (seconds > 0 ? seconds : 3) * 1000);
    finder.Start();
    while (!finder.AllThreadsComplete()) {
        // Cancelling does not leave the loop: it goes on until the finder's threads have ended,
        // and Cancel may be called several times meanwhile.
        if (Interrupted()) finder.Cancel();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    finder.WaitUntilComplete();
    // These lines do not affect the exit status, since another port may still have answered.
    for (const std::string& e : finder.Errors()) session.Error("warning: " + e);
    // Tested before the cancellation, so a logger that was found is reported with status 0 even
    // when a Ctrl-C came late.
    if (finder.Result() > 0) {
        std::printf("found %s\n", finder.FoundPortName().c_str());
        return 0;
    }
    if (finder.Result() == psCancelled || Interrupted()) {
        session.Error("cancelled");
        return 130;
    }
    session.Error("no logger answered on " + std::to_string(names.size()) + " port(s)");
    return 1;
}
