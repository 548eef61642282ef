#pragma once
// Packed projects (".ppf"): a standard zip archive of a whole project folder,
// entries stored under their paths relative to the folder, "*.ppf" files left out.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Writes the archive of `projectFolder` to `archiveFile`: first under a new
// temporary name in the archive's folder (".<name>.pending-XXXXXX.ppf", made so
// that it cannot be an existing file), flushed, then renamed over `archiveFile`.
// Every file of the folder and its sub-folders except "*.ppf" and the temporaries
// of saves (IsSaveTemporaryName) is stored (deflated, or stored when
// that is smaller); empty sub-folders are kept as folder entries. Throws
// std::runtime_error naming what failed; on failure neither an archive nor the
// temporary file is left behind, and no other file is touched.
// `cancelRequested`, when given, is asked while the archive is written; once it
// answers true the packing stops, removes what it wrote and throws.
void WritePackedProject(const fs::path& projectFolder, const fs::path& archiveFile,
                        const std::function<bool()>& cancelRequested = {});

// The relative path an entry name stands for, with "\" read as a separator and
// "." parts dropped; false for names that are absolute ("/x", "\x", "C:x") or
// climb out of the target folder (".." parts), for empty names and for names
// with control characters (a line break in a file name would reach the INI
// files that list it).
bool SafeEntryPath(const std::string& entryName, fs::path& relative);

// What unpacking a packed project may write at most when nothing else is set:
// 4096 MB in all.
constexpr uint64_t DefaultMaxUnpackedBytes = uint64_t(4096) << 20;

// Extracts every entry of `archiveFile` into `folder` (which must exist), creating
// sub-folders and overwriting files of the same path. Throws std::runtime_error
// with a one-line message, and extracts nothing, when an entry would land outside
// `folder` or has control characters in its name, when the sizes the entries
// declare add up to more than `maxUnpackedBytes` (the message names the setting
// `limitSetting` when given) or to more than the free space of `folder`'s file
// system, and when an entry inflates beyond the size it declares. Entries are
// streamed to temporary files beside their targets in bounded memory and renamed
// into place only once all of them are complete; on any failure the temporary
// files and the folders made for them are removed, and the files that were in
// `folder` stay as they were. Returns the files written.
std::vector<fs::path> ExtractPackedProject(const fs::path& archiveFile, const fs::path& folder,
                                           uint64_t maxUnpackedBytes = DefaultMaxUnpackedBytes,
                                           const std::string& limitSetting = "");

// Entry names of an archive, in archive order; throws when it cannot be opened.
std::vector<std::string> PackedProjectEntries(const fs::path& archiveFile);
