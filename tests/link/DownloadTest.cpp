// Memory into RAW text against the fake logger: line layout, wrapped memories and
// the start-of-recording check, partial downloads and backload.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "FakeLogger.h"
#include "support/FileSizeLimit.h"
#include "logger/link/LoggerHWInterface.h"
#include "logger/link/MemoryDownload.h"
#include "logger/link/ScriptedLoggerPort.h"
#include "support/RecordingObservers.h"
#include "util/ConvertError.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"

namespace {

const std::string AllF(128, 'F');

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        logger.Framing().SetPort(&port);
        logger.Framing().Initialize();
        logger.Framing().GlobalCOMTimeOut = 0.1;
        logger.Framing().MaxXORRetries = 1;
        logger.SetComErrorQuestions(&questions);
        port.Responder = [this](const TBytes& w) { return Answer(w); };
        for (size_t i = 0; i < fake.Memory.size(); ++i)
            fake.Memory[i] = uint8_t(i * 7 + (i >> 8)) & 0x7F;  // no stamp bytes, no 0xFF
        fake.Header[31] = 0x0F;  // 4096 bytes of memory
    }
    // The fake's answer, unless FailAt names the start address of a block that
    // never answers.
    std::optional<TBytes> Answer(const TBytes& w) {
        if (w[0] == 0xC4 && w.size() == 6) {
            const int start = w[1] * 256 + w[2];
            ++BlockReads[start];
            if (start == FailAt) return TBytes{};
        }
        return fake.Respond(w);
    }
    void SetPointers(int start, int stop) {
        fake.Header[44] = uint8_t(start >> 8);
        fake.Header[45] = uint8_t(start);
        fake.Header[46] = uint8_t(stop >> 8);
        fake.Header[47] = uint8_t(stop);
    }
    // The bytes of the data lines (up to the padding).
    static TBytes DataOf(const TRawFileStrings& lines) {
        std::string text;
        for (size_t i = 1; i < lines.size(); ++i) text += lines[i];
        while (text.size() >= 2 && text.compare(text.size() - 2, 2, "FF") == 0) text.resize(text.size() - 2);
        TBytes bytes;
        HexToBin(text, bytes);
        return bytes;
    }
    TBytes Memory(int start, int stop) {
        return TBytes(fake.Memory.begin() + start, fake.Memory.begin() + stop);
    }

    TScriptedLoggerPort port;
    TRecordingComErrorQuestions questions;  // outlives the logger
    TLoggerHWInterface logger;
    TMemoryDownload download{logger};
    TFakeLogger fake;
    int FailAt = -1;
    std::map<int, int> BlockReads;
};

TEST_F(DownloadTest, UnwrappedMemoryBecomesSixtyFourByteLines) {
    SetPointers(160, 1000);
    TRawFileStrings raw;
    ASSERT_EQ(download.DownloadLogger(raw, fake.Header), crOK);
    ASSERT_EQ(raw.size(), 1u + 14 + 1);
    EXPECT_EQ(raw[0], BinToHex(fake.Header.data(), 160));
    for (size_t i = 1; i <= 14; ++i) EXPECT_EQ(raw[i].size(), 128u) << i;
    EXPECT_EQ(raw[14], BinToHex(Memory(992, 1000)) + std::string(112, 'F'));
    EXPECT_EQ(raw[15], AllF);
    EXPECT_EQ(DataOf(raw), Memory(160, 1000));
}

TEST_F(DownloadTest, DataEndingOnALineBoundaryGetsAWholePaddingLine) {
    SetPointers(160, 160 + 2 * 64);
    TRawFileStrings raw;
    ASSERT_EQ(download.DownloadLogger(raw, fake.Header), crOK);
    ASSERT_EQ(raw.size(), 5u);
    EXPECT_EQ(raw[2], BinToHex(Memory(224, 288)));
    EXPECT_EQ(raw[3], AllF);
    EXPECT_EQ(raw[4], AllF);
}

TEST_F(DownloadTest, StopPointerAt160MeansEndOfMemory) {
    SetPointers(500, 160);
    TRawFileStrings raw;
    ASSERT_EQ(download.DownloadLogger(raw, fake.Header), crOK);
    EXPECT_EQ(DataOf(raw), Memory(500, 4096));
    EXPECT_EQ(BlockReads.count(160), 0u);  // not taken for a wrapped memory
}

TEST_F(DownloadTest, WrappedMemoryWithAValidStampReadsBothParts) {
    SetPointers(3000, 1000);
    for (int i = 0; i < 5; ++i) fake.Memory[3000 + i] = uint8_t(0x80 + i);
    TRawFileStrings raw;
    ASSERT_EQ(download.DownloadLogger(raw, fake.Header), crOK);
    TBytes expected = Memory(3000, 4096);
    const TBytes second = Memory(160, 1000);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(DataOf(raw), expected);
    EXPECT_EQ(BlockReads[3000], 1);
}

