/*
 * Maps the communication settings, project options and sounds to and from the sections of an INI
 * file. Loading goes section by section through a small reader bound to one section, with defaults
 * from fresh settings objects, the timing defaults of the connection kind or literals, and a
 * use-default switch often decides whether a stored value counts. Saving mirrors this with a
 * writer that changes the TIniFile object, and the overload taking a file name then calls
 * UpdateFile. Key spellings tie the two halves together, so a key renamed on one side must be
 * renamed on the other.
 */
#include "settings/ProjectConfigIni.h"

#include <string_view>
#include <system_error>

#include "util/IniFile.h"

namespace fs = std::filesystem;

const char* const SectionDefaultLoggerGeneration = "Default Logger Generation";
const char* const SectionDirect = "Direct Communications";
const char* const SectionGen2Direct = "Gen 2 Direct Communications";
const char* const SectionModem = "Modem Communications";
const char* const SectionGen2Modem = "Gen 2 Modem Communications";
const char* const SectionSocket = "Socket Communications";
const char* const SectionGen2Socket = "Gen 2 Socket Communications";
const char* const SectionPacket = "Packet Communications";
// The missing blank before "Communications" belongs to the stored name; with a blank added, the
// section in existing files would read as absent and its settings would fall back to defaults.
const char* const SectionGen2Packet = "Gen 2 PacketCommunications";
const char* const SectionDataProcessing = "Data Processing";
const char* const SectionAudio = "Audio";

// The device name is part of the key, so one section can hold separate bytes for several devices:
// "Modem A" gives "Modem A binary config".
std::string TapiBinaryConfigKey(const std::string& deviceName) {
    return deviceName + " binary config";
}

namespace {

// These keys are shared by the reading and the writing functions. Were the two spellings to
// differ, a saved value would come back as its default on the next load.
constexpr std::string_view kRetries = "Max XOR Retries";
constexpr std::string_view kTimeOut = "Global COM TimeOut";
constexpr std::string_view kWaitStar = "Wait For Star To Send";
constexpr std::string_view kWaitStarClock = "Wait For Star To Send Set Clock";
constexpr std::string_view kWaitTrailing = "Wait For Trailing Star";
constexpr std::string_view kLatency = "Maximum Latency";
constexpr std::string_view kInterChar = "Intercharacter Delay";
constexpr std::string_view kBlockSize = "Download Block Size";
// The open and close delay keys have the same spelling in the socket and packet sections; only the
// section name keeps their values apart.
constexpr std::string_view kUseOpenDelay = "Use Default Open Connection Delay";
constexpr std::string_view kOpenDelay = "Open Connection Delay";
constexpr std::string_view kUseCloseDelay = "Use Default Close Connection Delay";
constexpr std::string_view kCloseDelay = "Close Connection Delay";
constexpr std::string_view kPhoneBook = "Default Phone Book";

// Reads go through the checked forms: a missing key is its default, a value that
// is not a number is reported.
struct TReader {
    // The reader holds a reference and a view and owns neither, so the TIniFile and the section
    // text must outlive it. Here it is made for the length of one function or expression, over
    // constant section names.
    const TIniFile& Ini;
    std::string_view Section;

    int32_t Int(std::string_view key, int32_t def) const {
        return Ini.ReadIntegerChecked(Section, key, def);
    }
    bool Bool(std::string_view key, bool def) const {
        // A flag is read as an integer: 0 is false and every other number, such as -1 or 2, is
        // true. A word such as "yes" is therefore reported like any other non-number instead of
        // being taken as false.
        return Ini.ReadIntegerChecked(Section, key, def ? 1 : 0) != 0;
    }
    std::string Str(std::string_view key, std::string_view def) const {
        return Ini.ReadString(Section, key, def);
    }
};

struct TWriter {
    // The methods below are const and still change the TIniFile, because the constness of the
    // writer does not reach through the reference. A const TWriter is thus no promise that the
    // settings stay unchanged.
    TIniFile& Ini;
    std::string_view Section;

