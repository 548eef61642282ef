// Talk: one command frame out, one reply of known length back, with XOR parity,
// the logger's "*" prompts and "?" refusals, time-outs and retries.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

#include "logger/link/LoggerFraming.h"
#include "logger/records/XorParity.h"
#include "util/Clock.h"

namespace {

// Longest talk log kept in memory; older text is dropped first.
constexpr size_t MaxTalkLogSize = 4 * 1024 * 1024;
// A receive buffer that grows beyond this is moved aside and restarted.
constexpr size_t MaxDataStreamSize = 10000;
// How often a wait looks at the cancel request.
constexpr int WaitSliceMs = 20;
// How long after the frame has reached the logger its answer to it may still come.
constexpr int AcknowledgementSettleMs = 20;

std::string Num(long long n) { return std::to_string(n); }

// Restores the settings RawTalk switches off, on every way out.
struct TRawTalkSettings {
    bool& waitForStar;
    bool& waitForTrailing;
    bool& checkQuestion;
    bool& accountLeading;
    bool saved[4];
    // The four arguments are all bool&, so the compiler cannot catch two of them swapped: callers
    // pass star, trailing star, question mark, leading stars. The old values go into `saved` in
    // the initializer list, which runs before the body clears the settings.
    TRawTalkSettings(bool& a, bool& b, bool& c, bool& d)
        : waitForStar(a), waitForTrailing(b), checkQuestion(c), accountLeading(d),
          saved{a, b, c, d} {
        a = b = c = d = false;
    }
    ~TRawTalkSettings() {
        waitForStar = saved[0];
        waitForTrailing = saved[1];
        checkQuestion = saved[2];
        accountLeading = saved[3];
    }
};

// Nobody listens until an observer is set.
TLinkObserver& SilentLinkObserver() {
    static TLinkObserver silent;
    return silent;
}

}  // namespace

TLoggerFraming::TLoggerFraming() : FObserver(&SilentLinkObserver()) { ClearPacketData(); }

TLoggerFraming::~TLoggerFraming() = default;

// A null observer is replaced by the silent one, so FObserver is non-null from construction on and
// the code here calls it without a check. The pointer is not owned: a caller's observer has to
// outlive its use by the link.
void TLoggerFraming::SetObserver(TLinkObserver* observer) {
    FObserver = observer ? observer : &SilentLinkObserver();
}

void TLoggerFraming::Initialize() {
    RestartDataStream();
    // What JudgeReplyWindow has learned about the logger's prompts holds only for the link so far.
    // Carried over to a logger that sends no prompt after its replies, it could condemn a sound
    // reply that happens to end in the prompt value.
    FTrailingPrompts = false;
    FOutputDataStream.clear();
    FLastDataStream.clear();
    FWaitingToSendData = false;
    FDataToSendSize = 0;
    FDataReturned = false;
    FDataReturnSize = 0;
    PacketSize = 64;
    FProgress.SetCommunicationCanBeCancelled(true);
    FPacketID = -1;
    ClearPacketData();
}

void TLoggerFraming::SetLatency(int ms) {
    FLatency = ms;
    // How many idle prompts may still be on their way when a reply starts: any positive latency
    // shorter than one prompt period gives 1, exactly one period gives 2. DataAvailable uses it
    // both for how far it looks for a refusal and for how many bytes a one-byte answer has to wait
    // for.
    FStarLatency = ms <= 0 ? 0 : ms / PromptPeriodMs + 1;
}

// The time of 11 bits on the line, rounded to whole milliseconds: 1200 baud gives 9, 9600 gives 1,
// and 115200 gives 0. Without a port, or with a baud rate that is not positive, 9600 is assumed,
// which also keeps the division away from zero.
static int ByteTimeMs(const TLoggerPort* port) {
    const int baud = port && port->BaudRate() > 0 ? port->BaudRate() : 9600;
    return static_cast<int>(std::nearbyint(11000.0 / baud));
}

int TLoggerFraming::BytePeriod() const { return FInterCharacterDelay + ByteTimeMs(FPort); }

// Only the gap beyond the byte time is stored, so the period moves with the baud rate: 5 ms set at
// 9600 baud stores 4, and after a change to 1200 baud BytePeriod gives 13. A period at or below
// the byte time stores zero or less, which makes TalkAttempts write the frame in one piece.
void TLoggerFraming::SetBytePeriod(int ms) { FInterCharacterDelay = ms - ByteTimeMs(FPort); }

