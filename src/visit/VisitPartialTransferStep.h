#pragma once
// The partial transfer of every sector: one site download per memory sector, each
// with messages suppressed and the partial-download choice set to its sector;
// the choice and the message setting are restored afterwards.

#include <functional>

#include "visit/VisitStep.h"

class TVisitPartialTransferStep : public TVisitStep {
public:
    using TVisitStep::TVisitStep;

    // Sectors 1 ... maxSectors (0: the logger's TotalSectors less sector 0, read
    // over a link this opens), each downloaded by `downloadSite` over its share of
    // the progress.
    void AllSectorsPartialMemoryTransfer(int maxSectors,
                                         const std::function<bool(int StartPosition, int StopPosition)>& downloadSite);
};
