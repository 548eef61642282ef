/*
 * Turns a failed logger conversation into a question or a final report, and searches serial ports
 * for the logger. Both dialogs first deal with suppressed messages, scanner mode and a remote
 * link, in that order, so only a direct link gets as far as OfferFoundPort. That method runs the
 * port search and reads its outcome from the returned code and from FFoundPortName, which is valid
 * only after a successful search. Accepting a found port changes the connection's settings;
 * repeating the failed operation is left to the caller.
 */
#include "visit/ComErrorDialogs.h"

#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "interaction/PromptInterface.h"
#include "logger/link/PortNames.h"
#include "logger/link/SerialLoggerPort.h"
#include "visit/LoggerConnection.h"
#include "visit/PortDiscovery.h"
#include "settings/ProjectOptions.h"

namespace {

const char* const CRLF = "\r\n";

std::string CheckList(const std::string& FirstSentence, const char* firstCheck, const char* question) {
    return FirstSentence + CRLF + "  Please check that:" + CRLF + firstCheck + CRLF +
           "    - Your communcation options are correct" + CRLF + question;
}

// "COMn" for a port name that maps to a COM number, else the name itself.
std::string ComText(const std::string& portName) {
    // A name that already carries a COM number is shown as it is. A device path is looked up for
    // its COM name, and the path itself is shown when there is none.
    if (ComPortNumber(portName) > 0) return portName;
    const std::string com = DeviceComName(portName);
    return com.empty() ? portName : com;
}

}  // namespace

TComErrorDialogs::TComErrorDialogs(TLoggerConnection& connection, TPromptInterface& prompt)
    : FConnection(connection), FPrompt(prompt) {}

// ---- port search ---------------------------------------------------------------------------

int TComErrorDialogs::Search(const std::vector<std::string>& ports) {
    TLoggerHWInterface& logger = FConnection.Logger();
    TConnectionView& view = FConnection.View();
    TCommunicationProgress& progress = logger.CommunicationProgress();

    // The port held by this connection may be among those searched, and a port in use could not be
    // tested, so it is closed first. Search does not open it again.
    FConnection.DirectPort().Close();
    // The search can run in the middle of another operation, so that operation's caption and
    // details are kept here and put back at the end.
    const std::string oldCaption = progress.ActionDescription();
    const std::string oldDetails = progress.ActionDetails();
    progress.SetActionDescription("Looking on other COM ports.");
    progress.SetActionDetails("");
    progress.SetCommunicationCanBeCancelled(true);
    view.ShowProgress("Looking on other COM ports.", true);

    // PortTimeOutMs is in milliseconds and wins when positive; the settings hold seconds, so a
    // TimeOut of 4 becomes 4000.
    const int timeOut = PortTimeOutMs > 0 ? PortTimeOutMs : FConnection.ComSettings().Direct.TimeOut * 1000;
    // Stays false until the search object below has been destroyed. The port name is cleared as
    // well, so a failed search cannot leave the name found by an earlier one.
    FSafeToTerminate = false;
    FFoundPortName.clear();
    // The result and the errors are declared outside the block because the search object no longer
    // exists when they are reported.
    int result;
    std::vector<std::string> errors;
    {
        // The operation's cancel reaches the search's threads through its token.
        TFindLoggerComNumber search(ports, timeOut);
        search.Start(progress.StopToken());
        search.WaitUntilComplete();
        result = search.Result();
        if (result > 0) FFoundPortName = search.FoundPortName();
        errors = search.Errors();
    }
    FSafeToTerminate = true;

    if (result > 0)
        view.SetStatusText("Found data logger on " + ComText(FFoundPortName));
    else if (result == psCancelled)
        view.SetStatusText("The search was cancelled.");
    else {
        // Ports whose test failed say why.
        std::string text = "The search timed out.";
        // Each reason ends in exactly one full stop: "COM3 is busy" gains one, "COM3 is busy."
        // does not. The empty test must come first, since back() on an empty string is undefined.
        for (const std::string& e : errors) text += " " + e + (e.empty() || e.back() != '.' ? "." : "");
        view.SetStatusText(text);
    }

    view.HideProgress();
    progress.SetActionDescription(oldCaption);
    progress.SetActionDetails(oldDetails);
    return result;
}

