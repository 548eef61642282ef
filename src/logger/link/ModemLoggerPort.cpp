/*
 * Puts modem command handling in front of another byte port: it opens the line, dials, and passes
 * data while a call is up. FState governs this: Dial sets it to connected on a CONNECT reply,
 * Write refuses data in other states, and HangUp returns it to idle. Dial and HangUp share
 * Command, which sends one line and polls for a final reply. ClosedByPeer watches the line and
 * reports a loss once until the next successful dial.
 */
#include "logger/link/ModemLoggerPort.h"

#include <chrono>
#include <thread>

#include "util/Clock.h"
#include "util/StringUtils.h"

namespace {

const char* const FinalReplies[] = {"CONNECT", "NO CARRIER", "BUSY", "NO DIALTONE",
                                    "NO DIAL TONE", "NO ANSWER", "ERROR", "OK"};

// The first complete line of `text` that is a final modem reply, or "". A line
// counts once its CR or LF has come: the modem's answer arrives in pieces, and
// "CONNECT" is read before the speed that follows it on the same line.
std::string FindFinalReply(const std::string& text) {
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) break;
        const std::string trimmed = Trim(std::string_view(text).substr(start, end - start));
        // Matching by prefix lets "CONNECT 9600" count as CONNECT, while the whole trimmed line is
        // returned. An echoed command, or the empty line between CR and LF, matches nothing and is
        // passed over.
        for (const char* reply : FinalReplies)
            if (StartsText(reply, trimmed)) return trimmed;
        start = end + 1;
    }
    return "";
}

void Sleep(int ms) { Clock().SleepFor(ms); }

}  // namespace

TModemLoggerPort::TModemLoggerPort(std::unique_ptr<TLoggerPort> line) : FLine(std::move(line)) {}

TModemLoggerPort::~TModemLoggerPort() = default;

TPortOpenResult TModemLoggerPort::Open(std::stop_token stop) {
    if (!FLine->IsOpen()) {
        const TPortOpenResult result = FLine->Open();
        if (result != poOK) {
            FLastError = FLine->LastError();
            return result;
        }
        FLine->SetDTR(true);
        FLine->SetRTS(true);
    }
    if (FState == mcsConnected) return poOK;
    if (PhoneNumber.empty()) {
        FLastError = "No telephone number to dial";
        return poFailed;
    }
    return Dial(PhoneNumber, stop) ? poOK : poFailed;
}

void TModemLoggerPort::Close() {
    if (FState == mcsConnected) HangUp();
    FLine->Close();
    FState = mcsIdle;
}

bool TModemLoggerPort::IsOpen() const { return FLine->IsOpen() && FState == mcsConnected; }

std::string TModemLoggerPort::Command(const std::string& text, int timeoutMs,
                                      const std::stop_token& stop) {
    // A late answer to the previous command would otherwise be taken for the answer to this one.
    FLine->FlushInput();
    const std::string line = text + "\r";
    if (!FLine->Write(reinterpret_cast<const uint8_t*>(line.data()), line.size())) return "";
    TBytes received;
    const auto deadline = Clock().Now() + std::chrono::milliseconds(timeoutMs);
    while (Clock().Now() < deadline && !stop.stop_requested()) {
        FLine->Read(received, 50);
        // The scan covers all text since the command, because a reply may be split over several
        // reads.
        const std::string reply =
            FindFinalReply(std::string(received.begin(), received.end()));
        if (!reply.empty()) return reply;
        if (FLine->ClosedByPeer()) break;
    }
    return "";
}

bool TModemLoggerPort::Dial(const std::string& number, std::stop_token stop) {
    FLastReply.clear();
    const int attempts = std::max(MaxDialAttempts, 1);
    for (int attempt = 0; attempt < attempts && !stop.stop_requested(); ++attempt) {
        if (attempt > 0) {
            // Waits in 50 ms slices so that a stop request is noticed quickly.
            for (int waited = 0; waited < DialRetryWaitSeconds * 1000 && !stop.stop_requested();
                 waited += 50)
                Sleep(50);
        }
        FState = mcsDialling;
        // The reply is ignored, but waiting for it (3 s at most) keeps ATDT from reaching a modem
        // still busy with the init string.
        if (!InitString.empty()) Command(InitString, 3000, stop);
        if (stop.stop_requested()) break;
        FLastReply = Command("ATDT" + number, ConnectTimeOutSeconds * 1000, stop);
        if (StartsText("CONNECT", FLastReply)) {
            FState = mcsConnected;
            // Rearms the single OnPortClosed report for this call.
            FClosedReported = false;
            if (OnConnected) OnConnected();
            return true;
        }
    }
    FState = mcsFailed;
    if (stop.stop_requested()) {
        // Any key sent while dialling makes the modem drop the call attempt.
        FLine->WriteByte('\r');
        FLastReply = "Cancelled";
    } else if (FLastReply.empty()) {
        FLastReply = "No answer from the modem";
    }
    FLastError = "Dialling " + number + " failed: " + FLastReply;
    if (OnFailed) OnFailed(FLastReply);
    return false;
}

void TModemLoggerPort::HangUp() {
    if (!FLine->IsOpen()) {
        FState = mcsIdle;
        return;
    }
    // The modem takes "+++" as an escape only with silence before and after it; without the pauses
    // it could pass as data to the other side.
    Sleep(EscapeGuardMs);
    const uint8_t escape[] = {'+', '+', '+'};
    FLine->Write(escape, sizeof escape);
    Sleep(EscapeGuardMs);
    Command("ATH", 3000, std::stop_token());
    FState = mcsIdle;
}

bool TModemLoggerPort::Write(const uint8_t* data, size_t size) {
    if (FState != mcsConnected) return false;
    return FLine->Write(data, size);
}

size_t TModemLoggerPort::Read(TBytes& out, int timeoutMs) {
    const size_t n = FLine->Read(out, timeoutMs);
    // Called for its side effect: a lost call reaches OnPortClosed from here, and the bytes just
    // read are still returned.
    ClosedByPeer();
    return n;
}

bool TModemLoggerPort::ClosedByPeer() const {
    // The carrier dropping ends the call, on lines that report it.
    const bool closed = FLine->ClosedByPeer() ||
                        (FState == mcsConnected && FLine->CarrierDetect() == 0);
    if (closed && !FClosedReported) {
        // Set before the callback, so a handler that calls ClosedByPeer again does not trigger a
        // second report.
        FClosedReported = true;
        if (OnPortClosed) OnPortClosed();
    }
    return closed;
}
