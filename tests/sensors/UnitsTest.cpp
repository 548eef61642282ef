/*
 * Checks unit conversion, the merging of unit libraries from XML, the saving of custom units and
 * the exchange of rows with the editing grid. The table has slots 0 to 254 on both levels, and a
 * slot counts only while its IsAssigned is set. Default units fill a dimension from 0 upwards and
 * custom units from 254 downwards. Tests that change the shipped table take a copy, because
 * ShippedUnits() hands out one shared object.
 */
#include <pugixml.hpp>

#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "sensors/UnitsLibraryUnit.h"
#include "sensors/UnitsUnit.h"
#include "util/ConvertError.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"

#include <cmath>

using namespace sensors_test;

namespace {

// A unit's value is C0 + C1 times the base value, so Fahrenheit over a Celsius base is (32, 1.8).
// Default is not set here; tests that need a default unit set it afterwards.
TUnit MakeUnit(double c0, double c1) {
    TUnit u;
    u.C0 = c0;
    u.C1 = c1;
    u.IsAssigned = true;
    return u;
}

int DimensionByName(const TUnits& units, const std::string& name) { return units.FindDimension(name); }

// Looks past free slots, since custom units sit at the far end after a gap. Gives the first match,
// or -1 if there is none.
int UnitByAbbreviation(const TUnits& units, int d, const std::string& abbreviation) {
    for (int u = 0; u < 255; ++u)
        if (units.Dimensions[d].Units[u].IsAssigned && units.Dimensions[d].Units[u].Abbreviation == abbreviation)
            return u;
    return -1;
}

}  // namespace

TEST(Units, ConvertBothWays) {
    const TUnit celsius = MakeUnit(0, 1), fahrenheit = MakeUnit(32, 1.8);
    // 100 °C gives 32 + 1.8 * 100 = 212, and the way back gives (212 - 32) / 1.8 = 100.
    EXPECT_DOUBLE_EQ(TUnits::Convert(celsius, fahrenheit, 100), 212);
    EXPECT_DOUBLE_EQ(TUnits::Convert(fahrenheit, celsius, 212), 100);
    EXPECT_DOUBLE_EQ(TUnits::Convert(fahrenheit, celsius, -40), -40);
}

