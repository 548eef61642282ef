#pragma once
// The complete memory transfers: one memory into a dump file, every sector into
// dump files packed into one zip archive, and the recovery dump into a RAW file.
// Each opens and closes the link itself. The transfer itself is
// CompleteMemoryTransfer.

#include <string>

#include "visit/VisitStep.h"

class TVisitMemoryTransferStep : public TVisitStep {
public:
    using TVisitStep::TVisitStep;

    // The whole memory (0 ... MaxRAM-1) as a dump file; the name is proposed in the
    // project's CMT folder. True when the file was written complete.
    bool DoCompleteMemoryTransfer(TCMTMemorySize MemorySize);
    // Sectors 1 ... N each into base_Sector_n.cmt, all packed into
    // base_All_Sectors.zip.
    bool DoCompleteMemoryTransferAllSectors(TCMTMemorySize MemorySize);
    // "64k complete memory transfer No Header": the dump into a RAW file.
    bool DoRecoveryMemoryTransfer();

private:
    // One complete memory transfer into `fileName`, the site's RAW member set from
    // it, and the message of its outcome. True when the file was written complete.
    bool TransferMemoryInto(const std::string& fileName, TCMTMemorySize MemorySize);
};
