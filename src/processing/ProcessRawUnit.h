#pragma once
// The RAW-to-PRN processor: one download's RAW data becomes the PRN text (one line
// per sampling, every analog reading converted by its channel's sensor into the
// chosen unit) with MIN, MAX and AVG side texts and, on request, the CSV copy.
//
// The processor works on memory only and touches no file. The one question it may
// ask, the date of the last recording, goes through a callback.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "util/DateTimeUtils.h"

struct TDecodedLoggerHeader;
class TOrmSensorFormat;
class TUnits;

// Asks for the date of the last recording ("Year of last recording", label "the
// last recording was made in"); `preset` is 31 December of the current year.
// Returns the date picked.
using TEndYearPrompt = std::function<TDateTime(TDateTime preset)>;

// `Source` with `Ch` added on the left up to `NumOfChars` characters (a longer
// source is kept whole), then enclosed in double quotes when `Quoted`.
std::string PadStr(const std::string& Source, char Ch, int NumOfChars, bool Quoted);

// Header lines 0-8 of a PRN-family file, overwriting lines that exist and
// appending the others. False, with a line break and "Bad recording rate" added to
// `ErrorString`, for a sample rate that is not a time. `FileTypeString` has no
// effect (the code string always starts with "01").
bool WriteFileHeaders(const TDecodedLoggerHeader& DecodedHeader,
                      std::vector<std::string>& FileStringList, const std::string& FileTypeString,
                      const TOrmSensorFormat& ASensorFormat, const TUnits& AUnits,
                      bool TotalStrobeDaily, std::string& ErrorString);

// Processes the RAW text (read from its start) into the PRN, MIN, MAX, AVG and CSV
// texts, which are emptied first; lines end CR LF. `ARawFileAge` is the RAW file's
// date as a packed file date stamp: the year of recordings without a year byte is
// taken from it (or from the prompt when `PromptForEndYear` is set). True when
// every step succeeded; otherwise `ErrorString` tells why and whatever was
// produced is kept.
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
                             std::string& ErrorString, const TEndYearPrompt& EndYearPrompt = {});
