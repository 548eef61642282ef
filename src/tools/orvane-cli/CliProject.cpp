// orvane-cli project pack DIR --out FILE.ppf: the project folder as a packed project.
// orvane-cli project unpack FILE.ppf --into DIR [--name NAME]: extracts a packed
// project into DIR (created when missing, one level), registers it in projects.ini
// and makes it the active project. The name defaults to the file name up to its
// first ".".

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "CliCommands.h"
#include "CliInterrupt.h"
#include "projects/PackedProjectArchive.h"
#include "projects/UnpackProjectUnit.h"
#include "util/FileUtils.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: orvane-cli project pack DIR --out FILE.ppf\n"
                 "       orvane-cli project unpack FILE.ppf --into DIR [--name NAME]\n"
                 "       orvane-cli project list|create|activate|remove ... (see --help)\n");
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
        for (const char* verb : {"list", "create", "activate", "remove", "--help", "-h"})
            if (!std::strcmp(argv[1], verb)) return CliProjects(argc, argv);
    if (argc == 5 && !std::strcmp(argv[1], "pack") && !std::strcmp(argv[3], "--out"))
        return Pack(argv[2], argv[4]);
    if (argc >= 5 && !std::strcmp(argv[1], "unpack") && !std::strcmp(argv[3], "--into")) {
        const char* name = nullptr;  // the file name's when not given
        if (argc == 7 && !std::strcmp(argv[5], "--name"))
            name = argv[6];
        else if (argc != 5)
            return Usage();
        return Unpack(argv[2], argv[4], name);
    }
    return Usage();
}