uint8_t TLoggerFrameFormat::GenerateXORParityCheck(const TBytes& stream) {
    return CalcXORParity(stream.data(), stream.size());
}

bool TLoggerFrameFormat::DataXORCheck(const TBytes& stream) {
    std::string a, b, c;
    return DataXORCheck(stream, a, b, c);
}

bool TLoggerFrameFormat::DataXORCheck(const TBytes& stream, std::string& DataChecked,
                                      std::string& ReceivedParity,
                                      std::string& CalculatedParity) {
    // An empty stream has no parity byte to compare, so it fails here; back() and size() - 1 below
    // need at least one byte.
    if (stream.empty()) {
        DataChecked.clear();
        ReceivedParity.clear();
        CalculatedParity = "00";
        return false;
    }
    const uint8_t parity = CalcXORParity(stream.data(), stream.size() - 1);
    DataChecked = BinToHex(stream.data(), stream.size() - 1);
    ReceivedParity = BinToHex(&stream.back(), 1);
    CalculatedParity = BinToHex(&parity, 1);
    return parity == stream.back();
}

// Looks at the two ends only, because a prompt that slips into a reply of fixed length joins it at
// the front or the back. The same value further inside is taken as data.
bool TLoggerFrameFormat::ReplyMayHoldAPrompt(const TBytes& reply) {
    return !reply.empty() && (reply.front() == LoggerPrompt || reply.back() == LoggerPrompt);
}

TBytes TLoggerFrameFormat::MakeFrame(uint8_t command, const TBytes& parameters) {
    TBytes frame;
    frame.reserve(parameters.size() + 2);
    frame.push_back(command);
    frame.insert(frame.end(), parameters.begin(), parameters.end());
    // The parity is computed before push_back adds it, so it covers the command and the parameters
    // but not itself. DataXORCheck expects the same layout, with the parity as the last byte.
    frame.push_back(GenerateXORParityCheck(frame));
    return frame;
}

// ---- diagnostics -----------------------------------------------------------------

void TLoggerFraming::Log(const std::string& text) {
    if (!LogDiagnostics) return;
    // Dropping half at once keeps the costly erase rare; the cut falls at a byte position and may
    // leave a partial first line. The observer still gets the whole text, whatever is trimmed
    // here.
    if (FTalkLog.size() + text.size() > MaxTalkLogSize) FTalkLog.erase(0, FTalkLog.size() / 2);
    FTalkLog += text;
    FObserver->OnTalkLog(text);
}

void TLoggerFraming::LogBytes(char direction, const uint8_t* data, size_t size) {
    // Line activity is reported even with the diagnostics off, so an activity display does not
    // depend on the log setting.
    if (size > 0) FObserver->OnLineActivity(direction == '>', size);
    if (!LogDiagnostics || size == 0) return;
    std::string text(1, direction);
    for (size_t i = 0; i < size; ++i) text += BinToHex(data + i, 1) + " ";
    LogLine(text);
}

void TLoggerFraming::Delay(int ms) {
    Clock().SleepFor(ms);
}

void TLoggerFraming::DelayAfterReply(int ms) {
    // The pause counts from the arrival of the reply, not from this call, so work done in between
    // is not added to it: for a 50 ms delay requested 30 ms after the reply, 20 ms remain.
    Clock().SleepUntil(FReplyCameAt + std::chrono::milliseconds(std::max(ms, 0)));
}

void TLoggerFraming::Beep(int times) {
    for (int i = 0; i < times; ++i) FObserver->OnBeep();
}

// ---- sending and receiving --------------------------------------------------------

void TLoggerFraming::SendBytesSlowly(const TBytes& bytes) {
    const int period = BytePeriod();
    for (uint8_t b : bytes) {
        FPort->WriteByte(b);
        Delay(period);
    }
    // Taken after the last byte's period has passed, and before the logging, so that
    // SettleAcknowledgement measures from the sending and not from the time spent on the log.
    FFrameSentAt = Clock().Now();
    LogBytes('>', bytes.data(), bytes.size());
}

