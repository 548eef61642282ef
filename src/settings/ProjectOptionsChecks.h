#pragma once
// The options window's checks and fills, as plain operations on the settings
// objects so that the window only moves values between controls and these.

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/CommunicationSettings.h"

// The line speeds a direct connection accepts.
inline constexpr int32_t ValidDirectBaudRates[] = {1200,  2400,  4800,   9600,   14400,  19200,
                                                   38400, 57600, 115200, 230400, 460800, 921600};
bool IsValidDirectBaudRate(int32_t baudRate);

// Takes the typed baud rate when it is one of the accepted speeds (true);
// otherwise leaves the baud rate as it was and sets `message` to the text
// followed by " is not a valid baud rate" (false).
bool ApplyDirectBaudRateText(std::string_view text, TDirectCommunicationSettings& settings,
                             std::string& message);

// The port selector holds "COM" and the number: the number after the first three
// characters becomes DefaultComPort; an empty selector leaves it unchanged. A
// number that does not convert throws EConvertError.
void ApplyComPortSelector(std::string_view selectorText, TDirectCommunicationSettings& settings);

// What checking a use-default-timeouts box fills into the controls it governs.
// These are the values the window shows and stores; which values are used is
// decided when the settings file is read again.
void FillDirectTimeOutDefaults(TDirectCommunicationSettings& settings, int generation);
void FillModemTimeOutDefaults(TModemCommunicationSettings& settings, int generation);
void FillSocketTimeOutDefaults(TSocketCommunicationSettings& settings, int generation);
void FillPacketTimeOutDefaults(TPacketCommunicationSettings& settings, int generation);

// A change of the direct baud rate while the defaults box is checked: 2400, 4800
// and 9600 set retries 2 and time-out 2; 1200 sets time-out 4.
void DirectBaudRateChanged(TDirectCommunicationSettings& settings, int32_t baudRate);
