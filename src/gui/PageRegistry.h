#pragma once
// The pages of the main window are plug-ins: each page registers a factory under
// its page id ("ChartTabSheet", "StatusTabSheet", ...). The window asks the
// registry for every page it knows; a page that is not registered shows as a
// placeholder, and the menu entries that need it stay disabled with a tooltip
// naming what is missing.
//
//   TPageRegistry pages;
//   pages.Register("StatusTabSheet", [](TPageServices& s) {
//       auto* page = new TStatusPage(s);
//       return TPagePlug{page, {{"NewConfiguration", [page] { page->NewButtonClick(); }}}};
//   });
//
// The named actions are what menu entries run on a page ("New Logger
// Configuration" runs the programming page's new button).

#include <QWidget>
#include <functional>
#include <map>
#include <string>

class TApplicationState;
class TProjectManager;
class TLoggerWorker;
class TMessageSink;
class TPromptInterface;
class TSiteDownload;
struct TWorkerRequest;

// What the window lends its pages. Everything lives as long as the window.
struct TPageServices {
    QWidget* Window;
    TApplicationState& State;
    TProjectManager& Projects;
    TSiteDownload& Site;
    TLoggerWorker& Worker;
    TMessageSink& Messages;
    TPromptInterface& Prompt;
    // The worker request of the address bar and open project, as the window's own buttons send it.
    std::function<TWorkerRequest()> Request;
};

// A made page: its widget (the window takes ownership) and its named actions.
struct TPagePlug {
    QWidget* Widget = nullptr;
    std::map<std::string, std::function<void()>> Actions;
};

using TPageFactory = std::function<TPagePlug(TPageServices&)>;

class TPageRegistry {
public:
    // A second registration under the same id replaces the first.
    void Register(const std::string& pageId, TPageFactory factory);
    bool Has(const std::string& pageId) const;
    // Null when the page is not registered.
    const TPageFactory* Find(const std::string& pageId) const;

private:
    std::map<std::string, TPageFactory> FFactories;
};

// The pages built so far, registered on `registry`; main and the tests call it.
// A new page adds its line here.
void RegisterStandardPages(TPageRegistry& registry);
