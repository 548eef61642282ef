// orvane-cli raw-info FILE.raw: what a RAW download holds, from its header and the
// start of its data: logger type and firmware, enabled inputs, sampling, record
// size, the first recording time and the days of memory the logger reported.

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "processing/MemoryFillEstimate.h"
#include "processing/RawDataLayout.h"
#include "processing/RawFileReader.h"
#include "util/DateTimeUtils.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

std::string TwoDigits(int v) { return IntToStrPadded(v, 2); }

// Used for clock times and for intervals alike: a sample rate of 15 minutes reads "00:15:00".
std::string TimeText(const TKB16TimeReading& t) {
    return TwoDigits(t.Hour) + ":" + TwoDigits(t.Min) + ":" + TwoDigits(t.Sec);
}

// GZ and GV loggers show the version numbers from the header, for example "GV (generation 2),
// firmware 3.2 release 1", with the release left out when it is 0. Anything else is described as a
// KB16, where the header only tells whether the firmware is 4.0, so otherwise no version is
// printed.
std::string LoggerText(const TDecodedLoggerHeader& h) {
    if (h.IsGZLogger || h.IsGVLogger) {
        std::string text = h.IsGZLogger ? "GZ" : "GV";
        text += " (generation 2), firmware " + IntToStr(h.MajorVersion) + "." +
                IntToStr(h.MinorVersion);
        if (h.ReleaseVersion > 0) text += " release " + IntToStr(h.ReleaseVersion);
        return text;
    }
    return std::string("KB16 (generation 1)") + (h.ROMVer40 ? ", firmware 4.0" : "");
}

// A mode outside 0 to 2 is shown by its number, so an unexpected header value stays visible in the
// summary.
std::string RecordingModeText(int mode) {
    switch (mode) {
        case 0: return "timed";
        case 1: return "exception";
        case 2: return "snapshot";
        default: return "mode " + IntToStr(mode);
    }
}

// Channel numbers start at 1 and index the header's arrays directly. With channels 1, 3 and 9
// active and the 5 V flag set on 3, the full list is "1 3 9" and the 5 V list is "3".
std::string ChannelList(const TDecodedLoggerHeader& h, bool fiveVoltOnly) {
    std::string list;
    for (int n = 1; n <= TotalChannels(h); ++n) {
        if (!h.AnalogActive[n]) continue;
        // The 5 V flag is looked up only for channels 1 to 8. The range test must stay first,
        // because it keeps a higher channel number from being used as an index into that array.
        if (fiveVoltOnly && !(n <= 8 && h.Analog5VoltScale[n])) continue;
        if (!list.empty()) list += ' ';
        list += IntToStr(n);
    }
    return list;
}

// Bytes before the end mark (two 0xFF bytes), or the whole stream.
size_t RecordedBytes(const TBytes& data) {
    // Writing i + 1 < size, not i < size - 1, keeps an empty stream from wrapping around to a huge
    // limit. A single 0xFF does not end the data: for 12 FF 05 FF FF the result is 3.
    for (size_t i = 0; i + 1 < data.size(); ++i)
        if (data[i] == 0xFF && data[i + 1] == 0xFF) return i;
    return data.size();
}

// Reads the start marker at the front of the data, where each byte holds its value plus 128. With
// six marker bytes the year comes first. With five there is none, so 131 143 136 133 128 becomes
// "03/15 08:05:00 (year not recorded)".
std::string StartText(const TDecodedLoggerHeader& h, const TBytes& data) {
    const size_t markers = size_t(NumberOfDateMarkers(h));
    // Too little data for a whole marker means that nothing was recorded. This check also keeps
    // the indexing below within the stream.
    if (data.size() < markers) return "none";
    // Every marker byte is checked before any is decoded, so damaged data gives a plain message
    // and not an invented date.
    for (size_t i = 0; i < markers; ++i)
        if (!IsTimeStampByte(data[i])) return "no valid start marker";
    size_t k = 0;
    std::string year = "(year not recorded)";
    // Taking the year moves k on by one, so the month to the seconds are found at k to k + 4 in
    // both layouts.
    if (markers == 6) year = IntToStr(YearFromMarker(data[k++] - 128));
    int month = data[k] - 128, day = data[k + 1] - 128;
    int hour = data[k + 2] - 128, min = data[k + 3] - 128, sec = data[k + 4] - 128;
    std::string time = TwoDigits(hour) + ":" + TwoDigits(min) + ":" + TwoDigits(sec);
    if (markers == 6) return year + "-" + TwoDigits(month) + "-" + TwoDigits(day) + " " + time;
    return TwoDigits(month) + "/" + TwoDigits(day) + " " + time + " " + year;
}

// The label is padded to 17 columns, one more than "Analog channels:", the longest in use. A
// longer label would need a wider field to keep the values aligned.
void PrintLine(const char* label, const std::string& value) {
    std::printf("%-17s%s\n", label, value.c_str());
}

}  // namespace

