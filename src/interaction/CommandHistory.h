#pragma once
// The command history list: every file load, queue step and command is appended
// with the time of day in front, so a scanner station's run can be followed
// afterwards. The window shows the lines; the command-line front end may echo
// them.

#include <functional>
#include <string>
#include <vector>

#include "util/DateTimeUtils.h"

class TCommandHistory {
public:
    using TClock = std::function<TDateTime()>;
    using TListener = std::function<void(const std::string& line)>;

    TCommandHistory();
    explicit TCommandHistory(TClock clock);

    // Appends the time ("hh:mm:ss") followed directly by `text`; the texts that
    // need a blank after the time carry it themselves.
    void Record(const std::string& text);

    const std::vector<std::string>& Lines() const { return FLines; }
    void Clear() { FLines.clear(); }
    // Called with every new line (for a live view or a log echo).
    void SetListener(TListener listener) { FListener = std::move(listener); }

private:
    TClock FClock;
    TListener FListener;
    std::vector<std::string> FLines;
};
