#pragma once
// Configuration files (".dat"): a configuration list saved one value per line.
// Loading one inserts its lines into a zeroed 160-byte header and decodes it, as
// the programming page's "Load Config" does.

#include <string>
#include <vector>

#include "logger/records/LoggerHeader.h"

// False with a one-line reason ("File not found", or what is wrong with the
// list; the caller names the file) and `header` unchanged.
bool LoadConfigurationFile(const std::string& path, TDecodedLoggerHeader& header, std::string& error);

// "Save Config": the list one value per line (CR LF), written to a temporary
// name and renamed into place. False with the reason; an old file stays.
bool SaveConfigurationFile(const std::string& path, const std::vector<std::string>& list, std::string& error);
