/*
 * Keeps projects.ini, where each project has a section holding its Name and Path and one special
 * section names the current project. BootstrapProjectsIni supplies the file at start-up, from an
 * earlier folder or with a default project. The other functions keep nothing between calls: each
 * opens the file anew, and the writers change keys and finish with UpdateFile. The two refusal
 * functions return a message, or empty text when the action is allowed.
 */
#include "projects/ProjectsRegistry.h"

#include "projects/ProjectFolders.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"
#include "util/StringUtils.h"

#include <stdexcept>

// This section is not a project, so ReadRegisteredProjects has to leave it out of the list.
const char* const CurrentActiveProjectSection = "Current Active Project";
// Shown in place of a missing Name or Path, so that a damaged section still appears as a row.
const char* const ProjectsIniErrorText = "There is an error in projects.ini";

namespace {

TIniFile OpenIni(const fs::path& projectsIni) { return TIniFile(projectsIni.string()); }

}  // namespace

// Derives the earlier folder by cutting two characters off the program folder's name:
// "/opt/abc12/" gives "/opt/abc/projects.ini". The result is empty when the name is too short.
fs::path LegacyProjectsIniPath(const fs::path& programFolder) {
    std::string folder = programFolder.string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The name must keep at least one character once two are removed.
    const size_t slash = folder.rfind('/');
    // For "/opt/ab" the slash is at 4 and the size is 7, so the length is 2 and no path is
    // returned.
    const size_t nameLength = slash == std::string::npos ? folder.size() : folder.size() - slash - 1;
    if (nameLength < 3) return {};
    folder.resize(folder.size() - 2);
    return fs::path(folder) / "projects.ini";
}

TProjectsBootstrap BootstrapProjectsIni(const TProjectEnvironment& env) {
    TProjectsBootstrap result;
    const fs::path r = env.ProjectsIniPath();
    const fs::path legacy = LegacyProjectsIniPath(env.ProgramFolder);
    std::error_code ec;
    // The earlier list is copied only when there is no current one, so an existing file is not
    // overwritten.
    if (!fs::exists(r, ec) && !legacy.empty() && fs::is_regular_file(legacy, ec)) {
        try {
            // A failure to create the folder is not examined here; it surfaces when the copy
            // throws.
            fs::create_directories(env.ProgramFolder, ec);
            CopyFileAtomic(legacy, r);
            result.CopiedLegacyFile = true;
        } catch (const std::exception& e) {
            // Falls through to a new file with the default project.
            result.LegacyCopyError = e.what();
        }
    }
    // Checked again because the copy above may just have created the file. Missing keys give empty
    // text, and ChangeActiveProject refuses an empty path.
    if (fs::exists(r, ec)) {
        const TIniFile ini = OpenIni(r);
        result.Name = ini.ReadString(CurrentActiveProjectSection, "Name", "");
        result.Path = ini.ReadString(CurrentActiveProjectSection, "Path", "");
        return result;
    }
    fs::create_directories(env.ProgramFolder, ec);
    const std::string path = env.DefaultProjectFolder.string();
    TIniFile ini;
    ini.SetFileName(r.string());
    // The default project is written twice, as the current one and as a section of its own;
    // without the second it would not show up in the list.
    ini.WriteString(CurrentActiveProjectSection, "Name", "Vestrel");
    ini.WriteString(CurrentActiveProjectSection, "Path", path);
    ini.WriteString("Vestrel", "Name", "Vestrel");
    ini.WriteString("Vestrel", "Path", path);
    ini.UpdateFile();
    result.CreatedFile = true;
    result.Name = "Vestrel";
    result.Path = path;
    return result;
}

// A missing file gives an empty list. Rows follow the order of the sections, which decides the
// project RemoveFromList activates next.
std::vector<TRegisteredProject> ReadRegisteredProjects(const fs::path& projectsIni) {
    std::vector<TRegisteredProject> projects;
    std::error_code ec;
    if (!fs::exists(projectsIni, ec)) return projects;
    const TIniFile ini = OpenIni(projectsIni);
    for (const std::string& section : ini.ReadSections()) {
        if (SameText(section, CurrentActiveProjectSection)) continue;
        projects.push_back({ini.ReadString(section, "Name", ProjectsIniErrorText),
                            ini.ReadString(section, "Path", ProjectsIniErrorText)});
    }
    return projects;
}

// The first matching reason wins. The name serves as both section name and settings file name, so
// it has to be valid for the two.
std::string ProjectNameRefusal(const std::string& name) {
    const char* reason = nullptr;
    if (name.empty())
        reason = "it is empty";
    else if (name == "." || name == "..")
        reason = "it names a folder above or the folder itself";
    else if (name.find_first_of("/\\") != std::string::npos)
        reason = "it holds a path separator";
    else if (HasControlCharacter(name))
        reason = "it holds a control character";
    if (!reason) return {};
    return "\"" + PrintableText(name) + "\" cannot be a project name: " + reason +
           " (a project name is one folder name)";
}

void RegisterProject(const fs::path& projectsIni, const std::string& name,
                     const std::string& path) {
    if (const std::string refusal = ProjectNameRefusal(name); !refusal.empty())
        throw std::runtime_error(refusal);
    // An ini value takes one line, so a break in the path would spill the rest onto a line of its
    // own. Both checks run before the file is opened.
    if (path.find_first_of("\r\n") != std::string::npos)
        throw std::runtime_error("The folder \"" + PrintableText(path) +
                                 "\" cannot be registered: its name holds a line break");
    TIniFile ini = OpenIni(projectsIni);
    // The section is named after the project, so registering the same name again replaces its path
    // and adds no second row.
    ini.WriteString(name, "Name", name);
    ini.WriteString(name, "Path", path);
    ini.UpdateFile();
}

// The current-project section is left alone; RemoveFromList brings it up to date by activating
// another project.
void UnregisterProject(const fs::path& projectsIni, const std::string& name) {
    TIniFile ini = OpenIni(projectsIni);
    ini.EraseSection(name);
    ini.UpdateFile();
}

// The name need not be registered: the single-logger edition records its project here without a
// section. Write errors reach the caller, which retries.
void WriteCurrentProject(const fs::path& projectsIni, const std::string& name,
                         const std::string& path) {
    TIniFile ini = OpenIni(projectsIni);
    ini.WriteString(CurrentActiveProjectSection, "Name", name);
    ini.WriteString(CurrentActiveProjectSection, "Path", path);
    ini.UpdateFile();
}

TProjectList RefreshProjectList(const fs::path& projectsIni, const std::string& activeProject) {
    TProjectList list;
    std::error_code ec;
    if (!fs::exists(projectsIni, ec)) {
        list.Error = "The projects.ini file could not be found.";
        return list;
    }
    list.Rows = ReadRegisteredProjects(projectsIni);
    for (size_t i = 0; i < list.Rows.size(); ++i)
        if (list.Rows[i].Name == activeProject) {
            list.SelectedRow = static_cast<int>(i);
            break;
        }
    // The blank row is added after the search, so it cannot be selected, even when the active name
    // is empty.
    if (list.Rows.empty()) list.Rows.push_back({});
    return list;
}

// Only the number of projects decides; the selected name just fills in the message.
std::string RemoveProjectRefusal(const std::vector<TRegisteredProject>& registered,
                                 const std::string& selectedName) {
    if (registered.size() >= 2) return {};
    return "Orvane needs at least one project to function properly.  Please create an "
           "additional project before removing " +
           selectedName + " from the list.";
}
