// Whatever a modem answers while it is dialled: the modem port must never crash or
// hang, must take a call as connected only on a whole "CONNECT" line, and must end
// every failed dial with a one-line reason.
//
// Input: a settings byte, then the modem's answers, one per command line it is
// sent (ATZ, ATDT ..., ATH), each as a length byte followed by that many bytes.
// The answers reach the port in pieces of a size the settings byte chooses, as
// they do on a serial line.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "logger/link/ModemLoggerPort.h"
#include "util/Clock.h"

namespace {

// The serial line the modem sits on: each command line written (ended by CR) is
// answered with the next answer of the input.
class TFuzzModemLine : public TLoggerPort {
public:
    TFuzzModemLine(std::vector<TBytes> answers, size_t piece) : FAnswers(std::move(answers)), FPiece(piece) {}

    using TLoggerPort::Open;
    TPortOpenResult Open(std::stop_token) override {
        FOpen = true;
        return poOK;
    }
    void Close() override { FOpen = false; }
    bool IsOpen() const override { return FOpen; }
    void FlushInput() override { FIncoming.clear(); }
    bool Write(const uint8_t* data, size_t size) override {
        for (size_t i = 0; i < size; ++i) {
            if (data[i] != '\r') {
                FLine.push_back(char(data[i]));
                continue;
            }
            Lines.push_back(FLine);
            FLine.clear();
            if (FNext < FAnswers.size()) {
                Answered.push_back(FAnswers[FNext]);
                FIncoming.insert(FIncoming.end(), FAnswers[FNext].begin(), FAnswers[FNext].end());
                ++FNext;
            }
        }
        return FOpen;
    }
    size_t Read(TBytes& out, int timeoutMs) override {
        if (FIncoming.empty()) {
            Clock().SleepFor(timeoutMs);
            return 0;
        }
        const size_t n = std::min(FPiece, FIncoming.size());
        out.insert(out.end(), FIncoming.begin(), FIncoming.begin() + std::ptrdiff_t(n));
        FIncoming.erase(FIncoming.begin(), FIncoming.begin() + std::ptrdiff_t(n));
        return n;
    }
    // Answers come only when a command line is written, so once everything has
    // been read nothing more will come until the next command: the wait for it
    // ends at once instead of running to its time-out (the same outcome).
    bool ClosedByPeer() const override { return FIncoming.empty(); }
    size_t BytesAvailable() override { return FIncoming.size(); }
    std::string Name() const override { return "fuzz"; }

    std::vector<std::string> Lines;  // command lines the modem was sent
    std::vector<TBytes> Answered;    // the answer given to each of them

private:
    std::vector<TBytes> FAnswers;
    size_t FPiece;
    size_t FNext = 0;
    bool FOpen = false;
    std::string FLine;
    std::deque<uint8_t> FIncoming;
};

// Without the blanks and control characters at either end.
std::string Trimmed(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && uint8_t(text[first]) <= ' ') ++first;
    while (last > first && uint8_t(text[last - 1]) <= ' ') --last;
    return text.substr(first, last - first);
}

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t settings = data[0];
    std::vector<TBytes> answers;
    for (size_t at = 1; at < size && answers.size() < 8;) {
        const size_t n = std::min<size_t>(data[at], size - at - 1);
        answers.emplace_back(data + at + 1, data + at + 1 + n);
        at += 1 + n;
    }

    TSimulatedTime simulated;
    auto owned = std::make_unique<TFuzzModemLine>(answers, size_t(1) + ((settings >> 2) & 15));
    TFuzzModemLine& line = *owned;
    TModemLoggerPort modem(std::move(owned));
    modem.PhoneNumber = "5551234";
    modem.InitString = (settings & 1) ? "" : "ATZ";
    modem.MaxDialAttempts = 1 + ((settings >> 1) & 1);
    modem.DialRetryWaitSeconds = 0;
    modem.ConnectTimeOutSeconds = 2;
    modem.EscapeGuardMs = 10;
    int connected = 0, failed = 0;
    std::string failure;
    modem.OnConnected = [&] { ++connected; };
    modem.OnFailed = [&](const std::string& why) {
        ++failed;
        failure = why;
    };

    const bool up = modem.Open() == poOK;
    const std::string reply = modem.LastModemReply();
    if (HasLineBreak(reply)) std::abort();
    if (up) {
        // Connected on a CONNECT line that had come whole, in the dial's own answer.
        if (connected != 1 || failed != 0 || modem.CallState() != mcsConnected) std::abort();
        // Modems' answers are read without regard to case.
        std::string upper = reply;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        if (upper.rfind("CONNECT", 0) != 0) std::abort();
        if (line.Lines.empty() || line.Lines.back().rfind("ATDT", 0) != 0) std::abort();
        const TBytes& answer = line.Answered.back();
        const std::string text(answer.begin(), answer.end());
        bool whole = false;
        for (size_t start = 0, end; start < text.size() && !whole; start = end + 1) {
            end = text.find_first_of("\r\n", start);
            if (end == std::string::npos) break;  // a line not yet ended
            whole = Trimmed(text.substr(start, end - start)) == reply;
        }
        if (!whole) std::abort();
        const uint8_t byte = 'x';
        if (!modem.Write(&byte, 1)) std::abort();
        modem.Close();
        if (modem.CallState() != mcsIdle || line.Lines.empty() || !line.Lines.back().ends_with("+++ATH"))
            std::abort();
    } else {
        if (connected != 0 || failed != 1 || failure != reply || reply.empty()) std::abort();
        if (modem.CallState() != mcsFailed || modem.IsOpen()) std::abort();
        if (modem.LastError().empty() || HasLineBreak(modem.LastError())) std::abort();
    }
    return 0;
}
