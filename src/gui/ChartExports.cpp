// The chart page's exports: the data in the spreadsheet program, the chart on
// a printer, in a print preview, on the clipboard and as a PDF, and the view's
// data file saved under a new name.

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>

#include "ChartPage.h"
#include "chart/ChartView.h"
#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "projects/ProjectUnit.h"
#include "sensors/SensorFormat.h"
#include "util/FileTransaction.h"
#include "util/FileUtils.h"
#include "util/StringUtils.h"
#include "viewing/model/SpreadsheetExport.h"

namespace {

// The member, folder and dialog filter of each kind of view.
struct TDataFileKind {
    // Compared with the view's GraphFileType, case included.
    const char* Type;
    // A pointer to member, so one row of the table can pick its file out of the site's Files for
    // both the suggested name and the data to save.
    TSiteDownloadFile TSiteDownloadFiles::*Member;
    // Subfolder of the project in which the save dialog starts. It need not match the type: PRN
    // files start in TXT.
    const char* Folder;
    const char* Filter;
};
// The PRN row must stay first, because KindOf falls back to the first row.
constexpr TDataFileKind kDataFileKinds[] = {
    {"PRN", &TSiteDownloadFiles::Prn, "TXT", "Processed Data File (*.prn)"},
    {"MIN", &TSiteDownloadFiles::Min, "MIN", "Minimum Readings File (*.min)"},
    {"MAX", &TSiteDownloadFiles::Max, "MAX", "Maximum Readings File (*.max)"},
    {"AVG", &TSiteDownloadFiles::Avg, "AVG", "Average Readings File (*.avg)"},
    {"TBZ", &TSiteDownloadFiles::Tbz, "TBZ", "Time Base Zero File (*.tbz)"},
    {"CSV", &TSiteDownloadFiles::Csv, "CSV", "Comma Separated Variable File (*.csv)"},
};
// SaveDataButtonClick preselects the CSV entry by its full text, so that entry must keep the same
// wording here and there.
const char* const kStandardFilters =
    "Processed Data File (*.prn);;Comma Separated Variable File (*.csv);;Raw Data File (*.raw);;"
    "Minimum Readings FIle (*.min);;Maximum Readings FIle (*.max);;Average Readings File (*.avg);;"
    "Time Base Zero File (*.tbz)";

const TDataFileKind& KindOf(const std::string& graphFileType) {
    for (const TDataFileKind& k : kDataFileKinds)
        if (graphFileType == k.Type) return k;
    return kDataFileKinds[0];  // any other view saves its PRN
}

}  // namespace

// Falls back to the last used folder when there is no project list or no active project.
std::string TChartPage::ProjectFolder() const {
    return FProjects && !FProjects->ActiveProjectPath.empty() ? FProjects->ActiveProjectPath
                                                              : FLastFolder.toStdString();
}

// True means the file may be written, either because the name is free or because the user agreed.
// No is the default button.
bool TChartPage::AskReplace(const QString& fileName) {
    if (!QFileInfo::exists(fileName)) return true;
    return QMessageBox::warning(this, "Warning",
                                "The file " + fileName + " already exists.  Would you like to replace the existing file?",
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

// Builds the text first, then finds a name, writes and opens, so a failed conversion leaves no
// file behind. False can also mean that the file was written but could not be opened.
bool TChartPage::OpenInSpreadsheet() {
    // Without a project list the conversion runs on default options.
    TProjectOptions options;
    if (FProjects) options = FProjects->CurrentProject.Options;
    std::string text, error;
    if (!SpreadsheetCsvText(FSite, options, TOrmSensorFormat(), text, error)) {
        FMessages.DisplayError(error);
        return false;
    }
    QString file = QString::fromStdString(TemporaryCsvFileName(TempDir()));
    if (file.isEmpty()) {
        FMessages.DisplayInfo(
            "Orvane could not create a temporary csv file using its default naming structure, Please provide a "
            "file name.");
        // Repeats until the user gives a name that is still free or cancels. Existing files are
        // refused here rather than replaced.
        for (;;) {
            file = QFileDialog::getSaveFileName(this, "", QString::fromStdString(TempDir()), " CSV File for excel (*.csv)");
            if (file.isEmpty()) return false;
            if (!QFileInfo::exists(file)) break;
            FMessages.DisplayError("The file " + file.toStdString() + " already exists please choose a different file");
        }
    }
    const TResult written = TryWriteFileAtomic(file.toStdString(), text);
    if (!written.ok()) {
        FMessages.DisplayError(written.Message());
        return false;
    }
    return FOpenWithSystem(file);
}

void TChartPage::PrintChart(QPrinter& printer) {
    QCPPainter painter(&printer);
    // The printable area in the printer's own dots, so the scale below fits whatever resolution
    // and paper are set.
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    // The chart as it is on the screen, scaled to the page's width.
    const int width = std::max(FMain->width(), 400), height = std::max(FMain->height(), 300);
    // The smaller ratio keeps the whole chart on the page undistorted. A 1000 x 500 chart on 3000
    // x 2000 dots has ratios 3 and 4; with 3 it prints 3000 x 1500.
    const double scale = std::min(page.width() / double(width), page.height() / double(height));
    // Each call switches on one mode and leaves the others, so both apply: vector output, and no
    // cached bitmaps that would print coarsely.
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    painter.scale(scale, scale);
    FMain->toPainter(&painter, width, height);
}

QPrintPreviewDialog* TChartPage::MakePrintPreview() {
    auto* preview = new QPrintPreviewDialog(this);
    preview->setObjectName("ChartPrintPreview");
    preview->setWindowTitle("Print Preview");
    preview->printer()->setPageOrientation(QPageLayout::Landscape);
    // The preview asks for its pages again when its settings change, so the chart is drawn anew
    // for the current paper and orientation.
    connect(preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { PrintChart(*p); });
    return preview;
}

void TChartPage::PrintPreviewButtonClick() {
    QPrintPreviewDialog* preview = MakePrintPreview();
    // open() returns at once, so the preview must delete itself on closing; otherwise each one
    // would stay until its parent page is destroyed.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->open();
}

void TChartPage::PrintButtonClick() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    // The dialog changes this printer directly, so PrintChart uses the paper and orientation
    // chosen there.
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted) PrintChart(printer);
}

