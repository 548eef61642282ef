#pragma once
// Configuration files (".dat"): a configuration list saved one value per line.
// Loading one inserts its lines into a zeroed 160-byte header and decodes it, as
// the programming page's "Load Config" does.

#include <string>

#include "logger/records/LoggerHeader.h"

// False with a one-line reason ("File not found", or what is wrong with the
// list; the caller names the file) and `header` unchanged.
bool LoadConfigurationFile(const std::string& path, TDecodedLoggerHeader& header, std::string& error);
