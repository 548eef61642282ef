/*
 * Opens, watches and ends the link to a logger over a direct serial port, a dialled modem or a TCP
 * connection. Connect reads the address text, settles the logger generation and picks the route
 * with its settings. The route then makes a port object and attaches it to the shared framing
 * layer, which holds a plain pointer to it, so a port has to be detached or replaced there before
 * it is destroyed. FLinkKind records which port carries the link, and HangUp, LinkClosedByPeer and
 * Poll act on it. When a remote link fails to open or ends, the framing goes back to the direct
 * port. Poll must be called regularly while a link is idle, as it notices a far-end close and
 * sends the keep-alive reading.
 */
#include "visit/LoggerConnection.h"

#include <thread>

#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "logger/link/ModemLoggerPort.h"
#include "logger/link/PortNames.h"
#include "logger/link/SerialLoggerPort.h"
#include "logger/link/TcpLoggerPort.h"
#include "projects/ProjectUnit.h"
#include "projects/TelephonyDevices.h"
#include "settings/ProjectOptions.h"
#include "util/Clock.h"
#include "util/DateTimeUtils.h"
#include "util/StringUtils.h"

namespace {

const char* const NoModemDevices =
    "No modems were found on this system.  Please ensure that your modem is listed in modems.ini "
    "in the program folder and selected in your project options and then try again.";
const char* const ComPortAlreadyOpen =
    "The com port was already open.  This can happen if  more than one copy of Orvane is running "
    "at once. Open Call 2.";
const char* const ModemDisconnected = "The modem disconnected from the datalogger unexpectedly.";
const char* const LoggerDisconnected = "The datalogger disconnected unexpectedly.";

std::string TimeOfDay() { return FormatDateTime("hh:nn:ss", Now()); }

// The port's reason for a failed open, without the device name the message
// already shows ("/dev/ttyS4: Permission denied" -> "Permission denied",
// "10.0.0.9:4001: Connection refused" -> "Connection refused").
std::string OpenFailureReason(const std::string& lastError) {
    // The text is cut only when no space comes before the first ": ". A space earlier on means the
    // part before the colon is wording and not a device name, so the whole message is kept.
    const size_t colon = lastError.find(": ");
    if (colon != std::string::npos && lastError.find(' ') > colon) return lastError.substr(colon + 2);
    return lastError;
}

// Converts ASCII letters alone, so the result does not depend on the locale and other bytes pass
// through unchanged.
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

}  // namespace

// Splits "name|number" at the first bar; without a bar the whole text is the number. The result is
// a plain value and no connection state is touched, so SetAddressText can call this on text that
// is not about to be dialled.
TAddressBarChoice ReadAddressBar(const std::string& text, bool usePacketsOverTCPIP,
                                 int selectorGeneration) {
    TAddressBarChoice choice;
    const size_t bar = text.find('|');
    if (bar == std::string::npos) {
        choice.SiteNumber = Trim(text);
    } else {
        choice.SiteName = text.substr(0, bar);
        choice.SiteNumber = Trim(text.substr(bar + 1));
    }
    choice.Kind = AddressType(choice.SiteNumber, usePacketsOverTCPIP);
    const int prefix = LoggerGeneration(choice.SiteNumber);
    // A generation prefix in the address wins over the selector, which counts only when the prefix
    // is unknown. With the selector on generation 1, an address prefixed for generation 2 still
    // gives generation 2. Anything undecided also ends as generation 2.
    choice.Generation =
        prefix == lgGen1 || (prefix == lgUnknown && selectorGeneration == lgGen1) ? lgGen1 : lgGen2;
    if (choice.Kind == atDirect) {
        const std::string whole = Trim(text);
        std::string number = choice.SiteNumber;
        // The two-character generation prefix is taken off a copy, so a device path behind it is
        // recognised by its leading slash while SiteNumber keeps the prefix for the caller.
        if (LoggerGeneration(number) == lgGen1 || LoggerGeneration(number) == lgGen2)
            number.erase(0, 2);
        // A COM name is accepted only without a bar and with nothing but digits after its first
        // three characters. "com4" becomes "COM4", so both spellings name the same port object
        // later. A device path keeps its case, because such names can be case-sensitive.
        if (bar == std::string::npos && ComPortNumber(whole) > 0 &&
            whole.size() > 3 && whole.substr(3).find_first_not_of("0123456789") == std::string::npos)
            choice.DirectPort = UpperCase(whole);
        else if (!number.empty() && number[0] == '/')
            choice.DirectPort = number;
    }
    return choice;
}

