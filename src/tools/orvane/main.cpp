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
//   orvane --image FILE --out PICTURE [--width W --height H]
//                               draws the chart of a data file without a window

#include <QApplication>
#include <QIcon>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Edition.h"
#include "app/StartupCommandLine.h"
#include "app/MacroLines.h"
#include "gui/MacroChannel.h"
#include "gui/ChartPage.h"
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
    "       orvane --image FILE --out PICTURE [--width W --height H]\n"
    "                                   draws the chart of FILE (.prn, .min, .max, .avg,\n"
    "                                   .tbz, .csv, .lsf or .dcf) into PICTURE (.png, .jpg,\n"
    "                                   .bmp or .pdf; default 1000x600 pixels), then ends\n"
    "       orvane --help | --version\n"
    "\n"
    "A second start of a running edition hands its files to the running one.\n"
    "\n"
    "Files are opened by their type (PRN, CSV, LSF, RAW, SEN, FMT, DAT, CLL ...).\n"
    "The program folder is ORVANE_HOME when set, else ~/.local/share/Orvane.\n";

// --image FILE --out PICTURE [--width W] [--height H]: false with `error`.
struct TImageArgs {
    std::string File, Out;
    int Width = 1000, Height = 600;
};
bool ParseImageArgs(const std::vector<std::string>& args, TImageArgs& image, std::string& error) {
    if (args.size() < 2) {
        error = "--image needs a data file (see orvane --help)";
        return false;
    }
    image.File = args[1];
    for (size_t i = 2; i < args.size(); ++i) {
        std::string key = args[i], value;
        const size_t eq = key.find('=');
        if (eq != std::string::npos) {
            value = key.substr(eq + 1);
            key.resize(eq);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            error = key + " needs a value";
            return false;
        }
        if (key == "--out") {
            image.Out = value;
        } else if (key == "--width" || key == "--height") {
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (value.empty() || *end || n < 16 || n > 20000) {
                error = key + " takes a number of pixels from 16 to 20000, not \"" + value + "\"";
                return false;
            }
            (key == "--width" ? image.Width : image.Height) = static_cast<int>(n);
        } else {
            error = "unknown option " + key + " (see orvane --help)";
            return false;
        }
    }
    if (image.Out.empty()) {
        error = "--image needs --out PICTURE";
        return false;
    }
    return true;
}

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

    if (!args.empty() && args[0] == "--image") {
        TImageArgs image;
        std::string error;
        if (!ParseImageArgs(args, image, error)) {
            std::fprintf(stderr, "orvane: %s\n", error.c_str());
            return 2;
        }
        // Drawing needs no screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        const TProjectEnvironment env = DefaultProjectEnvironment(ProgramEdition(edition));
        const std::string units = (env.ProgramFolder / "Units.xml").string();
        const int axes = RenderChartImage(image.File, image.Out, image.Width, image.Height,
                                          std::filesystem::is_regular_file(units) ? units : "", error);
        if (axes < 0) {
            std::fprintf(stderr, "orvane: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s\n", image.Out.c_str());
        return 0;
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
    // A chart picture for another program: nobody is there to answer a dialog,
    // so messages go to standard error and the run ends on its own.
    setup.Unattended = plan.Mode == cmImageExport && plan.Error.empty();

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
