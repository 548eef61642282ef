#pragma once
// Calling phone-book sites from the remote page: connect to one, call and
// download one, or call and download every site in turn until a row without a
// number or a cancel.

#include <string>
#include <vector>

#include "projects/PhoneBookUnit.h"

class TApplicationState;
class TMessageSink;

// The window's (or a front end's) side of the calls.
class TPhoneBookCallTarget {
public:
    virtual ~TPhoneBookCallTarget() = default;
    virtual void SelectRow(size_t index) {}
    virtual std::string AddressText() = 0;
    virtual void SetAddressText(const std::string& text) = 0;
    virtual bool ConnectIfNeeded() = 0;
    // Dials a site; a failure is reported by the connection itself.
    virtual bool ConnectModem(const std::string& siteName, const std::string& number) = 0;
    virtual bool DownloadSiteFromLogger() = 0;  // progress 0-100
    virtual void ShowRemotePage() {}
    virtual void HangUp() = 0;
    // "C&all and Download all Sites" and "C&ancel all calls" enabled or not.
    virtual void SetCallButtons(bool callAllEnabled, bool cancelEnabled) {}
    // The pause between two calls; the window waits without handling events.
    virtual void PauseBetweenCalls(double seconds) = 0;
};

class TPhoneBookCaller {
public:
    static constexpr double SecondsBetweenCalls = 4.0;

    TPhoneBookCaller(TApplicationState& state, TPhoneBookCallTarget& target, TMessageSink& messages);

    // "Connect": the address becomes "site | number"; on failure "Could not
    // connect to site" and the previous address comes back.
    bool Connect(const TPhoneBookRow& row);
    // "C&all and Download": nothing for a row without a number. A site whose
    // dial fails is not downloaded.
    bool CallAndDownload(size_t index, const TPhoneBookRow& row);
    // "C&all and Download all Sites": rows in order while the number is not empty
    // and no cancel came.
    void CallAndDownloadAllSites(const std::vector<TPhoneBookRow>& rows);
    // "C&ancel all calls": the loop stops before its next row.
    void CancelAllCalls();

private:
    TApplicationState& FState;
    TPhoneBookCallTarget& FTarget;
    TMessageSink& FMessages;
};
