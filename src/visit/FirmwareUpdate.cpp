/*
 * Replaces the firmware of a directly connected logger by running an external programmer, either
 * alone or between a save and a restore of the logger's contents. UpdateFirmwareWithRestore reads
 * status, notepad and sensors into memory, calls UpdateLoggerFirmware, then reconnects, writes
 * everything back and restarts the logger. AddressText and FirmwareFileName must be set
 * beforehand. The connection has to be open to start the bootloader and closed while the
 * programmer runs, so the restore must open it again. Progress and cancelling go through the state
 * kept by FLogger.
 */
#include "visit/FirmwareUpdate.h"

#include <chrono>
#include <memory>
#include <thread>

#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "logger/link/LoggerHWInterface.h"
#include "logger/records/ConfigurationList.h"
#include "visit/SensorNotepadTransfer.h"
#include "projects/SiteDownloadUnit.h"
#include "sensors/SensorFormat.h"
#include "util/Clock.h"
#include "util/ProgramRunner.h"
#include "util/StringUtils.h"
#include "visit/SiteVisitController.h"

namespace fs = std::filesystem;

const char* const FirmwareChangeQuestion =
    "Changing the data logger firmware will reprogram your data logger and restart its memory.  Be sure that "
    "you have a solid connection with your data logger and do not unplug it while it is being changed.   Do "
    "you still wish to continue?";

bool IsDirectPortAddress(const std::string& addressText) {
    const std::string a = Trim(addressText);
    // "COM12" passes; "COM" alone, "com3" and "COM3x" do not, as at least one character must
    // follow the capitals and all of them must be digits.
    if (a.size() > 3 && (a.compare(0, 3, "COM") == 0)) {
        for (size_t i = 3; i < a.size(); ++i)
            if (a[i] < '0' || a[i] > '9') return false;
        return true;
    }
    return a.rfind("/dev/", 0) == 0;
}

TFirmwareUpdater::TFirmwareUpdater(TLoggerHWInterface& logger, TVisitConnection& connection,
                                   TPromptInterface& prompt, TMessageSink& messages, TFirmwareSettings settings)
    : FLogger(logger), FConnection(connection), FPrompt(prompt), FMessages(messages),
      FSettings(std::move(settings)) {}

bool TFirmwareUpdater::Confirm() {
    TQuestion q;
    q.Kind = qkConfirmRisk;
    q.Text = FirmwareChangeQuestion;
    return FPrompt.AskYesNo(q);
}

bool TFirmwareUpdater::UpdateLoggerFirmware(int StartPosition, int StopPosition, bool Warn) {
    const std::string address = Trim(AddressText);
    if (!IsDirectPortAddress(address)) {
        FMessages.DisplayError("A direct connection to the data logger is required to upgrade it s firmware.");
        return false;
    }
    const std::string firmware = Trim(FirmwareFileName);
    if (firmware.empty() || !fs::exists(firmware)) {
        FMessages.DisplayError("The firmware file " + firmware + " could not be found. " +
                               "Please select a different firmware image and try again.");
        return false;
    }
    // Asked only after the address and file checks, so nobody confirms an update that cannot
    // start. The restoring update passes false because it has already asked.
    if (Warn && !Confirm()) return false;
    auto& progress = FLogger.CommunicationProgress();
    progress.SetActionDescription("Changing firmware");
    progress.SetActionDetails("Updating Firmware");
    progress.SetSpan(StartPosition, StopPosition);
    FLogger.CommunicationProgress().SetCommunicationCanBeCancelled(false);
    Output.clear();

    progress.SetActionDetails("Starting bootloader");
    progress.SetProgress(30);
    FLogger.CommunicationProgress().SetCommunicationCanBeCancelled(true);
    bool star = false;
    // The time-out belongs to the shared framing object. It is shortened for the attempts below
    // and put back right after the loop, before any return, so later exchanges keep their normal
    // time.
    const double savedTimeOut = FLogger.Framing().GlobalCOMTimeOut;
    for (int attempt = 0; attempt < 4 && !star && !FLogger.CommunicationCancelled(); ++attempt) {
        FLogger.Framing().GlobalCOMTimeOut = 1;
        TBytes in;
        FLogger.Framing().RawTalk({0xCA, 0xCA}, in, 1200, 1);
        // Only a "*" as the first byte counts as an answer. Anything else, or silence, uses up one
        // of the four attempts.
        if (!in.empty() && in[0] == '*') star = true;
    }
    FLogger.Framing().GlobalCOMTimeOut = savedTimeOut;
    if (!star) {
        FLogger.CommunicationProgress().SetCommunicationCanBeCancelled(true);
        // A cancel ends the update without an error message, since the user asked for it.
        if (!FLogger.CommunicationCancelled())
            FMessages.DisplayError("The update firmware command cound not be sent to the datalogger.");
        return false;
    }
    // The programmer needs the port to itself.
    FConnection.DisconnectIfNeeded();
    progress.SetActionDetails("Upgrading firmware");
    // Cancelling is switched off while the programmer runs, because stopping halfway could leave
    // the logger with part of a firmware. TimeLimitMs still bounds the run.
    FLogger.CommunicationProgress().SetCommunicationCanBeCancelled(false);
    // The port is passed with "!" appended, so COM3 becomes "COM3!", followed by the baud rate and
    // the firmware file.
    const TRedirectedRun run = RunRedirected(
        {FSettings.ProgrammerPath, address + "!", std::to_string(FSettings.BaudRate), firmware}, nullptr,
        FSettings.TimeLimitMs);
    FLogger.CommunicationProgress().SetCommunicationCanBeCancelled(true);
    // Both streams are kept before the checks below, so the text is available after a failure too.
    Output += run.Output;
    Output += run.Error;
    if (!run.Started) {
        Output += run.StartError;
        FMessages.DisplayError("The firmware programmer " + FSettings.ProgrammerPath + " could not be started: " +
                               run.StartError);
        return false;
    }
    if (run.TimedOut) {
        // Whole minutes by integer division: 150000 ms is reported as 2.
        FMessages.DisplayError("The firmware programmer did not finish within " +
                               std::to_string(FSettings.TimeLimitMs / 60000) + " minutes.");
        return false;
    }
    // Any text on the error stream counts as failure, even if the programmer ran to its end. With
    // no line break in it, find_first_of returns npos and substr takes the whole text.
    if (!run.Error.empty()) {
        // Its first line says what went wrong; the whole text is in the output.
        std::string first = Trim(run.Error.substr(0, run.Error.find_first_of("\r\n")));
        FMessages.DisplayError("The firmware programmer reported an error: " + first);
        return false;
    }
    // Waiting here keeps a caller that reconnects straight away from talking to the logger before
    // SettleMs has passed.
    Clock().SleepFor(FSettings.SettleMs);
    progress.SetProgress(StopPosition);
    return true;
}

