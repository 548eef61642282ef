#pragma once
// The simulated recording as the RAW text a download of it gives: the header line,
// the recorded bytes from the start pointer (a wrapped KB16 ring read in two
// parts, GV/GZ sectors from the start sector to the current one with the start
// stamps of later sectors dropped), 64 bytes per line, "F" padding and the closing
// line. Lets a user try processing and charts without a logger.

#include <string>

#include "tools/vestrel-sim/sim/SimLogger.h"

// Leaves the logger's selected sector as it was.
std::string SimRecordingAsRaw(TSimLogger& logger);