// The buffer and the arrival record must restart together: FArrivals is asked about bytes by their
// position in FDataStream, and clearing only one would pair new bytes with old timings.
void TLoggerFraming::RestartDataStream() {
    FDataStream.clear();
    FArrivals.Restart(Clock().Now());
}

size_t TLoggerFraming::ReadBatch(int timeoutMs) {
    TBytes batch;
    const size_t n = FPort->Read(batch, timeoutMs);
    // Must come before DataAvailable: FDataStream.size() is still the position where the batch
    // will begin. DataAvailable appends the batch and may even restart the buffer, after which
    // that position is lost.
    FArrivals.NoteRead(Clock().Now(), FDataStream.size(), n);
    if (n > 0) DataAvailable(batch);
    return n;
}

// Returns false only for a cancel, and then leaves `timedOut` untouched. Otherwise `timedOut`
// tells whether the reply came. ReadBatch runs DataAvailable on this same thread, and that is what
// sets FDataReturned. With a time-out of zero or less nothing is read.
bool TLoggerFraming::WaitForReply(int timeOutMs, bool& timedOut) {
    const auto deadline = Clock().Now() + std::chrono::milliseconds(std::max(timeOutMs, 0));
    const std::stop_token stop = FProgress.StopToken();
    while (!FDataReturned) {
        if (stop.stop_requested()) return false;
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock().Now()).count();
        if (remaining <= 0) break;
        if (!FPort->IsOpen()) {
            // Nothing can arrive on a closed port: let the time run out.
            Delay(static_cast<int>(std::min<long long>(remaining, WaitSliceMs)));
            continue;
        }
        // A closed connection ends the wait only once a read brings nothing, so bytes received
        // before the close are still collected. It then counts as a time-out, just earlier.
        if (ReadBatch(static_cast<int>(std::min<long long>(remaining, WaitSliceMs))) == 0 &&
            FPort->ClosedByPeer())
            break;
    }
    timedOut = !FDataReturned;
    return true;
}

