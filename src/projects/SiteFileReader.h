#pragma once
// A one-pass reader for INI texts with very long values (a site file holds its RAW
// download as one hexadecimal value of many megabytes). It keeps views into the
// text it was given, so nothing is copied: the text must outlive the reader.
// Sections and keys are matched without regard to case; a key that occurs twice
// in a section (or in two sections of the same name) keeps its first value.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/HexUtils.h"

class TSiteFileReader {
public:
    explicit TSiteFileReader(std::string_view text);

    bool SectionExists(std::string_view section) const;
    // Section names in file order (each name once, as first written).
    std::vector<std::string_view> Sections() const;
    // The value as written, or nullptr when the key is missing.
    const std::string_view* Find(std::string_view section, std::string_view key) const;

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    // A missing key gives `def`; a value that is not a number throws
    // std::runtime_error naming the section and the key.
    int64_t ReadInteger(std::string_view section, std::string_view key, int64_t def) const;
    double ReadFloat(std::string_view section, std::string_view key, double def) const;
    // False when the key is missing (`out` emptied). A value that is not an even
    // number of hexadecimal digits throws std::runtime_error naming section and key.
    bool ReadBinary(std::string_view section, std::string_view key, TBytes& out) const;

private:
    struct TEntry {
        std::string_view Key, Value;
    };
    struct TSection {
        std::string_view Name;
        std::vector<TEntry> Entries;
    };
    const TSection* FindSection(std::string_view name) const;
    std::vector<TSection> FSections;
};
