/*
 * Carries out the steps of a site scan on the command-line visit: choosing the modem, connecting,
 * reading, downloading, saving the site and drawing its chart. The logger side and the view work
 * on the visit they are given, so what a download leaves in its controller's context is where the
 * readings line, the CSV and PRN bytes, the scanned site file and the chart take their data from.
 * The station builds the scanner's log, mail transport and message sinks and routes the visit's
 * messages through them. Paths of saved files go to standard output.
 */
#include "CliScanSide.h"

#ifdef ORVANE_CLI_CHART
#include "CliScanChart.h"
#endif

#include <cstdio>
#include <filesystem>

#include "visit/CurrentReadings.h"
#include "logger/link/PortNames.h"
#include "projects/SiteDownloadUnit.h"
#include "projects/TelephonyDevices.h"
#include "util/FileUtils.h"

namespace {

// A saved file's full path on standard output, one line each.
void PrintSaved(const fs::path& file) {
    std::printf("%s\n", fs::absolute(file).string().c_str());
    // Flushed at once, so a program reading this through a pipe gets each path when the file is
    // saved and not when the run ends.
    std::fflush(stdout);
}

}  // namespace

// ------------------------------------------------------------- logger side

void TCliScanSide::LoadModemConfigToProject(const std::string& modemName) {
    const auto installed = LoadTelephonyDevices(FSession.Environment().ProgramFolder);
    // The leading :: picks the free function. Without it the name would mean this one-parameter
    // method and the call would not compile.
    const TModemConfigResult chosen = ::LoadModemConfigToProject(
        FSession.Project().ComSettings, FSession.SettingsFile().string(), modemName, installed,
        [this](const std::string& text) { FVisit.Messages().DisplayError(text); });
    // The device a telephone number is dialled with: the installed device chosen,
    // else the name itself when it names a port.
    const int index = chosen.Modem.DeviceIndex >= 0 ? chosen.Modem.DeviceIndex : chosen.Gen2Modem.DeviceIndex;
    // The second index counts only when the first is negative: with -1 and 2 and three installed
    // devices, the third device's name is taken. When no index fits and the name is no port, the
    // modem option stays as it was.
    if (index >= 0 && index < int(installed.size())) FSession.Options().Modem = installed[size_t(index)].Name;
    else if (!modemName.empty() && !PortDevicePath(modemName).empty()) FSession.Options().Modem = modemName;
}

bool TCliScanSide::ConnectIfNeeded() { return FVisit.ConnectIfNeeded(); }

void TCliScanSide::HangUp() { FVisit.DisconnectIfNeeded(); }

bool TCliScanSide::UpdateConfig() { return FVisit.Controller().UpdateConfig(0, 100); }

bool TCliScanSide::UpdateCurrentReadings() { return FVisit.Controller().UpdateCurrentReadings(); }

std::string TCliScanSide::CurrentReadingsLine(int64_t channelsPadded) {
    const TSiteVisitContext& ctx = FVisit.Controller().Context();
    const TSiteDownloadLogger& logger = ctx.Site.Logger;
    // The cast keeps the bits of the channel mask: -1 becomes a mask with all 64 bits set.
    return AnalogValuesString(logger.FirstMonitorHeader, logger.SecondMonitorHeader,
                              static_cast<uint64_t>(channelsPadded), logger.ClockData, ctx.Format, ctx.Units,
                              FSession.Project().Options.NotForGraphingValue);
}

bool TCliScanSide::DownloadSiteFromLogger() {
    TSiteVisitController& visit = FVisit.Controller();
    // Cleared first, so that the name left by an earlier download is not printed again when this
    // one saves nothing.
    visit.LastSavedSiteFile.clear();
    const bool ok = visit.DownloadSiteFromLogger(0, 100);
    // The path is printed whatever ok says, because a download that ends badly may already have
    // saved its file.
    if (!visit.LastSavedSiteFile.empty()) PrintSaved(visit.LastSavedSiteFile);
    // A cancelled session counts as a failed download even when the controller reports success.
    return ok && !FSession.Cancelled();
}

