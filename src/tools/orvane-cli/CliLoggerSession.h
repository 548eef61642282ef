#pragma once
// What every logger command of orvane-cli shares: the Qt core object the ports
// need, the program folder (seeded on first use), the project and its settings,
// the connection named by an address-bar text, the logger interface on a worker
// thread, progress on standard error and Ctrl-C as the cancel button.
//
//   TCliLoggerSession session("status");
//   if (!session.ArgumentsOk(error) || !session.Start(options)) return 2;
//   int rc = session.Run([&](TLoggerHWInterface& logger) { ... return 0; });
//
// Run connects first through the logger connection of the visit layer (the
// address's kind and generation choose the settings; the session plays the part
// of the window's port and generation selectors), runs the work on a worker
// thread, disconnects, and returns the work's status.
// The work runs as one operation of the interface; a Ctrl-C cancels it, and from
// then on every logger exchange of the work ends with crCancelled; the command
// leaves no half-written file behind (every file goes through WriteFileAtomic and
// is written only after a complete read).

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "CliArgs.h"
#include "CliOperations.h"
#include "CliOutput.h"
#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "logger/link/LoggerHWInterface.h"
#include "visit/LoggerConnection.h"
#include "projects/ProjectFolders.h"
#include "projects/ProjectUnit.h"

namespace fs = std::filesystem;

// Options every logger command accepts.
struct TCliLinkOptions {
    std::string Address;   // address-bar text: "COM3", "Site A|G2COM3", "Dam|R127.0.0.1:4001"
    int Generation = 0;    // --gen 1|2: the generation selector, used when the address
                           // has no G1/G2 prefix; 0: the project's default for the link
    int BaudRate = 0;      // --baud; 0: the settings' baud rate
    std::string Settings;  // --settings FILE; empty: project settings or defaults
    std::string Modem;     // --modem DEVICE|NAME for telephone numbers
    std::string Project;   // --project DIR (download, run)
};

// The parts of an address-bar text: everything before the first "|" is the site
// name, the rest (trimmed) the site number; without "|" the site name is empty.
struct TCliAddress {
    std::string SiteName;
    std::string SiteNumber;
    int Kind = -1;        // atDirect, atPhoneNumber, atPacket, atSocket, atUnknown
    int Generation = 1;   // the generation whose settings are used
    std::string Port;     // direct: "COMn" or a device path
};

// Reads an address-bar text. `generation` 1 or 2 overrides a "G1"/"G2" prefix;
// 0 takes the prefix, else `defaultGeneration`. False with `error` set when the
// text names no connection this program can make.
bool ParseCliAddress(const std::string& text, int generation, int defaultGeneration,
                     const TAllCommunicationSettings& settings, bool usePacketsOverTcp,
                     TCliAddress& address, std::string& error);

// The reason a logger exchange ended with `result`, in plain words for a
// message (the port's own reason when it has one): "the logger did not answer
// in time", "/dev/ttyUSB0: Input/output error".
std::string ResultReason(TLoggerHWInterface& logger, int result);

class TCliLoggerSession {
public:
    explicit TCliLoggerSession(std::string commandName);
    ~TCliLoggerSession();

    // False after reporting `error` (a wrong argument) with a pointer to the
    // command's help; true when it is empty.
    bool ArgumentsOk(const std::string& error) const;
    // Creates the Qt core object and the program folder, reads the project's
    // settings (a folder that does not exist yet is made, with its tree and
    // settings file, only when the command writes into it) and the address.
    // False after reporting what failed.
    bool Start(const TCliLinkOptions& options);

    // Connects, runs `work` on the worker thread with the interface set up for the
    // connection, disconnects. Returns the work's status, 1 when the connection
    // could not be made (message on standard error), 130 after a Ctrl-C that
    // ended the work.
    int Run(const std::function<int(TLoggerHWInterface&)>& work);

    // Runs `work` on the worker thread without connecting (the work connects and
    // disconnects itself through Connect/Disconnect, as the command queue does).
    int RunUnconnected(const std::function<int(TLoggerHWInterface&)>& work);

    // The connection for an address text (re-read with the current settings);
    // false with a one-line message on standard error when it cannot be made.
    // Only on the worker thread.
    bool Connect(const std::string& addressText);
    void Disconnect();
    bool Connected() const { return FConnected; }

    // One-line message "orvane-cli <command>: text" on standard error.
    void Error(const std::string& text) const;
    // The failure's line, unless an error already said why it failed.
    void Fail(const std::string& text) const { FMessages.Fail(text); }
    // Where every message of the command goes (errors, warnings, the summary).
    TCliMessages& Messages() const { return FMessages; }

    TLoggerHWInterface& Logger() { return FLogger; }
    TVestrelProject& Project() { return FProject; }
    // The application state the connection keeps (current project, link state).
    TApplicationState& State() { return FState; }
    const TProjectEnvironment& Environment() const { return FEnv; }
    const fs::path& ProjectFolder() const { return FProjectFolder; }
    const fs::path& SettingsFile() const { return FSettingsFile; }
    const TCliAddress& Address() const { return FAddress; }
    TCliLinkOptions& Options() { return FOptions; }
    bool Cancelled() const;

    // Selects the generation used when an address carries none (the GEN command).
    void SetGenerationSelector(int generation) { FOptions.Generation = generation; }
    // Makes `folder` the project (its tree and settings file as in Start).
    bool SwitchProject(const fs::path& folder, std::string& error);

private:
    bool StartSession(const TCliLinkOptions& options, std::string& error);
    bool OpenProject(std::string& error);
    int DefaultGeneration(const std::string& addressText) const;
    // Opens the connection for FAddress / FOptions.Address; false after the
    // message is shown.
    bool OpenConnection();
    // The --modem choice as a dial-up device; false with `error` set when it
    // names neither a device of modems.ini nor a port.
    bool ChosenModem(TTelephonyDevice& device, std::string& error) const;
    void ShowProgress(const TProgressState& state);
    int RunOnWorker(const std::function<int()>& work);

    std::string FCommand;
    TCliLinkOptions FOptions;
    TProjectEnvironment FEnv;
    TVestrelProject FProject;
    fs::path FProjectFolder;
    fs::path FSettingsFile;
    TCliAddress FAddress;
    TLoggerHWInterface FLogger;
    TApplicationState FState;
    mutable TCliMessages FMessages;
    // The link's retry question, answered as --answers says.
    TCliComErrorQuestions FComErrorQuestions{FMessages};
    // Made, used and destroyed on the worker thread (it owns the ports).
    std::unique_ptr<TLoggerConnection> FConnection;
    bool FConnected = false;
    // The project folder did not exist at the start: its tree and settings file
    // are made only once the command has put something into it.
    bool FNewProjectFolder = false;
    void CompleteNewProjectFolder();
};
