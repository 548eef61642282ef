#pragma once
// The user's date and time formats where a page shows "the user's short date" or
// "long time" (pattern letters of FormatDateTime). The window passes the
// desktop's; the command line uses these defaults.

#include <string>

#include "util/DateTimeUtils.h"

struct TDisplayFormats {
    std::string ShortDate = "mm/dd/yyyy";
    std::string LongTime = "hh:nn:ss";

    std::string DateText(TDateTime dt) const { return FormatDateTime(ShortDate, dt); }
    std::string TimeText(TDateTime dt) const { return FormatDateTime(LongTime, dt); }
};