// The shipped library's factors, checked against well-known equivalences in both
// directions.
TEST(Units, ShippedLibraryFactors) {
    const TUnits& units = ShippedUnits();
    struct Case {
        const char* dimension;
        const char* from;
        double value;
        const char* to;
        double expected;
    };
    // 32 °F to K needs an offset at both ends: (32 - 32) / 1.8 = 0 °C, then 0 + 273.15. For flow,
    // 1000 L/s is 1 m³/s, or 3600 m³/h.
    const Case cases[] = {
        {"Temperature", "°C", 100, "°F", 212},     {"Temperature", "°F", 32, "K", 273.15},
        {"Temperature", "K", 0, "°C", -273.15},    {"Length", "ft", 1, "m", 0.3048},
        {"Length", "in", 12, "ft", 1},             {"Pressure", "psi", 1, "kPa", 6.894757293168},
        {"Pressure", "bar", 1, "kPa", 100},        {"Pressure", "mH2O", 10, "kPa", 98.0665},
        {"Voltage", "mV", 2500, "V", 2.5},         {"Resistance", "kOhm", 10, "Ohm", 10000},
        {"Strain", "µstrain", 1500, "m/m", 0.0015}, {"Flow", "L/s", 1000, "m³/h", 3600},
        {"Flow", "gpm", 100, "L/min", 378.5411784}, {"Level", "ft", 10, "cm", 304.8},
        {"Angle", "°", 180, "rad", 3.14159265358979}, {"Percent", "%", 50, "fraction", 0.5},
        {"Current", "mA", 20, "A", 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dimension) + " " + c.from + " -> " + c.to);
        const int d = DimensionByName(units, c.dimension);
        ASSERT_GE(d, 0);
        // Names are kept as Latin-1 bytes; the test texts are UTF-8.
        const int from = UnitByAbbreviation(units, d, Utf8ToLatin1(c.from));
        const int to = UnitByAbbreviation(units, d, Utf8ToLatin1(c.to));
        ASSERT_GE(from, 0);
        ASSERT_GE(to, 0);
        const TUnit& f = units.Dimensions[d].Units[from];
        const TUnit& t = units.Dimensions[d].Units[to];
        // The tolerance is relative but never below 1e-9: 1e-5 for an expected 10000 Ohm, 1e-9 for
        // 0.02 A.
        EXPECT_NEAR(TUnits::Convert(f, t, c.value), c.expected, 1e-9 * std::max(1.0, std::fabs(c.expected)));
        EXPECT_NEAR(TUnits::Convert(t, f, c.expected), c.value, 1e-9 * std::max(1.0, std::fabs(c.value)));
    }
    // Every unit of the shipped library is a default unit with an abbreviation,
    // and unit 0 of each dimension is its base (C0 = 0, C1 = 1).
    for (int d = 0; d < 255; ++d) {
        const TDimension& dim = units.Dimensions[d];
        if (!dim.IsAssigned) continue;
        EXPECT_EQ(dim.Units[0].C0, 0) << dim.Name;
        EXPECT_EQ(dim.Units[0].C1, 1) << dim.Name;
        // Stops at the first free unit slot, so it covers the unbroken run of units from 0.
        for (int u = 0; u < 255 && dim.Units[u].IsAssigned; ++u) {
            EXPECT_TRUE(dim.Units[u].Default) << dim.Name << " " << u;
            EXPECT_FALSE(dim.Units[u].Abbreviation.empty()) << dim.Name << " " << u;
            // Converting out of a unit divides by C1, so 0 would leave no way back to the base.
            EXPECT_NE(dim.Units[u].C1, 0) << dim.Name << " " << u;
        }
    }
}

TEST(Units, ClearAndBlankUnit) {
    TUnits units = ShippedUnits();
    units.Clear();
    for (int d = 0; d < 255; ++d) {
        EXPECT_FALSE(units.Dimensions[d].IsAssigned);
        EXPECT_TRUE(units.Dimensions[d].Name.empty());
        EXPECT_FALSE(units.Dimensions[d].Units[0].IsAssigned);
    }
    const TUnit blank = TUnits::GetBlankUnit();
    EXPECT_TRUE(blank.Name.empty() && blank.Abbreviation.empty());
    EXPECT_EQ(blank.C0, 0);
    EXPECT_EQ(blank.C1, 0);
    EXPECT_FALSE(blank.Default || blank.IsAssigned || blank.Enabled);
}

