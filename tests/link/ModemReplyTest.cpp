// The modem's answers to a dial, arriving a byte at a time as they do on a
// serial line: a reply counts only once its line has ended.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "logger/link/ModemLoggerPort.h"
#include "util/Clock.h"

namespace {

// A modem line that answers the dial command with `answer`, one byte per read.
class TByteByByteModem : public TLoggerPort {
public:
    explicit TByteByByteModem(std::string answer) : FAnswer(std::move(answer)) {}
    using TLoggerPort::Open;
    TPortOpenResult Open(std::stop_token) override { return FOpen = true, poOK; }
    void Close() override { FOpen = false; }
    bool IsOpen() const override { return FOpen; }
    void FlushInput() override { FIncoming.clear(); }
    bool Write(const uint8_t* data, size_t size) override {
        FWritten.append(reinterpret_cast<const char*>(data), size);
        if (FWritten.ends_with("\r") && FWritten.find("ATDT") != std::string::npos && !FAnswered) {
            FAnswered = true;
            FIncoming.assign(FAnswer.begin(), FAnswer.end());
        }
        return true;
    }
    size_t Read(TBytes& out, int timeoutMs) override {
        if (FIncoming.empty()) {
            Clock().SleepFor(timeoutMs);
            return 0;
        }
        out.push_back(uint8_t(FIncoming.front()));
        FIncoming.pop_front();
        return 1;
    }
    size_t BytesAvailable() override { return FIncoming.size(); }
    std::string Name() const override { return "modem"; }

private:
    std::string FAnswer, FWritten;
    bool FOpen = false, FAnswered = false;
    std::deque<char> FIncoming;
};

TEST(ModemReply, ReplyCountsOnceItsLineHasEnded) {
    struct Case {
        std::string Answer;
        bool Connected;
        std::string Reply;
    };
    const Case cases[] = {
        {"\r\nCONNECT 9600\r\n*", true, "CONNECT 9600"},
        {"ATDT5551234\r\r\nRING\r\n\r\nCONNECT 2400/ARQ\r\n", true, "CONNECT 2400/ARQ"},
        {"\r\nNO CARRIER\r\n", false, "NO CARRIER"},
        {"\nBUSY\n", false, "BUSY"},
        // A line that never ends is no answer, however it starts.
        {"\r\nCONNECT 9600", false, "No answer from the modem"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Answer);
        TSimulatedTime simulated;
        auto owned = std::make_unique<TByteByByteModem>(c.Answer);
        TModemLoggerPort modem(std::move(owned));
        modem.InitString.clear();
        modem.ConnectTimeOutSeconds = 2;
        EXPECT_EQ(modem.Dial("5551234"), c.Connected);
        EXPECT_EQ(modem.LastModemReply(), c.Reply);
    }
}

}  // namespace
