// vestrel-sim: a simulated logger on a pseudo-terminal, a TCP port, a packet
// gateway or a dial-up modem. See --help.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>

#include "tools/vestrel-sim/sim/SimLogger.h"
#include "tools/vestrel-sim/sim/SimRawExport.h"
#include "tools/vestrel-sim/sim/SimServer.h"
#include "tools/vestrel-sim/sim/SimTime.h"
#include "util/FileUtils.h"
#include "util/NumberText.h"

namespace {

// The signal handler gets no context argument, so it reaches the server through this pointer. It
// is set just before Run and cleared once Run returns; it owns nothing.
TSimServer* GServer = nullptr;

// Asks the server to stop and does no saving itself: main writes the state after Run has returned.
// A signal that finds a null pointer has no effect.
void OnSignal(int) {
    if (GServer) GServer->Stop();
}

// Ends with a heading because main prints ScenarioKeysHelp() straight after it. The defaults
// quoted here are separate text, so a change to one such as the 10 seconds of --save-every must be
// made in both places.
const char* const Help =
    "Usage: vestrel-sim [options]\n"
    "\n"
    "A simulated Vestrel logger (KB16, GV or GZ) that records realistic data and answers\n"
    "the logger protocol, for trying the program without hardware and for tests.\n"
    "\n"
    "Connections (at least one, or --write-raw; each prints one line on standard output\n"
    "when ready):\n"
    "  --pty                 serve on a pseudo-terminal        -> \"PTY /dev/pts/N\"\n"
    "  --tcp PORT            the logger's byte stream on TCP   -> \"TCP 127.0.0.1:PORT\"\n"
    "  --packet PORT         a packet gateway on TCP (CRC packets, ID echoed)\n"
    "                        behind a cell modem that answers its own requests (wake\n"
    "                        and sleep times, SIM, signal strength and supply voltage)\n"
    "                                                          -> \"PACKET 127.0.0.1:PORT\"\n"
    "  --modem               a dial-up modem on a pseudo-terminal -> \"MODEM /dev/pts/N\"\n"
    "                        (AT commands; ATDT<number> answers CONNECT, then the logger;\n"
    "                        \"+++\" with a 1 s guard time and ATH hang up, ATO resumes)\n"
    "  --bind ADDR           address the TCP ports listen on (default 127.0.0.1)\n"
    "  PORT 0 picks a free port; the line printed tells which.\n"
    "\n"
    "The logger:\n"
    "  --scenario FILE       INI file with the keys below (any sections)\n"
    "  --set KEY=VALUE       one scenario key; repeatable, applied after --scenario\n"
    "  --state FILE          load the logger from FILE when it exists, and save it there\n"
    "                        every --save-every seconds and on exit (Ctrl-C, SIGTERM)\n"
    "  --save-every SEC      default 10\n"
    "  --speed N             the logger clock runs N times faster than real time\n"
    "  --write-raw FILE      write the recording as the RAW file a download would give\n"
    "                        and exit (no connection needed)\n"
    "\n"
    "The line:\n"
    "  --baud N              wire time: every byte takes 11/N seconds (default: instant)\n"
    "  --radio               a radio modem in front of the logger: \"%%%\" enters its\n"
    "                        command mode, AT lines are answered OK, ATCN leaves\n"
    "  --no-prompts          no idle \"*\" prompts (default: one every 225 ms)\n"
    "  --prompt-ms N         idle prompt period\n"
    "  --no-trailing-prompt  no \"*\" after a reply\n"
    "  --frame-timeout-ms N  an unfinished command frame is refused with \"?\" after N ms\n"
    "                        (default 1000)\n"
    "  --connect-delay-ms N  modem: time from ATDT to CONNECT (default 1500)\n"
    "  --guard-ms N          modem: \"+++\" guard time (default 1000)\n"
    "  --no-echo             modem: start with ATE0\n"
    "  --faults LIST         seeded fault injection, for example\n"
    "                        seed=7,parity=0.05,drop=0.02,prompts=0.1,delay=0.05,\n"
    "                        delayms=400,disconnect=0.01,refuse=0.02\n"
    "                        parity: reply parity corrupted; drop: one reply byte lost\n"
    "                        (packets: the whole answer); prompts: 1-3 extra \"*\" first;\n"
    "                        delay: reply held back delayms; disconnect: TCP closed,\n"
    "                        modem NO CARRIER, pseudo-terminal silent for 3 s;\n"
    "                        refuse: a good command answered \"?\"\n"
    "                        badparity=C4:4: the first 4 replies to command byte C4\n"
    "                        (hex) carry a bad parity byte, every run the same\n"
    "  --packet-timeout-ms N packet gateway: how long it collects the logger's reply\n"
    "\n"
    "What the logger does: it answers every command of the protocol (clock, header\n"
    "halves, header and configuration blocks, memory reads with the address echoed,\n"
    "sector selection, the notepads, the administrator notepad, auxiliary power,\n"
    "readings refresh, restart). Bad parity, unknown commands and unknown blocks get\n"
    "\"?\". Acknowledgements are \"*\". A restart or a clock write starts a new recording;\n"
    "a GV/GZ logger reloads its notepad from processor memory at a restart, so write\n"
    "the notepad and then copy it (D3) as the program does. It keeps recording while it\n"
    "runs: a later download sees new data. KB16 memory is a ring from address 160 to\n"
    "0x7F00 (32 KB) or 0xFE00 (64 KB) with the notepad after it; GV/GZ memory is a ring\n"
    "of 64 KB sectors (data up to 0xF800, four notepads after it), each sector with its\n"
    "own header and start stamp.\n"
    "\n"
    "Example scenarios are in src/tools/vestrel-sim/scenarios/ of the source tree.\n"
    "\n"
    "Scenario keys:\n";

// Returns the exit status so that a caller can write "return Usage(...)". Status 2 marks a bad
// command line; failures after parsing end with 1.
int Usage(const std::string& error) {
    std::cerr << "vestrel-sim: " << error << "\nTry vestrel-sim --help\n";
    return 2;
}

}  // namespace

