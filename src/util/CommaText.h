#pragma once
// Comma text, the way string lists split and join it.
//
// Joining: an item that contains a blank, a comma, a double quote or a control
// character is enclosed in double quotes with inner quotes doubled; a list of one
// empty item is "". Splitting: items are separated by commas and, outside quotes,
// by blanks and control characters; a quoted item may hold anything, "" is one
// quote inside it; a comma at the very end adds an empty item.

#include <string>
#include <string_view>
#include <vector>

using TStringList = std::vector<std::string>;

std::string CommaTextJoin(const TStringList& items);
TStringList CommaTextSplit(std::string_view text);

// Delimited text with a chosen delimiter and quote character. With
// strictDelimiter, blanks are kept inside unquoted items.
std::string DelimitedTextJoin(const TStringList& items, char delimiter, char quote = '"');
TStringList DelimitedTextSplit(std::string_view text, char delimiter, char quote = '"',
                               bool strictDelimiter = false);