bool SocketHostAndPort(const std::string& siteNumber, char letter, int defaultPort,
                       std::string& host, int& port) {
    const char other = letter == 'R' ? 'P' : 'R';
    std::string s = Trim(siteNumber);
    if ((!s.empty() && Upper(s[0]) == other) || (s.size() > 2 && Upper(s[2]) == other)) return false;
    if (!s.empty() && Upper(s[0]) == letter)
        s.erase(0, 1);
    else if (s.size() > 2 && (s[0] == 'G' || s[0] == 'g') && Upper(s[2]) == letter)
        s.erase(0, 3);
    const size_t colon = s.find(':');
    if (colon == std::string::npos) {
        host = s;
        port = defaultPort;
    } else {
        host = s.substr(0, colon);
        const std::string number = Trim(s.substr(colon + 1));
        // Checking for one to five digits first means std::stoi can neither throw nor overflow. A
        // value such as 70000 passes here and is turned down by the range test that follows.
        if (number.empty() || number.size() > 5 ||
            number.find_first_not_of("0123456789") != std::string::npos)
            return false;
        port = std::stoi(number);
        if (port <= 0 || port > 65535) return false;
    }
    return !host.empty();
}

// ---- the connection -------------------------------------------------------------------------

TLoggerConnection::TLoggerConnection(TLoggerHWInterface& logger, TApplicationState& state,
                                     TMessageSink& messages, TConnectionView* view)
    : FLogger(logger), FState(state), FMessages(messages), FView(view ? view : &FNoView) {}

// The framing belongs to the logger object and can outlive this one, while the three ports are
// destroyed with it. Clearing the pointer keeps the framing from using a destroyed port; a port
// attached by someone else is left in place.
TLoggerConnection::~TLoggerConnection() {
    if (FLogger.Framing().Port() == FDirectPort.get() || FLogger.Framing().Port() == FTcpPort.get() ||
        FLogger.Framing().Port() == FModemPort.get())
        FLogger.Framing().SetPort(nullptr);
}

// With no project open, a shared set of defaults is returned, so callers need no null check. The
// reference otherwise points into the current project and must not be kept across a change of
// project.
const TAllCommunicationSettings& TLoggerConnection::ComSettings() const {
    static const TAllCommunicationSettings defaults;
    return FState.CurrentProject ? FState.CurrentProject->ComSettings : defaults;
}

const TProjectOptions& TLoggerConnection::Options() const {
    static const TProjectOptions defaults;
    return FState.CurrentProject ? FState.CurrentProject->Options : defaults;
}

bool TLoggerConnection::UserConnected() const { return FState.UserConnected; }
void TLoggerConnection::SetUserConnected(bool value) { FState.UserConnected = value; }
bool TLoggerConnection::RemoteConnectionActive() const { return FState.RemoteConnectionActive; }

// A usable direct address switches the port name at once, before any connect. Other kinds of
// address leave the direct port as it was.
void TLoggerConnection::SetAddressText(const std::string& text) {
    FAddressText = text;
    const TAddressBarChoice choice = ReadAddressBar(text, Options().UsePacketsOverTCPIP, FSelectedGeneration);
    if (choice.Kind == atDirect && !choice.DirectPort.empty()) SetDirectPortName(choice.DirectPort);
}

