#pragma once
// How long a logger's memory lasts, as the Status page and the fill-time window
// show it. The days come from the memory-fill estimate (CalcMemFill); these are
// the texts around it and the memory sizes the fill-time window offers.

#include <optional>
#include <string>
#include <vector>

#include "logger/records/LoggerHeader.h"
#include "operations/DisplayFormats.h"

// "Fill time:" of the fill-time window: years and left-over days (or only days
// below one year; nothing when under a day), then the hours, minutes and seconds
// of the fraction of a day: "40 Days 17 Hours 27 Min. 46 Sec.",
// "1 Year 0 Day 12 Hours 0 Min. 0 Sec.".
std::string FillTimeText(double days);

// Time to fill on the Status page: whole days, then hours, minutes and seconds:
// "41 Days 15 Hours 5 Min. 50 Sec.", "1 Day 1 Hour 0 Min. 0 Sec.".
std::string TimeToFillText(double days);

// The memory-size choices of the fill-time window.
enum class TFillMemorySize { KB32, KB64, KB2048, KB4096 };

// "32kB", "64kB", "2048kB", "4096kB".
std::string MemorySizeText(TFillMemorySize size);
// The inverse; nullopt for any other text.
std::optional<TFillMemorySize> MemorySizeFromText(const std::string& text);

// The sizes the window offers for a logger: "32kB" and "64kB" for a KB16,
// "2048kB" and "4096kB" for GV and GZ boards.
std::vector<TFillMemorySize> OfferedMemorySizes(const TDecodedLoggerHeader& header);
// The size the window selects when it opens: on a KB16 "32kB" up to a MaxRAM of
// 60000 bytes, else "64kB"; on GV and GZ "4096kB" for 64 sectors and "2048kB" for
// 32. Any other sector count (a one-sector board among them) selects nothing: the
// window only ever selects a size it offers, and the user chooses.
std::optional<TFillMemorySize> InitialMemorySize(const TDecodedLoggerHeader& header);

// The header the window opens on: the programming page's, with MaxRAM and
// TotalSectors of the status header when a status has been read (null when not).
TDecodedLoggerHeader FillTimeWindowHeader(const TDecodedLoggerHeader& page,
                                          const TDecodedLoggerHeader* statusHeader);

inline constexpr const char* ExceptionModeFillTimeText =
    "Fill time can not be calculated on data loggers recording in exception mode.";

// The header the fill time is calculated on: `page` (the programming page turned
// into a header) with MaxRAM and TotalSectors of the memory size, start and stop
// pointers at the end of the header and sector 1 as start and current sector:
// the memory of a logger just restarted.
TDecodedLoggerHeader RestartedHeader(const TDecodedLoggerHeader& page, TFillMemorySize size);

// The fill-time window's numbers and texts.
struct TFillTime {
    double Days = 0;
    double Years = 0;              // Days / 365.25
    std::string DaysText;          // "Fill time (days):", a plain number
    std::string YearsText;         // "Fill time (Years):", a plain number
    std::string FillTimeText;      // "Fill time:"
    TDateTime WhenFull = 0;        // now + Days
    std::string DateWhenFullText;  // "Date when full:", date, a space, time
};

TFillTime CalculateFillTime(const TDecodedLoggerHeader& page, TFillMemorySize size, TDateTime now,
                            const TDisplayFormats& formats = {});

// The three lines the window shows first, each "caption value" as it reads:
// "Fill time (days): X", "Fill time (Years): Y", "Fill time: TEXT".
std::vector<std::string> FillTimeLines(const TFillTime& fill);