// Runs for each batch of received bytes.
void TLoggerFraming::DataAvailable(const TBytes& batch) {
    FDataStream.insert(FDataStream.end(), batch.begin(), batch.end());
    LogBytes('<', batch.data(), batch.size());

    // Waiting for the prompt that lets the frame go out.
    if (WaitForStarToSend && FDataToSendSize > 0 && !FWaitingToSendData) {
        FWaitingToSendData = true;
        if (!FDataStream.empty() && FDataStream.back() == LoggerPrompt) {
            // The prompt is dropped before the frame goes out, or it would count as the first byte
            // of the reply. The reply test below then runs in the same call on an empty buffer and
            // finds nothing complete.
            RestartDataStream();
            SendBytesSlowly(FOutputDataStream);
            FWaitingToSendData = false;
            FDataToSendSize = 0;
        }
    }

    // With an expected size of zero or less nothing ever completes a reply, and the wait runs to
    // its time-out. Once FDataReturned is set, later batches are only appended; JudgeReplyWindow
    // and SettleAcknowledgement rely on that when they read on.
    if (!FDataReturned && FDataReturnSize > 0 && !FWaitingToSendData) {
        // A "?" among the first bytes (after prompts) is a refusal.
        if (FCheckForQuestionMark && FQuestionMarksFound <= MaxXORRetries) {
            bool refused = false;
            // The search ends at the first byte that is neither a prompt nor a refusal, so a "?"
            // value inside the data is not taken for one. With FStarLatency 1 two bytes are looked
            // at: "*?" is a refusal, "**?" is not.
            for (size_t i = 0; i < FDataStream.size() && i < size_t(FStarLatency) + 1; ++i) {
                if (FDataStream[i] == LoggerRefusal) {
                    refused = true;
                    break;
                }
                if (FDataStream[i] != LoggerPrompt) break;
            }
            if (refused) {
                Delay(PromptPeriodMs);
                // The count runs over the whole talk, not one attempt. If MaxXORRetries were 3,
                // the first two refusals would each send the frame again and the third would end
                // up here.
                if (FQuestionMarksFound >= MaxXORRetries - 1) {
                    if (FDataReturnSize == 1) {
                        // Setting both flags ends the wait at once and makes TalkAttempts count
                        // the attempt as a parity failure instead of a time-out.
                        FSendingCommandFailed = true;
                        FDataReturned = true;
                        Beep(1);
                        return;
                    }
                    // For a longer reply the "?" may be genuine data, so from now on length and
                    // parity decide. The check stays off for the remaining attempts, since only
                    // Talk switches it on again.
                    FCheckForQuestionMark = false;
                } else {
                    ++FQuestionMarksFound;
                    RestartDataStream();
                    // Bytes that arrived during the pause above belong to the refused frame; they
                    // must be gone before the frame is sent again.
                    FPort->FlushInput();
                    // Setting the size again rearms the prompt branch at the top, so the next
                    // prompt sends the frame.
                    if (WaitForStarToSend)
                        FDataToSendSize = static_cast<int>(FOutputDataStream.size());
                    else
                        SendBytesSlowly(FOutputDataStream);
                }
            }
        }

        const size_t size = FDataStream.size();
        const size_t expected = static_cast<size_t>(FDataReturnSize);
        size_t leadingStars = 0;
        bool trailingStar = false;
        if (FDataReturnSize >= 2 && size >= expected) {
            // Prompts at the front may be idle ones ahead of the reply, so that many more bytes
            // are awaited. With 4 expected, "**AB" is long enough but has two prompts in front;
            // the reply is complete only at 6 bytes, which leaves TalkAttempts room to shift its
            // window.
            while (leadingStars + 1 < size && FDataStream[leadingStars] == LoggerPrompt)
                ++leadingStars;
            if (WaitForTrailingStar) {
                for (size_t i = leadingStars + expected - 1; i < size && !trailingStar; ++i)
                    trailingStar = FDataStream[i] == LoggerPrompt;
            }
        }
        const bool ok = !FSendingCommandFailed;
        // There are three ways to be complete. A reply with parity needs its length beyond the
        // leading prompts, plus the trailing prompt where one is wanted. A one-byte answer also
        // waits for FStarLatency bytes, so with 2 it needs 3. When leading prompts are not
        // accounted for, the bare length is enough.
        if ((FDataReturnSize >= 2 && size >= expected + leadingStars &&
             (trailingStar || !WaitForTrailingStar) && ok) ||
            (FDataReturnSize < 2 && size >= size_t(FStarLatency) + expected && ok) ||
            (!FAccountForLeadingStars && size >= expected && ok))
            FDataReturned = true;
    }

    // The cut also applies to a reply that has just become complete, so an expected size has to
    // stay within this limit.
    if (FDataStream.size() > MaxDataStreamSize) {
        FLastDataStream = std::move(FDataStream);
        RestartDataStream();
    }
}

// ---- talk ------------------------------------------------------------------------

int TLoggerFraming::Talk(const TBytes& COMOutput, TBytes& COMInput, int ExpectedReturnSize) {
    TBytes extra;
    std::string error;
    // Surplus bytes are not lost with `extra`: TalkAttempts also appends them to COMInput, which
    // can therefore be longer than ExpectedReturnSize.
    return Talk(COMOutput, COMInput, extra, ExpectedReturnSize, error, true, true);
}

int TLoggerFraming::Talk(const TBytes& COMOutput, TBytes& COMInput, TBytes& ExtraBytesStream,
                         int ExpectedReturnSize, std::string& ErrorString,
                         bool CheckForQuestionMarkError, bool AccountForLeadingStarsInData) {
    try {
        // Both flags are members because DataAvailable reads them during the wait. They are set
        // once per talk, before the first attempt.
        FCheckForQuestionMark = CheckForQuestionMarkError;
        FAccountForLeadingStars = AccountForLeadingStarsInData;
        return TalkAttempts(COMOutput, COMInput, ExtraBytesStream, ExpectedReturnSize,
                            ErrorString);
    } catch (const std::exception& e) {
        Log(std::string("The talk function raised an exception.\r\n  The exception read:\r\n") +
            e.what() + "\r\n");
        ErrorString += e.what();
        return crUnknown;
    } catch (...) {
        // Not a standard exception: there is no text to pass on, so say that.
        const char* const unknown = "an exception of unknown type (it carries no message)";
        Log(std::string("The talk function raised an exception.\r\n  The exception read:\r\n") + unknown +
            "\r\n");
        ErrorString += unknown;
        return crUnknown;
    }
}

