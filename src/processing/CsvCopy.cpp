#include "processing/CsvCopy.h"

#include <exception>

#include "processing/CsvConversion.h"
#include "util/StringUtils.h"

bool TCsvCopy::HeadText(const std::vector<std::string>& prnHead, std::string& text) const {
    // The whole-text conversion counts lines: a header line holding a line break
    // would move every line after it.
    if (prnHead.size() != 9) return false;
    for (const std::string& line : prnHead)
        if (line.find_first_of("\r\n") != std::string::npos) return false;
    try {
        std::vector<std::string> head = prnHead;
        FWriter.ConvertHeader(head);
        text = JoinLines(head);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TCsvCopy::Begin(const std::vector<std::string>& prnHead) {
    FBody.clear();
    FBodyHead = 0;
    FLastLineStart = 0;
    FFailed = prnHead.size() != 9;
    if (FFailed) return;
    FWriter.UseHeader(prnHead);
    // The header as it stands now; the last-recording line is put right at the end.
    std::string head;
    if (HeadText(prnHead, head)) {
        FBody = std::move(head);
        FBodyHead = FBody.size();
    }
}

void TCsvCopy::AddLine(std::string_view prnLine) {
    if (FFailed) return;
    FLastLineStart = FBody.size();
    try {
        FWriter.AppendDataLine(prnLine, FBody);
        FBody.append("\r\n");
    } catch (const std::exception&) {
        FFailed = true;
    }
}

void TCsvCopy::AddRecordLine(std::string_view prnLine, int64_t day, int second,
                             std::initializer_list<std::string_view> cells) {
    if (FFailed) return;
    FLastLineStart = FBody.size();
    try {
        if (!FWriter.AppendDateTime(day, second, FBody)) {
            AddLine(prnLine);
            return;
        }
        size_t length = 0;
        for (std::string_view piece : cells) {
            FBody.append(piece);
            length += piece.size();
        }
        // A line without value cells ends with the comma after the time.
        FBody.append(length == 0 ? ",\r\n" : "\r\n");
    } catch (const std::exception&) {
        FFailed = true;
    }
}

void TCsvCopy::RemoveLast() {
    if (!FFailed) FBody.resize(FLastLineStart);
}

void TCsvCopy::Clear() {
    FBody.clear();
    FBodyHead = 0;
    FLastLineStart = 0;
    FFailed = false;
}

bool TCsvCopy::TakeText(const std::vector<std::string>& prnHead, std::string& text) {
    std::string head;
    if (FFailed || !HeadText(prnHead, head)) {
        Clear();
        return false;
    }
    // The header is already in front of the lines: long texts are not copied.
    if (head.size() == FBodyHead)
        std::copy(head.begin(), head.end(), FBody.begin());
    else
        FBody.replace(0, FBodyHead, head);
    text = std::move(FBody);
    Clear();
    return true;
}
