#pragma once
// TLoggerFraming: the line to one logger. It sends one command frame and collects
// one reply of known length over the attached port, checks its XOR parity, copes
// with the logger's "*" prompts and "?" refusals, retries within the set limits,
// and with UsePackets on wraps every attempt in a CRC packet instead. It keeps the
// talk settings, the receive state, the talk log and the progress and cancel
// state of the running operation.
//
// Its definition is split by role:
//   LoggerTalk.cpp     settings, diagnostics, parity, prompts, refusals, retries
//   LoggerPackets.cpp  CRC packets for packet-radio, cellular and socket gateways
//
// The command set (TLoggerHWInterface) owns one and talks through it; set the
// port and the talk settings here:
//
//   TLoggerHWInterface logger;
//   logger.Framing().SetPort(&port);
//   logger.Framing().Initialize();
//   logger.Framing().GlobalCOMTimeOut = 5;
//
// Threads: all talks run on the one worker thread that owns the port; they block
// while they wait. Only one conversation at a time (the receive state is shared).
// CommunicationProgress().Cancel() may be called from any thread during an
// operation (TCommunicationOperation); the waits notice it within about 20 ms, and
// every talk after it in the same operation ends with crCancelled without sending.

#include <cstddef>
#include <cstdint>
#include <string>

#include "interaction/CommunicationProgress.h"
#include "logger/link/LinkObserver.h"
#include "logger/link/LoggerCommands.h"
#include "logger/link/LoggerFrameFormat.h"
#include "logger/link/LoggerPort.h"
#include "logger/link/ReplyArrivals.h"
#include "logger/records/LoggerAddress.h"
#include "util/Clock.h"
#include "util/HexUtils.h"

// Packet transport constants.
constexpr double DefaultPacketLatency = 3.0;  // seconds, used until a latency is known
constexpr int MaxPacketLatencySamples = 10;

class TLoggerFraming {
public:
    TLoggerFraming();
    ~TLoggerFraming();
    TLoggerFraming(const TLoggerFraming&) = delete;
    TLoggerFraming& operator=(const TLoggerFraming&) = delete;

    // ---- port and set-up -------------------------------------------------
    // The port is not owned; it stays attached until replaced.
    void SetPort(TLoggerPort* port) {
        FPort = port;
        FTrailingPrompts = false;
    }
    TLoggerPort* Port() const { return FPort; }
    // Resets the receive state, PacketSize 64, cancelling allowed, packet ID -1
    // and the latency history. A cancel of the running operation stays.
    void Initialize();

    // ---- talk settings -----------------------------------------------------
    int MaxXORRetries = 3;           // limit for parity failures, time-outs and refusals
    double GlobalCOMTimeOut = 3;     // seconds one attempt waits for its reply
    bool WaitForStarToSend = false;  // send a command only after a prompt
    bool WaitForStarToSendSetClock = false;
    bool WaitForTrailingStar = false;  // a reply is complete only when a prompt follows
    bool UsePackets = false;
    bool LogDiagnostics = false;
    int Generation = lgGen1;         // lgGen1, lgGen2 (lgUnknown -1); sets the packet layout
    int PacketSize = 64;             // memory read block size
    // Shortest wait for a packet answer in ms (the adaptive time-out is the mean
    // latency plus its spread, which is near 0 on a fast link).
    int MinPacketTimeOut = 250;

    // Expected link latency in ms; StarLatency = 0 when <= 0, else Trunc(Latency / 225) + 1.
    int Latency() const { return FLatency; }
    void SetLatency(int ms);
    int StarLatency() const { return FStarLatency; }
    // Pause between sent bytes in ms (< 1 sends each frame in one block).
    int InterCharacterDelay() const { return FInterCharacterDelay; }
    void SetInterCharacterDelay(int ms) { FInterCharacterDelay = ms; }
    // InterCharacterDelay + Round(11000 / baud); setting it sets InterCharacterDelay.
    int BytePeriod() const;
    void SetBytePeriod(int ms);

    // ---- cancel and progress ------------------------------------------------
    TCommunicationProgress& CommunicationProgress() { return FProgress; }
    bool CommunicationCancelled() const { return FProgress.CommunicationCancelled(); }

    // ---- talk -------------------------------------------------------------------
    // The everyday form: checks for refusals and allows leading prompts.
    int Talk(const TBytes& COMOutput, TBytes& COMInput, int ExpectedReturnSize);
    // The full form. COMOutput is the whole frame with its parity byte. On crOK
    // COMInput holds the checked reply followed by any bytes that came after it,
    // ExtraBytesStream those extra bytes. After crXORFailed COMInput holds the
    // best reply bytes.
    int Talk(const TBytes& COMOutput, TBytes& COMInput, TBytes& ExtraBytesStream,
             int ExpectedReturnSize, std::string& ErrorString, bool CheckForQuestionMarkError,
             bool AccountForLeadingStarsInData);
    // Sends the frame at once and returns whatever arrived within the time,
    // without parity, prompt or refusal handling.
    int RawTalk(const TBytes& COMOutput, TBytes& COMInput, int TimeOutInms,
                int ExpectedReturnSize);
    // One attempt of a talk in CRC packets (up to MaxXORRetries packets).
    int TalkWithPackets(const TBytes& COMOutput, TBytes& COMInput, std::string& ErrorString,
                        std::string& DiagnosticsString, int ExpectedReturnSize);

