// The sample sensors and formats shipped in data/Samples are made here, with the
// program's own curve fit. Run with ORVANE_WRITE_SAMPLES=1 to write them; a
// normal run checks that the shipped files are what this code makes.

#include <cmath>
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "sensors/CurveFit.h"
#include "sensors/SensorFormat.h"
#include "sensors/SensorsUnit.h"
#include "util/NumberText.h"

using namespace sensors_test;

namespace {

// Slots of the shipped unit library.
constexpr int dimTemperature = 0, dimPressure = 2, dimVoltage = 3, dimCounts = 10;
constexpr int unitCelsius = 0, unitKPa = 1, unitPsi = 5, unitMH2O = 7, unitVolt = 0, unitCount = 0;

struct TSample {
    std::string FileName;
    std::function<TOrmSensor()> Make;
};

TOrmSensor VoltageSensor(const std::string& name, const std::string& range, double fullScale) {
    TOrmSensor s;
    s.Name = name;
    s.Desc = "Value is the input voltage";
    s.Range = range;
    s.EngUnit = "V";
    s.BaseDimensionIndex = dimVoltage;
    s.BaseUnitIndex = unitVolt;
    s.order = 1;
    for (int i = 0; i <= 4; ++i) s.AddPoint(i, fullScale * i / 4, fullScale * i / 4);
    // The manufacturer's zero and span give the exact line.
    s.VoltsZero = s.UnitsZero = 0;
    s.VoltsSpan = s.UnitsSpan = fullScale;
    ZeroSpanCoefficients(s.VoltsZero, s.VoltsSpan, s.UnitsZero, s.UnitsSpan, s.coef[0], s.coef[1]);
    return s;
}

// 10 kOhm NTC thermistor under a 10 kOhm fixed resistor at 2.5 V excitation,
// temperatures from its Steinhart-Hart coefficients, fitted as a cubic in ln(R).
TOrmSensor Thermistor() {
    const double A = 1.129148e-3, B = 2.34125e-4, C = 8.76741e-8;
    TOrmSensor s;
    s.Name = "Thermistor 10k";
    s.Desc = "10 kOhm NTC thermistor, 10 kOhm divider at 2.5 V";
    s.Range = "2.5V";
    s.EngUnit = "\xB0" "C";  // Latin-1 degree sign
    s.BaseDimensionIndex = dimTemperature;
    s.BaseUnitIndex = unitCelsius;
    s.Logarithmic = true;
    s.Resistance = 10000;
    s.Excitation = 2.5;
    s.order = 3;
    int i = 0;
    for (double t = -40; t <= 60; t += 10) {
        // Resistance at temperature t: solve the Steinhart-Hart cubic by Newton steps.
        double lnR = std::log(10000.0);
        for (int k = 0; k < 50; ++k) {
            const double f = A + B * lnR + C * lnR * lnR * lnR - 1.0 / (t + 273.15);
            lnR -= f / (B + 3 * C * lnR * lnR);
        }
        const double r = std::exp(lnR);
        s.AddPoint(i++, t, RoundTo(2.5 * 10000 / (10000 + r), 6));
    }
    s.FitCurve();
    return s;
}

// Vibrating-wire piezometer through an interface giving 0 ... 2.5 V for
// 0 ... 350 kPa; six calibration points as read on a dead-weight tester; shown in
// metres of water.
TOrmSensor VibratingWirePiezometer() {
    TOrmSensor s;
    s.Name = "VW piezometer";
    s.Desc = "Vibrating-wire piezometer, 0-350 kPa on 0-2.5 V";
    s.Range = "2.5V";
    s.EngUnit = "kPa";
    s.BaseDimensionIndex = dimPressure;
    s.BaseUnitIndex = unitKPa;
    s.AssignedUnitIndex = unitMH2O;
    s.order = 1;
    const double volts[] = {0.0012, 0.5013, 0.9991, 1.5006, 2.0011, 2.4987};
    for (int i = 0; i < 6; ++i) s.AddPoint(i, 70.0 * i, volts[i]);
    s.FitCurve();
    return s;
}

// 4-20 mA pressure transducer, 0 ... 100 psi, across a 100 Ohm shunt
// (0.4 ... 2.0 V).
TOrmSensor CurrentLoopTransducer() {
    TOrmSensor s;
    s.Name = "Pressure 4-20mA";
    s.Desc = "4-20 mA transducer 0-100 psi on a 100 Ohm shunt";
    s.Range = "2.5V";
    s.EngUnit = "psi";
    s.BaseDimensionIndex = dimPressure;
    s.BaseUnitIndex = unitPsi;
    s.order = 1;
    const double volts[] = {0.4003, 0.7998, 1.2004, 1.6001, 1.9996};
    for (int i = 0; i < 5; ++i) s.AddPoint(i, 25.0 * i, volts[i]);
    s.FitCurve();
    return s;
}

const TSample SampleSensors[] = {
    {"VOLTAGE.sen", [] { return VoltageSensor("Voltage", "5.0V", 5.0); }},
    {"2.5VOLT.sen", [] { return VoltageSensor("2.5 Volt", "2.5V", 2.5); }},
    {"THERM10K.sen", Thermistor},
    {"VWPIEZO.sen", VibratingWirePiezometer},
    {"PT4-20MA.sen", CurrentLoopTransducer},
};

TOrmSensorFormat DefaultFormat(const std::string& groupName) {
    TOrmSensorFormat f;
    f.SensorGroupName = groupName;
    for (int n = 1; n <= FormatChannels; ++n) {
        TOrmSensor s = VoltageSensor("Channel " + IntToStr(n), "2.5V", 2.5);
        s.Channel = n;
        s.FileName = "2.5VOLT";
        f.Channel[n] = s;
    }
    TOrmSensor& strobe = f.Strobe;
    strobe.Name = "Counts";
    strobe.FileName = "Counts";
    strobe.SensorType = 3;
    strobe.EngUnit = "Counts";
    strobe.BaseDimensionIndex = dimCounts;
    strobe.BaseUnitIndex = unitCount;
    strobe.coef = {0, 1, 0, 0, 0, 0};
    return f;
}

const std::pair<const char*, const char*> SampleFormats[] = {
    {"default8Ch.sff", "Default 8 channel"},
    {"default16Ch.sff", "Default 16 channel"},
    {"defaultGV.sff", "Default GV"},
    {"defaultGZ.sff", "Default GZ"},
};

bool WriteSamples() { return std::getenv("ORVANE_WRITE_SAMPLES") != nullptr; }

}  // namespace

