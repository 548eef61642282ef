#pragma once
// The settings file that travels inside a packed project. It holds the absolute
// paths of the machine that packed it (format files, unit library, phone book);
// once unpacked they must point into the new folder, and the file must carry the
// name the project is unpacked under.

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The project folder the settings' paths were written for: the part of a stored
// absolute path ("/home/a/1log/Creek/FMT/x.fmt", "C:\1log\Creek\FMT\x.fmt") in
// front of the longest rest that names a file or sub-folder of `newFolder`.
// Empty when no value of `settingsText` points into the project.
std::string PackedProjectBaseFolder(const std::string& settingsText, const fs::path& newFolder);

// The settings text with every value that lies inside `oldFolder` (compared without
// regard to case or separator) moved into `newFolder`; other values stay as written.
std::string MoveSettingsPaths(const std::string& settingsText, const std::string& oldFolder,
                              const fs::path& newFolder);

// After `extracted` (the files unpacking wrote) landed in `folder`: finds the
// packed settings file (the one named after `projectName`, else the only other
// top-level ".ini" holding project settings), writes it with its paths moved to
// `folder` as the settings file of `projectName` and removes the packed copy when
// its name differs. False when the archive held no settings file. Throws
// std::runtime_error when the file cannot be written.
bool CarryPackedSettings(const fs::path& folder, const std::string& projectName,
                         const std::vector<fs::path>& extracted);
