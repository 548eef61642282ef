// Configuration files loaded as the programming page's "Load Config" does.

#include <gtest/gtest.h>

#include "operations/ConfigurationFile.h"
#include "support/ScratchFolder.h"
#include "util/FileUtils.h"

namespace {

const std::string Data = std::string(ORVANE_TEST_DATA) + "/operations/";

TEST(ConfigurationFile, LoadsTheListIntoAZeroedHeader) {
    TDecodedLoggerHeader kb16, gv;
    std::string error;
    ASSERT_TRUE(LoadConfigurationFile(Data + "kb16-8-single-15min.dat", kb16, error)) << error;
    EXPECT_TRUE(kb16.IsKB16);
    EXPECT_TRUE(kb16.StopOnMemFull);
    EXPECT_FALSE(kb16.DoublePrecision);
    EXPECT_EQ(kb16.SampleRate, (TKB16TimeReading{0, 15, 0}));
    for (int c = 1; c <= 8; ++c) EXPECT_TRUE(kb16.AnalogActive[c]) << c;
    ASSERT_TRUE(LoadConfigurationFile(Data + "gv-8-single-15min.dat", gv, error)) << error;
    EXPECT_TRUE(gv.IsGVLogger);
}

TEST(ConfigurationFile, BadFilesLeaveTheHeaderAndSayWhy) {
    TScratchFolder scratch;
    std::string list = ReadFileText(Data + "kb16-8-single-15min.dat");
    std::string notNumber = list;
    notNumber.replace(0, 3, "1x9");
    const struct {
        const char* Name;
        std::string Content;
        std::string Error;
    } cases[] = {
        {"short.dat", "129\r\n0\r\n", "a configuration list has at least 48 lines, this one 2"},
        {"letters.dat", notNumber, "a line of the configuration list is not a number"},
        {"empty.dat", "", "a configuration list has at least 48 lines, this one 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = scratch.Write(c.Name, c.Content).string();
        TDecodedLoggerHeader h;
        h.UnitNumber = 42;
        std::string error;
        EXPECT_FALSE(LoadConfigurationFile(path, h, error));
        EXPECT_EQ(error, c.Error);
        EXPECT_EQ(h.UnitNumber, 42);
    }
    TDecodedLoggerHeader h;
    std::string error;
    EXPECT_FALSE(LoadConfigurationFile((scratch / "none.dat").string(), h, error));
    EXPECT_EQ(error, "File not found");
}

}  // namespace