// A new name drops the old port object: it is detached from the framing first, then closed and
// destroyed. No replacement is made here; DirectPort creates it when next asked. Setting the same
// name again leaves an open port undisturbed.
void TLoggerConnection::SetDirectPortName(const std::string& name) {
    if (name == FDirectPortName) return;
    FDirectPortName = name;
    if (FDirectPort && FDirectPort->Name() != name) {
        if (FLogger.Framing().Port() == FDirectPort.get()) FLogger.Framing().SetPort(nullptr);
        FDirectPort->Close();
        FDirectPort.reset();
    }
}

// Creates the direct port on first use or after a change of name, without opening it. An empty
// name is filled from the project's default COM port, and a baud rate of zero or less becomes
// 9600.
TSerialLoggerPort& TLoggerConnection::DirectPort() {
    if (FDirectPortName.empty()) FDirectPortName = "COM" + std::to_string(ComSettings().Direct.DefaultComPort);
    if (!FDirectPort || FDirectPort->Name() != FDirectPortName) {
        // Attachment has to be tested while the old object still exists, since the assignment
        // below destroys it. If the framing was using the old port, it is pointed at the new one.
        const bool attached = FDirectPort && FLogger.Framing().Port() == FDirectPort.get();
        if (FDirectPort) FDirectPort->Close();
        FDirectPort = std::make_unique<TSerialLoggerPort>(FDirectPortName, ComSettings().Direct.BaudRate > 0
                                                                                ? ComSettings().Direct.BaudRate
                                                                                : 9600);
        if (attached) FLogger.Framing().SetPort(FDirectPort.get());
    }
    return *FDirectPort;
}

void ApplyCommunicationSettings(TLoggerHWInterface& logger, const TCommunicationSettings& settings) {
    logger.Framing().MaxXORRetries = settings.RetriesOnErrors;
    logger.Framing().GlobalCOMTimeOut = settings.TimeOut;
    logger.Framing().WaitForStarToSend = settings.WaitForStarToSend;
    logger.Framing().WaitForStarToSendSetClock = settings.WaitForStarToSendSetClock;
    logger.Framing().WaitForTrailingStar = settings.WaitForStartAtEnd;
    logger.Framing().SetLatency(settings.MaximumLatency);
    logger.Framing().SetInterCharacterDelay(settings.InterCharacterDelay);
    // A block size of zero or less means the settings have no opinion, and the framing keeps the
    // size it has.
    if (settings.DownloadBlockSize > 0) logger.Framing().PacketSize = settings.DownloadBlockSize;
}

// Compares the generation decoded from the logger's own header with the one in use and lets the
// header win. Returns an empty string when they agree; otherwise the framing has already been
// switched and the text is there for the caller to show.
std::string MatchGenerationToLogger(TLoggerHWInterface& logger, const TLoggerHeader& header) {
    const TDecodedLoggerHeader decoded = DecodedLoggerHeader(header);
    const int actual = IsGeneration2Logger(decoded) ? lgGen2 : lgGen1;
    if (logger.Framing().Generation == actual) return {};
    const int asked = logger.Framing().Generation;
    logger.Framing().Generation = actual;
    const std::string model = decoded.IsGZLogger ? "GZ" : decoded.IsGVLogger ? "GV" : "KB16";
    return "The logger is a " + model + " (generation " + std::to_string(actual) + "), not generation " +
           std::to_string(asked) + " as the address asked: going on as generation " + std::to_string(actual) + ".";
}

// The port may be null, in which case only the framing's timing and retry values change. Otherwise
// the baud rate is set before the port is attached, so the framing does not receive it at the old
// speed.
void TLoggerConnection::ApplySettings(const TCommunicationSettings& settings, TLoggerPort* port) {
    ApplyCommunicationSettings(FLogger, settings);
    if (port && settings.BaudRate > 0) port->SetBaudRate(settings.BaudRate);
    if (port) FLogger.Framing().SetPort(port);
}

// Points the framing at the direct port, creating that port if necessary but leaving it closed.
// Failed and ended remote links come through here so that the framing is not left on a port that
// has been closed.
void TLoggerConnection::RestoreDirectSettings() { ApplySettings(ComSettings().Direct, &DirectPort()); }

