/*
 * Stamps each text, stores the line, then notifies the listener; an empty clock is replaced
 * because calling it would throw.
 */
#include "interaction/CommandHistory.h"

TCommandHistory::TCommandHistory() : FClock([] { return Now(); }) {}

TCommandHistory::TCommandHistory(TClock clock) : FClock(std::move(clock)) {
    if (!FClock) FClock = [] { return Now(); };
}

void TCommandHistory::Record(const std::string& text) {
    std::string line = FormatDateTime("hh:nn:ss", FClock()) + text;
    FLines.push_back(line);
    if (FListener) FListener(line);
}
