// The INI reader on any text: sections, keys, values of any length, stray lines and
// line breaks. Reading values of every kind must not crash, and what the file
// writes after one load must load and write back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "util/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    TIniFile ini;
    ini.LoadFromText(text);
    for (const std::string& section : ini.ReadSections()) {
        for (const std::string& key : ini.ReadSection(section)) {
            (void)ini.ReadString(section, key, "");
            (void)ini.ReadInteger(section, key, 0);
            (void)ini.ReadInt64(section, key, 0);
            (void)ini.ReadFloat(section, key, 0);
            (void)ini.ReadBool(section, key, false);
            (void)ini.ReadBinary(section, key);
        }
        (void)ini.ReadSectionValues(section);
    }
    const std::string saved = ini.SaveToText();
    TIniFile again;
    again.LoadFromText(saved);
    if (again.SaveToText() != saved) std::abort();
    return 0;
}
