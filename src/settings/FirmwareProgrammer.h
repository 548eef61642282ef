#pragma once
// The flash programmer a firmware update hands the logger's port to. It is a
// setting of the project settings file, key "Firmware Programmer" of the section
// "Gen 2 Direct Communications" (firmware goes to second-generation loggers on a
// direct line only); without it, "hc08sprg" in the program folder.

#include <filesystem>
#include <string>

class TIniFile;

extern const char* const FirmwareProgrammerKey;  // "Firmware Programmer"

std::filesystem::path FirmwareProgrammerPath(const TIniFile& settings, const std::filesystem::path& programFolder);
// The same from a settings file (a missing file has no setting).
std::filesystem::path FirmwareProgrammerPath(const std::string& settingsFile,
                                             const std::filesystem::path& programFolder);
