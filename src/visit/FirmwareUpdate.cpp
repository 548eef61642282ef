#include "visit/FirmwareUpdate.h"

#include <chrono>
#include <memory>
#include <thread>

#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "logger/link/LoggerHWInterface.h"
#include "logger/records/ConfigurationList.h"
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
    if (Warn && !Confirm()) return false;
    auto& progress = FLogger.CommunicationProgress();
    progress.SetActionDescription("Changing firmware");
    progress.SetActionDetails("Updating Firmware");
    progress.SetSpan(StartPosition, StopPosition);
    FLogger.SetCommunicationCanBeCancelled(false);
    Output.clear();

    progress.SetActionDetails("Starting bootloader");
    progress.SetProgress(30);
    FLogger.SetCommunicationCanBeCancelled(true);
    bool star = false;
    const double savedTimeOut = FLogger.GlobalCOMTimeOut;
    for (int attempt = 0; attempt < 4 && !star && !FLogger.CommunicationCancelled(); ++attempt) {
        FLogger.GlobalCOMTimeOut = 1;
        TBytes in;
        FLogger.RawTalk({0xCA, 0xCA}, in, 1200, 1);
        if (!in.empty() && in[0] == '*') star = true;
    }
    FLogger.GlobalCOMTimeOut = savedTimeOut;
    if (!star) {
        FLogger.SetCommunicationCanBeCancelled(true);
        if (!FLogger.CommunicationCancelled())
            FMessages.DisplayError("The update firmware command cound not be sent to the datalogger.");
        return false;
    }
    // The programmer needs the port to itself.
    FConnection.DisconnectIfNeeded();
    progress.SetActionDetails("Upgrading firmware");
    FLogger.SetCommunicationCanBeCancelled(false);
    const TRedirectedRun run = RunRedirected(
        {FSettings.ProgrammerPath, address + "!", std::to_string(FSettings.BaudRate), firmware}, nullptr,
        FSettings.TimeLimitMs);
    FLogger.SetCommunicationCanBeCancelled(true);
    Output += run.Output;
    Output += run.Error;
    if (!run.Started) {
        Output += run.StartError;
        return false;
    }
    if (!run.Error.empty() || run.TimedOut) return false;
    Clock().SleepFor(FSettings.SettleMs);
    progress.SetProgress(StopPosition);
    return true;
}

bool TFirmwareUpdater::WriteFirmwareBitBtnClick(TSiteVisitController& visit) {
    if (!Confirm()) return false;
    auto& progress = FLogger.CommunicationProgress();
    progress.SetActionDescription("Changing firmware");
    bool ok = false;
    HadSensorInformation = false;
    try {
        if (!FConnection.ConnectIfNeeded()) return false;
        auto run = [&]() -> bool {
            if (!visit.UpdateConfig(0, 10)) return false;
            const TLoggerHeader header = visit.Context().Site.Logger.StatusLoggerHeader;
            const TDecodedLoggerHeader decoded = DecodedLoggerHeader(header);
            if (!IsGeneration2Logger(decoded)) {
                FMessages.DisplayError("The firware of your data logger can not be upgraded this way.");
                return false;
            }
            progress.SetSpan(10, 20);
            progress.SetActionDetails("Reading notepad");
            TLoggerNotepad notepad;
            if (FLogger.ReadNotepad(notepad, header) != crOK) return false;
            progress.SetSpan(20, 30);
            progress.SetActionDetails("Reading sensors");
            std::vector<TLoggerNotepad> blocks(3);
            auto format = std::make_unique<TOrmSensorFormat>();
            bool readBlocks = true;
            for (int n = 1; n <= 3 && readBlocks; ++n)
                readBlocks = FLogger.ReadNotepad(n, blocks[size_t(n - 1)], header) == crOK &&
                             blocks[size_t(n - 1)].size() >= 512;
            if (readBlocks) {
                TNotepadBlock b1{}, b2{}, b3{};
                std::copy_n(blocks[0].begin(), 512, b1.begin());
                std::copy_n(blocks[1].begin(), 512, b2.begin());
                std::copy_n(blocks[2].begin(), 512, b3.begin());
                HadSensorInformation = format->DecodeFrom3Notepads(b1, b2, b3) == npOK;
            }
            if (!UpdateLoggerFirmware(30, 40, false)) return false;
            if (!FConnection.ConnectIfNeeded()) return false;
            progress.SetSpan(40, 50);
            progress.SetActionDetails("Programming logger");
            uint8_t number = 0;
            TDatStrList dat;
            std::string description;
            OrmExtractDatFile(header, number, dat, description);
            if (FLogger.OrmWriteLogger(number, description, dat) != crOK) return false;
            progress.SetSpan(50, 60);
            progress.SetActionDetails("Writing notepad");
            if (FLogger.WriteNotepad(notepad) != crOK) return false;
            if (HadSensorInformation) {
                progress.SetSpan(60, 80);
                progress.SetActionDetails("Writing sensors");
                TNotepadBlock b1{}, b2{}, b3{};
                TStringList sensorStrings;
                if (format->EncodeTo3Notepads(b1, b2, b3, sensorStrings) != npOK) return false;
                for (int n = 1; n <= 3; ++n) {
                    const TNotepadBlock& b = n == 1 ? b1 : n == 2 ? b2 : b3;
                    if (FLogger.WriteNotepad(n, TLoggerNotepad(b.begin(), b.end())) != crOK) return false;
                }
                if (FLogger.CopyNotepadToNVFlashOnCPU() != crOK) return false;
                progress.SetSpan(80, 100);
            } else {
                progress.SetSpan(60, 100);
            }
            progress.SetActionDetails("Restarting logger");
            return FLogger.Restart() == crOK;
        };
        ok = run();
    } catch (const std::exception& e) {
        FMessages.DisplayError(e.what());
        ok = false;
    }
    FConnection.DisconnectIfNeeded();
    return ok;
}
