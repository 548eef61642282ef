#include "projects/PackedProjectArchive.h"

#include <zip.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

#include "util/FileUtils.h"
#include "util/StringUtils.h"

namespace {

std::string ZipError(zip_t* za) { return za ? zip_strerror(za) : "unknown error"; }

std::string OpenError(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

std::string EntryName(const fs::path& relative) {
    return relative.generic_string();
}

struct TZipCloser {
    void operator()(zip_t* za) const {
        if (za) zip_discard(za);
    }
};
using TZipPtr = std::unique_ptr<zip_t, TZipCloser>;

TZipPtr OpenForReading(const fs::path& archiveFile) {
    int code = 0;
    zip_t* za = zip_open(archiveFile.c_str(), ZIP_RDONLY, &code);
    if (!za)
        throw std::runtime_error("The packed project " + archiveFile.string() +
                                 " could not be opened: " + OpenError(code));
    return TZipPtr(za);
}

}  // namespace

void WritePackedProject(const fs::path& projectFolder, const fs::path& archiveFile,
                        const std::function<bool()>& cancelRequested) {
    std::error_code ec;
    if (!fs::is_directory(projectFolder, ec))
        throw std::runtime_error("The directory " + projectFolder.string() + " does not exist");
    const fs::path folder = archiveFile.has_parent_path() ? archiveFile.parent_path() : ".";
    const fs::path temp = folder / "temp.zip";
    const fs::path tempAbs = fs::weakly_canonical(temp, ec);

    // Gather the entries first (sorted, so the same tree gives the same archive).
    std::vector<std::pair<std::string, fs::path>> files;
    std::vector<std::string> emptyFolders;
    for (auto it = fs::recursive_directory_iterator(projectFolder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        const fs::path rel = p.lexically_relative(projectFolder);
        std::error_code ec2;
        if (it->is_directory(ec2)) {
            if (fs::is_empty(p, ec2)) emptyFolders.push_back(EntryName(rel) + "/");
        } else if (it->is_regular_file(ec2)) {
            if (EndsText(".ppf", p.filename().string())) continue;
            if (fs::weakly_canonical(p, ec2) == tempAbs) continue;
            files.emplace_back(EntryName(rel), p);
        }
    }
    if (ec)
        throw std::runtime_error("The directory " + projectFolder.string() +
                                 " could not be read: " + ec.message());
    std::sort(files.begin(), files.end());
    std::sort(emptyFolders.begin(), emptyFolders.end());

    int code = 0;
    zip_t* za = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za)
        throw std::runtime_error("The archive " + temp.string() +
                                 " could not be created: " + OpenError(code));
    if (cancelRequested) {
        // Asked while libzip writes the archive; a cancel makes zip_close fail and
        // remove what it wrote.
        zip_register_cancel_callback_with_state(
            za,
            [](zip_t*, void* state) -> int {
                return (*static_cast<const std::function<bool()>*>(state))() ? 1 : 0;
            },
            nullptr, const_cast<std::function<bool()>*>(&cancelRequested));
    }
    auto fail = [&](const std::string& what) {
        const std::string message = what + ": " + ZipError(za);
        zip_discard(za);
        fs::remove(temp, ec);
        throw std::runtime_error(message);
    };
    for (const auto& [name, path] : files) {
        zip_source_t* src = zip_source_file(za, path.c_str(), 0, -1);
        if (!src) fail("The file " + path.string() + " could not be added");
        if (zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(src);
            fail("The file " + path.string() + " could not be added");
        }
    }
    for (const std::string& name : emptyFolders)
        if (zip_dir_add(za, name.c_str(), ZIP_FL_ENC_UTF_8) < 0)
            fail("The folder " + name + " could not be added");
    if (zip_close(za) < 0) {
        if (cancelRequested && cancelRequested()) {
            zip_discard(za);
            fs::remove(temp, ec);
            throw std::runtime_error("Packing " + projectFolder.string() + " was cancelled");
        }
        const std::string message =
            "The archive " + temp.string() + " could not be written: " + ZipError(za);
        zip_discard(za);
        fs::remove(temp, ec);
        throw std::runtime_error(message);
    }
    if (files.empty() && emptyFolders.empty()) {
        // libzip writes no file for an archive without entries: write the empty
        // archive's end record ourselves so the result is a valid zip file.
        static const char kEmptyZip[22] = {'P', 'K', 5, 6};
        WriteFileAtomic(temp, std::string_view(kEmptyZip, sizeof kEmptyZip));
    }
    if (cancelRequested && cancelRequested()) {
        fs::remove(temp, ec);
        throw std::runtime_error("Packing " + projectFolder.string() + " was cancelled");
    }
    fs::rename(temp, archiveFile, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw std::runtime_error("The archive could not be renamed to " + archiveFile.string());
    }
}

bool SafeEntryPath(const std::string& entryName, fs::path& relative) {
    relative.clear();
    std::string name = entryName;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty() || name.front() == '/') return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // drive letter
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..") return false;
        if (!part.empty() && part != ".") relative /= part;
        start = end + 1;
    }
    return !relative.empty();
}