// Documents merge field by field; bad indices are skipped; dimension elements are
// found anywhere in the tree.
TEST(Units, LoadMergesFieldByField) {
    TUnits units;
    pugi::xml_document first, second;
    // Only slots 3 and 7 are to be filled: the dimensions with no index or with x are dropped
    // without an error. Within Depth, the unit with no index and the one with 255, one past the
    // last slot, are dropped too.
    ASSERT_TRUE(first.load_string(R"(<unitsLibrary>
      <dimension><index>3</index><name>Depth</name><units>
        <unit><index>0</index><name>Metre</name><abbreviation>m</abbreviation><c0>0</c0><c1>1</c1><default>TRUE</default></unit>
        <unit><index>1</index><name>Foot</name><abbreviation>ft</abbreviation><c0>0</c0><c1>3.28</c1><default>true</default></unit>
        <unit><name>No index</name></unit>
        <unit><index>255</index><name>Out of range</name></unit>
      </units></dimension>
      <dimension><name>Skipped</name></dimension>
      <dimension><index>x</index><name>Skipped too</name></dimension>
      <group><dimension><index>7</index><name>Nested</name></dimension></group>
    </unitsLibrary>)"));
    units.LoadFromXMLUsingXMLDocument(first);
    // Carries nothing but the index and c1, so the unit's other fields can only come from the
    // first document.
    ASSERT_TRUE(second.load_string(R"(<unitsLibrary>
      <dimension><index>3</index><units>
        <unit><index>1</index><c1>3.2808399</c1></unit>
      </units></dimension>
    </unitsLibrary>)"));
    units.LoadFromXMLUsingXMLDocument(second);

    const TDimension& depth = units.Dimensions[3];
    EXPECT_TRUE(depth.IsAssigned);
    EXPECT_EQ(depth.Name, "Depth");
    EXPECT_TRUE(depth.Units[0].Default);
    EXPECT_EQ(depth.Units[1].Name, "Foot");  // kept from the first document
    EXPECT_EQ(depth.Units[1].Abbreviation, "ft");
    EXPECT_DOUBLE_EQ(depth.Units[1].C1, 3.2808399);  // overwritten by the second
    // The unit with no index did not take the next free slot, and index 255 was not clamped to
    // 254.
    EXPECT_FALSE(depth.Units[2].IsAssigned);
    EXPECT_FALSE(depth.Units[254].IsAssigned);
    EXPECT_EQ(units.Dimensions[7].Name, "Nested");
    int assigned = 0;
    for (int d = 0; d < 255; ++d) assigned += units.Dimensions[d].IsAssigned;
    EXPECT_EQ(assigned, 2);
}

TEST(Units, MalformedNumberNamesFileAndKeepsWhatWasMerged) {
    TUnits units;
    const auto file = DataDir() / "BadNumberUnits.xml";
    try {
        units.LoadFromXMLFile(file);
        // Reached only when nothing was thrown; FAIL() then returns from the test.
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("BadNumberUnits.xml"), std::string::npos) << message;
        EXPECT_NE(message.find("2,5,0"), std::string::npos) << message;
    }
    // There is no rollback: what was read before the bad number stays in the table.
    EXPECT_EQ(units.Dimensions[0].Name, "Voltage");
    EXPECT_DOUBLE_EQ(units.Dimensions[0].Units[1].C1, 1000);

    // Not XML at all: an error naming the file, the table untouched.
    const auto dir = ScratchDir();
    WriteFileAtomic(dir / "broken.xml", std::string("<unitsLibrary><dimension>"));
    TUnits other;
    EXPECT_THROW(other.LoadFromXMLFile(dir / "broken.xml"), std::runtime_error);
    EXPECT_FALSE(other.Dimensions[0].IsAssigned);
}

// A library saved on a machine whose locale writes a decimal comma reads back;
// saving writes "." again.
TEST(Units, CommaDecimalsFromAnotherLocaleAreRead) {
    TUnits units;
    units.LoadFromXMLFile(DataDir() / "CommaUnits.xml");
    // A comma is taken as the decimal point, yet 2,5,0 in the test above is still refused.
    EXPECT_DOUBLE_EQ(units.Dimensions[0].Units[1].C1, 3.28084);
    EXPECT_DOUBLE_EQ(units.Dimensions[0].Units[2].C0, -0.5);
    EXPECT_DOUBLE_EQ(units.Dimensions[0].Units[2].C1, 3.28084);
    const auto dir = ScratchDir();
    units.SaveCustomUnitsToXMLFile(dir / "saved.xml");  // the unit that is not a default
    const std::string saved = ReadFileText(dir / "saved.xml");
    // Unit 2 has C0 = -0.5, so finding that text shows both that the unit was written and that the
    // comma became a point.
    EXPECT_NE(saved.find("<c0>-0.5</c0>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<c1>3.28084</c1>"), std::string::npos) << saved;
}

TEST(Units, CustomLibraryRightAfterDefaultHasEveryDimensionAndNoUnits) {
    TUnits units = ShippedUnits();
    pugi::xml_document doc;
    // Each assigned dimension is written even when it has no custom unit, with an empty units
    // element.
    units.SaveCustomUnitsToXMLUsingXMLDocument(doc);
    int dimensions = 0;
    for (pugi::xml_node dim : doc.child("unitsLibrary").children("dimension")) {
        ++dimensions;
        ASSERT_TRUE(dim.child("units"));
        EXPECT_FALSE(dim.child("units").first_child());
    }
    int assigned = 0;
    for (int d = 0; d < 255; ++d) assigned += units.Dimensions[d].IsAssigned;
    EXPECT_EQ(dimensions, assigned);
    // One element per line, nested by indentation.
    const std::string text = units.CustomUnitsXMLText();
    EXPECT_NE(text.find("\n  <dimension>\n    <index>0</index>\n"), std::string::npos) << text.substr(0, 200);
}

TEST(Units, CustomUnitSurvivesReloadOfBothLibraries) {
    const auto dir = ScratchDir();
    const auto custom = dir / "Custom.xml";
    TUnits units;
    // The custom file does not exist yet, so this load creates it; the later one, into an empty
    // table, merges the shipped library and the saved file.
    TLoadUnitsResult r = LoadUnits(units, ShippedDir() / "Units.xml", custom.string(), true, false);
    ASSERT_TRUE(r.Ok) << (r.Errors.empty() ? "" : r.Errors[0]);
    EXPECT_TRUE(r.CustomCreated);
    ASSERT_TRUE(std::filesystem::exists(custom));

    const int d = units.FindDimension("Temperature");
    TUnit rankine;
    rankine.Name = "Degrees Rankine";
    // These are UTF-8 bytes in a field that otherwise holds Latin-1, so the two bytes of the
    // degree sign, C2 B0, must come back unchanged.
    rankine.Abbreviation = "°R";
    // 0 °C is 273.15 K, and 273.15 * 1.8 = 491.67 °R.
    rankine.C0 = 491.67;
    rankine.C1 = 1.8;
    rankine.IsAssigned = true;
    units.Dimensions[d].Units[254] = rankine;
    units.SaveCustomUnitsToXMLFile(custom);

    TUnits reloaded;
    r = LoadUnits(reloaded, ShippedDir() / "Units.xml", custom.string(), true, false);
    ASSERT_TRUE(r.Ok);
    EXPECT_TRUE(r.CustomLoaded);
    EXPECT_EQ(r.CustomFileShown, custom.string());
    const TUnit& back = reloaded.Dimensions[d].Units[254];
    EXPECT_TRUE(back.IsAssigned);
    EXPECT_FALSE(back.Default);
    EXPECT_EQ(back.Name, "Degrees Rankine");
    EXPECT_EQ(back.Abbreviation, rankine.Abbreviation);
    EXPECT_DOUBLE_EQ(back.C0, 491.67);
    EXPECT_DOUBLE_EQ(TUnits::Convert(reloaded.Dimensions[d].Units[0], back, 0), 491.67);
    // The default units are still there.
    EXPECT_EQ(reloaded.Dimensions[d].Units[1].C0, 32);
}

TEST(Units, LoadUnitsWithoutDefaultLibrary) {
    const auto dir = ScratchDir();
    // Starts from a filled table to show that a failed load empties it instead of leaving the old
    // units.
    TUnits units = ShippedUnits();
    TLoadUnitsResult r = LoadUnits(units, dir / "missing.xml", (dir / "c.xml").string(), true, false);
    EXPECT_FALSE(r.Ok);
    ASSERT_EQ(r.Errors.size(), 1u);
    EXPECT_EQ(r.Errors[0], "Orvane's default unit library could not be found");
    EXPECT_FALSE(units.Dimensions[0].IsAssigned);
    EXPECT_FALSE(std::filesystem::exists(dir / "c.xml"));

    // The single-logger edition never creates a custom library.
    r = LoadUnits(units, ShippedDir() / "Units.xml", (dir / "c.xml").string(), true, true);
    EXPECT_TRUE(r.Ok);
    EXPECT_FALSE(std::filesystem::exists(dir / "c.xml"));
    const std::vector<std::string> names = DimensionNames(units);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], "Temperature");
}

