/*
 * Works out the folders the program uses, creates and fills them, and turns stored paths into
 * paths that exist on a case-sensitive system. DefaultProjectEnvironment gathers the base folders
 * from environment variables with fallbacks. SeedProgramFolder and CopySampleFiles add files that
 * are missing and go through CopyFileAtomic; a file that fails is reported in a list and the rest
 * are still tried. ResolveStoredPath lets references written in another case meet the upper-case
 * folders made by CreateProjectTree.
 */
#include "projects/ProjectFolders.h"

#include <cstdlib>
#include <system_error>

#include "util/FileUtils.h"
#include "util/ProgramFolder.h"
#include "util/StringUtils.h"

// CopySampleFiles sorts samples into some of these folders, and PackedProjectBaseFolder recognises
// old project paths by these names, so a renamed entry must be changed with them in mind.
const std::vector<std::string> ProjectTreeFolders = {"AVG", "CSV", "PDF", "DAT", "FMT", "MAX",
                                                     "MIN", "RAW", "SEN", "SITE", "TXT"};

namespace {

// A HOME that is set but empty counts as unset. The error_code form gives an empty path instead of
// throwing when there is no temporary folder either.
fs::path HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return fs::path(home);
    std::error_code ec;
    return fs::temp_directory_path(ec);
}

fs::path EnvFolder(const char* name) {
    const char* value = std::getenv(name);
    if (value && *value) return fs::path(value);
    return {};
}

}  // namespace

fs::path DefaultProgramFolder() { return ProgramFolderFromEnvironment(); }

fs::path InstalledShareFolder() {
    std::error_code ec;
    // On Linux this link names the running binary. From /usr/bin/x two parent steps lead to /usr,
    // and so to /usr/share/orvane.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    fs::path share = exe.parent_path().parent_path() / "share" / "orvane";
    if (fs::is_directory(share, ec)) return share;
    return {};
}

