/*
 * Turns the text of a RAW file into header and recorded bytes. The first line fills the header,
 * each later line is appended to the data stream, and the header is decoded once the walk over the
 * lines is done.
 */
#include "processing/RawFileReader.h"

#include "util/ConvertError.h"
#include "util/FileUtils.h"

const char* const EmptyRawFileMessage = "The raw file is empty.";

void ReadRawText(std::string_view rawText, TRawFileData& result) {
    // Everything is gathered in a local value and moved out at the end, so a throw on the way
    // leaves the caller's result as it was.
    TRawFileData read;
    bool headerSeen = false;
    // Two hex digits make one byte, so half the text length is enough room for the stream.
    read.DataStream.reserve(rawText.size() / 2);
    ForEachRawTextLine(rawText, [&](std::string_view line) {
        if (!headerSeen) {
            headerSeen = true;
            const TRawHeaderLine header = ReadRawHeaderLine(line);
            // A stray character ends the reading; an unpaired line is told and
            // leaves the header zero; any other length gives the bytes it holds.
            if (header.Status == TRawHeaderLineStatus::NotHex) throw EConvertError(header.Reason);
            read.Header = header.Header;
            read.HeaderBytesRead = header.BytesRead;
            if (header.Status == TRawHeaderLineStatus::Unpaired) read.Messages.push_back(header.Reason);
            return;
        }
        std::string message;
        if (!AppendRawDataLine(line, read.DataStream, &message)) read.Messages.push_back(message);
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
