#pragma once
// Messages a page model raises while it is filled: kept as a list (severity and
// text) so the window shows them as boxes, the command line prints them and the
// scanner logs them, each through its own message sink.

#include <string>
#include <vector>

class TMessageSink;

enum class TMessageSeverity { Error, Warning, Information };

struct TStatusMessage {
    TMessageSeverity Severity = TMessageSeverity::Information;
    std::string Text;
    bool operator==(const TStatusMessage&) const = default;
};

using TStatusMessages = std::vector<TStatusMessage>;

// DisplayError, DisplayWarning or DisplayInfo for each message, in order.
void ShowStatusMessages(const TStatusMessages& messages, TMessageSink& sink);
