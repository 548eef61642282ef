/*
 * Turns the program's arguments into a plan of what to open or export; it loads nothing and shows
 * no message itself. PlanCommandLine picks one mode by testing the leading arguments in a fixed
 * order, and hands image exports to PlanImageExport. Both fill the same TCommandLinePlan, and a
 * bad image request is reported through its Error text, not by an exception.
 */
#include "app/StartupCommandLine.h"

#include <filesystem>
#include <system_error>

#include "app/FileDispatch.h"
#include "util/FileUtils.h"
#include "util/NumberText.h"
#include "util/StringUtils.h"

const char* const NotEnoughParametersText =
    "Not enough parametersOrvane.exe PRNFile {/i ImageType ImageWidth ImageHeight "
    "OutputFile}Examples:Orvane.exe c:\\myprn.prn /i JPG 640 480 c:\\myprn.jpgorOrvane.exe "
    "c:\\myprn.prn /i BMP 640 480 c:\\myprn.bmp";
const char* const UnrecognizedImageTypeUsageText =
    "Unrecognized image typeOstrand.exe PRNFile /i ImageType ImageWidth ImageHeight "
    "OutputFileExamples:Orvane.exe c:\\myprn.prn /i JPG 640 480 c:\\myprn.jpgorOrvane.exe "
    "c:\\myprn.prn /i BMP 640 480 c:\\myprn.bmp";

namespace {

// Looks only at the folder's own entries, not into subfolders, and accepts the extension in any
// letter case. A folder that is missing or cannot be opened gives false.
bool HoldsPackedProject(const std::string& folder) {
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return false;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && UpperCase(entry.path().extension().string()) == ".PPF")
            return true;
    return false;
}

// The data file may stand before or after "/i", so dataIndex is 0 or 1; in both forms the type,
// width, height and output file sit at indexes 2 to 5.
void PlanImageExport(const std::vector<std::string>& args, size_t dataIndex, TCommandLinePlan& plan) {
    plan.Mode = cmImageExport;
    // Planned before the checks, so a request that ends with Error set still lists its data file
    // for loading.
    if (dataIndex < args.size()) plan.Loads.push_back({args[dataIndex], "", 2, false});
    // data file, "/i", type, width, height, output file: six arguments in all
    if (args.size() < 6) {
        plan.Error = NotEnoughParametersText;
        return;
    }
    TImageExportRequest& r = plan.Image;
    r.ImageType = UpperCase(args[2]);
    if (r.ImageType != "JPG" && r.ImageType != "BMP") {
        plan.Error = UnrecognizedImageTypeUsageText;
        return;
    }
    if (!TryStrToInt(args[3], r.Width) || !TryStrToInt(args[4], r.Height) || r.Width <= 0 ||
        r.Height <= 0) {
        plan.Error = "'" + args[3] + " x " + args[4] + "' is not a valid image size";
        return;
    }
    r.OutputFile = args[5];
}

}  // namespace

std::string SplashVersionText(const std::string& fileVersion) {
    // A version without a dot comes back unchanged.
    size_t dot = fileVersion.rfind('.');
    return dot == std::string::npos ? fileVersion : fileVersion.substr(0, dot);
}

TCommandLinePlan PlanCommandLine(const std::vector<std::string>& args,
                                 const std::function<bool(const std::string&)>& isChartFile) {
    auto chart = [&](const std::string& f) { return isChartFile ? isChartFile(f) : FileIsGraph(f); };
    TCommandLinePlan plan;
    const size_t n = args.size();
    if (n == 0) return plan;
    if (args[0] == "/lumora") {
        plan.Mode = cmLoadFiles;
        bool cleared = false;
        for (size_t i = 1; i < n; ++i) {
            TCommandLineLoad load{args[i], n == 2 ? "" : FilePrefixOf(args[i]), 1, false};
            // Only the first chart file clears the chart; clearing again would drop the files
            // loaded just before.
            if (!cleared && chart(args[i])) load.ClearChartFirst = cleared = true;
            plan.Loads.push_back(load);
        }
        return plan;
    }
    if (args[0] == "/loadprojects") {
        plan.Mode = cmLoadProjects;
        if (n >= 2) {
            std::string folder = args[1];
            if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
            if (HoldsPackedProject(folder)) plan.ProjectsFolder = folder;
        }
        return plan;
    }
    if (args[0] == "/i") {
        PlanImageExport(args, 1, plan);
        return plan;
    }
    if (n >= 2 && args[1] == "/i") {
        // The form the usage text shows: data file first, then "/i".
        PlanImageExport(args, 0, plan);
        return plan;
    }
    plan.Mode = cmLoadFiles;
    bool first = true;
    for (size_t i = 0; i < n; ++i) {
        // Given a.txt, b.prn and c.prn, with the last two being charts, the history codes are 4,
        // 3, 4, and only b.prn gets a prefix and clears the chart.
        if (first && chart(args[i])) {
            first = false;
            plan.Loads.push_back({args[i], n == 1 ? "" : FilePrefixOf(args[i]), 3, true});
        } else {
            plan.Loads.push_back({args[i], "", 4, false});
        }
    }
    return plan;
}