TEST(UnitsGrid, FixedRowsThenCustomRowsAndBack) {
    TUnits units;
    TDimension& dim = units.Dimensions[0];
    dim.Name = "Voltage";
    dim.IsAssigned = true;
    const char* names[] = {"Volt", "Millivolt", "Microvolt"};
    for (int u = 0; u < 3; ++u) {
        // C1 is the number of units per volt: 1, 1000 and 1000000. The assignment replaces the
        // whole unit, so the name and Default must be set after it.
        dim.Units[u] = MakeUnit(0, u == 0 ? 1 : u == 1 ? 1000 : 1e6);
        dim.Units[u].Name = names[u];
        dim.Units[u].Default = true;
    }
    // MakeUnit leaves Default off, which makes these two custom rows. They are listed from 254
    // downwards, so Custom A comes before Kilovolt.
    dim.Units[254] = MakeUnit(0.5, 2);
    dim.Units[254].Name = "Custom A";
    dim.Units[253] = MakeUnit(0, 0.001);
    dim.Units[253].Name = "Kilovolt";

    std::vector<TUnitsGridRow> rows = UnitsGridRows(units, 0);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_TRUE(rows[0].Fixed && rows[1].Fixed && rows[2].Fixed);
    EXPECT_FALSE(rows[3].Fixed);
    EXPECT_EQ(rows[3].Name, "Custom A");
    EXPECT_EQ(rows[4].Name, "Kilovolt");
    EXPECT_EQ(rows[2].C1, "1000000");
    EXPECT_EQ(rows[4].C1, "0.001");

    // Remove the first custom row, add an empty row and a new one.
    rows.erase(rows.begin() + 3);
    // The blank row must be ignored, and the empty third cell of the new one, its C0, is accepted.
    rows.push_back({"", "", "", "", false});
    rows.push_back({"Decivolt", "dV", "", "10", false});
    std::string error;
    EXPECT_EQ(TakeUnitsGridIntoTable(units, "Voltage", rows, error), 0) << error;
    // Custom slots are packed again from 254: Kilovolt moves up from 253 to fill the place of
    // Custom A, Decivolt takes 253, and the blank row uses none, so 252 stays free.
    EXPECT_EQ(dim.Units[254].Name, "Kilovolt");
    EXPECT_EQ(dim.Units[253].Name, "Decivolt");
    EXPECT_DOUBLE_EQ(dim.Units[253].C1, 10);
    EXPECT_FALSE(dim.Units[253].Default);
    EXPECT_FALSE(dim.Units[252].IsAssigned);
    EXPECT_TRUE(dim.Units[2].Default);

    // A new dimension goes one slot after the first free slot.
    EXPECT_EQ(TakeUnitsGridIntoTable(units, "Salinity", {{"PSU", "psu", "0", "1", false}}, error), 2);
    EXPECT_EQ(units.Dimensions[2].Name, "Salinity");
    EXPECT_EQ(units.Dimensions[2].Units[254].Name, "PSU");

    // A number that does not convert leaves the table as it was.
    EXPECT_EQ(TakeUnitsGridIntoTable(units, "Voltage", {{"Bad", "b", "x1", "1", false}}, error), -1);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(dim.Units[254].Name, "Kilovolt");

    // No free slot below 254.
    TUnits full;
    // With no rows passed in, the -1 can only come from the lack of a slot.
    for (int d = 0; d < 255; ++d) full.Dimensions[d].IsAssigned = true;
    EXPECT_EQ(TakeUnitsGridIntoTable(full, "New", {}, error), -1);
    EXPECT_EQ(error, "The dimension New Could not be added to the library.");
}
