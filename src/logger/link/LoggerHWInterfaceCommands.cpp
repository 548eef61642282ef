// The logger's command set, apart from memory transfers: header halves, header
// writes, the configuration list, the clock, sectors, power, restart, firmware.

#include <stdexcept>

#include "logger/link/LoggerHWInterface.h"
#include "logger/records/SecondaryHeader.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"

namespace {

// Data bytes of one clock reading; the reply to a read holds one more, the parity byte.
const int KB16ClockSize = 10;

// The clock bytes look like a time of day on a real date.
bool PlausibleClock(const uint8_t* b) {
    // A coarse filter that tells a real reading from a shifted one: bytes 0, 3, 4, 6 and 8 are not
    // tested, and hour 24 passes.
    const int month = b[1], day = b[2], hour = b[5], min = b[7], sec = b[9];
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour < 25 && min < 60 &&
           sec < 60;
}

// Value of a configuration-list line; false when it is not a byte value.
bool DatValue(const std::string& line, uint8_t& value) {
    const std::string text = Trim(line);
    // At most three characters keeps n at 999 or less, so the sum cannot overflow. A sign or an
    // inner blank fails the digit test below; "007" gives 7 and "256" is refused by the range
    // test. The output is written only on success.
    if (text.empty() || text.size() > 3) return false;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n > 255) return false;
    value = uint8_t(n);
    return true;
}

// Nobody listens and nobody is asked until someone is set.
TCommandObserver& SilentCommandObserver() {
    // Built on first use and kept until the program ends, so every command set can share it and a
    // pointer to it stays valid.
    static TCommandObserver silent;
    return silent;
}

TComErrorQuestions& NoComErrorQuestions() {
    static TComErrorQuestions none;
    return none;
}

}  // namespace

// Both pointers start on the do-nothing objects, so the commands can call through them without a
// null test.
TLoggerHWInterface::TLoggerHWInterface()
    : FObserver(&SilentCommandObserver()), FQuestions(&NoComErrorQuestions()) {}

TLoggerHWInterface::~TLoggerHWInterface() = default;

// The observer must outlive its use here or be replaced first, because only the pointer is kept.
void TLoggerHWInterface::SetObserver(TCommandObserver* observer) {
    FObserver = observer ? observer : &SilentCommandObserver();
}

void TLoggerHWInterface::SetComErrorQuestions(TComErrorQuestions* questions) {
    FQuestions = questions ? questions : &NoComErrorQuestions();
}

// The two flags ask Talk to check for refusals and to allow leading prompts. Error text and extra
// bytes are dropped, but the reply can still be longer than ExpectedReturnSize, so callers must
// limit what they copy.
int TLoggerHWInterface::SendCommand(const TBytes& frame, int ExpectedReturnSize, TBytes& reply) {
    TBytes extra;
    std::string error;
    return FFraming.Talk(frame, reply, extra, ExpectedReturnSize, error, true, true);
}

// For commands answered by a single byte: its value is discarded and only the result code counts.
int TLoggerHWInterface::SendAcknowledged(const TBytes& frame) {
    TBytes reply;
    return SendCommand(frame, 1, reply);
}

// ---- header ------------------------------------------------------------------------

int TLoggerHWInterface::ReadPrimaryHeader(TKB16PrimaryHeader& header) {
    TBytes reply;
    // The XOR of a lone command byte is that byte itself, so the doubled command is already a
    // complete frame with its parity.
    const int result =
        SendCommand({cmdReadPrimaryHeader, cmdReadPrimaryHeader}, TKB16PrimaryHeader::Size, reply);
    if (result != crOK) return result;
    std::copy(reply.begin(), reply.begin() + TKB16PrimaryHeader::Size, header.Bytes());
    FObserver->OnPrimaryHeaderRead(TBytes(reply.begin(), reply.begin() + 81));
    return crOK;
}

int TLoggerHWInterface::OrmReadLoggerHeader(TLoggerHeader& header) {
    FProgress.SetProgressAsPercent(0);
    TBytes reply;
    // 81 is one 80-byte header half plus its parity byte, which is not copied.
    int result = SendCommand({cmdReadPrimaryHeader, cmdReadPrimaryHeader}, 81, reply);
    if (result != crOK) return result;
    std::copy(reply.begin(), reply.begin() + 80, header.begin());
    FObserver->OnExtendedHeaderRead(1, 2);
    FProgress.SetProgressAsPercent(50);
    // If this second talk fails, the first 80 bytes of the caller's header have already been
    // replaced, so the header is usable only after crOK.
    result = SendCommand({cmdGetSecondaryHeader, cmdGetSecondaryHeader}, 81, reply);
    if (result != crOK) return result;
    std::copy(reply.begin(), reply.begin() + 80, header.begin() + 80);
    FObserver->OnExtendedHeaderRead(2, 2);
    FProgress.SetProgressAsPercent(100);
    return crOK;
}

