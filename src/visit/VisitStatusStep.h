#pragma once
// The status of the logger at the start of a visit: the readings refreshed, the
// clock and the header read into the site's status header, the configuration
// list taken from the header, the status shown.

#include "visit/VisitStep.h"

class TVisitStatusStep : public TVisitStep {
public:
    using TVisitStep::TVisitStep;

    // False on a failure (reported) or a cancel (silent).
    bool UpdateConfig(int StartPosition, int StopPosition);
};
