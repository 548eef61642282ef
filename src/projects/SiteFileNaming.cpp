/*
 * Builds default file names from a logger's number, description and a date, then tests them on
 * disk with one suffix after another until one is free. When all of them are taken, the choice
 * passes to the user through the prompt callbacks. The search for the newest site file uses the
 * same logger text as the names, so the two must change together. Names are only tested here and
 * nothing is created, so a repeated call gives the same answer until the caller has written a
 * file.
 */
#include "projects/SiteFileNaming.h"

#include "util/FileUtils.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

namespace {

// 1 + 26 + 676 = 703 tries: the bare name, one letter, two letters. It must stay in step with
// SiteNameSuffix, where index 703 would already give '[' as its first character.
constexpr int kSuffixCount = 1 + 26 + 26 * 26;
// Room for the sector, the date, a suffix and the longest ending added to a base
// name ("_Sector_NN", "_Mmm_dd_yyyy", "ZZ", "_All_Sectors.zip").
constexpr size_t kMaxLoggerPartBytes = MaxFileNameBytes - 64;

bool Exists(const fs::path& p) {
    // The error code overload does not throw; a path that cannot be examined counts as not
    // existing.
    std::error_code ec;
    return fs::exists(p, ec);
}

// Every default name starts here, and the description comes from the logger: it
// is made safe before any folder is joined to it.
std::string LoggerPart(const TSiteNameLogger& logger) {
    // Trim drops the blanks that SiteNameLoggerFromHeader puts in for padding bytes. The byte
    // limit covers the whole "Site_..." text, which leaves 64 bytes for whatever is added behind
    // it.
    return SafeFileNamePart(
        "Site_" + IntToStrPadded(logger.UnitNumber, 3) + "_" + Trim(logger.UnitDescription),
        kMaxLoggerPartBytes);
}

// The slashes of the pattern come out as '_', because a slash in a name would be read as a folder.
std::string DatePart(TDateTime today) { return FormatDateTime("mmm/dd/yyyy", today, '_'); }

// Asks for a file name until the user picks one that does not exist or cancels.
std::string AskForName(const TFileNamePrompt& prompt, const std::string& message,
                       const fs::path& folder, const std::string& proposed) {
    if (prompt.Report) prompt.Report(message);
    // Without a dialog the result is the same as a cancel: an empty name.
    if (!prompt.ChooseFile) return {};
    // There is no limit on the tries. `chosen` is new in each round, so a refused name cannot come
    // back as the answer.
    for (;;) {
        std::string chosen;
        if (!prompt.ChooseFile(folder, proposed, "lsf", chosen) || chosen.empty()) return {};
        if (!Exists(PathFromStored(chosen))) return chosen;
        if (prompt.Report)
            prompt.Report("The file " + chosen + " already exists please choose a different file");
    }
}

}  // namespace

TSiteNameLogger SiteNameLoggerFromHeader(const TSiteHeaderBytes& header) {
    TSiteNameLogger logger;
    // Byte 0 is the unit number (0 to 255) and bytes 1 to 11 are the description.
    logger.UnitNumber = header[0];
    for (int i = 1; i <= 11; ++i) {
        // Unsigned, so that bytes of 128 and more are not negative and do not fall under the test
        // for 32 or less.
        const uint8_t c = header[i];
        logger.UnitDescription += (c <= 32 || c == 127) ? ' ' : static_cast<char>(c);
    }
    return logger;
}

TSiteNamingFolders SiteNamingFolders(const TProjectEnvironment& env,
                                     const fs::path& projectFolder) {
    // With one folder for all four kinds, the extensions alone keep the files apart.
    if (env.Edition == peSingleLogger) {
        const fs::path data = env.MyLoggerDataFolder();
        return {data, data, data, data};
    }
    return {ProjectSubFolder(projectFolder, "SITE"), ProjectSubFolder(projectFolder, "CSV"),
            ProjectSubFolder(projectFolder, "RAW"), ProjectSubFolder(projectFolder, "NOTE")};
}

fs::path SiteFileFolder(const TProjectEnvironment& env, const fs::path& projectFolder) {
    return SiteNamingFolders(env, projectFolder).Site;
}

std::string SiteBaseName(const TSiteNameLogger& logger, TDateTime today, int sector) {
    if (sector > 0)
        return LoggerPart(logger) + "_Sector_" + IntToStr(sector) + "_" + DatePart(today);
    return LoggerPart(logger) + "_" + DatePart(today);
}

std::string SiteNameSuffix(int index) {
    if (index <= 0) return {};
    if (index <= 26) return std::string(1, static_cast<char>('A' + index - 1));
    // Two letters count in base 26 from index 27: 27 gives i = 0 and "AA", 53 gives i = 26 and
    // "BA", 702 gives i = 675 and "ZZ".
    const int i = index - 27;
    return std::string{static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26)};
}

