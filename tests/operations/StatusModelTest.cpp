// The Status page model: the clock record, batteries, memory, fill time, the
// clock comparison and the texts of the header fields, as the page shows them.

#include <gtest/gtest.h>

#include <ostream>

#include "logger/records/WarmUpCodes.h"
#include "operations/ExpiryWarnings.h"
#include "operations/FillTime.h"
#include "operations/StatusModel.h"
#include "sensors/SensorFormat.h"

// Messages in failure output as their text.
void PrintTo(const TStatusMessage& m, std::ostream* os) { *os << int(m.Severity) << ":\"" << m.Text << "\""; }

namespace {

using S = TMessageSeverity;

// Builds a clock record without checking it, so tests can pass impossible values such as hour 24
// or month 0. The year is the logger's two-digit byte. The next recording is fixed at 10:15:00,
// and a test that needs another changes the field afterwards.
TKB16DateTime Clock(int year, int month, int day, int hour, int min, int sec) {
    TKB16DateTime c;
    c.Year = uint8_t(year), c.Month = uint8_t(month), c.Day = uint8_t(day), c.DayOfWeek = 1;
    c.Hour = uint8_t(hour), c.Min = uint8_t(min), c.Sec = uint8_t(sec);
    c.NextRecHour = 10, c.NextRecMin = 15, c.NextRecSec = 0;
    return c;
}

// A KB16 recording eight single-precision channels every 15 minutes into a 32K
// memory, stopping when full, batteries healthy.
TDecodedLoggerHeader Kb16() {
    TDecodedLoggerHeader h;
    h.IsKB16 = true;
    h.UnitNumber = 12;
    h.UnitDescription = "NORTH WELL ";
    h.AnalogsEnabled = true;
    for (int c = 1; c <= 8; ++c) h.AnalogActive[c] = true;
    h.SampleRate = {0, 15, 0};
    h.LastRecording = {9, 45, 0};
    h.StopOnMemFull = true;
    h.MaxRAM = 32768;
    h.TotalSectors = 1;
    // Equal start and stop pointers mean that nothing is stored yet, so the fill-time tests count
    // from the full 32096 usable bytes.
    h.MemStartPointer = 160;
    h.MemStopPointer = 160;
    // Battery voltages are built from a gauge byte out of 127. Byte 110 gives 9.82 V for the main
    // and 13.38 V for the auxiliary battery, both in their BEST bands, so the default header
    // brings no battery warning colour.
    h.MainBatteryVolt = 110 / 127.0 * 11.34;
    h.AUXBatteryVolt = 110 / 127.0 * 15.45;
    return h;
}

// Takes over the channels, rate, pointers and batteries of the KB16 header and changes what marks
// a second-generation logger. The KB16 flag must be cleared, so that exactly one logger type is
// set.
TDecodedLoggerHeader Gen2(bool gz) {
    TDecodedLoggerHeader h = Kb16();
    h.IsKB16 = false;
    (gz ? h.IsGZLogger : h.IsGVLogger) = true;
    h.IsGen2Logger = true;
    h.MaxRAM = 65536;
    h.TotalSectors = 64;
    // Sectors count from 1. Start and current sector are equal, so a default header has used no
    // whole sector.
    h.StartSector = h.CurrentSector = 1;
    h.MajorVersion = 4, h.MinorVersion = 2, h.ReleaseVersion = 7;
    return h;
}

TStatusOptions Options(TLoggerTypeChoice type = TLoggerTypeChoice::KB16) {
    TStatusOptions o;
    o.LoggerType = type;
    return o;
}

// The record and the time below name the same moment, 14 March 2024, 10:00:00. A test that gives
// no other clock therefore sees a synchronized logger and no clock messages.
const TKB16DateTime GoodClock = Clock(24, 3, 14, 10, 0, 0);
const TDateTime ClockTime = EncodeDateTime(2024, 3, 14, 10, 0, 0, 0);

// Builds a page as after a read from a connected logger: the false argument says that the data is
// not from a saved file.
TStatusPage Live(const TDecodedLoggerHeader& h, const TKB16DateTime& c = GoodClock, TDateTime now = ClockTime,
                 TStatusOptions o = Options()) {
    return StatusPageOf(h, c, now, false, o);
}

// A month or day of 0 means a reset clock and is an error even when running as scanner. A bad time
// shows midnight but keeps the date. A bad date falls back to 12/30/99, day zero of TDateTime, and
// loses the time too: 31 April at 10:00 shows 00:00:00. The scanner silences the messages about
// the time and the next recording, but not the one about the date.
TEST(StatusClock, ClockRecords) {
    const std::string TimeInvalid =
        "The logger clock time reading was invalid.  The time displayed may be inaccurate.";
    const std::string DateInvalid =
        "The logger clock date reading was invalid.  The time displayed may be inaccurate.";
    const std::string NextInvalid =
        "The logger's next recording time stamp was invalid.  The time displayed may be inaccurate.";
    // Only the next recording is spoilt here, so the clock panels must still show the record's own
    // 10:00:00.
    TKB16DateTime badNext = Clock(24, 3, 14, 10, 0, 0);
    badNext.NextRecMin = 60;
    const struct {
        const char* Name;
        TKB16DateTime Record;
        bool Scanner;
        std::string Time, Date;
        TStatusMessages Messages;
    } cases[] = {
        {"good", Clock(24, 3, 14, 10, 20, 30), false, "10:20:30", "03/14/24", {}},
        {"year 90 is 2090", Clock(90, 1, 2, 0, 0, 0), false, "00:00:00", "01/02/90", {}},
        {"year 91 is 1991", Clock(91, 1, 2, 0, 0, 0), false, "00:00:00", "01/02/91", {}},
        {"month 0", Clock(24, 0, 14, 10, 0, 0), false, "Clock Reset", "Clock Reset",
         {{S::Error, "The datalogger's clock has reset.  Please set a new date and time."}}},
        {"day 0", Clock(24, 5, 0, 10, 0, 0), true, "Clock Reset", "Clock Reset",
         {{S::Error, "The datalogger's clock has reset.  Please set a new date and time."}}},
        {"hour 24", Clock(24, 3, 14, 24, 0, 0), false, "00:00:00", "03/14/24", {{S::Information, TimeInvalid}}},
        {"second 60 as scanner", Clock(24, 3, 14, 10, 0, 60), true, "00:00:00", "03/14/24", {}},
        {"month 13", Clock(24, 13, 14, 10, 0, 0), false, "00:00:00", "12/30/99", {{S::Information, DateInvalid}}},
        {"31 April", Clock(24, 4, 31, 10, 0, 0), true, "00:00:00", "12/30/99", {{S::Information, DateInvalid}}},
        {"next recording minute 60", badNext, false, "10:00:00", "03/14/24", {{S::Information, NextInvalid}}},
        {"next recording minute 60 as scanner", badNext, true, "10:00:00", "03/14/24", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TStatusModel model(Options());
        // Set after the model is built, so this also shows that the option is looked up when a
        // record is displayed.
        model.Options().RunningAsScanner = c.Scanner;
        model.DisplayClockData(c.Record);
        EXPECT_EQ(model.Page().LoggerTimeText, c.Time);
        EXPECT_EQ(model.Page().LoggerDateText, c.Date);
        EXPECT_EQ(model.TakeMessages(), c.Messages);
    }
}

// A good live read has to come first, so that there is an earlier clock for the reset record to
// leave in place.
TEST(StatusClock, ResetClockKeepsTheClockBeforeAndItsPanels) {
    TStatusModel model(Options());
    model.ShowLiveRead(Kb16(), GoodClock, ClockTime);
    model.DisplayClockData(Clock(24, 0, 0, 0, 0, 0));
    EXPECT_TRUE(model.Page().ClockReset);
    EXPECT_DOUBLE_EQ(model.Page().LoggerTime, ClockTime);
    EXPECT_EQ(model.Page().NextRecText, "10:15:00");
    // One second as a fraction of a day, the unit of TDateTime. The tick must not replace the
    // reset text with a running time.
    model.Tick(ClockTime + 1 / SecsPerDay);
    EXPECT_EQ(model.Page().LoggerTimeText, "Clock Reset");
    // A valid record ends the reset state, with no new read of the header.
    model.DisplayClockData(GoodClock);
    EXPECT_EQ(model.Page().LoggerTimeText, "10:00:00");
}

TEST(StatusClock, RefreshAdvancesALiveClockButNotASavedOne) {
    TStatusModel model(Options());
    // Before the first read the panel shows a placeholder instead of a time.
    EXPECT_EQ(model.Page().LoggerTimeText, "???");
    model.ShowLiveRead(Kb16(), GoodClock, ClockTime);
    // The same computer time is passed to all 61 ticks. The logger clock must still advance by one
    // second per tick, from 10:00:00 to 10:01:01, while the computer panel stays at the time it
    // was given.
    for (int i = 0; i < 61; ++i) model.Tick(ClockTime);
    EXPECT_EQ(model.Page().LoggerTimeText, "10:01:01");
    EXPECT_EQ(model.Page().ComputerTimeText, "10:00:00");

    // The same model goes from live to saved and back to live, so the saved-file mark must be both
    // set and cleared by the reads. A saved clock is a past moment and has to stand still.
    model.ShowSavedFile(Kb16(), GoodClock, ClockTime);
    EXPECT_TRUE(model.ClockDataIsFromSavedFile());
    for (int i = 0; i < 61; ++i) model.Tick(ClockTime);
    EXPECT_EQ(model.Page().LoggerTimeText, "10:00:00");
    model.ShowLiveRead(Kb16(), GoodClock, ClockTime);
    EXPECT_FALSE(model.ClockDataIsFromSavedFile());
}

// The logger clock stays fixed and the computer time moves. The colour is still normal at 30 s and
// red at 61 s. The caption gets its asterisks after 5 minutes: 300 s has none, 301 s has them. The
// date turns red in the case that is days apart. A saved file gets no text and a plain caption
// even when an hour off, but its colour still follows the difference.
TEST(StatusClock, LoggerAgainstComputer) {
    // Differences are in days, so this is one second. In the two-day case the 2 stands for whole
    // days and 180 * Sec adds three minutes.
    const double Sec = 1 / SecsPerDay;
    const struct {
        const char* Name;
        double LoggerMinusNow;
        bool Live;
        std::string Text, Caption;
        TGaugeColour Colour;
        bool DateRed;
    } cases[] = {
        {"same", 0, true, "The datalogger clock & CPU clock are synchronized.", "Clock", TGaugeColour::Highlight, false},
        // The logger's clock counts whole seconds: the computer's fraction of a second
        // is no difference.
        {"0.4 s behind", -0.4 * Sec, true, "The datalogger clock & CPU clock are synchronized.", "Clock", TGaugeColour::Highlight, false},
        {"0.6 s ahead", 0.6 * Sec, true, "0 days +00:00:01 LOGGER to COMPUTER TIME", "Clock", TGaugeColour::Highlight, false},
        {"30 s ahead", 30 * Sec, true, "0 days +00:00:30 LOGGER to COMPUTER TIME", "Clock", TGaugeColour::Highlight, false},
        {"61 s behind", -61 * Sec, true, "0 days -00:01:01 LOGGER to COMPUTER TIME", "Clock", TGaugeColour::Red, false},
        {"5 min ahead", 300 * Sec, true, "0 days +00:05:00 LOGGER to COMPUTER TIME", "Clock", TGaugeColour::Red, false},
        {"5 min 1 s ahead", 301 * Sec, true, "0 days +00:05:01 LOGGER to COMPUTER TIME", "Clock**", TGaugeColour::Red, false},
        {"2 days 3 min behind", -(2 + 180 * Sec), true, "2 days -00:03:00 LOGGER to COMPUTER TIME", "Clock**", TGaugeColour::Red, true},
        {"saved file, an hour ahead", 3600 * Sec, false, "", "Clock", TGaugeColour::Red, false},
        {"saved file, same", 0, false, "", "Clock", TGaugeColour::Highlight, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The difference is logger minus computer, so it is subtracted from the logger's time to
        // get the computer's. For 61 s behind, the computer stands at 10:01:01.
        const TStatusPage p = StatusPageOf(Kb16(), GoodClock, ClockTime - c.LoggerMinusNow, !c.Live, Options());
        EXPECT_EQ(p.Clock.SyncText, c.Text);
        EXPECT_EQ(p.Clock.ClockCaption, c.Caption);
        EXPECT_EQ(p.Clock.SyncColour, c.Colour);
        EXPECT_EQ(p.Clock.LoggerDateRed, c.DateRed);
    }
}

// The cases sit on both sides of the band limits. For a KB16, 101 is the lowest BEST byte, 93 the
// lowest GOOD and 79 the lowest WEAK; 78 is POOR, red and blinking. A GV or GZ runs on lower
// limits: 45 is still GOOD, 42 still WEAK and 41 POOR. Byte 93 shows as 93 / 127 * 11.34 = 8.30 V.
TEST(StatusBatteries, GaugesBandsAndBlinking) {
    const struct {
        const char* Logger;
        int Byte;
        std::string Page, Summary;
        TGaugeColour Colour;
        bool Blinks;
    } cases[] = {
        {"KB16", 127, "11.34 Volts (BEST)", "11.34V", TGaugeColour::Green, false},
        {"KB16", 101, "9.02 Volts (BEST)", "9.02V", TGaugeColour::Green, false},
        {"KB16", 100, "8.93 Volts (GOOD)", "8.93V", TGaugeColour::Green, false},
        {"KB16", 93, "8.30 Volts (GOOD)", "8.30V", TGaugeColour::Green, false},
        {"KB16", 92, "8.21 Volts (WEAK)", "8.21V", TGaugeColour::Yellow, false},
        {"KB16", 80, "7.14 Volts (WEAK)", "7.14V", TGaugeColour::Yellow, false},
        {"KB16", 79, "7.05 Volts (WEAK)", "7.05V", TGaugeColour::Yellow, false},
        {"KB16", 78, "6.96 Volts (POOR)", "6.96V", TGaugeColour::Red, true},
        {"GV", 46, "4.11 Volts (GOOD)", "4.11V", TGaugeColour::Green, false},
        {"GV", 45, "4.02 Volts (GOOD)", "4.02V", TGaugeColour::Green, false},
        {"GZ", 44, "3.93 Volts (WEAK)", "3.93V", TGaugeColour::Yellow, false},
        {"GV", 42, "3.75 Volts (WEAK)", "3.75V", TGaugeColour::Yellow, false},
        {"GZ", 41, "3.66 Volts (POOR)", "3.66V", TGaugeColour::Red, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Logger) + " byte " + std::to_string(c.Byte));
        TDecodedLoggerHeader h = std::string(c.Logger) == "KB16" ? Kb16() : Gen2(std::string(c.Logger) == "GZ");
        // The header holds volts, not the byte. The gauge check below therefore also proves that
        // the conversion back to 0..127 loses nothing to rounding.
        h.MainBatteryVolt = c.Byte / 127.0 * 11.34;
        const TStatusPage p = Live(h);
        EXPECT_EQ(p.MainBattery.Gauge, c.Byte);
        EXPECT_EQ(p.MainBattery.PageText, c.Page);
        EXPECT_EQ(p.MainBattery.SummaryText, c.Summary);
        EXPECT_EQ(p.MainBattery.Colour, c.Colour);
        EXPECT_EQ(p.MainBattery.Blinks, c.Blinks);
        // The second-generation loggers have no auxiliary battery panel.
        EXPECT_EQ(p.AuxBatteryVisible, std::string(c.Logger) == "KB16");
    }
}

// The auxiliary battery has its own scale, 15.45 V at byte 127, and its own bands. 107 is the
// lowest BEST byte, 83 is still FAIR, and 82 is WEAK. Here WEAK is already red and blinking, while
// for the main battery it is yellow.
TEST(StatusBatteries, Auxiliary) {
    const struct {
        int Byte;
        std::string Page;
        TGaugeColour Colour;
        bool Blinks;
    } cases[] = {
        {127, "15.45 Volts (BEST)", TGaugeColour::Green, false},
        {107, "13.02 Volts (BEST)", TGaugeColour::Green, false},
        {106, "12.90 Volts (GOOD)", TGaugeColour::Green, false},
        {98, "11.92 Volts (FAIR)", TGaugeColour::Yellow, false},
        {83, "10.10 Volts (FAIR)", TGaugeColour::Yellow, false},
        {82, "9.98 Volts (WEAK)", TGaugeColour::Red, true},
        {0, "0.00 Volts (WEAK)", TGaugeColour::Red, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Byte);
        TDecodedLoggerHeader h = Kb16();
        h.AUXBatteryVolt = c.Byte / 127.0 * 15.45;
        const TStatusPage p = Live(h);
        EXPECT_EQ(p.AuxBattery.Gauge, c.Byte);
        EXPECT_EQ(p.AuxBattery.PageText, c.Page);
        EXPECT_EQ(p.AuxBattery.Colour, c.Colour);
        EXPECT_EQ(p.AuxBattery.Blinks, c.Blinks);
    }
    // A reading beyond full scale stays at the top of the gauge.
    EXPECT_EQ(AuxBatteryReading(20.0).Gauge, 127);
}

// A single sector offers less than its nominal size: 32096 bytes of 32K, 7520 of 8K. With four
// sectors the usable memory is that of three, 3 * 64863 = 194589. The gauge is green at 74%,
// yellow at 75% and red at 85%. The full flag forces 100% although the pointers give 99%, and a
// stop pointer below the start pointer means wrapped memory, shown as 100% in green.
TEST(StatusMemory, SizesUseAndGauges) {
    const struct {
        const char* Name;
        int Sectors, MaxRAM, Start, Stop, StartSector, CurrentSector;
        bool Full;
        std::string Size;
        int MaxMem;
        std::string Free, Label;
        int Percent;
        TGaugeColour Colour;
    } cases[] = {
        {"32K half full", 1, 32768, 160, 16208, 1, 1, false, "32K", 32096, "16048", "50%", 50, TGaugeColour::Green},
        {"8K", 1, 8192, 160, 5800, 1, 1, false, "8K", 7520, "1880", "75%", 75, TGaugeColour::Yellow},
        {"64K", 1, 65536, 160, 55300, 1, 1, false, "64K", 64863, "9723", "85%", 85, TGaugeColour::Red},
        {"29001 bytes is 32K", 1, 29001, 160, 23903, 1, 1, false, "32K", 32096, "8353", "74%", 74, TGaugeColour::Green},
        {"32K full", 1, 32768, 160, 32000, 1, 1, true, "32K", 32096, "256", "100%", 100, TGaugeColour::Red},
        {"32K wrapped", 1, 32768, 16208, 900, 1, 1, false, "32K", 32096, "WRAP", "WRAPPED", 100, TGaugeColour::Green},
        {"4 sectors, in the third", 4, 65536, 160, 32588, 1, 3, false, "256K", 194589, "162161", "83%", 83, TGaugeColour::Yellow},
        // Current sector below the start sector: counted round the end of memory.
        {"4 sectors, round the end", 4, 65536, 160, 32588, 4, 2, false, "256K", 194589, "162161", "50%", 50, TGaugeColour::Green},
        {"start sector just past the current one", 4, 65536, 160, 32588, 3, 2, false, "256K", 194589, "WRAP", "WRAPPED", 100, TGaugeColour::Green},
    };
    for (const auto& c : cases) {
        // Several sectors need a second-generation header; single-sector cases use the KB16.
        SCOPED_TRACE(c.Name);
        TDecodedLoggerHeader h = c.Sectors > 1 ? Gen2(false) : Kb16();
        h.TotalSectors = c.Sectors, h.MaxRAM = c.MaxRAM;
        h.MemStartPointer = uint16_t(c.Start), h.MemStopPointer = uint16_t(c.Stop);
        // Start and current sector add whole sectors to the percentage. In the third of four
        // sectors, two whole ones and 32588 - 160 = 32428 bytes make 162154 of 194589, or 83%.
        h.StartSector = c.StartSector, h.CurrentSector = c.CurrentSector, h.MemoryFull = c.Full;
        const TMemoryStatus m = Live(h).Memory;
        EXPECT_EQ(m.SizeText, c.Size);
        EXPECT_EQ(m.MaxMem, c.MaxMem);
        EXPECT_EQ(m.FreeText, c.Free);
        EXPECT_EQ(m.PercentLabel, c.Label);
        EXPECT_EQ(m.Percent, c.Percent);
        EXPECT_EQ(m.GaugeColour, c.Colour);
        // Wrapped memory shows the word WRAP in place of a number, which std::stoi would reject by
        // throwing. The pie then counts nothing as free and the whole memory as used.
        const int free = c.Label == "WRAPPED" ? 0 : std::stoi(c.Free);
        EXPECT_EQ(m.PieFreeText, "Free - " + std::to_string(free));
        EXPECT_EQ(m.PieUsedText, "Used - " + std::to_string(c.MaxMem - free));
    }
}

TEST(StatusMemory, TimeToFillAndFillDate) {
    TDecodedLoggerHeader wrapping = Kb16();
    // Without stop-on-full the memory never fills, so the page has no time or date to give.
    wrapping.StopOnMemFull = false;
    TDecodedLoggerHeader tiny = Kb16();
    // So little memory leaves no room for data, and the result is a full logger instead of a
    // negative time.
    tiny.MaxRAM = 10;
    // The time to fill needs no clock, so it stays valid with a bad or reset one, and only the
    // date and time become question marks. In the first case 41.629 days is 41 days, 15:05:50;
    // added to 14 March, 10:00, that gives 25 April, 01:05:50. The calendar appears only with a
    // real date.
    const struct {
        const char* Name;
        TDecodedLoggerHeader Header;
        TKB16DateTime Clock;
        std::string TimeToFill, Date, Time;
        bool Calendar;
    } cases[] = {
        // 32096 / 771 = 41.629 days from the logger clock of the read.
        {"32K, 8 single channels, 15 min", Kb16(), GoodClock, "41 Days 15 Hours 5 Min. 50 Sec.", "04/25/2024",
         "01:05:50", true},
        {"clock hour 24", Kb16(), Clock(24, 3, 14, 24, 0, 0), "41 Days 15 Hours 5 Min. 50 Sec.", "???", "???", false},
        {"clock reset", Kb16(), Clock(24, 0, 14, 10, 0, 0), "41 Days 15 Hours 5 Min. 50 Sec.", "???", "???", false},
        {"wrap-around", wrapping, GoodClock, "N/A (Wraparound enabled)", "N/A", "N/A", false},
        {"no memory", tiny, GoodClock, "Logger is full", "N/A", "N/A", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TMemoryFill f = Live(c.Header, c.Clock).Fill;
        EXPECT_EQ(f.TimeToFillText, c.TimeToFill);
        EXPECT_EQ(f.FillDateText, c.Date);
        EXPECT_EQ(f.FillTimeText, c.Time);
        EXPECT_EQ(f.CalendarVisible, c.Calendar);
    }
    // The fill date counts the clock's year byte from 2000 (95 is 2095 here,
    // although the clock panels show 1995).
    const TStatusPage p = Live(Kb16(), Clock(95, 3, 14, 10, 0, 0));
    EXPECT_EQ(p.Fill.FillDateText, "04/25/2095");
    EXPECT_EQ(p.LoggerDateText, "03/14/95");
}

// Four headers cover the texts between them. Start modes 0, 1 and 2 read IMMEDIATE, DELAYED and
// EXCEPTION; recording modes 0, 1 and 2 read TIMED, EXCEPTION and SNAPSHOT.
TEST(StatusFields, TextsOfTheHeader) {
    TDecodedLoggerHeader oldKb16 = Kb16(), newKb16 = Kb16();
    newKb16.ROMVer40 = true;
    newKb16.AUXOn = true;
    newKb16.DoublePrecision = true;
    newKb16.StartMode = 1, newKb16.RecordingMode = 1, newKb16.StrobeExcept = true;
    // The overflow flag selects the widest strobe range, 0-99,999,999.
    newKb16.StrobeEnabled = true, newKb16.AccumOverflow = true;
    TDecodedLoggerHeader gv = Gen2(false), gz = Gen2(true);
    // The release number 5 must not show up: the text for this header ends at 3.9, while 4.2.7 is
    // shown in full.
    gz.MajorVersion = 3, gz.MinorVersion = 9, gz.ReleaseVersion = 5;
    gz.StartMode = 2, gz.RecordingMode = 2, gz.StrobeExcept = true;
    // Accumulator 8 without overflow gives the middle range, 0-9,999. The GV below has the strobe
    // on but neither of these set, and so gets 0-99.
    gz.StrobeEnabled = true, gz.AccumActive[8] = true;
    gv.StrobeEnabled = true;
    const struct {
        const char* Name;
        TDecodedLoggerHeader Header;
        std::string Firmware, Power, Precision, Start, Recording, StrobeExcept, Strobe, Range;
        bool Blinks;
    } cases[] = {
        {"KB16 up to 3.5", oldKb16, "Gen. 1 Ver. <= 3.5", "PULSED", "Single (1 bytes stored)", "IMMEDIATE", "TIMED",
         "Disabled", "Disabled", "Disabled", false},
        {"KB16 4.0", newKb16, "Gen. 1 Ver. >= 4.0 ", "Sen. ON", "Double (2 bytes stored)", "DELAYED", "EXCEPTION",
         "Enabled", "Enabled", "0-99,999,999", true},
        {"GV 4.2.7", gv, "Gen. 2 Ver. 4.2.7", "PULSED", "Single (1 bytes stored)", "IMMEDIATE", "TIMED", "Disabled",
         "Enabled", "0-99", false},
        {"GZ 3.9", gz, "Gen. 2 Ver. 3.9", "PULSED", "Single (1 bytes stored)", "EXCEPTION", "SNAPSHOT", "Disabled",
         "Enabled", "0-9,999", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TStatusPage p = Live(c.Header);
        EXPECT_EQ(p.FirmwareText, c.Firmware);
        EXPECT_EQ(p.SensorPowerText, c.Power);
        // Both checks use the same expected value, because blinking and continuous power both come
        // from AUXOn, which only the newer KB16 header sets.
        EXPECT_EQ(p.SensorPowerBlinks, c.Blinks);
        EXPECT_EQ(p.ContinuousPower, c.Blinks);
        EXPECT_EQ(p.PrecisionText, c.Precision);
        EXPECT_EQ(p.StartModeText, c.Start);
        EXPECT_EQ(p.RecordingModeText, c.Recording);
        EXPECT_EQ(p.StrobeExceptionText, c.StrobeExcept);
        EXPECT_EQ(p.StrobeText, c.Strobe);
        EXPECT_EQ(p.StrobeRangeText, c.Range);
        EXPECT_EQ(p.SampleRateText, "00:15:00");
        EXPECT_EQ(p.LastRecordingText, "09:45:00");
        // The description ends in a blank, which supplies the space before "Site:". Trimming it
        // would run the words together.
        EXPECT_EQ(p.SiteLabel, "NORTH WELL Site: 12");
        EXPECT_EQ(p.Memory.MemoryFullText, "NO");
        EXPECT_EQ(p.Memory.WrapAroundText, "Disabled");
        EXPECT_TRUE(p.Messages.empty());
    }
}

// The two times have different limits and fallbacks. A last recording must be a time of day, so
// 24:00:00 is invalid and shows as 00:00:00. A sample rate may be exactly 24:00:00; beyond that it
// is reported but still shown as read, such as 24:00:01.
TEST(StatusFields, InvalidTimesOfTheHeader) {
    const std::string LastInvalid =
        "The logger's last recording time stamp was invalid.  The time displayed may be inaccurate.";
    const std::string RateInvalid = "The logger's sample rate was invalid.  The rate displayed may be inaccurate.";
    const struct {
        const char* Name;
        TKB16TimeReading Last, Rate;
        bool Scanner;
        std::string LastText, RateText;
        TStatusMessages Messages;
    } cases[] = {
        {"a day between recordings", {23, 59, 59}, {24, 0, 0}, false, "23:59:59", "24:00:00", {}},
        {"last recording at hour 24", {24, 0, 0}, {0, 15, 0}, false, "00:00:00", "00:15:00", {{S::Error, LastInvalid}}},
        {"rate beyond a day", {1, 0, 0}, {24, 0, 1}, false, "01:00:00", "24:00:01", {{S::Error, RateInvalid}}},
        {"both, as scanner", {1, 60, 0}, {0, 60, 0}, true, "00:00:00", "00:60:00", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDecodedLoggerHeader h = Kb16();
        h.LastRecording = c.Last, h.SampleRate = c.Rate;
        TStatusOptions o = Options();
        // As scanner the texts come out the same, but neither error is reported.
        o.RunningAsScanner = c.Scanner;
        const TStatusPage p = Live(h, GoodClock, ClockTime, o);
        EXPECT_EQ(p.LastRecordingText, c.LastText);
        EXPECT_EQ(p.SampleRateText, c.RateText);
        EXPECT_EQ(p.Messages, c.Messages);
    }
}

// Checks the lines for channels, voltage ranges, multiplexer, parallels and accumulators together,
// because the same header fields feed several of them.
TEST(StatusFields, InputLines) {
    TDecodedLoggerHeader mux = Kb16();
    // Assigns all eight channels, since the base header has them all on.
    for (int c = 1; c <= 8; ++c) mux.AnalogActive[c] = c == 1 || c == 3;
    mux.Analog5VoltScale[1] = true;
    // The multiplexer line goes by two readings per wakeup together with enabled analogs. With the
    // analogs off, the next header shows it as disabled and lights just 1 and 3, without their
    // partners 9 and 11.
    mux.ReadingsPerWakeup = 2;
    mux.ParallelsEnabled = true;
    mux.AccumActive[2] = true;
    TDecodedLoggerHeader muxNoAnalogs = mux;
    muxNoAnalogs.AnalogsEnabled = false;
    TDecodedLoggerHeader gv = Gen2(false), gz = Gen2(true);
    for (TDecodedLoggerHeader* h : {&gv, &gz}) {
        // Channel 20 tells the two types apart: it lies beyond the 11 panels of a GV and must stay
        // dark there, but lights on a GZ.
        for (int c = 1; c <= 25; ++c) h->AnalogActive[c] = c == 2 || c == 10 || c == 20;
        h->Analog5VoltScale[2] = true;
        h->ParallelMUX = true;
    }
    const struct {
        const char* Name;
        TDecodedLoggerHeader Header;
        std::vector<int> Lit;
        int Panels;
        std::vector<std::string> Ranges;
        bool RangesVisible;
        // The range texts cover channels 1 to 8, beginning with channel 1. An active channel reads
        // 5 if it is on the 5 volt scale and 2.5 otherwise, and an inactive one is blank. For GV
        // and GZ the texts are still filled in, but the lines are hidden.
        std::string Mux, Parallels, ParallelMux;
    } cases[] = {
        {"KB16 multiplexed", mux, {1, 3, 9, 11}, 16, {"5", "", "2.5", "", "", "", "", ""}, true, "Enabled", "Enabled",
         "Disabled"},
        {"KB16 two readings, no analogs", muxNoAnalogs, {1, 3}, 16, {"5", "", "2.5", "", "", "", "", ""}, true,
         "Disabled", "Enabled", "Disabled"},
        {"GV", gv, {2, 10}, 11, {"", "5", "", "", "", "", "", ""}, false, "Disabled", "Disabled", "Enabled"},
        {"GZ", gz, {2, 10, 20}, 25, {"", "5", "", "", "", "", "", ""}, false, "Disabled", "Disabled", "Enabled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TStatusPage p = Live(c.Header);
        // Collects the lit channel numbers into a list, so a failure prints the whole set instead
        // of one wrong lamp.
        std::vector<int> lit;
        for (int n = 1; n <= 25; ++n)
            if (p.ChannelLights[n]) lit.push_back(n);
        EXPECT_EQ(lit, c.Lit);
        EXPECT_EQ(p.ChannelPanels, c.Panels);
        std::vector<std::string> ranges(p.VoltageRangeTexts.begin(), p.VoltageRangeTexts.end());
        EXPECT_EQ(ranges, c.Ranges);
        EXPECT_EQ(p.VoltageRangesVisible, c.RangesVisible);
        EXPECT_EQ(p.MultiplexerText, c.Mux);
        EXPECT_EQ(p.ParallelsText, c.Parallels);
        EXPECT_EQ(p.ParallelMuxText, c.ParallelMux);
    }
    const TStatusPage p = Live(mux);
    // Accumulator 2 is the one set in the header, so its label alone is enabled.
    for (int a = 1; a <= 8; ++a) EXPECT_EQ(p.AccumLabelsEnabled[a], a == 2) << a;
}

// The header holds only a code, and its meaning depends on the type chosen in the options, not on
// the header's own logger flags: this KB16 header is read with the GV table when GV is chosen. The
// GV and GZ summaries also add the unit.
TEST(StatusFields, WarmUpFollowsTheChosenLoggerType) {
    TDecodedLoggerHeader h = Kb16();
    h.WarmUp = 8;
    using T = TLoggerTypeChoice;
    // If the two tables gave the same text for code 8, the KB16 and extended-delay cases could not
    // show which table was used.
    ASSERT_NE(KB16WarmupTimeString(8), KB16ExtendedDelayWarmupTimeString(8));
    const struct {
        T Chosen;
        std::string Text, Summary;
        bool Error;
    } cases[] = {
        {T::KB16, KB16WarmupTimeString(8), KB16WarmupTimeString(8), false},
        {T::KB16ExtendedDelay, KB16ExtendedDelayWarmupTimeString(8), KB16ExtendedDelayWarmupTimeString(8), false},
        {T::GV, GVWarmupTimeString(8), GVWarmupTimeString(8) + " Sec", false},
        {T::GZ, GVWarmupTimeString(8), GVWarmupTimeString(8) + " Sec", false},
        {T::None, KB16WarmupTimeString(8), KB16WarmupTimeString(8), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Chosen));
        TStatusModel model(Options(c.Chosen));
        model.ShowLiveRead(h, GoodClock, ClockTime);
        EXPECT_EQ(model.Page().WarmUpText, c.Text);
        EXPECT_EQ(model.Page().WarmUpSummaryText, c.Summary);
        const TStatusMessages error = {{S::Error, "No data logger type was selected for the warmup time."}};
        // Taking the messages here also empties the model's list, so the check after the second
        // read sees new messages only.
        EXPECT_EQ(model.TakeMessages(), c.Error ? error : TStatusMessages{});
        // No type chosen: KB16 is chosen, and the next read says nothing.
        EXPECT_EQ(model.Page().LoggerType, c.Chosen == T::None ? T::KB16 : c.Chosen);
        // The first read has already replaced the missing type with KB16, so the error must not
        // come back.
        model.ShowLiveRead(h, GoodClock, ClockTime);
        EXPECT_TRUE(model.TakeMessages().empty());
    }
    EXPECT_EQ(WarmUpChoices(false).size(), 20u);
    EXPECT_EQ(WarmUpChoices(true)[19], "307 Sec");
}

// Follows the button through its three outcomes in order: no header read yet, a logger recording
// by exception, and a timed logger, where an empty message list means that the window may open.
TEST(StatusFields, FillTimeButtonOpensTheWindowOnTheStatusHeader) {
    TStatusModel model(Options());
    const TStatusMessages notRead = {
        {S::Error, "Please read the currrent configuration from the data logger to calculate the fill time"}};
    EXPECT_EQ(model.FillTimeRequest(), notRead);
    // The status header is null until a read, so a caller must expect that.
    EXPECT_EQ(model.StatusHeader(), nullptr);

    TDecodedLoggerHeader byException = Gen2(true);
    byException.RecordingMode = 1;
    model.ShowLiveRead(byException, GoodClock, ClockTime);
    const TStatusMessages exception = {
        {S::Information, "Fill time can not be calculated on data loggers recording in exception mode."}};
    EXPECT_EQ(model.FillTimeRequest(), exception);

    // A timed GZ with 32 sectors: the window takes the status' memory, not the
    // page's, and starts on 2048kB.
    TDecodedLoggerHeader timed = Gen2(true);
    // 32 sectors of 64K make the 2048K expected below.
    timed.TotalSectors = 32;
    timed.MaxRAM = 63488;
    model.ShowLiveRead(timed, GoodClock, ClockTime);
    EXPECT_TRUE(model.FillTimeRequest().empty());
    ASSERT_NE(model.StatusHeader(), nullptr);
    // Differs from the status header in both sector count and sample rate, so the checks can tell
    // which source a value came from: the memory from the status, the rate from the page.
    TDecodedLoggerHeader page = Gen2(true);
    page.TotalSectors = 1;
    page.SampleRate = {1, 0, 0};
    const TDecodedLoggerHeader window = FillTimeWindowHeader(page, model.StatusHeader());
    EXPECT_EQ(window.TotalSectors, 32);
    EXPECT_EQ(window.MaxRAM, 63488);
    EXPECT_EQ(window.SampleRate.Hour, 1);
    EXPECT_EQ(InitialMemorySize(window), TFillMemorySize::KB2048);
    // With no status header, the page's own memory is kept.
    EXPECT_EQ(FillTimeWindowHeader(page, nullptr).TotalSectors, 1);
}

// An expiry date is a month and a two-digit year, and the warning starts once the time is later
// than midnight on the first of that month. A slash or a dash may separate the parts. Month 13, a
// one-digit month and empty text give no warning, and neither does an expired date whose flag is
// off.
TEST(ExpiryWarnings, FromTheFirstDayOfTheMonth) {
    const TDateTime march14 = EncodeDateTime(2024, 3, 14, 12, 0, 0, 0);
    // One second past midnight on the first, the earliest moment in the table that warns. Together
    // with the case at exactly midnight it fixes the limit.
    const TDateTime march1 = EncodeDateTime(2024, 3, 1, 0, 0, 1, 0);
    const struct {
        const char* Date;
        bool Flag;
        TDateTime Now;
        bool Warns;
    } cases[] = {
        {"03/24", true, march14, true},
        {"03/24", true, march1, true},
        {"03/24", true, EncodeDate(2024, 3, 1), false},  // not yet later than the first
        {"03/24", false, march14, false},
        {"04/24", true, march14, false},
        {"02-24", true, march14, true},
        {"12/23", true, march14, true},
        {"13/23", true, march14, false},
        {"3/24", true, march14, false},
        {"", true, march14, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Date);
        TOrmSensorFormat f;
        f.CalibrationDate = c.Date;
        f.CalibrationExpires = c.Flag;
        const std::vector<std::string> expected =
            c.Warns ? std::vector<std::string>{"You sensor calibration has expired. "} : std::vector<std::string>{};
        EXPECT_EQ(WarnAboutExpiredBatteryAndCaluibration(f, c.Now), expected);
    }
    TOrmSensorFormat all;
    // All four dates are past and all four flags set, so the result must hold every warning in a
    // fixed order: calibration, memory, main, auxiliary.
    all.CalibrationDate = all.MemoryBatteryExpiry = all.MainBatteryExpiry = all.AuxiliaryBatteryExpiry = "01/24";
    all.CalibrationExpires = all.MemoryBatteryExpires = all.MainBatteryExpires = all.AuxiliaryBatteryExpires = true;
    const std::vector<std::string> expected = {"You sensor calibration has expired. ", "You memory battery has expired. ",
                                               "You main battery has expired. ", "You auxiliary battery has expired. "};
    EXPECT_EQ(WarnAboutExpiredBatteryAndCaluibration(all, march14), expected);
}

}  // namespace