// Reads the whole file once, then prints one labelled line after another from the decoded header.
// Only the first recording time and the amount of recorded data also need the data stream. Nothing
// is printed on standard output until the file has been read, so a failure leaves no partial
// summary there.
int CliRawInfo(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs("Usage: orvane-cli raw-info FILE.raw\n"
                   "Prints the logger summary of a RAW download.\n"
                   "Exit status: 0 read; 1 the file cannot be read; 2 wrong arguments.\n",
                   stdout);
        return 0;
    }
    std::string fileName, error;
    TCliArgs().Positional(fileName, "more than one RAW file given").Parse(argc, argv, error);
    if (error.empty() && fileName.empty()) error = "no RAW file given";
    if (!error.empty()) {
        std::fprintf(stderr, "orvane-cli raw-info: %s (see orvane-cli raw-info --help)\n", error.c_str());
        return 2;
    }
    TRawFileData raw;
    try {
        raw = ReadRawFile(fileName);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvane-cli raw-info: %s: %s\n", fileName.c_str(), e.what());
        return 1;
    }
    // Remarks from reading the file go to standard error and do not stop the summary; the exit
    // status is still 0.
    for (const auto& message : raw.Messages)
        std::fprintf(stderr, "orvane-cli raw-info: %s: %s\n", fileName.c_str(), message.c_str());

    // A reference into raw, so raw has to live as long as the lines below use h.
    const TDecodedLoggerHeader& h = raw.DecodedHeader;
    PrintLine("File:", fileName);
    PrintLine("Logger:", LoggerText(h));
    PrintLine("Unit:", IntToStr(h.UnitNumber) + " \"" + TrimRight(h.UnitDescription) + "\"");

    std::string sampling = RecordingModeText(h.RecordingMode) + ", every " +
                           TimeText(h.SampleRate) +
                           (h.DoublePrecision ? ", double precision" : ", single precision");
    if (h.ReadingsPerWakeup > 1)
        sampling += ", " + IntToStr(h.ReadingsPerWakeup) + " readings per wake-up";
    PrintLine("Recording:", sampling);

    // The channels are listed from their own flags even when the analogs as a whole are switched
    // off, and the suffix then tells so: "1 3 (5 V range: 3), analogs disabled".
    std::string channels = ChannelList(h, false);
    if (channels.empty()) channels = "none";
    std::string fiveVolt = ChannelList(h, true);
    if (!fiveVolt.empty()) channels += " (5 V range: " + fiveVolt + ")";
    if (!h.AnalogsEnabled) channels += ", analogs disabled";
    PrintLine("Analog channels:", channels);

    std::string accumulators;
    // Accumulators 6 and 7 are left out when AccumOverflow is set, even if marked active. With 1,
    // 2 and 6 active and overflow on, the line reads "1 2".
    for (int n = 1; n <= 7; ++n)
        if (h.AccumActive[n] && !(n >= 6 && h.AccumOverflow)) accumulators += IntToStr(n) + " ";
    // The trailing blank is removed, or "none" filled in, before the next line adds its suffix.
    // The other way round, the blank would stay in front of the comma.
    accumulators = accumulators.empty() ? "none" : TrimRight(accumulators);
    if (!h.AccumEnabled) accumulators += ", disabled";
    PrintLine("Accumulators:", accumulators);
    PrintLine("Strobe count:", h.StrobeAccumEnabled
                                   ? IntToStr(StrobeCountBytes(h)) + " byte(s)"
                                   : std::string("off"));
    PrintLine("Parallels:", h.ParallelsEnabled ? "on" : "off");
    std::string summaries;
    if (h.Minimum) summaries += "minimum ";
    if (h.Maximum) summaries += "maximum ";
    if (h.Average) summaries += "average ";
    PrintLine("Summaries:", summaries.empty() ? "none" : TrimRight(summaries));

    PrintLine("Record size:", IntToStr(RecordSize(h)) + " bytes (analog " +
                                  IntToStr(AnalogRecordSize(h)) + ")");
    PrintLine("Start marker:", IntToStr(NumberOfDateMarkers(h)) + " bytes");
    PrintLine("First record:", StartText(h, raw.DataStream));
    PrintLine("Last recording:", TimeText(h.LastRecording));
    // The count starts at the beginning of the stream, so the bytes of the start marker are part
    // of it.
    PrintLine("Recorded data:", IntToStr(int64_t(RecordedBytes(raw.DataStream))) + " bytes");

    std::string memory = IntToStr(h.MaxRAM) + " bytes, pointers " + IntToStr(h.MemStartPointer) +
                         " to " + IntToStr(h.MemStopPointer);
    // The sector details are added for generation 2 loggers only; for the others the line ends
    // after the two pointers.
    if (IsGeneration2Logger(h))
        memory += ", sector " + IntToStr(h.CurrentSector) + " (started in " +
                  IntToStr(h.StartSector) + ") of " + IntToStr(h.TotalSectors);
    PrintLine("Memory:", memory);
    // The same estimate is labelled by generation: as what is still free on generation 2, as the
    // whole memory otherwise.
    PrintLine("Days of memory:", FloatToStrFixed(CalcMemFill(h), 15, 1) +
                                     (IsGeneration2Logger(h) ? " (free)" : " (whole memory)"));
    PrintLine("Batteries:", FloatToStrFixed(h.MainBatteryVolt, 15, 2) + " V main, " +
                                FloatToStrFixed(h.AUXBatteryVolt, 15, 2) + " V auxiliary");
    return 0;
}
