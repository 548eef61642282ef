/*
 * Writes a site download's embedded files into the project's folders, and holds the wording and
 * the overwrite rule for saving the site file itself. The export puts the RAW file on disk at once
 * and stages the others in a TFileTransaction, so that they are committed together. One overload
 * leaves the commit to the caller; the other wraps it with a transaction of its own. The export
 * also changes the site object, since member names become paths, so it has to run before a save
 * that should record them.
 */
#include "projects/SiteFileExport.h"

#include "processing/TimeBaseZero.h"
#include "projects/SiteFileNaming.h"
#include "util/FileTransaction.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"

namespace {

// A folder that cannot be created is not reported here; the failure shows when the file in it is
// written.
fs::path MemberPath(const fs::path& folder, const std::string& name) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder / name;
}

// A member prepared in the transaction; its Name is the path it will have.
void StageMember(TFileTransaction& files, TSiteDownloadFile& file, const fs::path& folder,
                 const std::string& name) {
    const fs::path path = MemberPath(folder, name);
    files.Write(path, std::string_view(reinterpret_cast<const char*>(file.Data.data()), file.Data.size()));
    file.Name = path.string();
}

}  // namespace

bool SaveFilesFromSiteFile(TSiteDownload& site, const std::string& shortFileName,
                           const TProjectEnvironment& env, const fs::path& projectFolder,
                           const TSiteFileExportOptions& options, TFileTransaction& files,
                           std::string* error) {
    // "Site12.lsf" gives "Site12", the base of the names below, such as "Site12.raw".
    const std::string s = ExtractFileNameNoExt(shortFileName);
    auto folder = [&](const char* name) { return ProjectSubFolder(projectFolder, name); };
    std::string rawKept;
    try {
        if (env.Edition != peSingleLogger && !site.Files.Raw.Empty()) {
            const fs::path raw = MemberPath(folder("RAW"), s + ".raw");
            // Written directly and not through `files`, so a later Discard cannot take it away.
            WriteFileAtomic(raw, site.Files.Raw.Data);
            site.Files.Raw.Name = raw.string();
            rawKept = raw.string();
        }
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
    try {
        // This edition ends here, with one data folder in place of the project's folders and no
        // PDF or time-base-zero file.
        if (env.Edition == peSingleLogger) {
            const fs::path data = env.MyLoggerDataFolder();
            if (!site.Files.Prn.Empty()) StageMember(files, site.Files.Prn, data, s + ".prn");
            if (!site.Files.Csv.Empty()) StageMember(files, site.Files.Csv, data, s + ".csv");
            return true;
        }
        // A download cut short before any whole record has no PRN: no empty file for it.
        if (!site.Files.Prn.Empty()) StageMember(files, site.Files.Prn, folder("TXT"), s + ".prn");
        if (!site.Files.Csv.Empty()) StageMember(files, site.Files.Csv, folder("CSV"), s + ".csv");
        // The callback produces the file itself, at the path Reserve returns, which ties the PDF
        // to the same transaction.
        if (options.SavePDFFile && options.WriteChartPdf)
            options.WriteChartPdf(files.Reserve(MemberPath(folder("PDF"), s + ".pdf")));
        if (!site.Files.Min.Empty()) StageMember(files, site.Files.Min, folder("MIN"), s + ".min");
        if (!site.Files.Max.Empty()) StageMember(files, site.Files.Max, folder("MAX"), s + ".max");
        if (!site.Files.Avg.Empty()) StageMember(files, site.Files.Avg, folder("AVG"), s + ".avg");
        // Replaces what Tbz held with text rebuilt from PRN. With the option off, a Tbz already in
        // the site is not exported.
        if (options.StartReadingsAtTimeZero && !site.Files.Prn.Empty()) {
            const std::string prn = site.Files.Prn.Text();
            site.Files.Tbz.SetText(options.BuildTimeBaseZero
                                       ? options.BuildTimeBaseZero(prn)
                                       : JoinLines(MakeTimeBaseZeroLines(SplitLines(prn))));
            StageMember(files, site.Files.Tbz, folder("TBZ"), s + ".tbz");
        }
        return true;
    } catch (const std::exception& e) {
        // Drops what was staged before the failure, so the caller has nothing partial to commit.
        files.Discard();
        if (error) {
            *error = e.what();
            // Empty when no RAW file was written, and then the message does not mention one.
            if (!rawKept.empty()) *error += "; the download is kept in the RAW file " + rawKept;
        }
        return false;
    }
}

bool SaveFilesFromSiteFile(TSiteDownload& site, const std::string& shortFileName,
                           const TProjectEnvironment& env, const fs::path& projectFolder,
                           const TSiteFileExportOptions& options, std::string* error) {
    TFileTransaction files;
    if (!SaveFilesFromSiteFile(site, shortFileName, env, projectFolder, options, files, error)) return false;
    try {
        files.Commit();
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

// Only the folder depends on the project; the title, filter and extension are the struct's
// defaults.
TSiteSaveDialog SiteSaveDialog(const TProjectEnvironment& env, const fs::path& projectFolder) {
    TSiteSaveDialog dialog;
    dialog.InitialFolder = SiteFileFolder(env, projectFolder);
    return dialog;
}

std::string SiteOverwriteQuestion(const std::string& fileName) {
    return "The file " + fileName + " already exists.  Do you want to overwrite the existing file?";
}

std::string SiteCaption(const std::string& appTitle, const std::string& project,
                        const std::string& siteFileName) {
    return appTitle + " - " + project + " - " + ExtractFileNameNoExt(siteFileName);
}

bool SaveSiteDownloadAs(TSiteDownload& site, const std::string& fileName,
                        const std::function<bool(const std::string&)>& confirmOverwrite) {
    std::error_code ec;
    if (fs::exists(PathFromStored(fileName), ec)) {
        // A missing callback counts as No, so a file found here is not replaced without an answer.
        if (!confirmOverwrite || !confirmOverwrite(SiteOverwriteQuestion(fileName))) return false;
    }
    site.SaveFile(fileName);
    return true;
}
