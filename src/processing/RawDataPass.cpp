#include "processing/RawDataPass.h"

#include <cmath>
#include <cstring>

#include "logger/records/LoggerHeader.h"
#include "processing/CsvConversion.h"
#include "processing/RawDataLayout.h"
#include "sensors/SensorFormat.h"
#include "sensors/SensorsUnit.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

// ---------------------------------------------------------------------------
// Analog value texts

void TLineList::BeginBody() {
    Body = JoinLines(Head);
    BodyHead = Body.size();
    LastLineStart = std::string::npos;
    if (Copy) Copy->Begin(Head);
}

std::string TLineList::TakeText() {
    // The header is already in front of the data: long texts are not copied.
    std::string head = JoinLines(Head);
    if (head.size() == BodyHead)
        std::copy(head.begin(), head.end(), Body.begin());
    else
        Body.replace(0, BodyHead, head);
    std::string text = std::move(Body);
    Head.clear();
    Body.clear();
    BodyHead = 0;
    LastLineStart = std::string::npos;
    return text;
}

TAnalogTextCache::TAnalogTextCache(const TUnits& units, const std::string& notForGraphingValue)
    : FUnits(units), FNotForGraphing(notForGraphingValue),
      FNotGraphCell("," + PadLeft(notForGraphingValue, 10)) {}

TAnalogTextCache::~TAnalogTextCache() = default;

double AnalogVolts(bool doublePrecision, bool fiveVolt, uint8_t high, uint8_t low) {
    const double fullScale = fiveVolt ? 5.0 : 2.5;
    if (doublePrecision) {
        double volts = (high * 256.0 + low * 2.0) / 32767.0 * fullScale;
        if (volts <= 0.00001) volts = 0.00001;
        if (fiveVolt && volts >= 5.0) volts = 4.9999;
        if (!fiveVolt && volts >= 2.5) volts = 2.4999;
        return volts;
    }
    double volts = high / 127.0 * fullScale;
    if (volts == 0) volts = 0.00001;
    return volts;
}

namespace {

// Appends "," and the value with four decimals, padded to 10 characters, when the
// value is small enough to be written straight from its scaled integer; false
// otherwise (and for values within a hair of a rounding tie), leaving `out` as it
// was. The text is the one FloatToStrFixed(value, 10, 4) gives: below 1e5 the ten
// significant digits reach past the fourth decimal, so the value is simply
// rounded to four decimals.
bool AppendFixed4(std::string& out, double value) {
    if (!(value > -1e5 && value < 1e5)) return false;
    const double scaled = value * 10000.0;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) < 1e-6) return false;
    int64_t units = int64_t(whole) + (fraction > 0.5 ? 1 : 0);
    const bool negative = units < 0;
    if (negative) units = -units;
    // Written from the right, two digits at a time, into blanks: right-aligned in
    // a cell of at least 10 characters after the comma.
    static constexpr char Pairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char buf[24];
    std::memset(buf, ' ', sizeof buf);
    char* const end = buf + sizeof buf;
    uint64_t integer = uint64_t(units) / 10000;
    const uint32_t decimals = uint32_t(uint64_t(units) % 10000);
    char* p = end - 4;
    std::memcpy(p, Pairs + 2 * (decimals / 100), 2);
    std::memcpy(p + 2, Pairs + 2 * (decimals % 100), 2);
    *--p = '.';
    while (integer >= 100) {
        p -= 2;
        std::memcpy(p, Pairs + 2 * (integer % 100), 2);
        integer /= 100;
    }
    if (integer >= 10) {
        p -= 2;
        std::memcpy(p, Pairs + 2 * integer, 2);
    } else {
        *--p = char('0' + integer);
    }
    if (negative) *--p = '-';
    if (end - p < 10) p = end - 10;
    *--p = ',';
    out.append(p, size_t(end - p));
    return true;
}

}  // namespace