// Works in two stages, each with its own catch: the first reads the options and scenario and
// reports errors as usage mistakes, the second builds the logger and serves it. Standard output
// carries the help and the ready lines, while messages go to standard error, so a calling program
// can parse the former.
int main(int argc, char** argv) {
    TSimScenario scenario;
    // Collected during the loop and applied after the scenario file, so --set overrides the file
    // even when it stands before --scenario.
    std::vector<std::string> sets;
    std::string scenarioFile, stateFile, faults, rawFile;
    TSimServerOptions options;
    int saveEvery = 10;
    // Takes i by reference: it steps onto the value, and the loop's own ++i then moves past it.
    // Both limits are inclusive, and a throw ends in the first catch with status 2.
    auto needInt = [&](int& i, const char* name, int lo, int hi) {
        if (i + 1 >= argc) throw std::runtime_error(std::string(name) + " needs a value");
        int v = 0;
        // The increment runs before anything else in the condition, so argv[i] in the message
        // below is the rejected value and not the option name.
        if (!TryStrToInt(argv[++i], v) || v < lo || v > hi)
            throw std::runtime_error(std::string(name) + ": '" + argv[i] + "' is not a number from " +
                                     std::to_string(lo) + " to " + std::to_string(hi));
        return v;
    };
    // Takes the next argument whatever it looks like: "--state --pty" names a state file "--pty"
    // and opens no terminal.
    auto needText = [&](int& i, const char* name) {
        if (i + 1 >= argc) throw std::runtime_error(std::string(name) + " needs a value");
        return std::string(argv[++i]);
    };
    try {
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            if (a == "--help" || a == "-h") {
                // Acts as soon as the loop reaches it, so a faulty option further left is reported
                // instead, and those further right are not looked at.
                std::cout << Help << ScenarioKeysHelp();
                return 0;
            } else if (a == "--pty") options.Pty = true;
            else if (a == "--modem") options.Modem = true;
            else if (a == "--tcp") options.TcpPort = needInt(i, "--tcp", 0, 65535);
            else if (a == "--packet") options.PacketPort = needInt(i, "--packet", 0, 65535);
            else if (a == "--bind") options.Bind = needText(i, "--bind");
            else if (a == "--scenario") scenarioFile = needText(i, "--scenario");
            else if (a == "--set") sets.push_back(needText(i, "--set"));
            else if (a == "--state") stateFile = needText(i, "--state");
            else if (a == "--write-raw") rawFile = needText(i, "--write-raw");
            else if (a == "--save-every") saveEvery = needInt(i, "--save-every", 1, 86400);
            else if (a == "--speed") options.Speed = needInt(i, "--speed", 1, 100000);
            else if (a == "--baud") {
                int baud = needInt(i, "--baud", 50, 4000000);
                // Seconds per byte, at 11 bit times each: 9600 baud gives 11.0 / 9600, about 1.15
                // ms. The constant must stay floating point, as integer division would give 0 for
                // each rate above 11.
                options.Protocol.ByteTime = 11.0 / baud;
                options.ModemOptions.Baud = baud;
            } else if (a == "--no-prompts") options.Protocol.IdlePrompts = false;
            else if (a == "--radio") options.Protocol.RadioModem = true;
            else if (a == "--prompt-ms") options.Protocol.PromptPeriodMs = needInt(i, "--prompt-ms", 10, 60000);
            else if (a == "--no-trailing-prompt") options.Protocol.TrailingPrompt = false;
            else if (a == "--frame-timeout-ms")
                options.Protocol.FrameTimeoutMs = needInt(i, "--frame-timeout-ms", 10, 600000);
            else if (a == "--connect-delay-ms")
                options.ModemOptions.ConnectDelayMs = needInt(i, "--connect-delay-ms", 0, 600000);
            else if (a == "--guard-ms") options.ModemOptions.GuardMs = needInt(i, "--guard-ms", 0, 10000);
            else if (a == "--no-echo") options.ModemOptions.Echo = false;
            else if (a == "--faults") faults = needText(i, "--faults");
            else if (a == "--packet-timeout-ms")
                options.PacketTimeoutMs = needInt(i, "--packet-timeout-ms", 10, 60000);
            else return Usage("unknown option '" + a + "'");
        }
        // A negative port means "not requested", because 0 is a valid request for a free port.
        // Writing a RAW file needs no connection and is exempt.
        if (rawFile.empty() && !options.Pty && !options.Modem && options.TcpPort < 0 && options.PacketPort < 0)
            return Usage("choose at least one of --pty, --tcp, --packet, --modem");
        // Fault list and scenario are parsed inside this try block so that a malformed one counts
        // as a usage error, before any port or terminal is opened.
        if (!faults.empty()) options.Protocol.Faults = ParseFaults(faults);
        // Replaces the whole scenario, so it has to come before the loop below or the --set values
        // would be lost.
        if (!scenarioFile.empty()) scenario = ScenarioFromIni(ReadFileText(scenarioFile));
        for (const std::string& s : sets) {
            // Splits at the first "=" only: "a=b=c" gives key "a" and value "b=c", and "a=" gives
            // an empty value.
            size_t eq = s.find('=');
            if (eq == std::string::npos) return Usage("--set wants KEY=VALUE, got '" + s + "'");
            SetScenarioOption(scenario, s.substr(0, eq), s.substr(eq + 1));
        }
    } catch (const std::exception& e) {
        return Usage(e.what());
    }

    try {
        // Declared ahead of the server, which works on this logger, so that it is destroyed after
        // it.
        std::unique_ptr<TSimLogger> logger;
        std::string text;
        // A state that can be read takes precedence: the scenario and --set values are then parsed
        // but not used. Otherwise, as on a first run, the logger is built from the scenario and
        // the first save creates the file.
        if (!stateFile.empty() && TryReadFileText(stateFile, text)) {
            logger = TSimLogger::LoadState(text);
            std::cerr << "vestrel-sim: state loaded from " << stateFile << "\n";
        } else {
            logger = std::make_unique<TSimLogger>(scenario);
        }
        // Comes before the server is made, so connection options given alongside are ignored, and
        // the state file is not written on this path.
        if (!rawFile.empty()) {
            WriteFileAtomic(rawFile, SimRecordingAsRaw(*logger));
            std::cout << "RAW " << rawFile << "\n";
            return 0;
        }
        TSimServer server(*logger, options);
        // Must precede the lines below, which report what was really opened: with --tcp 0 the port
        // printed comes from the server, not from the options.
        server.Open();
        if (!server.PtyPath().empty()) std::cout << "PTY " << server.PtyPath() << "\n";
        if (!server.ModemPath().empty()) std::cout << "MODEM " << server.ModemPath() << "\n";
        if (server.TcpPort() >= 0) std::cout << "TCP " << options.Bind << ":" << server.TcpPort() << "\n";
        if (server.PacketPort() >= 0)
            std::cout << "PACKET " << options.Bind << ":" << server.PacketPort() << "\n";
        // Output to a pipe is buffered, so without the flush a program waiting for the ready lines
        // would see nothing while the server runs.
        std::cout.flush();
        std::cerr << "vestrel-sim: logger clock " << SimFormatTime(logger->ClockNow()) << "\n";
        // Catches its own exceptions so that a failed write, for example on a full disk, is
        // reported but does not end the simulation; the next interval tries again.
        auto save = [&]() {
            if (stateFile.empty()) return;
            try {
                WriteFileAtomic(stateFile, logger->SaveState());
            } catch (const std::exception& e) {
                std::cerr << "vestrel-sim: " << e.what() << "\n";
            }
        };
        int ticks = 0;
        server.OnIdle = [&]() {
            // Counts calls, not time: with 10, nine calls only count and the tenth saves and
            // starts again from 0. The option therefore means seconds only as long as the server
            // calls OnIdle once a second.
            if (++ticks >= saveEvery) {
                ticks = 0;
                save();
            }
        };
        // Set before the handlers are installed, so a signal arriving right after finds the
        // server.
        GServer = &server;
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        // By default, writing to a connection the peer has closed would kill the process; ignored,
        // the write fails with an error instead.
        std::signal(SIGPIPE, SIG_IGN);
        server.Run();
        // The handlers stay installed, so with the pointer cleared another Ctrl-C does nothing and
        // cannot cut the final save short.
        GServer = nullptr;
        // Keeps what was recorded since the last periodic save.
        save();
    } catch (const std::exception& e) {
        std::cerr << "vestrel-sim: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
