/*
 * Runs a small state machine between the caller's bytes and the logger protocol engine it owns.
 * Receive() collects command lines or passes bytes on to the logger, depending on FState; what
 * waits for time, the end of dialling and of the escape sequence, happens in Poll(). Take() polls
 * first and hands out the modem's own text ahead of the logger's bytes. NextDue() tells the caller
 * when to come back.
 */
#include "tools/vestrel-sim/sim/SimModem.h"

#include <algorithm>
#include <cctype>

#include "util/StringUtils.h"

TSimModem::TSimModem(TSimLogger& logger, const TSimProtocolOptions& options,
                     const TSimModemOptions& modem)
    : FLogger(logger, options), FOptions(modem), FEcho(modem.Echo), FRandom(options.Faults.Seed ^ 0xA7) {}

void TSimModem::Say(const std::string& text) {
    std::string s = "\r\n" + text + "\r\n";
    FOut.insert(FOut.end(), s.begin(), s.end());
}

// Sends no result code itself; the callers add the one that fits.
void TSimModem::HangUp() {
    FState = msCommand;
    FPluses = 0;
    FLine.clear();
}

// Pluses are withheld while they may be an escape. Once the sequence fails they go to the logger
// as data, ahead of the byte that broke it.
void TSimModem::ForwardHeldPluses(double now) {
    TBytes pluses(size_t(FPluses), '+');
    FPluses = 0;
    FLogger.Receive(pluses.data(), pluses.size(), now);
}

void TSimModem::Receive(const uint8_t* data, size_t size, double now) {
    const double guard = FOptions.GuardMs / 1000.0;
    for (size_t i = 0; i < size; ++i) {
        uint8_t b = data[i];
        if (FState == msOnline) {
            // The first plus needs the guard time of silence before it; the next two may follow at
            // any pace. With a guard of 1000 ms and the last byte at 5.0, a plus at 5.4 is data
            // and one at 6.2 is held. A fourth plus releases the three and is passed on too.
            if (b == '+' && (FPluses > 0 ? FPluses < 3 : now - FLastRx >= guard)) {
                ++FPluses;
                FPlusTime = now;
            } else {
                if (FPluses > 0) ForwardHeldPluses(now);
                FLogger.Receive(&b, 1, now);
            }
            FLastRx = now;
            continue;
        }
        FLastRx = now;
        if (FState == msDialling) {
            // Any character aborts dialling.
            FState = msCommand;
            Say("NO CARRIER");
            continue;
        }
        // Echoed before the line is carried out, so ATE0 itself still appears.
        if (FEcho) FOut.push_back(b);
        if (b == '\r' || b == '\n') {
            std::string line = Trim(FLine);
            FLine.clear();
            if (!line.empty()) CommandLine(line, now);
        } else if (b == 8 || b == 127) {
            if (!FLine.empty()) FLine.pop_back();
        } else if (FLine.size() < 256) {
            FLine.push_back(char(b));
        }
    }
}

