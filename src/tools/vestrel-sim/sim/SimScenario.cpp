/*
 * Turns "Key=Value" text into a simulated logger's scenario, and that scenario into the 160 header
 * bytes a recording starts from. ScenarioFromIni walks the INI text and hands each key to
 * SetScenarioOption, which checks a single value and stores it, starting from the defaults of the
 * constructor. Checks that depend on the model wait until DecodedHeader, because the options may
 * arrive in any order and the model may be set last. BuildHeader therefore has to be called after
 * the last option; it encodes the decoded header and overlays the KB16 calibration bytes. Bad
 * input is reported by std::runtime_error with a message for the user.
 */
#include "tools/vestrel-sim/sim/SimScenario.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "tools/vestrel-sim/sim/SimTime.h"
#include "logger/records/LoggerHeader.h"
#include "util/IniFile.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"


// Signals is indexed by channel number, so slot 0 keeps the plain TSimSignal defaults and is not
// set here.
TSimScenario::TSimScenario() {
    // Every channel gets a different, plausible daily curve.
    for (int c = 1; c <= 25; ++c) {
        TSimSignal& s = Signals[c];
        // Multiplying by 7 modulo 11 scatters the means of neighbouring channels over 0.60 to 1.30
        // V: channel 1 gives 0.6 + 0.07 * 7 = 1.09, channel 2 gives 14 % 11 = 3 and so 0.81. The
        // pattern repeats after 11 channels; the other terms use different divisors, so channels 1
        // and 12 still differ.
        s.Mean = 0.6 + 0.07 * ((c * 7) % 11);
        s.Amplitude = 0.15 + 0.03 * (c % 5);
        s.PeriodHours = (c % 3 == 0) ? 12.0 : 24.0;
        s.Phase = 0.4 * c;
        s.DriftPerDay = (c % 4 == 1) ? 0.002 : 0.0;
        s.Noise = 0.004;
    }
}

// The result is also the highest channel number that DecodedHeader accepts.
int TSimScenario::TotalChannels() const {
    switch (Model) {
        case TSimModel::GV: return 11;
        case TSimModel::GZ: return 25;
        default: return 8;
    }
}

int TSimScenario::MaxRAM() const {
    if (IsGen2()) return 0xF800;         // four notepads (0-3) fill 0xF800-0xFFFF
    return MemoryKB <= 32 ? 0x7F00 : 0xFE00;  // one notepad follows
}

int TSimScenario::NotepadCount() const { return IsGen2() ? 4 : 1; }

int TSimScenario::DateMarkers() const {
    if (!IsGen2()) return 5;
    // The minor version counts only within major version 4: 4.1 gives five bytes, 4.2 and 5.0 give
    // six.
    return (MajorVersion > 4 || (MajorVersion == 4 && MinorVersion > 1)) ? 6 : 5;
}

