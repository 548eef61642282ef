#pragma once
// The program's logger interface talking to the simulator over a real link: the
// simulator served from a thread on a pseudo-terminal and on TCP sockets on
// 127.0.0.1 (plain and packets), and a port plus logger interface on one of them.
//
//   TSimServerThread sim(scenario, SimOnEveryLink());
//   TSimLink link(sim, slTcp, lgGen1);
//   link.Logger.OrmReadLoggerHeader(header);

#include <memory>
#include <string>

#include "logger/link/LoggerHWInterface.h"
#include "logger/link/SerialLoggerPort.h"
#include "logger/link/TcpLoggerPort.h"
#include "tools/vestrel-sim/sim/SimServerThread.h"
#include "tools/vestrel-sim/sim/SimTime.h"

enum TSimLinkKind { slPty, slTcp, slPacket };

inline const char* SimLinkName(TSimLinkKind link) {
    return link == slPty ? "pty" : link == slTcp ? "tcp" : "packet";
}

// A pseudo-terminal, a socket port and a packet port (ports chosen by the system),
// with `faults` injected into every reply stream.
// A KB16 with a day of 15-minute readings in 32 KB of memory, its clock at noon
// on 10 March 2024: the base of the live-reading scenarios.
inline TSimScenario SmallKb16() {
    TSimScenario sc;
    sc.Model = TSimModel::KB16;
    SimParseTime("2024-03-10 12:00:00", sc.Clock);
    sc.Days = 1;
    sc.SampleRateSec = 900;
    sc.MemoryKB = 32;
    return sc;
}

inline TSimServerOptions SimOnEveryLink(const std::string& faults = "") {
    TSimServerOptions o;
    o.Pty = true;
    o.TcpPort = 0;
    o.PacketPort = 0;
    o.PacketTimeoutMs = 300;
    if (!faults.empty()) o.Protocol.Faults = ParseFaults(faults);
    return o;
}

// The port and logger interface of one link to a served simulator; `baud` is the
// line speed of the port (a terminal's wire time is the simulator's own).
class TSimLink {
public:
    TSimLink(TSimServerThread& sim, TSimLinkKind link, int generation, int baud = 9600)
        : FKind(link), FBaud(baud) {
        Open(sim);
        Logger.Framing().Initialize();
        Logger.Framing().Generation = generation;
        Logger.Framing().UsePackets = link == slPacket;
    }
    ~TSimLink() { Port->Close(); }
    TSimLink(const TSimLink&) = delete;
    TSimLink& operator=(const TSimLink&) = delete;

    // After the simulator was resumed on a new terminal and new ports.
    void Reconnect(TSimServerThread& sim) {
        Port->Close();
        Open(sim);
    }

    std::unique_ptr<TLoggerPort> Port;
    TLoggerHWInterface Logger;

private:
    void Open(TSimServerThread& sim) {
        if (FKind == slPty) Port = std::make_unique<TSerialLoggerPort>(sim.PtyPath(), FBaud);
        else
            Port = std::make_unique<TTcpLoggerPort>(
                "127.0.0.1", FKind == slTcp ? sim.Server().TcpPort() : sim.Server().PacketPort(), FBaud);
        Logger.Framing().SetPort(Port.get());
    }

    TSimLinkKind FKind;
    int FBaud;
};
