// orvane-cli project list | create NAME DIR | activate NAME | remove NAME: the
// projects registered in projects.ini of the program folder, as the project list
// window keeps them.

#include <cstdio>
#include <cstring>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "projects/ProjectUnit.h"
#include "projects/ProjectsRegistry.h"

namespace {

const char* const ProjectsHelp =
    "Usage: orvane-cli project list\n"
    "       orvane-cli project create NAME DIR\n"
    "       orvane-cli project activate NAME\n"
    "       orvane-cli project remove NAME\n"
    "       orvane-cli project pack DIR --out FILE.ppf\n"
    "       orvane-cli project unpack FILE.ppf --into DIR [--name NAME]\n"
    "\n"
    "list: the registered projects, one a line as NAME<tab>FOLDER, the active one\n"
    "marked with \"*\" before its name. create: registers NAME with the folder DIR\n"
    "(made when missing, one level) and its settings file, and activates it.\n"
    "activate: makes a registered project the active one. remove: takes a project\n"
    "off the list (its folder and files stay) and activates the first one left; at\n"
    "least one project stays registered (a project left that cannot be activated\n"
    "is reported, the removal stands). pack/unpack: a packed project file.\n"
    "\n"
    "Exit status: 0 done; 1 the change was refused or failed (the reason on\n"
    "standard error); 2 wrong arguments.\n";

// Messages go to standard error, which keeps standard output for the tab-separated lines of list,
// so a script can read those without filtering.
void Say(const std::string& text) { std::fprintf(stderr, "orvane-cli project: %s\n", text.c_str()); }

}  // namespace

// Checks the words given against the action, prepares the program folder, then lets a
// TProjectManager do the change through hooks that print instead of opening windows. The actions
// share this preparation and part ways only after projects.ini has been bootstrapped. CliProject
// forwards the four verbs and the help flags, so the action itself is not tested for unknown words
// here.
int CliProjects(int argc, char** argv) {
    if (WantsHelp(argc, argv)) {
        std::fputs(ProjectsHelp, stdout);
        return 0;
    }
    std::string error, action, name, dir;
    TCliArgs()
        .Positional(action, "unexpected argument")
        .Positional(name, "unexpected argument")
        .Positional(dir, "too many arguments")
        .Parse(argc, argv, error);
    // The actions other than list need a name. The checks that follow stop at the first error:
    // "list A" is told that list takes no name, while "list A B" already fails on too many
    // arguments.
    const bool takesName = action != "list";
    if (error.empty() && takesName && name.empty()) error = action + " needs a project name";
    if (error.empty() && action == "create" && dir.empty()) error = "create needs the project's folder";
    if (error.empty() && action != "create" && !dir.empty()) error = "too many arguments";
    if (error.empty() && action == "list" && !name.empty()) error = "list takes no name";
    if (!error.empty()) {
        Say(error + " (see orvane-cli project --help)");
        return 2;
    }
    // Declared before the try block because the manager and the bootstrap below still need it
    // afterwards.
    TProjectEnvironment env;
    try {
        env = DefaultProjectEnvironment();
        // Problems while seeding the folder are only warnings. An exception, by contrast, ends the
        // command with 1, since there is then no usable environment.
        for (const std::string& e : SeedProgramFolder(env.ProgramFolder, InstalledShareFolder()))
            Say("warning: " + e);
    } catch (const std::exception& e) {
        Say(e.what());
        return 1;
    }
    // Set by the error hook, so that create and activate return 1 when an error was reported, even
    // if the manager's own result says success.
    bool failed = false;
    TProjectHooks hooks;
    hooks.DisplayError = [&](const std::string& m) {
        failed = true;
        Say(m);
    };
    // Information is printed the same way as an error but leaves failed alone, so it does not
    // change the exit status.
    hooks.DisplayInfo = [](const std::string& m) { Say(m); };
    // Making the folder is what create was asked for.
    hooks.Confirm = [](const std::string&) { return true; };
    hooks.PlaySound = {};
    // Returns at once, so a pause requested through this hook does not delay the command.
    hooks.Sleep = [](int) {};
    TProjectManager manager(env, hooks);
    try {
        // Runs ahead of the reads of projects.ini below, and its result names the active project
        // that list marks with "*".
        const TProjectsBootstrap current = BootstrapProjectsIni(env);
        if (action == "list") {
            for (const TRegisteredProject& p : ReadRegisteredProjects(manager.ProjectsIni()))
                std::printf("%s%s\t%s\n", p.Name == current.Name ? "*" : "", p.Name.c_str(), p.Path.c_str());
            return 0;
        }
        if (action == "create") {
            // A relative folder is resolved now, so the registered path does not depend on where
            // later commands are run. From /home/u, "../data/./p" becomes /home/data/p.
            const fs::path folder = fs::absolute(dir).lexically_normal();
            return manager.CreateNewProject(name, folder.string()) && !failed ? 0 : 1;
        }
        const auto registered = ReadRegisteredProjects(manager.ProjectsIni());
        const TRegisteredProject* found = nullptr;
        // The name must match exactly, including case. The loop does not stop at a match, so with
        // duplicate names the last one is used. found points into registered, which must stay
        // alive and unchanged while it is used.
        for (const TRegisteredProject& p : registered)
            if (p.Name == name) found = &p;
        if (!found) {
            Say("no project " + name + " in " + manager.ProjectsIni().string());
            return 1;
        }
        // Needs both signs of success: the manager says the project is active and no error was
        // reported on the way.
        if (action == "activate") return manager.ChangeActiveProject(found->Name, found->Path).Activated && !failed ? 0 : 1;
        // Removed is done: a first project that cannot be activated is only reported.
        return manager.RemoveFromList(name) ? 0 : 1;
    } catch (const std::exception& e) {
        Say(e.what());
        return 1;
    }
}
