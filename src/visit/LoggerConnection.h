#pragma once
// TLoggerConnection: the link between the logger interface and a logger, chosen
// from the address-bar text "site name|site number".
//
// The site number decides the kind of link (direct serial port, dial-up modem,
// TCP socket carrying the logger's bytes, TCP socket carrying CRC packets) and
// may carry the logger generation ("G1"/"G2" prefix). The connection owns the
// port objects, applies the project's communication settings to the interface
// and keeps the connection state. The direct port is the resting state: when a
// remote link ends, the direct settings and port are restored.
//
//   TLoggerConnection connection(logger, state, messages);
//   connection.SetAddressText("Dam|R127.0.0.1:6001");
//   if (connection.ConnectIfNeeded()) {
//       ... logger operations ...
//       connection.DisconnectIfNeeded();
//   }
//
// Threads: every method runs on the logger worker thread (the one that talks);
// waits check the interface's cancel request, which may be set from any thread.
// Keep-alive and the detection of a link closed by the far end happen in Poll(),
// which the owner calls from time to time (every second is plenty) while idle.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "logger/link/LoggerHWInterface.h"
#include "projects/TelephonyDevices.h"
#include "settings/CommunicationSettings.h"

class TApplicationState;
class TMessageSink;
class TSerialLoggerPort;
class TTcpLoggerPort;
class TModemLoggerPort;
struct TProjectOptions;

// Window-only effects of connecting; the window implements what it shows, the
// command-line front end leaves all of them empty.
class TConnectionView {
public:
    virtual ~TConnectionView() = default;
    virtual void SetAddressBarEnabled(bool) {}
    // The address bar text changed by the program (a port found elsewhere).
    virtual void SetAddressBarText(const std::string&) {}
    virtual void SetGenerationSelector(int /*generation*/) {}
    virtual void ShowSiteName(const std::string&) {}
    // Application title + " - " + site name.
    virtual void SetWindowCaption(const std::string&) {}
    // The "CONNECTION ACTIVE" indicator.
    virtual void SetConnectionIndicator(bool /*active*/) {}
    virtual void SetHangUpEnabled(bool) {}
    virtual void SetDialControlsEnabled(bool) {}
    virtual void SetModemOptionsPageEnabled(bool) {}
    // Text appended to the diagnostics window caption (" B:hh:nn:ss" ...).
    virtual void AppendDiagnosticsCaption(const std::string&) {}
    // The "Waiting for modem" window while a call is cancelled.
    virtual void ShowWaitingForModem(bool /*visible*/) {}
    // The progress window (opening and closing delays, port search).
    virtual void ShowProgress(const std::string& /*caption*/, bool /*canCancel*/) {}
    virtual void HideProgress() {}
    // The main window's status label.
    virtual void SetStatusText(const std::string&) {}
    // Project options window on its modem page or its communication page.
    virtual void OpenModemOptions() {}
    virtual void OpenCommunicationOptions() {}
    virtual void Beep() {}
};

// The address-bar text read apart. Site name: everything before the first "|"
// (empty without one); site number: everything after it, trimmed.
struct TAddressBarChoice {
    std::string SiteName;
    std::string SiteNumber;
    int Kind = atUnknown;        // atDirect, atPhoneNumber, atPacket, atSocket
    int Generation = lgGen2;     // the generation whose settings are used (1 or 2)
    // Direct links: "COMn" when the whole text is "COM" and a number, the device
    // path when the site number is one, empty to keep the port chosen elsewhere.
    std::string DirectPort;
};
// `selectorGeneration` is what the window's generation selector shows.
TAddressBarChoice ReadAddressBar(const std::string& text, bool usePacketsOverTCPIP,
                                 int selectorGeneration);

// Host and TCP port of a socket (letter 'R') or packet (letter 'P') site number.
// False when the number belongs to the other kind (its first or third character
// is the other letter).
bool SocketHostAndPort(const std::string& siteNumber, char letter, int defaultPort,
                       std::string& host, int& port);

enum TLinkKind { lkDirect = 0, lkModem = 1, lkSocket = 2, lkPacket = 3 };

// The retries, time-out, prompt waits, latency, inter-character delay and block
// size of one settings object on the interface.
void ApplyCommunicationSettings(TLoggerHWInterface& logger, const TCommunicationSettings& settings);

// The logger's header decides its generation, whatever the address or the
// generation selector asked for: a KB16 talks as generation 1, a GV or GZ as
// generation 2 (notepads, sectors and packets differ). Sets the interface's
// generation from the header and returns a one-line note when it had to change
// ("" when the address was right).
std::string MatchGenerationToLogger(TLoggerHWInterface& logger, const TLoggerHeader& header);

class TLoggerConnection {
public:
    // `view` may be null. Settings and options come from state.CurrentProject
    // (defaults when no project is open).
    TLoggerConnection(TLoggerHWInterface& logger, TApplicationState& state, TMessageSink& messages,
                      TConnectionView* view = nullptr);
    ~TLoggerConnection();
    TLoggerConnection(const TLoggerConnection&) = delete;
    TLoggerConnection& operator=(const TLoggerConnection&) = delete;

