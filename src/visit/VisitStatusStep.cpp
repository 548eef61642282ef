/*
 * Brings the site's picture of the logger up to date in a fixed order: refresh the readings, read
 * the clock, pause, read the header, then derive the configuration list from that header. The
 * refresh can be retried, while a failed clock or header read ends the method at once. The status
 * header stored here is the basis for later steps, among them the default site name, so this runs
 * before them.
 */
#include "visit/VisitStatusStep.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "logger/records/ConfigurationList.h"
#include "projects/SiteDownloadUnit.h"
#include "util/Clock.h"
#include "visit/LoggerConnection.h"

bool TVisitStatusStep::UpdateConfig(int StartPosition, int StopPosition) {
    TLoggerHWInterface& logger = FCtx.Logger;
    const int span = StopPosition - StartPosition;
    // The steps share the caller's range by fixed fractions. For 20 to 60 the span is 40, which
    // gives 32, 44 and 58 as boundaries; the rest up to 60 is for decoding and display.
    const int p1 = StartPosition + int(std::lround(span * 0.30));
    const int p2 = StartPosition + int(std::lround(span * 0.60));
    const int p3 = StartPosition + int(std::lround(span * 0.95));
    auto& progress = logger.CommunicationProgress();

    progress.SetSpan(StartPosition, p1);
    for (;;) {
        int r = logger.UpdateHeaderReadings();
        if (r == crOK) break;
        if (r == crCancelled || logger.CommunicationCancelled()) return false;
        if (!Retry(HeaderReadErrorText)) return false;
    }
    progress.SetProgress(p1);

    progress.SetSpan(p1, p2);
    TKB16DateTime clock{};
    int r = logger.GetKB16DateTime(clock);
    if (r != crOK) {
        // A cancel was the user's own choice, so it returns false without a message.
        if (r != crCancelled) FCtx.Messages.DisplayComError("There was an error trying read the data logger clock.");
        return false;
    }
    FCtx.Site.Logger.ClockData = clock;
    progress.SetProgress(p2);
    // Gives the logger a configurable pause between the clock read and the header read.
    Clock().SleepFor(FShared.ClockSettleMs);

    progress.SetSpan(p2, p3);
    TLoggerHeader header{};
    r = logger.OrmReadLoggerHeader(header);
    if (r != crOK) {
        if (r != crCancelled) FCtx.Messages.DisplayComError(HeaderReadErrorText);
        return false;
    }
    FCtx.Site.Logger.StatusLoggerHeader = header;
    // A returned note is a warning, not a failure; the visit continues with the header just read.
    const std::string generationNote = MatchGenerationToLogger(logger, header);
    if (!generationNote.empty()) FCtx.Messages.DisplayWarning(generationNote);
    progress.SetProgress(p3);

    uint8_t number = 0;
    TDatStrList dat;
    std::string description;
    OrmExtractDatFile(header, number, dat, description);
    std::string datText;
    // Each line gets its own line end, the last one too; an empty list gives an empty text. The
    // member's file name is cleared since the text now comes from the logger.
    for (const auto& line : dat) datText += line + "\r\n";
    FCtx.Site.Files.Dat.Name.clear();
    FCtx.Site.Files.Dat.SetText(datText);
    FView->ShowStatus(DecodedLoggerHeader(header), clock);
    FCtx.State.ClockDataFromSavedFile = false;
    progress.SetSpan(StartPosition, StopPosition);
    progress.SetProgress(StopPosition);
    return true;
}
