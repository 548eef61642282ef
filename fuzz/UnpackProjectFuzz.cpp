// Packed projects from outside: any archive is unpacked or refused without a crash,
// and nothing is ever written outside the target folder.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "projects/PackedProjectArchive.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One scratch tree per process: the archive beside the target folder, both in
    // an outer folder that must hold nothing else afterwards.
    static const fs::path outer = [] {
        char name[] = "/tmp/fuzz-unpack-XXXXXX";
        if (!::mkdtemp(name)) std::abort();
        return fs::path(name);
    }();
    const fs::path archive = outer / "in.ppf";
    const fs::path target = outer / "project";
    fs::remove_all(target);
    fs::create_directories(target);
    {
        std::ofstream out(archive, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    try {
        ExtractPackedProject(archive, target, 1 << 20);
    } catch (const std::runtime_error&) {
    }
    for (const auto& entry : fs::directory_iterator(outer)) {
        if (entry.path() != archive && entry.path() != target) std::abort();
    }
    for (const auto& entry : fs::recursive_directory_iterator(target)) {
        if (entry.is_symlink()) std::abort();
    }
    return 0;
}
