#pragma once
// A dial-up modem in front of the logger: Hayes AT commands in command mode,
// "ATDT<number>" answered with CONNECT after a short delay, then the logger's byte
// stream; "+++" with a guard time on both sides returns to command mode, ATH hangs
// up and ATO goes back on line.

#include <string>

#include "tools/vestrel-sim/sim/SimProtocol.h"

struct TSimModemOptions {
    int ConnectDelayMs = 1500;
    int GuardMs = 1000;   // silence before and after "+++"
    int Baud = 9600;      // shown in "CONNECT 9600"
    bool Echo = true;     // E1 until ATE0
    double Busy = 0;      // probability that a dial ends in BUSY (seeded with the faults)
};

class TSimModem {
public:
    enum TState { msCommand, msDialling, msOnline, msOnlineCommand };

    TSimModem(TSimLogger& logger, const TSimProtocolOptions& options, const TSimModemOptions& modem);

    void Receive(const uint8_t* data, size_t size, double now);
    void Poll(double now);
    size_t Take(TBytes& out, double now);
    double NextDue(double now) const;
    TState State() const { return FState; }
    const std::string& DialledNumber() const { return FNumber; }

private:
    void CommandLine(const std::string& line, double now);
    void Say(const std::string& text);
    void HangUp();
    void ForwardHeldPluses(double now);

    TSimProtocol FLogger;
    TSimModemOptions FOptions;
    TState FState = msCommand;
    std::string FLine;
    TBytes FOut;
    double FConnectAt = 0;
    std::string FNumber;
    bool FEcho;
    // "+++" escape detection.
    double FLastRx = -1e9;
    int FPluses = 0;
    double FPlusTime = 0;
    std::mt19937 FRandom;
};
