// The complete memory transfer against the fake logger: the dump text (64 bytes a
// line from address 0, no header or closing lines), the site's RAW copy, the file
// written also after a failure, and the automatic size's start-marker cut.

#include <gtest/gtest.h>

#include <filesystem>

#include "support/ScratchFolder.h"
#include "../link/FakeLogger.h"
#include "logger/link/ScriptedLoggerPort.h"
#include "visit/CompleteMemoryTransfer.h"
#include "support/FileSizeLimit.h"
#include "support/RecordingObservers.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"

namespace {

class CompleteMemoryTransferTest : public ::testing::Test {
protected:
    void SetUp() override {
        logger.Framing().SetPort(&port);
        logger.Framing().Initialize();
        logger.Framing().GlobalCOMTimeOut = 0.1;
        logger.Framing().MaxXORRetries = 1;
        port.Responder = [this](const TBytes& w) -> std::optional<TBytes> {
            if (w[0] == 0xC4 && w.size() == 6 && w[1] * 256 + w[2] == FailAt) return TBytes{};
            return fake.Respond(w);
        };
        for (size_t i = 0; i < fake.Memory.size(); ++i) fake.Memory[i] = uint8_t(i * 13 + (i >> 8));
        fake.Header[31] = 0x0F;  // 4096 bytes
        fake.Header[44] = 0x03;  // start 1000, stop 500: the pointers do not matter
        fake.Header[45] = 0xE8;
        fake.Header[46] = 0x01;
        fake.Header[47] = 0xF4;
        // Each test its own folder: ctest runs the tests of this file side by side.
        file = (scratch / "dump.cmt").string();
    }
    std::string MemoryLine(int line) {
        return BinToHex(fake.Memory.data() + 64 * line, 64);
    }

    TScratchFolder scratch;
    TScriptedLoggerPort port;
    TLoggerHWInterface logger;
    TFakeLogger fake;
    int FailAt = -1;
    std::string file;
};

TEST_F(CompleteMemoryTransferTest, WholeMemoryFromAddressZero) {
    TRawFileStrings cmt, raw;
    ASSERT_EQ(CompleteMemoryTransfer(logger, file, ms64kB, 100, 0, {}, cmt, raw).Code(), crOK);
    ASSERT_EQ(cmt.size(), 64u);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(cmt[size_t(i)], MemoryLine(i)) << i;
    EXPECT_EQ(ReadFileText(file), JoinLines(cmt));
    ASSERT_EQ(raw.size(), 66u);
    EXPECT_EQ(raw[64], std::string(128, 'F'));
    EXPECT_EQ(raw[65], std::string(128, 'F'));
}

TEST_F(CompleteMemoryTransferTest, AutomaticSizeDropsTheStartMarker) {
    TRawFileStrings cmt, raw;
    ASSERT_EQ(CompleteMemoryTransfer(logger, file, msAutomatic, 100, 0, {}, cmt, raw).Code(), crOK);
    ASSERT_EQ(cmt.size(), 64u);
    EXPECT_EQ(cmt[0], MemoryLine(0));
    EXPECT_EQ(cmt[1], MemoryLine(1).substr(2 * 5));  // a generation-1 logger: 5 stamp bytes
    EXPECT_EQ(cmt[2], MemoryLine(2));
}

TEST_F(CompleteMemoryTransferTest, FailureKeepsWhatWasGathered) {
    FailAt = 192;
    TRecordingComErrorQuestions questions;
    logger.SetComErrorQuestions(&questions);
    TRawFileStrings cmt, raw;
    EXPECT_EQ(CompleteMemoryTransfer(logger, file, ms64kB, 100, 0, {}, cmt, raw).Code(), crTimedOut);
    EXPECT_EQ(questions.Asked, std::vector<std::string>{"There was an trying to download the data logger."});
    logger.SetComErrorQuestions(nullptr);
    ASSERT_EQ(cmt.size(), 3u);
    EXPECT_EQ(cmt[2], MemoryLine(2));
    EXPECT_EQ(ReadFileText(file), JoinLines(cmt));
}

// A dump the disk cannot take: a good transfer becomes crUnknown and a failed one
// keeps its code, and either way the message names the file and the system's reason.
TEST_F(CompleteMemoryTransferTest, ADumpThatCannotBeSavedSaysWhichFileAndWhy) {
    const struct {
        int FailAt;
        int Code;
    } cases[] = {{-1, crUnknown}, {192, crTimedOut}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FailAt);
        FailAt = c.FailAt;
        std::filesystem::remove(file);
        TRawFileStrings cmt, raw;
        TFileSizeLimit limit(300);
        ASSERT_TRUE(limit.Set());
        const TResult r = CompleteMemoryTransfer(logger, file, ms64kB, 100, 0, {}, cmt, raw);
        EXPECT_EQ(r.Code(), c.Code);
        EXPECT_TRUE(r.IsFileError());
        EXPECT_EQ(r.Message(), "Cannot write \"" + file + "\": File too large");
        EXPECT_FALSE(std::filesystem::exists(file));
        EXPECT_GE(cmt.size(), 3u);  // what was read is still handed back
    }
}

TEST(SectorsToTransferTest, Sizes) {
    EXPECT_EQ(SectorsToTransfer(ms2048kB, 64), 31);
    EXPECT_EQ(SectorsToTransfer(ms4096kB, 8), 63);
    EXPECT_EQ(SectorsToTransfer(msAutomatic, 8), 7);
    EXPECT_EQ(SectorsToTransfer(msAutomatic, 0), 0);
}

}  // namespace