TEST_F(DownloadTest, WrappedMemoryWithABadStampIsCheckedTenTimes) {
    SetPointers(3000, 1000);
    fake.Memory[3000] = 0x7F;
    TRawFileStrings raw;
    EXPECT_EQ(download.DownloadLogger(raw, fake.Header), crTimedOut);
    EXPECT_EQ(BlockReads[3000], 10);
    EXPECT_EQ(BlockReads.count(3064), 0u);  // nothing more is read
    EXPECT_EQ(raw.size(), 1u);              // header line only
}

TEST_F(DownloadTest, FreshHeaderIsUsedAfterABadStamp) {
    // The given header is stale: the logger has moved on and is no longer wrapped.
    TLoggerHeader stale = fake.Header;
    stale[44] = 0x0B; stale[45] = 0xB8;  // 3000
    stale[46] = 0x03; stale[47] = 0xE8;  // 1000
    SetPointers(160, 700);
    TRawFileStrings raw;
    ASSERT_EQ(download.DownloadLogger(raw, stale), crOK);
    EXPECT_EQ(raw[0], BinToHex(fake.Header.data(), 160));
    EXPECT_EQ(DataOf(raw), Memory(160, 700));
}

TEST_F(DownloadTest, FailureAfterThreeBlocksLeavesAPartialDownload) {
    SetPointers(160, 160 + 10 * 64);
    FailAt = 160 + 3 * 64;
    TRawFileStrings raw;
    EXPECT_EQ(download.DownloadLogger(raw, fake.Header), crTimedOut);
    ASSERT_EQ(raw.size(), 1u + 3 + 2);
    EXPECT_EQ(DataOf(raw), Memory(160, 352));
    TLoggerHeader header = ReadRawHeaderLine(raw[0]).Header;
    EXPECT_EQ(header[46] * 256 + header[47], 352);
    header[46] = fake.Header[46];
    header[47] = fake.Header[47];
    EXPECT_EQ(header, fake.Header);  // nothing else changed
}

TEST_F(DownloadTest, FailureInTheSecondPartOfAWrappedMemoryKeepsTheFirst) {
    SetPointers(3000, 1000);
    for (int i = 0; i < 5; ++i) fake.Memory[3000 + i] = 0x90;
    FailAt = 160 + 64;
    TRawFileStrings raw;
    EXPECT_EQ(download.DownloadLogger(raw, fake.Header), crTimedOut);
    TBytes expected = Memory(3000, 4096);
    const TBytes second = Memory(160, 224);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(DataOf(raw), expected);
    TLoggerHeader header = ReadRawHeaderLine(raw[0]).Header;
    EXPECT_EQ(header[46] * 256 + header[47], 224);
}

TEST_F(DownloadTest, CancelWritesNoPartialDownload) {
    TCommunicationOperation operation(logger.CommunicationProgress());
    SetPointers(160, 160 + 10 * 64);
    port.Responder = [this](const TBytes& w) {
        if (w[0] == 0xC4 && w[1] * 256 + w[2] == 160 + 2 * 64) logger.CommunicationProgress().Cancel();
        return fake.Respond(w);
    };
    TRawFileStrings raw;
    EXPECT_EQ(download.DownloadLogger(raw, fake.Header), crCancelled);
    EXPECT_EQ(raw, TRawFileStrings{BinToHex(fake.Header.data(), 160)});
}

TEST_F(DownloadTest, BackloadAppendsToThePreviousDownload) {
    // Previous downloads ending inside a line and on a line boundary.
    for (const int previousStop : {1000, 992}) {
        SCOPED_TRACE(previousStop);
        SetPointers(160, previousStop);
        TRawFileStrings previous;
        ASSERT_EQ(download.DownloadLogger(previous, fake.Header), crOK);

        SetPointers(160, 1500);
        TRawFileStrings fresh, backloaded;
        ASSERT_EQ(download.DownloadLogger(fresh, fake.Header), crOK);
        BlockReads.clear();
        ASSERT_EQ(download.BackloadLogger(backloaded, previous, fake.Header), crOK);
        EXPECT_EQ(backloaded, fresh);
        EXPECT_EQ(BlockReads.count(160), 0u);  // old data is not read again
    }
}

TEST_F(DownloadTest, BackloadRefusesAChangedOrRestartedMemory) {
    SetPointers(160, 1000);
    TRawFileStrings previous;
    ASSERT_EQ(download.DownloadLogger(previous, fake.Header), crOK);
    TRawFileStrings raw;

    SetPointers(160, 900);  // smaller than before
    EXPECT_EQ(download.BackloadLogger(raw, previous, fake.Header), crMemoryReset);

    SetPointers(160, 1500);
    fake.Memory[995] ^= 0x01;  // the previous last bytes are gone
    EXPECT_EQ(download.BackloadLogger(raw, previous, fake.Header), crDataMisMatch);
    fake.Memory[995] ^= 0x01;

    // Previously wrapped, now not: the logger was restarted.
    TRawFileStrings wrapped = previous;
    TLoggerHeader header = ReadRawHeaderLine(wrapped[0]).Header;
    header[44] = 0x0B; header[45] = 0xB8;  // start 3000 > stop 1000
    wrapped[0] = BinToHex(header.data(), 160);
    EXPECT_EQ(download.BackloadLogger(raw, wrapped, fake.Header), crMemoryReset);
}