// RTS, raised by the direct connect, is lowered while the port can still drive the line. The
// object is kept, so a later connect under the same name can reopen it.
void TLoggerConnection::CloseDirectPort() {
    if (FDirectPort) {
        FDirectPort->SetRTS(false);
        FDirectPort->Close();
    }
}

void TLoggerConnection::SetLinkUpControls(const std::string& SiteName) {
    FView->SetWindowCaption(ApplicationTitle + " - " + SiteName);
    FView->SetConnectionIndicator(true);
    FView->SetHangUpEnabled(true);
    FView->SetDialControlsEnabled(false);
}

// Undoes SetLinkUpControls and also enables the modem options page again, which a successful modem
// connect disables. The window caption is left alone.
void TLoggerConnection::SetRestingControls() {
    FView->SetConnectionIndicator(false);
    FView->SetHangUpEnabled(false);
    FView->SetDialControlsEnabled(true);
    FView->SetModemOptionsPageEnabled(true);
}

// ---- connect and disconnect -----------------------------------------------------------------

bool TLoggerConnection::ConnectIfNeeded() {
    // A link the user opened is reused as it stands. Both flags are needed: the first says the
    // user asked for the link, the second that it is still active.
    if (UserConnected() && RemoteConnectionActive()) return true;
    FView->SetAddressBarEnabled(false);
    if (Connect()) {
        FState.RemoteConnectionActive = true;
        return true;
    }
    FView->SetAddressBarEnabled(true);
    std::string text = "Could not open " + Trim(FAddressText) + ".";
    // The reason can be empty, for example when the host or port in the address is malformed, and
    // then the message names just the address.
    if (!FConnectError.empty()) text += " " + FConnectError;
    if (ComErrorHandler)
        ComErrorHandler(text);
    else
        FMessages.DisplayComError(text);
    return false;
}

void TLoggerConnection::DisconnectIfNeeded() {
    FView->SetAddressBarEnabled(true);
    CloseDirectPort();
    // A link opened for a single operation ends here, while one the user opened stays up for the
    // next operation. The direct port is closed in either case, and the next direct connect opens
    // it again.
    if (RemoteConnectionActive() && !UserConnected()) {
        if (RemoteLinkUp()) HangUp();
        FState.RemoteConnectionActive = false;
    }
}

bool TLoggerConnection::Connect() {
    // Cleared first so that a failure without a reason of its own does not show the reason of an
    // earlier attempt.
    FConnectError.clear();
    const TAddressBarChoice choice =
        ReadAddressBar(FAddressText, Options().UsePacketsOverTCPIP, FSelectedGeneration);
    // The resolved generation is written back to the selector as well as to the framing. After an
    // address prefixed for generation 1, an address without a prefix is therefore also taken as
    // generation 1.
    FSelectedGeneration = choice.Generation;
    FView->SetGenerationSelector(choice.Generation);
    FLogger.Framing().Generation = choice.Generation;
    const TAllCommunicationSettings& cs = ComSettings();
    const bool g1 = choice.Generation == lgGen1;
    switch (choice.Kind) {
        case atDirect:
            if (!choice.DirectPort.empty()) SetDirectPortName(choice.DirectPort);
            return ConnectDirectWithSettingsAndPort(choice.SiteName, choice.SiteNumber,
                                                    g1 ? cs.Direct : cs.Gen2Direct);
        case atPhoneNumber:
            return ConnectModemWithSettingsTapiDeviceAndComPort(choice.SiteName, choice.SiteNumber,
                                                                g1 ? cs.Modem : cs.Gen2Modem);
        case atPacket:
            return ConnectPacketWithSettingsAndPort(choice.SiteName, choice.SiteNumber,
                                                    g1 ? cs.Packet : cs.Gen2Packet);
        case atSocket:
            return ConnectSocketWithSettingsAndPort(choice.SiteName, choice.SiteNumber,
                                                    g1 ? cs.Socket : cs.Gen2Socket);
        default:
            return false;
    }
}

