#pragma once
// Reserving room for long texts (tens of megabytes of output lines) and for
// long columns of numbers.

#include <cstddef>
#include <string>
#include <vector>

// Asks the system to back the whole large memory pages (2 MB) inside
// [data, data + bytes) with large pages, so that filling them takes one page
// fault per 2 MB instead of one every 4 KB. Only worth it for room not yet
// written; a hint the system may ignore, and nothing where it has no such pages.
void AdviseLargePages(const void* data, size_t bytes);

// Reserves `bytes` in `text`, asking for large pages when the room is large;
// where that cannot be had, this is a plain reserve.
void ReserveLarge(std::string& text, size_t bytes);

// Reserves room for `count` numbers in `values` the same way.
void ReserveLarge(std::vector<double>& values, size_t count);
