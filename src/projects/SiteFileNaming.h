#pragma once
// Default names of site files and complete-memory-transfer files, and the search
// for a logger's newest site file.

#include <filesystem>
#include <functional>
#include <string>

#include "projects/ProjectFolders.h"
#include "projects/SiteDownloadUnit.h"
#include "util/DateTimeUtils.h"

namespace fs = std::filesystem;

// What names are made of: the logger's unit number and description.
struct TSiteNameLogger {
    int UnitNumber = 0;
    std::string UnitDescription;
};
// Unit number and description of a raw logger header (bytes of 32 or less and 127
// read as blanks).
TSiteNameLogger SiteNameLoggerFromHeader(const TSiteHeaderBytes& header);
// From any decoded header record with `UnitNumber` and `UnitDescription`.
template <class TDecodedHeader>
TSiteNameLogger SiteNameLogger(const TDecodedHeader& header) {
    return {static_cast<int>(header.UnitNumber), std::string(header.UnitDescription)};
}

// The folders whose files decide whether a name is free.
struct TSiteNamingFolders {
    fs::path Site, Csv, Raw, Note;
};
// The project's SITE, CSV, RAW and NOTE folders; "My Logger Data" for all four in
// the single-logger edition.
TSiteNamingFolders SiteNamingFolders(const TProjectEnvironment& env, const fs::path& projectFolder);
// SITE of the project, or "My Logger Data" in the single-logger edition.
fs::path SiteFileFolder(const TProjectEnvironment& env, const fs::path& projectFolder);

// Questions asked when every default name is taken. `Report` shows a message;
// `ChooseFile` shows a save dialog in `folder` proposing `proposedName` and returns
// false when the user cancels.
struct TFileNamePrompt {
    std::function<void(const std::string& message)> Report;
    std::function<bool(const fs::path& folder, const std::string& proposedName,
                       const std::string& defaultExt, std::string& chosen)>
        ChooseFile;
};

// "Site_007_Bridge_Jan_05_2024", or with "_Sector_<n>" before the date during a
// partial download (sector > 0). "Site_<number>_<description>" is made safe for a
// file name (SafeFileNamePart): nothing the logger sends can lead out of a folder.
std::string SiteBaseName(const TSiteNameLogger& logger, TDateTime today, int sector = 0);
// "", "A" ... "Z", "AA" ... "ZZ" for index 0 ... 702.
std::string SiteNameSuffix(int index);

// The first free name; empty when every name is taken and the user cancels.
std::string DefaultSiteFileName(const TSiteNameLogger& logger, const TSiteNamingFolders& folders,
                                TDateTime today, int sector, const TFileNamePrompt& prompt);
std::string DefaultCmtFileName(const TSiteNameLogger& logger, const fs::path& projectFolder,
                               TDateTime today, const TFileNamePrompt& prompt);
// Without extension: the caller appends "_Sector_" + sector + ".cmt".
std::string DefaultCmtFileNameForSectors(const TSiteNameLogger& logger,
                                         const fs::path& projectFolder, TDateTime today,
                                         const TFileNamePrompt& prompt);

// The newest "*.lsf" in `siteFolder` whose name holds "Site_<number>_<name>";
// `scannerSiteFile` wins when it is given and exists. Empty when none.
std::string FindMostRecentSiteFile(const TSiteNameLogger& logger, const fs::path& siteFolder,
                                   const std::string& scannerSiteFile = {});