    // ---- the address bar and the generation selector ------------------------
    const std::string& AddressText() const { return FAddressText; }
    // Setting "COMn" alone (or a device path alone) switches the direct port.
    void SetAddressText(const std::string& text);
    int SelectedGeneration() const { return FSelectedGeneration; }
    void SetSelectedGeneration(int generation) { FSelectedGeneration = generation; }
    // The direct port's name ("COM1" from the direct settings' DefaultComPort
    // until chosen otherwise).
    const std::string& DirectPortName() const { return FDirectPortName; }
    void SetDirectPortName(const std::string& name);
    // Program folder holding modems.ini (default: the link layer's program folder).
    std::string ProgramFolder;
    // The dial-up device chosen outside the settings (the command line names one);
    // when its port is set it is used instead of the settings' selected modem.
    TTelephonyDevice ChosenModemDevice;
    // Silence the modem needs around "+++" before it takes a command again (its
    // escape guard time); a hang-up waits it out twice.
    int ModemEscapeGuardMs = 1100;
    // Application title for the window caption.
    std::string ApplicationTitle = "Orvane";

    // ---- connection state ------------------------------------------------------
    bool UserConnected() const;
    void SetUserConnected(bool value);
    bool RemoteConnectionActive() const;
    bool MeantToDisconnect() const { return FMeantToDisconnect; }
    TLinkKind LinkKind() const { return FLinkKind; }
    // A modem or network link is up.
    bool RemoteLinkUp() const { return FLinkKind != lkDirect; }

    // ---- opening and closing --------------------------------------------------
    // Opens the link for the address bar unless the user is connected already.
    // On failure: "Could not open " + trimmed address + "." through
    // DisplayComError, followed by the reason when opening raised an exception
    // (its text), false.
    bool ConnectIfNeeded();
    // Drops RTS and closes the direct port; hangs up a link opened by
    // ConnectIfNeeded unless the user connected explicitly.
    void DisconnectIfNeeded();
    // Opens the link of the address bar now (the window's connect button).
    bool Connect();
    // The disconnect button and the modem hang-up command. False when the user
    // cancelled the closing delay (the link stays up).
    bool HangUp();

    bool ConnectDirectWithSettingsAndPort(const std::string& SiteName, const std::string& SiteNumber,
                                          const TDirectCommunicationSettings& Settings);
    bool ConnectModemWithSettingsTapiDeviceAndComPort(const std::string& SiteName,
                                                      const std::string& SiteNumber,
                                                      const TModemCommunicationSettings& Settings);
    bool ConnectSocketWithSettingsAndPort(const std::string& SiteName, const std::string& SiteNumber,
                                          const TSocketCommunicationSettings& Settings);
    bool ConnectPacketWithSettingsAndPort(const std::string& SiteName, const std::string& SiteNumber,
                                          const TPacketCommunicationSettings& Settings);
    // Dial command, call-and-download, site scanning: generation-1 modem
    // settings; socket with the generation of a "G1"/"G2" prefix.
    bool ConnectModem(const std::string& SiteName, const std::string& PhoneNumber);
    bool ConnectSocket(const std::string& SiteName, const std::string& SiteNumber);

    // Applies one settings object to the interface and the given port.
    void ApplySettings(const TCommunicationSettings& settings, TLoggerPort* port);
    // The direct settings and the direct port back on the interface.
    void RestoreDirectSettings();

    // Keep-alive ticks and the detection of a link closed by the far end.
    void Poll();

    // Where "Could not open ..." goes: the communication-error dialog when set
    // (TComErrorDialogs::DisplayComError), else the message sink's DisplayComError.
    std::function<void(const std::string&)> ComErrorHandler;

    // The direct serial port (made on first use).
    TSerialLoggerPort& DirectPort();
    TTcpLoggerPort* TcpPort() { return FTcpPort.get(); }

    TLoggerHWInterface& Logger() { return FLogger; }
    TApplicationState& State() { return FState; }
    TMessageSink& Messages() { return FMessages; }
    TConnectionView& View() { return *FView; }
    const TAllCommunicationSettings& ComSettings() const;
    const TProjectOptions& Options() const;

private:
    bool ConnectModemImpl(const std::string& SiteName, const std::string& SiteNumber,
                          const TModemCommunicationSettings& Settings, bool reportInUse);
    bool ConnectTcp(const std::string& SiteName, const std::string& SiteNumber,
                    const TCommunicationSettings& Settings, char letter, int defaultPort,
                    int openDelaySeconds, bool keepAlive, int keepAlivePeriod);
    // Waits `seconds` moving the progress bar; false on a cancel. `stopEarly`
    // ends the wait early when it turns true.
    bool WaitWithProgress(const std::string& caption, int seconds, bool (*stopEarly)(TLoggerConnection&));
    void LinkClosedByPeer();
    void SetLinkUpControls(const std::string& SiteName);
    void SetRestingControls();
    void CloseDirectPort();

    TLoggerHWInterface& FLogger;
    TApplicationState& FState;
    TMessageSink& FMessages;
    TConnectionView FNoView;
    TConnectionView* FView;

    std::string FAddressText;
    int FSelectedGeneration = lgGen1;
    std::string FDirectPortName;
    bool FMeantToDisconnect = false;
    TLinkKind FLinkKind = lkDirect;
    // The text of an exception that ended the last Connect, for its report.
    std::string FConnectError;

    std::unique_ptr<TSerialLoggerPort> FDirectPort;
    std::unique_ptr<TTcpLoggerPort> FTcpPort;
    std::unique_ptr<TModemLoggerPort> FModemPort;

    bool FKeepAlive = false;
    int FKeepAlivePeriod = 0;
    std::chrono::steady_clock::time_point FLastKeepAlive;
};
