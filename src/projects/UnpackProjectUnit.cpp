/*
 * Packs a project folder into one file, lists packed files, suggests names and folders for them,
 * and unpacks one into a registered, active project. Unpacking goes in a fixed order: check the
 * name and folder, extract, carry the settings over, register, activate, add the sample file.
 * Registration is reached only when extraction and settings have gone through, so a failed
 * extraction adds no entry to the project list. Exceptions from these file steps are caught and
 * shown through the project hooks, and the caller sees the outcome in the result.
 */
#include "projects/UnpackProjectUnit.h"

#include "projects/PackedProjectArchive.h"
#include "projects/PackedProjectSettings.h"
#include "projects/ProjectFolders.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"
#include "util/StringUtils.h"

#include <algorithm>

namespace {

void Report(const TProjectHooks& hooks, const std::string& message) {
    if (hooks.DisplayError) hooks.DisplayError(message);
}

// Separators at the end are cut first, so "/data/Bridge/" gives "Bridge" and not an empty name.
// Both kinds of slash count on every platform. A text of nothing but separators gives an empty
// name.
std::string LastComponentOf(std::string folder) {
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    const size_t sep = folder.find_last_of("/\\");
    return sep == std::string::npos ? folder : folder.substr(sep + 1);
}

}  // namespace

bool PackProject(const std::string& projectName, const std::string& projectFolder,
                 const TProjectEnvironment& env, const TProjectHooks& hooks,
                 const std::function<bool(const TPackDialog&, std::string&)>& chooseFile) {
    const fs::path folder = PathFromStored(projectFolder);
    // Errors of the two preparing calls below are ignored: a list that is not there or a folder
    // that cannot be made does not stop the packing.
    std::error_code ec;
    // A settings list left by older versions; its values are not carried.
    fs::remove(folder / "RegValues.txt", ec);
    // The home-based 1log folder may not exist yet on a new system.
    fs::create_directories(env.PackedProjectsFolder(), ec);

    TPackDialog dialog;
    dialog.InitialFolder = env.PackedProjectsFolder();
    dialog.ProposedName = LastComponentOf(projectFolder);
    // Tested before the dialog opens, so the user is not asked for a file when there is nothing to
    // pack.
    if (!fs::is_directory(folder, ec)) {
        Report(hooks, "The directory " + projectFolder + " does not exist");
        return false;
    }
    std::string chosen;
    // A cancelled dialog returns false without a message; failures further down report one.
    if (!chooseFile || !chooseFile(dialog, chosen) || chosen.empty()) return false;
    try {
        WritePackedProject(folder, PathFromStored(chosen));
    } catch (const std::exception& e) {
        Report(hooks, e.what());
        return false;
    }
    return true;
}

std::string FolderLastComponent(const std::string& folderText) {
    return LastComponentOf(folderText);
}

std::string DefaultNewProjectFolder(const TProjectEnvironment& env) {
    return (env.OneLogFolder / "MyNewProject").string();
}

std::vector<TPackedProjectFile> ListPackedProjects(const TProjectEnvironment& env,
                                                   const fs::path& folder) {
    std::vector<TPackedProjectFile> files;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list rather than an exception.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string name = entry.path().filename().string();
        if (!EndsText(".ppf", name) || IsSaveTemporaryName(name)) continue;
        const std::string project = ExtractFileNameNoExt(name);
        files.push_back({entry.path().string(), project, ProposedProjectFolder(env, project)});
    }
    // Directory order is unspecified; sorting by full path gives a stable list. The comparison
    // goes by character codes, so 'Z' comes before 'a'.
    std::sort(files.begin(), files.end(),
              [](const TPackedProjectFile& a, const TPackedProjectFile& b) { return a.File < b.File; });
    return files;
}

// Cuts at the first dot, not the last: "Bridge.v2.ppf" gives "Bridge". A name without a dot stays
// whole.
std::string ProposedProjectName(const std::string& packedProjectFile) {
    const std::string name = ExtractFileName(packedProjectFile);
    return name.substr(0, name.find('.'));
}

std::string ProposedProjectFolder(const TProjectEnvironment& env, const std::string& projectName) {
    return (env.OneLogFolder / projectName).string();
}

// The separator is kept as written: "/data/Old" with "New" gives "/data/New". A text without a
// separator is replaced entirely.
std::string ReplaceLastFolderComponent(const std::string& folderText, const std::string& name) {
    const size_t sep = folderText.find_last_of("/\\");
    if (sep == std::string::npos) return name;
    return folderText.substr(0, sep + 1) + name;
}

// Handed to ExtractPackedProject together with the limit. It spells out the section and key that
// MaxUnpackedBytes reads, so they must change together.
const char* const MaxUnpackedSetting =
    "\"Max Unpacked MB\" of [Packed Projects] in registry.ini";

