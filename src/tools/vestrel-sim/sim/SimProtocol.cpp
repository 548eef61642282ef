/*
 * Turns the bytes of a serial line into logger commands, and the answers into output bytes with
 * due times. Receive gathers input in FFrame until FrameLength says the frame is complete; Execute
 * then checks its parity, acts on FLogger and answers through SendReply or Send. Answers wait in
 * FOut until the caller's clock reaches their due time and Take hands them out. Frame time-outs
 * and idle prompts arise only in Poll, so a caller has to keep calling it, and NextDue tells how
 * long it can wait.
 */
#include "tools/vestrel-sim/sim/SimProtocol.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "logger/records/XorParity.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

// Later than any real time, so std::min in NextDue replaces it as soon as something is pending.
constexpr double Never = 1e300;

}  // namespace

// Items are applied from left to right, so a repeated name takes its last value. Empty items are
// skipped, which allows a trailing comma.
TSimFaults ParseFaults(const std::string& text) {
    TSimFaults f;
    std::stringstream ss(text);
    std::string item;
    while (std::getline(ss, item, ',')) {
        item = Trim(item);
        if (item.empty()) continue;
        size_t eq = item.find('=');
        if (eq == std::string::npos) throw std::runtime_error("fault '" + item + "': name=value expected");
        std::string key = LowerCase(Trim(item.substr(0, eq)));
        std::string value = Trim(item.substr(eq + 1));
        // Handled ahead of the numeric faults because its value holds a colon and would fail
        // TryStrToFloat. "C4:4" becomes command 0xC4 and count 4.
        if (key == "badparity") {
            // COMMAND:REPLIES, the command byte in hex.
            const size_t colon = value.find(':');
            int command = 0, replies = 0;
            if (colon == std::string::npos || !TryStrToInt("0x" + Trim(value.substr(0, colon)), command) ||
                !TryStrToInt(Trim(value.substr(colon + 1)), replies) || command <= 0 || command > 255 ||
                replies < 0)
                throw std::runtime_error("fault '" + item + "': a command byte in hex, \":\" and a count");
            f.BadParityCommand = uint8_t(command);
            f.BadParityReplies = replies;
            continue;
        }
        double d = 0;
        if (!TryStrToFloat(value, d) || d < 0)
            throw std::runtime_error("fault '" + item + "': not a number of 0 or more");
        // Range check for the probabilities only; seed and delayms may exceed 1 and lose any
        // fraction.
        auto prob = [&](double& target) {
            if (d > 1) throw std::runtime_error("fault '" + item + "': a probability from 0 to 1");
            target = d;
        };
        if (key == "seed") f.Seed = uint32_t(d);
        else if (key == "parity") prob(f.Parity);
        else if (key == "drop") prob(f.Drop);
        else if (key == "prompts") prob(f.Prompts);
        else if (key == "delay") prob(f.Delay);
        else if (key == "delayms") f.DelayMs = int(d);
        else if (key == "disconnect") prob(f.Disconnect);
        else if (key == "refuse") prob(f.Refuse);
        else throw std::runtime_error("unknown fault '" + key + "'");
    }
    return f;
}

TSimProtocol::TSimProtocol(TSimLogger& logger, const TSimProtocolOptions& options)
    : FLogger(logger), FOptions(options), FBadParityLeft(options.Faults.BadParityReplies),
      FRandom(options.Faults.Seed) {}

// A fault with probability 0 returns before drawing, so switching it off takes no number from the
// random sequence. With p = 0.05 the draws 0 to 49999 hit; with p = 1 every draw does.
bool TSimProtocol::Chance(double p) {
    if (p <= 0) return false;
    // Integer draw: the same seed gives the same faults on every platform.
    return double(FRandom() % 1000000u) < p * 1000000.0;
}

// Lengths include the command byte and the closing parity byte. Receive asks again after each
// byte, because some lengths depend on bytes that follow the command.
int TSimProtocol::FrameLength(const TBytes& f) {
    if (f.empty()) return 0;
    switch (f[0]) {
        case 0xC0: case 0xC2: case 0xC5: case 0xCA: case 0xCD: case 0xCE: case 0xD3:
            return 2;
        case 0xC1: return 12;
        case 0xC3: {
            if (f.size() < 2) return 0;
            int size = TSimLogger::HeaderBlockSize(f[1], true);
            return size < 0 ? 3 : 3 + size;  // an unknown block is refused as a 3-byte frame
        }
        case 0xC4: case 0xD2: return 6;
        case 0xC7: case 0xC8: return 19;
        case 0xC9: case 0xCC: case 0xD0: case 0xD9: return 3;
        // Command, two 16-bit addresses, n data bytes and parity. An end below the start wraps at
        // 64 KB: start 0xFFF0 and end 0x0000 give n = 16 and a frame of 22 bytes.
        case 0xD1: {
            if (f.size() < 5) return 0;
            int start = f[1] << 8 | f[2], end = f[3] << 8 | f[4];
            int n = end - start;
            if (n < 0 || (end == 0 && start > 0)) n += 65536;
            return 6 + n;
        }
        default: return -1;
    }
}

