#pragma once
// Serves one simulated logger on pseudo-terminals and TCP ports from one thread:
// a plain pseudo-terminal (the logger's serial line), a dial-up modem on a
// pseudo-terminal, a TCP port carrying the logger's byte stream, and a TCP packet
// gateway. Each connection has its own protocol engine; all share the logger.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tools/vestrel-sim/sim/SimLogger.h"
#include "tools/vestrel-sim/sim/SimModem.h"
#include "tools/vestrel-sim/sim/SimPackets.h"
#include "tools/vestrel-sim/sim/SimProtocol.h"

struct TSimServerOptions {
    bool Pty = false;
    bool Modem = false;
    int TcpPort = -1;       // -1 off, 0 any free port
    int PacketPort = -1;
    std::string Bind = "127.0.0.1";
    TSimProtocolOptions Protocol;
    TSimModemOptions ModemOptions;
    int PacketTimeoutMs = 500;
    double Speed = 1.0;     // logger clock runs this many times faster than real time
    int PtyDisconnectMs = 3000;  // a "disconnect" fault on a pseudo-terminal: silence
};

// When the server next looks at its sessions, in seconds of its clock: when the next
// byte, prompt or time-out is due (`nextDue`), but while a long reply goes out a
// millisecond's worth of bytes at a time, and at the very moment the last byte now
// queued is due (`lastDue`), so that a reply ends at its wire time. Never later
// than `now` + 0.1.
double SimWakeTime(double now, double nextDue, double lastDue);

class TSimServer {
public:
    TSimServer(TSimLogger& logger, const TSimServerOptions& options);
    ~TSimServer();

    // Opens the endpoints; throws std::runtime_error when one cannot be opened.
    void Open();
    std::string PtyPath() const { return FPtyPath; }
    std::string ModemPath() const { return FModemPath; }
    int TcpPort() const { return FTcpPort; }
    int PacketPort() const { return FPacketPort; }

    // Serves until Stop() (from any thread or a signal handler).
    void Run();
    void Stop();
    // Called about once a second on the serving thread (state saving).
    std::function<void()> OnIdle;

private:
    struct TSession;
    double Now() const;
    void Accept(int listener, bool packets);
    void Close(size_t index);

    TSimLogger& FLogger;
    TSimServerOptions FOptions;
    std::vector<std::unique_ptr<TSession>> FSessions;
    int FTcpListener = -1, FPacketListener = -1;
    int FTcpPort = -1, FPacketPort = -1;
    std::string FPtyPath, FModemPath;
    int FWakeRead = -1, FWakeWrite = -1;
    std::atomic<bool> FStop{false};
    std::chrono::steady_clock::time_point FStart;
};