TCellText TAnalogTextCache::AppendCell(std::string& out, const TOrmSensor& sensor,
                                       bool notGraph, bool fiveVolt, bool doublePrecision,
                                       uint8_t high, uint8_t low) {
    if (!notGraph) {
        double value = sensor.Value(FUnits, AnalogVolts(doublePrecision, fiveVolt, high, low));
        if (AppendFixed4(out, value)) return TCellText::FourDecimals;
        out += ',';
        // A reading that is not a number cannot be charted or read back.
        if (std::isfinite(value)) {
            AppendFloatToStrFixed(out, value, 10, 4, 10);
            return TCellText::Other;
        }
        out += PadLeft(FNotForGraphing, 10);
        return TCellText::NotForGraphing;
    }
    out += FNotGraphCell;
    return TCellText::NotForGraphing;
}

const TOrmSensor& ChannelSensor(const TOrmSensorFormat& format, int index, int& slot) {
    static const TOrmSensor blank;
    if (index >= 1 && index <= 25 && size_t(index) < format.Channel.size()) {
        slot = index;
        return format.Channel[size_t(index)];
    }
    slot = 0;
    return blank;
}

// ---------------------------------------------------------------------------
// The data pass

namespace {

constexpr const char* DateErrorText =
    "There was an error calculating the date in the raw file. This is usually caused by a "
    "hardware problem or power interruption to the datalogger.  The following date was Stored "
    "in the raw file: Year = ";
constexpr const char* TimeErrorText =
    "There was an error calculating the time in the raw file. This is usually caused by a "
    "hardware problem or power interruption to the datalogger.  The following time was stored "
    "in the raw file: Year = ";
constexpr const char* PowerInterruption = "POWER INTERRUPTION";

bool IsStampByte(uint8_t b) { return IsTimeStampByte(b); }
// A time-stamp byte's value; data bytes wrap around as the logger's byte sums do.
int StampValue(uint8_t b) { return (b - 128) & 0xFF; }
int YearOfYearByte(int y) { return YearFromMarker(y); }

// "mm/dd/yy","hh:mm:ss" of a date-time given in whole milliseconds. The date text
// is kept for the next line, which is mostly of the same day.
class TDateTimeItems {
public:
    const std::string& Text(int64_t msTotal) {
        int64_t days = msTotal / 86400000;
        int64_t ms = msTotal % 86400000;
        if (ms < 0) {
            ms += 86400000;
            --days;
        }
        if (!FHasDay || days != FDay) {
            FDay = days;
            FHasDay = true;
            FText = "\"" + DateToMDY(double(days)) + "\",\"";
            FDateLength = FText.size();
        }
        FText.resize(FDateLength);
        const int s = int(ms / 1000);
        AppendTwoDigits(s / 3600);
        FText += ':';
        AppendTwoDigits(s / 60 % 60);
        FText += ':';
        AppendTwoDigits(s % 60);
        FText += '"';
        return FText;
    }

private:
    std::string FText;
    size_t FDateLength = 0;
    int64_t FDay = 0;
    bool FHasDay = false;

    // 0 to 99 (an hour of a day, a minute or a second).
    void AppendTwoDigits(int v) {
        FText += char('0' + v / 10);
        FText += char('0' + v % 10);
    }
};

std::string DateTimeItems(int64_t msTotal) { return TDateTimeItems().Text(msTotal); }

int64_t WholeMilliseconds(TDateTime dt) { return std::llround(dt * MSecsPerDay); }

class TDataPass {
public:
    TDataPass(const TDecodedLoggerHeader& header, const TBytes& data, const TOrmSensorFormat& format,
              const TDataPassSettings& settings, TAnalogTextCache& cache, TDataPassLists& lists,
              std::string& errorString)
        : H(header), FFormat(format), FSettings(settings), FCache(cache), FLists(lists),
          FError(errorString), FSource(data) {}

    bool Run(TDateTime referenceDate, TDateTime& endDate);

private:
    const TDecodedLoggerHeader& H;
    const TOrmSensorFormat& FFormat;
    const TDataPassSettings& FSettings;
    TAnalogTextCache& FCache;
    TDataPassLists& FLists;
    std::string& FError;

