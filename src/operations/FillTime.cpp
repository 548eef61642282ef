/*
 * Puts a memory-fill estimate into words and prepares the header it is calculated from.
 * CalculateFillTime takes the page's header through RestartedHeader to CalcMemFill, then derives
 * the years, the texts and the date when full from the resulting days. Both duration texts go
 * through Split, so they round alike. The functions work on copies and share no state.
 */
#include "operations/FillTime.h"

#include <cmath>
#include <cstdint>

#include "processing/MemoryFillEstimate.h"
#include "util/NumberText.h"

namespace {

constexpr int64_t MSecsInDay = 86400000;

// A number of days split into whole days and the time of the last day, to the
// millisecond; a time that rounds up to midnight counts as the next day. An
// estimate below zero (a memory already past full) counts as zero.
struct TDaySplit {
    double Exact = 0;  // the days, to the millisecond
    int64_t Days = 0;
    int Hours = 0, Minutes = 0, Seconds = 0;
};

TDaySplit Split(double days) {
    TDaySplit s;
    // Written as a negation so that NaN also returns the zero split; a test for days <= 0 would
    // let it through.
    if (!(days > 0)) return s;
    // Rounding once, before the split, keeps the fields consistent. 1.5 days is 129600000 ms: one
    // whole day, and 43200000 ms left, which is 12 hours, 0 minutes and 0 seconds.
    const int64_t ms = RoundHalfEven(days * double(MSecsInDay));
    s.Exact = double(ms) / double(MSecsInDay);
    s.Days = ms / MSecsInDay;
    // Left-over milliseconds are dropped, not rounded, so the seconds stay within 0 to 59 and
    // never carry into the minutes.
    const int64_t secs = (ms % MSecsInDay) / 1000;
    s.Hours = int(secs / 3600);
    s.Minutes = int(secs / 60 % 60);
    s.Seconds = int(secs % 60);
    return s;
}

std::string ClockPart(const TDaySplit& s) {
    return IntToStr(s.Hours) + " Hour" + (s.Hours == 1 ? " " : "s ") + IntToStr(s.Minutes) + " Min. " +
           IntToStr(s.Seconds) + " Sec.";
}

}  // namespace

std::string FillTimeText(double days) {
    const TDaySplit s = Split(days);
    const int64_t years = int64_t(std::trunc(s.Exact / 365.25));
    std::string text;
    // Under one day neither branch runs and the text begins with the hours. 365 days is still
    // below 365.25, so it reads as days, not as a year.
    if (years == 0 && s.Days > 0) {
        text = IntToStr(s.Days) + (s.Days == 1 ? " Day " : " Days ");
    } else if (years >= 1) {
        // For 800 days, 800 / 365.25 truncates to 2 years, and 800 - 730.5 = 69.5 leaves 69 days.
        // Here 0 takes the singular as well as 1.
        const int64_t left = int64_t(std::trunc(s.Exact - years * 365.25));
        text = IntToStr(years) + (years == 1 ? " Year " : " Years ") + IntToStr(left) +
               (left < 2 ? " Day " : " Days ");
    }
    return text + ClockPart(s);
}

std::string TimeToFillText(double days) {
    const TDaySplit s = Split(days);
    return IntToStr(s.Days) + " Day" + (s.Days == 1 ? " " : "s ") + ClockPart(s);
}

std::string MemorySizeText(TFillMemorySize size) {
    switch (size) {
    case TFillMemorySize::KB32: return "32kB";
    case TFillMemorySize::KB64: return "64kB";
    case TFillMemorySize::KB2048: return "2048kB";
    case TFillMemorySize::KB4096: return "4096kB";
    }
    return "";
}

std::optional<TFillMemorySize> MemorySizeFromText(const std::string& text) {
    // Comparing against MemorySizeText keeps the two directions in step, but a new size must be
    // added to this list too. The match is exact, including case.
    for (auto size : {TFillMemorySize::KB32, TFillMemorySize::KB64, TFillMemorySize::KB2048,
                      TFillMemorySize::KB4096})
        if (MemorySizeText(size) == text) return size;
    return std::nullopt;
}

std::vector<TFillMemorySize> OfferedMemorySizes(const TDecodedLoggerHeader& header) {
    if (IsGeneration2Logger(header)) return {TFillMemorySize::KB2048, TFillMemorySize::KB4096};
    return {TFillMemorySize::KB32, TFillMemorySize::KB64};
}

std::optional<TFillMemorySize> InitialMemorySize(const TDecodedLoggerHeader& header) {
    // This branch always finds a size. The other boards are told apart by sector count, since
    // RestartedHeader gives both their sizes the same MaxRAM.
    if (!IsGeneration2Logger(header))
        return header.MaxRAM <= 60000 ? TFillMemorySize::KB32 : TFillMemorySize::KB64;
    if (header.TotalSectors == 64) return TFillMemorySize::KB4096;
    if (header.TotalSectors == 32) return TFillMemorySize::KB2048;
    return std::nullopt;
}

TDecodedLoggerHeader FillTimeWindowHeader(const TDecodedLoggerHeader& page,
                                          const TDecodedLoggerHeader* statusHeader) {
    // Works on a copy, so the page's header stays as it is; fields other than the two memory sizes
    // keep the page's values.
    TDecodedLoggerHeader h = page;
    if (statusHeader) {
        h.MaxRAM = statusHeader->MaxRAM;
        h.TotalSectors = statusHeader->TotalSectors;
    }
    return h;
}

TDecodedLoggerHeader RestartedHeader(const TDecodedLoggerHeader& page, TFillMemorySize size) {
    TDecodedLoggerHeader h = page;
    // The numbers agree with InitialMemorySize: 32073 lies below its limit of 60000 and 64856
    // above it, and 64 and 32 sectors lead back to the same two large sizes. A change here must
    // keep that match.
    switch (size) {
    case TFillMemorySize::KB4096: h.MaxRAM = 63488; h.TotalSectors = 64; break;
    case TFillMemorySize::KB2048: h.MaxRAM = 63488; h.TotalSectors = 32; break;
    case TFillMemorySize::KB64: h.MaxRAM = 64856; h.TotalSectors = 1; break;
    case TFillMemorySize::KB32: h.MaxRAM = 32073; h.TotalSectors = 1; break;
    }
    h.MemStartPointer = SizeOfHeader;
    h.MemStopPointer = SizeOfHeader;
    h.StartSector = 1;
    h.CurrentSector = 1;
    return h;
}

TFillTime CalculateFillTime(const TDecodedLoggerHeader& page, TFillMemorySize size, TDateTime now,
                            const TDisplayFormats& formats) {
    TFillTime f;
    // The estimate runs on the restarted copy, so pointers and sectors in the page's header do not
    // influence it.
    f.Days = CalcMemFill(RestartedHeader(page, size));
    f.Years = f.Days / 365.25;
    f.DaysText = FloatToStr(f.Days);
    f.YearsText = FloatToStr(f.Years);
    f.FillTimeText = FillTimeText(f.Days);
    // A TDateTime counts in days, so the estimate is added without conversion: 1.5 means 36 hours
    // from now.
    f.WhenFull = now + f.Days;
    f.DateWhenFullText = formats.DateText(f.WhenFull) + " " + formats.TimeText(f.WhenFull);
    return f;
}

std::vector<std::string> FillTimeLines(const TFillTime& fill) {
    return {"Fill time (days): " + fill.DaysText, "Fill time (Years): " + fill.YearsText,
            "Fill time: " + fill.FillTimeText};
}
