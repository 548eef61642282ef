/*
 * Looks for a sensor format file in two places and returns the first that is a regular file, the
 * path stored in the options before the project's own folder.
 */
#include "operations/DefaultFormatFile.h"

#include "projects/ProjectFolders.h"
#include "settings/ProjectOptions.h"

namespace fs = std::filesystem;

fs::path EngineeringFormatFile(const TProjectOptions& options, const fs::path& projectFolder) {
    // Receives lookup errors, so an unreachable path counts as missing instead of throwing.
    std::error_code ec;
    if (!options.DefaultFormatFile.empty()) {
        // Stored paths may carry "\" separators and another case than the disk.
        const fs::path stored = ResolveStoredPath(options.DefaultFormatFile);
        if (fs::is_regular_file(stored, ec)) return stored;
    }
    if (projectFolder.empty()) return {};
    const fs::path fallback = ProjectSubFolder(projectFolder, "FMT") / "default.sff";
    if (fs::is_regular_file(fallback, ec)) return fallback;
    return {};
}
