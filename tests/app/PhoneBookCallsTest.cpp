// Calling phone-book sites one at a time or all in turn.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "app/PhoneBookCalls.h"

namespace {

// Puts the calls into one list so that tests can check their order across methods. Reading or
// setting the address and ConnectIfNeeded leave no entry.
class TRecordingCalls : public TPhoneBookCallTarget {
public:
    std::vector<std::string> Calls;
    std::string Address = "COM1";
    // It has a second effect: ConnectIfNeeded fails for any non-empty value, whatever the site.
    std::string FailDial;  // this site's dial fails
    // Runs inside the download, which lets a test act while a call is in progress.
    std::function<void()> DuringDownload;
    void SelectRow(size_t i) override { Calls.push_back("row " + std::to_string(i)); }
    std::string AddressText() override { return Address; }
    void SetAddressText(const std::string& t) override { Address = t; }
    bool ConnectIfNeeded() override { return FailDial.empty(); }
    bool ConnectModem(const std::string& site, const std::string& number) override {
        Calls.push_back("dial " + site + " " + number);
        return site != FailDial;
    }
    bool DownloadSiteFromLogger() override {
        Calls.push_back("download");
        if (DuringDownload) DuringDownload();
        return true;
    }
    void HangUp() override { Calls.push_back("hangup"); }
    void SetCallButtons(bool all, bool cancel) override {
        // The first digit is the call-all button and the second the cancel button, so "buttons 01"
        // means that only cancelling is possible.
        Calls.push_back(std::string("buttons ") + (all ? "1" : "0") + (cancel ? "1" : "0"));
    }
    // The cast cuts off the fraction, so 4.0 is recorded as "pause 4".
    void PauseBetweenCalls(double s) override { Calls.push_back("pause " + std::to_string(int(s))); }
};

class TErrors : public TSilentMessageSink {
public:
    std::vector<std::string> Errors;
    void DisplayError(const std::string& t) override { Errors.push_back(t); }
};

}  // namespace

TEST(PhoneBookCalls, AllSitesStopAtTheFirstRowWithoutANumber) {
    TApplicationState state;
    TRecordingCalls target;
    TErrors errors;
    TPhoneBookCaller caller(state, target, errors);
    target.FailDial = "North";  // a failed dial is not downloaded; the loop goes on
    // North fails to dial but still gets its hangup and pause. Empty, at index 2, ends the run
    // before its row is selected, so there is no "row 2" and East is not called.
    caller.CallAndDownloadAllSites({{"North", "5551"}, {"South", "5552"}, {"Empty", ""}, {"East", "5553"}});
    EXPECT_EQ(target.Calls,
              (std::vector<std::string>{"buttons 01", "row 0", "dial North 5551", "hangup", "pause 4",
                                        "row 1", "dial South 5552", "download", "hangup", "pause 4",
                                        "buttons 10"}));
    EXPECT_FALSE(state.CallingAllSites);

    // FailDial is still "North", so the single hangup comes from its failed dial and South is not
    // reached.
    target.Calls.clear();
    caller.CallAndDownloadAllSites({{"North", "5551"}, {"Empty", ""}, {"South", "5552"}});
    EXPECT_EQ(std::count(target.Calls.begin(), target.Calls.end(), "hangup"), 1);
}

TEST(PhoneBookCalls, CancelStopsBeforeTheNextRow) {
    TApplicationState state;
    TRecordingCalls target;
    TErrors errors;
    TPhoneBookCaller caller(state, target, errors);
    // Cancelling in the middle of North's download does not undo that download. The flag takes
    // effect before South, and it is still set when the run returns.
    target.DuringDownload = [&] {
        EXPECT_TRUE(state.CallingAllSites);
        caller.CancelAllCalls();
    };
    caller.CallAndDownloadAllSites({{"North", "5551"}, {"South", "5552"}});
    EXPECT_EQ(std::count(target.Calls.begin(), target.Calls.end(), "download"), 1);
    EXPECT_TRUE(state.CancelAllCalls);
}

TEST(PhoneBookCalls, ConnectRestoresTheAddressOnFailure) {
    TApplicationState state;
    TRecordingCalls target;
    TErrors errors;
    TPhoneBookCaller caller(state, target, errors);
    EXPECT_TRUE(caller.Connect({"North", "5551"}));
    EXPECT_EQ(target.Address, "North | 5551");
    EXPECT_TRUE(state.UserConnected);

    target.Address = "COM1";
    // Any non-empty text makes ConnectIfNeeded fail, so it need not name the site. The address set
    // for the attempt must then give way to "COM1" again.
    target.FailDial = "x";
    state.UserConnected = false;
    EXPECT_FALSE(caller.Connect({"South", "5552"}));
    EXPECT_EQ(target.Address, "COM1");
    EXPECT_FALSE(state.UserConnected);
    EXPECT_EQ(errors.Errors, (std::vector<std::string>{"Could not connect to site"}));
}
