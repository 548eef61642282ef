/*
 * Keeps one on/off value per project in an ini file. Reading and writing build the same path and
 * open the file anew on each call, so no state is held here between calls.
 */
#include "operations/ExtendedDelay.h"

#include <stdexcept>

#include "util/IniFile.h"

const char* const ExtendedDelayWarning =
    "WARNING!!  You MUST have an extended delay enabled ROM installed in your datalogger for this function "
    "to work properly.  Failing to do so will result in unpredictable behaviour from the logger.";

namespace {

// Shared by reading and writing; with another name, values already stored would no longer be
// found.
constexpr const char* Key = "ExtDelay";

std::string RegistryFile(const std::filesystem::path& programFolder) {
    return (programFolder / "registry.ini").string();
}

}  // namespace

bool ReadExtendedDelay(const std::filesystem::path& programFolder, const std::string& project) {
    const TIniFile ini(RegistryFile(programFolder));
    return ini.ReadBool(project, Key, false);
}

bool WriteExtendedDelay(const std::filesystem::path& programFolder, const std::string& project, bool on,
                        std::string& error) {
    try {
        TIniFile ini(RegistryFile(programFolder));
        ini.WriteBool(project, Key, on);
        // Stands inside the try so that an exception while updating the file becomes the error
        // text and a false result. On success the error text is left as it was.
        ini.UpdateFile();
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}
