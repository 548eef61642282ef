// Files committed together: all of them replace the old ones at the commit, and a
// transaction that fails or is abandoned half-way leaves the old files and no
// temporaries.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "util/FileTransaction.h"
#include "support/ScratchFolder.h"
#include "util/FileUtils.h"

namespace {

// Every name in the folder, hidden ones too, sorted.
std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const std::vector<std::string> kOld = {"site.csv", "site.prn"};

}  // namespace

TEST(FileTransaction, CommitReplacesEveryFileAndAFailureOrAbandonReplacesNone) {
    TScratchFolder scratch;
    const fs::path dir = scratch.Path();
    WriteFileAtomic(dir / "site.prn", std::string("old prn"));
    WriteFileAtomic(dir / "site.csv", std::string("old csv"));

    {
        // The second file cannot be written: the first is not replaced either.
        TFileTransaction files;
        files.Write(dir / "site.prn", "new prn");
        EXPECT_THROW(files.Write(dir / "missing-folder" / "site.csv", "new csv"), std::runtime_error);
    }
    EXPECT_EQ(ReadFileText(dir / "site.prn"), "old prn");
    EXPECT_EQ(Names(dir), kOld);

    {
        // Abandoned (a cancel) after both were written.
        TFileTransaction files;
        files.Write(dir / "site.prn", "new prn");
        files.Write(dir / "site.csv", "new csv");
        EXPECT_EQ(ReadFileText(dir / "site.prn"), "old prn");
        EXPECT_EQ(Names(dir).size(), 4u);  // two temporaries beside the old files
    }
    EXPECT_EQ(Names(dir), kOld);
    EXPECT_EQ(ReadFileText(dir / "site.csv"), "old csv");

    TFileTransaction files;
    files.Write(dir / "site.prn", "new prn");
    const fs::path pdf = files.Reserve(dir / "site.pdf");
    WriteFileAtomic(pdf, std::string("%PDF"));
    files.Write(dir / "site.csv", "new csv");
    EXPECT_EQ(files.Targets(), (std::vector<fs::path>{dir / "site.prn", dir / "site.pdf", dir / "site.csv"}));
    files.Commit();
    EXPECT_EQ(ReadFileText(dir / "site.prn"), "new prn");
    EXPECT_EQ(ReadFileText(dir / "site.csv"), "new csv");
    EXPECT_EQ(ReadFileText(dir / "site.pdf"), "%PDF");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"site.csv", "site.pdf", "site.prn"}));
}

TEST(FileTransaction, FilesGetTheModeOfTheFileTheyReplaceOrTheUsualOne) {
    TScratchFolder scratch;
    const fs::path dir = scratch.Path();
    WriteFileAtomic(dir / "kept.ini", std::string("x"));
    ::chmod((dir / "kept.ini").c_str(), 0640);
    TFileTransaction files;
    files.Write(dir / "kept.ini", "y");
    files.Write(dir / "new.ini", "z");
    files.Commit();
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "kept.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_EQ(::stat((dir / "new.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
}