bool TLoggerConnection::ConnectDirectWithSettingsAndPort(const std::string& /*SiteName*/,
                                                         const std::string& /*SiteNumber*/,
                                                         const TDirectCommunicationSettings& Settings) {
    try {
        const std::string whole = Trim(FAddressText);
        if (whole.find('|') == std::string::npos && ComPortNumber(whole) > 0)
            SetDirectPortName(UpperCase(whole));
        TSerialLoggerPort& port = DirectPort();
        // Settings go on before the port is opened, so it opens at the right speed. A port that is
        // already open is reused, and RTS is raised again in both cases.
        ApplySettings(Settings, &port);
        FLinkKind = lkDirect;
        if (!port.IsOpen() && port.Open() != poOK) {
            FConnectError = OpenFailureReason(port.LastError());
            return false;
        }
        port.SetRTS(true);
        return true;
    } catch (const std::exception& e) {
        FConnectError = e.what();
        return false;
    }
}

bool TLoggerConnection::ConnectModemWithSettingsTapiDeviceAndComPort(
    const std::string& SiteName, const std::string& SiteNumber,
    const TModemCommunicationSettings& Settings) {
    return ConnectModemImpl(SiteName, SiteNumber, Settings, false);
}

// Dials as generation 1 without going through Connect, whatever the address or selector says. This
// route also shows its own message when the com port is in use; the route from Connect leaves
// reporting to its caller.
bool TLoggerConnection::ConnectModem(const std::string& SiteName, const std::string& PhoneNumber) {
    FLogger.Framing().Generation = lgGen1;
    return ConnectModemImpl(SiteName, PhoneNumber, ComSettings().Modem, true);
}

bool TLoggerConnection::ConnectModemImpl(const std::string& SiteName, const std::string& SiteNumber,
                                         const TModemCommunicationSettings& Settings,
                                         bool reportInUse) {
    try {
        // A device chosen beforehand wins if it has a port. Otherwise the one named in the
        // settings is looked up in the list, and the first in the list serves if the name is not
        // found. The stored modem configuration is applied on a name match alone, so it does not
        // reach a different modem.
        TTelephonyDevice device = ChosenModemDevice;
        if (device.Port.empty()) {
            std::vector<TTelephonyDevice> devices =
                LoadTelephonyDevices(ProgramFolder.empty() ? LinkProgramFolder() : ProgramFolder);
            if (devices.empty()) {
                FConnectError = NoModemDevices;
                return false;
            }
            device = devices.front();
            for (const TTelephonyDevice& d : devices) {
                if (d.Name == Settings.SelectedModem) {
                    device = d;
                    if (Settings.TapiConfigRec.Size() > 0) ApplyTapiConfigRec(device, Settings.TapiConfigRec);
                    break;
                }
            }
        }
        // From here on a lost link counts as unexpected, and LinkClosedByPeer reports it. HangUp
        // sets the flag again before it ends the link.
        FMeantToDisconnect = false;
        FView->ShowSiteName(SiteName);
        // The direct port is released first because the modem may be on the same serial device.
        CloseDirectPort();

        if (FModemPort) {
            // The old modem port is about to be destroyed by the assignment below, so the framing
            // must let go of it first.
            if (FLogger.Framing().Port() == FModemPort.get()) FLogger.Framing().SetPort(nullptr);
            FModemPort->Close();
        }
        FModemPort = std::make_unique<TModemLoggerPort>(
            std::make_unique<TSerialLoggerPort>(device.Port, Settings.BaudRate > 0 ? Settings.BaudRate : 9600));
        FModemPort->InitString = device.InitString;
        FModemPort->EscapeGuardMs = ModemEscapeGuardMs;
        // The setting is used as the total number of attempts: 3 dials up to three times, and 0
        // still dials once. A negative waiting time becomes 0.
        FModemPort->MaxDialAttempts = std::max(1, int(Settings.DialingRetries));
        FModemPort->DialRetryWaitSeconds = std::max(0, int(Settings.TimeBetweenDialingRetries));
        FModemPort->PhoneNumber = Trim(SiteNumber);
        FLogger.Framing().SetPort(FModemPort.get());
        // Initialize resets the block size, so it has to run before ApplySettings, which puts the
        // project's size in.
        FLogger.Framing().Initialize();
        ApplySettings(Settings, FModemPort.get());
        FView->SetWindowCaption(ApplicationTitle + " - " + SiteName);

        // The progress window's cancel reaches the dialling modem through the
        // operation's stop token.
        const TPortOpenResult opened = FModemPort->Open(FLogger.CommunicationProgress().StopToken());

        if (opened != poOK) {
            if (opened == poInUse && reportInUse) FMessages.DisplayError(ComPortAlreadyOpen);
            if (!FModemPort->LastError().empty()) FConnectError = OpenFailureReason(FModemPort->LastError());
            // A call still being dialled is ended through the port, which must happen before the
            // port is closed. The failure text has been copied by then, and the framing returns to
            // the direct port last.
            if (FModemPort->CallState() == mcsDialling) FModemPort->HangUp();
            FModemPort->Close();
            RestoreDirectSettings();
            FLinkKind = lkDirect;
            return false;
        }
        FView->Beep();
        FLinkKind = lkModem;
        SetLinkUpControls(SiteName);
        FView->SetModemOptionsPageEnabled(false);
        return true;
    } catch (const std::exception& e) {
        FConnectError = e.what();
        RestoreDirectSettings();
        FLinkKind = lkDirect;
        return false;
    }
}

