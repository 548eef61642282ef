// Memory transfers: addressed block reads with the echoed-address check, block-wise
// memory reads with progress, the notepads and the administrator notepad.

#include <algorithm>
#include <cmath>

#include "logger/link/LoggerHWInterface.h"

namespace {

constexpr int AddressSpace = 65536;

TBytes AddressBytes(int start, int stop) {
    return {uint8_t((start >> 8) & 0xFF), uint8_t(start & 0xFF), uint8_t((stop >> 8) & 0xFF),
            uint8_t(stop & 0xFF)};
}

// Clears a flag on every way out of the notepad read.
struct TFlagGuard {
    bool& flag;
    explicit TFlagGuard(bool& f) : flag(f) { flag = true; }
    ~TFlagGuard() { flag = false; }
};

}  // namespace

int TLoggerHWInterface::ReadAddressedBlock(uint8_t command, int StartAddr, int StopAddr,
                                           TBytes& ReturnData, std::string& ErrorString) {
    int blockSize = StopAddr - StartAddr;
    if (StopAddr < StartAddr) blockSize += AddressSpace;
    if (blockSize <= 0 || StartAddr < 0 || StartAddr >= AddressSpace || StopAddr > AddressSpace)
        return crInvalidAddress;
    const uint8_t high = uint8_t((StartAddr >> 8) & 0xFF);
    const uint8_t low = uint8_t(StartAddr & 0xFF);
    const TBytes frame = MakeFrame(command, AddressBytes(StartAddr, StopAddr));
    const size_t replySize = size_t(blockSize) + 3;

    int result = crUnknown;
    // A block found behind a stray prompt that ends in the prompt character, kept
    // until a second read gives the same bytes.
    TBytes unconfirmed;
    for (int retries = 0; retries <= FFraming.MaxXORRetries || retries == 0; ++retries) {
        TBytes reply, extra;
        std::string talkError;
        // An address that begins with a prompt or refusal character is echoed
        // first in the reply: do not take it for one.
        result = FFraming.Talk(frame, reply, extra, int(replySize), talkError,
                               high != LoggerRefusal, high != LoggerPrompt);
        if (result == crCancelled || result == crPortAlreadyOpen) return result;
        if (result != crOK) {
            ErrorString += talkError;
            continue;
        }
        size_t found = reply.size();
        const size_t lastOffset = reply.size() + 3 >= size_t(blockSize)
                                      ? reply.size() + 3 - size_t(blockSize)
                                      : 0;
        for (size_t o = 0; o <= lastOffset && o + 1 < reply.size(); ++o) {
            if (reply[o] == high && reply[o + 1] == low) {
                found = o;
                break;
            }
        }
        if (found == reply.size()) {
            result = crInvalidAddress;
            ErrorString += "The memory address returned by the logger did not "
                           " match the one requested.\r\n  Requested=" +
                           BinToHex(frame.data() + 1, 2) + "\r\n  Returned=" +
                           BinToHex(reply.data(), std::min<size_t>(reply.size(), 2)) + "\r\n";
            continue;
        }
        const TBytes checked(reply.begin() + found,
                             reply.begin() + std::min(reply.size(), found + replySize));
        if (checked.size() < replySize || !TLoggerFrameFormat::DataXORCheck(checked)) {
            result = crXORFailed;
            ErrorString += "The data returned by talk failed the XOR parity"
                           "check.\r\n  " + BinToHex(checked) + "\r\n";
            continue;
        }
        // A window found further on was not the one talk checked: one that leans on
        // a prompt may be a reply completed by a prompt after a lost byte. It is taken
        // only when a second read gives the same bytes. (A block whose parity byte is
        // the prompt character, behind an idle prompt that crossed the request, passes
        // talk's check one byte early as well, on every read.)
        if (found > 0 && TLoggerFrameFormat::ReplyMayHoldAPrompt(checked) && checked != unconfirmed) {
            unconfirmed = checked;
            result = crXORFailed;
            ErrorString += "The data returned by talk leans on a prompt character: reading it "
                           "again to confirm it.\r\n  " + BinToHex(checked) + "\r\n";
            continue;
        }
        const TBytes data(checked.begin() + 2, checked.begin() + 2 + blockSize);
        ReturnData.insert(ReturnData.end(), data.begin(), data.end());
        FObserver->OnMemRead(StartAddr, StopAddr, data);
        return crOK;
    }
    return result;
}

int TLoggerHWInterface::ReadMemBlock(int StartAddr, int StopAddr, TBytes& ReturnData) {
    std::string error;
    return ReadMemBlock(StartAddr, StopAddr, ReturnData, error);
}

