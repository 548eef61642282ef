#include "CliVisit.h"

#include <cstdio>
#include <exception>

TCliVisit::TCliVisit(TCliLoggerSession& session, const std::string& unitsFile)
    : FSession(session), FUnitsFile(unitsFile), FState(session.State()) {}

bool TCliVisit::Load(std::string& error) {
    FFormat = std::make_unique<TOrmSensorFormat>();
    FUnits = std::make_unique<TUnits>();
    fs::path units = FUnitsFile;
    if (units.empty()) {
        units = FSession.Environment().ProgramFolder / "Units.xml";
        if (!fs::is_regular_file(units)) units.clear();
    } else if (!fs::is_regular_file(units)) {
        error = "no unit library " + FUnitsFile;
        return false;
    }
    try {
        if (!units.empty()) FUnits->LoadFromXMLFile(units);
    } catch (const std::exception& e) {
        error = "the unit library " + units.string() + " cannot be read: " + e.what();
        return false;
    }
    FState.CurrentProject = &FSession.Project();
    FState.CurrentSiteDownload = &FSite;
    FState.ActiveProject = FSession.Project().Name;
    FState.ActiveProjectPath = FSession.ProjectFolder().string();
    AddressText = FSession.Options().Address;
    TSiteVisitContext context{FSession.Logger(), FState,    FSession.Project(),
                              FSession.ProjectFolder(), FSession.Environment(), FSite,
                              *FFormat,           *FUnits,   FPrompt,
                              FMessages};
    FController = std::make_unique<TSiteVisitController>(context);
    FController->SetConnection(this);
    FController->OnErrorLog = [this](const std::string& line) { FSession.Error(line); };
    return true;
}

bool TCliVisit::ConnectIfNeeded() {
    return FSession.Connected() || FSession.Connect(AddressText);
}

void TCliVisit::DisconnectIfNeeded() { FSession.Disconnect(); }

int TCliVisit::Download() {
    FController->LastSavedSiteFile.clear();
    FSession.Logger().CommunicationProgress().SetActionDescription("Downloading site");
    const bool ok = FController->DownloadSiteFromLogger(0, 100);
    if (FSession.Cancelled()) return 130;
    const std::string saved = FController->LastSavedSiteFile;
    if (!saved.empty()) std::printf("%s\n", fs::absolute(saved).string().c_str());
    std::fflush(stdout);
    if (!ok) {
        FSession.Error(FController->LastSaveFailed ? "the files of the site were not all written"
                       : saved.empty()             ? "the site was not downloaded"
                                                   : "the download was incomplete; the site file holds what was read");
        return 1;
    }
    if (saved.empty()) {
        FSession.Error("the site file was not saved");
        return 1;
    }
    return 0;
}
