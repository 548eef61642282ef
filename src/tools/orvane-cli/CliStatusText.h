#pragma once
// orvane-cli status without --json: the Status page as "label: value" lines.

#include <string>

#include "logger/records/LoggerClock.h"
#include "logger/records/LoggerHeader.h"
#include "util/DateTimeUtils.h"

struct TStatusPage;
class TMessageSink;

// The page's texts, one "label: value" line each, in the page's order.
std::string StatusPageText(const TStatusPage& page);

// The page of a live read at `now`: its lines to standard output, its messages
// through the command's own messages (standard error).
void PrintStatusText(const TDecodedLoggerHeader& header, const TKB16DateTime& clock, TDateTime now,
                     TMessageSink& messages);
