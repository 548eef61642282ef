/*
 * Reads whole files, replaces files through a flushed temporary, and splits or cleans file names.
 * The Try functions make the system calls and hand failure back, through errno for a read and a
 * TResult for a write; ReadFileText and WriteFileAtomic turn that into exceptions. The name
 * functions work on text alone. IsSaveTemporaryName has to recognise the names built by
 * TryWriteFileAtomic and TFileTransaction::Reserve, so a change to either pattern needs a matching
 * change there.
 */
#include "util/FileUtils.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Takes the reason from errno, so it must be called before anything else can change errno.
[[noreturn]] void Fail(const std::string& what, const fs::path& path) {
    throw std::runtime_error(what + " \"" + path.string() + "\": " + std::strerror(errno));
}

mode_t CurrentUmask() {
    // The mask can only be read by setting it, so it is put back at once.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

size_t LastSeparator(std::string_view path) {
    size_t a = path.find_last_of("/\\");
    return a;
}

}  // namespace

bool TryReadFileText(const fs::path& path, std::string& content) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // Opening a folder read-only succeeds, so folders are turned away here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return false;
    }
    content.clear();
    // The size only saves reallocations; the loop runs to end of file, so a file that grows or
    // reports size 0 is still read whole.
    if (st.st_size > 0) content.reserve(static_cast<size_t>(st.st_size));
    char buf[1 << 16];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int saved = errno;
            ::close(fd);
            // close may overwrite errno, which the message of ReadFileText depends on.
            errno = saved;
            return false;
        }
        if (n == 0) break;
        content.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

std::string ReadFileText(const fs::path& path) {
    std::string content;
    if (!TryReadFileText(path, content)) Fail("Cannot read", path);
    return content;
}

std::vector<uint8_t> ReadFileBytes(const fs::path& path) {
    std::string text = ReadFileText(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

TResult TryWriteFileAtomic(const fs::path& path, std::string_view content) {
    fs::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    // The temporary name is short and fixed in length whatever the final name is,
    // so a name of the folder's longest length can still be written.
    std::string tmpl = (dir / ".tmp-XXXXXX").string();
    // Made in the target's folder because rename cannot cross file systems. mkstemp writes the
    // chosen name into tmpl and gives access to the owner only, hence the mode set below.
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) return TResult::FileError("Cannot write", path, errno);
    // Keep the mode of the file being replaced; new files get the usual mode.
    struct stat st {};
    mode_t mode = (::stat(path.c_str(), &st) == 0) ? (st.st_mode & 07777)
                                                   : (0666 & ~CurrentUmask());
    ::fchmod(fd, mode);
    // Drops the temporary and names the target with the system's reason.
    auto fail = [&](const char* action, int error) {
        ::unlink(tmpl.c_str());
        return TResult::FileError(action, path, error ? error : EIO);
    };
    const char* p = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            ::close(fd);
            return fail("Cannot write", saved);
        }
        // write may take fewer bytes than asked; the rest goes in the next round.
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Without this flush before the rename, a crash could leave the final name on data that never
    // reached the disk.
    if (::fsync(fd) != 0) {
        const int saved = errno;
        ::close(fd);
        return fail("Cannot write", saved);
    }
    if (::close(fd) != 0) return fail("Cannot write", errno);
    if (::rename(tmpl.c_str(), path.c_str()) != 0) return fail("Cannot replace", errno);
    // The new name is on the disk once the folder is flushed too.
    int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return TResult();
}

void WriteFileAtomic(const fs::path& path, std::string_view content) {
    const TResult result = TryWriteFileAtomic(path, content);
    if (!result.ok()) throw std::runtime_error(result.Message());
}

namespace {

// Six characters of a temporary name, then the end of the name or a '.'.
bool RandomPartAt(std::string_view name, size_t at) {
    if (name.size() < at + 6) return false;
    for (size_t i = at; i < at + 6; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return name.size() == at + 6 || name[at + 6] == '.';
}

}  // namespace

bool IsSaveTemporaryName(std::string_view fileName) {
    if (fileName.empty() || fileName.front() != '.') return false;
    constexpr std::string_view tmp = ".tmp-", pending = ".pending-";
    if (fileName.substr(0, tmp.size()) == tmp && RandomPartAt(fileName, tmp.size())) return true;
    // The search goes on after a failed match because the target's own name may contain the
    // marker: in ".a.pending-b.pending-Ab12Cd.pdf" the first one is followed by "b.pend", which
    // has a dot, and the second by six valid characters.
    for (size_t at = fileName.find(pending, 1); at != std::string_view::npos;
         at = fileName.find(pending, at + 1))
        if (RandomPartAt(fileName, at + pending.size())) return true;
    return false;
}

fs::path PathFromStored(std::string_view stored) {
    std::string s(stored);
    for (char& c : s)
        if (c == '\\') c = '/';
    return fs::path(s);
}

std::string ExtractFileName(std::string_view path) {
    size_t sep = LastSeparator(path);
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string ExtractFileExt(std::string_view path) {
    size_t sep = LastSeparator(path);
    size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder, so "a.b/c" has no extension. A leading
    // dot does count: ".raw" is all extension.
    if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return {};
    return std::string(path.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
    std::string current = ExtractFileExt(path);
    std::string out(path.substr(0, path.size() - current.size()));
    out += ext;
    return out;
}

std::string ExtractFileNameNoExt(std::string_view path) {
    std::string name = ExtractFileName(path);
    return name.substr(0, name.size() - ExtractFileExt(name).size());
}

std::string SafeFileNamePart(std::string_view name, size_t maxBytes) {
    if (maxBytes == 0) maxBytes = 1;
    std::string out(name);
    if (out.size() > maxBytes) {
        // out[cut] is the first byte dropped. With maxBytes 4, "abcé" (five bytes) has the second
        // byte of "é" there, so cut steps back to 3 and "abc" remains.
        size_t cut = maxBytes;
        // Back to the first byte of a UTF-8 character.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    // Each replacement is one byte for one, so the length limit still holds, and bytes from 128 up
    // stay as they are to keep UTF-8 intact.
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 32 || u == 127) c = '_';
    }
    for (char& c : out) {
        if (c != '.') break;
        c = '_';
    }
    if (out.empty()) out = "_";
    return out;
}