    void Int(std::string_view key, int64_t value) const { Ini.WriteInteger(Section, key, value); }
    void Bool(std::string_view key, bool value) const { Ini.WriteBool(Section, key, value); }
    void Str(std::string_view key, std::string_view value) const {
        Ini.WriteString(Section, key, value);
    }
};

// The timing keys every connection section holds, read with the kind's defaults.
void ReadTiming(const TReader& r, TCommunicationSettings& s, const TTimingDefaults& d) {
    // Each key falls back on its own: a section that holds only the timeout takes that one value
    // from the file and the other seven from d.
    s.RetriesOnErrors = r.Int(kRetries, d.RetriesOnErrors);
    s.TimeOut = r.Int(kTimeOut, d.TimeOut);
    s.WaitForStarToSend = r.Bool(kWaitStar, d.WaitForStarToSend);
    s.WaitForStarToSendSetClock = r.Bool(kWaitStarClock, d.WaitForStarToSendSetClock);
    s.WaitForStartAtEnd = r.Bool(kWaitTrailing, d.WaitForStartAtEnd);
    s.MaximumLatency = r.Int(kLatency, d.MaximumLatency);
    s.InterCharacterDelay = r.Int(kInterChar, d.InterCharacterDelay);
    s.DownloadBlockSize = r.Int(kBlockSize, d.DownloadBlockSize);
}

// Writes the values of s as they are and does not look at UseDefaultTimeOuts. The callers store
// that switch themselves, since its key differs by kind of connection.
void WriteTiming(const TWriter& w, const TCommunicationSettings& s) {
    w.Int(kRetries, s.RetriesOnErrors);
    w.Int(kTimeOut, s.TimeOut);
    w.Bool(kWaitStar, s.WaitForStarToSend);
    w.Bool(kWaitStarClock, s.WaitForStarToSendSetClock);
    w.Bool(kWaitTrailing, s.WaitForStartAtEnd);
    w.Int(kLatency, s.MaximumLatency);
    w.Int(kInterChar, s.InterCharacterDelay);
    w.Int(kBlockSize, s.DownloadBlockSize);
}

void ReadDirect(const TIniFile& ini, const char* section, int gen,
                TDirectCommunicationSettings& s) {
    const TReader r{ini, section};
    // An object built for the same generation supplies the port and baud rate defaults, so these
    // follow the constructor and need no second list here.
    const TDirectCommunicationSettings d(gen);
    s.DefaultComPort = r.Int("COM Port", d.DefaultComPort);
    s.BaudRate = r.Int("Baud Rate", d.BaudRate);
    // Stored only: direct connections always use the values as stored.
    s.UseDefaultTimeOuts = r.Bool("Use Default Timeouts", true);
    // This must not go through ReadTimingWithSwitch: the switch reads as on when its key is
    // missing, and the stored timings of such a file would then be thrown away.
    ReadTiming(r, s, DirectTimingDefaults(gen));
}

// Needs no generation number because both direct sections use the same key names. The modem,
// socket and packet writers do need one, since some of their keys are spelt differently for the
// second generation.
void WriteDirect(TIniFile& ini, const char* section, const TDirectCommunicationSettings& s) {
    const TWriter w{ini, section};
    w.Int("COM Port", s.DefaultComPort);
    w.Int("Baud Rate", s.BaudRate);
    w.Bool("Use Default Timeouts", s.UseDefaultTimeOuts);
    WriteTiming(w, s);
}

// With its use-default switch on, a modem, socket or packet connection takes the
// fixed values of its kind and ignores the stored timing keys.
void ReadTimingWithSwitch(const TReader& r, std::string_view switchKey, TCommunicationSettings& s,
                          const TTimingDefaults& d) {
    // A missing switch counts as on, so timing keys entered by hand have no effect until the
    // switch is stored as 0. With it on, the timing keys are not read at all, and a non-number
    // among them goes unreported.
    s.UseDefaultTimeOuts = r.Bool(switchKey, true);
    if (s.UseDefaultTimeOuts)
        ApplyTimingDefaults(s, d);
    else
        ReadTiming(r, s, d);
}

// For generation 2 "Modem Baud Rate" becomes "Gen 2 Modem Baud Rate"; any other number gives the
// plain key. The socket functions use this helper too, for their port and baud rate.
std::string ModemKey(int gen, std::string_view base) {
    return (gen == 2 ? "Gen 2 " : "") + std::string(base);
}

// Of the modem keys only the baud rate carries the generation; the others are spelt alike in both
// modem sections. TapiConfigRec is not assigned here, so s keeps the record it came with.
void ReadModem(const TIniFile& ini, const char* section, int gen,
               TModemCommunicationSettings& s) {
    const TReader r{ini, section};
    s.BaudRate = r.Int(ModemKey(gen, "Modem Baud Rate"), 2400);
    s.SelectedModem = r.Str("TAPI Device", "");
    ReadTimingWithSwitch(r, "Use Default Modem Timeouts", s, ModemTimingDefaults(gen));
    // The dialing keys lie outside the use-default switch: they are read from the file even when
    // the timings above were replaced by the fixed ones.
    s.DialingRetries = r.Int("Dialing Retries", 3);
    s.TimeBetweenDialingRetries = r.Int("Dialing Retries Delay", 60);
}

// The phone book comes from the project options and not from s, which is why it is a separate
// parameter. SaveConfigAsIni passes the same path for both generations.
void WriteModem(TIniFile& ini, const char* section, int gen,
                const TModemCommunicationSettings& s, const std::string& phoneBook) {
    const TWriter w{ini, section};
    w.Int(ModemKey(gen, "Modem Baud Rate"), s.BaudRate);
    w.Str("TAPI Device", s.SelectedModem);
    w.Bool("Use Default Modem Timeouts", s.UseDefaultTimeOuts);
    WriteTiming(w, s);
    w.Int("Dialing Retries", s.DialingRetries);
    w.Int("Dialing Retries Delay", s.TimeBetweenDialingRetries);
    w.Str(kPhoneBook, phoneBook);
    // The key is made from the device name, so without a chosen device the bytes would land under
    // " binary config", tied to no device. When the write is skipped, a record already in the
    // section stays as it was, and choosing another device adds a key beside the old one.
    if (s.TapiConfigRec.Size() != 0 && !s.SelectedModem.empty())
        ini.WriteBinary(section, TapiBinaryConfigKey(s.SelectedModem), s.TapiConfigRec.Data);
}

// Reads a delay governed by a "Use Default ..." switch: with the switch on the
// delay is fixed and its key is not read.
void ReadDelay(const TReader& r, std::string_view switchKey, std::string_view key, int32_t fixed,
               bool& useDefault, int32_t& delay) {
    // The switch has to be read first, as the next line branches on it. With a fixed delay of 10
    // and a stored delay of 25, a switch that is missing or 1 gives 10 and a switch of 0 gives 25;
    // a switch of 0 without a stored delay gives 10 again.
    useDefault = r.Bool(switchKey, true);
    delay = useDefault ? fixed : r.Int(key, fixed);
}

void ReadSocket(const TIniFile& ini, const char* section, int gen,
                TSocketCommunicationSettings& s) {
    const TReader r{ini, section};
    // Port and baud rate carry the generation in their keys, while the delay and keep-active keys
    // are the same in both socket sections. The fallbacks, 2300 here and 4800 for the baud rate,
    // are shared by both generations.
    s.DefaultPort = r.Int(ModemKey(gen, "Socket Default Port"), 2300);
    ReadDelay(r, kUseOpenDelay, kOpenDelay, DefaultSocketOpenConnectionDelay,
              s.UseDefaultOpenConnectionDelay, s.OpenConnectionDelay);
    ReadDelay(r, kUseCloseDelay, kCloseDelay, DefaultSocketCloseConnectionDelay,
              s.UseDefaultCloseConnectionDelay, s.CloseConnectionDelay);
    s.BaudRate = r.Int(ModemKey(gen, "Socket Baud Rate"), 4800);
    s.KeepConnectionActive = r.Bool("Keep Connection Active", false);
    // The period is read whether or not the connection is to be kept active, so a chosen period is
    // not lost while that feature is turned off.
    ReadDelay(r, "Use Default Keep Connection Active Period", "Keep Connection Active Period",
              DefaultKeepConnectionActivePeriod, s.UseDefaultKeepConnectionActivePeriod,
              s.KeepConnectionActivePeriod);
    ReadTimingWithSwitch(r, "Use Default Socket Timeouts", s, SocketTimingDefaults(gen));
}

void WriteSocket(TIniFile& ini, const char* section, int gen,
                 const TSocketCommunicationSettings& s) {
    const TWriter w{ini, section};
    w.Int(ModemKey(gen, "Socket Default Port"), s.DefaultPort);
    // Each switch is stored beside the value it governs. After a load with the switch on, the
    // field holds the fixed delay, so that number goes into the file in place of the one ReadDelay
    // passed over.
    w.Bool(kUseOpenDelay, s.UseDefaultOpenConnectionDelay);
    w.Int(kOpenDelay, s.OpenConnectionDelay);
    w.Bool(kUseCloseDelay, s.UseDefaultCloseConnectionDelay);
    w.Int(kCloseDelay, s.CloseConnectionDelay);
    w.Int(ModemKey(gen, "Socket Baud Rate"), s.BaudRate);
    w.Bool("Keep Connection Active", s.KeepConnectionActive);
    w.Bool("Use Default Keep Connection Active Period", s.UseDefaultKeepConnectionActivePeriod);
    w.Int("Keep Connection Active Period", s.KeepConnectionActivePeriod);
    w.Bool("Use Default Socket Timeouts", s.UseDefaultTimeOuts);
    WriteTiming(w, s);
}

// The second generation's packet keys have no blank after "Packet".
std::string PacketKey(int gen, std::string_view first, std::string_view second) {
    // Both spellings are passed in full because ModemKey could not produce the second one: it
    // would give "Gen 2 Packet Default Port", while the stored key is "Gen 2 PacketDefault Port".
    return gen == 2 ? std::string(second) : std::string(first);
}

void ReadPacket(const TIniFile& ini, const char* section, int gen,
                TPacketCommunicationSettings& s) {
    const TReader r{ini, section};
    s.DefaultPort = r.Int(PacketKey(gen, "Packet Default Port", "Gen 2 PacketDefault Port"), 2300);
    ReadDelay(r, kUseOpenDelay, kOpenDelay, DefaultPacketOpenConnectionDelay,
              s.UseDefaultOpenConnectionDelay, s.OpenConnectionDelay);
    ReadDelay(r, kUseCloseDelay, kCloseDelay, DefaultPacketCloseConnectionDelay,
              s.UseDefaultCloseConnectionDelay, s.CloseConnectionDelay);
    // Unlike the socket baud rate, this default depends on the generation: 115000 for the second
    // and 4800 for the first. It applies only when the key is missing, and the use-default switch
    // for the timings does not affect it.
    s.BaudRate = r.Int(PacketKey(gen, "Packet Baud Rate", "Gen 2 PacketBaud Rate"),
                       gen == 2 ? 115000 : 4800);
    ReadTimingWithSwitch(r, "Use Default Packet Timeouts", s, PacketTimingDefaults(gen));
}

void WritePacket(TIniFile& ini, const char* section, int gen,
                 const TPacketCommunicationSettings& s) {
    const TWriter w{ini, section};
    // The key pairs are literals repeated from ReadPacket, so both functions must be edited
    // together. A pair that differs in one letter would save the value where the next load does
    // not look.
    w.Int(PacketKey(gen, "Packet Default Port", "Gen 2 PacketDefault Port"), s.DefaultPort);
    w.Bool(kUseOpenDelay, s.UseDefaultOpenConnectionDelay);
    w.Int(kOpenDelay, s.OpenConnectionDelay);
    w.Bool(kUseCloseDelay, s.UseDefaultCloseConnectionDelay);
    w.Int(kCloseDelay, s.CloseConnectionDelay);
    w.Int(PacketKey(gen, "Packet Baud Rate", "Gen 2 PacketBaud Rate"), s.BaudRate);
    w.Bool("Use Default Packet Timeouts", s.UseDefaultTimeOuts);
    WriteTiming(w, s);
}

void ReadOptions(const TIniFile& ini, const TConfigFolders& folders, TProjectOptions& o) {
    // d is only a source of defaults: its member initialisers give the flags and sizes, and the
    // call below fills in the paths under the project folder. Every field of o is assigned in this
    // function, so nothing of a previously loaded project remains in it.
    TProjectOptions d;
    SetProjectOptionDefaults(d, folders.ProjectFolder);
    const TReader r{ini, SectionDataProcessing};
    o.DefaultFormatFile = r.Str("Default Format File", d.DefaultFormatFile);
    o.DefaultMultiplexedFormatFile =
        r.Str("Default 16 Channel Format File", d.DefaultMultiplexedFormatFile);
    o.DefaultGZFormatFile = r.Str("Default GZ Format File", d.DefaultGZFormatFile);
    o.DefaultGVFormatFile = r.Str("Default GV Format File", d.DefaultGVFormatFile);
    // The older key is read first and then overridden by the current one.
    o.SkipFirstLineIfMultiplexed = r.Bool("Do not process first reading", false);
    o.SkipFirstLineIfMultiplexed = r.Bool("Do Not Process First Reading If MUX", true);
    o.CreateCSVFileForExcel = r.Bool("Duplicate CSV", true);
    o.EnableLogging = r.Bool("Enable Logging", false);
    o.TotalStrobeDaily = r.Bool("Total Strobe Daily", false);
    o.UsePacketsOverTCPIP = r.Bool("Use Packets Over TCP/IP", true);
    o.SuppressAllMessages = r.Bool("Suppress All Messages", false);
    o.PromptForLastYear = r.Bool("Prompt For End Year", false);
    o.StartReadingsAtTimeZero = r.Bool("Start Readings at Time Zero", false);
    o.DownloadNotepadWithSiteFile = r.Bool("Download Notepad With Site File", true);
    o.BackLoadDataLogger = r.Bool("Backload Datalogger", false);
    // Despite its wording this key holds the switch, a number, and not the marker text. The text
    // itself is stored under "Not For Graphing Value" and counts only when the switch is 0.
    o.UseDefaultNotForGraphingValue = r.Bool("Default Not For Graphing Value", true);
    o.NotForGraphingValue = o.UseDefaultNotForGraphingValue
                                ? std::string(DefaultNotForGraphingValue)
                                : r.Str("Not For Graphing Value", DefaultNotForGraphingValue);
    o.PromptForPrnFileNameWhenProcessing = r.Bool("Prompt For PRN File Name", true);
    o.WarnAboutPrnFileNameConflicts = r.Bool("Warn about PRN File Name Conflict", true);
    o.WarnAboutNotGraphedSensor = r.Bool("Give NotGraphed Sensor Warning", true);
    o.RemoveBadMUXBanks = r.Bool("Remove Bad Multiplexor Bank Readings", true);
    o.WarnAboutRemovingBadMUXBanks =
        r.Bool("Warn About Removing Bad Multiplexor Bank Readings", true);
    o.EstimateSpringThaw = r.Bool("Estimate Thaw", false);
    // Both day counts are read even when the estimate is off, so they survive a load and save
    // until it is turned on again.
    o.DaysOfDataForSpringThaw = r.Int("Days of Thaw Data", 3);
    o.DaysOfSpringThawExtrapolated = r.Int("Days of Thaw Data Extrapolation", 6);
    o.CustomUnitsFile = r.Str("Custom Unit Library", d.CustomUnitsFile);
    // This field has no key of its own and starts from the stored library at each load. It has to
    // follow the line above, or it would copy the path o held before.
    o.DefaultCustomUnitsLibraryFile = o.CustomUnitsFile;
    o.UseDefaultLineWidth = r.Bool("Use Default Chart Line Width", true);
    // With a stored width of 5, a switch of 1 gives 2 and a switch of 0 gives 5.
    o.LineWidth = o.UseDefaultLineWidth ? DefaultChartLineWidth
                                        : r.Int("Chart Line Width", DefaultChartLineWidth);
    o.SavePDFFile = r.Bool("Save PDF File", true);
    o.UseDefaultPDFSize = r.Bool("Use Default PDF File Size", true);
    // The default sizes have no keys; they come from the fresh object as 1024 by 768. They must be
    // set before the branch below, which takes its values or its fallbacks from them.
    o.DefaultPDFFileWidth = d.DefaultPDFFileWidth;
    o.DefaultPDFFileHeight = d.DefaultPDFFileHeight;
    if (o.UseDefaultPDFSize) {
        o.PDFFileWidth = o.DefaultPDFFileWidth;
        o.PDFFileHeight = o.DefaultPDFFileHeight;
    } else {
        // Width and height fall back separately: with the switch at 0, a stored width of 800 and
        // no stored height give 800 by 768.
        o.PDFFileWidth = r.Int("PDF File Width", o.DefaultPDFFileWidth);
        o.PDFFileHeight = r.Int("PDF File Height", o.DefaultPDFFileHeight);
    }
    o.UseDefaultAxesSettings = r.Bool("Use Default Axes Settings", true);
    // Set before the choice below because both of its branches use this field, one as the value
    // and one as the fallback for a missing key. The split-graph setting further down relies on
    // the same order.
    o.DefaultUseMultipleVerticalAxesValue = d.DefaultUseMultipleVerticalAxesValue;
    o.UseMultipleVerticalAxes =
        o.UseDefaultAxesSettings
            ? o.DefaultUseMultipleVerticalAxesValue
            : r.Bool("Use Multiple Vertical Axes", o.DefaultUseMultipleVerticalAxesValue);
    o.UseDefaultSplitGraphOnBackwardsTime = r.Bool("Use Default Split Graph On Backwards Time", true);
    o.DefaultSplitGraphOnBackwardsTimeValue = d.DefaultSplitGraphOnBackwardsTimeValue;
    o.SplitGraphOnBackwardsTime =
        o.UseDefaultSplitGraphOnBackwardsTime
            ? o.DefaultSplitGraphOnBackwardsTimeValue
            : r.Bool("Split Graph On Backwards Time", o.DefaultSplitGraphOnBackwardsTimeValue);
    // Unlike the other use-default switches in this function, this one replaces nothing here: the
    // six CSV values that follow are taken from the file whatever its state.
    o.UseDefaultCSVDateStamp = r.Bool("Use Default CSV Date Stamp", true);
    o.CSVDateStampInOneColumn = r.Bool("CSV Date Stamp in one Column", true);
    o.CSVTimeStampHasUTCOffset = r.Bool("CSV Time Stamp Has UTC Offset", true);
    o.CSVDateSeparator = r.Str("CSV Date Separator", "-");
    o.CSVDateFormat = r.Str("CSV Date Format", "yyyy-mm-dd");
    o.CSVTimeSeparator = r.Str("CSV Time Separator", ":");
    o.CSVTimeFormat = r.Str("CSV Time Format", "hh:mm:ss");
    // Written into both modem sections, read from the first generation's only.
    o.DefaultPhoneBook = TReader{ini, SectionModem}.Str(kPhoneBook, d.DefaultPhoneBook);
}

// The phone book is absent here because WriteModem stores it in the modem sections. The fields
// holding the default PDF size and the default axes and split-graph choices are not written
// either, since ReadOptions refills them from a fresh object.
void WriteOptions(TIniFile& ini, const TProjectOptions& o) {
    const TWriter w{ini, SectionDataProcessing};
    w.Str("Default Format File", o.DefaultFormatFile);
    w.Str("Default 16 Channel Format File", o.DefaultMultiplexedFormatFile);
    w.Str("Default GZ Format File", o.DefaultGZFormatFile);
    w.Str("Default GV Format File", o.DefaultGVFormatFile);
    w.Bool("Do Not Process First Reading If MUX", o.SkipFirstLineIfMultiplexed);
    w.Bool("Duplicate CSV", o.CreateCSVFileForExcel);
    w.Bool("Enable Logging", o.EnableLogging);
    w.Bool("Total Strobe Daily", o.TotalStrobeDaily);
    w.Bool("Use Packets Over TCP/IP", o.UsePacketsOverTCPIP);
    w.Bool("Suppress All Messages", o.SuppressAllMessages);
    w.Bool("Prompt For End Year", o.PromptForLastYear);
    w.Bool("Start Readings at Time Zero", o.StartReadingsAtTimeZero);
    w.Bool("Download Notepad With Site File", o.DownloadNotepadWithSiteFile);
    w.Bool("Backload Datalogger", o.BackLoadDataLogger);
    w.Bool("Default Not For Graphing Value", o.UseDefaultNotForGraphingValue);
    // After a load with its switch on, this field holds "NFG", and that text is what gets stored.
    // The line width, the PDF size and the axes and split-graph choices below are likewise written
    // as the values in effect.
    w.Str("Not For Graphing Value", o.NotForGraphingValue);
    w.Bool("Prompt For PRN File Name", o.PromptForPrnFileNameWhenProcessing);
    w.Bool("Warn about PRN File Name Conflict", o.WarnAboutPrnFileNameConflicts);
    w.Bool("Give NotGraphed Sensor Warning", o.WarnAboutNotGraphedSensor);
    w.Bool("Remove Bad Multiplexor Bank Readings", o.RemoveBadMUXBanks);
    w.Bool("Warn About Removing Bad Multiplexor Bank Readings", o.WarnAboutRemovingBadMUXBanks);
    w.Bool("Estimate Thaw", o.EstimateSpringThaw);
    w.Int("Days of Thaw Data", o.DaysOfDataForSpringThaw);
    w.Int("Days of Thaw Data Extrapolation", o.DaysOfSpringThawExtrapolated);
    w.Str("Custom Unit Library", o.CustomUnitsFile);
    w.Bool("Use Default Chart Line Width", o.UseDefaultLineWidth);
    w.Int("Chart Line Width", o.LineWidth);
    w.Bool("Save PDF File", o.SavePDFFile);
    w.Bool("Use Default PDF File Size", o.UseDefaultPDFSize);
    w.Int("PDF File Width", o.PDFFileWidth);
    w.Int("PDF File Height", o.PDFFileHeight);
    w.Bool("Use Default Axes Settings", o.UseDefaultAxesSettings);
    w.Bool("Use Multiple Vertical Axes", o.UseMultipleVerticalAxes);
    w.Bool("Use Default Split Graph On Backwards Time", o.UseDefaultSplitGraphOnBackwardsTime);
    w.Bool("Split Graph On Backwards Time", o.SplitGraphOnBackwardsTime);
    w.Bool("Use Default CSV Date Stamp", o.UseDefaultCSVDateStamp);
    w.Bool("CSV Date Stamp in one Column", o.CSVDateStampInOneColumn);
    w.Bool("CSV Time Stamp Has UTC Offset", o.CSVTimeStampHasUTCOffset);
    w.Str("CSV Date Separator", o.CSVDateSeparator);
    w.Str("CSV Date Format", o.CSVDateFormat);
    w.Str("CSV Time Separator", o.CSVTimeSeparator);
    w.Str("CSV Time Format", o.CSVTimeFormat);
}

bool FileExists(const std::string& path) {
    // The error_code form makes a path that cannot be examined count as missing instead of
    // throwing and ending the whole load. A directory counts as missing too, because only a
    // regular file passes.
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(fs::path(path), ec);
}

void ReadAudio(const TIniFile& ini, const TConfigFolders& folders, TAudioOptions& a) {
    // The steps below depend on their order: the stored paths are read, their names decide the
    // default of the switch, the switch may replace all four, and lastly each path whose file is
    // missing falls back. Judging the names after any replacement would make custom sounds look
    // like the program's own.
    TAudioOptions d;
    SetAudioDefaults(d, folders.ProgramFolder);
    const TReader r{ini, SectionAudio};
    a.Enabled = r.Bool("Audio Feedback", true);
    a.MonitorPulseWavFile = r.Str("Monitor Pulse Sound File", d.MonitorPulseWavFile);
    a.DownloadSuccessfulWavFile = r.Str("Download Sound File", d.DownloadSuccessfulWavFile);
    a.CommunicationsErrorWaveFile = r.Str("Com Error Sound File", d.CommunicationsErrorWaveFile);
    a.RawProcessingCompleteWavFile =
        r.Str("RAW Processed Sound File", d.RawProcessingCompleteWavFile);
    // The switch defaults to on exactly when all four paths still name the
    // program's own sounds (by file name, case-sensitive).
    const bool looksDefault =
        a.MonitorPulseWavFile.find("Click.wav") != std::string::npos &&
        a.DownloadSuccessfulWavFile.find("Boing.wav") != std::string::npos &&
        a.CommunicationsErrorWaveFile.find("Laser.wav") != std::string::npos &&
        a.RawProcessingCompleteWavFile.find("Boing.wav") != std::string::npos;
    // looksDefault matters only when the key is missing; a stored number wins over it. A file
    // without audio keys has the default paths, so the switch comes out on. A single custom sound
    // such as "Beep.wav" turns it off, which keeps that path from being replaced below.
    a.UseDefaultSounds = r.Bool("Use Default Sounds", looksDefault);
    if (a.UseDefaultSounds) {
        a.MonitorPulseWavFile = d.MonitorPulseWavFile;
        a.DownloadSuccessfulWavFile = d.DownloadSuccessfulWavFile;
        a.CommunicationsErrorWaveFile = d.CommunicationsErrorWaveFile;
        a.RawProcessingCompleteWavFile = d.RawProcessingCompleteWavFile;
    }
    // These checks run in either state of the switch and treat each path alone, so one lost custom
    // sound is replaced while the other three stay. UseDefaultSounds is not changed by this. The
    // replacement is not checked, so the result can still name a file that does not exist.
    if (!FileExists(a.MonitorPulseWavFile)) a.MonitorPulseWavFile = d.MonitorPulseWavFile;
    if (!FileExists(a.DownloadSuccessfulWavFile))
        a.DownloadSuccessfulWavFile = d.DownloadSuccessfulWavFile;
    if (!FileExists(a.CommunicationsErrorWaveFile))
        a.CommunicationsErrorWaveFile = d.CommunicationsErrorWaveFile;
    if (!FileExists(a.RawProcessingCompleteWavFile))
        a.RawProcessingCompleteWavFile = d.RawProcessingCompleteWavFile;
}

// Stores the paths as they now stand, so a sound that fell back during the load is saved as the
// program's own path and the lost custom path leaves the file.
void WriteAudio(TIniFile& ini, const TAudioOptions& a) {
    const TWriter w{ini, SectionAudio};
    w.Bool("Audio Feedback", a.Enabled);
    w.Str("Monitor Pulse Sound File", a.MonitorPulseWavFile);
    w.Str("Download Sound File", a.DownloadSuccessfulWavFile);
    w.Str("Com Error Sound File", a.CommunicationsErrorWaveFile);
    w.Str("RAW Processed Sound File", a.RawProcessingCompleteWavFile);
    w.Bool("Use Default Sounds", a.UseDefaultSounds);
}

}  // namespace