// The command and refusal counts, the random sequence and the remaining bad-parity replies carry
// on into the new connection.
void TSimProtocol::Reset(double now) {
    FFrame.clear();
    FOut.clear();
    FLastDue = now;
    FInputFree = now;
    FNextPrompt = now + FOptions.PromptPeriodMs / 1000.0;
    FDisconnect = false;
}

void TSimProtocol::Receive(const uint8_t* data, size_t size, double now) {
    for (size_t i = 0; i < size; ++i) {
        // Bytes that come in one call still arrive one after another: with ByteTime 0.001 and now
        // = 10, three bytes finish at 10.001, 10.002 and 10.003. The maximum makes a later call
        // queue behind input still on the wire.
        FInputFree = std::max(FInputFree, now) + FOptions.ByteTime;
        const double at = FInputFree;
        if (FOptions.RadioModem && RadioModemTakes(data[i], at)) continue;
        // Tested on the first byte only; inside a frame any value is data.
        if (FFrame.empty() && FrameLength(TBytes{data[i]}) < 0) {
            // Not a command byte: refused at once.
            ++FRefusals;
            Send({SimRefusal}, at);
            continue;
        }
        FFrame.push_back(data[i]);
        FFrameTime = at;
        int need = FrameLength(FFrame);
        if (need > 0 && int(FFrame.size()) >= need) {
            // FFrame is emptied before the command runs, so the next byte starts a new frame.
            TBytes frame;
            frame.swap(FFrame);
            Execute(frame, at);
        }
    }
    FNextPrompt = std::max(FNextPrompt, now + FOptions.PromptPeriodMs / 1000.0);
}

bool TSimProtocol::RadioModemTakes(uint8_t byte, double at) {
    if (FRadioCommandMode) {
        if (byte != '\r' && byte != '\n') {
            FRadioLine += char(byte);
            return true;
        }
        const std::string line = FRadioLine;
        FRadioLine.clear();
        if (line.rfind("AT", 0) != 0) return true;  // the "\n" after "\r", or noise
        const std::string ok = "OK\r\n";
        Send(TBytes(ok.begin(), ok.end()), at);
        if (line == "ATCN") FRadioCommandMode = false;
        return true;
    }
    // Inside a frame "%" is ordinary data and must reach the logger. Any byte passed on also
    // breaks the run, so only three in a row count.
    if (byte != '%' || !FFrame.empty()) {
        FRadioPercents = 0;
        return false;
    }
    if (++FRadioPercents == 3) {
        FRadioPercents = 0;
        FRadioCommandMode = true;
        const std::string ok = "OK\r\n";
        Send(TBytes(ok.begin(), ok.end()), at);
    }
    return true;
}

// Output starts no earlier than the end of what is already queued. That keeps FOut in order of due
// time, which Take and NextDue rely on when they look at the front alone.
void TSimProtocol::Send(const TBytes& bytes, double at) {
    double t = std::max(at, FLastDue);
    for (uint8_t b : bytes) {
        t += FOptions.ByteTime;
        FOut.emplace_back(t, b);
    }
    FLastDue = t;
    FNextPrompt = t + FOptions.PromptPeriodMs / 1000.0;
}

void TSimProtocol::SendReply(TBytes reply, bool ack, double at) {
    const TSimFaults& f = FOptions.Faults;
    // An acknowledgement is a lone prompt without a parity byte, so there is nothing to corrupt in
    // it.
    if (FCorruptReply && !ack && reply.size() >= 2) {
        FCorruptReply = false;
        reply.back() ^= 0x5A;
    }
    if (f.Any()) {
        if (Chance(f.Disconnect)) {
            FDisconnect = true;
            return;
        }
        // The command has already been carried out by now; only its answer turns into a refusal.
        if (Chance(f.Refuse)) {
            ++FRefusals;
            Send({SimRefusal}, at);
            return;
        }
        // Done while the last byte is still the parity byte, before a loss or the trailing prompt
        // can change the end of the reply.
        if (!ack && reply.size() >= 2 && Chance(f.Parity)) reply.back() ^= 0x5A;
        if (reply.size() >= 2 && Chance(f.Drop))
            reply.erase(reply.begin() + long(FRandom() % reply.size()));
        if (Chance(f.Prompts)) reply.insert(reply.begin(), size_t(1 + FRandom() % 3), SimPrompt);
        if (Chance(f.Delay)) at += f.DelayMs / 1000.0;
    }
    if (!ack && FOptions.TrailingPrompt) reply.push_back(SimPrompt);
    Send(reply, at);
}

