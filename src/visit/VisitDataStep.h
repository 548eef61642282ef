#pragma once
// The data of a visit: the new part of the logger's memory, sector by sector,
// appended to the previous download of the same logger when the project asks for
// a backload (falling back to the whole memory when the two do not match), then
// processed into the site's data files. Also the data-only download.

#include <vector>

#include "visit/VisitStep.h"

class TVisitDataStep : public TVisitStep {
public:
    using TVisitStep::TVisitStep;

    // crOK, crCancelled, or the failure's code (-1 when nothing was downloaded
    // without a more specific code). The site's Raw member holds the joined RAW
    // text after every sector.
    int UpdateData(int StartPosition, int StopPosition, const TLoggerHeader& EncodedHeader);

    // "Retrieve data from logger": the data only, written as the member files of
    // a RAW name the user confirms. Opens and closes the link itself.
    bool RetrieveDataFromLogger();

    // The sectors of a download, in order: first ... current, or first ... total-1
    // then 1 ... current when the memory has wrapped.
    static std::vector<int> SectorOrder(int first, int current, int totalSectors);

private:
    int DownloadSectors(int StartPosition, int StopPosition, const TLoggerHeader& current,
                        const std::vector<int>& sectors, bool select, const TRawFileStrings* previousRaw,
                        bool& fallBack, bool& downloaded);
};
