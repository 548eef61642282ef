#pragma once
// The main window: one page control with hidden tabs, the column of navigation
// and action buttons, the address bar with the generation choice, the main menu
// and the status bar with the activity lights. Pages come from the page
// registry; logger work goes to the logger worker, whose progress shows in the
// progress window and whose questions come up as dialogs.
//
// The window only shows things and starts operations: what an operation does
// lives in the layers below, as it does for orvane-cli.

#include <QMainWindow>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DialogPrompt.h"
#include "LoggerWorker.h"
#include "PageRegistry.h"
#include "app/Edition.h"
#include "app/StartupCommandLine.h"
#include "interaction/ApplicationState.h"
#include "projects/ProjectUnit.h"
#include "projects/SiteDownloadUnit.h"

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QWidget;
class TActivityLights;
class TFileLoader;
class TMacroChannel;
class TProgressWindow;
class TWindowCommandQueue;

struct TMainWindowSetup {
    TEdition Edition = edFull;
    TProjectEnvironment Env;
    const TPageRegistry* Pages = nullptr;  // null: no page registered
    // Serial ports for the address bar; empty: the ports present on this machine.
    std::vector<std::string> Ports;
    bool FindPorts = true;
    // No dialogs: questions take the unattended answers, messages go to standard
    // error (pictures and tests).
    bool Unattended = false;
    // The command-processing timer's interval (tests make it shorter).
    int CommandIntervalMs = 3000;
};

// One entry of the main menu: enabled and wired to what it does, or disabled
// with a tooltip naming what is missing.
struct TMenuEntryInfo {
    QAction* Action = nullptr;
    QString Path;  // "Logger > Data recovery > Gen. 1 Logger > ..."
    bool Wired = false;
};

class TMainWindow : public QMainWindow {
public:
    explicit TMainWindow(const TMainWindowSetup& setup);
    ~TMainWindow() override;

    // ---- navigation ------------------------------------------------------------
    // The navigation rule: resting captions, all released and plain, then
    // `button` pressed and bold, its page shown and its caption changed.
    void SelectButton(QPushButton* button);
    // A navigation or action button by its resting caption ("&Sensors", "More (&...)").
    QPushButton* Button(const QString& restingCaption) const;
    void MoreButtonClick();
    // The id of the page shown ("ChartTabSheet" ...).
    QString CurrentPageId() const;

    // ---- logger actions -------------------------------------------------------
    void DownloadButtonClick();
    void RetrieveButtonClick();
    void ConnectButtonClick();
    void DisconnectButtonClick();
    void SetAddressText(const QString& text);
    QString AddressText() const;
    int SelectedGeneration() const;  // 1 or 2

    const std::vector<TMenuEntryInfo>& MenuEntries() const { return FMenuEntries; }
    QMenu* Menu(const QString& caption) const;
    TLoggerWorker& Worker() { return *FWorker; }
    TProgressWindow& ProgressWindow() { return *FProgress; }
    TApplicationState& State() { return FState; }
    TSiteDownload& Site() { return FSite; }
    TProjectManager& Projects() { return FProjects; }
    TEdition Edition() const { return FEdition; }
    // The status bar's message and the last site file a download saved.
    QString StatusText() const;
    QString LastSiteFile() const { return FLastSiteFile; }
    bool ConnectionIndicatorShown() const;

