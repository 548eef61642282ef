#pragma once
// Packing the active (or a listed) project into a ".ppf" file and unpacking one
// into a new folder that becomes the active project.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "projects/ProjectUnit.h"

namespace fs = std::filesystem;

// The pack save dialog: filter, extension, initial folder and proposed name.
struct TPackDialog {
    std::string Filter = "Packed Project Files (*.ppf)|*.ppf|All Files (*.*)|*.*";
    std::string DefaultExt = "ppf";
    fs::path InitialFolder;    // <1log>/PackedProjects
    std::string ProposedName;  // the project folder's last component
};

// Packs `projectFolder`: removes its "RegValues.txt", creates the packed-projects
// folder, checks the folder exists ("The directory <folder> does not exist" through
// DisplayError), asks `chooseFile` for the archive (false: cancelled) and writes it.
// False when cancelled or failed (failures reported through DisplayError).
bool PackProject(const std::string& projectName, const std::string& projectFolder,
                 const TProjectEnvironment& env, const TProjectHooks& hooks,
                 const std::function<bool(const TPackDialog& dialog, std::string& chosen)>&
                     chooseFile);

// The unpack window's proposals: the name is the file name without folder up to
// its first "." ("Site.2024.ppf" -> "Site"); the folder is <1log>/<name>.
std::string ProposedProjectName(const std::string& packedProjectFile);
std::string ProposedProjectFolder(const TProjectEnvironment& env, const std::string& projectName);
// Editing the name field: the folder text up to and including its last separator
// followed by the name.
std::string ReplaceLastFolderComponent(const std::string& folderText, const std::string& name);

// The last component of a folder text ("/a/b/" -> "b"): the create-project
// window's "Browse..." sets the name to it.
std::string FolderLastComponent(const std::string& folderText);
// The create and unpack windows' initial folder: <1log>/MyNewProject.
std::string DefaultNewProjectFolder(const TProjectEnvironment& env);

// One row of the load-project-files window: a packed project of the folder with
// the name (file name without extension) and folder (<1log>/<name>) proposed.
struct TPackedProjectFile {
    std::string File, Name, Folder;
};
// Every "*.ppf" of `folder`, sorted by file name.
std::vector<TPackedProjectFile> ListPackedProjects(const TProjectEnvironment& env,
                                                   const fs::path& folder);

// The most a packed project may take once unpacked: "Max Unpacked MB" of the
// section [Packed Projects] in "registry.ini" of the program folder, in megabytes;
// DefaultMaxUnpackedBytes (4096 MB) when the file, the key or a positive number
// is missing.
uint64_t MaxUnpackedBytes(const TProjectEnvironment& env);
extern const char* const MaxUnpackedSetting;  // names the setting in messages

struct TUnpackResult {
    bool Done = false;
    bool Cancelled = false;          // the user declined to create the folder
    bool ShowProjectOptions = false; // full edition: the window shows the options window
    TActivationResult Activation;
};

// "Ok" of the unpack window: refuses a name that is not one folder name
// (ProjectNameRefusal) and a folder with a line break, creates the folder (one
// level, after confirmation), extracts the archive (refusing it whole when an
// entry would land outside the folder, or it would unpack to more than
// MaxUnpackedBytes or the free space), creates an empty settings file for
// archives of older versions, registers the project, activates it and copies the
// sample sensor 2.5VOLT.sen. Failures are reported through DisplayError; a folder
// made here is removed again when nothing could be extracted into it.
TUnpackResult UnpackProject(TProjectManager& manager, const std::string& packedProjectFile,
                            const std::string& projectName, const std::string& projectFolder);