int TLoggerHWInterface::ReadMemBlock(int StartAddr, int StopAddr, TBytes& ReturnData,
                                     std::string& ErrorString) {
    return ReadAddressedBlock(cmdReadMemory, StartAddr, StopAddr, ReturnData, ErrorString);
}

int TLoggerHWInterface::ReadMemory(int StartAddr, int StopAddr, TBytes& ReturnData) {
    std::string error;
    int last = 0;
    return ReadMemory(StartAddr, StopAddr, ReturnData, error, last);
}

int TLoggerHWInterface::ReadMemory(int StartAddr, int StopAddr, TBytes& ReturnData,
                                   std::string& ErrorString) {
    int last = 0;
    return ReadMemory(StartAddr, StopAddr, ReturnData, ErrorString, last);
}

int TLoggerHWInterface::ReadMemory(int StartAddr, int StopAddr, TBytes& ReturnData,
                                   std::string& ErrorString, int& LastAddressRead) {
    if (StartAddr >= StopAddr || StartAddr < 0 || StopAddr > AddressSpace)
        return crInvalidAddress;
    const int blockSize = FFraming.PacketSize > 0 ? FFraming.PacketSize : 64;
    const int total = StopAddr - StartAddr;
    const int blocks = (total + blockSize - 1) / blockSize;
    FObserver->OnMemDownloadStart(total);
    int result = crOK;
    int done = 0;
    for (int addr = StartAddr; addr < StopAddr; addr += blockSize) {
        const int end = std::min(addr + blockSize, StopAddr);
        result = ReadMemBlock(addr, end, ReturnData, ErrorString);
        if (result != crOK) break;
        ++done;
        FProgress.SetProgressAsPercent(100.0 * done / blocks);
        FObserver->OnMemDownloadProgress(total, end - StartAddr);
        LastAddressRead = end;
    }
    FObserver->OnMemDownloadStop();
    return result;
}

// ---- notepads ----------------------------------------------------------------------------

int TLoggerHWInterface::ReadNotepad(TLoggerNotepad& Data, const TLoggerHeader& LoggerHeader) {
    return ReadNotepad(0, Data, LoggerHeader);
}

int TLoggerHWInterface::ReadNotepad(int NotepadNumber, TLoggerNotepad& Data,
                                    const TLoggerHeader& LoggerHeader) {
    std::vector<TLoggerNotepad> pads;
    const int result = ReadNotepads(NotepadNumber, 1, pads, LoggerHeader);
    if (result == crOK) Data = std::move(pads.front());
    return result;
}

int TLoggerHWInterface::ReadNotepads(int First, int Count, std::vector<TLoggerNotepad>& Data,
                                     const TLoggerHeader& LoggerHeader) {
    Data.clear();
    TFlagGuard reading(FReadingNotepad);
    if (FFraming.Generation == 2) {
        int sector = NotepadSector;
        if (sector <= 0) sector = DecodedLoggerHeader(LoggerHeader).CurrentSector;
        const int result = SetSector(sector);
        if (result != crOK) return result;
    }
    std::vector<TLoggerNotepad> pads;
    for (int n = First; n < First + Count; ++n) {
        // The notepad follows the data memory: byte 31 is the memory size in pages
        // minus one, taken as a byte, so 255 puts the notepad at address 0.
        const int address = ((LoggerHeader[31] + 1) % 256) * 256 + n * NotepadSize;
        TBytes data;
        const int result = ReadMemory(address, address + NotepadSize, data);
        if (result != crOK) return result;
        FObserver->OnDataRead(data);
        pads.push_back(std::move(data));
    }
    Data = std::move(pads);
    return crOK;
}

int TLoggerHWInterface::WriteNotepad(const TLoggerNotepad& Data) { return WriteNotepad(0, Data); }

int TLoggerHWInterface::WriteNotepad(int NotepadNumber, const TLoggerNotepad& Data) {
    if (Data.size() < size_t(NotepadSize) || NotepadNumber < 0 || NotepadNumber > 6)
        return crInvalidAddress;
    for (int b = 0; b < 32; ++b) {
        uint8_t command = cmdWriteLowerNotepad;
        uint8_t blockByte = uint8_t(b + 32 * NotepadNumber);
        if (NotepadNumber == 0 && b >= 16) {
            command = cmdWriteUpperNotepad;
            blockByte = uint8_t(b - 16);
        }
        TBytes parameters = {blockByte};
        parameters.insert(parameters.end(), Data.begin() + 16 * b, Data.begin() + 16 * b + 16);
        const int result = SendAcknowledged(MakeFrame(command, parameters));
        if (result != crOK) return result;
        FObserver->OnDataWrite(TBytes(parameters.begin() + 1, parameters.end()));
        FProgress.SetProgressAsPercent(std::nearbyint((b + 1) * 100.0 / 32));
    }
    return crOK;
}

