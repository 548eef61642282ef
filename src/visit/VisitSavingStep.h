#pragma once
// The end of a visit: the site's RAW data processed with the current format into
// its data members, the member files written and the site file saved under its
// default name (a taken name is asked about), the notepad of the visit written
// with them.

#include <string>

#include "visit/VisitStep.h"

class TFileTransaction;

class TVisitSavingStep : public TVisitStep {
public:
    using TVisitStep::TVisitStep;

    // Processes the site's Raw member with the current format into its members.
    bool ProcessSiteRaw();
    // The default site file of the site's status header (a partial download names
    // its sector); "" when the naming gave up.
    std::string DefaultSiteName();
    // Saves the site under its default name (or the prompt's choice when taken);
    // the file saved, or "" when nothing was saved.
    std::string SaveSite();
    std::string SaveSite(const std::string& defaultName);
    // The site's member files under the short name of `fileName` (the data-only
    // download); a failure is reported.
    void WriteMemberFiles(const std::string& fileName);

private:
    // The notepad read by this visit, prepared in `files` as the pending notepad
    // file (nothing when there is none); throws std::runtime_error.
    void WritePendingNotepad(TFileTransaction& files);
};
