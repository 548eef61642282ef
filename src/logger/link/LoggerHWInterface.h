#pragma once
// TLoggerHWInterface: the logger's command set. Every logger conversation goes
// through the one framing object it owns (Framing(): port, talk settings, talk,
// packets, progress and cancel).
//
// Its definition is split by role:
//   LoggerHWInterfaceCommands.cpp header, clock, configuration, sector, power, restart
//   LoggerHWInterfaceMemory.cpp   memory block reads, notepads, administrator notepad
//   LoggerHWInterfaceDownload.cpp the RAW text helpers
// Memory downloads into RAW text are a TMemoryDownload (MemoryDownload.h) built on
// a command set.
//
// Use: make a port (TSerialLoggerPort, TTcpLoggerPort, TModemLoggerPort, or
// TScriptedLoggerPort in tests), hand it to Framing().SetPort, set the talk
// settings, call Framing().Initialize once, then call the operations. Every
// operation returns a result code (crOK ... crIncompleteDownload, LoggerCommands.h)
// and never throws.
//
//   TSerialLoggerPort port("/dev/ttyUSB0", 9600);
//   TLoggerHWInterface logger;
//   logger.Framing().SetPort(&port);
//   logger.Framing().Initialize();
//   logger.Framing().Generation = lgGen2;
//   TLoggerHeader header;
//   if (logger.OrmReadLoggerHeader(header) == crOK) ...
//
// Threads: all operations run on the one worker thread that owns the port (see
// TLoggerFraming); the program must have a QCoreApplication/QApplication object
// for the serial and socket ports. CommunicationProgress().Cancel() may be called
// from any thread during an operation (TCommunicationOperation).

#include <cstdint>
#include <string>
#include <vector>

#include "interaction/CommunicationProgress.h"
#include "logger/link/ComErrorQuestions.h"
#include "logger/link/CommandObserver.h"
#include "logger/link/LoggerCommands.h"
#include "logger/link/LoggerFraming.h"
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

class TLoggerHWInterface {
public:
    TLoggerHWInterface();
    ~TLoggerHWInterface();
    TLoggerHWInterface(const TLoggerHWInterface&) = delete;
    TLoggerHWInterface& operator=(const TLoggerHWInterface&) = delete;

    // ---- the line ---------------------------------------------------------------
    TLoggerFraming& Framing() { return FFraming; }
    const TLoggerFraming& Framing() const { return FFraming; }
    // The progress and cancel state of the running operation (the framing's).
    TCommunicationProgress& CommunicationProgress() { return FProgress; }
    bool CommunicationCancelled() const { return FProgress.CommunicationCancelled(); }

    // Who hears what the commands did (not owned; nullptr: nobody).
    void SetObserver(TCommandObserver* observer);
    // The user's retry question and the report of a failed conversation (not
    // owned; nullptr: no retry, no report). Never null when read.
    void SetComErrorQuestions(TComErrorQuestions* questions);
    TComErrorQuestions& ComErrorQuestions() const { return *FQuestions; }

    // Administrator notepad block sizes. A read reply is the block plus 3 bytes
    // (echoed address and parity) and a write frame the block plus 6 bytes; 64
    // keeps both within a memory-read sized exchange.
    int AdminNotepadReadBlockSize = 64;
    int AdminNotepadWriteBlockSize = 64;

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
    // Notepads First .. First + Count - 1 behind one sector selection (the logger
    // keeps the selected sector until it gets another). Data is empty unless all
    // of them were read.
    int ReadNotepads(int First, int Count, std::vector<TLoggerNotepad>& Data,
                     const TLoggerHeader& LoggerHeader);
    int WriteNotepad(const TLoggerNotepad& Data);
    int WriteNotepad(int NotepadNumber, const TLoggerNotepad& Data);
    int NotepadSector = 0;  // sector chosen by the user for notepad reads; 0 = current
    bool ReadingNotepad() const { return FReadingNotepad; }

    int ClearAdminNotepad();
    int WriteAdminNotepad(const std::string& text);
    int WriteAdminNotepadLog(const std::string& text);
    int ReadAdminNotepad(std::string& text);
    int ReadAdminNotepadLog(std::string& text);


private:
    // A frame: command, parameters and the parity byte.
    static TBytes MakeFrame(uint8_t command, const TBytes& parameters = {}) {
        return TLoggerFrameFormat::MakeFrame(command, parameters);
    }
    // Command helpers.
    int SendCommand(const TBytes& frame, int ExpectedReturnSize, TBytes& reply);
    int SendAcknowledged(const TBytes& frame);
    int ReadAddressedBlock(uint8_t command, int StartAddr, int StopAddr, TBytes& ReturnData,
                           std::string& ErrorString);

    TLoggerFraming FFraming;
    TCommunicationProgress& FProgress = FFraming.CommunicationProgress();
    TCommandObserver* FObserver;
    TComErrorQuestions* FQuestions;
    bool FReadingNotepad = false;
};