// The three objects are filled in place, in the order of the calls below. When a bad number throws
// halfway, the sections before it have been taken over and the later ones keep their old values; a
// caller that needs all or nothing should load into temporary objects.
void OpenConfigFromIni(const TIniFile& ini, const TConfigFolders& folders,
                       TAllCommunicationSettings& com, TProjectOptions& options,
                       TAudioOptions& audio) {
    const TReader g{ini, SectionDefaultLoggerGeneration};
    // These numbers do not control what is loaded: both generations of every connection kind are
    // read below, whichever one is the default.
    com.DefaultLoggerGeneration.Direct = g.Int("Direct", 1);
    com.DefaultLoggerGeneration.Modem = g.Int("Modem", 1);
    com.DefaultLoggerGeneration.Packet = g.Int("Packet", 1);
    com.DefaultLoggerGeneration.Socket = g.Int("Socket", 1);

    // Section name and generation number must agree in each call. The name says where to look,
    // while the number selects the defaults and, for modem, socket and packet, the spelling of
    // some keys.
    ReadDirect(ini, SectionDirect, 1, com.Direct);
    ReadDirect(ini, SectionGen2Direct, 2, com.Gen2Direct);
    ReadModem(ini, SectionModem, 1, com.Modem);
    ReadModem(ini, SectionGen2Modem, 2, com.Gen2Modem);
    ReadSocket(ini, SectionSocket, 1, com.Socket);
    ReadSocket(ini, SectionGen2Socket, 2, com.Gen2Socket);
    ReadPacket(ini, SectionPacket, 1, com.Packet);
    ReadPacket(ini, SectionGen2Packet, 2, com.Gen2Packet);

    ReadOptions(ini, folders, options);
    ReadAudio(ini, folders, audio);
}