    // The data stream; reading past its end gives 0xFF, as erased memory does.
    const TBytes& FSource;
    TBytes FPadded;
    const uint8_t* FData = nullptr;
    size_t FSize = 0;
    size_t FPos = 0;
    uint8_t Read() {
        uint8_t b = FPos < FSize ? FData[FPos] : 0xFF;
        ++FPos;
        return b;
    }
    uint8_t Peek(size_t ahead) const {
        size_t p = FPos + ahead;
        return p < FSize ? FData[p] : 0xFF;
    }
    void Back(size_t n = 1) { FPos = n > FPos ? 0 : FPos - n; }
    size_t Left() const { return FPos < FSize ? FSize - FPos : 0; }

    // The pass's date and time variables, reported when a date or time fails.
    int FYear = 0, FMonth = 0, FDay = 0, FHour = 0, FMin = 0, FSec = 0;
    int FOldYear = 0, FOldMonth = 0;
    int FDateCall = 0, FTimeCall = 0;
    TDateTime FCurrent = 0, FRate = 0;

    bool FTimed = false, FException = false, FNoExceptionSource = false;
    bool FFortyEight = false, FMUXLoop = false;
    bool FFirstExceptionLoop = false, FIsMidnight = false, FEnd = false;
    int FStoreFile = 0;
    int FMarkers = 5;
    size_t FRecordSize = 0;
    int FTotalChannels = 8;

    double FStrobeMultiplier = 0;
    bool FFirstStrobe = true;
    double FPrevX = 0, FBase = 0, FTotal = 0;

    std::string FDateTimeText, FBank1, FBank2, FMidnight;
    TDateTimeItems FDateTimeItems;
    // The day and second of FDateTimeText.
    int64_t FLineDay = 0;
    int FLineSecond = 0;
    bool FHasLineTime = false;

    // The CSV copy written from the values (null when the copy reads the PRN lines
    // back, or gave up). Each bank's CSV cells are its PRN cells, except those
    // converted: `Text` holds the bank's CSV cells up to PRN position `Copied`.
    TCsvCopy* FCsv = nullptr;
    bool FCsvTakesNotForGraphing = false;
    struct TCsvCells {
        std::string Text;
        size_t Copied = 0;
    };
    TCsvCells FCsvCells[2];
    void CsvCell(const std::string& bank, size_t start, TCellText kind);

    // The active analog channels of each bank, worked out once.
    struct TAnalogColumn {
        const TOrmSensor* Sensor;
        int Slot;
        bool FiveVolt;
        bool NotGraph;
    };
    std::vector<TAnalogColumn> FColumns[2];

    std::string Variables() const;
    void DateError();
    void TimeError();
    bool MakeDate(int year, int month, int day, TDateTime& result);
    bool MakeTime(int hour, int min, int sec, TDateTime& result);
    // 29 February of a year not divisible by 4 becomes 28 February.
    bool CorrectLeapDay() {
        if (FMonth == 2 && FDay == 29 && FYear % 4 != 0) {
            FDay = 28;
            return true;
        }
        return false;
    }

    bool ReadStartMarker();
    void CountFirstDayAndPad();
    bool ReadRecord(int bankStep);
    bool MarkerLoop(bool& endMark);
    bool ExceptionStamp();
    void MakeDateTimeText();
    void ReadFields(bool onFirstBank);
    void StoreLine();
    // "," and a count with two decimals in a cell of 10; a multiplier that makes it
    // no number gives the not-for-graphing text.
    void AppendStrobeCell(std::string& text, double x) const {
        text += ',';
        if (std::isfinite(x))
            AppendFloatToStrFixed(text, x, 15, 2, 10);
        else
            text += PadLeft(FSettings.NotForGraphingValue, 10);
    }
};

// The not-for-graphing text is one item of a PRN line's comma text, which the CSV
// cells written from the values rely on.
bool IsOneItem(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ',') return false;
    return true;
}

void TDataPass::CsvCell(const std::string& bank, size_t start, TCellText kind) {
    if (!FCsv || kind == TCellText::FourDecimals ||
        (kind == TCellText::NotForGraphing && FCsvTakesNotForGraphing))
        return;
    TCsvCells& cells = FCsvCells[&bank == &FBank1 ? 0 : 1];
    cells.Text.append(bank, cells.Copied, start - cells.Copied);
    // The cell is a comma, blanks and one item.
    size_t item = start + 1;
    while (item < bank.size() && bank[item] == ' ') ++item;
    cells.Text += ',';
    try {
        FCsv->Writer().AppendCell(std::string_view(bank).substr(item), cells.Text);
    } catch (const std::exception&) {
        // As when the PRN line is read back: the CSV text is made from the finished PRN.
        FCsv->Fail();
        FCsv = nullptr;
    }
    cells.Copied = bank.size();
}

