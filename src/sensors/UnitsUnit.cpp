/*
 * Keeps the table of dimensions and units, merges XML libraries into it, writes its custom part
 * back as XML and converts values between units. Loading runs from file text to a parsed document,
 * then through ReadDimension and ReadUnit, which write straight into the slots named by the index
 * elements. Saving builds a document, turns it into text and hands that to the file writer.
 * Because loading merges, the order of loads matters: a later file overrides the fields it
 * contains, and Clear is needed first for a fresh table.
 */
#include "sensors/UnitsUnit.h"

#include <pugixml.hpp>

#include <sstream>
#include <stdexcept>
#include <vector>

#include "util/ConvertError.h"
#include "util/FileUtils.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

// The index text of the first child element named "index"; false when missing or
// not an integer in 0-254.
bool ReadSlotIndex(const pugi::xml_node& node, int& index) {
    pugi::xml_node indexNode = node.child("index");
    if (!indexNode) return false;
    int value = 0;
    if (!TryStrToInt(indexNode.child_value(), value)) return false;
    // Slot 255 is refused because sensors use that index to mean no unit.
    if (value < 0 || value > 254) return false;
    index = value;
    return true;
}

// The table holds Latin-1 while the XML side is UTF-8; the save code converts the other way.
std::string ElementText(const pugi::xml_node& node) { return Utf8ToLatin1(node.child_value()); }

// The element name and both indices go into the message, so a bad number can be found in a large
// library; LoadFromXMLFile adds the file name.
double ReadNumber(const pugi::xml_node& node, int dimension, int unit) {
    double value = 0;
    if (!TryStrToFloatEitherSeparator(node.child_value(), value)) {
        throw EConvertError("'" + std::string(node.child_value()) + "' is not a valid floating point value (" +
                            node.name() + " of unit " + std::to_string(unit) + " of dimension " +
                            std::to_string(dimension) + ")");
    }
    return value;
}

void ReadUnit(TDimension& dim, int dimensionIndex, const pugi::xml_node& unitNode) {
    int u = 0;
    // The index is looked up before the fields are read, so it may stand anywhere in the element,
    // and a unit without a usable one changes nothing.
    if (!ReadSlotIndex(unitNode, u)) return;
    TUnit& unit = dim.Units[u];
    for (pugi::xml_node child = unitNode.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const std::string name = child.name();
        if (name == "name") {
            unit.Name = ElementText(child);
            unit.IsAssigned = true;
        } else if (name == "abbreviation") {
            unit.Abbreviation = ElementText(child);
        } else if (name == "c0") {
            unit.C0 = ReadNumber(child, dimensionIndex, u);
        } else if (name == "c1") {
            unit.C1 = ReadNumber(child, dimensionIndex, u);
        } else if (name == "default") {
            // Any text other than true clears the flag, while a missing element leaves it as it
            // was. A custom file that reuses a default unit's index with false therefore turns
            // that slot into a custom unit, which is then saved with the others.
            unit.Default = SameText(Trim(child.child_value()), "true");
        }
    }
    // Also marks a unit that has an index but no name.
    unit.IsAssigned = true;
}

void ReadDimension(TUnits& units, const pugi::xml_node& dimNode) {
    int d = 0;
    if (!ReadSlotIndex(dimNode, d)) return;
    TDimension& dim = units.Dimensions[d];
    for (pugi::xml_node child = dimNode.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        const std::string name = child.name();
        if (name == "name") {
            dim.Name = ElementText(child);
        } else if (name == "units") {
            for (pugi::xml_node unitNode = child.first_child(); unitNode;
                 unitNode = unitNode.next_sibling()) {
                if (unitNode.type() == pugi::node_element && std::string(unitNode.name()) == "unit")
                    ReadUnit(dim, d, unitNode);
            }
        }
        // The index element itself is a child, so each dimension that gets this far is marked
        // assigned even if it has no name or units.
        dim.IsAssigned = true;
    }
}

const char* BoolText(bool value) { return value ? "true" : "false"; }

// The text is stored raw; pugixml escapes characters such as & and < when the document is saved.
void AddTextElement(pugi::xml_node parent, const char* name, const std::string& text) {
    parent.append_child(name).append_child(pugi::node_pcdata).set_value(text.c_str());
}

}  // namespace

// Creates all 256 dimensions with 256 units each at once. The rest of the code indexes these
// vectors without checking their size, so they must not be shrunk.
TUnits::TUnits() : Dimensions(UnitSlots) {}

// Blanks the slots in place instead of resizing, so the vectors keep their length and references
// to slots stay valid.
void TUnits::Clear() {
    for (int d = 0; d < 255; ++d) {
        TDimension& dim = Dimensions[d];
        dim.Name.clear();
        dim.IsAssigned = dim.Default = dim.Enabled = false;
        for (int u = 0; u < 255; ++u) dim.Units[u] = GetBlankUnit();
    }
}