bool TLoggerConnection::ConnectSocketWithSettingsAndPort(const std::string& SiteName,
                                                         const std::string& SiteNumber,
                                                         const TSocketCommunicationSettings& Settings) {
    return ConnectTcp(SiteName, SiteNumber, Settings, 'R', Settings.DefaultPort,
                      Settings.OpenConnectionDelay, Settings.KeepConnectionActive,
                      Settings.KeepConnectionActivePeriod);
}

bool TLoggerConnection::ConnectPacketWithSettingsAndPort(const std::string& SiteName,
                                                         const std::string& SiteNumber,
                                                         const TPacketCommunicationSettings& Settings) {
    return ConnectTcp(SiteName, SiteNumber, Settings, 'P', Settings.DefaultPort,
                      Settings.OpenConnectionDelay, false, 0);
}

// Connects by socket or packet link without going through Connect, so the selector is not
// consulted: an address that is not marked as generation 2 is handled as generation 1.
bool TLoggerConnection::ConnectSocket(const std::string& SiteName, const std::string& SiteNumber) {
    const bool g2 = LoggerGeneration(Trim(SiteNumber)) == lgGen2;
    FLogger.Framing().Generation = g2 ? lgGen2 : lgGen1;
    const TAllCommunicationSettings& cs = ComSettings();
    if (AddressType(Trim(SiteNumber), Options().UsePacketsOverTCPIP) == atPacket)
        return ConnectPacketWithSettingsAndPort(SiteName, SiteNumber, g2 ? cs.Gen2Packet : cs.Packet);
    return ConnectSocketWithSettingsAndPort(SiteName, SiteNumber, g2 ? cs.Gen2Socket : cs.Socket);
}

