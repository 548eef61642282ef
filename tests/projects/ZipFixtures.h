#pragma once
// Hostile archives made on the spot with libzip: bombs (a long run of zeros
// deflates to almost nothing), symbolic-link entries and entries whose declared
// size is smaller than what they inflate to.

#include <sys/stat.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "util/FileUtils.h"

struct TZipFixtureEntry {
    std::string Name;
    std::string Content;
    bool Symlink = false;  // stored with the unix mode of a symbolic link to Content
};

// Writes the entries, deflated, in the given order.
inline void MakeZip(const std::filesystem::path& file, const std::vector<TZipFixtureEntry>& entries) {
    int code = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) throw std::runtime_error("zip_open failed");
    for (const TZipFixtureEntry& e : entries) {
        zip_source_t* src = zip_source_buffer(za, e.Content.data(), e.Content.size(), 0);
        const zip_int64_t index = zip_file_add(za, e.Name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) throw std::runtime_error("zip_file_add failed: " + e.Name);
        zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
        if (e.Symlink)
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(S_IFLNK | 0777) << 16);
    }
    if (zip_close(za) < 0) throw std::runtime_error("zip_close failed");
}

// Rewrites the uncompressed size that the local and the central header of
// `entryName` declare (the archive has no zip64 records and no comment).
inline void PatchDeclaredSize(const std::filesystem::path& file, const std::string& entryName,
                              uint32_t size) {
    std::string z = ReadFileText(file);
    auto u16 = [&](size_t at) {
        return static_cast<size_t>(static_cast<uint8_t>(z[at]) | static_cast<uint8_t>(z[at + 1]) << 8);
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) z[at + i] = static_cast<char>(v >> (8 * i));
    };
    const size_t eocd = z.size() - 22;
    if (z.compare(eocd, 4, "PK\x05\x06") != 0) throw std::runtime_error("no end record");
    size_t at = u32(eocd + 16);
    bool found = false;
    for (size_t i = 0, n = u16(eocd + 10); i < n; ++i) {
        if (z.compare(at, 4, "PK\x01\x02") != 0) throw std::runtime_error("bad central header");
        const size_t nameLength = u16(at + 28);
        if (z.compare(at + 46, nameLength, entryName) == 0 && nameLength == entryName.size()) {
            put32(at + 24, size);
            put32(u32(at + 42) + 22, size);  // the local header
            found = true;
        }
        at += 46 + nameLength + u16(at + 30) + u16(at + 32);
    }
    if (!found) throw std::runtime_error("no entry " + entryName);
    WriteFileAtomic(file, z);
}