int TLoggerHWInterface::ReadSecondaryHeader(TKB16SecondaryHeader& header) {
    TBytes data;
    // Fetches the second header half by address instead of with cmdGetSecondaryHeader; the
    // caller's header is touched only after a full read.
    const int result = ReadMemory(80, 160, data);
    if (result != crOK) return result;
    DecodeSecondaryHeader(data.data(), header);
    return crOK;
}

// As a memory read, this reaches the observer as a download and not through OnExtendedHeaderRead.
int TLoggerHWInterface::OrmReadLoggerHeaderFromFlash(TLoggerHeader& header) {
    TBytes data;
    const int result = ReadMemory(0, SizeOfHeader, data);
    if (result != crOK) return result;
    std::copy(data.begin(), data.begin() + SizeOfHeader, header.begin());
    return crOK;
}

// The leading :: picks the free function; without it the method would call itself.
void TLoggerHWInterface::OrmDecodeLoggerHeader(const TLoggerHeader& HeaderAsBytes,
                                               TDecodedLoggerHeader& DecodedHeader) const {
    ::OrmDecodeLoggerHeader(HeaderAsBytes, DecodedHeader);
}

// Blocks is a bit mask in which bit n selects block n: 5 (binary 00101) writes blocks 0 and 2.
// Bits above 4 are ignored, and a mask of 0 sends nothing yet still ends in crOK.
int TLoggerHWInterface::WritePrimaryHeader(const TKB16PrimaryHeader& header, int Blocks) {
    const uint8_t* bytes = header.Bytes();
    for (int block = 0; block <= 4; ++block) {
        if (!(Blocks & (1 << block))) continue;
        const TPrimaryHeaderBlockRange range = PrimaryHeaderWriteBlock(block);
        TBytes parameters = {uint8_t(block)};
        // Last is exclusive: the byte at that offset is not sent.
        parameters.insert(parameters.end(), bytes + range.First, bytes + range.Last);
        const int result = SendAcknowledged(MakeFrame(cmdWritePrimaryHeader, parameters));
        // Stopping here leaves the blocks already acknowledged in the logger; nothing is rolled
        // back.
        if (result != crOK) return result;
        FObserver->OnExtendedHeaderWrite(block, 4);
    }
    FObserver->OnPrimaryHeaderWrite();
    return crOK;
}

int TLoggerHWInterface::OrmWriteLogger(int LoggerNumber, const std::string& LoggerDescription,
                                       const std::vector<std::string>& DatStrList) {
    // Every value is checked before anything is sent, so that a bad list never
    // leaves a half-written configuration in the logger.
    if (DatStrList.size() < 48) return crUnknown;
    const bool extended = DatStrList.size() >= 64;
    uint8_t values[64] = {};
    for (int i = 0; i < 64; ++i) {
        if (i == 47 || (i >= 48 && !extended)) continue;
        if (!DatValue(DatStrList[i], values[i])) return crUnknown;
    }
    std::string description = Trim(LoggerDescription);
    // Cuts or pads with blanks to exactly 11 characters, so block 0 always has the same length.
    description.resize(11, ' ');

    TBytes block0 = {0x00, uint8_t(LoggerNumber)};
    block0.insert(block0.end(), description.begin(), description.end());
    struct TBlock {
        uint8_t number;
        int first;
        int count;
    };
    const TBlock blocks[] = {{1, 0, 15}, {4, 16, 16}, {5, 32, 12}, {6, 48, 16}};
    // Counts block 0 as well as the rows, so a short list gives 4 and the loop below leaves out
    // the last row, block 6.
    const int total = extended ? 5 : 4;
    int result = SendAcknowledged(MakeFrame(cmdWritePrimaryHeader, block0));
    if (result != crOK) return result;
    FObserver->OnExtendedHeaderWrite(1, total);
    for (int i = 0; i < total - 1; ++i) {
        TBytes parameters = {blocks[i].number};
        parameters.insert(parameters.end(), values + blocks[i].first,
                          values + blocks[i].first + blocks[i].count);
        result = SendAcknowledged(MakeFrame(cmdWritePrimaryHeader, parameters));
        if (result != crOK) return result;
        // Reports a running count from 2 to total, not the block number sent to the logger.
        FObserver->OnExtendedHeaderWrite(i + 2, total);
    }
    return crOK;
}

int TLoggerHWInterface::OrmSendDat(const std::string& DatFileName, int LoggerNumber,
                                   const std::string& LoggerDescription) {
    std::string text;
    // An unreadable file gives the same crUnknown as a bad list, and nothing has been sent in
    // either case.
    if (!TryReadFileText(DatFileName, text)) return crUnknown;
    return OrmWriteLogger(LoggerNumber, LoggerDescription, SplitLines(text));
}

