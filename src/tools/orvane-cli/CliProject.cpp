// orvane-cli project pack DIR --out FILE.ppf: the project folder as a packed project.
// orvane-cli project unpack FILE.ppf --into DIR [--name NAME]: extracts a packed
// project into DIR (created when missing, one level), registers it in projects.ini
// and makes it the active project. The name defaults to the file name up to its
// first ".".

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "CliArgs.h"
#include "CliCommands.h"
#include "CliInterrupt.h"
#include "projects/PackedProjectArchive.h"
#include "projects/UnpackProjectUnit.h"
#include "util/FileUtils.h"

namespace {

const char* const ProjectHelp =
    "Usage: orvane-cli project pack DIR --out FILE.ppf\n"
    "       orvane-cli project unpack FILE.ppf --into DIR [--name NAME]\n"
    "       orvane-cli project list|create|activate|remove ... (see below)\n"
    "\n"
    "pack writes the project folder DIR as a packed project and prints its name.\n"
    "unpack extracts a packed project into DIR (created when missing, one level),\n"
    "registers it in projects.ini of the program folder and makes it the active\n"
    "project. NAME defaults to the file name up to its first \".\"; it must be one\n"
    "folder name. An archive that would take more than the limit of registry.ini\n"
    "([Packed Projects] Max Unpacked MB, default 4096) or more than the free space\n"
    "is refused and the target folder is left as it was.\n"
    "\n"
    "Exit status: 0 done; 1 failed; 2 wrong arguments; 130 cancelled (Ctrl-C).\n";

int Usage(const std::string& error) {
    std::fprintf(stderr, "orvane-cli project: %s (see orvane-cli project --help)\n", error.c_str());
    return 2;
}

int Pack(const char* dir, const char* out) {
    try {
        const fs::path folder = PathFromStored(dir);
        std::error_code ec;
        // A settings list left by older versions is not packed.
        if (fs::is_directory(folder, ec)) fs::remove(folder / "RegValues.txt", ec);
        CatchInterrupts();
        WritePackedProject(folder, PathFromStored(out), [] { return Interrupted(); });
    } catch (const std::exception& e) {
        if (Interrupted()) {
            std::fprintf(stderr, "orvane-cli project pack: cancelled\n");
            return 130;
        }
        std::fprintf(stderr, "orvane-cli project pack: %s\n", e.what());
        return 1;
    }
    std::printf("%s\n", out);
    return 0;
}

int Unpack(const std::string& file, const std::string& into, const char* givenName) {
    const std::string name = givenName ? givenName : ProposedProjectName(file);
    TProjectEnvironment env = DefaultProjectEnvironment();
    for (const std::string& e : SeedProgramFolder(env.ProgramFolder, InstalledShareFolder()))
        std::fprintf(stderr, "orvane-cli project unpack: warning: %s\n", e.c_str());
    std::string lastError;
    TProjectHooks hooks;
    hooks.DisplayError = [&](const std::string& m) {
        lastError = m;
        std::fprintf(stderr, "orvane-cli project unpack: %s\n", m.c_str());
    };
    hooks.Confirm = [](const std::string&) { return true; };
    TProjectManager manager(env, hooks);
    manager.TelephonyDevices = LoadTelephonyDevices(env.ProgramFolder);
    const TUnpackResult r = UnpackProject(manager, file, name, into);
    if (!r.Done || !r.Activation.Activated) {
        if (lastError.empty())
            std::fprintf(stderr, "orvane-cli project unpack: %s was not unpacked\n", file.c_str());
        return 1;
    }
    std::printf("%s unpacked into %s and active\n", name.c_str(), into.c_str());
    return 0;
}

}  // namespace

int CliProject(int argc, char** argv) {
    if (argc >= 2)
        for (const char* verb : {"list", "create", "activate", "remove"})
            if (!std::strcmp(argv[1], verb)) return CliProjects(argc, argv);
    if (WantsHelp(argc, argv)) {
        std::fputs(ProjectHelp, stdout);
        std::fputs("\n", stdout);
        return CliProjects(argc, argv);  // the registry verbs' help
    }
    std::string action, file, out, into, name, error;
    bool named = false;  // --name "" is a name, and a wrong one
    TCliArgs()
        .Value("--out", out)
        .Value("--into", into)
        .Value("--name",
               [&](const std::string& v) {
                   name = v;
                   named = true;
                   return std::string();
               })
        .Positional(action, "")
        .Positional(file, "more than one file or folder given")
        .Parse(argc, argv, error);
    if (!error.empty()) return Usage(error);
    if (action.empty()) return Usage("no action given (pack or unpack)");
    if (action == "pack") {
        if (file.empty()) return Usage("no project folder given");
        if (out.empty()) return Usage("--out is required");
        if (!into.empty() || named) return Usage(into.empty() ? "--name belongs to unpack" : "--into belongs to unpack");
        return Pack(file.c_str(), out.c_str());
    }
    if (action == "unpack") {
        if (file.empty()) return Usage("no packed project given");
        if (into.empty()) return Usage("--into is required");
        if (!out.empty()) return Usage("--out belongs to pack");
        return Unpack(file, into, named ? name.c_str() : nullptr);
    }
    return Usage("unknown action \"" + action + "\" (pack or unpack)");
}
