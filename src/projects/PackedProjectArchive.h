#pragma once
// Packed projects (".ppf"): a standard zip archive of a whole project folder,
// entries stored under their paths relative to the folder, "*.ppf" files left out.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Writes the archive of `projectFolder` to `archiveFile`: first as "temp.zip" in
// the archive's folder, then renamed over `archiveFile`. Every file of the folder
// and its sub-folders except "*.ppf" is stored (deflated, or stored when that is
// smaller); empty sub-folders are kept as folder entries. Throws
// std::runtime_error naming what failed; on failure no archive is left behind.
// `cancelRequested`, when given, is asked while the archive is written; once it
// answers true the packing stops, removes what it wrote and throws.
void WritePackedProject(const fs::path& projectFolder, const fs::path& archiveFile,
                        const std::function<bool()>& cancelRequested = {});

// The relative path an entry name stands for, with "\" read as a separator and
// "." parts dropped; false for names that are absolute ("/x", "\x", "C:x") or
// climb out of the target folder (".." parts), and for empty names.
bool SafeEntryPath(const std::string& entryName, fs::path& relative);

// Extracts every entry of `archiveFile` into `folder` (which must exist), creating
// sub-folders and overwriting files of the same path. When any entry would land
// outside `folder`, nothing is extracted and std::runtime_error says which entry.
// Other failures (not a zip archive, a damaged entry) also throw. Returns the
// files written.
std::vector<fs::path> ExtractPackedProject(const fs::path& archiveFile, const fs::path& folder);

// Entry names of an archive, in archive order; throws when it cannot be opened.
std::vector<std::string> PackedProjectEntries(const fs::path& archiveFile);
