/*
 * Picks the folder from the first environment variable that is filled and only builds a path;
 * nothing here creates the folder or checks that it exists.
 */
#include "util/ProgramFolder.h"

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

fs::path EnvFolder(const char* name) {
    const char* value = std::getenv(name);
    if (value && *value) return fs::path(value);
    return {};
}

}  // namespace

fs::path ProgramFolderFromEnvironment() {
    if (fs::path home = EnvFolder("ORVANE_HOME"); !home.empty()) return home;
    fs::path data = EnvFolder("XDG_DATA_HOME");
    if (data.empty()) {
        fs::path user = EnvFolder("HOME");
        if (user.empty()) {
            // The error_code overload reports failure without throwing.
            std::error_code ec;
            user = fs::temp_directory_path(ec);
        }
        data = user / ".local" / "share";
    }
    return data / "Orvane";
}