    // Receive state, readable for the diagnostics window.
    const TBytes& DataStream() const { return FDataStream; }
    const TBytes& LastDataStream() const { return FLastDataStream; }
    int XORFailures() const { return FXORFailures; }
    int TimeOuts() const { return FTimeOuts; }
    int QuestionMarksFound() const { return FQuestionMarksFound; }

    // ---- packet state --------------------------------------------------------------
    double AveragePacketLatency() const;
    double MaxPacketLatencyDeviation() const;
    void ClearPacketData();
    int PacketID() const { return FPacketID; }
    void SetPacketID(int id) { FPacketID = id; }
    // Round-trip times in seconds, slots 1-10 (index 0 unused), -1 when empty.
    const double* LastPacketLatencies() const { return FLastPacketLatencies; }

    // ---- diagnostics --------------------------------------------------------------
    // Who hears of line activity, beeps, the talk log, statistics and time-outs
    // (not owned; nullptr: nobody).
    void SetObserver(TLinkObserver* observer);
    // The talk log written so far (kept to its last few megabytes).
    const std::string& TalkLog() const { return FTalkLog; }
    void ClearTalkLog() { FTalkLog.clear(); }
    // "<what happened>\r\n  The exception read:\r\n<what>\r\n" into the talk log.
    void LogException(const std::string& text, const std::string& what) {
        Log(text + "\r\n  The exception read:\r\n" + what + "\r\n");
    }
    // A pause of the worker thread (the logger needs time after some commands).
    void Delay(int ms);
    // A pause that ends `ms` after the reply of the last successful talk came in
    // (the logger is busy for a while after it has answered some commands).
    void DelayAfterReply(int ms);

private:
    // Talk internals.
    int TalkAttempts(const TBytes& COMOutput, TBytes& COMInput, TBytes& ExtraBytesStream,
                     int ExpectedReturnSize, std::string& ErrorString);
    void DataAvailable(const TBytes& batch);
    // One read of the port of at most `timeoutMs`: the bytes go to DataAvailable and
    // their arrival is noted. Returns the number of bytes read.
    size_t ReadBatch(int timeoutMs);
    // Empties the receive stream for a new reply.
    void RestartDataStream();
    // Whether a reply window that passed parity is taken (see the talk).
    enum TReplyVerdict { rvAccept, rvLatePrompt, rvConfirm };
    TReplyVerdict JudgeReplyWindow(size_t start, size_t end);
    // Gives a refusal that may follow an acknowledgement-like prompt time to arrive.
    void SettleAcknowledgement();
    void SendBytesSlowly(const TBytes& bytes);
    // Waits for DataReturned; false on a cancel (which stays set).
    bool WaitForReply(int timeOutMs, bool& timedOut);
    void Log(const std::string& text);
    void LogLine(const std::string& text) { Log(text + "\r\n"); }
    void LogBytes(char direction, const uint8_t* data, size_t size);
    void Beep(int times);

    TLoggerPort* FPort = nullptr;
    TLinkObserver* FObserver;
    TCommunicationProgress FProgress;
    int FLatency = 0;
    int FStarLatency = 0;
    int FInterCharacterDelay = 0;

    // Receive state shared by Talk and the data-available handler.
    TBytes FDataStream;
    TBytes FOutputDataStream;
    TClock::TTimePoint FFrameSentAt{};  // when the last byte of the frame went out
    TClock::TTimePoint FReplyCameAt{};  // when the reply of the last talk was complete
    TBytes FLastDataStream;
    bool FWaitingToSendData = false;
    int FDataToSendSize = 0;
    bool FDataReturned = false;
    int FDataReturnSize = 0;
    bool FAccountForLeadingStars = true;
    bool FCheckForQuestionMark = true;
    bool FSendingCommandFailed = false;
    int FXORFailures = 0;
    int FTimeOuts = 0;
    int FQuestionMarksFound = 0;
    TReplyArrivals FArrivals;
    // Learnt on this link: the logger follows each reply at once with a prompt.
    bool FTrailingPrompts = false;

    // Packet state.
    int FPacketID = -1;
    double FPacketIDStartTimes[256];
    double FLastPacketLatencies[MaxPacketLatencySamples + 1];
    int FCurrentLatencySample = 1;

    std::string FTalkLog;
};
