#pragma once
// The logger's side of the serial protocol as a byte-in/byte-out machine: command
// frames with XOR parity in, replies, acknowledgements, "*" prompts and "?"
// refusals out. Time is passed in by the caller (seconds, any origin), so the
// engine runs the same behind a pseudo-terminal, a socket or a test.

#include <cstdint>
#include <deque>
#include <random>
#include <string>

#include "tools/vestrel-sim/sim/SimLogger.h"
#include "util/HexUtils.h"

constexpr uint8_t SimPrompt = '*';
constexpr uint8_t SimRefusal = '?';

// Seeded fault injection; each probability applies to one reply.
struct TSimFaults {
    uint32_t Seed = 1;
    double Parity = 0;      // the reply's parity byte is corrupted
    double Drop = 0;        // one byte of the reply is lost
    double Prompts = 0;     // one to three extra "*" before the reply
    double Delay = 0;       // the reply is held back DelayMs
    int DelayMs = 400;
    double Disconnect = 0;  // the link drops instead of answering
    double Refuse = 0;      // a good command is answered "?"
    // "badparity=C4:4": the first 4 replies to command byte 0xC4 carry a bad
    // parity byte, so one exchange of the program fails after its own retries
    // and the next one succeeds (not random: the same every run).
    uint8_t BadParityCommand = 0;
    int BadParityReplies = 0;
    bool Any() const {
        return Parity > 0 || Drop > 0 || Prompts > 0 || Delay > 0 || Disconnect > 0 || Refuse > 0;
    }
};
// "seed=7,parity=0.1,drop=0.05,prompts=0.2,delay=0.1,delayms=300,disconnect=0.01,refuse=0.05";
// throws std::runtime_error naming a bad item.
TSimFaults ParseFaults(const std::string& text);

struct TSimProtocolOptions {
    bool IdlePrompts = true;     // "*" every PromptPeriodMs while idle
    int PromptPeriodMs = 225;
    bool TrailingPrompt = true;  // "*" after every data reply
    int FrameTimeoutMs = 1000;   // a frame left unfinished this long is refused
    double ByteTime = 0;         // seconds per byte on the wire (11 / baud); 0 = instant
    // A radio modem in front of the logger: "%%%" puts it into command mode
    // ("OK"), where every "AT..." line is answered "OK" and ATCN leaves it.
    bool RadioModem = false;
    TSimFaults Faults;
};

class TSimProtocol {
public:
    TSimProtocol(TSimLogger& logger, const TSimProtocolOptions& options);

    // Bytes from the program, arrived at time `now`.
    void Receive(const uint8_t* data, size_t size, double now);
    // Lets time pass: prompts, frame time-outs.
    void Poll(double now);
    // Appends the bytes due by `now` to `out`; returns how many.
    size_t Take(TBytes& out, double now);
    // The next time something is due (a byte, a prompt, a time-out); a large value
    // when nothing is pending.
    double NextDue(double now) const;
    // When the last byte now queued is due (NextDue when nothing is queued).
    double LastDue(double now) const;
    // Discards a half-received frame and pending output (a fresh connection).
    void Reset(double now);

    bool DisconnectRequested() const { return FDisconnect; }
    void ClearDisconnect() { FDisconnect = false; }
    void SetIdlePrompts(bool on) { FOptions.IdlePrompts = on; }
    const TSimProtocolOptions& Options() const { return FOptions; }
    int CommandsServed() const { return FCommands; }
    int Refusals() const { return FRefusals; }
    TSimLogger& Logger() { return FLogger; }

    // Frame length for a command byte given the bytes so far: >0 the full length,
    // 0 more bytes are needed to tell, -1 an unknown command.
    static int FrameLength(const TBytes& frame);

private:
    void Execute(const TBytes& frame, double now);
    // The radio modem's part of the byte stream; true when it took the byte.
    bool RadioModemTakes(uint8_t byte, double at);
    void Send(const TBytes& bytes, double at);
    void SendReply(TBytes reply, bool acknowledgement, double at);
    bool Chance(double p);

    TSimLogger& FLogger;
    TSimProtocolOptions FOptions;
    TBytes FFrame;
    double FFrameTime = 0;
    double FInputFree = 0;   // when the last received byte has finished arriving
    std::deque<std::pair<double, uint8_t>> FOut;
    double FLastDue = 0;
    double FNextPrompt = 0;
    bool FDisconnect = false;
    int FCommands = 0, FRefusals = 0;
    int FBadParityLeft = 0;
    int FRadioPercents = 0;        // "%" in a row outside command mode
    bool FRadioCommandMode = false;
    std::string FRadioLine;
    bool FCorruptReply = false;  // the reply being made gets a bad parity byte
    std::mt19937 FRandom;
};
