/*
 * Turns RAW text into PRN, MIN, MAX, AVG and CSV texts. ProcessRAWFileAsStreams reads the RAW
 * text, writes the header lines of four line lists, and lets RunRawDataPass fill them, repeating
 * headers and pass with earlier years while the last record lies after the reference date. The
 * lists are then turned into texts, bad multiplexer banks are removed if asked, and the CSV is
 * taken from the copy made alongside the PRN lines or converted from the PRN text. The column
 * order laid down in WriteFileHeaders has to match the values the pass writes.
 */
#include "processing/ProcessRawUnit.h"

#include <cmath>
#include <optional>
#include <stdexcept>

#include "logger/records/LoggerHeader.h"
#include "processing/BadBanks.h"
#include "processing/CsvConversion.h"
#include "processing/CsvCopy.h"
#include "processing/RawDataLayout.h"
#include "processing/RawDataPass.h"
#include "processing/RawFileReader.h"
#include "sensors/SensorFormat.h"
#include "sensors/SensorFormatTexts.h"
#include "util/CommaText.h"
#include "util/ConvertError.h"
#include "util/HexUtils.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

std::string PadStr(const std::string& Source, char Ch, int NumOfChars, bool Quoted) {
    std::string out = Source;
    // The sign is tested first because a negative width would become a huge number when cast to
    // size_t.
    if (NumOfChars > 0 && out.size() < size_t(NumOfChars))
        out.insert(0, size_t(NumOfChars) - out.size(), Ch);
    // The quotes come after the padding and are not counted in the width: "7" padded with '0' to 3
    // gives 007 inside quotes, five characters in all.
    if (Quoted) return '"' + out + '"';
    return out;
}

namespace {

std::string Q(const std::string& s) { return '"' + s + '"'; }

std::string HMS(int hour, int min, int sec) {
    return IntToStrPadded(hour, 2) + ":" + IntToStrPadded(min, 2) + ":" + IntToStrPadded(sec, 2);
}

// Grows the list as needed, so header lines can be set in any order; a line skipped for now is an
// empty string until it is set.
void SetLine(std::vector<std::string>& list, size_t n, std::string line) {
    if (list.size() <= n) list.resize(n + 1);
    list[n] = std::move(line);
}

// Gathers the column parts of four header lines side by side. One Add call extends all four, which
// keeps title, name, unit and code of a column at the same position. Each piece starts with its
// own separator, so the result can be appended directly to the fixed start of a line.
struct TColumns {
    std::string Titles, Names, Units, Codes;
    void Add(const std::string& title, const std::string& name, const std::string& unit, int a,
             int b, int c) {
        Titles += "," + Q(title);
        Names += "," + Q(PadRight(name, 8));
        Units += "," + Q(PadRight(unit, 8));
        // Three bytes per column in hex; a column without a sensor passes 0xFF three times and
        // adds " FF FF FF".
        Codes += " " + IntToHex(a, 2) + " " + IntToHex(b, 2) + " " + IntToHex(c, 2);
    }
    void AddSensor(const std::string& title, const TOrmSensor& s, const TUnits& units) {
        Add(title, s.Name, s.UnitAbbreviation(units), s.BaseDimensionIndex, s.BaseUnitIndex,
            s.AssignedUnitIndex);
    }
};

// Moves a date back `years` years; 29 February becomes 1 March in a common year.
TDateTime YearsEarlier(TDateTime date, int years) {
    int y = 0, m = 0, d = 0;
    DecodeDate(date, y, m, d);
    double time = date - std::floor(date);
    y -= years;
    if (m == 2 && d == 29 && !IsLeapYear(y)) {
        m = 3;
        d = 1;
    }
    TDateTime result = 0;
    // When the earlier year cannot be encoded, the date comes back unchanged.
    if (!TryEncodeDate(y, m, d, result)) return date;
    return result + time;
}

void ClearLists(TDataPassLists& lists) {
    lists.Prn.Clear();
    lists.Min.Clear();
    lists.Max.Clear();
    lists.Avg.Clear();
}

bool WriteAllHeaders(const TDecodedLoggerHeader& header, TDataPassLists& lists,
                     const TOrmSensorFormat& format, const TUnits& units, bool totalStrobeDaily,
                     std::string& errorString) {
    // The chain stops at the first failure, so a bad recording rate is reported once and not four
    // times. BeginBody runs only when all four headers are complete.
    bool ok =
        WriteFileHeaders(header, lists.Prn.Head, "", format, units, totalStrobeDaily, errorString) &&
        WriteFileHeaders(header, lists.Min.Head, "MINIMUM", format, units, totalStrobeDaily,
                         errorString) &&
        WriteFileHeaders(header, lists.Max.Head, "MAXIMUM", format, units, totalStrobeDaily,
                         errorString) &&
        WriteFileHeaders(header, lists.Avg.Head, "AVERAGE", format, units, totalStrobeDaily,
                         errorString);
    if (ok)
        for (TLineList* list : {&lists.Prn, &lists.Min, &lists.Max, &lists.Avg}) list->BeginBody();
    return ok;
}

}  // namespace

