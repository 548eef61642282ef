/*
 * Splits an INI text into sections and entries in the constructor, and answers later reads by
 * searching those lists in order. Values stay as raw views until they are asked for; trimming,
 * number conversion and hex decoding happen in the Read methods. A malformed value therefore shows
 * up only when its key is read, not while the text is loaded. The lists do not change after
 * construction, which keeps the pointers given out by Find valid while the reader lives.
 */
#include "projects/SiteFileReader.h"

#include <cstring>
#include <stdexcept>

#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

// Cuts every byte up to the space, so tabs and CRs go too. The unsigned casts keep bytes of 128
// and more, which would be negative as signed characters. The result is a view into the same text.
std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// Decoding megabytes of hex digit pairs is the bulk of loading a site file. The
// loop is branch-free arithmetic so that the compiler can vectorise it; the
// digits are checked all at once at the end.
bool DecodePairs(std::string_view hex, TBytes& out) {
    out.clear();
    // Two digits make one byte, so an odd length cannot be decoded. An empty text is valid and
    // gives no bytes.
    if (hex.size() % 2 != 0) return false;
    const size_t n = hex.size() / 2;
    out.resize(n);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(hex.data());
    uint8_t* o = out.data();
    uint8_t bad = 0;
    // Example "4F": '4' gives da = 4 and va = 4; 'F' gives db = 22, which is no digit, and xb = 5,
    // so vb = 15. The byte is 4 * 16 + 15 = 0x4F.
    for (size_t i = 0; i < n; ++i) {
        const uint8_t a = p[2 * i], b = p[2 * i + 1];
        // The subtraction wraps round in eight bits, so characters below '0' become large numbers
        // and fail the test for less than 10.
        const uint8_t da = static_cast<uint8_t>(a - '0'), db = static_cast<uint8_t>(b - '0');
        // Letters folded to lower case; digits keep their value under | 0x20.
        const uint8_t xa = static_cast<uint8_t>((a | 0x20) - 'a');
        const uint8_t xb = static_cast<uint8_t>((b | 0x20) - 'a');
        const uint8_t va = da < 10 ? da : static_cast<uint8_t>(xa + 10);
        const uint8_t vb = db < 10 ? db : static_cast<uint8_t>(xb + 10);
        // Bad when neither a digit nor a letter from a to f; 'G' gives 6 and is the first letter
        // refused. The single & avoids the branch that && could bring.
        bad |= static_cast<uint8_t>((da >= 10) & (xa >= 6));
        bad |= static_cast<uint8_t>((db >= 10) & (xb >= 6));
        o[i] = static_cast<uint8_t>((va << 4) | (vb & 15));
    }
    // Bytes made from bad digits are meaningless, so none are handed out.
    if (bad) {
        out.clear();
        return false;
    }
    return true;
}

std::string Quote(std::string_view section, std::string_view key) {
    return "[" + std::string(section) + "] " + std::string(key);
}

}  // namespace

