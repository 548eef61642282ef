#pragma once
// The programming page ("Setup") without its widgets: the fields a user edits,
// the rules that move them to and from a decoded logger header, the choices each
// logger type offers and the couplings between the controls. The window draws a
// TSetupPage; orvane-cli builds one from a configuration file.
//
//   TSetupPage page = NewLoggerConfiguration();
//   TStatusMessages messages;
//   LoadHeaderToSetupPage(DecodedLoggerHeader(bytes), page, messages);
//   TDecodedLoggerHeader header = SetupPageToHeader(page, messages);

#include <optional>
#include <string>
#include <vector>

#include "logger/records/LoggerHeader.h"
#include "operations/StatusMessages.h"
#include "operations/StatusModel.h"
#include "util/RangeArray.h"

// Texts of the page's lists, as the user sees them.
inline constexpr const char* RecordingTimed = "Timed";
inline constexpr const char* RecordingException = "Exception";
inline constexpr const char* RecordingTimedAndException = "Timed&Exception";
inline constexpr const char* RecordingSnapshot = "Snapshot";

inline constexpr const char* StrobeRange99 = "0-99";
inline constexpr const char* StrobeRange9999 = "0-9999";
inline constexpr const char* StrobeRangeTotal = "Total";

inline constexpr const char* ExceptionNone = "None";
inline constexpr const char* ExceptionLess = "If < position";
inline constexpr const char* ExceptionGreater = "If > position";
inline constexpr const char* ExceptionTracking = "Tracking Window";
inline constexpr const char* ExceptionFixed = "Fixed Window";

inline constexpr const char* SnapshotNotSupportedText = "Orvane does not support snapshot mode yet.";
inline constexpr const char* UnknownRecordingModeText = "Unknow recording mode!";
inline constexpr const char* NoLoggerTypeText = "No data logger type was selected for the warmup time.";
inline constexpr const char* UnknownBoardText =
    "Your data logger firmware could not determine if it is running on an GV or GZ board.";
inline constexpr const char* InvalidSampleRateText =
    "The sample rate is not valid please enter a valid sample rate and try again";

// Start choices: "Now", "After delay", "After exception" (the header's StartMode).
enum TSetupStartMode { ssNow = 0, ssAfterDelay = 1, ssAfterException = 2 };

struct TSetupPage {
    int LoggerNumber = 1;                  // 1-255
    std::string Description = "default";  // up to 11 characters

    bool StrobeOn = false;
    std::string StrobeRange = StrobeRangeTotal;  // enabled only with StrobeOn
    bool ParallelsEnabled = false;
    bool ParallelsMultiplexed = false;  // enabled only with ParallelsEnabled
    std::string RecordingMode = RecordingTimed;
    bool StopWhenFull = true;
    int StartMode = ssNow;
    bool PowerSwitcherEnabled = true;
    bool VoltageBoosterEnabled = true;
    bool Alert = false;
    int RateHour = 1, RateMin = 0, RateSec = 0;

    bool AnalogException = false, ParallelException = false, StrobeException = false;
    TLoggerTypeChoice LoggerType = TLoggerTypeChoice::None;

    bool MinOn = false, MaxOn = false, AvgOn = false;
    int MinDelay = 0, MaxDelay = 0, AvgDelay = 0;  // 0-65535
    int MinCount = 0, MaxCount = 0, AvgCount = 0;  // 1-65535 while checked

    bool DoublePrecision = true;  // "Double " or "Single "
    std::string ExceptionType = ExceptionNone;
    int ExceptionPosition = 0, ExceptionSize = 0;  // 0-32764
    TRangeArray<bool, 1, 25> ExceptionChannels;
    TRangeArray<bool, 1, 8> FiveVolt;  // false: the 2.5 V range
    TRangeArray<bool, 1, 25> Channels;
    TRangeArray<bool, 1, 8> Accumulators;
    bool Multiplexor = false;  // KB16 only
    std::string WarmUp = ".035";

    // The configuration file last loaded or saved; every change clears it.
    std::string ActiveConfiguration;
};

// "New logger configuration".
TSetupPage NewLoggerConfiguration();

// What a logger type offers on the page.
struct TSetupChoices {
    std::vector<std::string> RecordingModes;
    std::vector<std::string> ExceptionTypes;
    std::vector<std::string> WarmUps;  // 32 texts: bit codes 0, 8, ... 120, then 4, 12, ... 124
    std::string AnalogExceptionCaption = "Analog/Parallel";
    std::string StrobeExceptionCaption = "Strobe (S)";
    int ChannelPanels = 8;      // channels shown: 8 (KB16), 11 (GV), 25 (GZ)
    bool MultiplexorShown = true;
    bool VoltageRangesShown = true;
};

TSetupChoices SetupChoicesOf(TLoggerTypeChoice type);
// The warm-up text of a bit code in the table of a type ("" for no type).
std::string WarmUpTextOf(TLoggerTypeChoice type, uint8_t bitCode);
// Clicking a logger-type choice: the type, and the warm-up text of the status
// header's code (code 0 when no status was read) in the new type's table.
TSetupChoices SetLoggerType(TSetupPage& page, TLoggerTypeChoice type,
                            std::optional<uint8_t> statusWarmUpCode = std::nullopt);

// A header read for the page (from a logger or a configuration file): decoded,
// and the power switcher and voltage booster bits (byte 17 bits 2 and 3), which
// decoding leaves alone, taken from the bytes, so that a header loaded and
// saved again keeps them.
TDecodedLoggerHeader ProgrammingHeaderOf(const TLoggerHeader& bytes);

// Header to page. Messages raised on the way (snapshot, unknown recording
// mode, unknown board) are appended; `supportContact` follows the unknown-board
// sentence. A KB16 header keeps the KB16 extended-delay choice when it is the
// one selected (the header cannot tell the two apart).
void LoadHeaderToSetupPage(const TDecodedLoggerHeader& header, TSetupPage& page, TStatusMessages& messages,
                           const std::string& supportContact = {});
// Page to header; the header starts as the decoding of 160 zero bytes. With no
// logger type chosen the KB16 choice is selected on the page and used, with an
// error.
TDecodedLoggerHeader SetupPageToHeader(TSetupPage& page, TStatusMessages& messages);

// ---- couplings between the controls ------------------------------------------
enum class TSummary { Minimum, Maximum, Average };
// Clicking "Min of every" (...): its count and delay become 1.
void SetSummary(TSetupPage& page, TSummary which, bool checked);
// "0-99" clears accumulators 6-8, "0-9999" clears 6 and 7 and sets 8, "Total"
// sets 6-8 (the strobe counter's higher digits).
void SetStrobeRange(TSetupPage& page, const std::string& range);
// On: channels 9-16 take the states of 1-8; off: they are cleared.
void SetMultiplexor(TSetupPage& page, bool on);
// A click on channel k; with the multiplexor on a KB16 choice, k and k+8 follow
// each other.
void SetChannel(TSetupPage& page, int channel, bool on);

// Hour 24 with minutes or seconds, 00:00:00, or a part out of range.
bool SampleRateValid(const TSetupPage& page);
// KB16 choice with channels 1-8, strobe and parallels all off.
bool NoInputsEnabled(const TSetupPage& page);