// Describes a logger that has just restarted and holds no records yet. The channel and accumulator
// lists are filtered here because ParseList accepts any integer: numbers outside the range are
// dropped without an error, which also keeps them from indexing outside the flag arrays.
TDecodedLoggerHeader TSimScenario::DecodedHeader() const {
    TDecodedLoggerHeader d;
    const int total = TotalChannels();
    d.IsKB16 = Model == TSimModel::KB16;
    d.IsGVLogger = Model == TSimModel::GV;
    d.IsGZLogger = Model == TSimModel::GZ;
    d.ROMVer40 = d.IsKB16;
    d.UnitNumber = uint8_t(UnitNumber);
    d.UnitDescription = Description;
    for (int c : Channels)
        if (c >= 1 && c <= total) d.AnalogActive[c] = d.AnalogsEnabled = true;
    // The 5 V range stops at channel 8 on every model, so the limit is fixed and not the model's
    // total.
    for (int c : FiveVolt)
        if (c >= 1 && c <= 8) d.Analog5VoltScale[c] = true;
    for (int a : Accumulators)
        if (a >= 1 && a <= 7) d.AccumActive[a] = true;
    // The strobe counter borrows accumulator flags on top of those listed: two bytes mark number
    // 8, four bytes mark 6 to 8 and the overflow flag. A one-byte strobe marks none.
    if (StrobeBytes == 2) d.AccumActive[8] = true;
    if (StrobeBytes == 4) d.AccumActive[6] = d.AccumActive[7] = d.AccumActive[8] = d.AccumOverflow = true;
    // Has to follow the strobe lines, so that a strobe of two or four bytes enables the
    // accumulators even when none is listed.
    for (int a = 1; a <= 8; ++a) d.AccumEnabled |= d.AccumActive[a];
    d.StrobeEnabled = d.StrobeAccumEnabled = StrobeBytes > 0;
    d.ParallelsEnabled = Parallels || Multiplexed;
    d.ParallelModeNormal = true;
    d.RecordingMode = Exception ? 1 : 0;
    d.StopOnMemFull = StopOnMemFull;
    d.MUXOK = Multiplexed;
    d.ReadingsPerWakeup = Multiplexed ? 2 : 1;
    d.ReadingsPerSecond = 256;
    // Splits the seconds into clock fields: 4530 becomes 1, 15 and 30. Rates set through ToRate
    // stay below 24 hours, so the hour is at most 23.
    d.SampleRate.Hour = uint8_t(SampleRateSec / 3600);
    d.SampleRate.Min = uint8_t(SampleRateSec / 60 % 60);
    d.SampleRate.Sec = uint8_t(SampleRateSec % 60);
    d.AnalogExcept = Exception;
    // ExceptionChannels holds channel 1 by default, so without the test of Exception a timed
    // recording would carry a marked exception channel.
    for (int c : ExceptionChannels)
        if (Exception && c >= 1 && c <= total) d.ExceptionChannels[c] = true;
    d.ExceptionMode = ExceptionMode;
    d.AnalogExceptValue = ExceptionValue;
    d.AnalogWindowSize = ExceptionWindow;
    d.DoublePrecision = DoublePrecision;
    d.Minimum = Minimum;
    d.Maximum = Maximum;
    d.Average = Average;
    // Guards against a zero or negative SummaryEvery assigned directly, past the option check. An
    // enabled summary thus has a count of at least 1, and a count of 0 occurs only with a disabled
    // one.
    const int every = std::max(1, SummaryEvery);
    d.MinDelay = Minimum ? SummaryDelay : 0;
    d.MinCount = Minimum ? every : 0;
    d.MaxDelay = Maximum ? SummaryDelay : 0;
    d.MaxCount = Maximum ? every : 0;
    d.AvgDelay = Average ? SummaryDelay : 0;
    d.AvgCount = Average ? every : 0;
    d.MaxRAM = MaxRAM();
    d.MainBatteryVolt = MainBattery;
    d.AUXBatteryVolt = AuxBattery;
    // The firmware options have no effect on a KB16, which gets -1 for both version numbers and 0
    // for the release.
    d.MajorVersion = IsGen2() ? MajorVersion : -1;
    d.MinorVersion = IsGen2() ? MinorVersion : -1;
    d.ReleaseVersion = IsGen2() ? ReleaseVersion : 0;
    d.TotalSectors = IsGen2() ? Sectors : 1;
    d.StartSector = d.CurrentSector = 1;
    // Both pointers stand at the first address after the 160 header bytes; being equal, they
    // describe an empty memory.
    d.MemStartPointer = d.MemStopPointer = 160;
    d.ROMVersion = 40;
    return d;
}

TBytes TSimScenario::BuildHeader() const {
    TLoggerHeader h{};
    EncodeLoggerHeader(DecodedHeader(), h);
    TBytes calibration;
    // Runs after the encoding so that the calibration bytes replace whatever was encoded at 64 to
    // 79. The copy is capped at 16 bytes to stay inside that area, and text that does not decode
    // leaves the encoded bytes as they are.
    if (!IsGen2() && HexToBin(SpanZero, calibration))
        std::copy_n(calibration.begin(), std::min<size_t>(calibration.size(), 16), h.begin() + 64);
    return TBytes(h.begin(), h.end());
}