std::vector<std::string> PackedProjectEntries(const fs::path& archiveFile) {
    TZipPtr za = OpenForReading(archiveFile);
    std::vector<std::string> names;
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(za.get(), i, ZIP_FL_ENC_GUESS);
        names.push_back(name ? name : "");
    }
    return names;
}

std::vector<fs::path> ExtractPackedProject(const fs::path& archiveFile, const fs::path& folder) {
    TZipPtr za = OpenForReading(archiveFile);
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);

    // Every name is checked before anything is written.
    struct TEntry {
        zip_uint64_t Index;
        fs::path Relative;
        bool IsFolder;
    };
    std::vector<TEntry> entries;
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* raw = zip_get_name(za.get(), i, ZIP_FL_ENC_GUESS);
        const std::string name = raw ? raw : "";
        fs::path rel;
        if (!SafeEntryPath(name, rel)) {
            if (name.empty() || name == "/" || name == "./") continue;
            throw std::runtime_error("The packed project " + archiveFile.string() +
                                     " holds the entry \"" + name +
                                     "\", which would be written outside " + folder.string() +
                                     ". Nothing was extracted.");
        }
        const bool isFolder = name.back() == '/' || name.back() == '\\';
        entries.push_back({static_cast<zip_uint64_t>(i), rel, isFolder});
    }

    std::vector<fs::path> written;
    for (const TEntry& e : entries) {
        const fs::path target = folder / e.Relative;
        std::error_code ec;
        if (e.IsFolder) {
            fs::create_directories(target, ec);
            if (ec)
                throw std::runtime_error("The folder " + target.string() +
                                         " could not be created: " + ec.message());
            continue;
        }
        fs::create_directories(target.parent_path(), ec);
        if (ec)
            throw std::runtime_error("The folder " + target.parent_path().string() +
                                     " could not be created: " + ec.message());
        zip_file_t* zf = zip_fopen_index(za.get(), e.Index, 0);
        if (!zf)
            throw std::runtime_error("The entry " + e.Relative.generic_string() +
                                     " could not be read: " + ZipError(za.get()));
        std::string data;
        char buffer[65536];
        zip_int64_t got;
        while ((got = zip_fread(zf, buffer, sizeof buffer)) > 0)
            data.append(buffer, static_cast<size_t>(got));
        const bool failed = got < 0;
        const std::string error = failed ? zip_file_strerror(zf) : "";
        zip_fclose(zf);
        if (failed)
            throw std::runtime_error("The entry " + e.Relative.generic_string() +
                                     " is damaged: " + error);
        WriteFileAtomic(target, data);
        zip_stat_t st;
        if (zip_stat_index(za.get(), e.Index, 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME)) {
            const auto sys = std::chrono::system_clock::from_time_t(st.mtime);
            fs::last_write_time(target, std::chrono::file_clock::from_sys(sys), ec);
        }
        written.push_back(target);
    }
    return written;
}