bool WriteFileHeaders(const TDecodedLoggerHeader& H, std::vector<std::string>& FileStringList,
                      const std::string& FileTypeString, const TOrmSensorFormat& ASensorFormat,
                      const TUnits& AUnits, bool TotalStrobeDaily, std::string& ErrorString) {
    (void)FileTypeString;
    auto& list = FileStringList;
    SetLine(list, 0, CommaTextJoin({"DATALOGGER #:", IntToStr(H.UnitNumber)}));
    SetLine(list, 1, CommaTextJoin({"DESCRIPTION :", PadRight(Trim(H.UnitDescription), 15)}));

    const TKB16TimeReading& rate = H.SampleRate;
    if (rate.Hour > 24 || rate.Min > 59 || rate.Sec > 59) {
        ErrorString += "\r\nBad recording rate";
        return false;
    }
    SetLine(list, 3, Q("SAMPLE RATE :") + "," +
                         Q(rate.Hour == 24 ? "00:00:00" : HMS(rate.Hour, rate.Min, rate.Sec)));
    SetLine(list, 4, Q("PRECISION   :") + "," + Q(H.DoublePrecision ? "-DOUBLE-" : "-SINGLE-"));
    const TKB16TimeReading& last = H.LastRecording;
    bool lastOk = last.Hour <= 23 && last.Min <= 59 && last.Sec <= 59;
    // The date is a fixed text, and only the time comes from the header. A time out of range is
    // shown as 00:00:00 and does not fail the header.
    SetLine(list, 5, Q("LAST RECORDING:") + "," + Q("12/30/99") + "," +
                         Q(lastOk ? HMS(last.Hour, last.Min, last.Sec) : "00:00:00"));

    const bool noExceptionSource =
        H.RecordingMode == 1 && !H.AnalogExcept && !H.ParallelExcept && !H.StrobeExcept;
    const bool fortyEight = noExceptionSource && H.ParallelsEnabled && H.ReadingsPerWakeup < 2;
    // Two sets of columns are written when the logger takes more than one reading per wake-up, or
    // when parallels are recorded in mode 1 without any exception source.
    const bool muxLoop = fortyEight || H.ReadingsPerWakeup > 1;
    const int channels = TotalChannels(H);

    TColumns cols;
    for (int bank = 1; bank <= (muxLoop ? 2 : 1); ++bank) {
        // In the second round analog channel 3 becomes "ANALOG 11" and takes the sensor of channel
        // 11, while accumulator 3 becomes "ACCUM. 10", as accumulators move on by 7. Strobe and
        // parallel titles are the same in both rounds.
        const int offset = 8 * (bank - 1);
        if (H.AnalogsEnabled) {
            for (int c = 1; c <= channels; ++c) {
                if (!H.AnalogActive[c]) continue;
                int slot = 0;
                const TOrmSensor& s = ChannelSensor(ASensorFormat, c + offset, slot);
                cols.AddSensor("ANALOG " + IntToStr(c + offset), s, AUnits);
            }
        }
        if (H.AccumEnabled) {
            for (int c = 1; c <= 7; ++c) {
                // Accumulators 6 and 7 get no column while AccumOverflow is set, even if they are
                // active.
                if (!H.AccumActive[c] || (c >= 6 && H.AccumOverflow)) continue;
                cols.Add("ACCUM. " + IntToStr(bank == 1 ? c : c + 7), "-", "-", 0xFF, 0xFF, 0xFF);
            }
        }
        if (H.StrobeEnabled && H.StrobeAccumEnabled) {
            cols.AddSensor("ACCUM. 9", ASensorFormat.Strobe, AUnits);
            if (TotalStrobeDaily) cols.AddSensor("TOTAL/DAY", ASensorFormat.Strobe, AUnits);
        }
        if (H.ParallelsEnabled) cols.Add("PARALLEL", "-", "Status", 0xFF, 0xFF, 0xFF);
    }

    SetLine(list, 6, Q("DATE    ") + "," + Q("TIME    ") + cols.Titles);
    SetLine(list, 7, Q("MM/DD/YY") + "," + Q("HH:MM:SS") + cols.Names);
    const std::string& offsetText = ASensorFormat.UTCTimeOffset;
    // Either form fills the eight-character time column: eight spaces, or "UTC" and the offset
    // padded to five, so "-5" gives "UTC-5" and three spaces.
    std::string utc = Trim(offsetText).empty() ? std::string(8, ' ') : "UTC" + PadRight(offsetText, 5);
    SetLine(list, 8, Q("        ") + "," + Q(utc) + cols.Units);

    std::string code =
        "01 " + IntToHex(GetUTCOffsetValueFromTextString(ASensorFormat.UTCTimeOffset), 2) +
        cols.Codes;
    SetLine(list, 2, Q("FILE TYPE   :") + "," + Q(code));
    return true;
}

