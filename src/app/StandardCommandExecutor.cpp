/*
 * Carries out parsed queue commands as calls on a TCommandTarget and, for site scans, on a
 * TScanSiteController. An executor is built either with a scanner or with the reason why it has
 * none, and that decides whether a scan runs or throws. CommandFailed passes failures to the
 * message sink, with the line number last given to SetLineNumber.
 */
#include "app/StandardCommandExecutor.h"

#include <stdexcept>
#include <string>

#include "interaction/MessageSink.h"
#include "app/ScanSiteController.h"

TStandardCommandExecutor::TStandardCommandExecutor(TCommandTarget& target,
                                                   TScanSiteController& scanner,
                                                   TMessageSink& messages,
                                                   std::function<TDateTime()> clock)
    : FTarget(target), FScanner(&scanner), FMessages(messages), FClock(std::move(clock)) {
    if (!FClock) FClock = [] { return Now(); };
}

bool TStandardCommandExecutor::ActivateProject(const std::string& name) {
    return FTarget.ActivateRegisteredProject(name);
}

TStandardCommandExecutor::TStandardCommandExecutor(TCommandTarget& target, TMessageSink& messages,
                                                   std::string noScanReason)
    : FTarget(target), FScanner(nullptr), FNoScanReason(std::move(noScanReason)), FMessages(messages),
      FClock([] { return Now(); }) {}

void TStandardCommandExecutor::ScanSite(const TScanSiteArguments& args) {
    if (!FScanner) throw std::runtime_error(FNoScanReason);
    // The result is dropped, so a scan that returns false does not come back as a failed command.
    FScanner->ScanSite(args);
}

void TStandardCommandExecutor::Download(const TDownloadCommand& command) {
    // Address, generation and baud rate must be set before ConnectIfNeeded, which uses them. An
    // empty address keeps the current one.
    if (!command.Address.empty()) FTarget.ApplyAddress(command.Address);
    FTarget.SelectGeneration(command.Generation);
    FTarget.SetDirectBaudRate(command.Generation, command.BaudRate);
    FTarget.ShowProgress("Downloading site");
    if (!FTarget.ConnectIfNeeded()) {
        FTarget.DisconnectIfNeeded();
        FTarget.HideProgress();
        return;
    }
    FTarget.AppendDownloadIndicator(":DL" + FormatDateTime("hh:nn:ss", FClock()) + " ");
    // The result is not looked at: disconnecting and hiding the progress follow either way.
    FTarget.DownloadSiteFromLogger();
    FTarget.DisconnectIfNeeded();
    FTarget.HideProgress();
}

void TStandardCommandExecutor::SelectGeneration(int generation) {
    FTarget.SelectGeneration(generation);
}

void TStandardCommandExecutor::SetAddress(const TSetCommand& command) {
    FTarget.ApplyAddress(command.Address);
    // The rate goes to generation 1, whichever generation is selected.
    if (command.BaudRate) FTarget.SetDirectBaudRate(1, *command.BaudRate);
}

void TStandardCommandExecutor::CommandFailed(const std::string& line, const std::string& message) {
    const std::string where = FLineNumber ? "line " + std::to_string(FLineNumber) + ": " : "";
    FMessages.DisplayError(where + line + ": " + message);
}
