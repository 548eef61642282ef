#pragma once
// One run over the recorded data of a RAW file: markers, time stamps and records
// become the data lines of the PRN, MIN, MAX and AVG lists. The processor runs it
// once, and again with earlier years when the last record lies after the date the
// year came from.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "processing/CsvCopy.h"
#include "util/DateTimeUtils.h"
#include "util/HexUtils.h"
#include "util/LargeBuffer.h"

struct TDecodedLoggerHeader;
class TOrmSensorFormat;
class TOrmSensor;
class TUnits;

// The lines of one output file: header lines 0-8, then the data lines kept as one
// text (each line ended by CR LF), which is what long recordings need. Once the
// header is written, BeginBody puts it in front of the text; a header line that
// changes later (the last recording) is put right when the text is taken. With a
// CSV copy attached, every data line is also written into the copy as it is added.
struct TLineList {
    std::vector<std::string> Head;
    std::string Body;
    size_t BodyHead = 0;  // length of the header text at the start of Body
    size_t LastLineStart = std::string::npos;
    TCsvCopy* Copy = nullptr;

    void BeginBody();
    void Add(std::string_view line) {
        LastLineStart = Body.size();
        Body.append(line);
        EndLine();
    }
    // Appends the pieces of a line, then the line end.
    template <typename... T>
    void AddPieces(const T&... pieces) {
        LastLineStart = Body.size();
        (Body.append(pieces), ...);
        EndLine();
    }
    void Reserve(size_t bytes) {
        ReserveLarge(Body, bytes);
        if (Copy) Copy->Reserve(bytes);
    }
    bool HasData() const { return Body.size() > BodyHead; }
    // Removes the last data line (the caller knows there is one).
    void RemoveLast() {
        Body.resize(LastLineStart);
        LastLineStart = std::string::npos;
        if (Copy) Copy->RemoveLast();
    }
    void Clear() {
        Head.clear();
        Body.clear();
        BodyHead = 0;
        LastLineStart = std::string::npos;
        if (Copy) Copy->Clear();
    }
    // Appends the pieces of a line, then the line end, leaving the CSV copy to the
    // caller (see TCsvCopy::AddRecordLine).
    template <typename... T>
    void AddPiecesWithoutCopy(const T&... pieces) {
        LastLineStart = Body.size();
        (Body.append(pieces), ...);
        Body.append("\r\n");
    }
    // The last line added, without its line end.
    std::string_view LastLine() const {
        return std::string_view(Body).substr(LastLineStart, Body.size() - LastLineStart - 2);
    }
    // The whole text, lines ended by CR LF. Leaves the list empty.
    std::string TakeText();

private:
    void EndLine() {
        if (Copy) Copy->AddLine(std::string_view(Body).substr(LastLineStart));
        Body.append("\r\n");
    }
};

struct TDataPassLists {
    TLineList Prn, Min, Max, Avg;
};

struct TDataPassSettings {
    std::string NotForGraphingValue;  // "NotGraph" sensors and placeholders
    bool TotalStrobeDaily = false;
    bool SkipFirstLineIfMUX = false;
    bool RunningAsScanner = false;
};

// What a value cell of a PRN line holds, which tells whether its CSV cell is the
// same text: a value with four decimals ("-12345.6789", no leading zero, never a
// negative zero) always is; the not-for-graphing text is when the CSV takes it as
// such; any other text is converted.
enum class TCellText { FourDecimals, NotForGraphing, Other };

// Writes the cells of analog readings: the engineering value of the reading's
// volts by the column's sensor, or the not-for-graphing text.
class TAnalogTextCache {
public:
    TAnalogTextCache(const TUnits& units, const std::string& notForGraphingValue);
    ~TAnalogTextCache();
    // Appends the cell of the reading (`high`, `low` the bytes; `low` unused in
    // single precision): a comma and the value text padded to 10 characters.
    TCellText AppendCell(std::string& out, const TOrmSensor& sensor, bool notGraph,
                         bool fiveVolt, bool doublePrecision, uint8_t high, uint8_t low);

private:
    const TUnits& FUnits;
    std::string FNotForGraphing;
    std::string FNotGraphCell;
};

// The volts of a reading, with the limits the processor applies.
double AnalogVolts(bool doublePrecision, bool fiveVolt, uint8_t high, uint8_t low);

// The sensor of analog column c in the bank with offset 0 or 8; channels beyond
// the format's 25 get a blank sensor (slot 0).
const TOrmSensor& ChannelSensor(const TOrmSensorFormat& format, int index, int& slot);

// Runs the data pass with the year of `referenceDate`, appending to `lists`.
// True on success, with `endDate` the time of the last record; false with
// `errorString` set or extended when a date or time could not be made.
bool RunRawDataPass(const TDecodedLoggerHeader& header, const TBytes& data,
                    const TOrmSensorFormat& format, const TDataPassSettings& settings,
                    TAnalogTextCache& cache, TDateTime referenceDate, TDataPassLists& lists,
                    TDateTime& endDate, std::string& errorString);