int TLoggerFraming::TalkAttempts(const TBytes& COMOutput, TBytes& COMInput,
                                 TBytes& ExtraBytesStream, int ExpectedReturnSize,
                                 std::string& ErrorString) {
    // Parity failures and time-outs are counted apart, and each may reach the limit without ending
    // the talk. With a limit of 3, the fourth failure of one kind ends it, so a mixture can take
    // up to seven counted failures.
    FXORFailures = 0;
    FTimeOuts = 0;
    FQuestionMarksFound = 0;
    const int timeOutLimit = MaxXORRetries;
    const size_t expected = static_cast<size_t>(std::max(ExpectedReturnSize, 0));
    const std::string frameLine = "COMOutput=" + BinToHex(COMOutput);
    LogLine(frameLine);
    if (!UsePackets && !FPort) throw std::runtime_error("No port is attached to the logger link.");

    bool succeeded = false;
    std::vector<TBytes> unconfirmed;  // replies that passed parity but may hold a prompt
    while (FXORFailures <= MaxXORRetries && FTimeOuts <= timeOutLimit && !succeeded) {
        COMInput.clear();
        ExtraBytesStream.clear();
        LogLine("  XORFailures=" + Num(FXORFailures));
        LogLine("  TimeOuts=" + Num(FTimeOuts));
        // A cancelled operation sends nothing more.
        if (FProgress.CommunicationCancelled()) return crCancelled;

        bool timedOut = false;
        if (!UsePackets) {
            FWaitingToSendData = false;
            FSendingCommandFailed = false;
            if (!FPort->IsOpen()) {
                const TPortOpenResult opened = FPort->Open(FProgress.StopToken());
                if (opened == poInUse) {
                    ErrorString += FPort->LastError();
                    return crPortAlreadyOpen;
                }
                // An open that was cancelled fails like any other, so the cancel has to be tested
                // first; otherwise it would be thrown as an error and reach the caller as
                // crUnknown.
                if (opened != poOK && FProgress.CommunicationCancelled()) return crCancelled;
                if (opened != poOK) throw std::runtime_error(FPort->LastError());
            }
            FPort->SetRTS(true);
            FDataReturned = false;
            FLastDataStream = FDataStream;
            RestartDataStream();
            FDataReturnSize = ExpectedReturnSize;
            FOutputDataStream = COMOutput;
            FDataToSendSize = 0;
            // Late bytes of an earlier attempt have to be thrown away before the frame goes out,
            // or they would be read as the start of its reply.
            FPort->FlushInput();
            if (WaitForStarToSend) {
                // Nothing is written here: the size arms DataAvailable, which sends the frame when
                // a prompt arrives.
                FDataToSendSize = static_cast<int>(COMOutput.size());
                if (FXORFailures > 0) Beep(FXORFailures + 1);
                if (FTimeOuts > 0) Beep(FTimeOuts + 1);
            } else if (FInterCharacterDelay < 1) {
                // A write that fails because the far end has closed is not thrown: the wait below
                // notices the close and the attempt counts as a time-out.
                if (!FPort->Write(COMOutput) && !FPort->ClosedByPeer())
                    throw std::runtime_error(FPort->LastError());
                FFrameSentAt = Clock().Now();
                LogBytes('>', COMOutput.data(), COMOutput.size());
            } else {
                SendBytesSlowly(COMOutput);
            }
            // GlobalCOMTimeOut is in seconds: 2.5 gives a wait of 2500 ms.
            if (!WaitForReply(static_cast<int>(std::lround(GlobalCOMTimeOut * 1000)), timedOut))
                return crCancelled;
        } else {
            TBytes packetReply;
            std::string diagnostics;
            const int result =
                TalkWithPackets(COMOutput, packetReply, ErrorString, diagnostics,
                                ExpectedReturnSize == 1 ? 1 : ExpectedReturnSize + 1);
            Log(diagnostics);
            if (result == crCancelled) return crCancelled;
            if (result != crOK) {
                timedOut = true;
                // The increment below lifts the count over the limit and ends the loop, so a
                // packet result other than crOK or crCancelled leaves the talk as crTimedOut.
                FTimeOuts = timeOutLimit;  // counted below: no further attempts
            } else {
                FLastDataStream = FDataStream;
                RestartDataStream();  // a packet shows nothing of the line's timing
                FDataStream = packetReply;
            }
        }

        // Before any listening for a refusal behind it.
        FReplyCameAt = Clock().Now();
        if (timedOut) {
            ++FTimeOuts;
            LogLine("The TalkTalk( function timed out trying to communicate "
                    " with the data logger. ");
            continue;
        }
        LogLine("  DataStream=" + BinToHex(FDataStream));
        LogLine("  DataStream.Size=" + Num(FDataStream.size()));
        LogLine("  ExpectedReturnSize=" + Num(ExpectedReturnSize));
        // Keeps the iterators below within the buffer. A packet reply can be short here because it
        // does not pass through the length test in DataAvailable.
        if (FDataStream.size() < expected) {
            LogLine("  There was not enough data returned.");
            ++FXORFailures;
            continue;
        }
        COMInput.assign(FDataStream.begin(), FDataStream.begin() + expected);
        ExtraBytesStream.assign(FDataStream.begin() + expected, FDataStream.end());
        size_t windowStart = 0;
        bool passed;
        if (ExpectedReturnSize < 2) {
            SettleAcknowledgement();
            // Counted after settling, which may have added a refusal to the buffer. A one-byte
            // answer carries no parity, so it passes when no refusal stands among its first 8
            // bytes.
            const size_t n = std::min<size_t>(FDataStream.size(), 8);
            passed = !FSendingCommandFailed &&
                     std::find(FDataStream.begin(), FDataStream.begin() + n, LoggerRefusal) ==
                         FDataStream.begin() + n;
        } else {
            auto check = [&](int offset) {
                std::string checked, received, calculated;
                const bool ok =
                    TLoggerFrameFormat::DataXORCheck(COMInput, checked, received, calculated);
                LogLine(std::string(ok ? "  The input com stream passed the XOR checksum with"
                                       : "  The input com stream failed the XOR checksum with") +
                        " a offset of " + Num(offset) + ".  ");
                LogLine("  DataStringChecked=" + checked);
                LogLine("  DataStringChecksum=" + received);
                LogLine("  CalculatedCheckSum=" + calculated);
                return ok;
            };
            passed = check(0);
            // Slides the window over stray bytes in front of the reply until the parity fits. With
            // 4 expected and 6 received, offsets 1 and 2 are tried; offset 3 would need 7 bytes,
            // so 3 to 8 are only logged as unchecked.
            for (size_t k = 1; k <= 8 && !passed; ++k) {
                if (FDataStream.size() < k + expected) {
                    std::string offsets;
                    for (size_t rest = k; rest <= 8; ++rest)
                        offsets += (rest > k ? " " : "") + Num(rest);
                    LogLine("The Follwing offsets were not checked because there "
                            "was not enough data:" + offsets);
                    break;
                }
                COMInput.assign(FDataStream.begin() + k, FDataStream.begin() + k + expected);
                ExtraBytesStream.assign(FDataStream.begin() + k + expected, FDataStream.end());
                // JudgeReplyWindow needs the position in FDataStream, as the arrival times are
                // kept by position and COMInput is a mere copy.
                windowStart = k;
                passed = check(static_cast<int>(k));
            }
        }
        if (passed && ExpectedReturnSize >= 2) {
            // A reply that lost a byte on the line is completed by the logger's next
            // prompt (or led by one that was on its way), and its parity then passes
            // whenever the prompt stands in for the lost byte.
            const TReplyVerdict verdict = JudgeReplyWindow(windowStart, windowStart + expected);
            if (verdict == rvLatePrompt) {
                LogLine("  The reply was completed by a prompt: a byte of it was lost.");
                ++FXORFailures;
                continue;
            }
            if (verdict == rvConfirm) {
                // The comparison is with all earlier unconfirmed replies, not just the last.
                // Answers A, B, A are accepted at the third, at the cost of one parity failure for
                // B. Each confirmation sends the whole frame again.
                if (std::find(unconfirmed.begin(), unconfirmed.end(), COMInput) !=
                    unconfirmed.end()) {
                    LogLine("  The reply was confirmed by a second identical answer.");
                } else {
                    LogLine("  The reply begins or ends with a prompt character: reading it "
                            "again to confirm it.");
                    unconfirmed.push_back(COMInput);
                    // The first confirmation read is free; answers that keep changing
                    // count as parity failures, so the talk still ends.
                    if (unconfirmed.size() > 1) ++FXORFailures;
                    continue;
                }
            }
            // Bytes the line brought after the reply while it was judged.
            ExtraBytesStream.assign(FDataStream.begin() + long(windowStart + expected),
                                    FDataStream.end());
        }
        if (passed) {
            COMInput.insert(COMInput.end(), ExtraBytesStream.begin(), ExtraBytesStream.end());
            succeeded = true;
            LogLine("  COMInput=" + BinToHex(COMInput));
            LogLine("  COMInput.Size=" + Num(COMInput.size()));
            LogLine("  ExtraBytesStream=" + BinToHex(ExtraBytesStream));
            LogLine("  ExtraBytesStream.Size=" + Num(ExtraBytesStream.size()));
        } else {
            ++FXORFailures;
        }
    }

    int result = crOK;
    if (FXORFailures > MaxXORRetries) {
        // After parity failures the caller gets the last raw bytes to look at, from the start of
        // the buffer and not from the last window tried: up to 5 bytes when 4 were expected.
        const size_t n = std::min(FDataStream.size(), expected + 1);
        COMInput.assign(FDataStream.begin(), FDataStream.begin() + n);
        ExtraBytesStream.clear();
        result = crXORFailed;
        LogLine("Talk Result=crXORFailed");
        ErrorString += frameLine + "\r\nTalk Result=crXORFailed\r\n";
    } else if (FTimeOuts > timeOutLimit) {
        result = crTimedOut;
        COMInput.clear();
        ExtraBytesStream.clear();
        LogLine("Talk Result=crGlobalTimeout");
        ErrorString += frameLine + "\r\nTalk Result=crGlobalTimeOut\r\n";
        FObserver->OnGlobalTimeOut();
    } else {
        LogLine("Talk Result=crOK");
    }
    // Reached only when the attempts have run their course; a cancel, a port in use or an
    // exception leaves earlier and reports no statistics.
    FObserver->OnTalkStatistics(FXORFailures + FTimeOuts, FTimeOuts, FXORFailures,
                                FQuestionMarksFound);
    return result;
}

