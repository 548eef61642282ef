#include "processing/RawFileReader.h"

#include <algorithm>

#include "util/ConvertError.h"
#include "util/FileUtils.h"

const char* const EmptyRawFileMessage = "The raw file is empty.";

namespace {

// Calls `onLine` for each line of `text`: breaks are CR LF, LF or a lone CR, and a
// final break adds no empty line.
template <typename F>
void ForEachLine(std::string_view text, F&& onLine) {
    size_t start = 0;
    const size_t size = text.size();
    while (start < size) {
        size_t pos = start;
        while (pos < size && text[pos] != '\r' && text[pos] != '\n') ++pos;
        onLine(text.substr(start, pos - start));
        if (pos < size) {
            if (text[pos] == '\r' && pos + 1 < size && text[pos + 1] == '\n') ++pos;
            ++pos;
        }
        start = pos;
    }
}

// Appends the bytes of one data line; an unpaired line adds a message instead.
void AppendLine(std::string_view line, TBytes& scratch, TRawFileData& result) {
    scratch.clear();
    if (!HexToBin(line, scratch)) {
        std::string message;
        // Throws EConvertError for a character that is not a hex digit.
        if (!DecodeHexStr(line, scratch, &message)) {
            result.Messages.push_back(message.empty() ? UnpairedHexMessage : message);
            return;
        }
    }
    result.DataStream.insert(result.DataStream.end(), scratch.begin(), scratch.end());
}

}  // namespace

int RawHeaderLineToHeader(std::string_view line, TLoggerHeader& header, std::string* message) {
    header.fill(0);
    TBytes bytes;
    if (!DecodeHexStr(line, bytes, message)) return 0;
    const size_t limit = line.size() > 160 ? 160 : 80;
    const size_t count = std::min(limit, bytes.size());
    std::copy_n(bytes.begin(), count, header.begin());
    return int(count);
}

void ReadRawText(std::string_view rawText, TRawFileData& result) {
    TRawFileData read;
    bool headerSeen = false;
    TBytes scratch;
    read.DataStream.reserve(rawText.size() / 2);
    ForEachLine(rawText, [&](std::string_view line) {
        if (!headerSeen) {
            headerSeen = true;
            std::string message;
            read.HeaderBytesRead = RawHeaderLineToHeader(line, read.Header, &message);
            if (!message.empty()) read.Messages.push_back(message);
            return;
        }
        AppendLine(line, scratch, read);
    });
    if (!headerSeen) throw EConvertError(EmptyRawFileMessage);
    OrmDecodeLoggerHeader(read.Header, read.DecodedHeader);
    result = std::move(read);
}

TRawFileData ReadRawText(std::string_view rawText) {
    TRawFileData result;
    ReadRawText(rawText, result);
    return result;
}

TRawFileData ReadRawFile(const std::filesystem::path& fileName) {
    return ReadRawText(ReadFileText(fileName));
}