bool TLoggerConnection::ConnectTcp(const std::string& SiteName, const std::string& SiteNumber,
                                   const TCommunicationSettings& Settings, char letter,
                                   int defaultPort, int openDelaySeconds, bool keepAlive,
                                   int keepAlivePeriod) {
    try {
        FLogger.Framing().ClearPacketData();
        FLogger.Framing().UsePackets = letter == 'P';
        std::string host;
        int tcpPort = 0;
        // The address is checked before any port is closed, so a malformed one leaves the existing
        // port objects in place.
        if (!SocketHostAndPort(SiteNumber, letter, defaultPort, host, tcpPort)) return false;
        FMeantToDisconnect = false;
        FView->ShowSiteName(SiteName);
        CloseDirectPort();

        if (FTcpPort) {
            if (FLogger.Framing().Port() == FTcpPort.get()) FLogger.Framing().SetPort(nullptr);
            FTcpPort->Close();
        }
        FTcpPort = std::make_unique<TTcpLoggerPort>(host, tcpPort,
                                                    Settings.BaudRate > 0 ? Settings.BaudRate : 9600);
        ApplySettings(Settings, FTcpPort.get());
        // A period of zero or less turns the keep-alive off; otherwise Poll would find it due on
        // each call. The first period is counted from this attempt to connect.
        FKeepAlive = keepAlive && keepAlivePeriod > 0;
        FKeepAlivePeriod = keepAlivePeriod;
        FLastKeepAlive = Clock().Now();

        // Shared ending for a refused connection and a cancelled opening delay. Packet mode is
        // switched off along with the port, because the framing goes back to the direct line.
        auto fail = [&] {
            FKeepAlive = false;
            FTcpPort->Close();
            FLogger.Framing().UsePackets = false;
            RestoreDirectSettings();
            FLinkKind = lkDirect;
            return false;
        };
        if (FTcpPort->Open() != poOK) {
            FConnectError = OpenFailureReason(FTcpPort->LastError());
            return fail();
        }

        FView->AppendDiagnosticsCaption(" B:" + TimeOfDay());
        // Some time may be needed between the TCP connection opening and the first exchange. A
        // cancel during this wait closes the connection again and leaves the failure reason empty.
        if (openDelaySeconds > 0 && !WaitWithProgress("Opening connection", openDelaySeconds, nullptr)) {
            FView->AppendDiagnosticsCaption(" E:" + TimeOfDay());
            return fail();
        }
        FView->AppendDiagnosticsCaption(" E:" + TimeOfDay());

        FLogger.Framing().SetPort(FTcpPort.get());
        FLogger.Framing().Initialize();
        // Initialize puts the block size back to 64; the settings' size stays.
        if (Settings.DownloadBlockSize > 0) FLogger.Framing().PacketSize = Settings.DownloadBlockSize;
        FLinkKind = letter == 'P' ? lkPacket : lkSocket;
        SetLinkUpControls(SiteName);
        return true;
    } catch (const std::exception& e) {
        FConnectError = e.what();
        FLogger.Framing().UsePackets = false;
        RestoreDirectSettings();
        FLinkKind = lkDirect;
        return false;
    }
}

// Waits in steps of about 20 ms, keeping the progress display moving and watching for a cancel.
// The result is false on a cancel alone; running out the time and an early stop both return true.
// A wait of 0 seconds returns true at once. The previous action caption is put back at the end.
bool TLoggerConnection::WaitWithProgress(const std::string& caption, int seconds,
                                         bool (*stopEarly)(TLoggerConnection&)) {
    TCommunicationProgress& progress = FLogger.CommunicationProgress();
    const std::string oldCaption = progress.ActionDescription();
    progress.SetActionDescription(caption);
    progress.SetCommunicationCanBeCancelled(true);
    FView->ShowProgress(caption, true);
    const auto start = Clock().Now();
    const auto total = std::chrono::milliseconds(int64_t(seconds) * 1000);
    bool completed = true;
    for (;;) {
        const auto elapsed = Clock().Now() - start;
        if (elapsed >= total) break;
        if (FLogger.CommunicationCancelled()) {
            completed = false;
            break;
        }
        if (stopEarly && stopEarly(*this)) break;
        // The total is converted to the clock's own unit so that both counts can be divided: 5
        // seconds into a 20-second wait gives 25 percent.
        progress.SetProgressAsPercent(100.0 * double(elapsed.count()) / double(
            std::chrono::duration_cast<std::chrono::steady_clock::duration>(total).count()));
        Clock().SleepFor(20);
    }
    FView->HideProgress();
    progress.SetActionDescription(oldCaption);
    return completed;
}