void TSimProtocol::Execute(const TBytes& frame, double now) {
    // Brings the logger up to the frame's arrival time first, so that clock, header and memory
    // reads show that moment.
    FLogger.Advance(now);
    const size_t n = frame.size();
    if (CalcXORParity(frame.data(), n - 1) != frame[n - 1]) {
        ++FRefusals;
        Send({SimRefusal}, now);
        return;
    }
    ++FCommands;
    // Set afresh for each command, so a mark left unused by an acknowledgement cannot spoil a
    // later reply.
    FCorruptReply = FBadParityLeft > 0 && frame[0] == FOptions.Faults.BadParityCommand;
    if (FCorruptReply) --FBadParityLeft;
    const uint8_t* p = frame.data() + 1;
    auto data = [&](TBytes bytes) {
        bytes.push_back(CalcXORParity(bytes.data(), bytes.size()));
        SendReply(std::move(bytes), false, now);
    };
    // Refusals go straight to Send and so bypass fault injection.
    auto ack = [&](bool ok) {
        if (ok) SendReply({SimPrompt}, true, now);
        else {
            ++FRefusals;
            Send({SimRefusal}, now);
        }
    };
    const bool gen2 = FLogger.IsGen2();
    switch (frame[0]) {
        case 0xC0: data(FLogger.ReadClock()); break;
        case 0xC1: ack(FLogger.WriteClock(p)); break;
        case 0xC2: {
            TBytes h = FLogger.LiveHeader();
            data(TBytes(h.begin(), h.begin() + 80));
            break;
        }
        case 0xC5: {
            TBytes h = FLogger.LiveHeader();
            data(TBytes(h.begin() + 80, h.end()));
            break;
        }
        // The data length is the frame less command, block number and parity.
        case 0xC3: ack(FLogger.WriteHeaderBlock(p[0], p + 1, int(n) - 3)); break;
        case 0xC4:
        case 0xD2: {
            // The count wraps as in FrameLength: start 0xFF00 and stop 0x0100 read 512 bytes,
            // while equal addresses read none. The start address leads the reply and is covered by
            // its parity.
            int start = p[0] << 8 | p[1], stop = p[2] << 8 | p[3];
            int count = stop - start;
            if (stop < start) count += 65536;
            TBytes r{p[0], p[1]};
            TBytes m = frame[0] == 0xC4 ? FLogger.ReadMemory(start, count)
                                        : FLogger.ReadAdminNotepad(start, count);
            r.insert(r.end(), m.begin(), m.end());
            data(std::move(r));
            break;
        }
        case 0xC7: ack(FLogger.WriteNotepadBlock(false, p[0], p + 1)); break;
        case 0xC8: ack(FLogger.WriteNotepadBlock(true, p[0], p + 1)); break;
        case 0xC9: ack(FLogger.SetSector(p[0])); break;
        case 0xCA: ack(true); break;
        case 0xCC:
            FLogger.SetAuxPower((p[0] & 0x40) != 0);
            ack(true);
            break;
        case 0xCD:
            FLogger.UpdateReadings();
            ack(true);
            break;
        case 0xCE:
            FLogger.Restart();
            ack(true);
            break;
        case 0xD0:
            if (p[0] == 1) FLogger.ClearAdminNotepad();
            ack(p[0] == 1);
            break;
        case 0xD1: {
            int start = p[0] << 8 | p[1];
            // The end address has done its work in FrameLength; the data begins after both
            // addresses.
            FLogger.WriteAdminNotepad(start, p + 4, int(n) - 6);
            ack(true);
            break;
        }
        case 0xD3: ack(FLogger.CopyNotepadToNV()); break;
        case 0xD9: ack(gen2 && FLogger.SetReadFlashHeader(p[0] != 0)); break;
        default: ack(false);
    }
}

void TSimProtocol::Poll(double now) {
    // FFrameTime is the arrival of the latest byte, so each byte restarts the time-out.
    if (!FFrame.empty() && now - FFrameTime >= FOptions.FrameTimeoutMs / 1000.0) {
        FFrame.clear();
        ++FRefusals;
        Send({SimRefusal}, now);
    }
    if (FOptions.IdlePrompts && FFrame.empty() && FOut.empty() && now >= FNextPrompt) {
        // Queued once per call however late the call comes, so a long pause builds up no backlog
        // of prompts.
        FOut.emplace_back(now, SimPrompt);
        FLastDue = now;
        FNextPrompt = now + FOptions.PromptPeriodMs / 1000.0;
    }
}

size_t TSimProtocol::Take(TBytes& out, double now) {
    size_t n = 0;
    // The small margin absorbs rounding in the summed byte times, so a caller that waits exactly
    // until NextDue gets its byte.
    while (!FOut.empty() && FOut.front().first <= now + 1e-9) {
        out.push_back(FOut.front().second);
        FOut.pop_front();
        ++n;
    }
    return n;
}

double TSimProtocol::NextDue(double now) const {
    double due = Never;
    if (!FOut.empty()) due = FOut.front().first;
    if (!FFrame.empty()) due = std::min(due, FFrameTime + FOptions.FrameTimeoutMs / 1000.0);
    // Same conditions as the idle prompt in Poll; if they differed, a caller could wake for a
    // prompt that is not sent.
    if (FOptions.IdlePrompts && FFrame.empty() && FOut.empty()) due = std::min(due, FNextPrompt);
    return std::max(due, now);
}

double TSimProtocol::LastDue(double now) const {
    return FOut.empty() ? NextDue(now) : std::max(FOut.back().first, now);
}
