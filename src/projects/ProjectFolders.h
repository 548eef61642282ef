#pragma once
// Where the program and its projects live on disk.
//
// The program folder holds projects.ini, Units.xml, Samples/ and Sounds/. It is
// ORVANE_HOME when that is set, else ~/.local/share/Orvane/, seeded on first start
// from the installed share/orvane folder. Fixed folders of the original layout
// ("1log", "My Logger Data") sit under the user's home and documents folders.
//
// A project folder holds a fixed tree of upper-case sub-folders. Stored paths and
// references written in lower case ("\sen\", "\fmt\") resolve to the same folders.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

enum TProgramEdition { peFull, peViewer, peSingleLogger };

// The folders and edition a project operation needs. The window and orvane-cli
// fill one from DefaultProjectEnvironment(); tests point everything at a scratch
// folder.
struct TProjectEnvironment {
    fs::path ProgramFolder;  // projects.ini, Samples/, Sounds/
    fs::path OneLogFolder;   // packed projects and proposed project folders
    fs::path DefaultProjectFolder;  // the project made on first start ("Vestrel")
    fs::path DocumentsFolder;
    fs::path TempFolder;
    TProgramEdition Edition = peFull;

    fs::path ProjectsIniPath() const { return ProgramFolder / "projects.ini"; }
    fs::path SamplesFolder() const { return ProgramFolder / "Samples"; }
    fs::path SoundsFolder() const { return ProgramFolder / "Sounds"; }
    // "<documents>/My Logger Data": all files of the single-logger edition.
    fs::path MyLoggerDataFolder() const { return DocumentsFolder / "My Logger Data"; }
    fs::path PackedProjectsFolder() const { return OneLogFolder / "PackedProjects"; }
};

// ORVANE_HOME, else $XDG_DATA_HOME/Orvane, else ~/.local/share/Orvane; ~/1log; ~/Vestrel; the documents folder
// (XDG_DOCUMENTS_DIR, else ~/Documents); TMPDIR or /tmp.
TProjectEnvironment DefaultProjectEnvironment(TProgramEdition edition = peFull);
fs::path DefaultProgramFolder();
// share/orvane beside the running program's bin/ folder, or empty when absent.
fs::path InstalledShareFolder();
// Copies every file of `shareFolder` that the program folder lacks (recursively);
// creates the program folder. Existing files are never overwritten. Returns the
// reasons of the files that could not be copied (they are tried again at the
// next start), each naming its file.
std::vector<std::string> SeedProgramFolder(const fs::path& programFolder, const fs::path& shareFolder);

// The folder tree of every project, created on activation.
extern const std::vector<std::string> ProjectTreeFolders;  // "AVG", "CSV", ... "TXT"

// Sub-folder of a project by name in any case: "sen", "\SEN\", "Sen" -> <project>/SEN.
// Names outside the tree ("NOTE", "CMT", "TBZ") are upper-cased as well, so every
// reference to them meets one folder.
fs::path ProjectSubFolder(const fs::path& projectFolder, std::string_view name);

// The settings file of a project titled `title`: "<title>.ini" in its folder, the
// title made safe for a file name (a title such as "../x" names a file there too).
fs::path ProjectSettingsFile(const fs::path& projectFolder, std::string_view title);

// A stored path as this system finds it: "\" separators become "/", and each
// component that does not exist in exactly that case is matched without regard to
// case in its parent folder. A path that cannot be matched is returned as written.
fs::path ResolveStoredPath(std::string_view stored);

// Creates the missing folders of the tree; returns the ones it could not create.
std::vector<fs::path> CreateProjectTree(const fs::path& projectFolder);

// Copies the program's sample files into the project when the project does not
// hold a file of that name yet (*.sff and *.fmt to FMT, *.sen to SEN, *.dat to DAT,
// *.raw to RAW, *.csv to CSV, *.prn to TXT, *.lsf to SITE). Returns the files copied;
// `errors`, when given, gets the reason of each file that could not be copied.
std::vector<fs::path> CopySampleFiles(const fs::path& samplesFolder, const fs::path& projectFolder,
                                      std::vector<std::string>* errors = nullptr);

// Whole-file byte copy through a temporary file; throws std::runtime_error.
void CopyFileAtomic(const fs::path& from, const fs::path& to);
