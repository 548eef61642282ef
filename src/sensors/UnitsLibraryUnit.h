#pragma once
// Rebuilding the unit library from the default library and a custom library, and
// the rules of the units page's grid (shown rows, rows taken back into the table).

#include <filesystem>
#include <string>
#include <vector>

#include "sensors/UnitsUnit.h"

struct TLoadUnitsResult {
    bool Ok = false;              // the default library (and the custom one, if any) loaded
    bool CustomLoaded = false;    // the custom library file existed and was merged
    bool CustomCreated = false;   // the project's custom library was created from the table
    std::string CustomFileShown;  // file name to show on the units page ("" when none)
    std::vector<std::string> Errors;  // messages for the user, in order
};

// LoadUnits: Clear; the default library (missing: "Orvane's default unit library
// could not be found", the table stays empty); then `unitsFileName` merged on top
// when it exists. When it does not exist and `isProjectCustomLibrary` is set (and
// not the single-logger edition), the project's custom library is created at once
// from the table. An empty `unitsFileName` loads the default library alone. A
// malformed library stops loading there with a message naming the file; the table
// keeps what was merged so far.
TLoadUnitsResult LoadUnits(TUnits& units, const std::filesystem::path& defaultLibraryFile,
                           const std::string& unitsFileName, bool isProjectCustomLibrary,
                           bool singleLoggerEdition);

extern const char* const DefaultUnitLibraryMissingMessage;

// The names of the assigned dimensions in index order, for the dimension lists of
// the units and sensor pages.
std::vector<std::string> DimensionNames(const TUnits& units);

// One row of the units page grid. Numbers are texts as typed (shown in the
// shortest decimal form); Fixed rows are the read-only default units.
struct TUnitsGridRow {
    std::string Name;
    std::string Abbreviation;
    std::string C0;
    std::string C1;
    bool Fixed = false;
};

// The grid of dimension D: its default units (0, 1 ... while assigned) as fixed
// rows, then its custom units (254, 253 ... while assigned, stopping before the
// default block).
std::vector<TUnitsGridRow> UnitsGridRows(const TUnits& units, int dimension);

// Takes the grid back into the table for the dimension named `dimensionName`
// (created one slot after the first free slot when not found). Returns the
// dimension index, or -1 with `error` set ("The dimension N Could not be added to
// the library." or a number that does not convert).
int TakeUnitsGridIntoTable(TUnits& units, const std::string& dimensionName,
                           const std::vector<TUnitsGridRow>& rows, std::string& error);

// The unit-page texts of the conversion rule for dimension D.
std::string BaseUnitCaption(const TUnits& units, int dimension);  // "V = Value  in Base SI unit (...)"