void OpenConfigFromIni(const std::string& fileName, const TConfigFolders& folders,
                       TAllCommunicationSettings& com, TProjectOptions& options,
                       TAudioOptions& audio) {
    // Loading works on a const object, so the defaults used for missing keys are not added to it;
    // they reach the file only through a later save.
    const TIniFile ini(fileName);
    OpenConfigFromIni(ini, folders, com, options, audio);
}

// Changes only the TIniFile object it is given. A caller of this overload that wants the result on
// disk has to call UpdateFile afterwards, as the overload below does.
void SaveConfigAsIni(TIniFile& ini, const TAllCommunicationSettings& com,
                     const TProjectOptions& options, const TAudioOptions& audio) {
    const TWriter g{ini, SectionDefaultLoggerGeneration};
    g.Int("Direct", com.DefaultLoggerGeneration.Direct);
    g.Int("Modem", com.DefaultLoggerGeneration.Modem);
    g.Int("Packet", com.DefaultLoggerGeneration.Packet);
    g.Int("Socket", com.DefaultLoggerGeneration.Socket);

    WriteDirect(ini, SectionDirect, com.Direct);
    WriteDirect(ini, SectionGen2Direct, com.Gen2Direct);
    WriteModem(ini, SectionModem, 1, com.Modem, options.DefaultPhoneBook);
    WriteModem(ini, SectionGen2Modem, 2, com.Gen2Modem, options.DefaultPhoneBook);
    WriteSocket(ini, SectionSocket, 1, com.Socket);
    WriteSocket(ini, SectionGen2Socket, 2, com.Gen2Socket);
    WritePacket(ini, SectionPacket, 1, com.Packet);
    WritePacket(ini, SectionGen2Packet, 2, com.Gen2Packet);

    WriteOptions(ini, options);
    WriteAudio(ini, audio);
}

void SaveConfigAsIni(const std::string& fileName, const TAllCommunicationSettings& com,
                     const TProjectOptions& options, const TAudioOptions& audio) {
    // Starting from the file's present contents is what keeps foreign keys and sections; an object
    // started empty would drop them when the file is replaced.
    TIniFile ini(fileName);
    SaveConfigAsIni(ini, com, options, audio);
    // Comes after all sections are in place, so the file is replaced once with the complete set
    // and not left half changed if an earlier step throws.
    ini.UpdateFile();
}
