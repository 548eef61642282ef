#include "projects/SiteFileExport.h"

#include "processing/TimeBaseZero.h"
#include "projects/SiteFileNaming.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"

namespace {

void WriteMember(TSiteDownloadFile& file, const fs::path& folder, const std::string& name) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path path = folder / name;
    WriteFileAtomic(path, file.Data);
    file.Name = path.string();
}

}  // namespace

bool SaveFilesFromSiteFile(TSiteDownload& site, const std::string& shortFileName,
                           const TProjectEnvironment& env, const fs::path& projectFolder,
                           const TSiteFileExportOptions& options, std::string* error) {
    const std::string s = ExtractFileNameNoExt(shortFileName);
    try {
        if (env.Edition == peSingleLogger) {
            const fs::path data = env.MyLoggerDataFolder();
            WriteMember(site.Files.Prn, data, s + ".prn");
            if (!site.Files.Csv.Empty()) WriteMember(site.Files.Csv, data, s + ".csv");
            return true;
        }
        auto folder = [&](const char* name) { return ProjectSubFolder(projectFolder, name); };
        WriteMember(site.Files.Prn, folder("TXT"), s + ".prn");
        if (!site.Files.Raw.Empty()) WriteMember(site.Files.Raw, folder("RAW"), s + ".raw");
        if (!site.Files.Csv.Empty()) WriteMember(site.Files.Csv, folder("CSV"), s + ".csv");
        if (options.SavePDFFile && options.WriteChartPdf) {
            std::error_code ec;
            fs::create_directories(folder("PDF"), ec);
            options.WriteChartPdf(folder("PDF") / (s + ".pdf"));
        }
        if (!site.Files.Min.Empty()) WriteMember(site.Files.Min, folder("MIN"), s + ".min");
        if (!site.Files.Max.Empty()) WriteMember(site.Files.Max, folder("MAX"), s + ".max");
        if (!site.Files.Avg.Empty()) WriteMember(site.Files.Avg, folder("AVG"), s + ".avg");
        if (options.StartReadingsAtTimeZero) {
            const std::string prn = site.Files.Prn.Text();
            site.Files.Tbz.SetText(options.BuildTimeBaseZero
                                       ? options.BuildTimeBaseZero(prn)
                                       : JoinLines(MakeTimeBaseZeroLines(SplitLines(prn))));
            WriteMember(site.Files.Tbz, folder("TBZ"), s + ".tbz");
        }
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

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
        if (!confirmOverwrite || !confirmOverwrite(SiteOverwriteQuestion(fileName))) return false;
    }
    site.SaveFile(fileName);
    return true;
}
