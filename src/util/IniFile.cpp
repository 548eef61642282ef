/*
 * Parses INI text into an ordered list of sections, each an ordered list of key and value strings,
 * and turns it back into text. Hash indexes beside both lists map lower-cased names to positions,
 * so lookups ignore case while output keeps order and spelling. Typed reads all fetch the raw
 * string through FindValue and convert it on each call; typed writes all format a string and end
 * in WriteString. Changes stay in memory until UpdateFile is called. Comment lines and lines that
 * cannot be parsed are not kept, so loading and then saving drops them.
 */
#include "util/IniFile.h"

#include "util/ConvertError.h"
#include "util/FileUtils.h"
#include "util/HexUtils.h"
#include "util/NumberText.h"

#include <unordered_map>

namespace {

// Folds ASCII letters only, whatever the locale; other bytes, such as those of accented letters,
// must match exactly.
std::string Folded(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Strips spaces and control characters at both ends. The unsigned cast keeps bytes from 0x80 up
// from comparing as negative and being trimmed. The result points into the caller's text.
std::string_view TrimView(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// Entries holds the keys as first spelled, in output order, and Index gives each folded key's
// position in it. Any change to Entries that moves elements must be followed by Reindex.
struct Section {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Entries;
    std::unordered_map<std::string, size_t> Index;  // folded key -> entry

    std::string* Find(std::string_view key) {
        auto it = Index.find(Folded(key));
        return it == Index.end() ? nullptr : &Entries[it->second].second;
    }
    void Set(std::string_view key, std::string_view value) {
        std::string folded = Folded(key);
        auto it = Index.find(folded);
        if (it != Index.end()) {
            // An existing key keeps its place and its first spelling; only the value changes.
            Entries[it->second].second.assign(value);
            return;
        }
        // The size before the append is the new entry's position, so the index is filled first.
        Index.emplace(std::move(folded), Entries.size());
        Entries.emplace_back(std::string(key), std::string(value));
    }
    // Erasing an entry shifts all later ones down by one, so the stored positions are rebuilt from
    // scratch.
    void Reindex() {
        Index.clear();
        for (size_t i = 0; i < Entries.size(); ++i) Index.emplace(Folded(Entries[i].first), i);
    }
};

}  // namespace

struct TIniFile::Impl {
    std::vector<Section> Sections;
    std::unordered_map<std::string, size_t> Index;  // folded name -> section

    Section* Find(std::string_view name) {
        auto it = Index.find(Folded(name));
        return it == Index.end() ? nullptr : &Sections[it->second];
    }
    const Section* Find(std::string_view name) const {
        auto it = Index.find(Folded(name));
        return it == Index.end() ? nullptr : &Sections[it->second];
    }
    // Finds the section or appends an empty one. The reference holds only until another section is
    // added or erased, since the vector may move its elements.
    Section& Get(std::string_view name) {
        std::string folded = Folded(name);
        auto it = Index.find(folded);
        if (it != Index.end()) return Sections[it->second];
        Index.emplace(std::move(folded), Sections.size());
        Sections.push_back(Section{std::string(name), {}, {}});
        return Sections.back();
    }
    void Reindex() {
        Index.clear();
        for (size_t i = 0; i < Sections.size(); ++i) Index.emplace(Folded(Sections[i].Name), i);
    }
};

TIniFile::TIniFile() : FImpl(std::make_unique<Impl>()) {}

TIniFile::TIniFile(std::string fileName) : FImpl(std::make_unique<Impl>()), FFileName(std::move(fileName)) {
    std::string text;
    // When the file cannot be read the object stays empty but keeps the name, so a later
    // UpdateFile can create the file.
    if (TryReadFileText(FFileName, text)) LoadFromText(text);
}

// Defaulted here and not in the header because unique_ptr needs the complete Impl to delete it. A
// moved-from object has no Impl and may only be destroyed or assigned to.
TIniFile::~TIniFile() = default;
TIniFile::TIniFile(TIniFile&&) noexcept = default;
TIniFile& TIniFile::operator=(TIniFile&&) noexcept = default;

void TIniFile::Clear() {
    FImpl->Sections.clear();
    FImpl->Index.clear();
}

void TIniFile::LoadFromText(std::string_view text) {
    Clear();
    // Stays null until the first section header. Adding a section may move the others, but this
    // pointer is replaced in the same step.
    Section* current = nullptr;
    size_t pos = 0;
    const size_t n = text.size();
    while (pos < n) {
        size_t end = pos;
        while (end < n && text[end] != '\n' && text[end] != '\r') ++end;
        std::string_view line = TrimView(text.substr(pos, end - pos));
        pos = end;
        // CR LF counts as one line end, and a lone CR or LF also ends a line.
        if (pos < n && text[pos] == '\r') ++pos;
        if (pos < n && text[pos] == '\n') ++pos;
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[' && line.back() == ']') {
            // A section header seen again continues the earlier section instead of starting a
            // second one. A lone "[" fails the test above, so the length here is at least 2.
            current = &FImpl->Get(TrimView(line.substr(1, line.size() - 2)));
            continue;
        }
        // Entries ahead of the first section header belong nowhere and are dropped.
        if (!current) continue;
        // Only the first "=" separates: "a=b=c" gives key "a" and value "b=c".
        size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = TrimView(line.substr(0, eq));
        if (key.empty()) continue;
        // The first occurrence of a key wins, as with the system's own INI reader.
        if (current->Find(key)) continue;
        current->Set(key, TrimView(line.substr(eq + 1)));
    }
}

std::string TIniFile::SaveToText() const {
    size_t total = 0;
    for (const auto& s : FImpl->Sections) {
        // The 6 covers two brackets, CR LF and the empty line's CR LF; the 3 below covers "=" and
        // CR LF. The sum is the exact output size, so long values are appended without
        // reallocation.
        total += s.Name.size() + 6;
        for (const auto& [k, v] : s.Entries) total += k.size() + v.size() + 3;
    }
    std::string out;
    out.reserve(total);
    for (const auto& s : FImpl->Sections) {
        out += '[';
        out += s.Name;
        out += "]\r\n";
        for (const auto& [k, v] : s.Entries) {
            out += k;
            out += '=';
            out += v;
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

void TIniFile::UpdateFile() const { WriteFileAtomic(FFileName, SaveToText()); }

bool TIniFile::SectionExists(std::string_view section) const {
    return FImpl->Find(section) != nullptr;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return FindValue(section, key) != nullptr;
}

std::vector<std::string> TIniFile::ReadSections() const {
    std::vector<std::string> names;
    for (const auto& s : FImpl->Sections) names.push_back(s.Name);
    return names;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    if (const Section* s = FImpl->Find(section))
        for (const auto& e : s->Entries) keys.push_back(e.first);
    return keys;
}

std::vector<std::string> TIniFile::ReadSectionValues(std::string_view section) const {
    std::vector<std::string> lines;
    if (const Section* s = FImpl->Find(section))
        for (const auto& [k, v] : s->Entries) lines.push_back(k + "=" + v);
    return lines;
}

void TIniFile::EraseSection(std::string_view section) {
    auto it = FImpl->Index.find(Folded(section));
    if (it == FImpl->Index.end()) return;
    // The index is still needed to find the position, so the erase comes before the rebuild.
    FImpl->Sections.erase(FImpl->Sections.begin() + static_cast<std::ptrdiff_t>(it->second));
    FImpl->Reindex();
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    Section* s = FImpl->Find(section);
    if (!s) return;
    auto it = s->Index.find(Folded(key));
    if (it == s->Index.end()) return;
    s->Entries.erase(s->Entries.begin() + static_cast<std::ptrdiff_t>(it->second));
    s->Reindex();
}

const std::string* TIniFile::FindValue(std::string_view section, std::string_view key) const {
    // Section::Find has no const form, hence the cast; nothing is modified. The returned pointer
    // is valid until the next change to the file's contents.
    Section* s = const_cast<Impl&>(*FImpl).Find(section);
    return s ? s->Find(key) : nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const {
    const std::string* v = FindValue(section, key);
    return v ? *v : std::string(def);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    const std::string* v = FindValue(section, key);
    // Hexadecimal texts of 32 bits wrap to negative here: "$FFFFFFFF" gives -1, while ReadInt64
    // gives 4294967295.
    return v ? StrToIntDef(*v, def) : def;
}

int64_t TIniFile::ReadInt64(std::string_view section, std::string_view key, int64_t def) const {
    const std::string* v = FindValue(section, key);
    int64_t result;
    // The result is read only after a successful conversion, as it is otherwise unset.
    return (v && TryStrToInt64(*v, result)) ? result : def;
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
    const std::string* v = FindValue(section, key);
    double result;
    return (v && TryStrToFloatEitherSeparator(*v, result)) ? result : def;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    // Words such as "true" are not numbers and therefore give the default.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

std::vector<uint8_t> TIniFile::ReadBinary(std::string_view section, std::string_view key) const {
    std::vector<uint8_t> bytes;
    if (const std::string* v = FindValue(section, key)) HexToBin(*v, bytes);
    return bytes;
}

namespace {
[[noreturn]] void BadNumber(const std::string& file, std::string_view section,
                            std::string_view key, const std::string& value, const char* kind) {
    throw EConvertError("'" + value + "' is not a valid " + kind + " value (file \"" + file +
                        "\", section [" + std::string(section) + "], key \"" +
                        std::string(key) + "\")");
}
}  // namespace

double TIniFile::ReadFloatChecked(std::string_view section, std::string_view key,
                                  double def) const {
    const std::string* v = FindValue(section, key);
    // An empty value counts as missing here, so "Key=" gives the default and does not throw.
    if (!v || v->empty()) return def;
    double result;
    if (!TryStrToFloatEitherSeparator(*v, result))
        BadNumber(FFileName, section, key, *v, "floating point");
    return result;
}

int TIniFile::ReadIntegerChecked(std::string_view section, std::string_view key, int def) const {
    const std::string* v = FindValue(section, key);
    if (!v || v->empty()) return def;
    int result;
    if (!TryStrToInt(*v, result)) BadNumber(FFileName, section, key, *v, "integer");
    return result;
}

namespace {
// The text as one line: every CR and LF becomes a space. No copy when there is none.
std::string_view OneLine(std::string_view text, std::string& buffer) {
    // The result refers either to the argument or to the buffer, so both must outlive its use.
    if (text.find_first_of("\r\n") == std::string_view::npos) return text;
    buffer.assign(text);
    for (char& c : buffer)
        if (c == '\r' || c == '\n') c = ' ';
    return buffer;
}
}  // namespace

void TIniFile::WriteString(std::string_view section, std::string_view key,
                           std::string_view value) {
    // Each argument needs its own buffer because all three views are in use in the same statement.
    std::string sectionLine, keyLine, valueLine;
    // Creates the section and key when absent. Unlike loading, where the first occurrence wins, a
    // write replaces the value.
    FImpl->Get(OneLine(section, sectionLine)).Set(OneLine(key, keyLine), OneLine(value, valueLine));
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int64_t value) {
    WriteString(section, key, IntToStr(value));
}

void TIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    WriteString(section, key, FloatToStrGeneral(value, 15));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteBinary(std::string_view section, std::string_view key, const uint8_t* data,
                           size_t size) {
    WriteString(section, key, BinToHex(data, size));
}