std::string TDataPass::Variables() const {
    return IntToStr(FYear) + "," + "Month = " + IntToStr(FMonth) + "," + "Day = " + IntToStr(FDay) +
           "," + "Hour = " + IntToStr(FHour) + " ," + "Min = " + IntToStr(FMin) + " ," +
           "Sec = " + IntToStr(FSec) + " ";
}

void TDataPass::DateError() {
    if (!FSettings.RunningAsScanner)
        FError = DateErrorText + Variables() + " (EncodeDate Call # " + IntToStr(FDateCall) + ")";
}

void TDataPass::TimeError() {
    if (!FSettings.RunningAsScanner)
        FError = TimeErrorText + Variables() + " (EncodeTime Call # " + IntToStr(FTimeCall) + ")";
}

bool TDataPass::MakeDate(int year, int month, int day, TDateTime& result) {
    if (TryEncodeDate(year, month, day, result)) return true;
    DateError();
    return false;
}

bool TDataPass::MakeTime(int hour, int min, int sec, TDateTime& result) {
    if (TryEncodeTime(hour, min, sec, 0, result)) return true;
    TimeError();
    return false;
}

bool TDataPass::ReadStartMarker() {
    uint8_t bytes[6];
    for (int i = 0; i < FMarkers; ++i) bytes[i] = Read();
    int i = 0;
    if (FMarkers == 6) FYear = YearOfYearByte(StampValue(bytes[i++]));
    FMonth = StampValue(bytes[i++]);
    FDay = StampValue(bytes[i++]);
    FHour = StampValue(bytes[i++]);
    FMin = StampValue(bytes[i++]);
    FSec = StampValue(bytes[i++]);
    if (FMonth < 1 || FMonth > 12 || FDay > 31 || FYear < 1900 || FYear > 8000) {
        FError += "Bad start date";
        return false;
    }
    TDateTime date = 0, time = 0;
    FDateCall = 2;
    if (!MakeDate(FYear, FMonth, FDay, date)) return false;
    if (FHour > 24 || FMin > 59 || FSec > 59) {
        FError += "Bad start time";
        return false;
    }
    FTimeCall = 4;
    if (!MakeTime(FHour, FMin, FSec, time)) return false;
    FCurrent = date + time;
    FOldYear = FYear;
    return true;
}

// Multiplexed recordings hold the two banks' records in pairs. When the first day
// holds an odd number of records the first pair is completed with a zero record
// of the other bank.
void TDataPass::CountFirstDayAndPad() {
    const size_t first = size_t(FMarkers);
    const size_t r = FRecordSize;
    size_t count = 0;
    for (size_t pos = first; pos + r <= FSize; pos += r) {
        bool endOfDay = false;
        for (size_t k = pos; k < pos + r; ++k)
            if (FData[k] == 0xFF) {
                endOfDay = true;
                break;
            }
        if (endOfDay) break;
        ++count;
    }
    if (count % 2 == 1) {
        // count >= 1, so the first record lies wholly inside the data.
        uint8_t lastByte = FData[first + r - 1];
        FPadded.assign(FData, FData + FSize);
        TBytes dummy(r, 0);
        dummy[r - 1] = (lastByte & 1) ? 0 : 1;
        FPadded.insert(FPadded.begin() + std::ptrdiff_t(first + r), dummy.begin(), dummy.end());
        FData = FPadded.data();
        FSize = FPadded.size();
    }
}

