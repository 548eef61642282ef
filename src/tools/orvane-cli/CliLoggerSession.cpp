#include "CliLoggerSession.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include "logger/link/ModemLoggerPort.h"
#include "logger/link/PortNames.h"
#include "logger/link/SerialLoggerPort.h"
#include "logger/link/TcpLoggerPort.h"
#include "logger/records/LoggerAddress.h"
#include "projects/TelephonyDevices.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

std::atomic<bool> GInterrupted{false};

extern "C" void OnInterrupt(int) { GInterrupted = true; }

void EnsureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "orvane-cli";
    static char* argv[] = {name, nullptr};
    // Lives until the process ends: destroying it among the static objects at exit
    // would outlive the Qt state it needs.
    new QCoreApplication(argc, argv);
}

// A socket or packet site number without its kind letter and generation prefix;
// false when it names the other kind.
bool StripTcpPrefix(std::string number, char letter, char other, std::string& rest) {
    number = Trim(number);
    auto up = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    if (!number.empty() && up(number[0]) == other) return false;
    if (number.size() > 2 && up(number[2]) == other && up(number[0]) == 'G') return false;
    if (!number.empty() && up(number[0]) == letter) number.erase(0, 1);
    else if (number.size() > 2 && up(number[0]) == 'G' && up(number[2]) == letter) number.erase(0, 3);
    rest = number;
    return true;
}

}  // namespace