std::string DefaultSiteFileName(const TSiteNameLogger& logger, const TSiteNamingFolders& folders,
                                TDateTime today, int sector, const TFileNamePrompt& prompt) {
    const std::string base = SiteBaseName(logger, today, sector);
    for (int i = 0; i < kSuffixCount; ++i) {
        const std::string name = base + SiteNameSuffix(i);
        // The files of one download share their base name, so it must be free in all four folders.
        // A leftover .raw alone is enough to move on to the next suffix.
        if (!Exists(folders.Site / (name + ".lsf")) && !Exists(folders.Csv / (name + ".csv")) &&
            !Exists(folders.Raw / (name + ".raw")) && !Exists(folders.Note / (name + ".pad")))
            return (folders.Site / (name + ".lsf")).string();
    }
    return AskForName(prompt,
                      "Orvane could not create a site file using its default naming structure, "
                      "Please provide a site file name. The additional files will also be given "
                      "this filename.",
                      folders.Site, base);
}

namespace {

// Shared search for both cmt variants. With `sectors` the result has no extension, since the
// caller adds the sector ending; otherwise it is a complete .cmt path.
std::string CmtName(const TSiteNameLogger& logger, const fs::path& projectFolder,
                    TDateTime today, const TFileNamePrompt& prompt, bool sectors) {
    const fs::path folder = ProjectSubFolder(projectFolder, "CMT");
    // Sector 0 keeps the sector out of the base name; for sector files it follows the date and
    // suffix instead.
    const std::string base = SiteBaseName(logger, today, 0);
    for (int i = 0; i < kSuffixCount; ++i) {
        const std::string name = base + SiteNameSuffix(i);
        if (sectors) {
            // Sector 1 stands for the whole set: a suffix is passed over when its first sector
            // file exists.
            if (!Exists(folder / (name + "_Sector_1.cmt"))) return (folder / name).string();
        } else if (!Exists(folder / (name + ".cmt"))) {
            return (folder / (name + ".cmt")).string();
        }
    }
    TFileNamePrompt cmtPrompt = prompt;
    // AskForName passes "lsf" as the default extension, so the copy's callback swaps in "cmt". An
    // empty callback must stay empty, because AskForName tests it to see whether there is a
    // dialog. The captured references live long enough, as the copy is used only in this call.
    if (prompt.ChooseFile)
        cmtPrompt.ChooseFile = [&](const fs::path& f, const std::string& p, const std::string&,
                                   std::string& chosen) {
            return prompt.ChooseFile(f, p, "cmt", chosen);
        };
    std::string chosen =
        AskForName(cmtPrompt,
                   "Orvane could not create a cmt file using its default naming structure, Please "
                   "provide a cmt file name. The site file will also be given this filename.",
                   folder, base);
    // The user may pick "X.cmt"; it is cut to "X" so that the caller's "_Sector_1.cmt" does not
    // follow another extension.
    if (sectors && !chosen.empty() && SameText(ExtractFileExt(chosen), ".cmt"))
        chosen = ChangeFileExt(chosen, "");
    return chosen;
}

}  // namespace

std::string DefaultCmtFileName(const TSiteNameLogger& logger, const fs::path& projectFolder,
                               TDateTime today, const TFileNamePrompt& prompt) {
    return CmtName(logger, projectFolder, today, prompt, false);
}

std::string DefaultCmtFileNameForSectors(const TSiteNameLogger& logger,
                                         const fs::path& projectFolder, TDateTime today,
                                         const TFileNamePrompt& prompt) {
    return CmtName(logger, projectFolder, today, prompt, true);
}

std::string FindMostRecentSiteFile(const TSiteNameLogger& logger, const fs::path& siteFolder,
                                   const std::string& scannerSiteFile) {
    // The given file is returned as it is, without comparing its name with the logger.
    if (!scannerSiteFile.empty() && Exists(PathFromStored(scannerSiteFile))) return scannerSiteFile;
    const std::string wanted = LoggerPart(logger);
    std::error_code ec;
    fs::path best;
    fs::file_time_type bestTime{};
    // A folder that cannot be opened gives an empty loop and so an empty result.
    for (const auto& entry : fs::directory_iterator(siteFolder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string name = entry.path().filename().string();
        if (!EndsText(".lsf", name) || name.find(wanted) == std::string::npos ||
            IsSaveTemporaryName(name))
            continue;
        const auto t = entry.last_write_time(ec);
        if (ec) continue;
        // The first candidate is taken whatever its time, since the zero `bestTime` is the file
        // clock's epoch and need not lie before a file's time. Equal times go to the greater name,
        // so the result does not depend on directory order: "..._2024A.lsf" beats "..._2024.lsf"
        // because 'A' sorts after '.'.
        if (best.empty() || t > bestTime ||
            (t == bestTime && entry.path().filename() > best.filename())) {
            best = entry.path();
            bestTime = t;
        }
    }
    return best.string();
}