bool TDataPass::Run(TDateTime referenceDate, TDateTime& endDate) {
    FData = FSource.data();
    FSize = FSource.size();
    FPos = 0;
    if (FLists.Prn.Copy && !FLists.Prn.Copy->Failed() && IsOneItem(FSettings.NotForGraphingValue)) {
        FCsv = FLists.Prn.Copy;
        FCsvTakesNotForGraphing = FSettings.NotForGraphingValue == FCsv->Writer().NotForGraphing();
    }
    int m = 0, d = 0;
    DecodeDate(referenceDate, FYear, m, d);
    FStrobeMultiplier = FFormat.Strobe.coef[1];

    // Recording rate. Exception recording without any exception source records
    // once a day.
    const int mode = H.RecordingMode;
    FNoExceptionSource = mode == 1 && !H.AnalogExcept && !H.ParallelExcept && !H.StrobeExcept;
    if (FNoExceptionSource) {
        FTimed = true;
        FRate = 1.0;
    } else {
        FTimed = mode == 0;
        FException = mode == 1;
        const TKB16TimeReading& rate = H.SampleRate;
        if (rate.Hour == 24) {
            // Once a day; 24 cannot be encoded as a time of day.
            FRate = 1.0 + (rate.Min * 60 + rate.Sec) / SecsPerDay;
        } else {
            FTimeCall = 0;
            if (!MakeTime(rate.Hour, rate.Min, rate.Sec, FRate)) return false;
        }
    }
    FFortyEight = FNoExceptionSource && H.ParallelsEnabled && H.ReadingsPerWakeup < 2;

    FMarkers = NumberOfDateMarkers(H);
    if (!ReadStartMarker()) return false;

    FRecordSize = size_t(RecordSize(H));
    FTotalChannels = TotalChannels(H);
    for (int bank = 0; bank < 2; ++bank) {
        const int offset = bank * 8;
        for (int c = 1; c <= FTotalChannels; ++c) {
            if (!H.AnalogActive[c]) continue;
            // Double precision reads the range of the channel itself, single
            // precision that of the bank's channel.
            int scaleIndex = H.DoublePrecision ? c : c + offset;
            TAnalogColumn col{};
            col.FiveVolt = scaleIndex <= 25 && H.Analog5VoltScale[scaleIndex];
            col.Sensor = &ChannelSensor(FFormat, c + offset, col.Slot);
            col.NotGraph = col.Sensor->Name.find("NotGraph") != std::string::npos;
            FColumns[bank].push_back(col);
        }
    }
    if (FTimed) FCurrent -= FRate;

    if (H.ReadingsPerWakeup >= 2 && FRecordSize > 0) {
        FMUXLoop = true;
        CountFirstDayAndPad();
        FRecordSize *= 2;
    }
    if (FFortyEight) FMUXLoop = true;
    if (FException) FFirstExceptionLoop = true;

    // Room for the PRN text: a line a record, the date and time and at most 11
    // characters for each byte of the record.
    if (FRecordSize > 0) FLists.Prn.Reserve(4096 + FSize / FRecordSize * (24 + 11 * FRecordSize));

    const int bankSteps = FMUXLoop && !FFortyEight ? 2 : 1;
    while (!FEnd && FPos < FSize) {
        const size_t roundStart = FPos;
        FBank1.clear();
        FBank2.clear();
        for (TCsvCells& cells : FCsvCells) {
            cells.Text.clear();
            cells.Copied = 0;
        }
        for (int k = 1; k <= bankSteps && !FEnd; ++k)
            if (!ReadRecord(k)) return false;
        StoreLine();
        if (Left() < FRecordSize) FEnd = true;
        FIsMidnight = false;
        // A round that consumed nothing (a recording without inputs) would repeat.
        if (FPos == roundStart) FEnd = true;
    }

    endDate = FCurrent;
    if (FLists.Prn.Head.size() > 5)
        FLists.Prn.Head[5] = "\"LAST RECORDING:\"," + DateTimeItems(WholeMilliseconds(FCurrent));
    // The last line is the one made when the end mark was met (or, when the data
    // simply ran out, the last record's); the header lines always stay.
    if (FLists.Prn.HasData()) FLists.Prn.RemoveLast();
    return true;
}

