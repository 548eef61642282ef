/*
 * Fills the unit table from a default library file with an optional custom file merged over it,
 * and turns one dimension of that table into editable grid rows and back. LoadUnits supplies the
 * content the other functions read; the TUnits object passed in is their shared state.
 * UnitsGridRows and TakeUnitsGridIntoTable mirror each other: default units fill slots upward from
 * 0, custom units downward from 254, and the blank slots between the two blocks end both scans.
 */
#include "sensors/UnitsLibraryUnit.h"

#include <exception>

#include "util/ConvertError.h"
#include "util/FileUtils.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

const char* const DefaultUnitLibraryMissingMessage =
    "Orvane's default unit library could not be found";

TLoadUnitsResult LoadUnits(TUnits& units, const std::filesystem::path& defaultLibraryFile,
                           const std::string& unitsFileName, bool isProjectCustomLibrary,
                           bool singleLoggerEdition) {
    TLoadUnitsResult result;
    units.Clear();
    std::error_code ec;
    // With the error_code overload a file system error counts as a missing file instead of
    // throwing.
    if (!std::filesystem::exists(defaultLibraryFile, ec)) {
        result.Errors.push_back(DefaultUnitLibraryMissingMessage);
        return result;
    }
    try {
        units.LoadFromXMLFile(defaultLibraryFile);
    } catch (const std::exception& e) {
        result.Errors.push_back(e.what());
        return result;
    }
    if (unitsFileName.empty()) {
        result.Ok = true;
        return result;
    }
    const std::filesystem::path custom = PathFromStored(unitsFileName);
    if (std::filesystem::exists(custom, ec)) {
        try {
            units.LoadFromXMLFile(custom);
        } catch (const std::exception& e) {
            result.Errors.push_back(e.what());
            return result;
        }
        result.CustomLoaded = true;
        result.CustomFileShown = unitsFileName;
    } else if (isProjectCustomLibrary && !singleLoggerEdition) {
        try {
            // The table holds just the default library here, so the new file lists its assigned
            // dimensions and leaves out units flagged Default.
            units.SaveCustomUnitsToXMLFile(custom);
            result.CustomCreated = true;
        } catch (const std::exception& e) {
            result.Errors.push_back(e.what());
        }
    }
    // A failed creation is the one error that can reach this line, as load failures returned
    // earlier. A custom file that is absent and not to be created still gives Ok.
    result.Ok = result.Errors.empty();
    return result;
}

std::vector<std::string> DimensionNames(const TUnits& units) {
    std::vector<std::string> names;
    for (int d = 0; d < 255; ++d)
        if (units.Dimensions[d].IsAssigned) names.push_back(units.Dimensions[d].Name);
    return names;
}

std::vector<TUnitsGridRow> UnitsGridRows(const TUnits& units, int dimension) {
    std::vector<TUnitsGridRow> rows;
    if (dimension < 0 || dimension > 254) return rows;
    const TDimension& dim = units.Dimensions[dimension];
    int defaults = 0;
    // The scan stops at the first unassigned slot. With units in 0, 1, 2, 253 and 254 it ends with
    // defaults at 3, and the loop below then adds 254 and 253 in that order.
    while (defaults < 255 && dim.Units[defaults].IsAssigned) {
        const TUnit& u = dim.Units[defaults];
        rows.push_back({u.Name, u.Abbreviation, FloatToStr(u.C0), FloatToStr(u.C1), true});
        ++defaults;
    }
    // The lower bound keeps a completely filled dimension from listing its default units a second
    // time as custom rows.
    for (int i = 254; i >= defaults && dim.Units[i].IsAssigned; --i) {
        const TUnit& u = dim.Units[i];
        rows.push_back({u.Name, u.Abbreviation, FloatToStr(u.C0), FloatToStr(u.C1), false});
    }
    return rows;
}

namespace {

// A blank cell counts as 0, so an untouched grid row converts without an error and can be
// recognised as empty.
double GridNumber(const std::string& text) {
    if (Trim(text).empty()) return 0;
    return StrToFloat(text);
}

}  // namespace

int TakeUnitsGridIntoTable(TUnits& units, const std::string& dimensionName,
                           const std::vector<TUnitsGridRow>& rows, std::string& error) {
    error.clear();
    // Convert every row first, so a bad number leaves the table as it was.
    struct Parsed {
        TUnit Unit;
        bool Fixed;
    };
    std::vector<Parsed> parsed;
    for (const TUnitsGridRow& row : rows) {
        TUnit unit;
        try {
            unit.C0 = GridNumber(row.C0);
            unit.C1 = GridNumber(row.C1);
        } catch (const EConvertError& e) {
            error = e.what();
            return -1;
        }
        unit.Name = row.Name;
        unit.Abbreviation = row.Abbreviation;
        // Only a row with no texts and two zero coefficients is dropped. The custom rows after it
        // then move up one slot, so their indices change.
        if (unit.Name.empty() && unit.Abbreviation.empty() && unit.C0 == 0 && unit.C1 == 0) continue;
        unit.IsAssigned = true;
        unit.Default = row.Fixed;
        parsed.push_back({unit, row.Fixed});
    }

    int d = units.FindDimension(dimensionName);
    if (d < 0) {
        int firstFree = -1;
        for (int i = 0; i < 254; ++i) {
            if (!units.Dimensions[i].IsAssigned) {
                firstFree = i;
                break;
            }
        }
        if (firstFree < 0 || firstFree + 1 > 254) {
            error = "The dimension " + dimensionName + " Could not be added to the library.";
            return -1;
        }
        d = firstFree + 1;
        units.Dimensions[d].Name = dimensionName;
        units.Dimensions[d].IsAssigned = true;
    }
    TDimension& dim = units.Dimensions[d];
    int defaults = 0;
    for (const Parsed& p : parsed)
        if (p.Fixed) dim.Units[defaults++] = p.Unit;
    int custom = 254;
    // Custom rows go to 254, 253 and so on in grid order, the order in which UnitsGridRows lists
    // them again.
    for (const Parsed& p : parsed) {
        if (p.Fixed) continue;
        if (custom < defaults) break;  // no room left between the two blocks
        dim.Units[custom--] = p.Unit;
    }
    // Erases units left from a longer earlier list and restores the gap the scans rely on. With 3
    // fixed and 2 custom rows, defaults is 3 and custom is 252, so slots 252 down to 3 become
    // blank.
    for (int i = custom; i >= defaults; --i) dim.Units[i] = TUnits::GetBlankUnit();
    return d;
}

// Unit 0 is the dimension's base unit. An index outside 0-254, such as NoUnitIndex, gives empty
// parentheses.
std::string BaseUnitCaption(const TUnits& units, int dimension) {
    if (dimension < 0 || dimension > 254) return "V = Value  in Base SI unit ()";
    return "V = Value  in Base SI unit (" + units.Dimensions[dimension].Units[0].Name + ")";
}
