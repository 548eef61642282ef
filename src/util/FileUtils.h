#pragma once
// Whole-file reads and safe writes. Every write goes to a temporary file in the
// same folder that is flushed and renamed over the target, so a crash or a full
// disk leaves the old file as it was. The temporary file has a short name of its
// own (".tmp-" and six random characters), so any name the folder can hold can be
// written.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "util/Result.h"

namespace fs = std::filesystem;

// Throw std::runtime_error with a message naming the file and the system's
// reason on failure ("Cannot write \"/data/RAW/site.raw\": No space left on device").
std::string ReadFileText(const fs::path& path);
std::vector<uint8_t> ReadFileBytes(const fs::path& path);
void WriteFileAtomic(const fs::path& path, std::string_view content);
// The same write returning its result instead of throwing: on failure the code
// is rcFailed, the message names the file with the system's reason and
// SystemError is the errno; the old file is untouched and no temporary is left.
TResult TryWriteFileAtomic(const fs::path& path, std::string_view content);
inline TResult TryWriteFileAtomic(const fs::path& path, const std::vector<uint8_t>& content) {
    return TryWriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(content.data()),
                                                     content.size()));
}
inline void WriteFileAtomic(const fs::path& path, const std::vector<uint8_t>& content) {
    WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(content.data()),
                                           content.size()));
}
bool TryReadFileText(const fs::path& path, std::string& content);

// True for a name a save gives its temporary files: ".tmp-" and six random
// characters (the safe write above), "." + name + ".pending-" and six random
// characters + extension (files committed together, packed projects), and either
// of these with a further "." and six characters (the zip library's own
// temporary beside them). A save killed half-way leaves such a file behind:
// listings and packing pass over them, so it is never taken for a file of the
// project.
bool IsSaveTemporaryName(std::string_view fileName);

// Path helpers that accept the "\" separators of stored paths.
fs::path PathFromStored(std::string_view stored);  // "a\b\c.raw" -> a/b/c.raw
std::string ExtractFileName(std::string_view path);      // last component, either separator
std::string ExtractFileExt(std::string_view path);       // ".raw", or ""
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string ExtractFileNameNoExt(std::string_view path);

// Longest file name a folder holds, in bytes.
constexpr size_t MaxFileNameBytes = 255;

// A name made from logger data, a command-list line or a user field, made fit to
// be one component of a path before it is joined to a folder: "/", "\\", NUL and
// the other control characters become "_", so do leading dots (no ".", "..", or
// hidden file), an empty name becomes "_", and a name longer than `maxBytes` is
// cut (never inside a UTF-8 character). A name that is already safe and short
// enough comes back unchanged.
std::string SafeFileNamePart(std::string_view name, size_t maxBytes = MaxFileNameBytes);