// Markers before a record: day changes, summaries, spare markers and power
// interruptions. False when a date or time fails.
bool TDataPass::MarkerLoop(bool& endMark) {
    endMark = false;
    for (;;) {
        uint8_t x = Read();
        if (x == 0xFF) {
            if (Read() == 0xFF) {
                endMark = true;
                return true;
            }
            Back();
            // Day marker: month and day of the new day, at midnight.
            FIsMidnight = true;
            FOldMonth = FMonth;
            FYear = FOldYear;
            FMonth = StampValue(Read());
            FDay = StampValue(Read());
            if (FMonth < FOldMonth) ++FYear;
            FOldYear = FYear;
            FDateCall = CorrectLeapDay() ? 3 : 4;
            if (!MakeDate(FYear, FMonth, FDay, FCurrent)) return false;
            if (FTimed) FCurrent -= FRate;
            if (FException) FFirstExceptionLoop = true;
            continue;
        }
        if (x >= 0xF0 && x <= 0xF2) {
            // Summary marker: the next record is a minimum, maximum or average.
            FStoreFile = x - 0xEF;
            int m = 0, d = 0;
            DecodeDate(FCurrent, FYear, m, d);
            FMonth = StampValue(Read());
            FDay = StampValue(Read());
            FHour = StampValue(Read());
            FMin = StampValue(Read());
            FSec = StampValue(Read());
            bool corrected = CorrectLeapDay();
            static const int dateCalls[3][2] = {{6, 5}, {8, 7}, {10, 9}};
            FDateCall = dateCalls[FStoreFile - 1][corrected ? 1 : 0];
            if (FStoreFile == 1) FTimeCall = 5;
            if (FStoreFile == 2) FTimeCall = 6;
            TDateTime date = 0, time = 0;
            if (!MakeDate(FYear, FMonth, FDay, date)) return false;
            if (FHour <= 24 && FMin <= 59 && FSec <= 59) {
                if (FStoreFile == 3) FTimeCall = 10;
                if (!MakeTime(FHour, FMin, FSec, time)) return false;
            }
            FCurrent = date + time;
            if (FTimed) FCurrent -= FRate;
            FFirstExceptionLoop = true;
            continue;
        }
        if (x >= 0xF3) continue;  // spare markers
        if (x >= 0x80) {
            // A power-interruption stamp of six (with year) or five time-stamp bytes,
            // or the exception stamp of the record that follows.
            const size_t after = FPos;
            Back();
            uint8_t b[6];
            for (uint8_t& v : b) v = Read();
            bool firstFive = true;
            for (int i = 0; i < 5; ++i) firstFive = firstFive && IsStampByte(b[i]);
            if (firstFive) {
                int i = 0;
                if (IsStampByte(b[5])) {
                    FYear = YearOfYearByte(StampValue(b[i++]));
                    FDateCall = 99;
                } else {
                    FDateCall = 100;
                    Back();
                }
                FMonth = StampValue(b[i++]);
                FDay = StampValue(b[i++]);
                FHour = StampValue(b[i++]);
                FMin = StampValue(b[i++]);
                FSec = StampValue(b[i++]);
                TDateTime date = 0, time = 0;
                if (!MakeDate(FYear, FMonth, FDay, date)) return false;
                if (!MakeTime(FHour, FMin, FSec, time)) return false;
                FCurrent = date + time;
                FOldYear = FYear;
                if (FTimed) FCurrent -= FRate;
                FLists.Prn.Add(PowerInterruption);
                return true;
            }
            FPos = after;
            return true;
        }
        Back();
        return true;
    }
}

// The one-, two- or three-byte stamp of an exception record (what changed since
// the previous record), or a full five-byte stamp after a power interruption.
bool TDataPass::ExceptionStamp() {
    Back();
    uint8_t b[5];
    for (uint8_t& v : b) v = Read();
    bool full = true;
    for (uint8_t v : b) full = full && IsStampByte(v);
    if (full) {
        FMonth = StampValue(b[0]);
        FDay = StampValue(b[1]);
        FHour = StampValue(b[2]);
        FMin = StampValue(b[3]);
        FSec = StampValue(b[4]);
        FDateCall = 1000;
        TDateTime date = 0, time = 0;
        if (!MakeDate(FYear, FMonth, FDay, date)) return false;
        if (!MakeTime(FHour, FMin, FSec, time)) return false;
        FCurrent = date + time;
        FLists.Prn.Add(PowerInterruption);
        return true;
    }
    Back(2);
    if (b[2] < 0x80) Back();
    if (b[2] >= 0x80 && b[1] < 0x80) Back();
    if (b[1] < 0x80) Back();
    if (b[1] >= 0x80 && b[2] >= 0x80) {
        FHour = StampValue(b[0]);
        FMin = StampValue(b[1]);
        FSec = StampValue(b[2]);
        FTimeCall = 7;
    } else if (b[1] >= 0x80) {
        FMin = StampValue(b[0]);
        FSec = StampValue(b[1]);
        FTimeCall = 8;
    } else {
        FSec = StampValue(b[0]);
        FTimeCall = 9;
    }
    if (FHour > 24 || FMin > 59 || FSec > 59) return true;
    TDateTime time = 0;
    if (!MakeTime(FHour, FMin, FSec, time)) return false;
    FCurrent = std::floor(FCurrent) + time;
    return true;
}

