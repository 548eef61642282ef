#include "visit/VisitFormatStep.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "projects/ProjectUnit.h"
#include "projects/SiteDownloadUnit.h"
#include "sensors/FormatChoice.h"
#include "sensors/SensorFormat.h"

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
        auto scratch = std::make_unique<TOrmSensorFormat>();
        const bool gen2 = IsGeneration2Logger(decoded);
        std::vector<TLoggerNotepad> blocks;
        for (int n : gen2 ? std::vector<int>{1, 2, 3} : std::vector<int>{0}) {
            TLoggerNotepad pad;
            int r;
            for (;;) {
                r = logger.ReadNotepad(n, pad, header);
                if (r == crOK || r == crCancelled) break;
                if (!Retry("The sensor information in the datalogger notepad could not be loaded.")) break;
            }
            if (r != crOK || pad.size() < 512) return false;
            blocks.push_back(pad);
        }
        TNotepadBlock b1{}, b2{}, b3{};
        std::copy_n(blocks[0].begin(), 512, b1.begin());
        if (gen2) {
            std::copy_n(blocks[1].begin(), 512, b2.begin());
            std::copy_n(blocks[2].begin(), 512, b3.begin());
        }
        const int result = gen2 ? scratch->DecodeFrom3Notepads(b1, b2, b3) : scratch->DecodeFromNotepad(b1);
        if (result != npOK) return false;
        if (gen2) format.DecodeFrom3Notepads(b1, b2, b3);
        else format.DecodeFromNotepad(b1);
        return true;
    };
    TFormatLoadResult loaded =
        SelectFormatForLogger(FCtx.Format, options, decoded, FCtx.ProjectFolder, FCtx.Env.SamplesFolder(),
                              FCtx.State.RunningAsScanner(), reader);
    if (logger.CommunicationCancelled()) return false;
    if (!loaded.Ok) {
        FCtx.Messages.DisplayError(loaded.Error.empty() ? "Could not load the sensor format" : loaded.Error);
        return false;
    }
    FShared.FormatFromNotepad = loaded.FileName.empty();
    logger.CommunicationProgress().SetProgress(StopPosition);
    return true;
}

bool TVisitFormatStep::StoreFormatInSite() {
    TBytes bytes;
    std::string error;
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
