#pragma once
// LoadVestrelFile in the window: a file opened from the command line, the
// "Reopen" menu, another program's macro or a command list goes to what
// understands it, chosen by its extension (app/FileDispatch). The work is done by
// the layers below (site files, RAW processing, project unpacking, command
// lists); the window's part is to show the page that presents the file.
//
// A page that presents a file offers the named action "LoadFile" and reads the
// file's name from TApplicationState::CurrentSelectedFile; the chart page also
// offers "Clear".

#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "app/FileDispatch.h"
#include "app/StartupCommandLine.h"

class QMenu;
class TMainWindow;

class TFileLoader : public QObject {
public:
    TFileLoader(TMainWindow& window, QMenu* reopenMenu);

    // False when the file does not exist or loading it failed (the reason is
    // reported and recorded in the history).
    bool LoadVestrelFile(const std::string& fileName, const std::string& channelPrefix);
    // A load recorded in the history as "-k-LoadVestrelFile(file,prefix)".
    bool LoadRecorded(int k, const std::string& fileName, const std::string& prefix, bool clearChartFirst);
    // Carries out the start-up plan of the command line.
    void RunCommandLine(const TCommandLinePlan& plan);
    // A batch of macro lines from another program or a second start.
    void RunMacroLines(const std::vector<std::string>& lines);

    const TRecentFiles& RecentFiles() const { return FRecent; }
    // What the last load was: the dispatch action and the chart type ("PRN" ...).
    TFileAction LastAction() const { return FLastAction; }
    const std::string& GraphFileType() const { return FGraphFileType; }
    // The PRN file the last RAW file was processed into.
    const std::string& LastProcessedFile() const { return FLastProcessed; }

private:
    void Dispatch(const TFileDispatch& d, const std::string& fileName, const std::string& prefix);
    void RebuildReopenMenu();
    // The caption and site label of a site file shown, and the page it was saved on.
    void ShowSiteFileName(const std::string& fileName);
    // Runs a page's named action; false when the page or the action is missing.
    bool RunPageAction(const QString& pageId, const std::string& action);
    void ClearChart();

    TMainWindow& FWindow;
    QMenu* FReopen;
    TRecentFiles FRecent;
    TFileAction FLastAction = faNothing;
    std::string FGraphFileType;
    std::string FLastProcessed;
};
