#pragma once
// The unit library: physical dimensions ("measurement types") and, for each, the
// units its values can be shown in. A reading R in unit u and the value V in the
// dimension's base unit (unit 0) satisfy R = C0(u) + V * C1(u).
//
// The table has a fixed size of 256 x 256 slots. Default-library units occupy
// indices 0, 1, 2 ... of a dimension; custom units 254, 253 ... downward. Index
// 255 is never used by the files and, held by a sensor, means "none".

#include <filesystem>
#include <string>
#include <vector>

namespace pugi {
class xml_document;
}

constexpr int NoUnitIndex = 255;
constexpr int UnitSlots = 256;

struct TUnit {
    std::string Name;          // Latin-1
    std::string Abbreviation;  // Latin-1
    double C0 = 0;
    double C1 = 0;
    bool Default = false;
    bool IsAssigned = false;
    bool Enabled = false;  // written to custom library files, never read back
};

struct TDimension {
    std::string Name;
    std::vector<TUnit> Units = std::vector<TUnit>(UnitSlots);
    bool IsAssigned = false;
    bool Default = false;  // written to custom library files, never read back
    bool Enabled = false;  // written to custom library files, never read back
};

class TUnits {
public:
    TUnits();

    std::vector<TDimension> Dimensions;  // 256 slots

    // Resets dimensions 0-254 and their units 0-254.
    void Clear();
    static TUnit GetBlankUnit();

    // Merges the document into the table without clearing it first: only the
    // fields present are set. A dimension or unit without a usable index (missing,
    // not an integer, outside 0-254) is skipped. A c0/c1 text that is not a number
    // throws EConvertError; the table keeps what was merged so far.
    void LoadFromXMLUsingXMLDocument(const pugi::xml_document& doc);
    // Replaces the document's content by the custom library: every assigned
    // dimension with its units that are assigned and not Default.
    void SaveCustomUnitsToXMLUsingXMLDocument(pugi::xml_document& doc) const;

    // File forms. Loading throws std::runtime_error (malformed XML) or
    // EConvertError (malformed number), the message naming the file.
    void LoadFromXMLFile(const std::filesystem::path& fileName);
    // Builds the custom library and writes it through a temporary file.
    void SaveCustomUnitsToXMLFile(const std::filesystem::path& fileName) const;
    // The custom library as indented XML text (UTF-8).
    std::string CustomUnitsXMLText() const;

    // Dimension index of an assigned dimension with this exact name, or -1.
    int FindDimension(const std::string& name) const;

    // ((Value - From.C0) / From.C1) * To.C1 + To.C0
    static double Convert(const TUnit& fromUnit, const TUnit& toUnit, double value);
};
