#pragma once
// TLoggerHWInterface: the one object every logger conversation goes through.
//
// Its definition is split by role:
//   LoggerHWInterfaceTalk.cpp     framing, parity, prompts, refusals, retries (Talk, RawTalk)
//   LoggerHWInterfacePackets.cpp  CRC packets for packet-radio, cellular and socket gateways
//   LoggerHWInterfaceCommands.cpp header, clock, configuration, sector, power, restart
//   LoggerHWInterfaceMemory.cpp   memory block reads, notepads, administrator notepad
//   LoggerHWInterfaceDownload.cpp memory into RAW text: download, backload, sectors, dumps
//
// Use: make a port (TSerialLoggerPort, TTcpLoggerPort, TModemLoggerPort, or
// TScriptedLoggerPort in tests), hand it to SetPort, set the talk settings, call
// Initialize once, then call the operations. Every operation returns a result code
// (crOK ... crIncompleteDownload, LoggerCommands.h) and never throws.
//
//   TSerialLoggerPort port("/dev/ttyUSB0", 9600);
//   TLoggerHWInterface logger;
//   logger.SetPort(&port);
//   logger.Initialize();
//   logger.Generation = lgGen2;
//   TLoggerHeader header;
//   if (logger.OrmReadLoggerHeader(header) == crOK) ...
//
// Threads: all operations run on the one worker thread that owns the port; they
// block while they wait (no event loop is needed on that thread, but the program
// must have a QCoreApplication/QApplication object for the serial and socket ports). Only one conversation at a time (the receive state is
// shared). CommunicationProgress().Cancel() may be called from any thread during an
// operation (TCommunicationOperation); the waits notice it within about 20 ms, and
// every talk after it in the same operation ends with crCancelled without sending.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "interaction/CommunicationProgress.h"
#include "logger/link/LoggerCommands.h"
#include "logger/link/LoggerPort.h"
#include "logger/link/ReplyArrivals.h"
#include "logger/records/LoggerAddress.h"
#include "logger/records/LoggerClock.h"
#include "logger/records/LoggerHeader.h"
#include "logger/records/PrimaryHeader.h"
#include "logger/records/RawTextFormat.h"
#include "logger/records/SecondaryHeader.h"
#include "util/HexUtils.h"
#include "util/Result.h"

// A notepad block as read from or written to the logger.
using TLoggerNotepad = TBytes;
constexpr int NotepadSize = 512;

// Sizes offered by the complete memory transfer.
enum TCMTMemorySize {
    msAutomatic = 0,
    ms32kB = 1,
    ms64kB = 2,
    ms64WithNotepad = 3,
    ms2048kB = 4,
    ms4096kB = 5,
};

// The data area of a memory starts after the 160-byte header.
constexpr int RawDataStartAddress = 160;
// Attempts at finding a valid start-of-recording marker in a wrapped memory.
constexpr int StartOfRecordingChecks = 10;

// Packet transport constants.
constexpr double DefaultPacketLatency = 3.0;  // seconds, used until a latency is known
constexpr int MaxPacketLatencySamples = 10;

class TLoggerHWInterface {
public:
    TLoggerHWInterface();
    ~TLoggerHWInterface();
    TLoggerHWInterface(const TLoggerHWInterface&) = delete;
    TLoggerHWInterface& operator=(const TLoggerHWInterface&) = delete;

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
    int Generation = lgGen1;         // lgGen1, lgGen2 (lgUnknown -1)
    int PacketSize = 64;             // memory read block size

    // Administrator notepad block sizes. A read reply is the block plus 3 bytes
    // (echoed address and parity) and a write frame the block plus 6 bytes; 64
    // keeps both within a memory-read sized exchange.
    int AdminNotepadReadBlockSize = 64;
    int AdminNotepadWriteBlockSize = 64;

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
    bool CommunicationCanBeCancelled() const { return FProgress.CommunicationCanBeCancelled(); }
    void SetCommunicationCanBeCancelled(bool value) {
        FProgress.SetCommunicationCanBeCancelled(value);
    }
    bool MultipleDownloadsCanceled() const { return FProgress.MultipleDownloadsCanceled(); }
    void SetMultipleDownloadsCanceled(bool value) { FProgress.SetMultipleDownloadsCanceled(value); }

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

