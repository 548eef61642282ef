#pragma once
// The byte port the talk layer speaks through: a serial line, a modem line, a TCP
// socket or an in-process stand-in. A port is owned and used by one thread (the
// logger worker); every wait is a blocking call with a time-out, no event loop is
// needed.

#include <cstdint>
#include <stop_token>
#include <string>

#include "util/HexUtils.h"

// Result of opening a port. poInUse is kept apart from other failures because the
// talk layer reports it as crPortAlreadyOpen.
enum TPortOpenResult { poOK = 0, poInUse = 1, poFailed = 2 };

class TLoggerPort {
public:
    virtual ~TLoggerPort() = default;

    // Opens the port. A port whose opening waits on its own (a modem dialling)
    // gives up when `stop` is stopped; the open then fails.
    virtual TPortOpenResult Open(std::stop_token stop) = 0;
    TPortOpenResult Open() { return Open(std::stop_token()); }
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Modem-control lines. Ports without them (sockets, pseudo-terminals) ignore
    // the call and return false.
    virtual bool SetRTS(bool on) { return false; }
    virtual bool SetDTR(bool on) { return false; }

    // Throws away everything received and not yet read.
    virtual void FlushInput() = 0;
    // Sends the bytes; false when the port is closed or the write failed.
    virtual bool Write(const uint8_t* data, size_t size) = 0;
    bool Write(const TBytes& data) { return Write(data.data(), data.size()); }
    bool WriteByte(uint8_t value) { return Write(&value, 1); }

    // Appends whatever has arrived to `out`, waiting up to `timeoutMs` for the
    // first byte when nothing is waiting. Returns the number of bytes appended
    // (0 on a time-out or when the port is closed).
    virtual size_t Read(TBytes& out, int timeoutMs) = 0;
    // Bytes received and not yet read (without waiting).
    virtual size_t BytesAvailable() = 0;

    // True once the far end closed the connection (sockets, modem carrier loss).
    virtual bool ClosedByPeer() const { return false; }
    // Data carrier detect: 1 or 0, or -1 where the line does not report it.
    virtual int CarrierDetect() const { return -1; }

    // Line speed for the byte period and the packet baud code; sockets report
    // the rate they were configured with.
    virtual int BaudRate() const { return FBaudRate; }
    virtual void SetBaudRate(int baud) { FBaudRate = baud; }

    // Text of the last failure (open, write), for error messages.
    const std::string& LastError() const { return FLastError; }
    // The name the port was created with ("COM3", "/dev/pts/4", "10.0.0.5:6001").
    virtual std::string Name() const = 0;

protected:
    int FBaudRate = 9600;
    std::string FLastError;
};
