/*
 * Checks a single sensor: turning volts into a value, naming its units, holding its calibration
 * points, and storing it in ini text or a ".sen" file. TemperatureLibrary supplies a small unit
 * table for the calculations, and FullSensor supplies a sensor with its stored fields filled in.
 * The storage tests write that sensor, read it into another object and compare the two with
 * ExpectSameStored, or load a broken file and check that nothing changed. OpenFile reports a bad
 * number through its return value and error text, while LoadFromIni throws, and the tests cover
 * both.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "sensors/SensorsUnit.h"
#include "util/ConvertError.h"
#include "util/FileUtils.h"
#include "util/IniFile.h"

using namespace sensors_test;

namespace {

// A library with one dimension: unit 0 base (0, 1), unit 1 (32, 1.8), unit 2
// assigned but with a factor of 3; slot 5 left unassigned.
TUnits TemperatureLibrary() {
    TUnits units;
    // The tests below address this dimension by its index, 4, so moving it means changing their
    // cases as well.
    TDimension& d = units.Dimensions[4];
    d.Name = "Temperature";
    d.IsAssigned = true;
    // C0 and C1 lead from the base value to the unit: shown = C0 + C1 * value. 100 Celsius gives
    // 32 + 1.8 * 100 = 212 Fahrenheit.
    const struct { const char* name; const char* abbr; double c0, c1; } defs[] = {
        {"Celsius", "C", 0, 1}, {"Fahrenheit", "F", 32, 1.8}, {"Triple", "T", 0, 3}};
    for (int u = 0; u < 3; ++u) {
        d.Units[u].Name = defs[u].name;
        d.Units[u].Abbreviation = defs[u].abbr;
        d.Units[u].C0 = defs[u].c0;
        d.Units[u].C1 = defs[u].c1;
        d.Units[u].IsAssigned = true;
    }
    return units;
}

}  // namespace

// 255 in an index field means that nothing is chosen. Code that uses these indices has to treat it
// as "none" and not as a table position.
TEST(Sensor, NewSensorDefaults) {
    TOrmSensor s;
    EXPECT_EQ(s.SensorType, 1);
    EXPECT_EQ(s.BaseDimensionIndex, 255);
    EXPECT_EQ(s.BaseUnitIndex, 255);
    EXPECT_EQ(s.AssignedUnitIndex, 255);
    EXPECT_FALSE(s.SensorInverted || s.SensorAdjusted);
    EXPECT_EQ(s.PointCount(), 0);
    EXPECT_DOUBLE_EQ(s.SingularityThresholdFactor, 1e-16);
}

// Value works in three stages: an optional logarithmic transform of the volts, the polynomial, and
// then the unit conversion. The cases switch the stages on one by one, and the text in "what"
// names the failing case.
TEST(Sensor, ValueTransformPolynomialAndUnits) {
    const TUnits units = TemperatureLibrary();
    struct Case {
        const char* what;
        std::array<double, 6> coef;
        bool logarithmic;
        int dimension, base, assigned;
        double volts, expected;
    };
    // At half the excitation, 1.25 of 2.5 volts, the two parts of the divider are equal, so the
    // computed resistance equals Resistance and its logarithm is ln(10000), about 9.21.
    const double lnTenK = std::log(10000.0);
    // The fifth-order case works out to 1 - 4 + 12 - 32 + 80 - 192 = -135. For unit conversion the
    // base unit is undone first and the assigned unit applied second: 212 with base Fahrenheit
    // becomes (212 - 32) / 1.8 = 100 Celsius. The conversion is skipped when the two indices are
    // equal or when the dimension or the assigned unit is 255.
    const Case cases[] = {
        {"linear, no units", {1, 2, 0, 0, 0, 0}, false, 255, 255, 255, 0.5, 2},
        {"fifth order, Horner", {1, -2, 3, -4, 5, -6}, false, 255, 255, 255, 2,
         1 - 2 * 2 + 3 * 4 - 4 * 8 + 5 * 16 - 6 * 32},
        {"logarithmic at half excitation is ln(R)", {0, 1, 0, 0, 0, 0}, true, 255, 255, 255, 1.25, lnTenK},
        {"logarithmic with a polynomial", {1, 0, 2, 0, 0, 0}, true, 255, 255, 255, 1.25,
         1 + 2 * lnTenK * lnTenK},
        {"base C, shown in F", {100, 0, 0, 0, 0, 0}, false, 4, 0, 1, 0, 212},
        {"base F, shown in C", {212, 0, 0, 0, 0, 0}, false, 4, 1, 0, 0, 100},
        {"assigned = base leaves the value", {7, 0, 0, 0, 0, 0}, false, 4, 2, 2, 0, 7},
        {"assigned 255 leaves the value", {7, 0, 0, 0, 0, 0}, false, 4, 1, 255, 0, 7},
        {"dimension 255 leaves the value", {7, 0, 0, 0, 0, 0}, false, 255, 0, 1, 0, 7},
        {"unassigned assigned slot gives 0", {7, 0, 0, 0, 0, 0}, false, 4, 0, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TOrmSensor s;
        s.coef = c.coef;
        s.Logarithmic = c.logarithmic;
        // Resistance and excitation are set for the linear cases too, which shows that they have
        // no effect unless Logarithmic is on.
        s.Resistance = 10000;
        s.Excitation = 2.5;
        s.BaseDimensionIndex = c.dimension;
        s.BaseUnitIndex = c.base;
        s.AssignedUnitIndex = c.assigned;
        EXPECT_NEAR(s.Value(units, c.volts), c.expected, 1e-9);
    }
}

// Value has no error result: input outside the curve comes back as infinity or NaN, so a caller
// has to test with isfinite before using or storing it.
TEST(Sensor, ValueOutsideTheCurveIsNotFinite) {
    const TUnits units = TemperatureLibrary();
    TOrmSensor s;
    s.coef = {0, 1, 0, 0, 0, 0};
    s.Logarithmic = true;
    s.Resistance = 10000;
    s.Excitation = 2.5;
    EXPECT_FALSE(std::isfinite(s.Value(units, 2.5)));  // at the excitation
    EXPECT_FALSE(std::isfinite(s.Value(units, 3.0)));  // above it
    EXPECT_FALSE(std::isfinite(s.Value(units, 0.0)));
    // A base unit missing from the library divides by zero.
    TOrmSensor t;
    t.coef = {5, 0, 0, 0, 0, 0};
    t.BaseDimensionIndex = 4;
    // Slot 9 lies inside the table but was never filled, which is a different case from the index
    // 100000 below: there the conversion is skipped and the polynomial's 5 comes back.
    t.BaseUnitIndex = 9;
    t.AssignedUnitIndex = 1;
    EXPECT_FALSE(std::isfinite(t.Value(units, 1)));
    // Indices outside the table are treated as "none", not read.
    t.BaseUnitIndex = 100000;
    EXPECT_EQ(t.Value(units, 1), 5);
}

// UnitAbbreviation tries the assigned unit, then the base unit, then the free text in EngUnit, and
// takes the first one the library knows. The test walks down this chain by setting the indices and
// then pointing them at unfilled slots 5 and 6.
TEST(Sensor, UnitNames) {
    const TUnits units = TemperatureLibrary();
    TOrmSensor s;
    s.EngUnit = "degC";
    EXPECT_EQ(s.UnitAbbreviation(units), "degC");
    EXPECT_EQ(s.DimensionName(units), "");
    s.BaseDimensionIndex = 4;
    s.BaseUnitIndex = 0;
    EXPECT_EQ(s.UnitAbbreviation(units), "C");
    EXPECT_EQ(s.DimensionName(units), "Temperature");
    EXPECT_EQ(s.BaseUnitName(units), "Celsius");
    // The specific getters do not fall back: with no assigned unit the name is empty, although
    // UnitAbbreviation already gives "C".
    EXPECT_EQ(s.AssignedUnitName(units), "");
    s.AssignedUnitIndex = 1;
    EXPECT_EQ(s.UnitAbbreviation(units), "F");
    EXPECT_EQ(s.AssignedUnitAbbreviation(units), "F");
    EXPECT_EQ(s.BaseUnitAbbreviation(units), "C");
    s.AssignedUnitIndex = 5;  // not in the library: falls back to the base unit
    EXPECT_EQ(s.UnitAbbreviation(units), "C");
    s.BaseUnitIndex = 6;
    EXPECT_EQ(s.UnitAbbreviation(units), "degC");
}

// PointCount is the length of the unbroken run from index 0, not the number of points held. With
// 0, 1 and 3 set it is 2, and removing 1 cuts it to 1 while point 3 stays in place.
TEST(Sensor, PointsRunFromZero) {
    TOrmSensor s;
    s.AddPoint(0, 10, 0.1);
    s.AddPoint(1, 20, 0.2);
    s.AddPoint(3, 40, 0.4);
    EXPECT_EQ(s.PointCount(), 2);
    EXPECT_TRUE(s.xExists(3));
    EXPECT_DOUBLE_EQ(s.sValue(1), 20);
    s.RemPoint(1);
    EXPECT_EQ(s.PointCount(), 1);
    // A removed slot is marked with 9999.9999 instead of being closed up, so later points keep
    // their index and this number cannot serve as a real reading.
    EXPECT_EQ(s.x[1], 9999.9999);
    EXPECT_FALSE(s.sExists(1));
    s.ClearDataPoints();
    EXPECT_EQ(s.PointCount(), 0);
    EXPECT_FALSE(s.xExists(3));
    s.AddPoint(-1, 1, 1);  // ignored
    s.AddPoint(1001, 1, 1);
    // Index 1001 is dropped and not moved to the nearest slot, 1000.
    EXPECT_FALSE(s.xExists(1000));
}

namespace {

// Fills the fields with values that are easy to tell apart, so a key that is lost or crossed with
// another shows up. Several values are chosen to be awkward for a text format, and the result is
// the same on each call.
TOrmSensor FullSensor() {
    TOrmSensor s;
    s.Name = "Pile 3 thermistor";
    // The folder and extension are there to show that saving strips them: the file holds just
    // "PILE3".
    s.FileName = "/some/folder/PILE3.sen";
    s.SensorType = 1;
    s.EngUnit = "°C";
    s.BaseDimensionIndex = 0;
    s.BaseUnitIndex = 0;
    s.AssignedUnitIndex = 1;
    s.Desc = "10k thermistor, 2.5 V divider";
    s.Channel = 7;
    s.VestrelSN = "V-1";
    s.ManufactureSN = "M-2";
    s.DataLoggerSN = "D-3";
    s.CertRef = "ref";
    s.CalNumber = "cert 4";
    // The equals sign inside the value checks that a line is split at its first "=" only.
    s.OrderNumber = "order=5";
    s.CalDate = "03/24";
    s.CalExpires = "03/26";
    s.CalBy = "A. Tech";
    s.CalFor = "Client";
    s.CalChecksum = "sig";
    s.Range = "5.0V";
    s.Resistance = 10000;
    s.Excitation = 2.5;
    s.Logarithmic = true;
    s.order = 3;
    // Spans very small and large magnitudes, so a number format with fixed decimals or too few
    // digits would fail the exact comparison.
    s.coef = {1.5e-3, -2.25, 0.1, 1e-20, 0, 123456789.123};
    s.mcoef = {1, 2, 3, 4, 5, 6};
    s.SingularityThresholdFactor = 1e-12;
    s.VoltsZero = 0.4;
    s.VoltsSpan = 2.0;
    s.UnitsZero = 0;
    s.UnitsSpan = 700;
    // AddPoint takes the unit value before the volts, the reverse of the order in the file. Point
    // 1 is 9.9 units at 0.55 volts.
    for (int i = 0; i < 5; ++i) s.AddPoint(i, 10.0 * i - 0.1, 0.3 + i * 0.25);  // 15 significant digits hold these exactly
    s.SensorInverted = true;
    s.InvertAndSetValueToSet = 12.5;
    s.InvertAndSetValueCurrentReading = 11.75;
    s.InvertAndSetValueOldCoef = {0.5, -1, 0, 0, 0, 0};
    // Three slots are filled here and ten in the second list below, so mixing up the two lists or
    // assuming a full one would be noticed.
    for (int i = 0; i < 3; ++i) {
        s.InvertAndSetValuePointsForAverage[i] = 11 + i;
        s.InvertAndSetValuePointsForAverageFilled[i] = true;
    }
    s.SensorAdjusted = true;
    s.SetValueValueToSet = 3;
    s.SetValueCurrentReading = 2.5;
    s.SetValueOldCoef = {9, 8, 7, 6, 5, 4};
    for (int i = 0; i < 10; ++i) {
        s.SetValuePointsForAverage[i] = 2 + i / 10.0;
        s.SetValuePointsForAverageFilled[i] = true;
    }
    return s;
}

// Compares doubles for exact equality, since saving has to keep the digits and not just come
// close. FileName is left out because the stored form lacks folder and extension; tests that care
// check it themselves.
void ExpectSameStored(const TOrmSensor& a, const TOrmSensor& b) {
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.SensorType, b.SensorType);
    EXPECT_EQ(a.EngUnit, b.EngUnit);
    EXPECT_EQ(a.BaseDimensionIndex, b.BaseDimensionIndex);
    EXPECT_EQ(a.BaseUnitIndex, b.BaseUnitIndex);
    EXPECT_EQ(a.AssignedUnitIndex, b.AssignedUnitIndex);
    EXPECT_EQ(a.Desc, b.Desc);
    EXPECT_EQ(a.Channel, b.Channel);
    EXPECT_EQ(a.VestrelSN + a.ManufactureSN + a.DataLoggerSN + a.CertRef + a.CalNumber + a.OrderNumber,
              b.VestrelSN + b.ManufactureSN + b.DataLoggerSN + b.CertRef + b.CalNumber + b.OrderNumber);
    EXPECT_EQ(a.CalDate + a.CalExpires + a.CalBy + a.CalFor + a.CalChecksum,
              b.CalDate + b.CalExpires + b.CalBy + b.CalFor + b.CalChecksum);
    EXPECT_EQ(a.Range, b.Range);
    EXPECT_EQ(a.Resistance, b.Resistance);
    EXPECT_EQ(a.Excitation, b.Excitation);
    EXPECT_EQ(a.Logarithmic, b.Logarithmic);
    EXPECT_EQ(a.order, b.order);
    EXPECT_EQ(a.coef, b.coef);
    EXPECT_EQ(a.mcoef, b.mcoef);
    EXPECT_EQ(a.SingularityThresholdFactor, b.SingularityThresholdFactor);
    EXPECT_EQ(a.VoltsZero, b.VoltsZero);
    EXPECT_EQ(a.VoltsSpan, b.VoltsSpan);
    EXPECT_EQ(a.UnitsSpan, b.UnitsSpan);
    EXPECT_EQ(a.PointCount(), b.PointCount());
    for (int i = 0; i < a.PointCount(); ++i) {
        EXPECT_EQ(a.x[i], b.x[i]) << i;
        EXPECT_EQ(a.s[i], b.s[i]) << i;
    }
    EXPECT_EQ(a.SensorInverted, b.SensorInverted);
    EXPECT_EQ(a.InvertAndSetValueToSet, b.InvertAndSetValueToSet);
    EXPECT_EQ(a.InvertAndSetValueCurrentReading, b.InvertAndSetValueCurrentReading);
    EXPECT_EQ(a.InvertAndSetValueOldCoef, b.InvertAndSetValueOldCoef);
    EXPECT_EQ(a.SensorAdjusted, b.SensorAdjusted);
    EXPECT_EQ(a.SetValueValueToSet, b.SetValueValueToSet);
    EXPECT_EQ(a.SetValueCurrentReading, b.SetValueCurrentReading);
    EXPECT_EQ(a.SetValueOldCoef, b.SetValueOldCoef);
    // Runs past the last slot FullSensor fills, 2 in one list and 9 in the other, so slots that
    // were not filled have to load as not filled.
    for (int i = 0; i <= 12; ++i) {
        EXPECT_EQ(a.SetValuePointsForAverageFilled[i], b.SetValuePointsForAverageFilled[i]) << i;
        EXPECT_EQ(a.InvertAndSetValuePointsForAverageFilled[i], b.InvertAndSetValuePointsForAverageFilled[i]) << i;
        // The number in an unfilled slot carries no meaning, so it is compared only when the flag
        // is set.
        if (a.SetValuePointsForAverageFilled[i])
            EXPECT_EQ(a.SetValuePointsForAverage[i], b.SetValuePointsForAverage[i]);
        if (a.InvertAndSetValuePointsForAverageFilled[i])
            EXPECT_EQ(a.InvertAndSetValuePointsForAverage[i], b.InvertAndSetValuePointsForAverage[i]);
    }
}

}  // namespace

// The number argument picks the section names: empty for a sensor on its own, a channel number or
// "Strobe" inside a format. The same data has to survive under each of the three.
TEST(SensorIni, RoundTripPlainAndNumberedSections) {
    for (const std::string number : {"", "4", "Strobe"}) {
        SCOPED_TRACE("number '" + number + "'");
        TOrmSensor original = FullSensor();
        TIniFile ini;
        ASSERT_TRUE(original.SaveToIni(ini, number));
        TOrmSensor back;
        // Passing through text forces real formatting and parsing, which reading back the ini
        // object in memory might not show.
        ini.LoadFromText(ini.SaveToText());
        ASSERT_TRUE(back.LoadFromIni(ini, number));
        ExpectSameStored(original, back);
        EXPECT_EQ(back.FileName, "PILE3");  // stored without folder and extension
    }
    // The section names.
    TOrmSensor s = FullSensor();
    TIniFile ini;
    s.SaveToIni(ini, "4");
    for (const char* section : {"Sensor 4", "Sensor 4 Curve Fit", "Sensor 4 Calibration",
                                "Sensor 4 Voltage Unit Pairs", "Sensor 4 Manufactures Curve Fit",
                                "Sensor 4 Inversion and Adjustment", "Sensor 4 Adjustment"})
        EXPECT_TRUE(ini.SectionExists(section)) << section;
    // Volts come first and the unit value second: 0.3 + 0.25 = 0.55 and 10 - 0.1 = 9.9.
    EXPECT_EQ(ini.ReadString("Sensor 4 Voltage Unit Pairs", "VUP1", ""), "0.55,9.9");
    TIniFile plain;
    s.SaveToIni(plain, "");
    // Without a number just the first two sections begin with "Sensor"; with a number the others
    // gain the prefix "Sensor 4" too. Existing files depend on these exact names.
    for (const char* section : {"Sensor", "Sensor Curve Fit", "Calibration", "Voltage Unit Pairs",
                                "Manufactures Curve Fit", "Inversion and Adjustment", "Adjustment"})
        EXPECT_TRUE(plain.SectionExists(section)) << section;
    EXPECT_EQ(plain.ReadString("Sensor", "Voltage Range", ""), "5.0V");
    EXPECT_EQ(plain.ReadString("Manufactures Curve Fit", "span Voltage", ""), "2");
}

// Saving changes the sensor itself and not just the output: an unset base unit takes over the
// assigned index. Code that compares a sensor before and after a save has to allow for this.
TEST(SensorIni, SaveTakesAssignedUnitAsBaseWhenNoneIsSet) {
    TOrmSensor s;
    s.AssignedUnitIndex = 3;
    TIniFile ini;
    s.SaveToIni(ini, "");
    EXPECT_EQ(s.BaseUnitIndex, 3);
    EXPECT_EQ(ini.ReadInteger("Sensor", "Base Unit Index", 0), 3);
}

TEST(SensorIni, FlagsNotSetLeaveTheirSectionsOut) {
    TOrmSensor s = FullSensor();
    s.SensorInverted = false;
    s.SensorAdjusted = false;
    TIniFile ini;
    // Plants a key from an earlier save. Writing into a used ini has to clear it, or a sensor no
    // longer inverted would load with old inversion data.
    ini.WriteString("Inversion and Adjustment", "Stale", "1");
    s.SaveToIni(ini, "");
    EXPECT_FALSE(ini.ValueExists("Inversion and Adjustment", "Stale"));
    EXPECT_FALSE(ini.ValueExists("Adjustment", "Sensor Adjusted"));
}

// Points are numbered by their position in the section, and the key names are ignored. With VUP1
// missing, VUP2 therefore becomes point 1, so no gap cuts PointCount short.
TEST(SensorIni, DefaultsAndPointKeysInFileOrder) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<std::pair<double, double>> points;
    };
    const Case cases[] = {
        {"three points", "[Voltage Unit Pairs]\r\nVUP0=0,1\r\nVUP1=0.5,2\r\nVUP2=1,3\r\n",
         {{0, 1}, {0.5, 2}, {1, 3}}},
        {"key 1 missing", "[Voltage Unit Pairs]\r\nVUP0=0,1\r\nVUP2=1,3\r\n", {{0, 1}, {1, 3}}},
        {"any key names, file order", "[Voltage Unit Pairs]\r\nb=2,20\r\na=1,10\r\n", {{2, 20}, {1, 10}}},
        {"no points", "[Sensor]\r\nName=x\r\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TOrmSensor s = FullSensor();  // old points must go
        TIniFile ini;
        ini.LoadFromText(c.text);
        ASSERT_TRUE(s.LoadFromIni(ini, ""));
        ASSERT_EQ(s.PointCount(), static_cast<int>(c.points.size()));
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_EQ(s.x[i], c.points[i].first);
            EXPECT_EQ(s.s[i], c.points[i].second);
        }
        // FullSensor had both flags set, so a load from text without those sections has to reset
        // them and not merely skip them.
        EXPECT_FALSE(s.SensorInverted);
        EXPECT_FALSE(s.SetValuePointsForAverageFilled[0]);
    }
    TOrmSensor s;
    // An ini with no content loads without error and shows the default for each key; the file name
    // becomes a bare ".sen".
    TIniFile empty;
    s.LoadFromIni(empty, "");
    EXPECT_EQ(s.FileName, ".sen");
    EXPECT_EQ(s.Range, "2.5");
    EXPECT_EQ(s.Channel, 1);
    EXPECT_EQ(s.order, 1);
    EXPECT_EQ(s.BaseUnitIndex, 255);
    EXPECT_DOUBLE_EQ(s.SingularityThresholdFactor, 1e-16);

    // An inversion record without its old C1 defaults it to 1.
    TIniFile inv;
    inv.LoadFromText("[Inversion and Adjustment]\r\nSensor Inverted and Adjusted=1\r\n"
                     "Sensor Reading to Average 0=4\r\nSensor Reading to Average 7=5\r\n");
    s.LoadFromIni(inv, "");
    EXPECT_TRUE(s.SensorInverted);
    // With C0 at 0 and C1 at 1 the old curve passes its input through, so undoing such an
    // inversion still leaves a working sensor.
    EXPECT_EQ(s.InvertAndSetValueOldCoef[1], 1);
    EXPECT_EQ(s.InvertAndSetValueOldCoef[0], 0);
    // Readings are packed in file order, as points are: the keys numbered 0 and 7 land in slots 0
    // and 1.
    EXPECT_TRUE(s.InvertAndSetValuePointsForAverageFilled[1]);
    EXPECT_EQ(s.InvertAndSetValuePointsForAverage[1], 5);
}

TEST(SensorFile, SaveAndOpen) {
    const auto dir = ScratchDir();
    TOrmSensor s = FullSensor();
    const std::string file = (dir / "PILE3.sen").string();
    ASSERT_TRUE(s.SaveFile(file));
    // SaveFile puts the full path into the object, while OpenFile ends with the short name read
    // from the file, so FileName differs between the two after the same path was used.
    EXPECT_EQ(s.FileName, file);
    TOrmSensor back;
    ASSERT_TRUE(back.OpenFile(file));
    ExpectSameStored(s, back);
    EXPECT_EQ(back.FileName, "PILE3");  // replaced by the stored value
}

// A sensor saved where the locale writes a decimal comma: every number reads,
// the pairs included ("0,1,5,25" is 0.1 volts for 5.25), and saving writes ".".
TEST(SensorFile, CommaDecimalsFromAnotherLocaleAreRead) {
    TOrmSensor s;
    std::string error;
    ASSERT_TRUE(s.OpenFile((DataDir() / "CommaLocale.sen").string(), &error)) << error;
    EXPECT_DOUBLE_EQ(s.Excitation, 2.5);
    EXPECT_DOUBLE_EQ(s.coef[0], -0.25);
    EXPECT_DOUBLE_EQ(s.coef[1], 40.5);
    EXPECT_DOUBLE_EQ(s.VoltsZero, 0.05);
    ASSERT_EQ(s.PointCount(), 3);
    EXPECT_DOUBLE_EQ(s.x[0], 0.1);
    EXPECT_DOUBLE_EQ(s.s[0], 5.25);
    EXPECT_DOUBLE_EQ(s.x[1], 0.2);
    EXPECT_DOUBLE_EQ(s.s[1], 10);
    EXPECT_DOUBLE_EQ(s.x[2], 1);  // one comma: the pair's own separator
    EXPECT_DOUBLE_EQ(s.s[2], 20);
    const auto dir = ScratchDir();
    ASSERT_TRUE(s.SaveFile((dir / "back.sen").string()));
    const std::string saved = ReadFileText(dir / "back.sen");
    EXPECT_NE(saved.find("C1=40.5\r\n"), std::string::npos) << saved;
    // The search text starts at "=" so that it does not depend on the key name; the pair is
    // written with "." for decimals and one comma as separator.
    EXPECT_NE(saved.find("=0.1,5.25\r\n"), std::string::npos) << saved;
}

// The three files break a number in a different section each, including a point pair and the whole
// number "Order", so the message has to come from the place that failed.
TEST(SensorFile, MalformedNumberIsReportedAndChangesNothing) {
    struct Case {
        const char* file;
        const char* section;
        const char* key;
    };
    const Case cases[] = {
        {"BadExcitation.sen", "Sensor", "Excitation"},
        {"BadPoint.sen", "Voltage Unit Pairs", "VUP1"},
        {"BadOrder.sen", "Sensor Curve Fit", "Order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TOrmSensor s = FullSensor();
        std::string error;
        EXPECT_FALSE(s.OpenFile((DataDir() / c.file).string(), &error));
        EXPECT_NE(error.find(c.file), std::string::npos) << error;
        EXPECT_NE(error.find(c.section), std::string::npos) << error;
        EXPECT_NE(error.find(c.key), std::string::npos) << error;
        ExpectSameStored(FullSensor(), s);
        // Checked separately because ExpectSameStored leaves FileName out; a failed open must not
        // take over the new path.
        EXPECT_EQ(s.FileName, FullSensor().FileName);

        TIniFile ini((DataDir() / c.file).string());
        // LoadFromIni lets the conversion error escape, so code that calls it directly has to
        // catch EConvertError, which OpenFile turns into false and a message.
        EXPECT_THROW(s.LoadFromIni(ini, ""), EConvertError);
    }
}

// Both CSV calls stay callable but return false, and the error pointer may be left out.
TEST(SensorFile, CsvIsNoLongerSupported) {
    TOrmSensor s;
    std::string error;
    EXPECT_FALSE(s.SaveAsCsv("x.csv", &error));
    EXPECT_EQ(error, "Saving a sensor as a CSV file is no longer supported");
    EXPECT_FALSE(s.OpenFromCsv("x.csv"));
}