TSiteFileReader::TSiteFileReader(std::string_view text) {
    TSection* current = nullptr;
    size_t pos = 0;
    const size_t n = text.size();
    // Lines end in LF or CR LF; a text without any LF has CR line ends.
    const char eol = n > 0 && !std::memchr(text.data(), '\n', n) ? '\r' : '\n';
    while (pos < n) {
        // Find the end of the line with memchr: values can be megabytes long.
        const char* start = text.data() + pos;
        const void* lf = std::memchr(start, eol, n - pos);
        size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text.data()) : n;
        std::string_view line = text.substr(pos, end - pos);
        // For a last line without a line end this goes one past the text, which ends the loop.
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A lone CR also ends a line. Only short lines are searched for one: a
        // long line is a hex value, where a stray CR fails the hex check anyway.
        constexpr size_t kShortLine = 4096;
        while (!line.empty()) {
            size_t cr = line.size() < kShortLine ? line.find('\r') : std::string_view::npos;
            std::string_view part = cr == std::string_view::npos ? line : line.substr(0, cr);
            line = cr == std::string_view::npos ? std::string_view() : line.substr(cr + 1);
            // The first 256 bytes decide what kind of line this is, without looking through a huge
            // value. A line whose first 256 bytes are all blank is skipped.
            std::string_view t = TrimView(part.substr(0, std::min<size_t>(part.size(), 256)));
            if (t.empty() || t.front() == ';') continue;
            if (t.front() == '[') {
                std::string_view whole = TrimView(part);
                // The last ']' closes the name, so "[a]b]" is the section "a]b" and text behind it
                // is dropped. Without a ']' the rest of the line is the name.
                size_t close = whole.rfind(']');
                std::string_view name =
                    TrimView(close == std::string_view::npos || close == 0
                                 ? whole.substr(1)
                                 : whole.substr(1, close - 1));
                current = nullptr;
                // A section that comes up again is continued: its entries land behind the earlier
                // ones, which is why Find meets the first value first.
                for (auto& s : FSections)
                    if (SameText(s.Name, name)) current = &s;
                if (!current) {
                    // Adding a section can move the whole list in memory, so the pointer is taken
                    // afterwards.
                    FSections.push_back({name, {}});
                    current = &FSections.back();
                }
                continue;
            }
            size_t eq = part.find('=');
            // Lines without '=' and entries ahead of the first section are dropped.
            if (eq == std::string_view::npos || !current) continue;
            // The first '=' divides the line, so "a=b=c" gives the value "b=c". The key is trimmed
            // but the value keeps its blanks.
            current->Entries.push_back({TrimView(part.substr(0, eq)), part.substr(eq + 1)});
        }
    }
}

const TSiteFileReader::TSection* TSiteFileReader::FindSection(std::string_view name) const {
    for (const auto& s : FSections)
        if (SameText(s.Name, name)) return &s;
    return nullptr;
}

bool TSiteFileReader::SectionExists(std::string_view section) const {
    return FindSection(section) != nullptr;
}

std::vector<std::string_view> TSiteFileReader::Sections() const {
    std::vector<std::string_view> names;
    for (const auto& s : FSections) names.push_back(s.Name);
    return names;
}

// A key with nothing behind its '=' gives a pointer to an empty view, so null means missing and
// nothing else.
const std::string_view* TSiteFileReader::Find(std::string_view section,
                                              std::string_view key) const {
    const TSection* s = FindSection(section);
    if (!s) return nullptr;
    for (const auto& e : s->Entries)
        if (SameText(e.Key, key)) return &e.Value;
    return nullptr;
}

std::string TSiteFileReader::ReadString(std::string_view section, std::string_view key,
                                        std::string_view def) const {
    const std::string_view* v = Find(section, key);
    // An empty value is returned as empty; `def` is used only for a missing key.
    return std::string(v ? *v : def);
}

int64_t TSiteFileReader::ReadInteger(std::string_view section, std::string_view key,
                                     int64_t def) const {
    const std::string_view* v = Find(section, key);
    // Unlike in ReadString, a blank value counts as missing here and gives `def`.
    if (!v || TrimView(*v).empty()) return def;
    int64_t value = 0;
    if (!TryStrToInt64(TrimView(*v), value))
        throw std::runtime_error(Quote(section, key) + " is not a valid integer value");
    return value;
}

double TSiteFileReader::ReadFloat(std::string_view section, std::string_view key,
                                  double def) const {
    const std::string_view* v = Find(section, key);
    if (!v || TrimView(*v).empty()) return def;
    double value = 0;
    if (!TryStrToFloat(TrimView(*v), value))
        throw std::runtime_error(Quote(section, key) + " is not a valid floating point value");
    return value;
}

// A key with a blank value returns true with `out` empty, so the result tells whether the key is
// there, not whether it holds data.
bool TSiteFileReader::ReadBinary(std::string_view section, std::string_view key,
                                 TBytes& out) const {
    out.clear();
    const std::string_view* v = Find(section, key);
    if (!v) return false;
    if (!DecodePairs(TrimView(*v), out)) {
        out.clear();
        throw std::runtime_error(Quote(section, key) + " is not hexadecimal data");
    }
    return true;
}
