// Unit library documents.
#include <pugixml.hpp>

#include <exception>

#include "sensors/UnitsUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TUnits* units = new TUnits;
    pugi::xml_document doc;
    if (!doc.load_buffer(data, size)) return 0;
    // The library outlives the call, so what the previous document loaded is dropped first.
    units->Clear();
    try {
        units->LoadFromXMLUsingXMLDocument(doc);
    } catch (const std::exception&) {
    }
    // Also runs after a load that threw.
    units->CustomUnitsXMLText();
    return 0;
}
