#include "interaction/ApplicationState.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

void TApplicationState::ResetForFirstActivation() {
    RemoteConnectionActive = false;
    SetRunningAsScanner(false);
    CurrentScannerName = "UNSET";
    DoPartialMemoryDownload = false;
    PartialMemoryDownloadSector = 1;
    CurrentScannerSiteFileName.clear();
    ClockDataFromSavedFile = false;
    UnpackingProject = false;
}

namespace {

// True when `path` is a real folder (not a link) owned by us that no one else
// may enter; a folder of ours with looser access is tightened.
bool IsPrivateFolder(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
    return true;
}

std::string TempBase() {
    const char* env = std::getenv("TMPDIR");
    std::string base = (env && *env) ? env : "/tmp";
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base;
}

std::string MakeTempDir(const std::string& base) {
    std::string dir = base + "/orvane-" + std::to_string(::getuid());
    if (::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) {
        if (IsPrivateFolder(dir)) return dir + "/";
    }
    std::string tmpl = dir + "-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("Cannot create a temporary folder under " + base + ": " +
                                 std::strerror(errno));
    return tmpl + "/";
}

}  // namespace

std::string TempDir() {
    static std::mutex lock;
    static std::string cached, cachedBase;
    std::lock_guard<std::mutex> guard(lock);
    // The folder is checked again on every call: a cleaner may have removed it.
    std::string base = TempBase();
    if (cached.empty() || base != cachedBase ||
        !IsPrivateFolder(cached.substr(0, cached.size() - 1))) {
        cached = MakeTempDir(base);
        cachedBase = base;
    }
    return cached;
}