// A previous text whose header line is not a whole header is refused before
// anything is read: its pointers would be guesses.
TEST_F(DownloadTest, BackloadRefusesABadPreviousHeaderLine) {
    SetPointers(160, 1000);
    TRawFileStrings previous;
    ASSERT_EQ(download.DownloadLogger(previous, fake.Header), crOK);
    SetPointers(160, 1500);
    const std::string good = previous[0];
    for (const std::string& line : {good + "0", good.substr(0, 200), good.substr(0, 10) + "x" + good.substr(11)}) {
        SCOPED_TRACE(line);
        previous[0] = line;
        TRawFileStrings raw{"stale"};
        BlockReads.clear();
        EXPECT_EQ(download.BackloadLogger(raw, previous, fake.Header), crUnknown);
        EXPECT_TRUE(raw.empty());
        EXPECT_TRUE(BlockReads.empty());
    }
}

TEST_F(DownloadTest, BackloadReadsOnThroughTheEndOfMemory) {
    SetPointers(2000, 4000);
    TRawFileStrings previous;
    ASSERT_EQ(download.DownloadLogger(previous, fake.Header), crOK);
    SetPointers(2000, 300);  // recorded on through MaxRAM and wrapped
    TRawFileStrings raw;
    ASSERT_EQ(download.BackloadLogger(raw, previous, fake.Header), crOK);
    TBytes expected = Memory(2000, 4096);
    const TBytes second = Memory(160, 300);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(DataOf(raw), expected);
}

TEST_F(DownloadTest, KV4ReaderSavesTheTextAndAsksBeforeRetrying) {
    const std::string file = (std::filesystem::path(::testing::TempDir()) / "kv4.raw").string();
    FailAt = 64;
    questions.Retry = [&](const std::string&) {
        FailAt = -1;  // the second attempt succeeds
        return true;
    };
    TRawFileStrings text{"HEADER"};
    ASSERT_EQ(download.DownloadKV4RAWFile(file, 0, 256, 4096, text, 0, 100).Code(), crOK);
    EXPECT_EQ(questions.Asked, std::vector<std::string>{"There was an trying to download the data logger."});
    EXPECT_TRUE(questions.Displayed.empty());
    ASSERT_EQ(text.size(), 1u + 4 + 2);
    EXPECT_EQ(DataOf(text), Memory(0, 256));
    EXPECT_EQ(ReadFileText(file), JoinLines(text) + "\r\n");
}

// A wrapped memory whose read fails after the start-of-recording check: the
// failure is reported once, without a retry question, and the text keeps the
// part that was read.
TEST_F(DownloadTest, KV4ReaderReportsAFailedWrappedRead) {
    for (int a = 2000; a < 2005; ++a) fake.Memory[a] |= 0x80;  // the start-of-recording stamp
    FailAt = 2064;
    TRawFileStrings text{"HEADER"};
    EXPECT_EQ(download.DownloadKV4RAWFile("", 2000, 1000, 4096, text, 0, 100).Code(), crTimedOut);
    EXPECT_EQ(questions.Displayed,
              std::vector<std::string>{"There was an trying to download the data logger."});
    EXPECT_TRUE(questions.Asked.empty());
    EXPECT_EQ(download.LastDownloadSize(), 64);
    EXPECT_EQ(DataOf(text), Memory(2000, 2064));
}

// A save the disk refuses: the result names the file and the system's reason, a
// good read becomes -1 (crUnknown) and a failed read keeps its own code; the text
// read stays in memory for the caller.
TEST_F(DownloadTest, KV4ReaderSaysWhichFileCouldNotBeWrittenAndWhy) {
    const std::string file = (std::filesystem::path(::testing::TempDir()) / "kv4-full.raw").string();
    const struct {
        int FailAt;
        int Code;
    } cases[] = {{-1, crUnknown}, {128, crTimedOut}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.FailAt);
        FailAt = c.FailAt;
        std::filesystem::remove(file);
        TRawFileStrings text{std::string(320, '0')};
        TFileSizeLimit limit(256);
        ASSERT_TRUE(limit.Set());
        const TResult r = download.DownloadKV4RAWFile(file, 0, 1024, 4096, text, 0, 100);
        EXPECT_EQ(r.Code(), c.Code);
        EXPECT_EQ(r.Message(), "Cannot write \"" + file + "\": File too large");
        EXPECT_GT(text.size(), 2u);
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

}  // namespace
