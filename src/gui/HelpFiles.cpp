/*
 * Finds the HTML help and opens its pages with the desktop's handler. A folder counts only if its
 * contents page is there, and an empty path carries "not found" from the folder search to the
 * caller.
 */
#include "HelpFiles.h"

#include <QDesktopServices>
#include <QUrl>

#include "projects/ProjectFolders.h"

namespace fs = std::filesystem;

namespace {
const char* const ContentsPage = "index.html";
}

fs::path HelpFolder(const fs::path& programFolder) {
    std::error_code ec;
    // Order is priority: the installed folder wins. With the error_code overload, an unreadable
    // folder is passed over instead of throwing.
    for (const fs::path& folder : {InstalledShareFolder(), programFolder})
        if (!folder.empty() && fs::is_regular_file(folder / "help" / ContentsPage, ec)) return folder / "help";
    return {};
}

fs::path HelpPage(const fs::path& programFolder, const QString& entry) {
    const fs::path folder = HelpFolder(programFolder);
    if (folder.empty()) return {};
    const fs::path page = entry == "Getting Started Guide" ? folder / "Getting_Started" / "Getting_Started.html"
                                                           : folder / ContentsPage;
    std::error_code ec;
    return fs::is_regular_file(page, ec) ? page : fs::path();
}

bool OpenHelpPage(const fs::path& page) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(page.string())));
}
