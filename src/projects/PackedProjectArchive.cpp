/*
 * Packs a project folder into a zip archive and unpacks such an archive into a folder. Both
 * directions write to temporary files beside their targets and rename them into place at the end,
 * so a failure while writing leaves the earlier files as they were. Packing gathers the entries,
 * lets libzip write the archive, flushes it and renames it. Unpacking checks the names and sizes
 * of the entries first, then stages them one by one and commits them together. Failures are thrown
 * as std::runtime_error, after the temporaries are removed.
 */
#include "projects/PackedProjectArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>

#include "util/FileUtils.h"
#include "util/StringUtils.h"

namespace {

std::string ZipError(zip_t* za) { return za ? zip_strerror(za) : "unknown error"; }

// When zip_open fails there is no archive handle to ask, so the text is made from the error code.
// It is copied before zip_error_fini releases it.
std::string OpenError(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Zip entry names use forward slashes on every platform, which is what generic_string gives.
std::string EntryName(const fs::path& relative) {
    return relative.generic_string();
}

// Discards instead of closing: an archive opened for reading has nothing to write back.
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

mode_t CurrentUmask() {
    // The mask can only be read by setting a new one, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The mode of a new file that replaces `replaced`: that file's mode when it
// exists, else the usual mode of a new file.
mode_t ReplacementMode(const fs::path& replaced) {
    // Without this a file from mkstemps would keep its owner-only mode 0600 after the rename. With
    // no file to replace and a umask of 022 the result is 0644.
    struct stat st {};
    if (::stat(replaced.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    return 0666 & ~CurrentUmask();
}

// Creates a new empty file in `folder` named `prefix` + six random characters +
// `suffix`; the name cannot be that of a file that existed. Returns its open
// descriptor and its path; throws std::runtime_error.
int CreateUniqueFile(const fs::path& folder, const std::string& prefix, const std::string& suffix,
                     fs::path& created) {
    // mkstemps overwrites the six X characters in this string, so it must be a writable copy; the
    // suffix length tells it where they end. Afterwards the string is the path of the created
    // file. The caller must close the descriptor.
    std::string pattern = (folder / (prefix + "XXXXXX" + suffix)).string();
    const int fd = ::mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
        throw std::runtime_error("A temporary file could not be created in " + folder.string() +
                                 ": " + std::strerror(errno));
    created = pattern;
    return fd;
}

// Flushes a file or a folder to the disk; false with errno set on failure.
bool SyncFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    // close may change errno, so the value left by fsync is kept and put back for the caller's
    // message.
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

// Writes all of `data` to `fd`; false with errno set on failure.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // write may take fewer bytes than asked, so the loop moves on by what was taken; a call
        // interrupted by a signal is simply repeated.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A size for messages: bytes below one megabyte, whole megabytes (rounded up) above.
std::string SizeText(uint64_t bytes) {
    // 1048575 bytes stay "1048575 bytes"; 1572864 bytes are one whole megabyte and a remainder,
    // which gives "2 MB".
    if (bytes < (uint64_t(1) << 20)) return std::to_string(bytes) + " bytes";
    return std::to_string((bytes >> 20) + ((bytes & ((1 << 20) - 1)) ? 1 : 0)) + " MB";
}

}  // namespace

// Throws when the folder cannot be read, the archive cannot be written or cancelRequested returns
// true. An empty cancelRequested means the pack cannot be cancelled. An existing archive is
// replaced only by the final rename.
void WritePackedProject(const fs::path& projectFolder, const fs::path& archiveFile,
                        const std::function<bool()>& cancelRequested) {
    std::error_code ec;
    if (!fs::is_directory(projectFolder, ec))
        throw std::runtime_error("The directory " + projectFolder.string() + " does not exist");
    // The temporary must lie in the archive's own folder: a rename works only within one file
    // system. A bare file name has no parent path, hence the current folder.
    const fs::path folder = archiveFile.has_parent_path() ? archiveFile.parent_path() : ".";

    // Gather the entries first (sorted, so the same tree gives the same archive).
    std::vector<std::pair<std::string, fs::path>> files;
    std::vector<std::string> emptyFolders;
    // On an error the iterator becomes the end iterator, so the loop stops and ec is looked at
    // after it. The queries on single entries use ec2, so that their result does not end the walk.
    for (auto it = fs::recursive_directory_iterator(projectFolder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const fs::path& p = it->path();
        const fs::path rel = p.lexically_relative(projectFolder);
        std::error_code ec2;
        if (it->is_directory(ec2)) {
            // Folders with files need no entry, as the file names carry their path. An empty one
            // would be lost, so it gets an entry whose trailing slash marks it as a folder.
            if (fs::is_empty(p, ec2)) emptyFolders.push_back(EntryName(rel) + "/");
        } else if (it->is_regular_file(ec2)) {
            // Packed projects, and what a save killed half-way left behind.
            if (EndsText(".ppf", p.filename().string()) || IsSaveTemporaryName(p.filename().string()))
                continue;
            files.emplace_back(EntryName(rel), p);
        }
    }
    if (ec)
        throw std::runtime_error("The directory " + projectFolder.string() +
                                 " could not be read: " + ec.message());
    std::sort(files.begin(), files.end());
    std::sort(emptyFolders.begin(), emptyFolders.end());

    // A new name beside the archive; it ends in ".ppf" and is a save's temporary
    // name, so one left by an interrupted pack is never packed with a project nor
    // listed as a packed project (nor is the zip library's own temporary beside it).
    fs::path temp;
    // For "Site.ppf" the name is ".Site.pending-" plus six random characters plus ".ppf". The stem
    // is cut to 64 bytes to keep the whole name within the file system's limit on name length.
    const int fd = CreateUniqueFile(folder, "." + archiveFile.stem().string().substr(0, 64) + ".pending-",
                                    ".ppf", temp);
    ::fchmod(fd, ReplacementMode(archiveFile));
    // Uses its own error code, so that cleaning up does not overwrite the ec whose message is
    // still to be reported.
    auto removeTemp = [&] {
        std::error_code ignored;
        fs::remove(temp, ignored);
    };
    if (files.empty() && emptyFolders.empty()) {
        // libzip writes no file for an archive without entries: write the empty
        // archive's end record ourselves so the result is a valid zip file.
        static const char kEmptyZip[22] = {'P', 'K', 5, 6};
        const bool written = WriteAll(fd, kEmptyZip, sizeof kEmptyZip) && ::fsync(fd) == 0;
        const std::string error = written ? "" : std::strerror(errno);
        if (::close(fd) != 0 || !written) {
            removeTemp();
            throw std::runtime_error("The archive " + archiveFile.string() +
                                     " could not be written: " + error);
        }
    } else {
        ::close(fd);
        // libzip opens the archive by path, so the descriptor is closed first; the file stays and
        // keeps the name reserved. ZIP_TRUNCATE makes libzip ignore its present content.
        int code = 0;
        zip_t* za = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (!za) {
            removeTemp();
            throw std::runtime_error("The archive " + archiveFile.string() +
                                     " could not be created: " + OpenError(code));
        }
        if (cancelRequested) {
            // Asked while libzip writes the archive; a cancel makes zip_close fail.
            zip_register_cancel_callback_with_state(
                za,
                [](zip_t*, void* state) -> int {
                    return (*static_cast<const std::function<bool()>*>(state))() ? 1 : 0;
                },
                nullptr, const_cast<std::function<bool()>*>(&cancelRequested));
        }
        // Ends every failure while the handle is open, and always throws, so the code after a call
        // to it may rely on success. The message is built before zip_discard, because the error
        // text belongs to the handle.
        auto fail = [&](const std::string& what) {
            const std::string message = cancelRequested && cancelRequested()
                                            ? "Packing " + projectFolder.string() + " was cancelled"
                                            : what + ": " + ZipError(za);
            zip_discard(za);
            removeTemp();
            throw std::runtime_error(message);
        };
        for (const auto& [name, path] : files) {
            // This only describes the source: libzip reads the file's content during zip_close, so
            // the files must still be there then. Start 0 and length -1 mean the whole file.
            zip_source_t* src = zip_source_file(za, path.c_str(), 0, -1);
            if (!src) fail("The file " + path.string() + " could not be added");
            if (zip_file_add(za, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
                // zip_file_add takes ownership of the source only when it succeeds; after a
                // failure it is still ours to free.
                zip_source_free(src);
                fail("The file " + path.string() + " could not be added");
            }
        }
        for (const std::string& name : emptyFolders)
            if (zip_dir_add(za, name.c_str(), ZIP_FL_ENC_UTF_8) < 0)
                fail("The folder " + name + " could not be added");
        // The archive is really written here. A failed zip_close leaves the handle open, so fail
        // can still read its error and discard it; a successful one frees it, and za must not be
        // used afterwards.
        if (zip_close(za) < 0) fail("The archive " + archiveFile.string() + " could not be written");
    }
    // Catches a cancel that came too late for the callback, or in the branch for an empty project,
    // which has no callback. It is the last point where the old archive is still in place.
    if (cancelRequested && cancelRequested()) {
        removeTemp();
        throw std::runtime_error("Packing " + projectFolder.string() + " was cancelled");
    }
    // The zip library closes its file without flushing it.
    if (!SyncFile(temp)) {
        // The text is taken before removeTemp, whose own system calls may change errno.
        const std::string error = std::strerror(errno);
        removeTemp();
        throw std::runtime_error("The archive " + archiveFile.string() + " could not be written: " + error);
    }
    // Replaces an existing archive in one step, so a reader finds either the old file or the
    // complete new one.
    fs::rename(temp, archiveFile, ec);
    if (ec) {
        removeTemp();
        throw std::runtime_error("The archive could not be renamed to " + archiveFile.string() +
                                 ": " + ec.message());
    }
    // Makes the rename itself last through a power failure. The archive is already in place, so a
    // failure here is not reported.
    SyncFile(folder);
}

// Turns an entry name into a relative path, or returns false if it is absolute, has a ".." part,
// starts like a drive letter, holds control characters or names nothing. Backslashes count as
// separators: "a\b//./c.txt" gives a/b/c.txt, while "a/../b" is refused although it would stay
// inside. After false, relative may hold the parts read so far and must not be used.
bool SafeEntryPath(const std::string& entryName, fs::path& relative) {
    relative.clear();
    std::string name = entryName;
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty() || name.front() == '/' || HasControlCharacter(name)) return false;
    if (name.size() >= 2 && name[1] == ':') return false;  // drive letter
    size_t start = 0;
    // The bound includes name.size(), so a trailing slash gives one last empty part, which is
    // skipped like those from doubled slashes.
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

// Lists the names as stored, in archive order, without the checks of SafeEntryPath. An entry whose
// name cannot be read gives an empty string, so positions still match the entry indexes.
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

namespace {

// Files being unpacked: each entry is written to a temporary file beside its
// target, and Commit renames them all into place once every entry is complete.
// Anything not committed is removed again, with the folders made for it.
class TUnpackStaging {
public:
    TUnpackStaging() = default;
    // A copy would remove the same temporaries and folders a second time, so copying is ruled out.
    TUnpackStaging(const TUnpackStaging&) = delete;
    TUnpackStaging& operator=(const TUnpackStaging&) = delete;
    ~TUnpackStaging() {
        std::error_code ec;
        for (const auto& file : FFiles)
            if (!file.Committed) fs::remove(file.Temp, ec);
        if (FCommitted) return;
        // Folders were recorded parents first, so going backwards removes each child before its
        // parent. One that already received a committed file is not empty and stays.
        for (auto it = FCreatedFolders.rbegin(); it != FCreatedFolders.rend(); ++it)
            fs::remove(*it, ec);  // only empty folders go
    }

    // Creates `folder` and its missing parents, remembering the ones it made.
    void MakeFolders(const fs::path& folder) {
        std::vector<fs::path> missing;
        std::error_code ec;
        // Walks up to the first path that exists: with only "out" there, "out/a/b" collects
        // out/a/b and out/a, which are then made in reverse order. symlink_status counts a
        // dangling link as existing, so it is caught by the folder check below.
        for (fs::path p = folder; !p.empty() && !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
            missing.push_back(p);
            // The root is its own parent, so without this stop the walk would never end.
            if (p == p.parent_path()) break;
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            if (!fs::create_directory(*it, ec) && ec)
                throw std::runtime_error("The folder " + it->string() +
                                         " could not be created: " + ec.message());
            FCreatedFolders.push_back(*it);
        }
        if (!fs::is_directory(folder, ec))
            throw std::runtime_error("The folder " + folder.string() +
                                     " could not be created: a file of that name is in the way");
    }

    // A new temporary file for `target` (in the same folder); returns its descriptor.
    int Add(const fs::path& target) {
        fs::path temp;
        const int fd = CreateUniqueFile(target.parent_path(), ".unpack-", "", temp);
        ::fchmod(fd, ReplacementMode(target));
        // Recorded at once, so the destructor removes the temporary even if the entry fails later.
        // The descriptor belongs to the caller, who must close it before Commit.
        FFiles.push_back({temp, target, false});
        return fd;
    }
    // Valid only after at least one Add.
    const fs::path& LastTemp() const { return FFiles.back().Temp; }

    // Renames every file into place. A file entry whose target is a folder stops
    // the commit before anything is renamed.
    std::vector<fs::path> Commit() {
        std::error_code ec;
        // Checked here, not in Add, because a later entry of the same archive may have made the
        // folder: "a" followed by "a/" is found only when all entries are staged.
        for (const auto& file : FFiles)
            if (fs::is_directory(fs::symlink_status(file.Target, ec)))
                throw std::runtime_error("The entry " + file.Target.string() +
                                         " would replace a folder of that name");
        std::vector<fs::path> written;
        for (auto& file : FFiles) {
            // Renames go in the order of Add. If two entries have the same target, the later one
            // replaces the earlier and the path appears twice in the returned list.
            fs::rename(file.Temp, file.Target, ec);
            if (ec)
                throw std::runtime_error("The file " + file.Target.string() +
                                         " could not be written: " + ec.message());
            // Marks the temporary name as gone, so the destructor leaves this entry alone if a
            // later rename fails.
            file.Committed = true;
            written.push_back(file.Target);
        }
        FCommitted = true;
        return written;
    }

private:
    struct TFile {
        fs::path Temp, Target;
        bool Committed;
    };
    std::vector<TFile> FFiles;
    std::vector<fs::path> FCreatedFolders;
    bool FCommitted = false;
};

}  // namespace

// Works in three stages: check all entries, unpack each into a staged temporary, commit. It
// returns the paths of the written files in archive order, without folders. The limit applies to
// the sum of the declared sizes, and limitSetting only adds a hint to that message.
std::vector<fs::path> ExtractPackedProject(const fs::path& archiveFile, const fs::path& folder,
                                           uint64_t maxUnpackedBytes,
                                           const std::string& limitSetting) {
    TZipPtr za = OpenForReading(archiveFile);
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    const std::string nothing = ". Nothing was extracted.";
    const std::string archive = "The packed project " + archiveFile.string();

    // Every name and size is checked before anything is written.
    struct TEntry {
        zip_uint64_t Index;
        fs::path Relative;
        bool IsFolder;
        uint64_t Size;  // as declared
    };
    std::vector<TEntry> entries;
    uint64_t total = 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* raw = zip_get_name(za.get(), i, ZIP_FL_ENC_GUESS);
        const std::string name = raw ? raw : "";
        fs::path rel;
        if (!SafeEntryPath(name, rel)) {
            // These names stand for the target folder itself or for nothing, so they are skipped
            // instead of refusing the archive.
            if (name.empty() || name == "/" || name == "./") continue;
            if (HasControlCharacter(name))
                throw std::runtime_error(archive + " holds the entry \"" + PrintableText(name) +
                                         "\", whose name has control characters" + nothing);
            throw std::runtime_error(archive + " holds the entry \"" + name +
                                     "\", which would be written outside " + folder.string() +
                                     nothing);
        }
        // SafeEntryPath drops the trailing separator, so the folder mark must be read from the raw
        // name. Both separators count, as they do there.
        const bool isFolder = name.back() == '/' || name.back() == '\\';
        zip_stat_t st;
        if (zip_stat_index(za.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_SIZE))
            throw std::runtime_error(archive + " is damaged: the entry " + name +
                                     " has no size" + nothing);
        const uint64_t size = isFolder ? 0 : st.size;
        // Adds without wrapping round: with total 10 and a size of the maximum minus 5, the size
        // exceeds the maximum minus 10, so the total stays at the maximum. A wrapped sum would
        // look small and pass the limit.
        total = size > std::numeric_limits<uint64_t>::max() - total
                    ? std::numeric_limits<uint64_t>::max()
                    : total + size;
        entries.push_back({static_cast<zip_uint64_t>(i), rel, isFolder, size});
    }
    if (total > maxUnpackedBytes)
        throw std::runtime_error(archive + " would take " + SizeText(total) +
                                 " when unpacked, more than the " + SizeText(maxUnpackedBytes) +
                                 " allowed" + (limitSetting.empty() ? "" : " (" + limitSetting + ")") +
                                 nothing);
    std::error_code ec;
    // Fails when the folder does not exist yet; the check is then left out and a full disk shows
    // up as a write error.
    const fs::space_info space = fs::space(folder, ec);
    if (!ec && total > space.available)
        throw std::runtime_error(archive + " would take " + SizeText(total) +
                                 " when unpacked, but only " + SizeText(space.available) +
                                 " are free in " + folder.string() + nothing);

    // Declared before the loop so that any throw below runs its destructor, which removes what was
    // staged.
    TUnpackStaging staging;
    for (const TEntry& e : entries) {
        const fs::path target = folder / e.Relative;
        const std::string entry = "The entry " + e.Relative.generic_string() + " of " +
                                  archiveFile.string();
        if (e.IsFolder) {
            staging.MakeFolders(target);
            continue;
        }
        // An archive need not hold entries for its folders, so the parents are made for each file.
        staging.MakeFolders(target.parent_path());
        const int fd = staging.Add(target);
        zip_file_t* zf = zip_fopen_index(za.get(), e.Index, 0);
        if (!zf) {
            ::close(fd);
            throw std::runtime_error(entry + " could not be read: " + ZipError(za.get()) + nothing);
        }
        // Streamed in chunks; an entry may not inflate beyond the size it declares.
        char buffer[65536];
        uint64_t inflated = 0;
        zip_int64_t got;
        std::string error;
        while ((got = zip_fread(zf, buffer, sizeof buffer)) > 0) {
            inflated += static_cast<uint64_t>(got);
            // Tested before the write, so bytes beyond the declared size never reach the disk. The
            // limit and free space checks relied on that size.
            if (inflated > e.Size) {
                error = " inflates beyond the " + SizeText(e.Size) + " it declared";
                break;
            }
            if (!WriteAll(fd, buffer, static_cast<size_t>(got))) {
                error = " could not be written to " + staging.LastTemp().string() + ": " +
                        std::strerror(errno);
                break;
            }
        }
        // The error text belongs to zf, so it is copied before zip_fclose.
        if (error.empty() && got < 0) error = " is damaged: " + std::string(zip_file_strerror(zf));
        zip_fclose(zf);
        // The content must be on the disk before Commit renames the file, or a power failure could
        // leave the final name with incomplete data.
        if (error.empty() && (::fsync(fd) != 0))
            error = " could not be written to " + staging.LastTemp().string() + ": " +
                    std::strerror(errno);
        // close stands first in the condition so that it runs even after an earlier error; that
        // earlier error is the one reported.
        if (::close(fd) != 0 && error.empty())
            error = " could not be written to " + staging.LastTemp().string() + ": " +
                    std::strerror(errno);
        if (!error.empty()) throw std::runtime_error(entry + error + nothing);
        zip_stat_t st;
        if (zip_stat_index(za.get(), e.Index, 0, &st) == 0 && (st.valid & ZIP_STAT_MTIME)) {
            // Set after the last write, which would change the time again. The time goes through
            // system_clock because file_clock may count from another epoch. A failure is ignored:
            // the entry then keeps the time of unpacking.
            const auto sys = std::chrono::system_clock::from_time_t(st.mtime);
            fs::last_write_time(staging.LastTemp(), std::chrono::file_clock::from_sys(sys), ec);
        }
    }
    return staging.Commit();
}
