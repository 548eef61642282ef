#pragma once
// A fresh folder under the system's temporary folder, removed with its contents
// at the end of the test.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "util/FileUtils.h"

class TScratchFolder {
public:
    TScratchFolder() {
        static std::atomic<int> counter{0};
        FPath = std::filesystem::temp_directory_path() /
                ("orvane-scratch-" + std::to_string(::getpid()) + "-" +
                 std::to_string(counter++));
        std::filesystem::remove_all(FPath);
        std::filesystem::create_directories(FPath);
    }
    ~TScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    const std::filesystem::path& Path() const { return FPath; }
    std::filesystem::path operator/(const std::string& rel) const { return FPath / rel; }

    // Writes `content` to `rel`, creating its folders.
    std::filesystem::path Write(const std::string& rel, const std::string& content) const {
        const auto p = FPath / rel;
        std::filesystem::create_directories(p.parent_path());
        WriteFileAtomic(p, content);
        return p;
    }

    // An empty file, written without the safe-write flush (fast for many files).
    void Touch(const std::string& rel) const {
        const auto p = FPath / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary);
    }

    // How many entries a folder holds (no temporary left behind ...).
    static size_t EntryCount(const std::filesystem::path& dir) {
        return size_t(std::distance(std::filesystem::directory_iterator(dir),
                                    std::filesystem::directory_iterator()));
    }

private:
    std::filesystem::path FPath;
};
