/*
 * Checks typed baud rates and port selections, and fills time-out defaults into a settings object
 * owned by the caller; no state is kept here. The two text routines change the object only once
 * the text has been accepted. The direct fill picks its time-out from the stored BaudRate, so the
 * rate must be in the object before that call.
 */
#include "settings/ProjectOptionsChecks.h"

#include "util/NumberText.h"

bool IsValidDirectBaudRate(int32_t baudRate) {
    for (int32_t rate : ValidDirectBaudRates)
        if (rate == baudRate) return true;
    return false;
}

bool ApplyDirectBaudRateText(std::string_view text, TDirectCommunicationSettings& settings,
                             std::string& message) {
    int value = 0;
    // The text must equal the number's own plain spelling, so "09600" is refused although 9600 is
    // in the list.
    if (TryStrToInt(text, value) && IntToStr(value) == text && IsValidDirectBaudRate(value)) {
        settings.BaudRate = value;
        return true;
    }
    message = std::string(text) + " is not a valid baud rate";
    return false;
}

void ApplyComPortSelector(std::string_view selectorText, TDirectCommunicationSettings& settings) {
    if (selectorText.empty()) return;
    // "COM12" gives "12". The size test keeps substr from throwing on text shorter than three
    // characters; such text reaches StrToInt as an empty number.
    const std::string_view number =
        selectorText.size() > 3 ? selectorText.substr(3) : std::string_view();
    settings.DefaultComPort = StrToInt(number);
}

namespace {

void Fill(TCommunicationSettings& s, int32_t retries, int32_t timeOut, bool waits,
          int32_t latency, int32_t interChar, int32_t block) {
    s.RetriesOnErrors = retries;
    s.TimeOut = timeOut;
    s.WaitForStarToSend = waits;
    s.WaitForStarToSendSetClock = waits;
    s.WaitForStartAtEnd = waits;
    s.MaximumLatency = latency;
    s.InterCharacterDelay = interChar;
    s.DownloadBlockSize = block;
}

}  // namespace

// Unlike the fills that go through Fill, this leaves InterCharacterDelay and the other two wait
// fields as they were.
void FillDirectTimeOutDefaults(TDirectCommunicationSettings& s, int generation) {
    s.RetriesOnErrors = 2;
    s.TimeOut = s.BaudRate == 1200 ? 4 : 2;
    s.WaitForStarToSendSetClock = generation != 2;
    s.DownloadBlockSize = generation == 2 ? 512 : 64;
    s.MaximumLatency = 0;
}

void FillModemTimeOutDefaults(TModemCommunicationSettings& s, int generation) {
    if (generation == 2)
        Fill(s, 4, 4, false, 0, 0, 512);
    else
        Fill(s, 4, 4, true, 675, 10, 64);
}

// The window fills a socket like a packet link (time-out 1, latency 125); the
// values read back with the box checked are the socket's own.
void FillSocketTimeOutDefaults(TSocketCommunicationSettings& s, int generation) {
    if (generation == 2)
        Fill(s, 4, 1, false, 0, 0, 512);
    else
        Fill(s, 4, 1, false, 125, 0, 64);
}

void FillPacketTimeOutDefaults(TPacketCommunicationSettings& s, int generation) {
    if (generation == 2)
        Fill(s, 4, 1, false, 10, 0, 512);
    else
        Fill(s, 4, 1, false, 125, 0, 64);
}

// The new rate is only compared, not stored in BaudRate. Rates outside the four tested leave
// retries and time-out unchanged.
void DirectBaudRateChanged(TDirectCommunicationSettings& s, int32_t baudRate) {
    if (!s.UseDefaultTimeOuts) return;
    if (baudRate == 2400 || baudRate == 4800 || baudRate == 9600) {
        s.RetriesOnErrors = 2;
        s.TimeOut = 2;
    } else if (baudRate == 1200) {
        s.TimeOut = 4;
    }
}
