// A write that the disk refuses says which file and why, and leaves the old file
// and no temporary behind: the plain write, its result form and the files of a
// transaction, under a file-size limit (what a full disk looks like to a writer).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/FileSizeLimit.h"
#include "util/FileTransaction.h"
#include "support/ScratchFolder.h"
#include "util/FileUtils.h"
#include "util/Result.h"

namespace {

// 64 KB, well over the 4096-byte limit the tests below set, so writing it must fail.
const std::string kBig(64 * 1024, 'A');

}  // namespace

// WithReason returns the given sentence unchanged for success and for a plain code; only a file
// error adds its own message after a space.
TEST(Result, CarriesTheCodeAndPutsTheReasonAfterTheSystemsText) {
    const TResult ok;
    EXPECT_TRUE(ok.ok());
    EXPECT_EQ(ok.WithReason("Complete memory transfer complete."), "Complete memory transfer complete.");

    const TResult timedOut(1);
    EXPECT_FALSE(timedOut.ok());
    EXPECT_EQ(timedOut.Code(), 1);
    EXPECT_FALSE(timedOut.IsFileError());
    EXPECT_EQ(timedOut.WithReason("The datalogger data could not be downloaded."),
              "The datalogger data could not be downloaded.");

    // A file error carries two numbers: Code() is the general rcFailed, while SystemError() keeps
    // the errno value that supplies the closing text.
    const TResult disk = TResult::FileError("Cannot write", "/data/CMT/site.cmt", ENOSPC);
    EXPECT_EQ(disk.Code(), rcFailed);
    EXPECT_TRUE(disk.IsFileError());
    EXPECT_EQ(disk.SystemError(), ENOSPC);
    EXPECT_EQ(disk.WithReason("A complete memorey transfer could not be downloaded."),
              "A complete memorey transfer could not be downloaded. Cannot write \"/data/CMT/site.cmt\": "
              "No space left on device");
}

TEST(FailedWrite, NamesTheFileAndTheSystemsReasonAndKeepsTheOldFile) {
    TScratchFolder scratch;
    const fs::path dir = scratch.Path();
    const fs::path file = dir / "site.raw";
    WriteFileAtomic(file, std::string("old"));

    TFileSizeLimit limit(4096);
    // Without the limit in force the big write would succeed and the checks below would mean
    // nothing, so the test stops here.
    ASSERT_TRUE(limit.Set());
    const TResult r = TryWriteFileAtomic(file, kBig);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.Code(), rcFailed);
    // Exceeding a file-size limit gives EFBIG, not the ENOSPC of a disk that is really full.
    EXPECT_EQ(r.SystemError(), EFBIG);
    EXPECT_EQ(r.Message(), "Cannot write \"" + file.string() + "\": File too large");

    try {
        WriteFileAtomic(file, kBig);
        // ADD_FAILURE lets the test go on, so the state of the folder is still checked after a
        // missing exception.
        ADD_FAILURE() << "the write did not fail";
    } catch (const std::runtime_error& e) {
        // The throwing form must report the same text as the result form.
        EXPECT_EQ(std::string(e.what()), r.Message());
    }
    EXPECT_EQ(ReadFileText(file), "old");
    // Only site.raw may remain; a leftover temporary beside it would make the count 2.
    EXPECT_EQ(TScratchFolder::EntryCount(dir), 1u);  // no temporary left
}

TEST(FailedWrite, ATransactionNamesItsTargetNotTheTemporary) {
    TScratchFolder scratch;
    const fs::path dir = scratch.Path();
    TFileSizeLimit limit(4096);
    ASSERT_TRUE(limit.Set());
    TFileTransaction files;
    // Fits within the limit, so the transaction already holds one good file when the next write
    // fails.
    files.Write(dir / "site.prn", "small");
    try {
        files.Write(dir / "site.csv", kBig);
        ADD_FAILURE() << "the write did not fail";
    } catch (const std::runtime_error& e) {
        // The message must give the path the caller passed, since the name of a temporary would
        // mean nothing to a user.
        EXPECT_EQ(std::string(e.what()), "Cannot write \"" + (dir / "site.csv").string() + "\": File too large");
    }
    // After Discard the folder must be empty: the failed site.csv leaves nothing, and site.prn,
    // though written without error, is dropped as well.
    files.Discard();
    EXPECT_EQ(TScratchFolder::EntryCount(dir), 0u);
}
