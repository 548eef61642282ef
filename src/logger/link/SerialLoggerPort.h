#pragma once
// A serial line (or pseudo-terminal) through QSerialPort: 8 data bits, 2 stop bits,
// no parity. The QSerialPort object is made by Open() on the calling thread, so
// the worker thread that opens the port owns it.

#include <memory>

#include "logger/link/LoggerPort.h"

class QSerialPort;

class TSerialLoggerPort : public TLoggerPort {
public:
    // `portName` is "COMn" (mapped through ports.ini) or a device path.
    explicit TSerialLoggerPort(std::string portName, int baud = 9600);
    ~TSerialLoggerPort() override;

    using TLoggerPort::Open;
    TPortOpenResult Open(std::stop_token stop) override;
    void Close() override;
    bool IsOpen() const override;
    // False when the line does not exist here (pseudo-terminals); the port stays open.
    bool SetRTS(bool on) override;
    bool SetDTR(bool on) override;
    void FlushInput() override;
    bool Write(const uint8_t* data, size_t size) override;
    size_t Read(TBytes& out, int timeoutMs) override;
    size_t BytesAvailable() override;
    bool ClosedByPeer() const override { return FClosedByPeer; }
    void SetBaudRate(int baud) override;
    std::string Name() const override { return FPortName; }
    // The device the name maps to.
    const std::string& DevicePath() const { return FDevicePath; }
    int CarrierDetect() const override;

private:
    void NoteError();
    std::string FPortName;
    std::string FDevicePath;
    std::unique_ptr<QSerialPort> FPort;
    bool FClosedByPeer = false;
};
