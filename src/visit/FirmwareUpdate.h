#pragma once
// New firmware for a generation-2 logger over a direct serial line: the logger is
// put into its boot loader, the port is handed to an outside flash programmer, and
// the configuration, notepad and sensor information read before are written back
// (the update restarts the logger's memory).
//
// The programmer is a setting. It is started directly (never through a shell)
// with three arguments: the port name with "!" appended, the baud rate 115200 and
// the firmware image file, and may run for at most one hour. Its standard output
// and error output are collected; an empty error output means success.

#include <cstdint>
#include <functional>
#include <string>

class TLoggerHWInterface;
class TSiteVisitController;
class TVisitConnection;
class TPromptInterface;
class TMessageSink;

struct TFirmwareSettings {
    std::string ProgrammerPath;     // the flash programmer program
    int BaudRate = 115200;
    int64_t TimeLimitMs = 3600000;
    int SettleMs = 1000;            // wait after a successful flash
};

// "COM" + a number, or a device path: what can be handed to the programmer.
bool IsDirectPortAddress(const std::string& addressText);

class TFirmwareUpdater {
public:
    TFirmwareUpdater(TLoggerHWInterface& logger, TVisitConnection& connection, TPromptInterface& prompt,
                     TMessageSink& messages, TFirmwareSettings settings);

    std::string AddressText;       // the address bar
    std::string FirmwareFileName;  // the firmware name box
    std::string Output;            // the firmware output memo

    // Boot loader entry and flashing within the progress span.
    bool UpdateLoggerFirmware(int StartPosition, int StopPosition, bool Warn);
    // The whole update with the configuration read before and written back after.
    // `visit` reads the status (header and clock) into its site download.
    bool UpdateFirmwareWithRestore(TSiteVisitController& visit);

    // Whether sensor information was found in the notepad by the last update.
    bool HadSensorInformation = false;

private:
    bool Confirm();
    TLoggerHWInterface& FLogger;
    TVisitConnection& FConnection;
    TPromptInterface& FPrompt;
    TMessageSink& FMessages;
    TFirmwareSettings FSettings;
};

extern const char* const FirmwareChangeQuestion;