// ---- clock ---------------------------------------------------------------------------

int TLoggerHWInterface::GetKB16DateTime(TKB16DateTime& clock) {
    FProgress.SetProgressAsPercent(0);
    TBytes reply;
    const int result = SendCommand({cmdReadClock, cmdReadClock}, KB16ClockSize + 1, reply);
    if (result != crOK) return result;
    if (reply.size() < size_t(KB16ClockSize + 1)) return crUnknown;
    size_t offset = 0;
    // Stray bytes such as a prompt can shift the reading, so each position that leaves room for 11
    // bytes is tried and the first plausible one wins: a 13-byte reply is tested at 0, 1 and 2. If
    // none fits, offset stays 0 and those bytes are still delivered with crOK.
    for (size_t k = 0; k + KB16ClockSize + 1 <= reply.size(); ++k) {
        if (PlausibleClock(reply.data() + k)) {
            offset = k;
            break;
        }
    }
    std::copy(reply.begin() + offset, reply.begin() + offset + KB16ClockSize, clock.Bytes());
    FObserver->OnReadClock(TBytes(clock.Bytes(), clock.Bytes() + KB16ClockSize));
    FProgress.SetProgressAsPercent(100);
    return crOK;
}

int TLoggerHWInterface::SetKB16DateTime(const TKB16DateTime& clock) {
    const TBytes bytes(clock.Bytes(), clock.Bytes() + KB16ClockSize);
    const int result = SendAcknowledged(MakeFrame(cmdWriteClock, bytes));
    if (result == crOK) FObserver->OnWriteClock(bytes);
    return result;
}

int TLoggerHWInterface::OrmSetKB16DateTime(const TKB16DateTime& clock) {
    FProgress.SetProgressAsPercent(0);
    // The setting is shared by all talks, so it is raised for this one command only and put back
    // whatever the result.
    const bool saved = FFraming.WaitForStarToSend;
    if (FFraming.WaitForStarToSendSetClock) FFraming.WaitForStarToSend = true;
    const int result = SetKB16DateTime(clock);
    FFraming.WaitForStarToSend = saved;
    FProgress.SetProgressAsPercent(100);
    return result;
}

// ---- single-byte commands -------------------------------------------------------------

int TLoggerHWInterface::SetSector(int Sector) {
    return SendAcknowledged(MakeFrame(cmdSetSector, {uint8_t(Sector)}));
}

int TLoggerHWInterface::SetReadFlashHeader(bool Value) {
    return SendAcknowledged(MakeFrame(cmdSetReadFlashHeader, {uint8_t(Value ? 0xFF : 0x00)}));
}

int TLoggerHWInterface::CopyNotepadToNVFlashOnCPU() {
    // Reports success without sending anything, so callers need not test the generation
    // themselves.
    if (FFraming.Generation == 1) return crOK;
    return SendAcknowledged({cmdCopyNotepadToNVFlashOnCPU, cmdCopyNotepadToNVFlashOnCPU});
}

// Only a Status of 1 switches the power on; any other value sends 0x00.
int TLoggerHWInterface::SetAUXPowerStatus(int Status) {
    // 0x40 is the auxiliary-power bit of header byte 29.
    return SendAcknowledged(MakeFrame(cmdSetAUXPowerStatus, {uint8_t(Status == 1 ? 0x40 : 0x00)}));
}

int TLoggerHWInterface::UpdateHeaderReadings() {
    const int result = SendAcknowledged({cmdUpdateHeaderReadings, cmdUpdateHeaderReadings});
    // The logger needs a moment to refresh the readings in its header, from when it
    // acknowledged the command (the listen for a refusal behind the acknowledgement
    // is part of it). Without an acknowledgement the whole moment is waited.
    if (result == crOK) FFraming.DelayAfterReply(5 * 55);
    else FFraming.Delay(5 * 55);
    return result;
}

int TLoggerHWInterface::Restart() {
    const int result = SendAcknowledged({cmdRestart, cmdRestart});
    if (result == crOK) FObserver->OnRestart();
    return result;
}

int TLoggerHWInterface::UpdateFirmware() {
    const bool savedStar = FFraming.WaitForStarToSend;
    const bool savedTrailing = FFraming.WaitForTrailingStar;
    // With both waits off, the frame goes out without a prompt before it and the one-byte answer
    // is complete without a prompt after it.
    FFraming.WaitForStarToSend = false;
    FFraming.WaitForTrailingStar = false;
    const int result = SendAcknowledged({cmdUpdateFirmware, cmdUpdateFirmware});
    FFraming.WaitForStarToSend = savedStar;
    FFraming.WaitForTrailingStar = savedTrailing;
    // Waits the full 275 ms from here, after success and failure alike.
    FFraming.Delay(5 * 55);
    return result;
}