// Judges a window that has passed parity by its two end bytes, by the pause before its last byte
// and by what follows it. The window must hold at least two bytes. Waiting for the burst to finish
// can append to FDataStream, so the caller has to take the surplus bytes again afterwards.
TLoggerFraming::TReplyVerdict TLoggerFraming::JudgeReplyWindow(size_t start,
                                                               size_t end) {
    // A prompt in the same burst right after the window.
    auto followedByPrompt = [&] {
        return FDataStream.size() > end && FDataStream[end] == LoggerPrompt &&
               FArrivals.CameWithPrevious(end);
    };
    // A reply that the request said begins with the prompt character (an echoed
    // address whose first byte is 42) is not suspect for that byte when it stands
    // right at the start; the caller still checks the echoed address after it.
    const bool expectedHead = start == 0 && !FAccountForLeadingStars;
    const bool head = FDataStream[start] == LoggerPrompt && !expectedHead;
    const bool tail = FDataStream[end - 1] == LoggerPrompt;
    if (!head && !tail) {
        // A prompt in the same burst right after a sound reply: this logger sends one
        // after every reply, so a reply that ends in a prompt with none after it was
        // completed by that prompt.
        if (followedByPrompt()) FTrailingPrompts = true;
        return rvAccept;
    }
    if (tail) {
        // A prompt that arrives on its own after a pause is not part of the reply's burst. With 4
        // expected, three bytes, a pause and then "*" mean that the fourth byte was lost, even
        // though the parity happens to fit.
        if (FArrivals.CameAfterPause(end - 1)) return rvLatePrompt;
        // Let the burst finish: the logger's own prompt after the reply, if it sends
        // one, comes within a few byte times.
        if (!UsePackets && FDataStream.size() <= end) {
            // At least 20 ms, or four byte times on a slow line: 36 ms at 1200 baud. The loop ends
            // earlier as soon as one byte stands behind the window.
            const auto until = Clock().Now() +
                               std::chrono::milliseconds(std::max(20, 4 * ByteTimeMs(FPort)));
            while (FDataStream.size() <= end && FPort->IsOpen()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                      until - Clock().Now())
                                      .count();
                if (left <= 0) break;
                ReadBatch(static_cast<int>(std::min<long long>(left, WaitSliceMs)));
            }
        }
        const bool followed = followedByPrompt();
        // A further prompt right behind the window shows that the one at its end is data. With a
        // prompt at the head as well, the window may be shifted by one byte, so that case goes on
        // to confirmation.
        if (followed && !head) {
            FTrailingPrompts = true;
            return rvAccept;
        }
        // (A packet shows no timing: its reply is only ever confirmed.)
        if (!followed && FTrailingPrompts && !UsePackets) return rvLatePrompt;
    }
    return rvConfirm;
}

