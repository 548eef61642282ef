#pragma once
// A TCP connection presented as a byte port (a socket bridge to a logger or to a
// packet gateway). Open() connects; a connection closed by the far end is
// reported by ClosedByPeer().

#include <functional>
#include <memory>

#include "logger/link/LoggerPort.h"

class QTcpSocket;

class TTcpLoggerPort : public TLoggerPort {
public:
    TTcpLoggerPort(std::string host, int port, int baud = 9600);
    ~TTcpLoggerPort() override;

    using TLoggerPort::Open;
    TPortOpenResult Open(std::stop_token stop) override;
    void Close() override;
    bool IsOpen() const override;
    void FlushInput() override;
    bool Write(const uint8_t* data, size_t size) override;
    size_t Read(TBytes& out, int timeoutMs) override;
    size_t BytesAvailable() override;
    bool ClosedByPeer() const override { return FClosedByPeer; }
    std::string Name() const override;

    const std::string& Host() const { return FHost; }
    int Port() const { return FPort; }
    void SetHost(std::string host) { FHost = std::move(host); }
    void SetPort(int port) { FPort = port; }
    // Time allowed for the connection to be made.
    int ConnectTimeOutMs = 10000;
    // Called once when the far end closes the connection.
    std::function<void()> OnDisconnect;

private:
    void CheckPeer();
    std::string FHost;
    int FPort;
    std::unique_ptr<QTcpSocket> FSocket;
    bool FClosedByPeer = false;
};
