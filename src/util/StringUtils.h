#pragma once
// Small text helpers with the semantics the file formats rely on: "blank" means any
// character up to and including the space (control characters too), case folding
// is ASCII only, and text is bytes.

#include <string>
#include <string_view>
#include <vector>

std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
bool SameText(std::string_view a, std::string_view b);
bool ContainsText(std::string_view haystack, std::string_view needle);  // case-insensitive
bool StartsText(std::string_view prefix, std::string_view s);           // case-insensitive
bool EndsText(std::string_view suffix, std::string_view s);             // case-insensitive
std::string StringReplaceAll(std::string_view s, std::string_view from, std::string_view to);
// Left-pads with blanks (or `fill`) to `width`; longer texts are left as they are.
std::string PadLeft(std::string_view s, size_t width, char fill = ' ');
std::string PadRight(std::string_view s, size_t width, char fill = ' ');

// Control characters are the bytes below the space and DEL.
bool HasControlCharacter(std::string_view s);
// The text with each control character shown as an escape ("\\n", "\\r", "\\t",
// "\\x07"), for messages that must stay on one line.
std::string PrintableText(std::string_view s);

// Lines split at CR LF, LF or a lone CR; a final line break adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);
// Each line followed by `eol` (the last one too), like a string list's text.
std::string JoinLines(const std::vector<std::string>& lines, std::string_view eol = "\r\n");

// Latin-1 bytes <-> UTF-8, for texts shown in windows or written as XML.
std::string Latin1ToUtf8(std::string_view latin1);
std::string Utf8ToLatin1(std::string_view utf8);  // characters above U+00FF become '?'
