#pragma once
// Bad-bank filtering of multiplexed recordings. Each line of such a PRN file pairs
// a record of the first bank with one of the second bank; the parallel cell that
// ends each bank's columns carries the bank flag in bit 0. When both records of a
// line claim the same bank, the readings of the bank that was not really read are
// replaced by the not-for-graphing text.

#include <string>

// Filters the PRN-layout text in place (lines end CR LF afterwards); true when at
// least one line changed. A parallel cell that is not a whole number throws
// EConvertError.
bool DidRemoveDataFromWrongBanks(std::string& ADataStream, const std::string& ANotForGraphingValue);
// The same with the number of leading date and time columns; 2 is the layout of
// every PRN file.
bool DidRemoveDataFromWrongBanksWithNumberOfDateAndTimeColumns(
    std::string& ADataStream, const std::string& ANotForGraphingValue,
    int NumberOfDateAndTimeColumns);
