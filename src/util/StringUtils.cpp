/*
 * Works on text byte by byte, without consulting the locale, and returns new strings rather than
 * changing its arguments. The case-insensitive tests all come down to SameText on a slice of equal
 * length, so bytes outside A-Z and a-z must match exactly. The two encoding conversions are the
 * place where several bytes are treated as one character.
 */
#include "util/StringUtils.h"

#include <cctype>

namespace {
// The unsigned cast matters: where char is signed, bytes from 0x80 up would be negative and pass
// as blanks, so trimming would eat accented letters.
inline bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
inline char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
inline char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
}  // namespace

std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(b, e - b));
}

std::string TrimLeft(std::string_view s) {
    size_t b = 0;
    while (b < s.size() && IsBlank(s[b])) ++b;
    return std::string(s.substr(b));
}

std::string TrimRight(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && IsBlank(s[e - 1])) --e;
    return std::string(s.substr(0, e));
}

std::string UpperCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Upper(c);
    return out;
}

std::string LowerCase(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = Lower(c);
    return out;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool ContainsText(std::string_view haystack, std::string_view needle) {
    // An empty needle is found in every text, even an empty one.
    if (needle.empty()) return true;
    if (needle.size() > haystack.size()) return false;
    for (size_t i = 0; i + needle.size() <= haystack.size(); ++i)
        if (SameText(haystack.substr(i, needle.size()), needle)) return true;
    return false;
}

bool StartsText(std::string_view prefix, std::string_view s) {
    return s.size() >= prefix.size() && SameText(s.substr(0, prefix.size()), prefix);
}

bool EndsText(std::string_view suffix, std::string_view s) {
    // The size test comes first because the unsigned subtraction would wrap for a suffix longer
    // than the text.
    return s.size() >= suffix.size() && SameText(s.substr(s.size() - suffix.size()), suffix);
}

std::string StringReplaceAll(std::string_view s, std::string_view from, std::string_view to) {
    // An empty pattern matches at every position without moving pos forward, so the loop below
    // would never end.
    if (from.empty()) return std::string(s);
    std::string out;
    size_t pos = 0;
    while (true) {
        size_t hit = s.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(s.substr(pos, hit - pos));
        out.append(to);
        // The search resumes behind the match in the source, so inserted text is never searched
        // again: replacing "a" by "aa" in "aba" gives "aabaa".
        pos = hit + from.size();
    }
    out.append(s.substr(pos));
    return out;
}

std::string PadLeft(std::string_view s, size_t width, char fill) {
    std::string out;
    if (s.size() < width) out.append(width - s.size(), fill);
    out.append(s);
    return out;
}

std::string PadRight(std::string_view s, size_t width, char fill) {
    std::string out(s);
    if (out.size() < width) out.append(width - out.size(), fill);
    return out;
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            // Skips the LF of a CR LF pair, which would otherwise count as a second break.
            // "a\r\n\nb" thus gives "a", "" and "b".
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    // Keeps a last line that has no break. "a\n" gives one line, and an empty text gives none.
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines, std::string_view eol) {
    size_t total = 0;
    for (const auto& l : lines) total += l.size() + eol.size();
    std::string out;
    out.reserve(total);
    for (const auto& l : lines) {
        out += l;
        out += eol;
    }
    return out;
}

std::string Latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            // Codes from 0x80 to 0xFF need two bytes: the upper two bits go into the first, the
            // lower six into the second. 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string Utf8ToLatin1(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The first byte tells how many continuation bytes follow. 0x80 to 0xBF cannot begin a
        // character, so they get 0 and are rejected below.
        int extra = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : 0;
        uint32_t cp = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : (c & 0x1F);
        size_t j = i + 1;
        int k = 0;
        for (; k < extra && j < utf8.size(); ++k, ++j) {
            unsigned char cc = static_cast<unsigned char>(utf8[j]);
            if ((cc & 0xC0) != 0x80) break;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Stepping on by just one byte keeps a good character that follows a broken sequence: 0xC3
        // followed by "A" gives "?A".
        if (extra == 0 || k != extra) {
            out += '?';  // not valid UTF-8: one replacement per bad byte
            i += 1;
            continue;
        }
        // A complete sequence above U+00FF becomes one "?" for the whole character, however many
        // bytes it had; 0xC3 0xA9 gives back 0xE9.
        out += cp <= 0xFF ? static_cast<char>(cp) : '?';
        i = j;
    }
    return out;
}

namespace {
bool IsControl(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7F;
}
}  // namespace

bool HasControlCharacter(std::string_view s) {
    for (char c : s)
        if (IsControl(c)) return true;
    return false;
}

std::string PrintableText(std::string_view s) {
    // Digits for the two halves of a byte: 0x1B has 1 and 11, giving "\x1B". Backslashes in the
    // text are copied unchanged, so the result is for reading, not for converting back.
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        if (ch == '\n')
            out += "\\n";
        else if (ch == '\r')
            out += "\\r";
        else if (ch == '\t')
            out += "\\t";
        else if (IsControl(ch))
            out += std::string("\\x") + hex[static_cast<unsigned char>(ch) >> 4] +
                   hex[static_cast<unsigned char>(ch) & 15];
        else
            out += ch;
    }
    return out;
}