bool ProcessRAWFileAsStreams(std::string_view ARAWStream, std::string& APRNStream,
                             std::string& AMINStream, std::string& AMAXStream,
                             std::string& AAVGStream, std::string& ACSVStream,
                             const TOrmSensorFormat& ASensorFormat, const TUnits& AUnits,
                             int32_t ARawFileAge, const std::string& ANotForGraphingValue,
                             bool TotalStrobeDaily, bool RunningAsScanner, bool SkipFirstLineIfMUX,
                             bool PromptForEndYear, bool DuplicateCSV, char CSVDateSeparator,
                             const std::string& CSVDateFormat, char CSVTimeSeparator,
                             const std::string& CSVTimeFormat, bool CSVDateStampInOneColumn,
                             bool CSVTimeStampHasUTCOffset, const std::string& NotForGraphingValue,
                             bool RemoveBadMUXBanks, bool& RemovedBadMUXBanks,
                             std::string& ErrorString, const TEndYearPrompt& EndYearPrompt) {
    // The output texts are emptied but ErrorString is not: messages are added to what the caller
    // passed in.
    APRNStream.clear();
    AMINStream.clear();
    AMAXStream.clear();
    AAVGStream.clear();
    ACSVStream.clear();
    RemovedBadMUXBanks = false;
    TDataPassLists lists;

    try {
        // The year of recordings without a year byte comes from this date.
        TDateTime referenceDate;
        // Without a callback the file date is used even when prompting is switched on.
        if (PromptForEndYear && EndYearPrompt) {
            int y = 0, m = 0, d = 0;
            DecodeDate(Now(), y, m, d);
            referenceDate = EndYearPrompt(EncodeDate(y, 12, 31));
        } else {
            referenceDate = FileDateToDateTime(ARawFileAge);
        }

        TRawFileData raw;
        ReadRawText(ARAWStream, raw);
        // Messages from the reader do not stop the processing, so ErrorString can hold text
        // although the result is true.
        for (const std::string& message : raw.Messages) ErrorString += message + "\r\n";
        const TDecodedLoggerHeader& header = raw.DecodedHeader;

        // The CSV copy is written with the PRN lines. A not-for-graphing text with a
        // line break in it would split lines of the PRN text: then, as whenever the
        // copy gives up, the CSV text is made from the finished PRN text.
        std::optional<TCsvLineWriter> csvWriter;
        // The copy keeps a reference to the writer, and lists.Prn a pointer to the copy, so both
        // must stay in place until the texts have been taken. Declaring the writer first makes it
        // outlive the copy.
        std::optional<TCsvCopy> csvCopy;
        if (DuplicateCSV && ANotForGraphingValue.find_first_of("\r\n") == std::string::npos) {
            csvWriter.emplace(CSVDateSeparator, CSVDateFormat, CSVTimeSeparator, CSVTimeFormat,
                              CSVDateStampInOneColumn, CSVTimeStampHasUTCOffset,
                              NotForGraphingValue);
            csvCopy.emplace(*csvWriter);
            lists.Prn.Copy = &*csvCopy;
        }

        // Nothing has been moved to the output texts yet, so a bad recording rate leaves them all
        // empty.
        if (!WriteAllHeaders(header, lists, ASensorFormat, AUnits, TotalStrobeDaily, ErrorString))
            return false;

        TDataPassSettings settings;
        settings.NotForGraphingValue = ANotForGraphingValue;
        settings.TotalStrobeDaily = TotalStrobeDaily;
        settings.SkipFirstLineIfMUX = SkipFirstLineIfMUX;
        settings.RunningAsScanner = RunningAsScanner;
        TAnalogTextCache cache(AUnits, ANotForGraphingValue);

        TDateTime endDate = 0, passEnd = 0;
        // The end date goes to passEnd first and reaches endDate only after a successful pass, so
        // a failed pass cannot disturb the year search.
        bool ok = RunRawDataPass(header, raw.DataStream, ASensorFormat, settings, cache,
                                 referenceDate, lists, passEnd, ErrorString);
        if (ok) endDate = passEnd;

        // Year search: a last record later than the reference date means the
        // recording began in an earlier year. A start marker with a year byte
        // makes every pass alike, so there is nothing to search.
        if (ok && NumberOfDateMarkers(header) != 6) {
            // Example: the reference date is 10 February 2004 and the data run from November to 5
            // February. Dated from 2004, they end in February 2005, which is too late; the next
            // pass uses 2003 and ends on 5 February 2004, which stops the search. Whole days are
            // compared, so an equal date is accepted. A failed pass leaves endDate alone and the
            // search goes on, with `ok` telling about the last pass run.
            for (int k = 0; k <= 99; ++k) {
                if (std::floor(referenceDate) >= std::floor(endDate)) break;
                ClearLists(lists);
                // The result needs no check: the only failure is a bad recording rate, and the
                // first call has already ruled that out for this header.
                WriteAllHeaders(header, lists, ASensorFormat, AUnits, TotalStrobeDaily, ErrorString);
                ok = RunRawDataPass(header, raw.DataStream, ASensorFormat, settings, cache,
                                    YearsEarlier(referenceDate, k + 1), lists, passEnd, ErrorString);
                if (ok) endDate = passEnd;
            }
        }

        std::string csvText;
        // Done before the PRN text is taken from its list, because the CSV header is converted
        // from the list's final header lines.
        const bool csvMade = csvCopy && csvCopy->TakeText(lists.Prn.Head, csvText);
        APRNStream = lists.Prn.TakeText();
        // The PRN text decides for all: the MIN, MAX and AVG texts are searched for wrong banks
        // only when something was removed here.
        if (RemoveBadMUXBanks && DidRemoveDataFromWrongBanks(APRNStream, NotForGraphingValue))
            RemovedBadMUXBanks = true;
        auto side = [&](bool recorded, TLineList& lines, std::string& stream) {
            // Headers were written to all four lists, but a side text the logger did not record
            // stays empty, and so the caller makes no file for it.
            if (!recorded) return;
            stream = lines.TakeText();
            if (RemovedBadMUXBanks) DidRemoveDataFromWrongBanks(stream, NotForGraphingValue);
        };
        side(header.Minimum, lists.Min, AMINStream);
        side(header.Maximum, lists.Max, AMAXStream);
        side(header.Average, lists.Avg, AAVGStream);

        if (DuplicateCSV && csvMade && !RemovedBadMUXBanks) {
            ACSVStream = std::move(csvText);
        } else if (DuplicateCSV) {
            // Lines changed after they were written, or the copy gave up.
            std::vector<std::string> csv = SplitLines(APRNStream);
            // The PRN and side texts are already in place, so an exception from this conversion
            // costs only the CSV text.
            ConvertPrnDateTimesToISO8601(csv, CSVDateSeparator, CSVDateFormat, CSVTimeSeparator,
                                         CSVTimeFormat, CSVDateStampInOneColumn,
                                         CSVTimeStampHasUTCOffset, NotForGraphingValue,
                                         ASensorFormat);
            ACSVStream = JoinLines(csv);
        }
        // A failed pass still comes this way, with the texts it produced handed over and false
        // returned.
        return ok;
    } catch (const std::exception& e) {
        // A damaged file (a character that is not a hex digit) or a PRN text the
        // CSV conversion cannot read: what was made so far is kept.
        if (!ErrorString.empty() && ErrorString.back() != '\n') ErrorString += "\r\n";
        ErrorString += e.what();
        return false;
    }
}