bool TFirmwareUpdater::UpdateFirmwareWithRestore(TSiteVisitController& visit) {
    if (!Confirm()) return false;
    auto& progress = FLogger.CommunicationProgress();
    progress.SetActionDescription("Changing firmware");
    bool ok = false;
    HadSensorInformation = false;
    try {
        if (!FConnection.ConnectIfNeeded()) return false;
        // A step that fails says so, unless the update was cancelled.
        auto Failed = [&](const std::string& text) {
            // Always returns false, so a failing step can report and leave in one statement.
            if (!FLogger.CommunicationCancelled()) FMessages.DisplayError(text);
            return false;
        };
        // The steps sit in a lambda so that a return from any of them still reaches the disconnect
        // at the end of the method.
        auto run = [&]() -> bool {
            if (!visit.UpdateConfig(0, 10)) return false;
            // This copy is taken before the firmware changes and is used again afterwards: the
            // logger number, description and program written back are extracted from it.
            const TLoggerHeader header = visit.Context().Site.Logger.StatusLoggerHeader;
            const TDecodedLoggerHeader decoded = DecodedLoggerHeader(header);
            if (!IsGeneration2Logger(decoded)) {
                FMessages.DisplayError("The firware of your data logger can not be upgraded this way.");
                return false;
            }
            progress.SetSpan(10, 20);
            progress.SetActionDetails("Reading notepad");
            TLoggerNotepad notepad;
            // The notepad is required: if it cannot be read, the update stops while the logger is
            // still unchanged.
            if (FLogger.ReadNotepad(notepad, header) != crOK)
                return Failed("The notepad could not be read before the firmware was changed.");
            progress.SetSpan(20, 30);
            progress.SetActionDetails("Reading sensors");
            std::vector<TNotepadBlock> sensorBlocks;
            auto format = std::make_unique<TOrmSensorFormat>();
            // Sensors are optional, unlike the notepad. If they cannot be read or decoded, the
            // flag stays false, the update goes on and no sensors are written back.
            if (ReadSensorBlocks(FLogger, header, sensorBlocks) == crOK)
                HadSensorInformation = DecodeSensorBlocks(*format, sensorBlocks) == npOK;
            // Needs no Failed() because the method shows its own messages.
            if (!UpdateLoggerFirmware(30, 40, false)) return false;
            // The connection was closed for the programmer, so it has to be opened again before
            // anything can be restored.
            if (!FConnection.ConnectIfNeeded())
                return Failed("The data logger could not be reached again after its firmware was changed.");
            progress.SetSpan(40, 50);
            progress.SetActionDetails("Programming logger");
            uint8_t number = 0;
            TDatStrList dat;
            std::string description;
            OrmExtractDatFile(header, number, dat, description);
            if (FLogger.OrmWriteLogger(number, description, dat) != crOK)
                return Failed("The data logger could not be programmed again after its firmware was changed.");
            progress.SetSpan(50, 60);
            progress.SetActionDetails("Writing notepad");
            if (FLogger.WriteNotepad(notepad) != crOK)
                return Failed("The notepad could not be written back after the firmware was changed.");
            if (HadSensorInformation) {
                progress.SetSpan(60, 80);
                progress.SetActionDetails("Writing sensors");
                // The blocks are encoded anew from the decoded format, replacing the ones read
                // earlier in the same list.
                if (EncodeSensorBlocks(*format, true, sensorBlocks) != npOK ||
                    WriteSensorBlocks(FLogger, sensorBlocks) != crOK)
                    return Failed("The sensor information could not be written back after the firmware was changed.");
                progress.SetSpan(80, 100);
            } else {
                // Without sensors to write, the restart takes over their share, so the progress
                // still runs to 100.
                progress.SetSpan(60, 100);
            }
            progress.SetActionDetails("Restarting logger");
            // Comes last, once the program, notepad and sensors are all back in place.
            if (FLogger.Restart() != crOK)
                return Failed("The data logger could not be restarted after its firmware was changed.");
            return true;
        };
        ok = run();
    } catch (const std::exception& e) {
        FMessages.DisplayError(e.what());
        ok = false;
    }
    // Runs after success, a failed step or an exception alike; only a refused confirmation or a
    // failed first connection returns before it.
    FConnection.DisconnectIfNeeded();
    return ok;
}
