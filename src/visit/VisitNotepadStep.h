#pragma once
// The logger's notepad in a visit: read (512 bytes) into the site's Pad member,
// and the notepad file chosen that is written with the site's files (the project's
// NOTE folder, or My Logger Data in the single-logger edition).

#include <string>

#include "visit/VisitStep.h"

class TVisitNotepadStep : public TVisitStep {
public:
    using TVisitStep::TVisitStep;

    // Reads the notepad of the logger with this header.
    bool UpdateNotepad(const TLoggerHeader& header, int StartPosition, int StopPosition, std::string& text);
    // The notepad of the visit into the site, its file named after the site's
    // short name (a taken name is asked about) and kept as the visit's pending
    // notepad file. A failure terminates the site download (reported) and the
    // visit goes on; false only after a cancel.
    bool ReadSiteNotepad(const TLoggerHeader& status, const std::string& shortName, int StartPosition,
                         int StopPosition);

private:
    std::string NotepadFileName(const std::string& shortName);
};
