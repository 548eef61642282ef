#pragma once
// How to talk to loggers of both generations over each kind of connection. One
// settings object per connection kind and generation, owned by the project.
// A freshly made object holds the defaults of its kind and generation.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Timing and synchronisation of one connection kind; what the values mean in an
// exchange is the talk layer's business, these objects only hold them.
struct TCommunicationSettings {
    int32_t BaudRate = 0;
    bool UseDefaultTimeOuts = true;
    int32_t RetriesOnErrors = 0;      // key "Max XOR Retries"
    int32_t TimeOut = 0;              // key "Global COM TimeOut"
    int32_t MaximumLatency = 0;
    int32_t InterCharacterDelay = 0;
    int32_t DownloadBlockSize = 0;
    bool WaitForStarToSend = false;
    bool WaitForStarToSendSetClock = false;
    bool WaitForStartAtEnd = false;   // key "Wait For Trailing Star"
    bool operator==(const TCommunicationSettings&) const = default;
};

// The timing fields that a use-default switch governs, as one row of values.
struct TTimingDefaults {
    int32_t RetriesOnErrors;
    int32_t TimeOut;
    bool WaitForStarToSend;
    bool WaitForStarToSendSetClock;
    bool WaitForStartAtEnd;
    int32_t MaximumLatency;
    int32_t InterCharacterDelay;
    int32_t DownloadBlockSize;
};

void ApplyTimingDefaults(TCommunicationSettings& settings, const TTimingDefaults& row);

struct TDirectCommunicationSettings : TCommunicationSettings {
    int32_t DefaultComPort = 1;
    explicit TDirectCommunicationSettings(int generation = 1);
    bool operator==(const TDirectCommunicationSettings&) const = default;
};

// The telephony device's configuration: device-specific bytes (at most
// MaxDataSize). An empty record has size zero and is not saved.
struct TTapiConfigRec {
    static constexpr size_t MaxDataSize = 1024;
    std::vector<uint8_t> Data;
    size_t Size() const { return Data.size(); }
    bool operator==(const TTapiConfigRec&) const = default;
};

struct TModemCommunicationSettings : TCommunicationSettings {
    int32_t DialingRetries = 3;
    int32_t TimeBetweenDialingRetries = 60;
    std::string SelectedModem;   // telephony device name ("TAPI Device")
    TTapiConfigRec TapiConfigRec;
    explicit TModemCommunicationSettings(int generation = 1);
    bool operator==(const TModemCommunicationSettings&) const = default;
};

struct TSocketCommunicationSettings : TCommunicationSettings {
    int32_t DefaultPort = 2300;
    bool UseDefaultOpenConnectionDelay = true;
    int32_t OpenConnectionDelay = 0;
    bool UseDefaultCloseConnectionDelay = true;
    int32_t CloseConnectionDelay = 33;
    bool KeepConnectionActive = false;
    bool UseDefaultKeepConnectionActivePeriod = true;
    int32_t KeepConnectionActivePeriod = 28;
    explicit TSocketCommunicationSettings(int generation = 1);
    bool operator==(const TSocketCommunicationSettings&) const = default;
};

struct TPacketCommunicationSettings : TCommunicationSettings {
    int32_t DefaultPort = 2300;
    bool UseDefaultOpenConnectionDelay = true;
    int32_t OpenConnectionDelay = 5;
    bool UseDefaultCloseConnectionDelay = true;
    int32_t CloseConnectionDelay = 0;
    explicit TPacketCommunicationSettings(int generation = 1);
    bool operator==(const TPacketCommunicationSettings&) const = default;
};

// The logger generation (1 or 2) assumed for each connection kind.
struct TDefaultLoggerGeneration {
    int32_t Direct = 1;
    int32_t Modem = 1;
    int32_t Packet = 1;
    int32_t Socket = 1;
    bool operator==(const TDefaultLoggerGeneration&) const = default;
};

struct TAllCommunicationSettings {
    TDirectCommunicationSettings Direct{1};
    TModemCommunicationSettings Modem{1};
    TSocketCommunicationSettings Socket{1};
    TPacketCommunicationSettings Packet{1};
    TDirectCommunicationSettings Gen2Direct{2};
    TModemCommunicationSettings Gen2Modem{2};
    TSocketCommunicationSettings Gen2Socket{2};
    TPacketCommunicationSettings Gen2Packet{2};
    TDefaultLoggerGeneration DefaultLoggerGeneration;
    bool operator==(const TAllCommunicationSettings&) const = default;
};

// Values a use-default-timeouts switch imposes when the settings file is read
// (modem, socket and packet connections; direct connections keep stored values).
const TTimingDefaults& ModemTimingDefaults(int generation);
const TTimingDefaults& SocketTimingDefaults(int generation);
const TTimingDefaults& PacketTimingDefaults(int generation);
const TTimingDefaults& DirectTimingDefaults(int generation);

// Fixed delays that the socket and packet "Use Default ..." delay switches impose.
constexpr int32_t DefaultSocketOpenConnectionDelay = 0;
constexpr int32_t DefaultSocketCloseConnectionDelay = 33;
constexpr int32_t DefaultKeepConnectionActivePeriod = 28;
constexpr int32_t DefaultPacketOpenConnectionDelay = 5;
constexpr int32_t DefaultPacketCloseConnectionDelay = 0;