bool ParseCliAddress(const std::string& text, int generation, int defaultGeneration,
                     const TAllCommunicationSetttings& settings, bool usePacketsOverTcp,
                     TCliAddress& a, std::string& error) {
    a = TCliAddress{};
    const size_t bar = text.find('|');
    if (bar == std::string::npos) {
        a.SiteNumber = Trim(text);
    } else {
        a.SiteName = text.substr(0, bar);
        a.SiteNumber = Trim(text.substr(bar + 1));
    }
    const std::string& n = a.SiteNumber;
    if (n.empty()) {
        error = "no logger address given";
        return false;
    }
    a.Kind = AddressType(n, usePacketsOverTcp);
    const int prefix = LoggerGeneration(n);
    if (generation == 1 || generation == 2) a.Generation = generation;
    else if (prefix == 1 || prefix == 2) a.Generation = prefix;
    else a.Generation = defaultGeneration == 2 ? 2 : 1;

    const std::string bare = prefix == 1 || prefix == 2 ? n.substr(2) : n;
    switch (a.Kind) {
        case atDirect:
            a.Port = bare;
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
            std::string rest;
            if (!StripTcpPrefix(n, packet ? 'P' : 'R', packet ? 'R' : 'P', rest)) {
                error = "\"" + text + "\" is not a " + (packet ? "packet" : "socket") + " address";
                return false;
            }
            const int defaultPort = packet ? (a.Generation == 2 ? settings.Gen2Packet : settings.Packet).DefaultPort
                                           : (a.Generation == 2 ? settings.Gen2Socket : settings.Socket).DefaultPort;
            const size_t colon = rest.find(':');
            if (colon == std::string::npos) {
                a.Host = rest;
                a.TcpPort = defaultPort;
            } else {
                a.Host = rest.substr(0, colon);
                int port = 0;
                if (!TryStrToInt(rest.substr(colon + 1), port) || port <= 0 || port > 65535) {
                    error = "\"" + text + "\": the TCP port is not a number from 1 to 65535";
                    return false;
                }
                a.TcpPort = port;
            }
            if (a.Host.empty()) {
                error = "\"" + text + "\" names no host";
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

bool WantsHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) return true;
    return false;
}

bool TakeLinkOption(int argc, char** argv, int& i, TCliLinkOptions& o, std::string& error) {
    const std::string arg = argv[i];
    auto value = [&](std::string& target) {
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        target = argv[++i];
        return true;
    };
    std::string v;
    if (arg == "--gen") {
        if (!value(v)) return true;
        if (v != "1" && v != "2") error = "--gen is 1 or 2, not " + v;
        else o.Generation = v[0] - '0';
        return true;
    }
    if (arg == "--baud") {
        if (!value(v)) return true;
        int baud = 0;
        if (!TryStrToInt(v, baud) || baud < 50 || baud > 4000000) error = "--baud is no baud rate: " + v;
        else o.BaudRate = baud;
        return true;
    }
    if (arg == "--settings") return value(o.Settings), true;
    if (arg == "--modem") return value(o.Modem), true;
    if (arg == "--project") return value(o.Project), true;
    return false;
}

TCliLoggerSession::TCliLoggerSession(std::string commandName) : FCommand(std::move(commandName)) {}

TCliLoggerSession::~TCliLoggerSession() {
    if (FPort) FPort->Close();
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

void TCliLoggerSession::Error(const std::string& text) const {
    std::fprintf(stderr, "orvane-cli %s: %s\n", FCommand.c_str(), text.c_str());
}

bool TCliLoggerSession::Cancelled() const { return GInterrupted; }

bool TCliLoggerSession::OpenProject(std::string& error) {
    try {
        FProject = TVestrelProject();
        FProjectFolder.clear();
        if (!FOptions.Project.empty()) {
            FProjectFolder = fs::absolute(FOptions.Project).lexically_normal();
            if (FProjectFolder.filename().empty()) FProjectFolder = FProjectFolder.parent_path();
            fs::create_directories(FProjectFolder);
            auto failed = CreateProjectTree(FProjectFolder);
            if (!failed.empty()) {
                error = "cannot create the project folder " + failed.front().string();
                return false;
            }
            FProject.Name = FProjectFolder.filename().string();
            FProject.BaseFolder = FProjectFolder.string();
        }
        FSettingsFile = !FOptions.Settings.empty() ? fs::path(FOptions.Settings)
                        : !FProjectFolder.empty()  ? FProjectFolder / (FProject.Name + ".ini")
                                                   : fs::path();
        if (!FOptions.Settings.empty() && !fs::is_regular_file(FSettingsFile)) {
            error = "no settings file " + FOptions.Settings;
            return false;
        }
        const fs::path settingsFolder =
            !FProjectFolder.empty() ? FProjectFolder
            : !FSettingsFile.empty() ? fs::absolute(FSettingsFile).parent_path()
                                     : fs::current_path();
        if (FProject.BaseFolder.empty()) FProject.BaseFolder = settingsFolder.string();
        // A missing file reads as an empty one: every setting takes its default.
        FProject.OpenConfigFromIni(FSettingsFile.string(), FEnv.ProgramFolder);
        // A new project keeps its settings file, as a project made in the window does.
        if (!FProjectFolder.empty() && !fs::exists(FSettingsFile))
            FProject.SaveConfigAsIni(FSettingsFile.string());
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    return true;
}

bool TCliLoggerSession::SwitchProject(const fs::path& folder, std::string& error) {
    FOptions.Project = folder.string();
    FOptions.Settings.clear();
    return OpenProject(error);
}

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

bool TCliLoggerSession::Start(int, char**, const TCliLinkOptions& options, std::string& error) {
    FOptions = options;
    EnsureApplication();
    GInterrupted = false;
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    FProgressIsTerminal = isatty(fileno(stderr));
    try {
        FEnv = DefaultProjectEnvironment();
        SeedProgramFolder(FEnv.ProgramFolder, InstalledShareFolder());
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
    return true;
}

void TCliLoggerSession::ShowProgress(const TProgressState& s) {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    if (s.Caption.empty()) return;
    const int percent = s.Progress < 0 ? 0 : s.Progress > 100 ? 100 : s.Progress;
    if (percent == FLastPercent && s.Caption == FLastCaption) return;
    if (FProgressIsTerminal) {
        char bar[31];
        const int filled = percent * 30 / 100;
        for (int i = 0; i < 30; ++i) bar[i] = i < filled ? '#' : '.';
        bar[30] = 0;
        std::fprintf(stderr, "\r[%s] %3d%% %-60.60s", bar, percent, s.Caption.c_str());
    } else {
        // Lines for a log: one per caption and per step of 10 %.
        if (s.Caption == FLastCaption && percent / 10 == FLastPercent / 10) return;
        std::fprintf(stderr, "%d%% %s\n", percent, s.Caption.c_str());
    }
    std::fflush(stderr);
    FLastPercent = percent;
    FLastCaption = s.Caption;
}

void TCliLoggerSession::ApplySettings(const TCommunicationSettings& s) {
    FLogger.MaxXORRetries = s.RetriesOnErrors;
    FLogger.GlobalCOMTimeOut = s.TimeOut;
    FLogger.WaitForStarToSend = s.WaitForStarToSend;
    FLogger.WaitForStarToSendSetClock = s.WaitForStarToSendSetClock;
    FLogger.WaitForTrailingStar = s.WaitForStartAtEnd;
    FLogger.SetLatency(s.MaximumLatency);
    FLogger.SetInterCharacterDelay(s.InterCharacterDelay);
    if (s.DownloadBlockSize > 0) FLogger.PacketSize = s.DownloadBlockSize;
}

bool TCliLoggerSession::OpenPort(std::string& error) {
    const TCliAddress& a = FAddress;
    const auto& com = FProject.ComSettings;
    const bool gen2 = a.Generation == 2;
    const TCommunicationSettings* settings = nullptr;
    int baud = 0;
    FLogger.UsePackets = false;
    FLogger.ClearPacketData();
    switch (a.Kind) {
        case atDirect: {
            settings = gen2 ? &com.Gen2Direct : &com.Direct;
            baud = FOptions.BaudRate ? FOptions.BaudRate : settings->BaudRate;
            FPort = std::make_unique<TSerialLoggerPort>(a.Port, baud > 0 ? baud : 9600);
            break;
        }
        case atSocket:
        case atPacket: {
            const bool packet = a.Kind == atPacket;
            settings = packet ? static_cast<const TCommunicationSettings*>(gen2 ? &com.Gen2Packet : &com.Packet)
                              : static_cast<const TCommunicationSettings*>(gen2 ? &com.Gen2Socket : &com.Socket);
            baud = FOptions.BaudRate ? FOptions.BaudRate : settings->BaudRate;
            FPort = std::make_unique<TTcpLoggerPort>(a.Host, a.TcpPort, baud > 0 ? baud : 9600);
            FLogger.UsePackets = packet;
            const int delay = packet ? (gen2 ? com.Gen2Packet : com.Packet).OpenConnectionDelay
                                     : (gen2 ? com.Gen2Socket : com.Socket).OpenConnectionDelay;
            // The opening delay of the gateway, ended early by Ctrl-C.
            for (int ms = 0; ms < delay * 1000 && !GInterrupted; ms += 50)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (GInterrupted) {
                error = "cancelled";
                FPort.reset();
                return false;
            }
            break;
        }
        case atPhoneNumber: {
            const auto& m = gen2 ? com.Gen2Modem : com.Modem;
            settings = &m;
            baud = FOptions.BaudRate ? FOptions.BaudRate : m.BaudRate;
            // --modem: a port, or the name of a device of modems.ini; else the
            // project's chosen device, else the first one listed.
            const auto devices = LoadTelephonyDevices(FEnv.ProgramFolder);
            TTelephonyDevice device;
            const std::string wanted = !FOptions.Modem.empty() ? FOptions.Modem : m.SelectedModem;
            bool found = false;
            for (const auto& d : devices)
                if (d.Name == wanted) device = d, found = true;
            if (!found && !FOptions.Modem.empty()) {
                if (!PortDevicePath(FOptions.Modem).empty()) {
                    device.Name = FOptions.Modem;
                    device.Port = FOptions.Modem;
                    device.InitString = "ATZ";
                    found = true;
                } else {
                    error = "--modem " + FOptions.Modem + " is neither a port nor a device of " +
                            TelephonyDevicesFile(FEnv.ProgramFolder).string();
                    return false;
                }
            }
            if (!found && !devices.empty()) device = devices.front(), found = true;
            if (!found) {
                error = "No TAPI devices were found on this system.  Please ensure that your modem is "
                        "installed and selected in your project options and then try again.";
                return false;
            }
            auto line = std::make_unique<TSerialLoggerPort>(device.Port, baud > 0 ? baud : 9600);
            auto modem = std::make_unique<TModemLoggerPort>(std::move(line));
            modem->PhoneNumber = a.SiteNumber;
            modem->InitString = device.InitString;
            modem->MaxDialAttempts = m.DialingRetries > 0 ? m.DialingRetries : 1;
            modem->DialRetryWaitSeconds = m.TimeBetweenDialingRetries;
            {
                std::lock_guard<std::mutex> lock(FModemMutex);
                FModem = modem.get();
            }
            if (GInterrupted) modem->CancelRequested = true;
            FPort = std::move(modem);
            break;
        }
        default:
            error = "no connection for this address";
            return false;
    }
    FLogger.SetPort(FPort.get());
    FLogger.Initialize();
    ApplySettings(*settings);
    FLogger.Generation = a.Generation;
    const TPortOpenResult r = FPort->Open();
    if (r != poOK) {
        std::string why = FPort->LastError();
        if (FModem && !FModem->LastModemReply().empty()) why = FModem->LastModemReply();
        error = "Could not open " + Trim(FOptions.Address) + "." + (why.empty() ? "" : " (" + why + ")");
        {
            std::lock_guard<std::mutex> lock(FModemMutex);
            FModem = nullptr;
        }
        FPort.reset();
        FLogger.SetPort(nullptr);
        return false;
    }
    FPort->SetRTS(true);
    return true;
}

bool TCliLoggerSession::Connect(const std::string& addressText) {
    Disconnect();
    std::string error;
    if (!ParseCliAddress(addressText, 0, DefaultGeneration(addressText),
                         FProject.ComSettings, FProject.Options.UsePacketsOverTCPIP, FAddress, error)) {
        Error(error);
        return false;
    }
    FOptions.Address = addressText;
    if (!OpenPort(error)) {
        if (!GInterrupted) Error(error);
        return false;
    }
    return true;
}

void TCliLoggerSession::Disconnect() {
    if (!FPort) return;
    if (FModem) FModem->HangUp();
    if (FAddress.Kind == atSocket || FAddress.Kind == atPacket) {
        // The closing delay of the generation-1 settings of the link's kind: the
        // gateway gets that long to end the call, or until it closes the link.
        const auto& com = FProject.ComSettings;
        const int delay = FAddress.Kind == atPacket ? com.Packet.CloseConnectionDelay
                                                    : com.Socket.CloseConnectionDelay;
        TBytes ignored;
        for (int ms = 0; ms < delay * 1000 && !GInterrupted && !FPort->ClosedByPeer(); ms += 100)
            FPort->Read(ignored, 100);
    }
    FPort->SetRTS(false);
    FPort->Close();
    FLogger.SetPort(nullptr);
    {
        std::lock_guard<std::mutex> lock(FModemMutex);
        FModem = nullptr;
    }
    FPort.reset();
}

int TCliLoggerSession::RunOnWorker(const std::function<int()> &work) {
    std::atomic<bool> done{false};
    int status = 1;
    // The worker owns the ports: they are made, used and closed on it.
    QThread* thread = QThread::create([&] {
        try {
            status = work();
        } catch (const std::exception& e) {
            Error(e.what());
            status = 1;
        }
        Disconnect();
        done = true;
    });
    thread->start();
    while (!done) {
        // Repeated until the work ends: a request made while a step may not be
        // cancelled is dropped, and each operation that ends on it clears it.
        if (GInterrupted) {
            FLogger.CommunicationProgress().Cancel();
            std::lock_guard<std::mutex> lock(FModemMutex);
            if (FModem) FModem->CancelRequested = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    thread->wait();
    delete thread;
    if (FProgressIsTerminal && FLastPercent >= 0) std::fputc('\n', stderr);
    if (GInterrupted) {
        Error("cancelled");
        return 130;
    }
    return status;
}

int TCliLoggerSession::Run(const std::function<int(TLoggerHWInterface&)>& work) {
    return RunOnWorker([&] {
        std::string error;
        if (!OpenPort(error)) {
            if (!GInterrupted) Error(error);
            return 1;
        }
        return work(FLogger);
    });
}

int TCliLoggerSession::RunUnconnected(const std::function<int(TLoggerHWInterface&)>& work) {
    return RunOnWorker([&] { return work(FLogger); });
}
