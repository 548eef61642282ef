// orvane: the desktop program. The edition comes from the executable's name or
// the first argument (lumora: the viewer, sentrel: the single-logger edition,
// otherwise the full program).
//
//   orvane [FILE...]            the window, opening the files given
//   orvane --help | --version
//   orvane --screenshots DIR    writes PNG pictures of the window and its dialogs
//   orvane --macro LINE         sends a macro line to the running program
//
// A second start of an edition that is already running hands its files to the
// running one (as Open macros over the "Macros" channel) and ends.

#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Edition.h"
#include "app/StartupCommandLine.h"
#include "app/MacroLines.h"
#include "gui/MacroChannel.h"
#include "gui/MainWindow.h"
#include "gui/PageRegistry.h"
#include "gui/Screenshots.h"
#include "gui/SplashForm.h"
#include "projects/ProjectFolders.h"

namespace {

const char* const Help =
    "Usage: orvane [FILE...]\n"
    "       orvane /lumora FILE...      the viewer edition (also: a program name containing \"umora\")\n"
    "       orvane /sentrel [FILE...]   the single-logger edition (also: a name containing \"entrel\")\n"
    "       orvane /loadprojects DIR    offers the packed projects (*.ppf) of DIR\n"
    "       orvane --screenshots DIR    writes PNG pictures of the main window and its\n"
    "                                   dialogs at 1366x768 into DIR, then ends\n"
    "       orvane --macro LINE         sends LINE (for example [Open(\"/data/site.prn\")])\n"
    "                                   to the running program of this edition\n"
    "       orvane --help | --version\n"
    "\n"
    "A second start of a running edition hands its files to the running one.\n"
    "\n"
    "Files are opened by their type (PRN, CSV, LSF, RAW, SEN, FMT, DAT, CLL ...).\n"
    "The program folder is ORVANE_HOME when set, else ~/.local/share/Orvane.\n";

TProgramEdition ProgramEdition(TEdition e) {
    return e == edViewer ? peViewer : e == edSingleLogger ? peSingleLogger : peFull;
}

}  // namespace

int main(int argc, char** argv) {
    // The path as started: a symlink named lumora or sentrel selects its edition.
    const std::string executable = argc > 0 ? std::filesystem::absolute(argv[0]).string() : "orvane";
    std::vector<std::string> args(argv + 1, argv + argc);
    const TEdition edition = DecideEdition(executable, args);
    // After an edition switch too: "orvane /sentrel --version".
    auto asked = [&](const char* option) {
        return (!args.empty() && args[0] == option) || (args.size() > 1 && args[1] == option);
    };
    if (asked("--help") || asked("-h")) {
        std::fputs(Help, stdout);
        return 0;
    }
    if (asked("--version")) {
        std::printf("%s %s\n", EditionTitle(edition), ProgramFileVersion().c_str());
        return 0;
    }
    std::string screenshots;
    if (!args.empty() && args[0] == "--screenshots") {
        if (args.size() != 2) {
            std::fputs("orvane: --screenshots needs one folder (see orvane --help)\n", stderr);
            return 2;
        }
        screenshots = args[1];
    }

    std::string macro;
    if (!args.empty() && args[0] == "--macro") {
        if (args.size() != 2) {
            std::fputs("orvane: --macro needs one line (see orvane --help)\n", stderr);
            return 2;
        }
        macro = args[1];
    }

    QApplication app(argc, argv);
    app.setApplicationName(EditionTitle(edition));
    if (!macro.empty()) {
        QString error;
        if (!TMacroChannel::Send(edition, {macro}, &error)) {
            std::fprintf(stderr, "orvane: %s\n", error.toStdString().c_str());
            return 1;
        }
        return 0;
    }
    const TCommandLinePlan plan = PlanCommandLine(args);
    if (screenshots.empty() && (plan.Mode == cmNone || plan.Mode == cmLoadFiles)) {
        // A copy of this edition runs already: it opens the files.
        std::vector<std::string> files;
        for (const TCommandLineLoad& l : plan.Loads)
            files.push_back(std::filesystem::absolute(l.FileName).lexically_normal().string());
        if (TMacroChannel::Send(edition, {OpenMacrosLine(files)}, nullptr, 1000)) return 0;
    }
    TSplashForm splash(edition);
    if (screenshots.empty()) {
        splash.CentreOnScreen();
        splash.show();
        app.processEvents();
    }

    TMainWindowSetup setup;
    setup.Edition = edition;
    setup.Env = DefaultProjectEnvironment(ProgramEdition(edition));
    for (const std::string& e : SeedProgramFolder(setup.Env.ProgramFolder, InstalledShareFolder()))
        std::fprintf(stderr, "orvane: %s\n", e.c_str());
    if (UsesViewerIcon(executable, args)) {
        const auto icon = setup.Env.ProgramFolder / "icons" / "Lumora.ico";
        if (std::filesystem::is_regular_file(icon)) app.setWindowIcon(QIcon(QString::fromStdString(icon.string())));
    }
    TPageRegistry pages;
    RegisterStandardPages(pages);
    setup.Pages = &pages;

    if (!screenshots.empty()) {
        std::string error;
        const int written = WriteScreenshots(setup, screenshots, error);
        if (written < 0) {
            std::fprintf(stderr, "orvane: %s\n", error.c_str());
            return 1;
        }
        std::printf("%d pictures written to %s\n", written, screenshots.c_str());
        return 0;
    }

    TMainWindow window(setup);
    QString macroError;
    if (!window.ListenForMacros(&macroError)) std::fprintf(stderr, "orvane: %s\n", macroError.toStdString().c_str());
    window.show();
    splash.hide();
    // The command line is carried out once the window runs its event loop.
    QTimer::singleShot(0, &window, [&window, &plan] { window.RunCommandLine(plan); });
    return app.exec();
}
