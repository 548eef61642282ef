#include "projects/SiteFileReader.h"

#include <cstring>
#include <stdexcept>

#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

std::string_view TrimView(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

std::string Quote(std::string_view section, std::string_view key) {
    return "[" + std::string(section) + "] " + std::string(key);
}

}  // namespace

TSiteFileReader::TSiteFileReader(std::string_view text) {
    TSection* current = nullptr;
    size_t pos = 0;
    const size_t n = text.size();
    while (pos < n) {
        // Find the end of the line with memchr: values can be megabytes long.
        const char* start = text.data() + pos;
        const void* lf = std::memchr(start, '\n', n - pos);
        size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text.data()) : n;
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // A lone CR also ends a line (only short lines can hold one here: long
        // values are hex digits).
        while (!line.empty()) {
            size_t cr = line.find('\r');
            std::string_view part = cr == std::string_view::npos ? line : line.substr(0, cr);
            line = cr == std::string_view::npos ? std::string_view() : line.substr(cr + 1);
            std::string_view t = TrimView(part.substr(0, std::min<size_t>(part.size(), 256)));
            if (t.empty() || t.front() == ';') continue;
            if (t.front() == '[') {
                std::string_view whole = TrimView(part);
                size_t close = whole.rfind(']');
                std::string_view name =
                    TrimView(close == std::string_view::npos || close == 0
                                 ? whole.substr(1)
                                 : whole.substr(1, close - 1));
                current = nullptr;
                for (auto& s : FSections)
                    if (SameText(s.Name, name)) current = &s;
                if (!current) {
                    FSections.push_back({name, {}});
                    current = &FSections.back();
                }
                continue;
            }
            size_t eq = part.find('=');
            if (eq == std::string_view::npos || !current) continue;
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
    return std::string(v ? *v : def);
}

int64_t TSiteFileReader::ReadInteger(std::string_view section, std::string_view key,
                                     int64_t def) const {
    const std::string_view* v = Find(section, key);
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

bool TSiteFileReader::ReadBinary(std::string_view section, std::string_view key,
                                 TBytes& out) const {
    out.clear();
    const std::string_view* v = Find(section, key);
    if (!v) return false;
    if (!HexToBin(TrimView(*v), out)) {
        out.clear();
        throw std::runtime_error(Quote(section, key) + " is not hexadecimal data");
    }
    return true;
}