void TChartPage::CopyChartToClipboard() {
    QApplication::clipboard()->setImage(FMain->ToImage(0, 0));
}

// True once the PDF is written; whether it then opens does not affect the result.
bool TChartPage::SaveChartPdf(const QString& fileName) {
    int width = 1024, height = 768;
    if (FProjects) {
        width = FProjects->CurrentProject.Options.PDFFileWidth;
        height = FProjects->CurrentProject.Options.PDFFileHeight;
    }
    try {
        // The chart is drawn under the reserved name, and Commit is reached only after drawing
        // succeeded. Exceptions from either step end as a message and false.
        TFileTransaction files;
        const QString temporary = QString::fromStdString(files.Reserve(fileName.toStdString()).string());
        QString error;
        if (!FMain->SaveImageAs(temporary, "PDF", width, height, error)) {
            FMessages.DisplayError("Cannot write " + fileName.toStdString());
            return false;
        }
        files.Commit();
    } catch (const std::exception& e) {
        FMessages.DisplayError(e.what());
        return false;
    }
    FOpenWithSystem(fileName);
    return true;
}

void TChartPage::PdfButtonClick() {
    const std::filesystem::path folder = std::filesystem::path(ProjectFolder()) / "PDF";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string base = ExtractFileName(FSite.Files.Prn.Name);
    // The suggestion comes from the PRN name: site1.prn gives site1_CHART.pdf, and with no name it
    // is Chart_CHART.pdf.
    if (base.empty()) base = "Chart";
    base = std::filesystem::path(base).stem().string();
    const QString file = QFileDialog::getSaveFileName(
        this, "Save the chart as PDF", QString::fromStdString((folder / (base + "_CHART.pdf")).string()),
        "PDF Files (*.pdf);;All Files (*.*)");
    if (!file.isEmpty()) SaveChartPdf(file);
}

bool TChartPage::SaveDataFile(const QString& fileName) {
    // The chosen extension alone decides for raw data, in upper or lower case: a name ending in
    // .raw saves the Raw file even from an averages view. Otherwise the current view's own file is
    // saved.
    const bool raw = UpperCase(ExtractFileExt(fileName.toStdString())) == ".RAW";
    const TSiteDownloadFile& member = raw ? FSite.Files.Raw : FSite.Files.*KindOf(FSite.GraphFileType).Member;
    const TResult written = TryWriteFileAtomic(fileName.toStdString(), member.Data);
    if (!written.ok()) {
        FMessages.DisplayError(written.Message());
        return false;
    }
    return true;
}

void TChartPage::SaveDataButtonClick() {
    const TDataFileKind& kind = KindOf(FSite.GraphFileType);
    const std::string folder = (std::filesystem::path(ProjectFolder()) / kind.Folder).string();
    const std::string name = ExtractFileName((FSite.Files.*kind.Member).Name);
    // The view's own filter goes first so that it can be preselected. A CSV view uses the standard
    // list alone, which already holds its filter.
    const QString filters = FSite.GraphFileType == "CSV" ? QString(kStandardFilters)
                                                         : QString(kind.Filter) + ";;" + kStandardFilters;
    QString selected = FSite.GraphFileType == "CSV" ? "Comma Separated Variable File (*.csv)" : kind.Filter;
    QFileDialog dialog(this, "Save data logger data", QString::fromStdString(folder), filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);  // the question below asks it
    dialog.selectNameFilter(selected);
    dialog.selectFile(QString::fromStdString(name));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString file = dialog.selectedFiles().first();
    if (!AskReplace(file)) return;
    SaveDataFile(file);
}