    // ---- start-up plan, files, command queue, macros (MainWindowStartup.cpp) --------
    bool LoadVestrelFile(const std::string& fileName, const std::string& channelPrefix);
    // The command line's plan (after the first show).
    void RunCommandLine(const TCommandLinePlan& plan);
    TFileLoader& Files() { return *FFiles; }
    TWindowCommandQueue& CommandQueue() { return *FCommandQueue; }
    // Serves the "Macros" channel of this edition; false (with the reason) when
    // another copy of the edition serves it.
    bool ListenForMacros(QString* error = nullptr);
    TMacroChannel* Macros() const { return FMacros.get(); }
    TMessageSink& Messages() { return FMessages; }
    TPromptInterface& Prompt() { return FPrompt; }
    void ShowPage(const QString& pageId);
    // A page made by its plug (not a placeholder).
    bool HasPage(const QString& pageId) const { return FPageActions.count(pageId) != 0; }
    bool HasPageAction(const QString& pageId, const std::string& action) const {
        auto page = FPageActions.find(pageId);
        return page != FPageActions.end() && page->second.count(action) != 0;
    }
    // One line in the status bar's message field.
    void ShowStatusText(const QString& text);
    // A page's named action; false when the page or the action is missing.
    bool RunPageAction(const QString& pageId, const std::string& action);
    void SelectGenerationEntry(int generation);  // 1 or 2
    TWorkerRequest WorkerRequest() const { return Request(); }
    void ChangeActiveProject(const std::string& name, const std::string& path);
    // Labels and caption after the project changed.
    void ProjectActivated();
    // Before each file load: chart types unchecked, caption, site description.
    void FileLoadStarted();
    void CheckChartType(const QString& type);
    void AppendDownloadIndicator(const QString& text);
    QString DownloadIndicator() const { return FDownloadIndicator; }
    void OfferPackedProjects(const std::string& folder);
    // The command line's chart picture, then the end of the program: status 0
    // when it was drawn, 1 when the file was not `charted` or drawing failed.
    void ExportChartImage(const TImageExportRequest& request, bool charted);
    const TDialogMessageSink& MessageBoxes() const { return FMessageBoxes; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct TNavButton {
        QPushButton* Button;
        QString Resting;
        QString PageId;
        QString Pressed;     // the caption while pressed
        std::string ButtonDown;  // what the site file keeps
    };

    void BuildPages(const TPageRegistry* pages);
    QWidget* BuildButtonColumn();
    QWidget* BuildAddressBar();
    void BuildMenu();
    void BuildStatusBar();
    void StartUp(const TMainWindowSetup& setup);
    void ApplyEditionLayout();
    // The start-up plan's parts of the window (MainWindowStartup.cpp).
    void BuildStartupParts(const TMainWindowSetup& setup);
    // Shutdown: false when the close is refused.
    bool ShutDown();
    void UpdateCaption();
    TWorkerRequest Request() const;
    void Refused();
    // Wires the worker's signals to the progress window, the lights and the status bar.
    void WireWorker();

    // Menu building: enabled and wired, or disabled with the reason.
    QAction* Wired(QMenu* menu, const QString& caption, std::function<void()> run);
    QAction* Missing(QMenu* menu, const QString& caption, const QString& reason);
    // An entry that shows a page and runs one of its named actions.
    QAction* PageEntry(QMenu* menu, const QString& caption, const QString& pageId, const std::string& action,
                       const QString& what);
    QString PathOf(QMenu* menu) const;

    TEdition FEdition;
    TProjectEnvironment FEnv;
    TApplicationState FState;
    TSiteDownload FSite;
    TProjectManager FProjects;
    TDialogPrompt FPrompt;
    TDialogMessageSink FMessageBoxes;
    TSuppressibleMessageSink FMessages;
    std::unique_ptr<TLoggerWorker> FWorker;
    std::unique_ptr<TPageServices> FServices;

    QStackedWidget* FPages = nullptr;
    std::map<QString, QWidget*> FPageWidgets;
    std::map<QString, std::map<std::string, std::function<void()>>> FPageActions;
    std::vector<TNavButton> FNav;
    QPushButton* FRetrieve = nullptr;
    QPushButton* FConnect = nullptr;
    QPushButton* FDisconnect = nullptr;
    QPushButton* FDownload = nullptr;
    QPushButton* FMore = nullptr;
    QWidget* FLoggerButtons = nullptr;
    QWidget* FAddressPanel = nullptr;
    QComboBox* FAddress = nullptr;
    QComboBox* FGeneration = nullptr;
    QLabel* FGenerationLabel = nullptr;
    QLabel* FProjectLabel = nullptr;
    QLabel* FStatus = nullptr;
    QLabel* FProjectStatus = nullptr;
    QLabel* FFormatStatus = nullptr;
    QLabel* FConnectionIndicator = nullptr;
    TActivityLights* FLights = nullptr;
    TProgressWindow* FProgress = nullptr;
    std::map<QString, QMenu*> FMenus;
    std::vector<TMenuEntryInfo> FMenuEntries;
    QString FLastSiteFile;
    QString FDownloadIndicator;
    QMenu* FReopen = nullptr;
    std::unique_ptr<TWindowCommandQueue> FCommandQueue;
    std::unique_ptr<TFileLoader> FFiles;
    std::unique_ptr<TMacroChannel> FMacros;
    bool FClosing = false;
};
