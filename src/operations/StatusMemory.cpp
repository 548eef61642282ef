/*
 * Works out from a decoded header how full the logger's memory is and, together with the clock
 * record, when it will be full. MemoryStatusOf first fixes the capacity, then chooses between
 * memory in use, with a percentage and a band colour, and wrapped memory, with fixed texts.
 * MemoryFillOf does not depend on it and leaves early when wraparound is enabled or the logger is
 * full.
 */
#include "operations/StatusMemory.h"

#include "operations/FillTime.h"
#include "processing/MemoryFillEstimate.h"
#include "util/NumberText.h"

namespace {

// Takes the rounded percentage, so 84.6 arrives as 85 and is red.
TGaugeColour PercentColour(int percent) {
    if (percent >= 85) return TGaugeColour::Red;
    if (percent >= 75) return TGaugeColour::Yellow;
    return TGaugeColour::Green;
}

// The logger clock of the read when every part is in range.
bool ClockAtRead(const TKB16DateTime& c, TDateTime& result) {
    if (c.Month < 1 || c.Month > 12 || c.Day < 1 || c.Day > 31 || c.Hour > 23 || c.Min > 59 || c.Sec > 59)
        return false;
    TDateTime date, time;
    if (!TryEncodeDate(2000 + c.Year, c.Month, c.Day, date)) return false;
    if (!TryEncodeTime(c.Hour, c.Min, c.Sec, 0, time)) return false;
    result = date + time;
    return true;
}

}  // namespace

TMemoryStatus MemoryStatusOf(const TDecodedLoggerHeader& h) {
    TMemoryStatus m;
    m.MemoryFullText = h.MemoryFull ? "YES" : "NO";
    m.WrapAroundText = h.StopOnMemFull ? "Disabled" : "Enabled";

    const int sectors = h.TotalSectors;
    if (sectors < 2) {
        if (h.MaxRAM > 60000) m.SizeText = "64K", m.MaxMem = 64863;
        else if (h.MaxRAM < 29001) m.SizeText = "8K", m.MaxMem = 7520;
        else m.SizeText = "32K", m.MaxMem = 32096;
    } else {
        m.SizeText = IntToStr(int64_t(sectors) * 64) + "K";
        // One sector is left out of the capacity: 8 sectors read "512K" but give 7 x 64863 =
        // 454041 bytes.
        m.MaxMem = (sectors - 1) * Gen2SectorCapacity;
    }

    m.StartPointer = h.MemStartPointer;
    m.StopPointer = h.MemStopPointer;
    m.StartSector = h.StartSector;
    m.CurrentSector = h.CurrentSector;

    // A current sector just below the start sector, or a start pointer not below the stop pointer,
    // means wrapped, but MemoryFull overrides both.
    const bool inUse = (h.MemStartPointer < h.MemStopPointer && h.StartSector - h.CurrentSector != 1) ||
                       h.MemoryFull;
    if (inUse) {
        m.Free = m.MaxMem - h.MemStopPointer + SizeOfHeader;
        m.FreeText = IntToStr(m.Free);
        if (h.MemoryFull) {
            m.Percent = 100;
        } else if (sectors < 2) {
            // On a 32K logger, a stop pointer 16048 bytes past the header gives 16048 / 32096 =
            // 50%.
            m.Percent = int(RoundHalfEven(double(h.MemStopPointer - SizeOfHeader) / m.MaxMem * 100));
        } else {
            // Whole sectors written since the start sector, counted round the end of
            // memory when the current sector is below the start sector.
            int n = h.CurrentSector - h.StartSector;
            // With 8 sectors, start 6 and current 1 give 1 + 8 - 6 - 1 = 2; the final 1 matches
            // the sector left out of the capacity.
            if (h.CurrentSector < h.StartSector) n = h.CurrentSector + sectors - h.StartSector - 1;
            // Pointers 32428 bytes apart add half a sector: with 3 whole sectors that is 3.5 of 7,
            // or 50%.
            const double used =
                double(h.MemStopPointer - h.MemStartPointer) / Gen2SectorUsable + n;
            m.Percent = int(RoundHalfEven(used / (sectors - 1) * 100));
        }
        m.GaugeColour = PercentColour(m.Percent);
        m.PercentLabel = IntToStr(m.Percent) + "%";
    } else {
        m.Wrapped = true;
        m.Free = 0;
        m.FreeText = "WRAP";
        m.Percent = 100;
        // Set here rather than by PercentColour, which would make 100 red.
        m.GaugeColour = TGaugeColour::Green;
        m.PercentLabel = "WRAPPED";
    }
    m.PieFreeText = "Free - " + IntToStr(m.Free);
    m.PieUsedText = "Used - " + IntToStr(m.MaxMem - m.Free);
    return m;
}

TMemoryFill MemoryFillOf(const TDecodedLoggerHeader& h, const TKB16DateTime& clock,
                         const TDisplayFormats& formats) {
    TMemoryFill f;
    if (!h.StopOnMemFull) {
        f.TimeToFillText = "N/A (Wraparound enabled)";
        f.FillDateText = f.FillTimeText = "N/A";
        return f;
    }
    f.Days = CalcMemFill(h);
    if (h.MaxRAM <= 10) {
        f.TimeToFillText = "Logger is full";
        f.FillDateText = f.FillTimeText = "N/A";
        return f;
    }
    f.TimeToFillText = TimeToFillText(f.Days);
    TDateTime atRead;
    if (ClockAtRead(clock, atRead)) {
        // The sum works because a TDateTime counts in days: noon on 1 June plus 41.5 is midnight
        // at the start of 13 July.
        f.FillDateTime = atRead + f.Days;
        f.FillDateText = formats.DateText(f.FillDateTime);
        f.FillTimeText = formats.TimeText(f.FillDateTime);
        f.CalendarVisible = true;
    } else {
        f.FillDateText = f.FillTimeText = "???";
    }
    return f;
}
