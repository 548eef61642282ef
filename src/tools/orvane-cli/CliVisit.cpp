/*
 * Runs a site visit without a window by supplying what the visit controller needs: state, unit
 * library, prompt, messages and connection. Load has to succeed first, since it creates the
 * controller that Download and Transfer use. Both of these hold back the errors of an operation,
 * print the path of the file it left, and join the errors into a single closing line. The
 * controller calls back into this object to open and close the session's link.
 */
#include "CliVisit.h"

#include <cstdio>
#include <exception>

// The state and the messages belong to the session and are only referred to here, so the session
// has to outlive the visit. The controller is still null after construction.
TCliVisit::TCliVisit(TCliLoggerSession& session, const std::string& unitsFile)
    : FSession(session), FUnitsFile(unitsFile), FState(session.State()), FMessages(session.Messages()) {
    FPrompt.SetAnswers(CliAnswers());
}

bool TCliVisit::Load(std::string& error) {
    FFormat = std::make_unique<TOrmSensorFormat>();
    FUnits = std::make_unique<TUnits>();
    fs::path units = FUnitsFile;
    if (units.empty()) {
        // The default library is optional: without Units.xml in the program folder the visit goes
        // on with the unit list as constructed. A file named by the user has to exist, otherwise
        // Load fails.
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
    // The state is given addresses, among them that of a member of this object, so FSite has to
    // remain in place while the state is used.
    FState.CurrentSiteDownload = &FSite;
    FState.ActiveProject = FSession.Project().Name;
    FState.ActiveProjectPath = FSession.ProjectFolder().string();
    AddressText = FSession.Options().Address;
    // The values are matched by position, so their order has to follow TSiteVisitContext. The
    // format and the units are dereferenced here and therefore have to be created above.
    TSiteVisitContext context{FSession.Logger(), FState,    FSession.Project(),
                              FSession.ProjectFolder(), FSession.Environment(), FSite,
                              *FFormat,           *FUnits,   FPrompt,
                              FMessages};
    FController = std::make_unique<TSiteVisitController>(context);
    // The controller and the listener below both hold this object's address, so a visit must not
    // be moved once it is loaded.
    FController->SetConnection(this);
    // A retry question answered no is the reason a visit stopped.
    FPrompt.SetListener([this](const std::string& question, const std::string& answer) {
        if (answer == "No") FDeclinedRetry = question;
    });
    FController->OnErrorLog = [this](const std::string& line) { FSession.Error(line); };
    return true;
}

bool TCliVisit::ConnectIfNeeded() {
    // An open link is reused; AddressText is read only when there is none, so a caller may set
    // another address between operations.
    return FSession.Connected() || FSession.Connect(AddressText);
}

void TCliVisit::DisconnectIfNeeded() { FSession.Disconnect(); }

int TCliVisit::Download() {
    // Cleared so that a path read after this run can only come from this run and not from an
    // earlier download.
    FController->LastSavedSiteFile.clear();
    FSession.Logger().CommunicationProgress().SetActionDescription("Downloading site");
    // The visit's errors become one line at the end, with the files that were kept.
    TCliMessages& messages = FSession.Messages();
    // From here the errors are held back instead of being printed one by one; Collected hands them
    // over after the operation.
    messages.Collect();
    FDeclinedRetry.clear();
    const bool ok = FController->DownloadSiteFromLogger(0, 100);
    std::vector<std::string> errors = messages.Collected();
    LastSiteFile.clear();
    // Cancelling comes before any result: no path is printed, no reason is written, and
    // LastSiteFile stays empty as set just above.
    if (FSession.Cancelled()) return 130;
    const std::string saved = FController->LastSavedSiteFile;
    if (!saved.empty()) {
        LastSiteFile = fs::absolute(saved).string();
        if (!JsonOutput) std::printf("%s\n", LastSiteFile.c_str());
    }
    std::fflush(stdout);
    // A visit that reported an error did not fully succeed, even when it went on
    // and saved the site file.
    if (ok && !saved.empty() && errors.empty()) return 0;
    std::string reason;
    // A declined retry question explains the stop only when no error does, so it never stands
    // beside a real error message.
    if (errors.empty() && !FDeclinedRetry.empty()) errors.push_back(FDeclinedRetry);
    // An error already contained in the text is dropped: "No answer", "No answer", "Timeout"
    // become "No answer Timeout". The test is for a substring, so a message that is part of an
    // earlier one goes too.
    for (const std::string& e : errors)
        if (reason.find(e) == std::string::npos) reason += (reason.empty() ? "" : " ") + e;
    // Used when no error had any text. A failed save is named first, as it says more than a
    // missing path. The empty case needs a visit that returned ok and saved its file while its
    // errors were all blank; the sentence below then stands alone.
    if (reason.empty())
        reason = FController->LastSaveFailed ? "the files of the site were not all written"
                 : saved.empty()             ? "the site was not downloaded"
                 : ok                        ? ""
                                             : "the download was incomplete";
    // Promises a kept file only if it was written in full. After an error it reads like "No
    // answer; the site file /data/dam.lsf keeps what was read".
    if (!saved.empty() && !FController->LastSaveFailed)
        reason += std::string(reason.empty() ? "" : "; ") + "the site file " + LastSiteFile + " keeps what was read";
    // The errors were counted when they were held: this line is their report.
    messages.WriteHeld(reason);
    LastError = reason;
    return 1;
}

// Reports as Download does, but for an operation chosen by the caller, and takes the path from
// LastTransferFile.
int TCliVisit::Transfer(const std::function<bool(TSiteVisitController&)>& operation) {
    TCliMessages& messages = FSession.Messages();
    messages.Collect();
    FDeclinedRetry.clear();
    const bool ok = operation(*FController);
    std::vector<std::string> errors = messages.Collected();
    if (FSession.Cancelled()) return 130;
    const std::string written = FController->LastTransferFile;
    // An empty name is kept empty instead of being made absolute, because the next line takes an
    // empty LastSiteFile to mean that no file was written.
    LastSiteFile = written.empty() ? std::string() : fs::absolute(written).string();
    if (!LastSiteFile.empty() && !JsonOutput) std::printf("%s\n", LastSiteFile.c_str());
    std::fflush(stdout);
    if (ok && !written.empty() && errors.empty()) return 0;
    std::string reason;
    if (errors.empty() && !FDeclinedRetry.empty()) errors.push_back(FDeclinedRetry);
    for (const std::string& e : errors)
        if (reason.find(e) == std::string::npos) reason += (reason.empty() ? "" : " ") + e;
    if (reason.empty()) reason = written.empty() ? "nothing was written" : "the transfer was incomplete";
    // The reason always has text by now, so the separator needs no test as it does in Download.
    if (!written.empty()) reason += "; " + LastSiteFile + " keeps what was read";
    messages.WriteHeld(reason);
    LastError = reason;
    return 1;
}
