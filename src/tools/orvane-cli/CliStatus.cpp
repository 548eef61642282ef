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
#include "CliLoggerSession.h"
#include "CliStatusText.h"
#include "util/HexUtils.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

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

class TJsonObject {
public:
    void Add(const char* name, const std::string& value) {
        FText += FText.empty() ? "{" : ",";
        FText += "\"" + std::string(name) + "\":" + value;
    }
    std::string Text() const { return (FText.empty() ? "{" : FText) + "}"; }

private:
    std::string FText;
};

std::string JsonText(const std::string& latin1) {
    std::string out = "\"";
    for (char ch : Latin1ToUtf8(latin1)) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') out += '\\', out += ch;
        else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else out += ch;
    }
    return out + "\"";
}

std::string Json(bool v) { return v ? "true" : "false"; }
std::string Json(int32_t v) { return IntToStr(v); }
std::string Json(uint8_t v) { return IntToStr(v); }
std::string Json(uint16_t v) { return IntToStr(v); }
std::string Json(double v) { return std::isfinite(v) ? FloatToStr(v) : "null"; }
std::string Json(const std::string& v) { return JsonText(v); }
std::string Json(const TKB16TimeReading& t) {
    return "{\"Hour\":" + Json(t.Hour) + ",\"Min\":" + Json(t.Min) + ",\"Sec\":" + Json(t.Sec) + "}";
}
std::string Json(const TKB16VoltageReading& r) {
    return "{\"MSB\":" + Json(r.MSB) + ",\"LSB\":" + Json(r.LSB) + "}";
}
template <typename T, int L, int H>
std::string Json(const TRangeArray<T, L, H>& a) {
    std::string out = "[";
    for (int i = L; i <= H; ++i) out += (i > L ? "," : "") + Json(a[i]);
    return out + "]";
}

}  // namespace

std::string StatusJson(const TDecodedLoggerHeader& d, const TKB16DateTime& c, const TLoggerHeader& h) {
    TJsonObject o;
#define F(name) o.Add(#name, Json(d.name))
    // Fields whose JSON key keeps the spelling it has always been printed with.
#define K(key, name) o.Add(key, Json(d.name))
    F(UnitNumber); F(UnitDescription); F(MemoryFull); F(MemoryOutOfSync); F(LastRecording);
    F(AnalogsEnabled); F(AccumEnabled); F(StrobeEnabled); F(StrobeAccumEnabled); F(ParallelsEnabled);
    F(RecordingMode); F(AutoAlert); F(SnapShotModeEnabled); F(StopOnMemFull); F(StartMode);
    F(PowerSwitcherDisabled); F(VoltageBoosterDisabled); F(MUXOK); F(SampleRate);
    F(AnalogExcept); F(ParallelExcept); F(StrobeExcept); F(Minimum); F(Maximum); F(Average);
    F(ROMVer40); F(MajorVersion); F(MinorVersion); F(ReleaseVersion); F(VersionString);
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
    TJsonObject clock;
#define C(name) clock.Add(#name, Json(c.name))
    C(Year); C(Month); C(Day); C(DayOfWeek); C(NextRecHour); C(Hour); C(NextRecMin); C(Min);
    C(NextRecSec); C(Sec);
#undef C
    o.Add("Clock", clock.Text());
    o.Add("Header", "\"" + BinToHex(h.data(), h.size()) + "\"");
    return o.Text();
}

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
    if (error.empty() && options.Address.empty()) error = "no logger address given";
    TCliLoggerSession session("status");
    if (!session.ArgumentsOk(error)) return 2;
    if (!session.Start(options)) return 2;
    return session.Run([&](TLoggerHWInterface& logger) {
        logger.CommunicationProgress().SetActionDescription("Reading status");
        TKB16DateTime clock;
        int r = logger.GetKB16DateTime(clock);
        if (r == crOK) {
            logger.CommunicationProgress().SetProgress(30);
            TLoggerHeader header{};
            r = logger.OrmReadLoggerHeader(header);
            if (r == crOK) {
                logger.CommunicationProgress().SetProgress(100);
                TDecodedLoggerHeader decoded;
                logger.OrmDecodeLoggerHeader(header, decoded);
                if (json) std::printf("%s\n", StatusJson(decoded, clock, header).c_str());
                else PrintStatusText(decoded, clock, Now());
                return 0;
            }
        }
        if (r != crCancelled)
            session.Error("the logger did not answer (result " + std::to_string(r) + ")");
        return 1;
    });
}
