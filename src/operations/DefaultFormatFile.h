#pragma once
// The sensor format the engineering shortcut Ctrl+Shift+M loads into the sensor
// format page: the project's default format file, or, when that file is
// missing, "default.sff" in the project's FMT folder.

#include <filesystem>

struct TProjectOptions;

// Empty when neither file exists.
std::filesystem::path EngineeringFormatFile(const TProjectOptions& options, const std::filesystem::path& projectFolder);
