/*
 * Chooses the sensor format that fits the connected logger and puts the current format into the
 * site. AutoFormat hands the project's default files and a notepad reader to the selection, which
 * works on the shared FCtx.Format; StoreFormatInSite later turns that same object into bytes, so
 * it has to run after the choice.
 */
#include "visit/VisitFormatStep.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "projects/ProjectUnit.h"
#include "projects/SiteDownloadUnit.h"
#include "sensors/FormatChoice.h"
#include "sensors/FormatSelection.h"
#include "sensors/SensorFormat.h"
#include "visit/SensorNotepadTransfer.h"

bool TVisitFormatStep::AutoFormat(const TLoggerHeader& header, int StartPosition,
                                      int StopPosition) {
    TLoggerHWInterface& logger = FCtx.Logger;
    logger.CommunicationProgress().SetSpan(StartPosition, StopPosition);
    Details("Reading sensors");
    const TDecodedLoggerHeader decoded = DecodedLoggerHeader(header);
    TFormatChoiceOptions options;
    options.DefaultFormatFile = FCtx.Project.Options.DefaultFormatFile;
    options.DefaultMultiplexedFormatFile = FCtx.Project.Options.DefaultMultiplexedFormatFile;
    options.DefaultGZFormatFile = FCtx.Project.Options.DefaultGZFormatFile;
    options.DefaultGVFormatFile = FCtx.Project.Options.DefaultGVFormatFile;

    // The notepad holds the format in one block (KB16) or three (GV, GZ); it is
    // decoded into a scratch format so that a failed decode changes nothing.
    TNotepadFormatReader reader = [&](TOrmSensorFormat& format) {
        std::vector<TNotepadBlock> blocks;
        if (ReadSensorBlocks(logger, header, blocks, [this](const std::string& t) { return Retry(t); }) != crOK)
            return false;
        auto scratch = std::make_unique<TOrmSensorFormat>();
        if (DecodeSensorBlocks(*scratch, blocks) != npOK) return false;
        // The blocks are decoded a second time, now into the real format, because the first pass
        // into scratch has shown that they decode.
        DecodeSensorBlocks(format, blocks);
        return true;
    };
    TFormatLoadResult loaded =
        SelectFormatForLogger(FCtx.Format, options, decoded, FCtx.ProjectFolder, FCtx.Env.SamplesFolder(),
                              FCtx.State.RunningAsScanner(), reader);
    // Tested before loaded.Ok, so that a cancel ends without an error message.
    if (logger.CommunicationCancelled()) return false;
    if (!loaded.Ok) {
        FCtx.Messages.DisplayError(loaded.Error.empty() ? "Could not load the sensor format" : loaded.Error);
        return false;
    }
    // An empty file name is the sign that the format came from the logger's notepad and not from a
    // file.
    FShared.FormatFromNotepad = loaded.FileName.empty();
    // A format read from the logger tells when its calibration and batteries run out.
    if (FShared.FormatFromNotepad)
        for (const std::string& warning : ExpiryWarnings(FCtx.Format, Now()))
            FCtx.Messages.DisplayWarning(warning);
    logger.CommunicationProgress().SetProgress(StopPosition);
    return true;
}

bool TVisitFormatStep::StoreFormatInSite() {
    TBytes bytes;
    std::string error;
    // An empty result counts as a failure even without an error text, and the site's Fmt member is
    // left as it was.
    if (!FormatFileBytes(FCtx.Format, bytes, &error) || bytes.empty()) {
        FCtx.Messages.DisplayError(error.empty() ? "Could not store the sensor format" : error);
        return false;
    }
    FCtx.Site.Files.Fmt.Data = bytes;
    const std::string active = FView->ActiveFormatFileName();
    // The member keeps the name the format had; the bytes never pass through that file.
    FCtx.Site.Files.Fmt.Name = active.empty() ? (FCtx.Env.TempFolder / "TemporarySensorFmt.sff").string()
                                              : (FCtx.ProjectFolder / active).string();
    return true;
}
