// The sensor blocks of a GV logger read from the simulator: the three notepads
// behind one sector selection, the same bytes as reading each notepad on its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GvSensorNotepads.h"
#include "logger/records/LoggerHeader.h"
#include "sensors/SensorFormat.h"
#include "support/RecordingObservers.h"
#include "support/SimLink.h"
#include "tools/vestrel-sim/sim/SimServerThread.h"
#include "util/HexUtils.h"
#include "visit/SensorNotepadTransfer.h"

namespace {

TSimServerOptions OnPty() {
    TSimServerOptions o;
    o.Pty = true;
    return o;
}

// The search resumes one character past each hit, so overlapping matches count too: "AA" occurs
// twice in "AAA".
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(SensorBlocksRead, ThreeNotepadsBehindOneSectorSelection) {
    const TGvSensorNotepads sensors;
    // Stops here if building the sensor blocks already reported a failure, since the simulator
    // would then serve bad data.
    ASSERT_FALSE(HasFailure());
    TSimScenario scenario;
    scenario.Model = TSimModel::GV;
    scenario.Notepad = sensors.BehindNotepad0(TBytes(512, 0x20));
    TSimServerThread sim(scenario, OnPty());
    TSimLink link(sim, slPty, lgGen2, 115200);
    TLoggerHWInterface& logger = link.Logger;
    logger.Framing().PacketSize = 512;
    TRecordingLinkObserver line;
    logger.Framing().SetObserver(&line);
    logger.Framing().LogDiagnostics = true;

    TLoggerHeader header{};
    ASSERT_EQ(logger.OrmReadLoggerHeader(header), crOK);
    ASSERT_TRUE(SensorsUseThreeBlocks(header));
    // Drops the traffic of the header read, so the counts below cover the block read alone. They
    // are also taken before the loop, whose own notepad reads add to the same log.
    line.TalkLog.clear();

    std::vector<TNotepadBlock> blocks;
    ASSERT_EQ(ReadSensorBlocks(logger, header, blocks), crOK);
    EXPECT_EQ(Count(line.TalkLog, "COMOutput=C9"), 1u) << line.TalkLog;
    EXPECT_EQ(Count(line.TalkLog, "COMOutput=C4"), 3u);

    ASSERT_EQ(blocks.size(), 3u);
    // Notepads count from 1 here and blocks from 0, so notepad 1 is held against blocks[0].
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        TLoggerNotepad pad;
        ASSERT_EQ(logger.ReadNotepad(n, pad, header), crOK);
        EXPECT_TRUE(std::equal(blocks[n - 1].begin(), blocks[n - 1].end(), pad.begin()));
    }
    // The loop only compares two reads from the same logger; this checks one block against the
    // bytes the simulator was given.
    EXPECT_TRUE(std::equal(sensors.Blocks[1].begin(), sensors.Blocks[1].end(), blocks[1].begin()));
    TOrmSensorFormat format;
    ASSERT_EQ(DecodeSensorBlocks(format, blocks), npOK);
    EXPECT_EQ(format.Channel[3].Name, "PIERTEMP");
    // The observer is declared after the link and so destroyed before it; detaching leaves no
    // dangling pointer in the framing.
    logger.Framing().SetObserver(nullptr);
}

}  // namespace