// ---- administrator notepad -----------------------------------------------------------------
//
// A text of single-byte characters ended by 0xFF in its own 64 KB area. The log is
// kept from the top of the area downwards (character 1 at 65535). Block sizes are
// AdminNotepadReadBlockSize / AdminNotepadWriteBlockSize (64 by default: a read
// reply of 67 bytes and a write frame of 70 bytes, the size of a memory read).
//
// When the text fills its last block exactly, one more block of 0xFF is written so
// that the text is always ended and a later read does not run into older text.

int TLoggerHWInterface::ClearAdminNotepad() {
    return SendAcknowledged(MakeFrame(cmdClearAdminNotepad, {0x01}));
}

static int AdminBlockCount(size_t length, int blockSize) {
    return static_cast<int>(length / size_t(blockSize)) + 1;
}

int TLoggerHWInterface::WriteAdminNotepad(const std::string& text) {
    const int B = AdminNotepadWriteBlockSize;
    if (B <= 0 || B > AddressSpace) return crInvalidAddress;
    const int blocks = AdminBlockCount(text.size(), B);
    if (int64_t(blocks) * B > AddressSpace) return crInvalidAddress;
    for (int i = 0; i < blocks; ++i) {
        const int start = i * B;
        TBytes parameters = AddressBytes(start, start + B);
        for (int a = start; a < start + B; ++a)
            parameters.push_back(size_t(a) < text.size() ? uint8_t(text[a]) : 0xFF);
        const int result = SendAcknowledged(MakeFrame(cmdWriteAdminNotepad, parameters));
        if (result != crOK) return result;
        FProgress.SetProgressAsPercent(text.empty() ? 100.0 : 100.0 * start / text.size());
    }
    return crOK;
}

int TLoggerHWInterface::WriteAdminNotepadLog(const std::string& text) {
    const int B = AdminNotepadWriteBlockSize;
    if (B <= 0 || B > AddressSpace) return crInvalidAddress;
    const int blocks = AdminBlockCount(text.size(), B);
    if (int64_t(blocks) * B > AddressSpace) return crInvalidAddress;
    for (int i = 0; i < blocks; ++i) {
        const int start = AddressSpace - (i + 1) * B;
        TBytes parameters = AddressBytes(start, start + B);
        for (int a = start; a < start + B; ++a) {
            const size_t index = size_t(AddressSpace - 1 - a);
            parameters.push_back(index < text.size() ? uint8_t(text[index]) : 0xFF);
        }
        const int result = SendAcknowledged(MakeFrame(cmdWriteAdminNotepad, parameters));
        if (result != crOK) return result;
        FProgress.SetProgressAsPercent(text.empty() ? 100.0
                                                    : 100.0 * (i * B) / text.size());
    }
    return crOK;
}

int TLoggerHWInterface::ReadAdminNotepad(std::string& text) {
    text.clear();
    const int B = AdminNotepadReadBlockSize;
    if (B <= 0 || B > AddressSpace) return crInvalidAddress;
    for (int start = 0; start < AddressSpace; start += B) {
        const int stop = std::min(start + B, AddressSpace);
        TBytes data;
        std::string error;
        const int result = ReadAddressedBlock(cmdReadAdminNotepad, start, stop, data, error);
        if (result != crOK) return result;
        FProgress.SetProgressAsPercent(100.0 * start / AddressSpace);
        for (uint8_t c : data) {
            if (c == 0xFF) return crOK;
            text += char(c);
        }
    }
    return crOK;
}

int TLoggerHWInterface::ReadAdminNotepadLog(std::string& text) {
    text.clear();
    const int B = AdminNotepadReadBlockSize;
    if (B <= 0 || B > AddressSpace) return crInvalidAddress;
    for (int start = AddressSpace - B; start >= 0; start -= B) {
        TBytes data;
        std::string error;
        const int result = ReadAddressedBlock(cmdReadAdminNotepad, start, start + B, data, error);
        if (result != crOK) return result;
        FProgress.SetProgressAsPercent(100.0 * (AddressSpace - start) / AddressSpace);
        std::reverse(data.begin(), data.end());
        for (uint8_t c : data) {
            if (c == 0xFF) return crOK;
            text += char(c);
        }
    }
    return crOK;
}