int TComErrorDialogs::FindNewComPort() {
    std::vector<std::string> ports;
    if (PresentPorts) {
        ports = PresentPorts();
    } else {
        // The ports are listed anew at each call, so an adapter plugged in since the last search
        // is included.
        for (const TPortDescription& p : EnumeratePorts()) ports.push_back(p.Name);
    }
    return Search(ports);
}

int TComErrorDialogs::FindNewComPortDeepSearch() {
    return Search(TFindLoggerComNumber::AllPossiblePorts());
}

// ---- the dialogs ---------------------------------------------------------------------------------

bool TComErrorDialogs::OfferFoundPort(const std::string& FirstSentence, bool final) {
    const int found = FindNewComPort();
    TConnectionView& view = FConnection.View();
    // Has to come before the test below: psCancelled is negative too, and a user who cancelled
    // should not be asked anything more.
    if (found == psCancelled) return false;
    if (found <= 0) {
        TQuestion question;
        question.Kind = qkYesNo;
        question.Text = CheckList(FirstSentence, "    -Your datalogger is plugged in",
                                  "  Would you like to review your project options now?");
        // Opening the options is no retry, so the answer is false whichever way the user replies.
        if (FPrompt.AskYesNo(question)) view.OpenCommunicationOptions();
        return false;
    }
    const std::string current = ComText(FConnection.DirectPortName());
    const std::string foundPort = ComText(FFoundPortName);
    TQuestion question;
    // `final` changes only the kind of question; the text and the switch of port are the same for
    // both dialogs.
    question.Kind = final ? qkYesNo : qkRetry;
    question.Text = "There was a communications error trying to communicate with  your datalogger on " +
                    current + "." + "  A data logger was found on " + foundPort + "." +
                    " Would you like to try again on " + foundPort + "?";
    if (!FPrompt.AskYesNo(question)) return false;
    // The address text and the address bar get the readable COM name, while the connection gets
    // the name the search returned, which may be a device path.
    FConnection.SetAddressText(foundPort);
    FConnection.SetDirectPortName(FFoundPortName);
    view.SetAddressBarText(foundPort);
    return true;
}

bool TComErrorDialogs::ShouldRetryOnComError(const std::string& FirstSentence) {
    if (FConnection.Options().SuppressAllMessages) return false;
    TApplicationState& state = FConnection.State();
    if (state.RunningAsScanner()) {
        // A handler replaces the whole default, so one that is set must also deal with the scanner
        // queue if it is to be emptied.
        if (OnScannerError) {
            OnScannerError(FirstSentence);
        } else {
            FConnection.Messages().DisplayWarning(FirstSentence);
            state.EmptyScannerQueue();
        }
        return false;
    }
    // Searching local ports cannot help a remote link. The link is hung up before the modem
    // options open, and nothing is retried even after a yes.
    if (FConnection.RemoteLinkUp()) {
        TQuestion question;
        question.Kind = qkYesNo;
        question.Text = CheckList(FirstSentence, "    -Your datalogger is still connected",
                                  "  Would you like to disconect and review your project options now?");
        if (FPrompt.AskYesNo(question)) {
            FConnection.HangUp();
            FConnection.View().OpenModemOptions();
        }
        return false;
    }
    return OfferFoundPort(FirstSentence, false);
}

void TComErrorDialogs::DisplayComError(const std::string& FirstSentence) {
    if (FConnection.Options().SuppressAllMessages) return;
    TApplicationState& state = FConnection.State();
    if (state.RunningAsScanner()) {
        FConnection.Messages().DisplayComError(FirstSentence);
        if (OnTerminate) OnTerminate();
        return;
    }
    // Reached only when a question may be shown: silent and scanner mode have returned above
    // without resetting the monitoring controls.
    if (OnResetMonitoring) OnResetMonitoring();
    if (FConnection.RemoteLinkUp()) {
        TQuestion question;
        question.Kind = qkYesNo;
        question.Text = FirstSentence + "  Please ensure that your modem " +
                        " and communication options for this project are set correctly." +
                        "  Would you like to hang up and review your project options now?";
        if (FPrompt.AskYesNo(question)) {
            FConnection.HangUp();
            FConnection.View().OpenModemOptions();
        }
        return;
    }
    // The result is dropped because this report ends the operation; a yes only makes the found
    // port the one used next time.
    OfferFoundPort(FirstSentence, true);
}
