#pragma once
// projects.ini in the program folder: the registered projects (one section each,
// "Name" and "Path") and the active one ("Current Active Project").
// Every write replaces the file through a temporary file and a rename.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "projects/ProjectFolders.h"

namespace fs = std::filesystem;

extern const char* const CurrentActiveProjectSection;  // "Current Active Project"
extern const char* const ProjectsIniErrorText;         // "There is an error in projects.ini"

struct TRegisteredProject {
    std::string Name;
    std::string Path;
    bool operator==(const TRegisteredProject&) const = default;
};

// The older location: the program folder with the two characters before its final
// separator removed, then "projects.ini" (".../Tool43/" -> ".../Tool/projects.ini").
// Empty when the folder name is too short.
fs::path LegacyProjectsIniPath(const fs::path& programFolder);

// What start-up activates, and what it did to projects.ini on the way.
struct TProjectsBootstrap {
    std::string Name, Path;
    bool CopiedLegacyFile = false;
    bool CreatedFile = false;
    // Why the legacy file could not be copied (a new file was made instead).
    std::string LegacyCopyError;
};
// Copies the legacy file when projects.ini is missing; reads the current project,
// or creates projects.ini with the default project ("Vestrel" in the
// environment's default project folder) and returns that. Throws
// std::runtime_error when a new projects.ini cannot be written.
TProjectsBootstrap BootstrapProjectsIni(const TProjectEnvironment& env);

// Why `name` cannot name a project, or empty when it can. A project name is one
// folder name (it also names the settings file and the projects.ini section): not
// empty, not "." or "..", without "/", "\\" or control characters.
std::string ProjectNameRefusal(const std::string& name);

// Registered projects in section order; a missing key reads as
// "There is an error in projects.ini". Empty when the file does not exist.
std::vector<TRegisteredProject> ReadRegisteredProjects(const fs::path& projectsIni);
// Adds or replaces the project's section. Throws std::runtime_error, also for a
// name that ProjectNameRefusal refuses and a path with a line break.
void RegisterProject(const fs::path& projectsIni, const std::string& name,
                     const std::string& path);
// Erases a project's section (its folder is not touched). Throws std::runtime_error.
void UnregisterProject(const fs::path& projectsIni, const std::string& name);
// Writes "Current Active Project" once. Throws std::runtime_error.
void WriteCurrentProject(const fs::path& projectsIni, const std::string& name,
                         const std::string& path);

// The project list window's rows and selection.
struct TProjectList {
    std::vector<TRegisteredProject> Rows;  // at least one (empty) row
    int SelectedRow = 0;
    std::string Error;  // "The projects.ini file could not be found." when missing
};
TProjectList RefreshProjectList(const fs::path& projectsIni, const std::string& activeProject);

// "Orvane needs at least one project ..." when fewer than two projects are
// registered, else empty.
std::string RemoveProjectRefusal(const std::vector<TRegisteredProject>& registered,
                                 const std::string& selectedName);
