/*
 * Tests storing a sensor format in a logger's 512-byte notepad blocks and reading it back. The
 * one-block form holds channels 1-16 with at most eight distinct curves in single precision; the
 * three-block form holds doubles for channels 1-23 and just names and units for 24 and 25. Both
 * start with a marker byte and are protected by a checksum, and decoding reports 2 for a wrong
 * marker and 3 for a checksum failure. The helpers build formats that fit these limits, so the
 * round trips can compare exactly.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "logger/records/XorParity.h"
#include "sensors/SensorFormat.h"
#include "util/NumberText.h"

namespace {

TOrmSensor Curve(double c1, double c2, const std::string& unit) {
    TOrmSensor s;
    s.coef = {0, c1, c2, 0, 0, 0};
    s.EngUnit = unit;
    return s;
}

// Eight distinct curves over channels 1-16, values that singles hold exactly.
TOrmSensorFormat EightCurveFormat() {
    TOrmSensorFormat f;
    for (int c = 1; c <= 16; ++c) {
        // Channels eight apart get the same curve, such as 1 and 9 with k = 0.
        const int k = (c - 1) % 8;
        TOrmSensor s = Curve(1 + k, 0.25 * k, k % 2 ? "kPa" : "mm");
        // The offset differs on all 16 channels, yet the format still counts as eight curves,
        // because offsets are stored per channel and are not part of the curve comparison.
        s.coef[0] = -0.5 * c;
        s.Name = "Chan " + IntToStr(c);
        if (k == 3) {
            s.Logarithmic = true;
            s.Resistance = 10000;
            s.Excitation = 2.5;
        }
        if (k == 5) {
            s.Resistance = 9901;
            s.Excitation = 5.0;
        }
        if (k == 6) {
            s.BaseDimensionIndex = 2;
            s.BaseUnitIndex = 1;
            // The channels with k = 6 are 7 and 15, and both give 3 here, so the pair still
            // agrees.
            s.AssignedUnitIndex = static_cast<int>(c % 4);
        }
        f.Channel[c] = s;
    }
    f.Channel[17].Name = "outside";
    f.Strobe.Name = "Rain";
    f.Strobe.coef = {0.5, 0.25, 0, 0, 0, 0};
    f.Strobe.EngUnit = "mm";
    f.LoggerSerialNumber = "KB16-0042";
    f.CalibrationDate = "03/24";
    f.CalibrationExpires = true;
    f.MemoryBatteryExpiry = "11/27";
    f.MainBatteryExpiry = "01/26";
    f.MainBatteryExpires = true;
    // A blank date with its flag set checks that the flag survives without a year to go with it.
    f.AuxiliaryBatteryExpiry = "";
    f.AuxiliaryBatteryExpires = true;
    f.UTCTimeOffset = "-05:00";
    f.Latitude = 45.5;
    f.Longitude = -75.25;
    f.Elevation = 102;
    return f;
}

// The order of arguments matters: a is the format that was encoded and b the decoded one. Decoding
// fills the strobe's FileName from its name, so b's FileName is compared with a's Name.
void ExpectLoggerFields(const TOrmSensorFormat& a, const TOrmSensorFormat& b) {
    EXPECT_EQ(a.LoggerSerialNumber, b.LoggerSerialNumber);
    EXPECT_EQ(a.CalibrationDate, b.CalibrationDate);
    EXPECT_EQ(a.MemoryBatteryExpiry, b.MemoryBatteryExpiry);
    EXPECT_EQ(a.MainBatteryExpiry, b.MainBatteryExpiry);
    EXPECT_EQ(a.AuxiliaryBatteryExpiry, b.AuxiliaryBatteryExpiry);
    EXPECT_EQ(a.CalibrationExpires, b.CalibrationExpires);
    EXPECT_EQ(a.MemoryBatteryExpires, b.MemoryBatteryExpires);
    EXPECT_EQ(a.MainBatteryExpires, b.MainBatteryExpires);
    EXPECT_EQ(a.AuxiliaryBatteryExpires, b.AuxiliaryBatteryExpires);
    EXPECT_EQ(a.UTCTimeOffset, b.UTCTimeOffset);
    EXPECT_EQ(a.Latitude, b.Latitude);
    EXPECT_EQ(a.Longitude, b.Longitude);
    EXPECT_EQ(a.Elevation, b.Elevation);
    EXPECT_EQ(a.Strobe.Name, b.Strobe.Name);
    EXPECT_EQ(b.Strobe.FileName, a.Strobe.Name);
    EXPECT_EQ(a.Strobe.coef, b.Strobe.coef);
    // The unit text is compared when no library dimension is assigned, marked by 255. Otherwise
    // the unit is carried by its indexes.
    if (a.Strobe.BaseDimensionIndex == 255) EXPECT_EQ(a.Strobe.EngUnit, b.Strobe.EngUnit);
}

}  // namespace

TEST(NotepadBytes, BigEndianSinglesAndDoubles) {
    uint8_t b[8];
    SingleToBytesForNotepad(1.0, b);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{0x3F, 0x80, 0x00, 0x00}));
    EXPECT_EQ(BytesToSingleForNotepad(b), 1.0);
    SingleToBytesForNotepad(-2.5, b);
    // The sign bit and exponent 128 give C0, and the fraction .25 of 1.25 x 2 gives 20.
    EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{0xC0, 0x20, 0x00, 0x00}));
    SingleToBytesForNotepad(1e300, b);  // beyond single range
    EXPECT_TRUE(std::isinf(BytesToSingleForNotepad(b)));
    DoubleToBytesForNotepad(1.0, b);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 8), (std::vector<uint8_t>{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
    DoubleToBytesForNotepad(-123.456e-7, b);
    EXPECT_EQ(BytesToDoubleForNotepad(b), -123.456e-7);
}

TEST(NotepadOneBlock, RoundTripWithEightCurves) {
    const TOrmSensorFormat f = EightCurveFormat();
    TNotepadBlock block;
    ASSERT_EQ(f.EncodeToNotepad(block), 0);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[478], 107);  // -05:00
    // The last byte is the XOR of the 511 bytes before it, marker included.
    EXPECT_EQ(block[511], CalcXORParity(block.data(), 511));

    TOrmSensorFormat back;
    // One block covers channels 1-16, so decoding must leave a name already on channel 17 alone.
    back.Channel[17].Name = "not touched";
    ASSERT_EQ(back.DecodeFromNotepad(block), 0);
    for (int c = 1; c <= 16; ++c) {
        SCOPED_TRACE(c);
        const TOrmSensor& a = f.Channel[c];
        const TOrmSensor& b = back.Channel[c];
        EXPECT_EQ(b.Name, a.Name);
        EXPECT_EQ(b.FileName, a.Name);
        EXPECT_EQ(b.coef, a.coef);
        EXPECT_EQ(b.Logarithmic, a.Logarithmic);
        EXPECT_EQ(b.BaseDimensionIndex, a.BaseDimensionIndex);
        EXPECT_EQ(b.BaseUnitIndex, a.BaseUnitIndex);
        EXPECT_EQ(b.AssignedUnitIndex, a.AssignedUnitIndex);
        if (a.BaseDimensionIndex == 255) EXPECT_EQ(b.EngUnit, a.EngUnit);
        // Resistance 9901 / 10000 and excitation 2.5 / 5.0 travel; others read as 0 / 2.5.
        EXPECT_EQ(b.Resistance, a.Resistance == 0 ? 0 : a.Resistance);
        EXPECT_EQ(b.Excitation, a.Excitation == 5.0 ? 5.0 : 2.5);
    }
    EXPECT_EQ(back.Channel[17].Name, "not touched");
    ExpectLoggerFields(f, back);
}

TEST(NotepadOneBlock, SharedCurvesAndTheirOffsets) {
    TOrmSensorFormat f;
    for (int c = 1; c <= 16; ++c) {
        f.Channel[c] = Curve(2.5, 0.125, "m");
        f.Channel[c].coef[0] = c * 0.5;
        f.Channel[c].Name = "P" + IntToStr(c);
    }
    f.Channel[9].coef[5] = 7;  // C5 is not compared: shares curve 1, decodes with its C5
    TNotepadBlock block;
    ASSERT_EQ(f.EncodeToNotepad(block), 0);
    // Six bytes give 16 channels three bits each, enough to pick one of eight curves. With one
    // shared curve each channel picks number 0.
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(block[i], 0) << "the 48-bit field is all zero";
    // Unused curve slots repeat the sensor of channel n (n = number of curves = 1).
    for (int k = 1; k < 8; ++k)
        EXPECT_TRUE(std::equal(&block[7], &block[7 + 24], &block[7 + 24 * k])) << k;
    TOrmSensorFormat back;
    ASSERT_EQ(back.DecodeFromNotepad(block), 0);
    for (int c = 1; c <= 16; ++c) {
        // The offsets come back separately although the curve behind them is shared.
        EXPECT_EQ(back.Channel[c].coef[0], c * 0.5);
        EXPECT_EQ(back.Channel[c].coef[1], 2.5);
        EXPECT_EQ(back.Channel[c].coef[5], 0);
        EXPECT_EQ(back.Channel[c].EngUnit, "m");
    }
}

TEST(NotepadOneBlock, NineCurvesAreRefused) {
    TOrmSensorFormat f = EightCurveFormat();
    // Channels 8 and 16 shared a curve until now. The fourth-power coefficient is compared, unlike
    // C5, so this splits them.
    f.Channel[16].coef[4] = 1;  // a ninth curve
    TNotepadBlock block;
    // Zeroed first so the check for 0x20 proves that the encoder filled the block itself. Such a
    // block has no valid marker, so decoding it gives 2.
    block.fill(0);
    EXPECT_EQ(f.EncodeToNotepad(block), 2);
    for (uint8_t b : block) ASSERT_EQ(b, 0x20);
}

TEST(NotepadOneBlock, BlankDatesKeepTheirNeighbours) {
    TOrmSensorFormat f = EightCurveFormat();
    TNotepadBlock block;
    ASSERT_EQ(f.EncodeToNotepad(block), 0);
    // Two months share a byte, four bits apiece, here 3 and 11, giving 59. In the next byte 15
    // stands for a blank month.
    EXPECT_EQ(block[472], 3 * 16 + 11);  // calibration 03, memory battery 11
    EXPECT_EQ(block[473], 1 * 16 + 15);  // main battery 01, auxiliary blank
    // The year takes the low seven bits and the expiry flag the top one, so 24 with its flag is
    // 152. The memory battery's flag is off and its byte stays 27.
    EXPECT_EQ(block[474], 24 | 0x80);
    EXPECT_EQ(block[475], 27);
    EXPECT_EQ(block[477], 127 | 0x80);  // blank year with its flag
    EXPECT_EQ(block[440], 2);           // strobe without units: its unit characters
    EXPECT_EQ(block[459], 'm');

    // A date that is not a number cannot be stored.
    f.MainBatteryExpiry = "ab/cd";
    EXPECT_NE(f.EncodeToNotepad(block), 0);
}

TEST(NotepadOneBlock, WrongMarkerOrAnyFlippedByte) {
    const TOrmSensorFormat f = EightCurveFormat();
    TNotepadBlock good;
    ASSERT_EQ(f.EncodeToNotepad(good), 0);
    TOrmSensorFormat target;
    target.LoggerSerialNumber = "unchanged";
    TNotepadBlock blank;
    blank.fill(0x20);
    EXPECT_EQ(target.DecodeFromNotepad(blank), 2);
    // Byte 0 is left out because the marker is checked before the checksum and would give 2. Byte
    // 511 is included: damage to the checksum itself also counts as a mismatch.
    for (int i = 1; i < 512; ++i) {
        TNotepadBlock bad = good;
        bad[i] ^= 0x10;
        ASSERT_EQ(target.DecodeFromNotepad(bad), 3) << "byte " << i;
    }
    TNotepadBlock marker = good;
    marker[0] = 2;
    EXPECT_EQ(target.DecodeFromNotepad(marker), 2);
    // None of the failed decodes above may have changed the target, so the fields are filled in
    // after the checks pass.
    EXPECT_EQ(target.LoggerSerialNumber, "unchanged");
    // The marker is good here, so the length alone causes the refusal.
    EXPECT_EQ(target.DecodeFromNotepad(good.data(), 100), 2);  // a short stored block
}

namespace {

TOrmSensorFormat FullFormat() {
    TOrmSensorFormat f = EightCurveFormat();
    for (int c = 1; c <= 25; ++c) {
        TOrmSensor& s = f.Channel[c];
        s.Name = "Ch" + IntToStr(c) + " name";
        // Values such as c/3 and 1/7 are not exact in single precision, so they compare equal
        // after a round trip only if doubles were stored.
        s.coef = {1.0 / 3 * c, -0.1 * c, 1e-7, 3.14159265358979, -2e10, 1.0 / 7};
        s.EngUnit = c % 2 ? "kPa" : "C";
        // Clears the unit indexes that channels 7 and 15 had from the eight-curve format, before
        // every third channel gets its own.
        s.BaseDimensionIndex = s.BaseUnitIndex = s.AssignedUnitIndex = 255;
        if (c % 3 == 0) {
            s.BaseDimensionIndex = 0;
            s.BaseUnitIndex = 0;
            s.AssignedUnitIndex = 1;
        }
        s.Logarithmic = c % 4 == 0;
        s.Resistance = c % 4 == 0 ? 10000 : 9901;
        s.Excitation = c % 5 == 0 ? 5.0 : 2.5;
    }
    f.Strobe.BaseDimensionIndex = 10;
    f.Strobe.BaseUnitIndex = 0;
    f.Strobe.AssignedUnitIndex = 255;
    return f;
}

}  // namespace

TEST(NotepadThreeBlocks, RoundTripWithDoubles) {
    const TOrmSensorFormat f = FullFormat();
    TNotepadBlock b1, b2, b3;
    TStringList strings;
    ASSERT_EQ(f.EncodeTo3Notepads(b1, b2, b3, strings), 0);
    EXPECT_EQ(b1[0], 2);
    EXPECT_EQ(b3[0], 2);
    ASSERT_EQ(strings.size(), 23u);
    // The strings are hex dumps, one for each of the 23 fully stored channels, with three
    // characters per byte: two digits and a space. So 63 bytes make 189 characters.
    EXPECT_EQ(strings[0].size(), 63u * 3);
    EXPECT_EQ(strings[0].substr(0, 9), "00 3F D5 ");  // kind 0, then 1/3 as a double

    TOrmSensorFormat back;
    ASSERT_EQ(back.DecodeFrom3Notepads(b1, b2, b3), 0);
    for (int c = 1; c <= 23; ++c) {
        SCOPED_TRACE(c);
        const TOrmSensor& a = f.Channel[c];
        const TOrmSensor& b = back.Channel[c];
        EXPECT_EQ(b.Name, a.Name);
        EXPECT_EQ(b.coef, a.coef);  // doubles travel exactly
        EXPECT_EQ(b.Logarithmic, a.Logarithmic);
        EXPECT_EQ(b.Resistance, a.Resistance);
        EXPECT_EQ(b.Excitation, a.Excitation);
        EXPECT_EQ(b.BaseDimensionIndex, a.BaseDimensionIndex);
        EXPECT_EQ(b.AssignedUnitIndex, a.AssignedUnitIndex);
        if (a.BaseDimensionIndex == 255) EXPECT_EQ(b.EngUnit, a.EngUnit);
        // Range and order come back the same on these channels, whichever excitation the channel
        // uses.
        EXPECT_EQ(b.Range, "2.5V");
        EXPECT_EQ(b.order, 5);
    }
    for (int c = 24; c <= 25; ++c) {
        EXPECT_EQ(back.Channel[c].Name, f.Channel[c].Name);
        EXPECT_EQ(back.Channel[c].AssignedUnitIndex, f.Channel[c].AssignedUnitIndex);
        // No coefficients are stored for these two channels, so they decode as zeros although the
        // source had values.
        EXPECT_EQ(back.Channel[c].coef, (std::array<double, 6>{}));
    }
    ExpectLoggerFields(f, back);
    EXPECT_EQ(back.Strobe.BaseDimensionIndex, 10);
}

TEST(NotepadThreeBlocks, MarkersAndChecksums) {
    const TOrmSensorFormat f = FullFormat();
    TNotepadBlock b[3];
    TStringList strings;
    ASSERT_EQ(f.EncodeTo3Notepads(b[0], b[1], b[2], strings), 0);
    TOrmSensorFormat target;
    target.LoggerSerialNumber = "unchanged";
    for (int n = 0; n < 3; ++n) {
        for (int i = 1; i < 512; ++i) {
            // Fresh copies for each flip, since a second flip of the same bit position would
            // cancel the first in an XOR checksum.
            TNotepadBlock copy[3] = {b[0], b[1], b[2]};
            copy[n][i] ^= 0x01;
            ASSERT_EQ(target.DecodeFrom3Notepads(copy[0], copy[1], copy[2]), 3) << n << ":" << i;
        }
        TNotepadBlock copy[3] = {b[0], b[1], b[2]};
        // This is the one-block marker. A single block carrying it is enough to refuse the set of
        // three.
        copy[n][0] = 1;
        EXPECT_EQ(target.DecodeFrom3Notepads(copy[0], copy[1], copy[2]), 2);
    }
    TNotepadBlock blank;
    blank.fill(0x20);
    EXPECT_EQ(target.DecodeFrom3Notepads(blank, blank, blank), 2);
    EXPECT_EQ(target.LoggerSerialNumber, "unchanged");
}
