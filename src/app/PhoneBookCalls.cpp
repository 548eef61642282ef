/*
 * Drives calls to phone-book sites through a target interface that does the dialling, downloading
 * and display. The caller object holds only references, so state, target and messages must outlive
 * it. The loop over all sites and CancelAllCalls communicate through a flag in the shared state.
 */
#include "app/PhoneBookCalls.h"

#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"

TPhoneBookCaller::TPhoneBookCaller(TApplicationState& state, TPhoneBookCallTarget& target,
                                   TMessageSink& messages)
    : FState(state), FTarget(target), FMessages(messages) {}

bool TPhoneBookCaller::Connect(const TPhoneBookRow& row) {
    std::string previous = FTarget.AddressText();
    FTarget.SetAddressText(row.Site + " | " + row.Number);
    if (FTarget.ConnectIfNeeded()) {
        FState.UserConnected = true;
        return true;
    }
    FMessages.DisplayError("Could not connect to site");
    FTarget.SetAddressText(previous);
    return false;
}

bool TPhoneBookCaller::CallAndDownload(size_t index, const TPhoneBookRow& row) {
    FTarget.SelectRow(index);
    if (row.Number.empty()) return false;
    // The download is attempted only if the dial succeeded; the remote page is shown either way.
    bool ok = FTarget.ConnectModem(row.Site, row.Number) && FTarget.DownloadSiteFromLogger();
    FTarget.ShowRemotePage();
    return ok;
}

void TPhoneBookCaller::CallAndDownloadAllSites(const std::vector<TPhoneBookRow>& rows) {
    FState.CallingAllSites = true;
    FTarget.SetCallButtons(false, true);
    // Cleared at the start, or an earlier cancel would end this run before its first call.
    FState.CancelAllCalls = false;
    // A row without a number ends the run, so rows after it are not called.
    for (size_t i = 0; i < rows.size() && !rows[i].Number.empty() && !FState.CancelAllCalls; ++i) {
        // The result is ignored: a failed site is still hung up and paused for, then the next is
        // tried.
        CallAndDownload(i, rows[i]);
        FTarget.HangUp();
        FTarget.PauseBetweenCalls(SecondsBetweenCalls);
    }
    FTarget.SetCallButtons(true, false);
    FState.CallingAllSites = false;
}

void TPhoneBookCaller::CancelAllCalls() {
    FTarget.SetCallButtons(true, false);
    // Only sets the flag; a call in progress still finishes its download, hang-up and pause.
    FState.CancelAllCalls = true;
}