TEST(SampleFiles, SensorsAreOurFits) {
    const auto dir = ShippedDir() / "Samples";
    const TUnits& units = ShippedUnits();
    for (const TSample& sample : SampleSensors) {
        SCOPED_TRACE(sample.FileName);
        TOrmSensor made = sample.Make();
        if (WriteSamples()) ASSERT_TRUE(made.SaveFile((dir / sample.FileName).string()));
        TOrmSensor shipped;
        ASSERT_TRUE(shipped.OpenFile((dir / sample.FileName).string()));
        EXPECT_EQ(shipped.Name, made.Name);
        for (int i = 0; i <= 5; ++i)
            EXPECT_NEAR(shipped.coef[i], made.coef[i], 1e-9 * std::max(1.0, std::fabs(made.coef[i]))) << i;
        // The shipped curve passes near its own calibration points (in the base unit).
        TOrmSensor base = shipped;
        base.AssignedUnitIndex = 255;
        ASSERT_GT(shipped.PointCount(), shipped.order);
        double fullScale = 0;
        for (int i = 0; i < shipped.PointCount(); ++i) fullScale = std::max(fullScale, std::fabs(shipped.s[i]));
        for (int i = 0; i < shipped.PointCount(); ++i) {
            // 0.05 C for the thermistor, 0.2 % of full scale for the others.
            const double tolerance = shipped.Logarithmic ? 0.05 : 0.002 * fullScale;
            EXPECT_NEAR(base.Value(units, shipped.x[i]), shipped.s[i], tolerance) << "point " << i;
        }
    }
    // Spot values a user would check.
    TOrmSensor therm, piezo, loop, volts;
    ASSERT_TRUE(therm.OpenFile((dir / "THERM10K.sen").string()));
    EXPECT_NEAR(therm.Value(units, 1.25), 25.0, 0.05);
    EXPECT_EQ(therm.UnitAbbreviation(units), "\xB0" "C");
    ASSERT_TRUE(piezo.OpenFile((dir / "VWPIEZO.sen").string()));
    EXPECT_NEAR(piezo.Value(units, 2.5), 350 / 9.80665, 0.05);  // 350 kPa in metres of water
    EXPECT_EQ(piezo.UnitAbbreviation(units), "mH2O");
    ASSERT_TRUE(loop.OpenFile((dir / "PT4-20MA.sen").string()));
    EXPECT_NEAR(loop.Value(units, 1.2), 50, 0.1);
    ASSERT_TRUE(volts.OpenFile((dir / "VOLTAGE.sen").string()));
    EXPECT_NEAR(volts.Value(units, 3.3), 3.3, 1e-12);
}

TEST(SampleFiles, DefaultFormats) {
    const auto dir = ShippedDir() / "Samples";
    const TUnits& units = ShippedUnits();
    for (const auto& [file, group] : SampleFormats) {
        SCOPED_TRACE(file);
        TOrmSensorFormat made = DefaultFormat(group);
        if (WriteSamples()) ASSERT_TRUE(made.SaveSensorFmtFile((dir / file).string()));
        TOrmSensorFormat shipped;
        std::string error;
        ASSERT_TRUE(shipped.LoadSensorFmtFile((dir / file).string(), "", &error)) << error;
        EXPECT_EQ(shipped.SensorGroupName, group);
        for (int n = 1; n <= FormatChannels; ++n) {
            EXPECT_EQ(shipped.Channel[n].Name, "Channel " + IntToStr(n));
            EXPECT_NEAR(shipped.Channel[n].Value(units, 1.7), 1.7, 1e-12);
        }
        EXPECT_EQ(shipped.Strobe.SensorType, 3);
        EXPECT_EQ(shipped.Strobe.UnitAbbreviation(units), "Counts");
        EXPECT_EQ(shipped.Strobe.Value(units, 42), 42);
    }
}