// Times that drift a few milliseconds off the second (sums of sample rates) are
// put back on it before they are written.
void TDataPass::MakeDateTimeText() {
    int64_t ms = WholeMilliseconds(FCurrent);
    int64_t part = ((ms % 1000) + 1000) % 1000;
    if (part > 990) ms += 1000 - part;
    else if (part >= 1 && part <= 9) ms -= part;
    FCurrent = double(ms) / MSecsPerDay;
    FDateTimeText = FDateTimeItems.Text(ms);
    int64_t day = ms / 86400000, msOfDay = ms % 86400000;
    if (msOfDay < 0) {
        msOfDay += 86400000;
        --day;
    }
    FLineDay = day;
    FLineSecond = int(msOfDay / 1000);
    FHasLineTime = true;
}

bool TDataPass::ReadRecord(int bankStep) {
    FStoreFile = 0;
    bool endMark = false;
    if (!MarkerLoop(endMark)) return false;
    if (endMark) {
        FEnd = true;
        return true;
    }
    if (bankStep == 1) {
        if (FTimed) {
            FCurrent += FRate;
        } else if (FException) {
            bool anyChannel = false;
            for (int c = 1; c <= 8; ++c) anyChannel = anyChannel || H.ExceptionChannels[c];
            bool stamped = anyChannel || H.StrobeEnabled || H.ParallelsEnabled;
            if (stamped && !FFirstExceptionLoop && !ExceptionStamp()) return false;
            FFirstExceptionLoop = false;
        }
        MakeDateTimeText();
    }
    if (FNoExceptionSource)
        while (FPos < FSize && FData[FPos] >= 0x80) ++FPos;
    bool onFirstBank = true;
    if (FMUXLoop) {
        uint8_t last = FFortyEight ? Peek(FRecordSize - 1) : Peek(FRecordSize / 2 - 1);
        onFirstBank = (last & 1) != 0;
    }
    ReadFields(onFirstBank);
    return true;
}

