#pragma once
// The status page's "Extended delay mode enabled" box: the value "ExtDelay" of each
// project, kept in registry.ini of the program folder under a section named by the
// project, and written the moment the box is clicked.

#include <filesystem>
#include <string>

extern const char* const ExtendedDelayWarning;

// False when nothing is stored for the project.
bool ReadExtendedDelay(const std::filesystem::path& programFolder, const std::string& project);
// False with the reason when registry.ini cannot be written (nothing else changes).
bool WriteExtendedDelay(const std::filesystem::path& programFolder, const std::string& project, bool on,
                        std::string& error);