    static uint8_t GenerateXORParityCheck(const TBytes& stream);
    // True when the XOR of all bytes but the last equals the last byte (a single
    // byte is compared with 0).
    static bool DataXORCheck(const TBytes& stream);
    static bool DataXORCheck(const TBytes& stream, std::string& DataChecked,
                             std::string& ReceivedParity, std::string& CalculatedParity);
    // True when a reply begins or ends with the prompt character: a prompt that
    // arrived late (or early) may then stand in it for a byte lost on the line.
    static bool ReplyMayHoldAPrompt(const TBytes& reply);
    // A frame: command, parameters and the parity byte.
    static TBytes MakeFrame(uint8_t command, const TBytes& parameters = {});

    // Receive state, readable for the diagnostics window.
    const TBytes& DataStream() const { return FDataStream; }
    const TBytes& LastDataStream() const { return FLastDataStream; }
    int XORFailures() const { return FXORFailures; }
    int TimeOuts() const { return FTimeOuts; }
    int QuestionMarksFound() const { return FQuestionMarksFound; }

    // ---- packets ---------------------------------------------------------------
    int TalkWithPackets(const TBytes& COMOutput, TBytes& COMInput, std::string& ErrorString,
                        std::string& DiagnosticsString, int ExpectedReturnSize);
    static void MakePacket(int PacketID, uint8_t ExpectedReturnSizeAsByte, int BaudRate,
                           TBytes& stream);
    static uint16_t CalculateCRC(const uint8_t* data, size_t size);
    static uint16_t CalculateCRC(const TBytes& stream) {
        return CalculateCRC(stream.data(), stream.size());
    }
    static void AddCRCChecksum(TBytes& stream);
    static bool CRCChecksumIsOKVestrelPacket(const TBytes& packet);
    static bool CRCChecksumIsOKForNotVestrelPacket(const TBytes& packet);
    static int GetPacketID(const TBytes& packet);
    static TBytes ExtractPacketData(const TBytes& packet);
    static uint8_t BaudRateCode(int baud);
    double AveragePacketLatency() const;
    double MaxPacketLatencyDeviation() const;
    void ClearPacketData();
    // Shortest wait for a packet answer in ms (the adaptive time-out is the mean
    // latency plus its spread, which is near 0 on a fast link).
    int MinPacketTimeOut = 250;
    int PacketID() const { return FPacketID; }
    void SetPacketID(int id) { FPacketID = id; }
    // Round-trip times in seconds, slots 1-10 (index 0 unused), -1 when empty.
    const double* LastPacketLatencies() const { return FLastPacketLatencies; }

    // ---- commands -------------------------------------------------------------
    int ReadPrimaryHeader(TKB16PrimaryHeader& header);
    int OrmReadLoggerHeader(TLoggerHeader& header);
    int ReadSecondaryHeader(TKB16SecondaryHeader& header);
    int OrmReadLoggerHeaderFromFlash(TLoggerHeader& header);
    int WritePrimaryHeader(const TKB16PrimaryHeader& header, int Blocks);
    int OrmWriteLogger(int LoggerNumber, const std::string& LoggerDescription,
                       const std::vector<std::string>& DatStrList);
    int OrmSendDat(const std::string& DatFileName, int LoggerNumber,
                   const std::string& LoggerDescription);
    int GetKB16DateTime(TKB16DateTime& clock);
    int SetKB16DateTime(const TKB16DateTime& clock);
    int OrmSetKB16DateTime(const TKB16DateTime& clock);
    int SetSector(int Sector);
    int SetReadFlashHeader(bool Value);
    int CopyNotepadToNVFlashOnCPU();
    int SetAUXPowerStatus(int Status);
    int UpdateHeaderReadings();
    int Restart();
    int UpdateFirmware();
    void OrmDecodeLoggerHeader(const TLoggerHeader& HeaderAsBytes,
                               TDecodedLoggerHeader& DecodedHeader) const;

    // ---- memory -------------------------------------------------------------
    int ReadMemBlock(int StartAddr, int StopAddr, TBytes& ReturnData);
    int ReadMemBlock(int StartAddr, int StopAddr, TBytes& ReturnData, std::string& ErrorString);
    int ReadMemory(int StartAddr, int StopAddr, TBytes& ReturnData);
    int ReadMemory(int StartAddr, int StopAddr, TBytes& ReturnData, std::string& ErrorString);
    int ReadMemory(int StartAddr, int StopAddr, TBytes& ReturnData, std::string& ErrorString,
                   int& LastAddressRead);
    // Notepad n of a logger whose header is given (its byte 31 places the notepad).
    // Generation-2 loggers first get SetSector(NotepadSector), when it is > 0, else
    // their current sector (header byte 66, 1 when the header gives none).
    int ReadNotepad(TLoggerNotepad& Data, const TLoggerHeader& LoggerHeader);
    int ReadNotepad(int NotepadNumber, TLoggerNotepad& Data, const TLoggerHeader& LoggerHeader);
    int WriteNotepad(const TLoggerNotepad& Data);
    int WriteNotepad(int NotepadNumber, const TLoggerNotepad& Data);
    int NotepadSector = 0;  // sector chosen by the user for notepad reads; 0 = current
    bool ReadingNotepad() const { return FReadingNotepad; }

