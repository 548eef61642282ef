/*
 * Carries one command from its options to its exit status. Start readies the Qt application, the
 * signals, the program folder, the project and the address; Run or RunUnconnected then does the
 * work on a separate thread, which creates, uses and closes the connection, while the calling
 * thread watches for a Ctrl-C. Messages, progress and the project's settings belong to the session
 * and are shared by both threads' code. Start has to succeed before either run method is called.
 */
#include "CliLoggerSession.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <mutex>
#include <thread>

#include "CliInterrupt.h"
#include "logger/link/PortNames.h"
#include "logger/records/LoggerAddress.h"
#include "projects/TelephonyDevices.h"
#include "util/StringUtils.h"

namespace {

void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    // QCoreApplication keeps references to argc and argv for as long as it lives, so these must be
    // static; locals would dangle once this function returned.
    static int argc = 1;
    static char name[] = "orvane-cli";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends: destroying it among the static objects at exit
    // would outlive the Qt state it needs.
    new QCoreApplication(argc, argv);
}

// QThread::wait() returns before the thread has run its thread-local clean-up,
// which still holds Qt's own record of the thread. A program that ends in that
// gap leaves the record behind: wait until the thread itself is gone.
void WaitUntilThreadEnded(pid_t tid) {
    // Zero means that the worker never recorded its id, so there is nothing to wait for.
    if (tid <= 0) return;
    // Signal 0 delivers nothing and merely tests whether the thread still exists; the call fails
    // once it is gone. The wait is bounded at 2000 rounds of 1 ms, about two seconds, so a stuck
    // thread cannot hold up the exit for good.
    for (int i = 0; i < 2000 && ::syscall(SYS_tgkill, ::getpid(), tid, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

// Splits an address into its kind, generation and port and checks that the rest fits the kind. `a`
// is reset first and receives its kind before the checks, so a caller can use the kind even when
// false is returned; DefaultGeneration does that.
bool ParseCliAddress(const std::string& text, int generation, int defaultGeneration,
                     const TAllCommunicationSettings& settings, bool usePacketsOverTcp,
                     TCliAddress& a, std::string& error) {
    a = TCliAddress{};
    // A `generation` of 1 or 2 is binding; with 0 the default decides, and any default other than
    // 2 counts as generation 1.
    const int selector = generation == 1 || generation == 2 ? generation
                         : defaultGeneration == 2          ? lgGen2
                                                           : lgGen1;
    const TAddressBarChoice choice = ReadAddressBar(text, usePacketsOverTcp, selector);
    a.SiteName = choice.SiteName;
    a.SiteNumber = choice.SiteNumber;
    a.Kind = choice.Kind;
    a.Generation = generation == 1 || generation == 2 ? generation : choice.Generation;
    const std::string& n = a.SiteNumber;
    if (n.empty()) {
        error = "no logger address given";
        return false;
    }
    const int prefix = LoggerGeneration(n);
    // The prefix takes two characters: G2COM3 leaves COM3, and G2 alone leaves nothing, which is
    // refused below.
    const std::string bare = prefix == lgGen1 || prefix == lgGen2 ? n.substr(2) : n;
    if (bare.empty()) {
        // A generation prefix alone would be dialled as a telephone number.
        error = "\"" + text + "\" names no logger after \"" + n + "\": a port (COMn or a device path), "
                "R<host>[:port], P<host>[:port] or a telephone number follows the generation";
        return false;
    }
    switch (a.Kind) {
        case atDirect:
            a.Port = bare;
            // Either a COM name with a number other than 0 or a path starting with a slash is
            // accepted, such as COM3 or /dev/ttyUSB0. Whether the port exists is not looked at
            // here.
            if (ComPortNumber(bare) == 0 && (bare.empty() || bare[0] != '/')) {
                error = "\"" + text + "\" names no port (COMn or a device path)";
                return false;
            }
            return true;
        case atPhoneNumber:
            return true;
        case atSocket:
        case atPacket: {
            const bool packet = a.Kind == atPacket;
            const bool gen2 = a.Generation == 2;
            // Packet and socket links have separate settings for each generation, so the port used
            // when the address names none comes from one of four places.
            const int defaultPort = packet ? (gen2 ? settings.Gen2Packet : settings.Packet).DefaultPort
                                           : (gen2 ? settings.Gen2Socket : settings.Socket).DefaultPort;
            std::string host;
            int port = 0;
            // Host and port are parsed just to validate the address and are then dropped;
            // OpenConnection hands over the address text itself.
            if (!SocketHostAndPort(n, packet ? 'P' : 'R', defaultPort, host, port)) {
                error = "\"" + text + "\" is no " + (packet ? "packet" : "socket") +
                        " address: a host, then optionally \":\" and a TCP port from 1 to 65535";
                return false;
            }
            return true;
        }
        default:
            error = "\"" + text + "\" is no logger address (COMn, a device path, R<host>[:port], "
                    "P<host>[:port] or a telephone number)";
            return false;
    }
}

std::string ResultReason(TLoggerHWInterface& logger, int result) {
    // The port's own error goes first when the other end closed the link or the result says
    // nothing specific. Otherwise a dropped connection that surfaces as a timeout would be
    // explained as a logger that is not awake.
    const TLoggerPort* port = logger.Framing().Port();
    if (port && (port->ClosedByPeer() || result == crUnknown) && !port->LastError().empty())
        return port->LastError();
    switch (result) {
        case crTimedOut: return "the logger did not answer in time (is it connected and awake?)";
        case crXORFailed: return "the logger's replies kept failing their checksum (a noisy line?)";
        case crInvalidAddress: return "the logger refused the memory address";
        case crCancelled: return "cancelled";
        case crPortAlreadyOpen: return "the port is in use by another program";
        case crDataMisMatch: return "the logger's reply did not match what was sent";
        case crMemoryReset: return "the logger's memory was reset";
        case crBadLoggerGeneration: return "the logger generation does not fit this link";
        case crIncompleteDownload: return "the download was incomplete";
        default: return port && !port->LastError().empty() ? port->LastError() : "the link failed";
    }
}

TCliLoggerSession::TCliLoggerSession(std::string commandName)
    : FCommand(std::move(commandName)), FMessages(FCommand) {}

TCliLoggerSession::~TCliLoggerSession() {
    // The logger holds a pointer to the session's question object, so it is taken back before the
    // members are destroyed.
    FLogger.SetComErrorQuestions(nullptr);
    ReleaseInterrupts();
}

void TCliLoggerSession::Error(const std::string& text) const { FMessages.Error(text); }

bool TCliLoggerSession::Cancelled() const { return Interrupted(); }

// Runs at the start and again for each SwitchProject, which is why it begins by resetting the
// project, the folder and the new-folder mark.
bool TCliLoggerSession::OpenProject(std::string& error) {
    try {
        FProject = TVestrelProject();
        FProjectFolder.clear();
        FNewProjectFolder = false;
        if (!FOptions.Project.empty()) {
            FProjectFolder = fs::absolute(FOptions.Project).lexically_normal();
            // A trailing slash makes the last path element empty: /data/site/ has no file name,
            // while its parent path /data/site ends in "site". Without this step the project would
            // get an empty name.
            if (FProjectFolder.filename().empty()) FProjectFolder = FProjectFolder.parent_path();
            std::error_code ec;
            if (fs::exists(FProjectFolder, ec) && !fs::is_directory(FProjectFolder, ec)) {
                error = "cannot use " + FProjectFolder.string() + " as the project folder: it is a file";
                return false;
            }
            // A folder that does not exist yet is only noted, not created, so a command that fails
            // early leaves no empty project behind. CompleteNewProjectFolder finishes it if the
            // command's work made it.
            FNewProjectFolder = !fs::exists(FProjectFolder, ec);
            if (!FNewProjectFolder) {
                auto failed = CreateProjectTree(FProjectFolder);
                if (!failed.empty()) {
                    error = "cannot create the project folder " + failed.front().string();
                    return false;
                }
            }
            FProject.Name = FProjectFolder.filename().string();
            FProject.BaseFolder = FProjectFolder.string();
        }
        // A named settings file wins over the project's own; with neither, the path stays empty
        // and the defaults apply.
        FSettingsFile = !FOptions.Settings.empty() ? fs::path(FOptions.Settings)
                        : !FProjectFolder.empty()  ? ProjectSettingsFile(FProjectFolder, FProject.Name)
                                                   : fs::path();
        // Only a file the user named must exist. A project's missing settings file is no error,
        // since the defaults stand in for it.
        if (!FOptions.Settings.empty() && !fs::is_regular_file(FSettingsFile)) {
            error = "no settings file " + FOptions.Settings;
            return false;
        }
        // Without a project the base folder is where the settings file lies, or the current folder
        // if there is no settings file either.
        const fs::path settingsFolder =
            !FProjectFolder.empty() ? FProjectFolder
            : !FSettingsFile.empty() ? fs::absolute(FSettingsFile).parent_path()
                                     : fs::current_path();
        if (FProject.BaseFolder.empty()) FProject.BaseFolder = settingsFolder.string();
        // A missing file reads as an empty one: every setting takes its default.
        FProject.OpenConfigFromIni(FSettingsFile.string(), FEnv.ProgramFolder);
        // A project keeps its settings file, as a project made in the window does
        // (a new one once the command has written into it).
        if (!FProjectFolder.empty() && !FNewProjectFolder && !fs::exists(FSettingsFile))
            FProject.SaveConfigAsIni(FSettingsFile.string());
        // --baud: this run's links at that rate, the settings file untouched.
        if (FOptions.BaudRate > 0) {
            auto& c = FProject.ComSettings;
            for (TCommunicationSettings* one : std::initializer_list<TCommunicationSettings*>{
                     &c.Direct, &c.Gen2Direct, &c.Modem, &c.Gen2Modem, &c.Socket, &c.Gen2Socket, &c.Packet,
                     &c.Gen2Packet})
                one->BaudRate = FOptions.BaudRate;
        }
        FState.CurrentProject = &FProject;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

// Completes the folder of a new project once the work has created it. The mark is cleared first,
// so this happens once per project, and failures are mere warnings because the command's own
// result already stands.
void TCliLoggerSession::CompleteNewProjectFolder() {
    std::error_code ec;
    if (!FNewProjectFolder || !fs::is_directory(FProjectFolder, ec)) return;
    FNewProjectFolder = false;
    try {
        for (const fs::path& failed : CreateProjectTree(FProjectFolder))
            FMessages.Warning("cannot create the project folder " + failed.string());
        if (!fs::exists(FSettingsFile)) FProject.SaveConfigAsIni(FSettingsFile.string());
    } catch (const std::exception& e) {
        FMessages.Warning(e.what());
    }
}

// The earlier `--settings` is cleared because it would otherwise take precedence over the new
// project's file. The remaining options stay in force, so a given baud rate is applied to the new
// project as well.
bool TCliLoggerSession::SwitchProject(const fs::path& folder, std::string& error) {
    FOptions.Project = folder.string();
    FOptions.Settings.clear();
    return OpenProject(error);
}

// A given `--gen` decides. Otherwise the address is parsed once just to learn its kind, with any
// error ignored, and the project's default for that kind is returned: an R address takes the
// socket default, and a kind that is none of the three named falls to the direct one.
int TCliLoggerSession::DefaultGeneration(const std::string& addressText) const {
    if (FOptions.Generation == 1 || FOptions.Generation == 2) return FOptions.Generation;
    const auto& d = FProject.ComSettings.DefaultLoggerGeneration;
    TCliAddress probe;
    std::string ignored;
    ParseCliAddress(addressText, 0, 1, FProject.ComSettings, FProject.Options.UsePacketsOverTCPIP,
                    probe, ignored);
    return probe.Kind == atPhoneNumber ? d.Modem
           : probe.Kind == atPacket    ? d.Packet
           : probe.Kind == atSocket    ? d.Socket
                                       : d.Direct;
}

bool TCliLoggerSession::ArgumentsOk(const std::string& error) const {
    if (error.empty()) return true;
    Error(error + " (see orvane-cli " + FCommand + " --help)");
    return false;
}

bool TCliLoggerSession::Start(const TCliLinkOptions& options) {
    std::string error;
    if (StartSession(options, error)) return true;
    Error(error);
    return false;
}

// The order counts: the options are stored first because OpenProject reads them, the environment
// supplies the program folder that OpenProject needs, and the address comes last because its
// default generation and ports are in the project's settings. No link is opened here.
bool TCliLoggerSession::StartSession(const TCliLinkOptions& options, std::string& error) {
    FOptions = options;
    EnsureApplication();
    CatchInterrupts();
    try {
        FEnv = DefaultProjectEnvironment();
        // Files that could not be placed in the program folder give warnings and do not stop the
        // command.
        for (const std::string& e : SeedProgramFolder(FEnv.ProgramFolder, InstalledShareFolder()))
            FMessages.Warning(e);
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (!OpenProject(error)) return false;
    // The generation selector: the project's default for this kind of link.
    if (!FOptions.Address.empty() &&
        !ParseCliAddress(FOptions.Address, 0, DefaultGeneration(FOptions.Address),
                         FProject.ComSettings, FProject.Options.UsePacketsOverTCPIP, FAddress, error))
        return false;
    FLogger.CommunicationProgress().OnChange = [this](const TProgressState& s) { ShowProgress(s); };
    FLogger.SetComErrorQuestions(&FComErrorQuestions);
    return true;
}

void TCliLoggerSession::ShowProgress(const TProgressState& s) { ShowCliProgress(s.Progress, s.Caption); }

bool TCliLoggerSession::ChosenModem(TTelephonyDevice& device, std::string& error) const {
    device = TTelephonyDevice{};
    if (FOptions.Modem.empty()) return true;  // the settings' selected modem
    // Known device names are tried before port names, so an entry in the device list wins over a
    // port of the same name.
    for (const auto& d : LoadTelephonyDevices(FEnv.ProgramFolder))
        if (d.Name == FOptions.Modem) {
            device = d;
            return true;
        }
    if (PortDevicePath(FOptions.Modem).empty()) {
        error = "--modem " + FOptions.Modem + " is neither a port nor a device of " +
                TelephonyDevicesFile(FEnv.ProgramFolder).string();
        return false;
    }
    // A plain port is not in the device list, so an entry is made up for it, with the port as both
    // of its first two values.
    device = {FOptions.Modem, FOptions.Modem, "ATZ"};
    return true;
}

// Applies the parsed address to the connection and connects. All selections have to be made before
// ConnectIfNeeded, which works from them.
bool TCliLoggerSession::OpenConnection() {
    // The connection exists only while RunOnWorker's thread is running, so a call from outside the
    // work fails here.
    if (!FConnection) return false;
    TLoggerConnection& c = *FConnection;
    std::string error;
    if (FAddress.Kind == atPhoneNumber && !ChosenModem(c.ChosenModemDevice, error)) {
        Error(error);
        return false;
    }
    // The generation selector and the port selector of the window.
    c.SetSelectedGeneration(FAddress.Generation);
    c.SetAddressText(FOptions.Address);
    if (FAddress.Kind == atDirect) c.SetDirectPortName(FAddress.Port);
    // Framing starts afresh for each link, so a packet mode left from a previous connection does
    // not carry over to the next address.
    FLogger.Framing().UsePackets = false;
    FLogger.Framing().Initialize();
    FConnected = c.ConnectIfNeeded();
    return FConnected;
}

// Moves the session to another logger from within the work. The old link is closed before the new
// address is checked, so a bad address leaves the session without a connection; the stored address
// text changes only when the new one parses.
bool TCliLoggerSession::Connect(const std::string& addressText) {
    Disconnect();
    std::string error;
    if (!ParseCliAddress(addressText, 0, DefaultGeneration(addressText),
                         FProject.ComSettings, FProject.Options.UsePacketsOverTCPIP, FAddress, error)) {
        Error(error);
        return false;
    }
    FOptions.Address = addressText;
    return OpenConnection();
}

void TCliLoggerSession::Disconnect() {
    if (!FConnected || !FConnection) return;
    // Cleared before closing, so a repeated call does nothing: RunOnWorker disconnects after the
    // work even if the work has already done so.
    FConnected = false;
    // A Ctrl-C ends the closing delay early; the link then closes with the connection.
    FConnection->DisconnectIfNeeded();
}

// Runs `work` on a new thread and blocks until that thread is gone, which is what lets the lambdas
// capture this function's locals by reference. The result is 130 after an interrupt, 1 after an
// exception, and otherwise what `work` returned.
int TCliLoggerSession::RunOnWorker(const std::function<int()> &work) {
    std::atomic<bool> done{false};
    std::atomic<pid_t> workerTid{0};
    // Needs no atomic, as it is read only after thread->wait(). It starts at 1 so that a worker
    // that never reaches the work cannot pass for a success.
    int status = 1;
    // The worker owns the ports: they are made, used and closed on it.
    QThread* thread = QThread::create([&] {
        workerTid = ::gettid();
        // The whole command is one operation: a Ctrl-C cancels all of it.
        TCommunicationOperation operation(FLogger.CommunicationProgress());
        try {
            FConnection = std::make_unique<TLoggerConnection>(FLogger, FState, FMessages);
            FConnection->ProgramFolder = FEnv.ProgramFolder.string();
            FConnection->ComErrorHandler = [this](const std::string& text) {
                if (!Interrupted()) Error(text);
            };
            status = work();
        } catch (const std::exception& e) {
            Error(e.what());
            status = 1;
        }
        // Reached after an exception too, since both outcomes leave the try block normally. The
        // link is closed first, then the connection destroyed and the port released, all on the
        // thread that made them; `done` is set last because it ends the watching loop.
        Disconnect();
        FConnection.reset();
        FLogger.Framing().SetPort(nullptr);
        done = true;
    });
    thread->start();
    bool cancelled = false;
    while (!done) {
        // The one place where a Ctrl-C becomes the operation's cancel. A request
        // is refused while a step may not be cancelled (or before the operation
        // began): it is made again until it is taken, and then stays.
        if (Interrupted() && !cancelled) cancelled = FLogger.CommunicationProgress().Cancel();
        // Sets the pace of the polling: a Ctrl-C is noticed within about 20 ms, and a refused
        // cancel is tried again at the same interval.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    thread->wait();
    delete thread;
    WaitUntilThreadEnded(workerTid);
    EndCliProgress();
    // Comes before the status is judged, so a new project folder is completed even when the
    // command failed or was cancelled after creating it.
    CompleteNewProjectFolder();
    // An interrupt outweighs the work's own status, so even work that returned 0 ends with 130 if
    // the signal arrived before this line.
    if (Interrupted()) {
        Error("cancelled");
        return 130;
    }
    if (status == 0) FMessages.Summary();
    return status;
}

// When the link cannot be opened, the result is 1 and `work` is not called.
int TCliLoggerSession::Run(const std::function<int(TLoggerHWInterface&)>& work) {
    return RunOnWorker([&] {
        if (!OpenConnection()) return 1;
        return work(FLogger);
    });
}

// The connection object exists but is not opened; `work` can call Connect itself, or leave the
// port free for another program as the firmware command needs.
int TCliLoggerSession::RunUnconnected(const std::function<int(TLoggerHWInterface&)>& work) {
    return RunOnWorker([&] { return work(FLogger); });
}