std::vector<std::string> SeedProgramFolder(const fs::path& programFolder, const fs::path& shareFolder) {
    std::vector<std::string> errors;
    std::error_code ec;
    fs::create_directories(programFolder, ec);
    // Having no installed share folder is not an error: the program folder is created and nothing
    // is copied.
    if (shareFolder.empty() || !fs::is_directory(shareFolder, ec)) return errors;
    for (auto it = fs::recursive_directory_iterator(shareFolder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // The path below the share folder is kept, so Samples/a.dat lands in Samples/a.dat of the
        // program folder.
        const fs::path rel = fs::relative(it->path(), shareFolder, ec);
        if (ec) break;
        const fs::path target = programFolder / rel;
        // The walk meets a folder before its contents, so the target folder is made before files
        // are copied into it.
        if (it->is_directory(ec)) {
            fs::create_directories(target, ec);
        } else if (it->is_regular_file(ec) && !fs::exists(target, ec)) {
            try {
                CopyFileAtomic(it->path(), target);
            } catch (const std::exception& e) {
                // A file that cannot be seeded is looked up again at the next start.
                errors.push_back(e.what());
            }
        }
    }
    return errors;
}

TProjectEnvironment DefaultProjectEnvironment(TProgramEdition edition) {
    TProjectEnvironment env;
    env.ProgramFolder = DefaultProgramFolder();
    env.OneLogFolder = HomeFolder() / "1log";
    env.DefaultProjectFolder = HomeFolder() / "Vestrel";
    env.DocumentsFolder = EnvFolder("XDG_DOCUMENTS_DIR");
    if (env.DocumentsFolder.empty()) env.DocumentsFolder = HomeFolder() / "Documents";
    env.TempFolder = EnvFolder("TMPDIR");
    if (env.TempFolder.empty()) env.TempFolder = "/tmp";
    env.Edition = edition;
    return env;
}

// Separators are dropped wherever they stand, so "\sen\" gives SEN and "a/b" gives the single
// folder AB, not a nested one.
fs::path ProjectSubFolder(const fs::path& projectFolder, std::string_view name) {
    std::string clean;
    for (char c : name)
        if (c != '\\' && c != '/') clean += c;
    return projectFolder / UpperCase(clean);
}

fs::path ProjectSettingsFile(const fs::path& projectFolder, std::string_view title) {
    // The 4 bytes held back are for ".ini", so the full name stays within the limit.
    return projectFolder / (SafeFileNamePart(title, MaxFileNameBytes - 4) + ".ini");
}

// Tries the path as written, then rebuilds it one component at a time. For "/p/Creek/fmt/x.fmt"
// with a folder FMT on disk, "/p/Creek" is taken as it is, "fmt" is missing and is replaced by the
// entry FMT, and the walk goes on from there.
fs::path ResolveStoredPath(std::string_view stored) {
    const fs::path written = PathFromStored(stored);
    std::error_code ec;
    if (fs::exists(written, ec)) return written;
    fs::path result;
    for (const fs::path& part : written) {
        fs::path next = result / part;
        // The first component has no parent to search, so it is taken as written.
        if (result.empty()) next = part;
        if (!fs::exists(next, ec) && !result.empty() && fs::is_directory(result, ec)) {
            const std::string wanted = part.string();
            for (const auto& entry : fs::directory_iterator(result, ec)) {
                if (SameText(entry.path().filename().string(), wanted)) {
                    next = entry.path();
                    break;
                }
            }
        }
        // A component without a match is kept as written; whatever follows it then has no folder
        // to be searched in.
        result = next;
    }
    if (fs::exists(result, ec)) return result;
    // The file may not exist yet: keep the matched folders and the written name.
    if (fs::is_directory(result.parent_path(), ec)) return result;
    return written;
}

std::vector<fs::path> CreateProjectTree(const fs::path& projectFolder) {
    std::vector<fs::path> failed;
    for (const std::string& name : ProjectTreeFolders) {
        const fs::path folder = projectFolder / name;
        std::error_code ec;
        if (fs::is_directory(folder, ec)) continue;
        // Creates one level only, so the project folder itself must exist; otherwise every folder
        // of the tree is returned as failed.
        fs::create_directory(folder, ec);
        if (ec) failed.push_back(folder);
    }
    return failed;
}

std::vector<fs::path> CopySampleFiles(const fs::path& samplesFolder, const fs::path& projectFolder,
                                      std::vector<std::string>* errors) {
    static const std::pair<const char*, const char*> kTargets[] = {
        {".sff", "FMT"}, {".fmt", "FMT"}, {".sen", "SEN"}, {".dat", "DAT"},
        {".raw", "RAW"}, {".csv", "CSV"}, {".prn", "TXT"}, {".lsf", "SITE"}};
    std::vector<fs::path> copied;
    std::error_code ec;
    if (!fs::is_directory(samplesFolder, ec)) return copied;
    for (const auto& entry : fs::directory_iterator(samplesFolder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string name = entry.path().filename().string();
        for (const auto& [ext, folder] : kTargets) {
            if (!EndsText(ext, name)) continue;
            const fs::path target = projectFolder / folder / name;
            // A file already in the project is left alone, so a sample the user has edited
            // survives the next activation.
            if (!fs::exists(target, ec)) {
                try {
                    CopyFileAtomic(entry.path(), target);
                    copied.push_back(target);
                } catch (const std::exception& e) {
                    // A sample that cannot be copied is tried again at the next activation.
                    if (errors) errors->push_back(e.what());
                }
            }
            // The first matching extension settles the file, whether it was copied, already
            // present or failed.
            break;
        }
    }
    return copied;
}

// The source is read whole into memory before the target is touched, so a failed read leaves an
// existing target as it was.
void CopyFileAtomic(const fs::path& from, const fs::path& to) {
    const std::vector<uint8_t> bytes = ReadFileBytes(from);
    WriteFileAtomic(to, bytes);
}