    int ClearAdminNotepad();
    int WriteAdminNotepad(const std::string& text);
    int WriteAdminNotepadLog(const std::string& text);
    int ReadAdminNotepad(std::string& text);
    int ReadAdminNotepadLog(std::string& text);

    // ---- memory transfer (LoggerHWInterfaceDownload.cpp) ------------------------
    // Refreshes the readings (UpdateHeaderReadings, first half of the span
    // StartPosition..StopPosition), reads the 160-byte header (second half),
    // appends its hex line to RawFileStrings and returns the recorded range:
    // BeginningAddr = start pointer, EndAddr = stop pointer (MemLimit when it is
    // 160), MemLimit = MaxRAM.
    int GetPrimaryHeaderForRawDownload(int& BeginningAddr, int& EndAddr, int StopPosition,
                                       int StartPosition, TRawFileStrings& RawFileStrings,
                                       int& MemLimit);
    // One memory (one sector) into RAW text, given its header. RawFileStrings is
    // replaced: header line, 64-byte data lines, "F" padding, closing all-"F"
    // line. Wrapped memories are read only once the start-of-recording block has
    // its first 5 bytes >= 0x80 (at most 10 checks, the header re-read between
    // them; else crTimedOut). A failure other than a cancel leaves a partial
    // download (WritePartialDownload) and returns the failure code; a cancel
    // returns crCancelled with only what was complete before it.
    int DownloadLogger(TRawFileStrings& RawFileStrings, const TLoggerHeader& LoggerHeader);
    // Appends what the logger recorded since PreviousRawFileStringList was
    // downloaded. crDataMisMatch when the memory no longer holds the previous
    // last bytes, crMemoryReset when the memory is smaller than before; the
    // caller then downloads from the start. RawFileStrings is replaced.
    int BackloadLogger(TRawFileStrings& RawFileStrings,
                       const TRawFileStrings& PreviousRawFileStringList,
                       const TLoggerHeader& LoggerHeader);
    // The reader behind the complete memory transfer: reads [BeginningAddr,
    // EndAddr) (wrapped: [BeginningAddr, MemLimit) then [160, EndAddr) after the
    // start-of-recording check) into data lines appended to RawFileStrings, and
    // saves the text to FileName (when not empty). Failures ask OnShouldRetry-
    // OnComError, and are reported through OnDisplayComError. The result's code
    // is that of the read; a failed save gives -1 (crUnknown) after a good read,
    // and its message names the file and the system's reason ("No space left on
    // device") whatever the code; an exception gives -1 with its text.
    TResult DownloadKV4RAWFile(const std::string& FileName, int BeginningAddr, int EndAddr,
                           int MemLimit, TRawFileStrings& RawFileStrings, int StartPosition,
                           int StopPosition);
    // The user's retry question and the final report of a failed conversation
    // (window dialogs, scanner log, or nothing). Unset: no retry, no report.
    std::function<bool(const std::string& FirstSentence)> OnShouldRetryOnComError;
    // Bytes read by the last DownloadKV4RAWFile (the data lines hold this many).
    int LastDownloadSize() const { return FLastDownloadSize; }
    std::function<void(const std::string& FirstSentence)> OnDisplayComError;

