#pragma once
// Result codes of every logger operation and the logger's command bytes.

#include <cstdint>

// Result codes.
constexpr int crOK = 0;
constexpr int crUnknown = -1;
constexpr int crTimedOut = 1;
constexpr int crInvalidAddress = 3;
constexpr int crXORFailed = 4;
constexpr int crCancelled = 5;
constexpr int crPortAlreadyOpen = 7;
constexpr int crDataMisMatch = 8;
constexpr int crMemoryReset = 9;
constexpr int crBadLoggerGeneration = 10;
constexpr int crIncompleteDownload = 11;

// "crOK", "crTimedOut", ... ; "" for a value that is no result code.
const char* CommResultName(int result);

// Command bytes. A command without parameters is sent as its byte twice.
constexpr uint8_t cmdReadClock = 0xC0;
constexpr uint8_t cmdWriteClock = 0xC1;
constexpr uint8_t cmdReadPrimaryHeader = 0xC2;
constexpr uint8_t cmdWritePrimaryHeader = 0xC3;
constexpr uint8_t cmdReadMemory = 0xC4;
constexpr uint8_t cmdGetSecondaryHeader = 0xC5;
constexpr uint8_t cmdWriteLowerNotepad = 0xC7;
constexpr uint8_t cmdWriteUpperNotepad = 0xC8;
constexpr uint8_t cmdSetSector = 0xC9;
constexpr uint8_t cmdUpdateFirmware = 0xCA;
constexpr uint8_t cmdSetAUXPowerStatus = 0xCC;
constexpr uint8_t cmdUpdateHeaderReadings = 0xCD;
constexpr uint8_t cmdRestart = 0xCE;
constexpr uint8_t cmdClearAdminNotepad = 0xD0;
constexpr uint8_t cmdWriteAdminNotepad = 0xD1;
constexpr uint8_t cmdReadAdminNotepad = 0xD2;
constexpr uint8_t cmdCopyNotepadToNVFlashOnCPU = 0xD3;
constexpr uint8_t cmdSetReadFlashHeader = 0xD9;

// The logger's prompt and refusal characters.
constexpr uint8_t LoggerPrompt = '*';
constexpr uint8_t LoggerRefusal = '?';
// The logger sends a prompt about every 225 ms.
constexpr int PromptPeriodMs = 225;