// The logger acknowledges a command with its prompt character, which it also sends
// every 225 ms while idle: an idle prompt that crossed the frame on the line looks
// just like the acknowledgement. The logger answers only after the whole frame has
// reached it, so while nothing but prompts has come, listen until then (plus a short
// margin) for a refusal ("?") that would show the command was not carried out.
void TLoggerFraming::SettleAcknowledgement() {
    if (UsePackets || FSendingCommandFailed || !FPort) return;
    auto onlyPrompts = [this] {
        return std::all_of(FDataStream.begin(), FDataStream.end(),
                           [](uint8_t b) { return b == LoggerPrompt; });
    };
    // The time for the frame and two more bytes, plus the margin: a 5-byte frame at 1200 baud
    // gives 7 * 9 + 20 = 83 ms after the sending. If that moment has already passed, nothing more
    // is read.
    const auto until =
        FFrameSentAt +
        std::chrono::milliseconds(int(FOutputDataStream.size() + 2) * ByteTimeMs(FPort) +
                                  AcknowledgementSettleMs);
    while (onlyPrompts() && FPort->IsOpen()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock().Now()).count();
        if (left <= 0) break;
        ReadBatch(static_cast<int>(std::min<long long>(left, WaitSliceMs)));
    }
}

// One attempt without parity check, retries or confirmation. With the four settings off, the reply
// is complete as soon as ExpectedReturnSize bytes are there, prompts included. An expected size of
// 0 collects whatever comes until the time-out and returns crTimedOut with those bytes in
// COMInput.
int TLoggerFraming::RawTalk(const TBytes& COMOutput, TBytes& COMInput, int TimeOutInms,
                            int ExpectedReturnSize) {
    try {
        if (!FPort) throw std::runtime_error("No port is attached to the logger link.");
        TRawTalkSettings saved(WaitForStarToSend, WaitForTrailingStar, FCheckForQuestionMark,
                               FAccountForLeadingStars);
        COMInput.clear();
        // A cancelled operation sends nothing more.
        if (FProgress.CommunicationCancelled()) return crCancelled;
        if (!FPort->IsOpen()) {
            const TPortOpenResult opened = FPort->Open(FProgress.StopToken());
            if (opened == poInUse) return crPortAlreadyOpen;
            if (opened != poOK && FProgress.CommunicationCancelled()) return crCancelled;
            if (opened != poOK) throw std::runtime_error(FPort->LastError());
        }
        FLastDataStream = FDataStream;
        RestartDataStream();
        FPort->FlushInput();
        FDataReturnSize = ExpectedReturnSize;
        FDataReturned = false;
        FWaitingToSendData = false;
        FDataToSendSize = 0;
        // Left set by an earlier refused command, this flag would keep DataAvailable from ever
        // calling the reply complete.
        FSendingCommandFailed = false;
        FPort->SetRTS(true);
        FPort->Write(COMOutput);
        LogBytes('>', COMOutput.data(), COMOutput.size());
        bool timedOut = false;
        const bool completed = WaitForReply(TimeOutInms, timedOut);
        // Copied before the result is decided, so the caller also gets the partial bytes of a
        // cancelled or timed-out exchange.
        COMInput = FDataStream;
        if (!completed) return crCancelled;
        return timedOut ? crTimedOut : crOK;
    } catch (const std::exception& e) {
        Log(std::string("The talk function raised an exception.\r\n  The exception read:\r\n") +
            e.what() + "\r\n");
        return crUnknown;
    }
}
