#include "util/FileTransaction.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "util/FileUtils.h"

namespace {

[[noreturn]] void Fail(const std::string& what, const fs::path& path, int error) {
    throw std::runtime_error(what + " \"" + path.string() + "\": " + std::strerror(error));
}

// The mode the target will have: that of the file it replaces, else the usual.
mode_t TargetMode(const fs::path& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Flushes a folder, so that the names renamed into it are on the disk too.
void SyncFolder(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

TFileTransaction::~TFileTransaction() { Discard(); }

fs::path TFileTransaction::Reserve(const fs::path& target) {
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    // ".site.pending-XXXXXX.pdf": hidden, and with the target's extension for a
    // writer that chooses its format by it.
    const std::string ext = target.extension().string();
    std::string name = (dir / ("." + target.stem().string() + ".pending-XXXXXX" + ext)).string();
    const int fd = ::mkstemps(name.data(), int(ext.size()));
    if (fd < 0) Fail("Cannot write", target, errno);
    ::fchmod(fd, TargetMode(target));
    ::close(fd);
    FFiles.push_back({target, name});
    return name;
}

void TFileTransaction::Write(const fs::path& target, std::string_view content) {
    const fs::path temporary = Reserve(target);
    // Named after the target with the system's reason; the temporary goes with
    // the transaction.
    const TResult written = TryWriteFileAtomic(temporary, content);
    if (!written.ok()) Fail("Cannot write", target, written.SystemError() ? written.SystemError() : EIO);
}

void TFileTransaction::Commit() {
    std::vector<fs::path> folders;
    for (size_t i = 0; i < FFiles.size(); ++i) {
        if (::rename(FFiles[i].Temporary.c_str(), FFiles[i].Target.c_str()) != 0) {
            const int error = errno;
            const fs::path target = FFiles[i].Target;
            FFiles.erase(FFiles.begin(), FFiles.begin() + std::ptrdiff_t(i));
            Discard();
            for (const fs::path& dir : folders) SyncFolder(dir);
            Fail("Cannot replace", target, error);
        }
        fs::path dir = FFiles[i].Target.parent_path();
        if (dir.empty()) dir = ".";
        if (std::find(folders.begin(), folders.end(), dir) == folders.end()) folders.push_back(dir);
    }
    FFiles.clear();
    for (const fs::path& dir : folders) SyncFolder(dir);
}

void TFileTransaction::Discard() {
    for (const auto& f : FFiles) ::unlink(f.Temporary.c_str());
    FFiles.clear();
}

std::vector<fs::path> TFileTransaction::Targets() const {
    std::vector<fs::path> targets;
    for (const auto& f : FFiles) targets.push_back(f.Target);
    return targets;
}
