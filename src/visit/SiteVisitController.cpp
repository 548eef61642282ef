#include "visit/SiteVisitController.h"

#include <cmath>

#include "interaction/ApplicationState.h"
#include "projects/ProjectUnit.h"
#include "projects/SiteDownloadUnit.h"
#include "util/FileUtils.h"
#include "visit/VisitDataStep.h"
#include "visit/VisitFormatStep.h"
#include "visit/VisitMemoryTransferStep.h"
#include "visit/VisitNotepadStep.h"
#include "visit/VisitPartialTransferStep.h"
#include "visit/VisitReadingsStep.h"
#include "visit/VisitSavingStep.h"
#include "visit/VisitStatusStep.h"

TSiteVisitController::TSiteVisitController(const TSiteVisitContext& context) : FCtx(context) {
    Now = [] { return ::Now(); };
}

TVisitStepParts TSiteVisitController::Parts() {
    return TVisitStepParts{FCtx, *this, *FView, *FConnection, FPendingNotepadFile};
}

bool TSiteVisitController::DownloadSiteFromLogger(int StartPosition, int StopPosition) {
    TApplicationState& state = FCtx.State;
    auto at = [&](double percent) {
        return int(std::lround(StartPosition + percent / 100.0 * (StopPosition - StartPosition)));
    };
    if (!state.RunningAsScanner()) FView->ClearMainWindow();
    if (state.CallingAllSites && state.CancelAllCalls) return false;
    LastSaveFailed = false;
    // A notepad or readings failure at the last site says nothing about this one.
    state.SiteDownloadTerminated = false;
    // The notepad read below is written only with the site's files: a visit that
    // is cancelled or ends before its site file is saved leaves no notepad file.
    FPendingNotepadFile.clear();
    struct TDropNotepadOnExit {
        std::string& File;
        ~TDropNotepadOnExit() { File.clear(); }
    } dropNotepad{FPendingNotepadFile};
    const TVisitStepParts parts = Parts();

    if (!TVisitStatusStep(parts).UpdateConfig(at(0), at(3))) return false;
    const TLoggerHeader status = FCtx.Site.Logger.StatusLoggerHeader;
    if (FCtx.Env.Edition != peSingleLogger) FView->ShowPage(vpConfiguration);
    TVisitSavingStep saving(parts);
    const std::string defaultSite = saving.DefaultSiteName();

    if (!state.SiteDownloadTerminated && FCtx.Project.Options.DownloadNotepadWithSiteFile &&
        !TVisitNotepadStep(parts).ReadSiteNotepad(status, ExtractFileNameNoExt(defaultSite), at(3), at(6)))
        return false;

    TVisitReadingsStep readings(parts);
    readings.ShowMonitorLoggerType(DecodedLoggerHeader(status));
    FView->RemoveSeriesControls();
    TVisitFormatStep format(parts);
    if (!format.AutoFormat(status, at(6), at(9))) return false;
    // A site without its sensor format is not saved as a good download.
    if (!format.StoreFormatInSite()) return false;

    if (!readings.ReadSiteReadings(status, at(9), at(12), at(15))) return false;

    const int data = TVisitDataStep(parts).UpdateData(at(15), at(100), status);
    if (data == crCancelled || FCtx.Logger.CommunicationCancelled()) return false;
    const bool dataOk = data == crOK;
    LastSavedSiteFile = saving.SaveSite(defaultSite);
    return dataOk && !LastSaveFailed;
}

bool TSiteVisitController::UpdateConfig(int StartPosition, int StopPosition) {
    return TVisitStatusStep(Parts()).UpdateConfig(StartPosition, StopPosition);
}

int TSiteVisitController::UpdateData(int StartPosition, int StopPosition, const TLoggerHeader& EncodedHeader,
                                     bool /*WarnAboutFileNameCollision*/) {
    return TVisitDataStep(Parts()).UpdateData(StartPosition, StopPosition, EncodedHeader);
}

bool TSiteVisitController::RetrieveDataFromLogger() { return TVisitDataStep(Parts()).RetrieveDataFromLogger(); }

void TSiteVisitController::AllSectorsPartialMemoryTransfer(int maxSectors) {
    TVisitPartialTransferStep(Parts()).AllSectorsPartialMemoryTransfer(
        maxSectors, [this](int StartPosition, int StopPosition) {
            return DownloadSiteFromLogger(StartPosition, StopPosition);
        });
}

bool TSiteVisitController::AutoFormat(const TLoggerHeader& header, int StartPosition, int StopPosition) {
    return TVisitFormatStep(Parts()).AutoFormat(header, StartPosition, StopPosition);
}

bool TSiteVisitController::UpdateCurrentReadings() { return TVisitReadingsStep(Parts()).UpdateCurrentReadings(); }

bool TSiteVisitController::UpdateNotepad(const TLoggerHeader& header, int StartPosition, int StopPosition,
                                         std::string& text) {
    return TVisitNotepadStep(Parts()).UpdateNotepad(header, StartPosition, StopPosition, text);
}

bool TSiteVisitController::ProcessSiteRaw() { return TVisitSavingStep(Parts()).ProcessSiteRaw(); }

std::string TSiteVisitController::SaveSite() { return TVisitSavingStep(Parts()).SaveSite(); }

std::vector<int> TSiteVisitController::SectorOrder(int first, int current, int totalSectors) {
    return TVisitDataStep::SectorOrder(first, current, totalSectors);
}

bool TSiteVisitController::DoCompleteMemoryTransfer(TCMTMemorySize MemorySize) {
    return TVisitMemoryTransferStep(Parts()).DoCompleteMemoryTransfer(MemorySize);
}

bool TSiteVisitController::DoCompleteMemoryTransferAllSectors(TCMTMemorySize MemorySize) {
    return TVisitMemoryTransferStep(Parts()).DoCompleteMemoryTransferAllSectors(MemorySize);
}

bool TSiteVisitController::DoRecoveryMemoryTransfer() {
    return TVisitMemoryTransferStep(Parts()).DoRecoveryMemoryTransfer();
}