void TDataPass::ReadFields(bool onFirstBank) {
    std::string& text = onFirstBank ? FBank1 : FBank2;
    const bool dp = H.DoublePrecision;

    for (const TAnalogColumn& col : FColumns[onFirstBank ? 0 : 1]) {
        uint8_t high = Read();
        uint8_t low = dp ? Read() : 0;
        const size_t start = text.size();
        const TCellText kind =
            FCache.AppendCell(text, *col.Sensor, col.NotGraph, col.FiveVolt, dp, high, low);
        if (kind != TCellText::FourDecimals) CsvCell(text, start, kind);
    }
    if (H.AccumEnabled) {
        for (int c = 1; c <= 7; ++c) {
            if (!H.AccumActive[c] || (c >= 6 && H.AccumOverflow)) continue;
            const size_t start = text.size();
            text += ',';
            AppendIntToStr(text, Read(), 10);
            CsvCell(text, start, TCellText::Other);
        }
    }
    if (FFortyEight) {
        // The bank that was not recorded this time gets placeholders and its flag.
        bool noFirstBank = FBank1.empty();
        std::string& other = noFirstBank ? FBank1 : FBank2;
        const std::string placeholder = "," + PadLeft(FSettings.NotForGraphingValue, 10);
        for (int c = 1; c <= 8; ++c) {
            if (!H.AnalogActive[c]) continue;
            const size_t start = other.size();
            other += placeholder;
            CsvCell(other, start, TCellText::NotForGraphing);
        }
        const size_t start = other.size();
        other += noFirstBank ? ",       1" : ",       0";
        CsvCell(other, start, TCellText::Other);
    }
    if (H.StrobeAccumEnabled) {
        int64_t count;
        if (H.AccumOverflow) {
            int64_t b1 = Read(), b2 = Read(), b3 = Read(), b4 = Read();
            count = b1 * 1000000 + b2 * 10000 + b3 * 100 + b4;
        } else if (H.AccumActive[8]) {
            int64_t b1 = Read(), b2 = Read();
            count = b1 * 100 + b2;
        } else {
            count = Read();
        }
        double x = double(count) * FStrobeMultiplier;
        size_t start = text.size();
        AppendStrobeCell(text, x);
        CsvCell(text, start, TCellText::Other);
        if (FSettings.TotalStrobeDaily) {
            if (FFirstStrobe) {
                FBase = x;
                FPrevX = 0;
                FFirstStrobe = false;
            }
            // A count smaller than the previous one means the counter restarted.
            if (FPrevX > x) FBase = -FStrobeMultiplier - FTotal;
            FTotal = x - FBase;
            if (FIsMidnight) FMidnight = FBank1 + "," + PadLeft(FloatToStrFixed(0, 15, 2), 10);
            start = text.size();
            AppendStrobeCell(text, FTotal);
            CsvCell(text, start, TCellText::Other);
            FPrevX = x;
            if (FIsMidnight) {
                FBase = x;
                FTotal = 0;
            }
        }
    }
    if (H.ParallelsEnabled) {
        const size_t itemStart = text.size();
        text += ',';
        AppendIntToStr(text, Read(), 10);
        CsvCell(text, itemStart, TCellText::Other);
        if (onFirstBank && FIsMidnight && FSettings.TotalStrobeDaily && H.StrobeAccumEnabled)
            FMidnight.append(text, itemStart, std::string::npos);
    }
}

void TDataPass::StoreLine() {
    if (FSettings.SkipFirstLineIfMUX && FMUXLoop && FPos <= FRecordSize + size_t(FMarkers)) return;
    switch (FStoreFile) {
    case 1: FLists.Min.AddPieces(FDateTimeText, FBank1, FBank2); return;
    case 2: FLists.Max.AddPieces(FDateTimeText, FBank1, FBank2); return;
    case 3: FLists.Avg.AddPieces(FDateTimeText, FBank1, FBank2); return;
    default: break;
    }
    if (FIsMidnight && FSettings.TotalStrobeDaily && H.StrobeAccumEnabled) {
        // The day's total closes the previous day at 24:00:00; the new day starts at 0.
        std::string closing = StringReplaceAll(FDateTimeText, "00:00:00", "24:00:00");
        if (closing.size() >= 10)
            closing.replace(1, 8, DateToMDY(FCurrent - 1));
        FLists.Prn.AddPieces(closing, FBank1);
        FLists.Prn.AddPieces(FDateTimeText, FMidnight);
        return;
    }
    if (!FCsv || !FHasLineTime) {
        FLists.Prn.AddPieces(FDateTimeText, FBank1, FBank2);
        return;
    }
    FLists.Prn.AddPiecesWithoutCopy(FDateTimeText, FBank1, FBank2);
    const std::string_view bank1(FBank1), bank2(FBank2);
    FCsv->AddRecordLine(FLists.Prn.LastLine(), FLineDay, FLineSecond,
                        {FCsvCells[0].Text, bank1.substr(FCsvCells[0].Copied), FCsvCells[1].Text,
                         bank2.substr(FCsvCells[1].Copied)});
}

}  // namespace

bool RunRawDataPass(const TDecodedLoggerHeader& header, const TBytes& data,
                    const TOrmSensorFormat& format, const TDataPassSettings& settings,
                    TAnalogTextCache& cache, TDateTime referenceDate, TDataPassLists& lists,
                    TDateTime& endDate, std::string& errorString) {
    TDataPass pass(header, data, format, settings, cache, lists, errorString);
    return pass.Run(referenceDate, endDate);
}
