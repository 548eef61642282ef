// Configuration files loaded as the programming page's "Load Config" does.

#include <gtest/gtest.h>

#include "logger/records/ConfigurationList.h"
#include "operations/ConfigurationFile.h"
#include "operations/LoggerProgramming.h"
#include "support/ScratchFolder.h"
#include "util/FileUtils.h"

namespace {

// Follows a configuration list from disk into a decoded header and, for the power bits, on through
// the setup page and back into a list. Sample lists come from this folder, while broken variants
// are written to a scratch folder. A load returns false when it refuses a list and puts the reason
// in the error string.
const std::string Data = std::string(ORVANE_TEST_DATA) + "/operations/";

TEST(ConfigurationFile, LoadsTheListIntoAZeroedHeader) {
    TDecodedLoggerHeader kb16, gv;
    std::string error;
    ASSERT_TRUE(LoadConfigurationFile(Data + "kb16-8-single-15min.dat", kb16, error)) << error;
    EXPECT_TRUE(kb16.IsKB16);
    EXPECT_TRUE(kb16.StopOnMemFull);
    EXPECT_FALSE(kb16.DoublePrecision);
    // The middle field holds the 15 minutes of the sample's name.
    EXPECT_EQ(kb16.SampleRate, (TKB16TimeReading{0, 15, 0}));
    for (int c = 1; c <= 8; ++c) EXPECT_TRUE(kb16.AnalogActive[c]) << c;
    ASSERT_TRUE(LoadConfigurationFile(Data + "gv-8-single-15min.dat", gv, error)) << error;
    EXPECT_TRUE(gv.IsGVLogger);
}

TEST(ConfigurationFile, BadFilesLeaveTheHeaderAndSayWhy) {
    TScratchFolder scratch;
    std::string list = ReadFileText(Data + "kb16-8-single-15min.dat");
    std::string notNumber = list;
    // Three characters replace three, so the list stays long enough to pass the line count and
    // fails on the letter instead.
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
        // A marker set before the load: a refused list that had already zeroed or partly filled
        // the header would lose the 42.
        h.UnitNumber = 42;
        std::string error;
        EXPECT_FALSE(LoadConfigurationFile(path, h, error));
        EXPECT_EQ(error, c.Error);
        EXPECT_EQ(h.UnitNumber, 42);
    }
    // Kept out of the table because the loop writes a file for each case, and here the file must
    // not exist.
    TDecodedLoggerHeader h;
    std::string error;
    EXPECT_FALSE(LoadConfigurationFile((scratch / "none.dat").string(), h, error));
    EXPECT_EQ(error, "File not found");
}

// Line 1 of a list carries the power switcher (bit 2) and voltage booster (bit
// 3) as "disabled" bits: a file loaded onto the page and saved again keeps them.
TEST(ConfigurationFile, PowerSwitcherAndBoosterSurviveLoadAndSave) {
    const struct {
        const char* File;
        bool Switcher, Booster;
        const char* Line1;
    } cases[] = {
        {"kb16-8-single-15min.dat", true, true, "0"},
        {"kb16-switcher-off.dat", false, true, "4"},
        {"kb16-power-off.dat", false, false, "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        TDecodedLoggerHeader h;
        std::string error;
        ASSERT_TRUE(LoadConfigurationFile(Data + c.File, h, error)) << error;
        TSetupPage page = NewLoggerConfiguration();
        TStatusMessages messages;
        LoadHeaderToSetupPage(h, page, messages);
        EXPECT_EQ(page.PowerSwitcherEnabled, c.Switcher);
        EXPECT_EQ(page.VoltageBoosterEnabled, c.Booster);
        const TDatStrList saved = ConfigurationListOf(page, messages);
        // Stops the test here if the list is too short, since the next line indexes entry 1.
        ASSERT_GT(saved.size(), 1u);
        // Entries count from 0. A set bit means disabled: switcher off alone gives 4, both off
        // give 4 + 8 = 12, both on give 0.
        EXPECT_EQ(saved[1], c.Line1);
    }
}

}  // namespace
