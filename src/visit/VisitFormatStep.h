#pragma once
// The sensor format of a visit: chosen automatically for the logger (from its
// notepad or the project's default files) and stored in the site as its Fmt
// member.

#include "visit/VisitStep.h"

class TVisitFormatStep : public TVisitStep {
public:
    using TVisitStep::TVisitStep;

    // The automatic sensor format of a logger with this header; false when no
    // format could be loaded (reported).
    bool AutoFormat(const TLoggerHeader& header, int StartPosition, int StopPosition);
    // The current sensor format as the site's format member; false (reported) when
    // it cannot be stored.
    bool StoreFormatInSite();
};
