#pragma once
// A dial-up line: a Hayes (AT command) modem on a serial port. Open() opens the
// serial line and dials `PhoneNumber` when no call is up; once connected the bytes
// pass straight through. HangUp() leaves data mode with "+++" and sends ATH.
// The stop token given to Open() (the operation's) gives up a call being dialled.

#include <functional>
#include <memory>
#include <stop_token>

#include "logger/link/LoggerPort.h"

enum TModemCallState { mcsIdle = 0, mcsDialling = 1, mcsConnected = 2, mcsFailed = 3 };

class TModemLoggerPort : public TLoggerPort {
public:
    // `line` is the serial port the modem sits on (any byte port, for tests).
    explicit TModemLoggerPort(std::unique_ptr<TLoggerPort> line);
    ~TModemLoggerPort() override;

    using TLoggerPort::Open;
    TPortOpenResult Open(std::stop_token stop) override;
    void Close() override;
    bool IsOpen() const override;
    bool SetRTS(bool on) override { return FLine->SetRTS(on); }
    bool SetDTR(bool on) override { return FLine->SetDTR(on); }
    void FlushInput() override { FLine->FlushInput(); }
    bool Write(const uint8_t* data, size_t size) override;
    size_t Read(TBytes& out, int timeoutMs) override;
    size_t BytesAvailable() override { return FLine->BytesAvailable(); }
    bool ClosedByPeer() const override;
    int BaudRate() const override { return FLine->BaudRate(); }
    void SetBaudRate(int baud) override { FLine->SetBaudRate(baud); }
    std::string Name() const override { return FLine->Name(); }

    // Dialling settings (the project's modem settings fill them).
    std::string PhoneNumber;
    // Sent before dialling; empty sends nothing. The stored device configuration
    // record of a modem holds this string.
    std::string InitString = "ATZ";
    int MaxDialAttempts = 1;
    int DialRetryWaitSeconds = 5;
    int ConnectTimeOutSeconds = 60;
    // Guard time around "+++" when hanging up.
    int EscapeGuardMs = 1100;

    // Dials `number` with up to MaxDialAttempts attempts; true once CONNECT came.
    // A stop request ends the dialling at once (LastModemReply "Cancelled").
    bool Dial(const std::string& number, std::stop_token stop = {});
    // Ends the call (escape to command mode, ATH) and keeps the line open; it is
    // not cancelled (a cancelled operation still hangs up).
    void HangUp();
    TModemCallState CallState() const { return FState; }
    // Last text the modem answered a dial with ("BUSY", "NO CARRIER", ...).
    const std::string& LastModemReply() const { return FLastReply; }

    std::function<void()> OnConnected;
    std::function<void(const std::string& reason)> OnFailed;
    std::function<void()> OnPortClosed;

    TLoggerPort& Line() { return *FLine; }

private:
    // Sends a command line and waits for one of the final replies; returns the
    // reply line, "" on a time-out or a stop request.
    std::string Command(const std::string& text, int timeoutMs, const std::stop_token& stop);
    std::unique_ptr<TLoggerPort> FLine;
    TModemCallState FState = mcsIdle;
    std::string FLastReply;
    mutable bool FClosedReported = false;
};
