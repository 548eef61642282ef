// orvane-cli status ADDRESS: the Status page's texts (CliStatusText.cpp).
// orvane-cli status ADDRESS --json: the logger's clock and header as one JSON
// object: every decoded header field under its own name (arrays from element 1;
// three fields under the key they have always been printed with, see the help),
// "Clock" with the ten clock bytes by name, "Header" as 320 hex digits.

#include <cmath>
#include <cstdio>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliJson.h"
#include "CliLoggerSession.h"
#include "CliStatusText.h"
#include "util/HexUtils.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"
#include "visit/LoggerConnection.h"

namespace {

const char* const StatusHelp =
    "Usage: orvane-cli status ADDRESS [--json] [--gen 1|2] [--baud N] [--settings FILE]\n"
    "\n"
    "Reads the logger's clock and header and prints the Status page as \"label: value\"\n"
    "lines (its messages go to standard error). With --json it prints one JSON\n"
    "object instead: every field of\n"
    "the decoded header under its own name (arrays as JSON arrays, channel 1 first),\n"
    "\"Clock\" with the ten clock fields and \"Header\" as 320 hex digits.\n"
    "\n"
    "Keys keep the names they have always been printed with:\n"
    "  \"IsUnknownLogger\"         true for a second-generation logger (GV or GZ\n"
    "                            board), false for a KB16\n"
    "  \"InterationCounter\"       the header's IterationCounter\n"
    "  \"ParallelModeCompliment\"  the header's ParallelModeComplement (byte 29, bit 3)\n"
    "\n"
    "ADDRESS is the address-bar text: COM3, /dev/ttyUSB0, \"Site A|G2COM3\",\n"
    "\"Dam|R127.0.0.1:4001\" (socket), P127.0.0.1:4002 (packets), or a telephone\n"
    "number dialled with --modem. A G1/G2 prefix or --gen chooses the generation.\n"
    "\n"
    "Options:\n"
    "  --gen 1|2         logger generation (default: the prefix, else the settings')\n"
    "  --baud N          line speed (default: the settings' baud rate)\n"
    "  --settings FILE   project settings file with the communication settings\n"
    "  --modem DEVICE    modem port or modems.ini device for telephone numbers\n"
    "\n"
    "Exit status: 0 read; 1 the logger could not be read; 2 wrong arguments;\n"
    "130 cancelled (Ctrl-C).\n";

// One overload per field type lets the F, K and C macros below write the same Json(...) call for
// each field, with the compiler choosing the form. A field of a new type needs an overload here.
QJsonValue Json(bool v) { return v; }
QJsonValue Json(int32_t v) { return v; }
QJsonValue Json(uint8_t v) { return int(v); }
QJsonValue Json(uint16_t v) { return int(v); }
QJsonValue Json(double v) { return JsonNumber(v); }
QJsonValue Json(const std::string& v) { return JsonText(v); }
QJsonValue Json(const TKB16TimeReading& t) {
    return QJsonObject{{"Hour", Json(t.Hour)}, {"Min", Json(t.Min)}, {"Sec", Json(t.Sec)}};
}
QJsonValue Json(const TKB16VoltageReading& r) { return QJsonObject{{"MSB", Json(r.MSB)}, {"LSB", Json(r.LSB)}}; }
// Walks both bounds inclusively, so the lowest index lands at JSON position 0: an array declared 1
// to 8 gives eight entries, with channel 1 first. The element overloads have to stand above this
// template, because calls on built-in types inside it only see what is declared before it. An
// element that is itself a TRangeArray comes back here and gives a nested array.
template <typename T, int L, int H>
QJsonValue Json(const TRangeArray<T, L, H>& a) {
    QJsonArray out;
    for (int i = L; i <= H; ++i) out.append(Json(a[i]));
    return out;
}

// Builds the whole --json object from three sources: the decoded header field by field, the clock
// under "Clock", and the undecoded header bytes under "Header".
QJsonObject StatusJson(const TDecodedLoggerHeader& d, const TKB16DateTime& c, const TLoggerHeader& h) {
    QJsonObject o;
// The key is the field's name turned into text: F(WarmUp) becomes o["WarmUp"] = Json(d.WarmUp).
// Renaming a field of TDecodedLoggerHeader therefore renames the key in the output, unless the
// line changes to K with the old spelling.
#define F(name) o[#name] = Json(d.name)
    // Fields whose JSON key keeps the spelling it has always been printed with.
#define K(key, name) o[key] = Json(d.name)
    F(UnitNumber); F(UnitDescription); F(MemoryFull); F(MemoryOutOfSync); F(LastRecording);
    F(AnalogsEnabled); F(AccumEnabled); F(StrobeEnabled); F(StrobeAccumEnabled); F(ParallelsEnabled);
    F(RecordingMode); F(AutoAlert); F(SnapShotModeEnabled); F(StopOnMemFull); F(StartMode);
    F(PowerSwitcherDisabled); F(VoltageBoosterDisabled); F(MUXOK); F(SampleRate);
    F(AnalogExcept); F(ParallelExcept); F(StrobeExcept); F(Minimum); F(Maximum); F(Average);
    F(ROMVer40); F(MajorVersion); F(MinorVersion); F(ReleaseVersion); F(VersionString);
    // K reads IsGen2Logger but files it under the older key. Changing it to F would drop a key
    // that the help text promises to readers of the JSON.
    F(IsKB16); F(IsGVLogger); F(IsGZLogger); K("IsUnknownLogger", IsGen2Logger); F(ExceptionChannels);
    F(ExceptionParallels); F(StrobeException); F(ExceptionMode); F(WarmUp); F(DoublePrecision);
    F(AnalogExceptValue); F(AnalogWindowSize); F(Analog5VoltScale); F(AnalogActive); F(AccumActive);
    F(ParallelModeNormal); F(ParallelMode50MSec); F(ParallelModeOverflowEnable);
    K("ParallelModeCompliment", ParallelModeComplement); F(ParallelMUX); F(AUXOn); F(AccumOverflow); F(DoneSnapshotRun);
    F(ReadingsPerWakeup); F(ReadingsPerSecond); F(MaxRAM); F(AccumReading); F(StrobeAccumReading);
    F(ParallelReading); F(MainBatteryVolt); F(AUXBatteryVolt); F(MemStartPointer); F(MemStopPointer);
    F(AnalogReading); F(CountUntilStartMin); F(CountBetweenMin); F(CountUntilStartMax);
    F(CountBetweenMax); F(CountUntilStartAvg); F(CountBetweenAvg); F(AnalogMinimum);
    F(AnalogMaximum); F(AverageAnalog); K("InterationCounter", IterationCounter); F(ROMVersion); F(StatusByte);
    F(StartYear); F(MultiplexorEnabled); F(MinDelay); F(MinCount); F(MaxDelay); F(MaxCount);
    F(AvgDelay); F(AvgCount); F(StartSector); F(CurrentSector); F(TotalSectors); F(BytesOfStrobeCount);
#undef K
#undef F
    QJsonObject clock;
// Works as F does but fills the nested clock object, so clock fields such as Hour and Min cannot
// collide with keys of the header.
#define C(name) clock[#name] = Json(c.name)
    C(Year); C(Month); C(Day); C(DayOfWeek); C(NextRecHour); C(Hour); C(NextRecMin); C(Min);
    C(NextRecSec); C(Sec);
#undef C
    o["Clock"] = clock;
    // Taken from the raw bytes and not from the decoded fields, so a reader can check the decoding
    // against its source. At two digits per byte, the 320 digits stand for 160 bytes.
    o["Header"] = JsonText(BinToHex(h.data(), h.size()));
    return o;
}

}  // namespace
// Parses the arguments, opens a session and does the reading inside the callback given to Run.
// Nothing reaches standard output until clock and header have both been read, so a failed read
// leaves no half-printed page or object.
int CliStatus(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(StatusHelp, stdout);
        return 0;
    }
    TCliLinkOptions options;
    std::string error;
    bool json = false;
    TCliArgs()
        .Link(options)
        .Flag("--json", json)
        .Positional(options.Address, "more than one address given")
        .Parse(argc, argv, error);
    // Set only when parsing succeeded, so the parser's message is not replaced by this one.
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    // Created before the arguments are judged because the session itself is handed the error text
    // through ArgumentsOk. The link options go in later, with Start.
    TCliLoggerSession session("status");
    if (!session.ArgumentsOk(error)) return 2;
    if (!session.Start(options)) return 2;
    // The lambda captures by reference, so options, json and session are the locals of this
    // function; they stay alive because Run's result is awaited in the return statement.
    return session.Run([&](TLoggerHWInterface& logger) {
        logger.CommunicationProgress().SetActionDescription("Reading status");
        TKB16DateTime clock;
        // The header is only asked for when the clock was read, and both calls store into r. At
        // the end r thus holds the code of the first step that failed.
        int r = logger.GetKB16DateTime(clock);
        if (r == crOK) {
            logger.CommunicationProgress().SetProgress(30);
            TLoggerHeader header{};
            r = logger.OrmReadLoggerHeader(header);
            if (r == crOK) {
                logger.CommunicationProgress().SetProgress(100);
                TDecodedLoggerHeader decoded;
                logger.OrmDecodeLoggerHeader(header, decoded);
                // A note about the generation is a warning and does not stop the command: the page
                // or object is still printed and the result is still 0. It goes through the
                // session's messages, apart from the JSON.
                if (const std::string note = MatchGenerationToLogger(logger, header); !note.empty())
                    session.Messages().Warning(note);
                if (json) PrintJson(StatusJson(decoded, clock, header));
                else PrintStatusText(decoded, clock, Now(), session.Messages());
                return 0;
            }
        }
        // Reached only with r other than crOK, since the successful path has already returned. A
        // cancelled read adds no error line here, yet leaves the callback with 1 like any other
        // failure.
        if (r != crCancelled) session.Error("the status could not be read: " + ResultReason(logger, r));
        return 1;
    });
}
