#pragma once
// The current readings of a visit: the monitor page's logger type, and for a
// logger with more than one reading per wake-up (or in the single-logger
// edition) header reads until both multiplexer banks were seen, kept as the
// site's monitor headers and shown.

#include "visit/VisitStep.h"

class TVisitReadingsStep : public TVisitStep {
public:
    using TVisitStep::TVisitStep;

    // The monitor page's logger-type choice for this header; a header of no known
    // type is reported.
    void ShowMonitorLoggerType(const TDecodedLoggerHeader& decoded);
    // The readings of the visit after its status read: both banks when the logger
    // has them, kept as the site's first and second monitor headers and shown; a
    // display failure terminates the site download (reported). False after a
    // reported failure, a cancel, or a No to the question about the missing bank.
    bool ReadSiteReadings(const TLoggerHeader& status, int StartPosition, int MidPosition, int StopPosition);
    // The scanner's current readings after a status read: the automatic format
    // into the site, then, for a logger with more than one reading per wake-up,
    // header reads until both banks were seen, kept as the site's monitor
    // headers. False after a reported failure, a cancel, or a No to the question
    // about the missing bank.
    bool UpdateCurrentReadings();

private:
    // Up to four more readings refreshes and header reads (the last into `last`)
    // until both multiplexer banks were seen; a bank still missing is reported,
    // or asked about unless messages are suppressed. False on a failure
    // (reported), a cancel or a No.
    bool ReadBothBanks(const TLoggerHeader& status, bool single, int StartPosition, int MidPosition,
                       int StopPosition, TLoggerHeader& last);
};