uint64_t MaxUnpackedBytes(const TProjectEnvironment& env) {
    // Read afresh on each call, so an edited limit applies to the next unpacking.
    const TIniFile ini((env.ProgramFolder / "registry.ini").string());
    const int64_t megabytes = ini.ReadInt64("Packed Projects", "Max Unpacked MB", 0);
    // Zero, a missing key, negative and huge values all give the default. The upper bound keeps
    // the shift in range: 2^40 megabytes become 2^60 bytes, while 2^44 would overflow 64 bits. A
    // setting of 2048 gives 2147483648 bytes.
    if (megabytes <= 0 || megabytes > (int64_t(1) << 40)) return DefaultMaxUnpackedBytes;
    return static_cast<uint64_t>(megabytes) << 20;
}

TUnpackResult UnpackProject(TProjectManager& manager, const std::string& packedProjectFile,
                            const std::string& projectName, const std::string& projectFolder) {
    TUnpackResult result;
    const TProjectEnvironment& env = manager.Environment();
    const TProjectHooks& hooks = manager.Hooks();
    // Name and folder text are checked before the disk is touched, so a refusal leaves nothing
    // behind.
    if (const std::string refusal = ProjectNameRefusal(projectName); !refusal.empty()) {
        Report(hooks, refusal);
        return result;
    }
    // The folder is entered in the projects ini file, where a line break would end the value
    // early.
    if (projectFolder.find_first_of("\r\n") != std::string::npos) {
        Report(hooks, "The folder \"" + PrintableText(projectFolder) +
                          "\" cannot hold a project: its name holds a line break");
        return result;
    }
    const fs::path folder = PathFromStored(projectFolder);
    std::error_code ec;
    // Remembers that the folder was made here; a folder the user already had is not removed after
    // a failure.
    bool madeFolder = false;
    if (!fs::is_directory(folder, ec)) {
        // Without a Confirm hook the answer counts as no. Only this exit sets Cancelled; after an
        // error both Cancelled and Done stay false.
        if (!hooks.Confirm || !hooks.Confirm("The directory " + projectFolder +
                                             " does not exist would you like to create it?")) {
            result.Cancelled = true;
            return result;
        }
        // Makes only the last level, so the parent folder must exist already.
        fs::create_directory(folder, ec);
        if (ec || !fs::is_directory(folder, ec)) {
            Report(hooks, "There was an error trying to create " + projectFolder);
            return result;
        }
        madeFolder = true;
    }
    // Declared outside the try block because the settings step below needs the list of extracted
    // files.
    std::vector<fs::path> extracted;
    try {
        extracted = ExtractPackedProject(PathFromStored(packedProjectFile), folder, MaxUnpackedBytes(env),
                             MaxUnpackedSetting);
    } catch (const std::exception& e) {
        if (madeFolder) fs::remove(folder, ec);  // only when it is still empty
        Report(hooks, e.what());
        return result;
    }
    // A failure in this block returns before activation and leaves the extracted files in the
    // folder.
    try {
        // The packed settings, with their paths moved here, under the new name.
        const bool carried = CarryPackedSettings(folder, projectName, extracted);
        // An old settings list without packed settings still gives the project a settings file, an
        // empty one. A file that is already there under that name is not overwritten.
        if (!carried && fs::exists(folder / "RegValues.txt", ec)) {
            const fs::path settings = ProjectSettingsFile(folder, projectName);
            if (!fs::exists(settings, ec)) WriteFileAtomic(settings, std::string_view());
        }
        RegisterProject(env.ProjectsIniPath(), projectName, projectFolder);
    } catch (const std::exception& e) {
        Report(hooks, e.what());
        return result;
    }

    // The flag is up only around this call, so code running inside it can tell unpacking from an
    // ordinary change of project.
    manager.UnpackingProject = true;
    result.Activation = manager.ChangeActiveProject(projectName, projectFolder);
    manager.UnpackingProject = false;
    result.ShowProjectOptions = env.Edition == peFull;

    const fs::path sample = env.SamplesFolder() / "2.5VOLT.sen";
    const fs::path target = folder / "SEN" / "2.5VOLT.sen";
    // The sample is copied only when the project has none, so a file that came with the package is
    // kept. A missing sample is passed over without a message.
    if (!fs::exists(target, ec) && fs::exists(sample, ec)) {
        try {
            fs::create_directories(target.parent_path(), ec);
            CopyFileAtomic(sample, target);
        } catch (const std::exception& e) {
            // The project works without the sample; the user is told why it is missing.
            Report(manager.Hooks(), e.what());
        }
    }
    // Done means that the files are in place and the project is registered. How the switch went is
    // in Activation, which is not examined here, and a failed sample copy does not change Done.
    result.Done = true;
    return result;
}
