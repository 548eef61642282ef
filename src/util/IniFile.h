#pragma once
// INI files: "[Section]" lines and "Key=Value" lines. Sections and keys are matched
// without regard to case and keep the order they were first written in. Values may
// be many megabytes long (site files hold whole RAW files as one hex value): the
// reader makes one pass over the text and keeps values as they are.
//
// Writing produces each section as "[Name]", its "Key=Value" lines and one empty
// line, with CR LF line ends. UpdateFile writes to a temporary file and renames it.
// A CR or LF in a section name, key or value written is stored as a space, so
// nothing written can start a line (or a section) of its own; text without them
// is written exactly as given.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TIniFile {
public:
    TIniFile();
    // Loads `fileName` when it exists; a missing file is an empty INI file.
    explicit TIniFile(std::string fileName);
    ~TIniFile();
    TIniFile(TIniFile&&) noexcept;
    TIniFile& operator=(TIniFile&&) noexcept;

    const std::string& FileName() const { return FFileName; }
    void SetFileName(std::string fileName) { FFileName = std::move(fileName); }

    void LoadFromText(std::string_view text);
    std::string SaveToText() const;
    // Writes to FileName through a temporary file; throws std::runtime_error.
    void UpdateFile() const;
    void Clear();

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(std::string_view section) const;  // key names
    // "Key=Value" lines of a section.
    std::vector<std::string> ReadSectionValues(std::string_view section) const;
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

    // A missing key (or a value that does not convert, for numbers) gives `def`.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    // Decimal, or hexadecimal as "0x1F" / "$1F".
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    int64_t ReadInt64(std::string_view section, std::string_view key, int64_t def) const;
    double ReadFloat(std::string_view section, std::string_view key, double def) const;
    // Any non-zero number is true.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    // Hex digit pairs; a missing key or bad hex gives an empty vector.
    std::vector<uint8_t> ReadBinary(std::string_view section, std::string_view key) const;
    // Pointer to the stored value, or nullptr: no copy of very long values.
    const std::string* FindValue(std::string_view section, std::string_view key) const;

    // Strict forms for files where a malformed number must be reported: a missing
    // key gives `def`, a malformed value throws EConvertError naming the file,
    // the section and the key.
    double ReadFloatChecked(std::string_view section, std::string_view key, double def) const;
    int ReadIntegerChecked(std::string_view section, std::string_view key, int def) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int64_t value);
    // General format, 15 significant digits, "." separator.
    void WriteFloat(std::string_view section, std::string_view key, double value);
    void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"
    void WriteBinary(std::string_view section, std::string_view key, const uint8_t* data,
                     size_t size);
    void WriteBinary(std::string_view section, std::string_view key,
                     const std::vector<uint8_t>& data) {
        WriteBinary(section, key, data.data(), data.size());
    }

private:
    struct Impl;
    std::unique_ptr<Impl> FImpl;
    std::string FFileName;
};