bool TLoggerConnection::HangUp() {
    // Set before anything is closed, so that the end of the link is not reported as an unexpected
    // loss.
    FMeantToDisconnect = true;
    FKeepAlive = false;
    if (FLinkKind == lkModem && FModemPort) {
        FView->ShowWaitingForModem(true);
        // The modem is told to hang up while its port is still open; closing first would leave no
        // way to send the command.
        FModemPort->HangUp();
        FModemPort->Close();
        SetRestingControls();
        RestoreDirectSettings();
        FLogger.Framing().Initialize();
        FView->ShowWaitingForModem(false);
    } else if ((FLinkKind == lkSocket || FLinkKind == lkPacket) && FTcpPort) {
        const TAllCommunicationSettings& cs = ComSettings();
        // Packet mode tells which closing delay applies, so it is read here before being switched
        // off below.
        const int delay = FLogger.Framing().UsePackets ? cs.Packet.CloseConnectionDelay : cs.Socket.CloseConnectionDelay;
        // An operation cancelled before the hang-up still hangs up, at once; a
        // cancel during the closing delay keeps the link.
        if (delay > 0 && !FLogger.CommunicationCancelled()) {
            // The lambda captures nothing, as WaitWithProgress takes a plain function pointer, and
            // so it receives the connection as its argument. If the far end closes first, the wait
            // stops early and still counts as completed.
            auto closedByPeer = [](TLoggerConnection& c) {
                c.FTcpPort->FlushInput();  // notices a close by the far end
                return c.FTcpPort->ClosedByPeer();
            };
            // The user cancelled the closing delay, so the link stays: a later loss is unexpected
            // again, and the caller learns from false that nothing was closed.
            if (!WaitWithProgress("Closing connection", delay, closedByPeer)) {
                FMeantToDisconnect = false;
                return false;
            }
        }
        SetRestingControls();
        FTcpPort->Close();
        FLogger.Framing().UsePackets = false;
        RestoreDirectSettings();
        FLogger.Framing().Initialize();
    }
    // With a direct link neither branch above runs, and the hang-up consists of clearing this
    // state.
    FLinkKind = lkDirect;
    FState.RemoteConnectionActive = false;
    FState.UserConnected = false;
    return true;
}

void TLoggerConnection::LinkClosedByPeer() {
    // The kind of link is remembered because FLinkKind is reset before the message is chosen.
    // Ports, controls and flags are all at rest by the time the user sees the message.
    const bool modem = FLinkKind == lkModem;
    FKeepAlive = false;
    SetRestingControls();
    if (modem && FModemPort) FModemPort->Close();
    if (!modem && FTcpPort) FTcpPort->Close();
    FLogger.Framing().UsePackets = false;
    RestoreDirectSettings();
    FLogger.Framing().Initialize();
    FLinkKind = lkDirect;
    FState.RemoteConnectionActive = false;
    FState.UserConnected = false;
    if (!FMeantToDisconnect) FMessages.DisplayError(modem ? ModemDisconnected : LoggerDisconnected);
    FMeantToDisconnect = true;
}

// Meant for idle moments between conversations, because the input it reads on a TCP link is thrown
// away and a reply still awaited would be lost. Without a remote link it does nothing.
void TLoggerConnection::Poll() {
    if (!RemoteLinkUp()) return;
    TLoggerPort* port = FLinkKind == lkModem ? static_cast<TLoggerPort*>(FModemPort.get())
                                             : static_cast<TLoggerPort*>(FTcpPort.get());
    if (!port) return;
    // Bytes arriving while no conversation runs are prompts; reading them lets the
    // socket notice a close by the far end.
    if (FLinkKind != lkModem) port->FlushInput();
    // A closed link is cleaned up and the call ends there, so no keep-alive is sent on a port that
    // has just been closed.
    if (port->ClosedByPeer()) {
        LinkClosedByPeer();
        return;
    }
    if (FKeepAlive && FLinkKind == lkSocket) {
        const auto now = Clock().Now();
        if (now - FLastKeepAlive >= std::chrono::seconds(FKeepAlivePeriod)) {
            // The time is noted before the reading, so the period runs from start to start. With a
            // period of 60 seconds and a reading that takes 5, the next falls due 60 seconds after
            // this one began, not 65.
            FLastKeepAlive = now;
            FLogger.UpdateHeaderReadings();
        }
    }
}
