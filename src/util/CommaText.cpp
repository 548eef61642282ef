/*
 * Joins string lists into delimited text and splits them again, with the comma functions as fixed
 * cases of the general ones. Joining quotes an item only when splitting would otherwise break it
 * up.
 */
#include "util/CommaText.h"

namespace {

bool NeedsQuotes(const std::string& item, char delimiter, char quote) {
    // Unsigned, so that bytes of 0x80 and above do not compare as less than a blank.
    for (unsigned char c : item)
        if (c <= ' ' || c == static_cast<unsigned char>(delimiter) ||
            c == static_cast<unsigned char>(quote))
            return true;
    return false;
}

std::string Quoted(const std::string& item, char quote) {
    std::string out(1, quote);
    for (char c : item) {
        out += c;
        if (c == quote) out += quote;
    }
    out += quote;
    return out;
}

}  // namespace

std::string DelimitedTextJoin(const TStringList& items, char delimiter, char quote) {
    // A list of one empty item is written as a pair of quotes; empty items among
    // others are written as nothing between two delimiters.
    if (items.size() == 1 && items[0].empty()) return std::string(2, quote);
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += delimiter;
        out += NeedsQuotes(items[i], delimiter, quote) ? Quoted(items[i], quote) : items[i];
    }
    return out;
}

// One pass over the text, an item per turn. `a b,"c ""d"""` gives three items: a, b and c "d".
// Empty text gives no items, and a quote that is never closed takes the rest of the text.
TStringList DelimitedTextSplit(std::string_view text, char delimiter, char quote,
                               bool strictDelimiter) {
    TStringList items;
    size_t i = 0;
    const size_t n = text.size();
    auto isBlank = [&](char c) {
        return !strictDelimiter && static_cast<unsigned char>(c) <= ' ';
    };
    auto skipBlanks = [&] {
        while (i < n && isBlank(text[i])) ++i;
    };
    skipBlanks();
    while (i < n) {
        std::string item;
        if (text[i] == quote) {
            ++i;
            while (i < n) {
                if (text[i] == quote) {
                    // A doubled quote stands for one quote character and does not end the item.
                    if (i + 1 < n && text[i + 1] == quote) {
                        item += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // Anything glued to the closing quote starts the next item.
        } else {
            while (i < n && text[i] != delimiter && !isBlank(text[i])) item += text[i++];
        }
        items.push_back(std::move(item));
        skipBlanks();
        if (i < n && text[i] == delimiter) {
            ++i;
            // The loop ends here, so the empty item after a final delimiter must be added now:
            // "a," gives "a" and "".
            if (i >= n) items.emplace_back();  // a delimiter at the very end adds an empty item
            skipBlanks();
        }
    }
    return items;
}

std::string CommaTextJoin(const TStringList& items) { return DelimitedTextJoin(items, ',', '"'); }

TStringList CommaTextSplit(std::string_view text) { return DelimitedTextSplit(text, ',', '"'); }
