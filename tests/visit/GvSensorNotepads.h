#pragma once
// Sensor information as a GV logger keeps it: the GV default format, with a name
// of our own ("PIERTEMP") on channel 3, encoded into notepads 1-3.

#include <gtest/gtest.h>

#include <string>

#include "sensors/SensorFormat.h"
#include "util/HexUtils.h"

struct TGvSensorNotepads {
    TNotepadBlock Blocks[3]{};

    TGvSensorNotepads() {
        TOrmSensorFormat sensors;
        EXPECT_TRUE(sensors.LoadSensorFmtFile(std::string(ORVANE_SOURCE_DIR) + "/data/Samples/defaultGV.sff", ""));
        sensors.Channel[3].Name = "PIERTEMP";
        TStringList sensorStrings;
        EXPECT_EQ(sensors.EncodeTo3Notepads(Blocks[0], Blocks[1], Blocks[2], sensorStrings), npOK);
    }

    // The simulator's notepad text: notepad 0 (`pad0`) and then these three.
    std::string BehindNotepad0(const TBytes& pad0) const {
        std::string hex = BinToHex(pad0.data(), pad0.size());
        for (const TNotepadBlock& block : Blocks) hex += BinToHex(block.data(), block.size());
        return hex;
    }
};