    // ---- event hooks (called only when set, on the worker thread) -------------------
    // ReadMemory: OnMemDownloadStart(total bytes) first, OnMemDownloadProgress(total,
    // bytes so far) after every block, OnMemDownloadStop at its end (every way out).
    // ReadMemBlock / admin reads: OnMemRead with the data of each good block.
    // ReadPrimaryHeader: OnPrimaryHeaderRead (81 bytes). OrmReadLoggerHeader:
    // OnExtendedHeaderRead(1, 2) and (2, 2). Header and configuration writes:
    // OnExtendedHeaderWrite(block, last) per block, WritePrimaryHeader then
    // OnPrimaryHeaderWrite. Clock: OnReadClock / OnWriteClock (10 bytes) after
    // success. Notepads: OnDataWrite (16 bytes) per block, OnDataRead (512 bytes).
    // Restart: OnRestart. A talk ending crTimedOut: OnGlobalTimeOut. OnResetAccum
    // and OnStrobeAccumPreset are for the accumulator operations above this layer.
    std::function<void(int DownloadSize)> OnMemDownloadStart;
    std::function<void(int DownloadSize, int Progress)> OnMemDownloadProgress;
    std::function<void()> OnMemDownloadStop;
    std::function<void(int StartAddr, int StopAddr, const TBytes& Data)> OnMemRead;
    std::function<void(const TBytes& Data)> OnPrimaryHeaderRead;
    std::function<void(int Progress, int MaxProgress)> OnExtendedHeaderRead;
    std::function<void(int BlockNum, int MaxBlockNum)> OnExtendedHeaderWrite;
    std::function<void(const TBytes& Data)> OnReadClock;
    std::function<void(const TBytes& Data)> OnWriteClock;
    std::function<void(const TBytes& Data)> OnDataWrite;
    std::function<void(const TBytes& Data)> OnDataRead;
    std::function<void()> OnRestart;
    std::function<void()> OnPrimaryHeaderWrite;
    std::function<void()> OnResetAccum;
    std::function<void(int Value)> OnStrobeAccumPreset;
    std::function<void()> OnGlobalTimeOut;

    // ---- diagnostics --------------------------------------------------------------
    // Activity lights: called with true and the byte count when bytes are sent, false
    // when bytes arrive.
    std::function<void(bool Sending, size_t Count)> OnLineActivity;
    // The system beep (retries, refusals); nothing happens when unset.
    std::function<void()> OnBeep;
    // Each piece of the talk log as it is written (only with LogDiagnostics on).
    std::function<void(const std::string& text)> OnTalkLog;
    // Failure counts of each talk: parity failures + time-outs, time-outs,
    // parity failures, refusals.
    std::function<void(int Failures, int TimeOuts, int XORFailures, int QuestionMarks)>
        OnTalkStatistics;
    // The talk log written so far (kept to its last few megabytes).
    const std::string& TalkLog() const { return FTalkLog; }
    void ClearTalkLog() { FTalkLog.clear(); }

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
    void SendBytesSlowly(const TBytes& bytes);
    // Waits for DataReturned; false on a cancel (which stays set).
    bool WaitForReply(int timeOutMs, bool& timedOut);
    void Log(const std::string& text);
    // "<what happened>\r\n  The exception read:\r\n<what>\r\n" into the talk log.
    void LogException(const std::string& text, const std::string& what) {
        Log(text + "\r\n  The exception read:\r\n" + what + "\r\n");
    }
    void LogLine(const std::string& text) { Log(text + "\r\n"); }
    void LogBytes(char direction, const uint8_t* data, size_t size);
    void Delay(int ms);
    void Beep(int times);

    // Memory transfer helpers. Reads the start-of-recording block of a wrapped
    // memory, re-reading the header (into RawFileStrings) until the marker is
    // valid; FirstBlock gets the block.
    int CheckStartOfRecording(int& BeginningAddr, int& EndAddr, int& MemLimit,
                              TRawFileStrings& RawFileStrings, TBytes& FirstBlock,
                              int StartPosition, int StopPosition);
    // Reads [StartAddr, StopAddr) appending to Data; LastAddressRead follows the
    // last good block.
    int ReadRange(int StartAddr, int StopAddr, TBytes& Data, int& LastAddressRead,
                  double SpanStart, double SpanStop);

    // Command helpers.
    int SendCommand(const TBytes& frame, int ExpectedReturnSize, TBytes& reply);
    int SendAcknowledged(const TBytes& frame);
    int ReadAddressedBlock(uint8_t command, int StartAddr, int StopAddr, TBytes& ReturnData,
                           std::string& ErrorString);

    TLoggerPort* FPort = nullptr;
    TCommunicationProgress FProgress;
    int FLatency = 0;
    int FStarLatency = 0;
    int FInterCharacterDelay = 0;

    // Receive state shared by Talk and the data-available handler.
    TBytes FDataStream;
    TBytes FOutputDataStream;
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

    bool FReadingNotepad = false;
    int FLastDownloadSize = 0;
    std::string FTalkLog;
};