// Commands run from left to right with one OK at the end: ATE0DT123 turns echo off, then dials. D
// takes the rest of the line and keeps digits, # and *. The letter after & is skipped, or &D2
// would be taken for a dial command.
void TSimModem::CommandLine(const std::string& line, double now) {
    std::string up = UpperCase(line);
    if (up.rfind("AT", 0) != 0) {
        Say("ERROR");
        return;
    }
    std::string cmd = up.substr(2);
    size_t i = 0;
    while (i < cmd.size()) {
        char c = cmd[i++];
        if (c == ' ') continue;
        if (c == 'D') {
            if (FState == msOnlineCommand) {
                Say("ERROR");
                return;
            }
            std::string number;
            for (; i < cmd.size(); ++i)
                if (std::isdigit(static_cast<unsigned char>(cmd[i])) || cmd[i] == '#' || cmd[i] == '*')
                    number.push_back(cmd[i]);
            if (number.empty()) {
                Say("NO DIALTONE");
                return;
            }
            FNumber = number;
            FState = msDialling;
            FConnectAt = now + FOptions.ConnectDelayMs / 1000.0;
            return;  // the result code comes when the line connects
        }
        if (c == 'H') {
            while (i < cmd.size() && std::isdigit(static_cast<unsigned char>(cmd[i]))) ++i;
            HangUp();
            continue;
        }
        if (c == 'O') {
            while (i < cmd.size() && std::isdigit(static_cast<unsigned char>(cmd[i]))) ++i;
            if (FState == msOnlineCommand) {
                FState = msOnline;
                // Going back on line counts as traffic, so another +++ needs a fresh guard time.
                FLastRx = now;
                Say("CONNECT " + std::to_string(FOptions.Baud));
            } else {
                Say("NO CARRIER");
            }
            return;
        }
        if (c == 'E') {
            bool on = i < cmd.size() && cmd[i] == '1';
            if (i < cmd.size() && std::isdigit(static_cast<unsigned char>(cmd[i]))) ++i;
            FEcho = on;
            continue;
        }
        if (c == 'Z') {
            FEcho = FOptions.Echo;
            HangUp();
            continue;
        }
        // Anything else (&F, V1, Q0, X4, S0=0, M1, L2...) is accepted and ignored.
        if (c == '&' && i < cmd.size()) ++i;
        if (c == 'S') {
            while (i < cmd.size() && (std::isdigit(static_cast<unsigned char>(cmd[i])) || cmd[i] == '=' || cmd[i] == '?')) ++i;
            continue;
        }
        while (i < cmd.size() && std::isdigit(static_cast<unsigned char>(cmd[i]))) ++i;
    }
    Say("OK");
}

void TSimModem::Poll(double now) {
    if (FState == msDialling && now >= FConnectAt) {
        // A Busy of 0.25 turns draws below 250000 out of 1000000 into BUSY; at zero no number is
        // drawn.
        bool busy = FOptions.Busy > 0 && double(FRandom() % 1000000u) < FOptions.Busy * 1000000.0;
        if (busy) {
            FState = msCommand;
            Say("BUSY");
        } else {
            FState = msOnline;
            FLogger.Reset(now);
            FLastRx = now;
            Say("CONNECT " + std::to_string(FOptions.Baud));
        }
    }
    // FPlusTime belongs to the last plus, so this measures the silence after it. The three pluses
    // are dropped and never reach the logger.
    if (FState == msOnline && FPluses == 3 && now - FPlusTime >= FOptions.GuardMs / 1000.0) {
        FPluses = 0;
        FState = msOnlineCommand;
        Say("OK");
    }
    if (FState == msOnline) {
        FLogger.Poll(now);
        if (FLogger.DisconnectRequested()) {
            // Left set, the request would hang up the next call as well.
            FLogger.ClearDisconnect();
            HangUp();
            Say("NO CARRIER");
        }
    }
}

size_t TSimModem::Take(TBytes& out, double now) {
    Poll(now);
    size_t n = FOut.size();
    out.insert(out.end(), FOut.begin(), FOut.end());
    FOut.clear();
    if (FState == msOnline) n += FLogger.Take(out, now);
    else {
        TBytes discard;  // the logger's prompts go nowhere while the line is down
        FLogger.Take(discard, now);
    }
    return n;
}

// 1e300 stands for nothing due. A complete +++ is counted in, or a caller sleeping until the
// logger's next event would notice the escape late.
double TSimModem::NextDue(double now) const {
    if (!FOut.empty()) return now;
    double due = 1e300;
    if (FState == msDialling) due = FConnectAt;
    if (FState == msOnline) {
        due = FLogger.NextDue(now);
        if (FPluses == 3) due = std::min(due, FPlusTime + FOptions.GuardMs / 1000.0);
    }
    return std::max(due, now);
}
