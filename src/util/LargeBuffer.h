#pragma once
// Reserving room for long texts (tens of megabytes of output lines).

#include <cstddef>
#include <string>

// Reserves `bytes` in `text`. For large buffers the system is asked to back the
// room with large memory pages, so filling it takes a few hundred page faults
// instead of one every 4 KB; where it cannot, this is a plain reserve.
void ReserveLarge(std::string& text, size_t bytes);