namespace {

// Blank items are skipped, so "1, 2,,3" gives 1, 2, 3 and an empty value gives an empty list that
// replaces the default. Order and duplicates are kept; the range is not checked here.
std::vector<int> ParseList(const std::string& key, const std::string& value) {
    std::vector<int> out;
    std::string item;
    std::stringstream ss(value);
    while (std::getline(ss, item, ',')) {
        item = Trim(item);
        if (item.empty()) continue;
        int n = 0;
        if (!TryStrToInt(item, n)) throw std::runtime_error(key + ": '" + item + "' is not a number");
        out.push_back(n);
    }
    return out;
}

// Both limits are inclusive, and text that is no number gets the same message as a number out of
// range.
int ToInt(const std::string& key, const std::string& value, int lo, int hi) {
    int n = 0;
    if (!TryStrToInt(value, n) || n < lo || n > hi)
        throw std::runtime_error(key + ": '" + value + "' is not a number from " +
                                 std::to_string(lo) + " to " + std::to_string(hi));
    return n;
}

double ToFloat(const std::string& key, const std::string& value) {
    double d = 0;
    // A NaN would pass range tests such as the one for Days, since its comparisons are false, so
    // non-finite values are refused here.
    if (!TryStrToFloat(value, d) || !std::isfinite(d))
        throw std::runtime_error(key + ": '" + value + "' is not a number");
    return d;
}

bool ToBool(const std::string& key, const std::string& value) {
    std::string v = LowerCase(Trim(value));
    if (v == "1" || v == "yes" || v == "true" || v == "on") return true;
    if (v == "0" || v == "no" || v == "false" || v == "off") return false;
    throw std::runtime_error(key + ": '" + value + "' is not 1 or 0");
}

int64_t ToTime(const std::string& key, const std::string& value) {
    int64_t s = 0;
    if (!SimParseTime(value, s))
        throw std::runtime_error(key + ": '" + value + "' is not a date YYYY-MM-DD [hh:mm:ss]");
    return s;
}

// A colon selects the clock form: "00:10:00" and "600" both give 600. Both forms end at 86399
// seconds, which is 23:59:59.
int ToRate(const std::string& key, const std::string& value) {
    int h = 0, m = 0, s = 0;
    std::string v = Trim(value);
    if (v.find(':') != std::string::npos) {
        if (!TryParseHMS(v, h, m, s) || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
            throw std::runtime_error(key + ": '" + value + "' is not a rate hh:mm:ss");
        int r = h * 3600 + m * 60 + s;
        // "00:00:00" passes the field checks above, so a zero rate has to be caught separately.
        if (r <= 0) throw std::runtime_error(key + ": the rate must be above 0");
        return r;
    }
    return ToInt(key, v, 1, 86399);
}

}  // namespace

// Keys match in any letter case, while rawKey keeps the user's spelling for the messages. Setting
// a key again replaces the earlier value, except for outages, which accumulate.
void SetScenarioOption(TSimScenario& sc, const std::string& rawKey, const std::string& value) {
    const std::string key = LowerCase(Trim(rawKey));
    const std::string v = Trim(value);
    if (key == "model") {
        std::string m = UpperCase(v);
        if (m == "KB16") sc.Model = TSimModel::KB16;
        else if (m == "GV") sc.Model = TSimModel::GV;
        else if (m == "GZ") sc.Model = TSimModel::GZ;
        else throw std::runtime_error("Model: '" + value + "' is not KB16, GV or GZ");
    } else if (key == "memory") {
        sc.MemoryKB = ToInt(rawKey, v, 32, 64);
        // The range check above lets values such as 48 through.
        if (sc.MemoryKB != 32 && sc.MemoryKB != 64)
            throw std::runtime_error("Memory: a KB16 has 32 or 64 KB");
    } else if (key == "sectors") sc.Sectors = ToInt(rawKey, v, 2, 64);
    else if (key == "firstsector") sc.FirstSector = ToInt(rawKey, v, 1, 63);
    else if (key == "firmware") {
        int maj = 0, min = 0;
        // The parts are read as two integers, not as a decimal fraction: 4.10 means minor version
        // 10 and is newer than 4.2.
        if (std::sscanf(v.c_str(), "%d.%d", &maj, &min) != 2 || maj < 0 || maj > 15 || min < 0 ||
            min > 15)
            throw std::runtime_error("Firmware: '" + value + "' is not major.minor (0-15 each)");
        sc.MajorVersion = maj;
        sc.MinorVersion = min;
    } else if (key == "release") sc.ReleaseVersion = ToInt(rawKey, v, 0, 4095);
    else if (key == "unit") sc.UnitNumber = ToInt(rawKey, v, 0, 255);
    else if (key == "description") sc.Description = v.substr(0, 11);
    else if (key == "mainbattery") sc.MainBattery = ToFloat(rawKey, v);
    else if (key == "auxbattery") sc.AuxBattery = ToFloat(rawKey, v);
    else if (key == "notepad") {
        TBytes b;
        // The bytes are decoded only to check them; the scenario keeps the hex text. SpanZero is
        // treated the same way, and BuildHeader decodes it again.
        if (!HexToBin(v, b) || b.size() > 1536)
            throw std::runtime_error("Notepad: hex digit pairs, at most 1536 bytes");
        sc.Notepad = v;
    } else if (key == "spanzero") {
        TBytes b;
        if (!HexToBin(v, b) || b.size() != 16)
            throw std::runtime_error("SpanZero: 16 hex digit pairs (KB16 header bytes 64-79)");
        sc.SpanZero = v;
    } else if (key == "rate") sc.SampleRateSec = ToRate(rawKey, v);
    else if (key == "start") sc.Start = ToTime(rawKey, v);
    else if (key == "clock") sc.Clock = ToTime(rawKey, v);
    else if (key == "days") {
        sc.Days = ToFloat(rawKey, v);
        if (sc.Days < 0 || sc.Days > 3660) throw std::runtime_error("Days: 0 to 3660");
    } else if (key == "channels") sc.Channels = ParseList(rawKey, v);
    else if (key == "fivevolt") sc.FiveVolt = ParseList(rawKey, v);
    else if (key == "double") sc.DoublePrecision = ToBool(rawKey, v);
    else if (key == "accumulators") sc.Accumulators = ParseList(rawKey, v);
    else if (key == "strobe") {
        sc.StrobeBytes = ToInt(rawKey, v, 0, 4);
        if (sc.StrobeBytes == 3) throw std::runtime_error("Strobe: 0, 1, 2 or 4 bytes");
    } else if (key == "parallels") sc.Parallels = ToBool(rawKey, v);
    else if (key == "multiplexed") sc.Multiplexed = ToBool(rawKey, v);
    else if (key == "muxcard") sc.MuxCard = ToBool(rawKey, v);
    else if (key == "exception") sc.Exception = ToBool(rawKey, v);
    else if (key == "exceptionchannels") sc.ExceptionChannels = ParseList(rawKey, v);
    else if (key == "exceptionmode") sc.ExceptionMode = ToInt(rawKey, v, 0, 3);
    else if (key == "exceptionvalue") sc.ExceptionValue = ToInt(rawKey, v, 0, 127);
    else if (key == "exceptionwindow") sc.ExceptionWindow = ToInt(rawKey, v, 0, 127);
    else if (key == "minimum") sc.Minimum = ToBool(rawKey, v);
    else if (key == "maximum") sc.Maximum = ToBool(rawKey, v);
    else if (key == "average") sc.Average = ToBool(rawKey, v);
    else if (key == "summaryevery") sc.SummaryEvery = ToInt(rawKey, v, 1, 65535);
    else if (key == "summarydelay") sc.SummaryDelay = ToInt(rawKey, v, 0, 65535);
    else if (key == "stoponmemfull") sc.StopOnMemFull = ToBool(rawKey, v);
    else if (StartsText("outage", key)) {
        // "YYYY-MM-DD hh:mm:ss,minutes"
        size_t comma = v.rfind(',');
        // The split is at the last comma, so what follows it is the minutes and everything before
        // it is the start time.
        if (comma == std::string::npos)
            throw std::runtime_error("Outage: 'YYYY-MM-DD hh:mm:ss,minutes'");
        TSimOutage o;
        o.Start = ToTime(rawKey, v.substr(0, comma));
        o.Minutes = ToInt(rawKey, Trim(v.substr(comma + 1)), 1, 60 * 24 * 30);
        // Whatever follows "outage" in the key is not read: Outage1 and Outage2 only make the keys
        // distinct, and entries are kept in the order they arrive.
        sc.Outages.push_back(o);
    } else if (key == "randomoutages") sc.RandomOutages = ToInt(rawKey, v, 0, 1000);
    else if (key == "seed") sc.Seed = uint32_t(ToInt(rawKey, v, 0, 2147483647));
    else if (StartsText("signal", key)) {
        // SignalN=mean,amplitude,periodHours[,driftPerDay[,noise[,phase]]]
        int n = 0;
        // Skips the six letters of "signal", so "Signal12" gives 12. The range keeps the number
        // within the Signals array.
        if (!TryStrToInt(key.substr(6), n) || n < 1 || n > 25)
            throw std::runtime_error(rawKey + ": channel number 1-25 expected");
        std::vector<double> f;
        std::string item;
        std::stringstream ss(v);
        while (std::getline(ss, item, ',')) f.push_back(ToFloat(rawKey, item));
        // The count is tested first, so f[2] exists when it is read. The period must be positive
        // because the signal formula divides by it.
        if (f.size() < 3 || f.size() > 6 || f[2] <= 0)
            throw std::runtime_error(rawKey + ": mean,amplitude,periodHours[,drift[,noise[,phase]]]");
        TSimSignal& s = sc.Signals[n];
        s.Mean = f[0];
        s.Amplitude = f[1];
        s.PeriodHours = f[2];
        // Omitted trailing values keep what the channel already has. On a fresh scenario,
        // "Signal5=1,0.2,12" leaves the constructor's drift of 0.002, noise of 0.004 and phase of
        // 2.0.
        if (f.size() > 3) s.DriftPerDay = f[3];
        if (f.size() > 4) s.Noise = f[4];
        if (f.size() > 5) s.Phase = f[5];
    } else {
        throw std::runtime_error("unknown scenario key '" + rawKey + "'");
    }
}

// Sections do not affect how a key is understood; they only appear in errors. The first bad key
// ends the load, and no partial scenario is returned.
TSimScenario ScenarioFromIni(const std::string& text) {
    TIniFile ini;
    ini.LoadFromText(text);
    TSimScenario sc;
    for (const std::string& section : ini.ReadSections()) {
        for (const std::string& key : ini.ReadSection(section)) {
            const std::string* value = ini.FindValue(section, key);
            if (!value) continue;
            try {
                SetScenarioOption(sc, key, *value);
            } catch (const std::runtime_error& e) {
                // Puts the section in front of the message, as in "[Recording] Days: 0 to 3660".
                throw std::runtime_error("[" + section + "] " + e.what());
            }
        }
    }
    return sc;
}

// This text is written by hand and not derived from SetScenarioOption, so a key added or a range
// changed there must be changed here too.
std::string ScenarioKeysHelp() {
    return
        "  Model=KB16|GV|GZ          logger board (8, 11 or 25 analog channels)\n"
        "  Memory=32|64              KB16 memory in KB\n"
        "  Sectors=N                 GV/GZ: 64 KB flash sectors (2-64, data in 1..N-1)\n"
        "  FirstSector=N             GV/GZ: the sector the history's recording began in\n"
        "  Firmware=4.2 Release=N    GV/GZ firmware version (above 4.1: year in stamps)\n"
        "  Unit=N Description=TEXT   logger number and 11-character description\n"
        "  MainBattery=V AuxBattery=V\n"
        "  Notepad=HEX               initial notepad bytes (512 per block)\n"
        "  SpanZero=HEX              KB16: the 16 span-and-zero calibration bytes\n"
        "  Rate=hh:mm:ss|seconds     sample rate\n"
        "  Start=YYYY-MM-DD[ hh:mm:ss]  first record (default: Days before Clock)\n"
        "  Clock=YYYY-MM-DD[ hh:mm:ss]  logger clock at start-up (default: now)\n"
        "  Days=D                    history recorded before the clock time\n"
        "  Channels=1,2,3            active analog channels; FiveVolt=1,3 on the 5 V range\n"
        "  Double=1                  double precision (two bytes per reading)\n"
        "  Accumulators=1,2          active accumulators 1-7\n"
        "  Strobe=0|1|2|4            strobe counter bytes\n"
        "  Parallels=1               record the parallel inputs\n"
        "  Multiplexed=1             two banks per wake-up (channels 9-16 in bank 2)\n"
        "  MuxCard=0                 no multiplexer card: every reading is of bank 1\n"
        "  Exception=1 ExceptionChannels=1 ExceptionMode=0-3 ExceptionValue=0-127\n"
        "      ExceptionWindow=0-127 exception recording instead of timed\n"
        "  Minimum=1 Maximum=1 Average=1 SummaryEvery=N SummaryDelay=N  summaries\n"
        "  StopOnMemFull=1           stop when memory is full (else the ring wraps)\n"
        "  Outage[N]=YYYY-MM-DD hh:mm:ss,minutes  a power interruption (Outage1=, Outage2=...\n"
        "                            in a file; --set Outage=... repeatable)\n"
        "  RandomOutages=N Seed=N    random power interruptions in the history\n"
        "  SignalN=mean,amplitude,periodHours[,driftPerDay[,noise[,phase]]]  volts\n";
}
