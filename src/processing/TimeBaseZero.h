#pragma once
// The time-base-zero (TBZ) form of a PRN file: the date and time columns become
// the hours elapsed since the first reading, stepped by the sample rate.

#include <string>
#include <vector>

// Builds the TBZ lines from the PRN lines. A PRN text without a "SAMPLE RATE"
// line comes back copied as it is; a sample-rate line whose interval digits are
// not numbers throws EConvertError.
std::vector<std::string> MakeTimeBaseZeroLines(const std::vector<std::string>& prnLines);
