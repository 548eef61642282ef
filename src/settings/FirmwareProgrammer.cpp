/*
 * Resolves the path of the flash programmer from the project settings, with both overloads ending
 * in one lookup.
 */
#include "settings/FirmwareProgrammer.h"

#include "util/IniFile.h"

namespace fs = std::filesystem;

const char* const FirmwareProgrammerKey = "Firmware Programmer";

namespace {
const char* const Section = "Gen 2 Direct Communications";
}

fs::path FirmwareProgrammerPath(const TIniFile& settings, const fs::path& programFolder) {
    const std::string set = settings.ReadString(Section, FirmwareProgrammerKey, "");
    // An absent key and an empty value give the same default; a stored path is not joined to
    // programFolder.
    return set.empty() ? programFolder / "hc08sprg" : fs::path(set);
}

fs::path FirmwareProgrammerPath(const std::string& settingsFile, const fs::path& programFolder) {
    return FirmwareProgrammerPath(settingsFile.empty() ? TIniFile() : TIniFile(settingsFile), programFolder);
}