TUnit TUnits::GetBlankUnit() { return TUnit(); }

// Finds dimension elements at any depth, whatever the root is called. When two of them carry the
// same index, the later one in the document overrides the fields it contains.
void TUnits::LoadFromXMLUsingXMLDocument(const pugi::xml_document& doc) {
    // Depth first in document order, without recursion (documents may nest deeply).
    pugi::xml_node root = doc.document_element();
    if (!root) return;
    std::vector<pugi::xml_node> stack{root};
    while (!stack.empty()) {
        pugi::xml_node node = stack.back();
        stack.pop_back();
        if (std::string(node.name()) == "dimension") ReadDimension(*this, node);
        std::vector<pugi::xml_node> children;
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
            if (child.type() == pugi::node_element) children.push_back(child);
        // Pushed in reverse so that the first child is popped first: children A, B, C go on as C,
        // B, A and come off as A, B, C. Without this, the wrong one of two duplicates would win.
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
}

void TUnits::SaveCustomUnitsToXMLUsingXMLDocument(pugi::xml_document& doc) const {
    doc.reset();
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("unitsLibrary");
    for (int d = 0; d < 255; ++d) {
        const TDimension& dim = Dimensions[d];
        // An assigned dimension is written even when it has no custom units, so a dimension the
        // user added survives a reload.
        if (!dim.IsAssigned) continue;
        pugi::xml_node dimNode = root.append_child("dimension");
        AddTextElement(dimNode, "index", IntToStr(d));
        AddTextElement(dimNode, "name", Latin1ToUtf8(dim.Name));
        AddTextElement(dimNode, "default", BoolText(dim.Default));
        AddTextElement(dimNode, "enabled", BoolText(dim.Enabled));
        pugi::xml_node unitsNode = dimNode.append_child("units");
        for (int u = 0; u < 255; ++u) {
            const TUnit& unit = dim.Units[u];
            // Default units are left out because LoadUnits reads them from the default library
            // before it merges the custom file.
            if (!unit.IsAssigned || unit.Default) continue;
            pugi::xml_node unitNode = unitsNode.append_child("unit");
            // The slot number is stored rather than implied by position, so a unit returns to the
            // same index that sensors hold.
            AddTextElement(unitNode, "index", IntToStr(u));
            AddTextElement(unitNode, "name", Latin1ToUtf8(unit.Name));
            AddTextElement(unitNode, "abbreviation", Latin1ToUtf8(unit.Abbreviation));
            AddTextElement(unitNode, "c0", FloatToStr(unit.C0));
            AddTextElement(unitNode, "c1", FloatToStr(unit.C1));
            AddTextElement(unitNode, "default", "false");
            AddTextElement(unitNode, "enabled", BoolText(unit.Enabled));
        }
    }
}

void TUnits::LoadFromXMLFile(const std::filesystem::path& fileName) {
    std::string text = ReadFileText(fileName);
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    // The whole text is parsed before the merge starts, so malformed XML leaves the table
    // unchanged. A bad number is found only during the merge, after earlier fields have been
    // stored.
    if (!parsed) {
        throw std::runtime_error(fileName.string() + " is not a valid units library: " +
                                 parsed.description() + " at offset " +
                                 std::to_string(parsed.offset));
    }
    try {
        LoadFromXMLUsingXMLDocument(doc);
    } catch (const EConvertError& e) {
        // Rethrown as the same type, so callers can still tell a bad number from malformed XML.
        throw EConvertError(fileName.string() + ": " + e.what());
    }
}

std::string TUnits::CustomUnitsXMLText() const {
    pugi::xml_document doc;
    SaveCustomUnitsToXMLUsingXMLDocument(doc);
    std::ostringstream out;
    // The document already has its own declaration node, so pugixml does not add a second one.
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

void TUnits::SaveCustomUnitsToXMLFile(const std::filesystem::path& fileName) const {
    // The text is complete before the file is touched, so a failure while building it leaves an
    // existing file alone.
    WriteFileAtomic(fileName, CustomUnitsXMLText());
}

// With duplicate names the lowest index wins.
int TUnits::FindDimension(const std::string& name) const {
    for (int d = 0; d < 255; ++d)
        if (Dimensions[d].IsAssigned && Dimensions[d].Name == name) return d;
    return -1;
}

// Goes through the base unit: the division undoes the source's offset and factor, then the
// target's are applied. From C0 32, C1 1.8 to C0 0, C1 1, the value 212 becomes (212 - 32) / 1.8 =
// 100. A blank source unit has C1 0, so the result is infinite or not a number instead of an
// error.
double TUnits::Convert(const TUnit& fromUnit, const TUnit& toUnit, double value) {
    return ((value - fromUnit.C0) / fromUnit.C1) * toUnit.C1 + toUnit.C0;
}
