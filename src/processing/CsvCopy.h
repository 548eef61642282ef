#pragma once
// The CSV copy of a PRN text, made line by line while the processor writes the PRN
// lines, so that the finished PRN text never has to be read back: record lines from
// the same values as their PRN lines, other lines from their text. The copy gives
// up (and the caller converts the finished PRN text instead) when a line cannot
// be converted or the header has line breaks inside its lines.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "util/LargeBuffer.h"

class TCsvLineWriter;

class TCsvCopy {
public:
    explicit TCsvCopy(TCsvLineWriter& writer) : FWriter(writer) {}

    // Starts the copy once the PRN header lines 0-8 are written.
    void Begin(const std::vector<std::string>& prnHead);
    void AddLine(std::string_view prnLine);
    // Adds the CSV line of a record line the processor made from `day` and `second`
    // (see TCsvLineWriter::AppendDateTime) and value cells it has already put in
    // their CSV form: `cells` are pieces of ",cell,cell..." text. A date the
    // writer cannot take from the values sends `prnLine` the AddLine way.
    void AddRecordLine(std::string_view prnLine, int64_t day, int second,
                       std::initializer_list<std::string_view> cells);
    // Gives up the copy (a value cell the CSV cannot take).
    void Fail() { FFailed = true; }
    const TCsvLineWriter& Writer() const { return FWriter; }
    // Removes the last line added (the caller knows there is one).
    void RemoveLast();
    void Clear();
    void Reserve(size_t bytes) { ReserveLarge(FBody, bytes); }
    bool Failed() const { return FFailed; }
    // The CSV text with the header converted from the final PRN header lines, lines
    // ended CR LF; false, leaving `text` alone, when the copy gave up. Leaves the
    // copy empty.
    bool TakeText(const std::vector<std::string>& prnHead, std::string& text);

private:
    TCsvLineWriter& FWriter;
    std::string FBody;
    size_t FBodyHead = 0;  // length of the header text at the start of FBody
    size_t FLastLineStart = 0;
    bool FFailed = false;

    bool HeadText(const std::vector<std::string>& prnHead, std::string& text) const;
};
