/*
 * Tests group calibration, where many channels sit at one reference value and each calibrated
 * channel's offset is moved to meet it. Readings are stored over a fixed number of rounds that
 * alternate between banks of channels, then averaged and applied, and a sensor file is written per
 * calibrated channel. The page flag must be the same while collecting and applying, because it
 * decides which channels take part. The last test checks where those files land for awkward group
 * names.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "sensors/GroupCalibration.h"
#include "util/IniFile.h"
#include "util/NumberText.h"

using namespace sensors_test;

namespace {

// Runs the 20 rounds with channel c reading 10 + c/10 + a small wobble.
void Collect(TOrmSensorFormat& f, bool firstPage) {
    ClearGroupCalibrationReadings(f);
    for (int round = 1; round <= GroupCalibrationRounds; ++round) {
        // The sign follows a four-round pattern because a bank is read every second round.
        // Alternating by single rounds would give a bank the same sign throughout; this way its
        // ten readings hold five of +0.01 and five of -0.01, and average to 10 + c/10.
        for (int c = 1; c <= FormatChannels; ++c)
            f.Channel[c].SetValueCurrentReading = 10 + c / 10.0 + (round % 4 < 2 ? 0.01 : -0.01);
        StoreGroupCalibrationRound(f, round, firstPage);
    }
}

}  // namespace

TEST(GroupCalibration, RoundsTakeAlternateBanks) {
    EXPECT_TRUE(GroupCalibrationRoundTakes(1, 9, true));
    EXPECT_TRUE(GroupCalibrationRoundTakes(1, 25, true));
    EXPECT_FALSE(GroupCalibrationRoundTakes(1, 25, false));
    EXPECT_FALSE(GroupCalibrationRoundTakes(1, 1, true));
    EXPECT_TRUE(GroupCalibrationRoundTakes(2, 8, false));
    EXPECT_FALSE(GroupCalibrationRoundTakes(2, 9, false));
    TOrmSensorFormat f;
    Collect(f, true);
    // One channel from each group of eight, plus channel 25. Twenty rounds over alternate banks
    // leave ten readings per channel, so slots 0 to 9 are filled and slot 10 is not.
    for (int c : {1, 9, 17, 25}) {
        for (int i = 0; i < 10; ++i) EXPECT_TRUE(f.Channel[c].SetValuePointsForAverageFilled[i]) << c << " " << i;
        EXPECT_FALSE(f.Channel[c].SetValuePointsForAverageFilled[10]);
    }
}

TEST(GroupCalibration, OffsetsMoveToTheReference) {
    const auto project = ScratchDir();
    TOrmSensorFormat f;
    for (int c = 1; c <= FormatChannels; ++c) f.Channel[c].coef = {0.5, 2, 0, 0, 0, 0};
    // A name containing "NotGraphed" takes the channel out of the calibration, so it keeps its
    // offset.
    f.Channel[5].Name = "Spare NotGraphed";
    Collect(f, true);
    TGroupCalibrationInfo info;
    info.GroupName = "Bath";
    info.Reference = 20;
    info.CertificateNumber = "CERT7";
    info.CalBy = "Lab";
    TGroupCalibrationResult r = ApplyGroupCalibration(f, info, project);
    EXPECT_TRUE(r.Errors.empty());
    EXPECT_EQ(r.Channels.size(), 23u);  // 1-24 without the NotGraphed one
    const TOrmSensor& s = f.Channel[12];
    EXPECT_EQ(s.Name, "BathCh12");
    // The average replaces the last raw reading, which was 11.21 in round 20. The offset then
    // becomes 0.5 + (20 - 11.2) = 9.3.
    EXPECT_NEAR(s.SetValueCurrentReading, 11.2, 1e-12);
    EXPECT_NEAR(s.coef[0], 0.5 + (20 - 11.2), 1e-12);
    EXPECT_EQ(s.SetValueOldCoef[0], 0.5);
    EXPECT_TRUE(s.SensorAdjusted);
    EXPECT_EQ(s.CalNumber, "CERT7-BathCh12");
    EXPECT_EQ(f.Channel[3].Name, "BathCh03");
    EXPECT_EQ(f.Channel[5].coef[0], 0.5);
    EXPECT_EQ(f.Channel[25].coef[0], 0.5);  // the first page stops at 24

    TOrmSensor saved;
    ASSERT_TRUE(saved.OpenFile((project / "SEN" / "BathCh12.sen").string()));
    // Compared exactly, so the file must hold the offset without rounding.
    EXPECT_EQ(saved.coef[0], s.coef[0]);
    EXPECT_TRUE(saved.SensorAdjusted);
    EXPECT_EQ(saved.SetValuePointsForAverageFilled[9], true);
    EXPECT_EQ(saved.CalBy, "Lab");

    // Second page: channels 17-25 collect nothing and are left alone.
    TOrmSensorFormat g;
    Collect(g, false);
    info.FirstPage = false;
    r = ApplyGroupCalibration(g, info, project);
    EXPECT_EQ(r.Channels.size(), 16u);
    EXPECT_EQ(g.Channel[20].coef[0], 0);
    EXPECT_EQ(g.Channel[20].Name, "");
}

// The group name is typed by the user; the sensor files it names stay in the
// project's "SEN" folder whatever it holds.
TEST(GroupCalibration, HostileGroupNamesWriteInsideTheSensorFolder) {
    // Leading dots, slashes, backslashes and control characters become underscores, while dots
    // further in are kept. The long name is cut to 251 characters, which makes 255 with ".sen".
    const std::pair<std::string, std::string> cases[] = {
        {"../../Out", "___.._OutCh01.sen"},
        {"/abs/", "_abs_Ch01.sen"},
        {"a\\b\nc", "a_b_cCh01.sen"},
        {std::string(300, 'G'), std::string(251, 'G') + ".sen"},
    };
    for (const auto& [group, file] : cases) {
        SCOPED_TRACE(group.substr(0, 20));
        const auto project = ScratchDir();
        TOrmSensorFormat f;
        Collect(f, true);
        TGroupCalibrationInfo info;
        info.GroupName = group;
        // The project is one level below the scratch folder, so a file climbing two levels out of
        // "SEN" would still be found by the scan below.
        const TGroupCalibrationResult r = ApplyGroupCalibration(f, info, project / "P");
        EXPECT_TRUE(r.Errors.empty()) << testing::PrintToString(r.Errors);
        ASSERT_FALSE(r.SensorFiles.empty());
        EXPECT_EQ(r.SensorFiles[0], (project / "P" / "SEN" / file).string());
        for (const auto& entry : std::filesystem::recursive_directory_iterator(project))
            if (entry.is_regular_file())
                EXPECT_EQ(entry.path().parent_path(), project / "P" / "SEN") << entry.path();
    }
}