std::vector<uint8_t> TCliScanSide::SiteCsvBytes() { return FVisit.Controller().Context().Site.Files.Csv.Data; }

std::vector<uint8_t> TCliScanSide::SitePrnBytes() { return FVisit.Controller().Context().Site.Files.Prn.Data; }

void TCliScanSide::SaveScannedSiteFile(const std::string& fileName) {
    // The scanned site file carries the RAW data, headers, format, programming and
    // notepad only.
    TSiteDownload scanned = FVisit.Controller().Context().Site;
    // The parts are cleared in the scanned copy and not in the visit's own site, which
    // SiteCsvBytes, SitePrnBytes and RenderChartImage still read from.
    TSiteDownloadFiles& f = scanned.Files;
    for (TSiteDownloadFile* part : {&f.Prn, &f.Csv, &f.Dcf, &f.Min, &f.Max, &f.Avg, &f.Sen, &f.Tbz}) part->Clear();
    const fs::path file = PathFromStored(fileName);
    scanned.SaveFile(file.string());
    PrintSaved(file);
}

// ------------------------------------------------------------- view

void TCliScanView::ShowProgress(const std::string& caption) {
    FSession.Logger().CommunicationProgress().SetActionDescription(caption);
}

bool TCliScanView::RenderChartImage(const std::string& imageType, int32_t width, int32_t height,
                                    const std::string& fileName) {
#ifdef ORVANE_CLI_CHART
    std::string error;
    // The units file is optional: when it is not a regular file in the program folder, the chart
    // gets an empty name instead of a path.
    const fs::path units = FSession.Environment().ProgramFolder / "Units.xml";
    if (DrawScanChartImage(FVisit.Controller().Context().Site, imageType, width, height,
                           PathFromStored(fileName).string(), FChannelsEnabled, FDays,
                           fs::is_regular_file(units) ? units.string() : std::string(), error)) {
        PrintSaved(PathFromStored(fileName));
        return true;
    }
    FSession.Error("the " + imageType + " image " + fileName + " was not made: " + error);
    return false;
#else
    FSession.Error("no chart is drawn here: the " + imageType + " image " + fileName + " (" +
                   std::to_string(width) + "x" + std::to_string(height) + ") was not made");
    return false;
#endif
}

// ------------------------------------------------------------- station

TCliScannerStation::TCliScannerStation(TCliLoggerSession& session, TCliVisit& visit) : FVisit(visit) {
    std::string warning;
    FSettings = LoadScannerSettings((session.Environment().ProgramFolder / "scanner.ini").string(), &warning);
    // A warning does not stop the station; it goes on with the settings that were returned.
    if (!warning.empty()) session.Error(warning);
    // Each object from here on is built with references to earlier ones, so the order is fixed:
    // transport, log, scanner sink, FBoth, FMode. The members are declared in the same order, so
    // they are destroyed in reverse and none outlives what it refers to.
    FTransport = std::make_unique<TCurlMailTransport>(FSettings.Mail);
    TScannerLog::TEnvironment env;
    // The callback captures this, so the station must keep its address for as long as the log can
    // call it. It sets the same flag as RequestTerminate.
    env.Terminate = [this] { FTerminate = true; };
    FLog = std::make_unique<TScannerLog>(FSettings, *FTransport, visit.State(), env);
    FScannerSink = std::make_unique<TScannerMessageSink>(visit.State(), *FLog, FStarter, *this);
    FBoth = std::make_unique<TBothSinks>(visit.CommandLineMessages(), *FScannerSink);
    FMode = std::make_unique<TModeMessageSink>(visit.State(), visit.CommandLineMessages(), *FBoth);
    // Comes last, so that no message of the visit can reach a chain of sinks that is only half
    // built.
    visit.RouteMessages(*FMode);
}

void TCliScannerStation::HangUp() { FVisit.DisconnectIfNeeded(); }
