#include "ChartPage.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "ChartView.h"
#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "projects/ProjectUnit.h"
#include "sensors/UnitsUnit.h"
#include "util/FileUtils.h"
#include "viewing/model/ChartLayout.h"
#include "viewing/model/TidyExport.h"

namespace {

std::unique_ptr<TUnits> LoadUnits(const std::string& file) {
    if (file.empty()) return nullptr;
    auto units = std::make_unique<TUnits>();
    try {
        units->LoadFromXMLFile(file);
    } catch (const std::exception&) {
        return nullptr;  // axis titles fall back to the unit names
    }
    return units;
}

TChartAxesLayout AxesLayout(const TSiteDownload& site, const TUnits* units) {
    return LayoutChartAxes(site.ChartSeriesControls, site.ChartAxes, units);
}

}  // namespace

TChartPage::TChartPage(TSiteDownload& site, TMessageSink& messages, const TProjectManager* projects,
                       const std::string& unitsFile, QWidget* parent)
    : QWidget(parent), FSite(site), FMessages(messages), FProjects(projects), FUnits(LoadUnits(unitsFile)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* tools = new QHBoxLayout();
    auto button = [&](const QString& text, const QString& hint, auto&& run) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(hint);
        b->setObjectName(hint);
        connect(b, &QToolButton::clicked, this, run);
        tools->addWidget(b);
        return b;
    };
    button("Open...", "Open data", [this] { OpenButtonClick(); });
    button("Save Chart...", "Save Chart", [this] { SaveChartButtonClick(); });
    button("Picture/PDF...", "Save the chart as a picture or a PDF document", [this] { SaveImageButtonClick(); });
    QToolButton* exportButton = button("Export", "Export the data", [] {});
    exportButton->setPopupMode(QToolButton::InstantPopup);
    auto* exportMenu = new QMenu(exportButton);
    exportMenu->setObjectName("ExportMenu");
    exportMenu->addAction("Tidy CSV (one header row)...", this, [this] { TidyCsvButtonClick(); });
    exportButton->setMenu(exportMenu);
    button("Zoom +", "Zoom in", [this] { FMain->ZoomPercent(125); });
    button("Zoom -", "Zoom out", [this] { FMain->ZoomPercent(80); });
    button("Undo Zoom", "Undo the last zoom", [this] { FMain->UndoZoom(); });
    button("Whole Chart", "Show all the data", [this] { FMain->ResetZoom(); });
    button("Annotation", "Add an annotation", [this] { AnnotationButtonClick(); });
    QToolButton* pan = button("Use right mouse button to pan", "Pan button", [] {});
    connect(pan, &QToolButton::clicked, this, [this, pan] {
        const bool right = !FMain->PansWithRightButton();
        FMain->SetPanWithRightButton(right);
        FClockReset->SetPanWithRightButton(right);
        pan->setText(right ? "Use middle mouse button to pan" : "Use right mouse button to pan");
    });
    tools->addStretch(1);
    layout->addLayout(tools);

    auto* titleRow = new QHBoxLayout();
    titleRow->addWidget(new QLabel("Chart title:", this));
    FTitleEdit = new QLineEdit(this);
    FTitleEdit->setObjectName("ChartTitleEdit");
    connect(FTitleEdit, &QLineEdit::editingFinished, this, [this] {
        FView.MainChart.Title = FTitleEdit->text().toStdString();
        FMain->SetTitle(FTitleEdit->text());
    });
    titleRow->addWidget(FTitleEdit, 1);
    layout->addLayout(titleRow);

    auto* body = new QSplitter(Qt::Horizontal, this);
    auto* side = new QWidget(body);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    auto* allRow = new QHBoxLayout();
    auto* selectAll = new QToolButton(side);
    selectAll->setText("Select all");
    selectAll->setToolTip("Select all chart series");
    auto* clearAll = new QToolButton(side);
    clearAll->setText("Clear all");
    clearAll->setToolTip("Clear all chart series");
    auto setAll = [this](bool active) {
        for (size_t i = 0; i < FView.MainChart.Series.size(); ++i) {
            FView.MainChart.Series[i].Active = active;
            FMain->SetSeriesActive(i, active);
        }
        RebuildRows();
    };
    connect(selectAll, &QToolButton::clicked, this, [setAll] { setAll(true); });
    connect(clearAll, &QToolButton::clicked, this, [setAll] { setAll(false); });
    allRow->addWidget(selectAll);
    allRow->addWidget(clearAll);
    allRow->addStretch(1);
    sideLayout->addLayout(allRow);
    auto* scroll = new QScrollArea(side);
    scroll->setObjectName("ChartSeriesScrollBox");
    scroll->setWidgetResizable(true);
    FRows = new QWidget(scroll);
    FRowsLayout = new QVBoxLayout(FRows);
    FRowsLayout->setContentsMargins(2, 2, 2, 2);
    FRowsLayout->addStretch(1);
    scroll->setWidget(FRows);
    sideLayout->addWidget(scroll, 1);
    side->setMinimumWidth(200);

    FCharts = new QSplitter(Qt::Vertical, body);
    FMain = new TChartView(FCharts);
    FMain->setObjectName("MainChart");
    FClockReset = new TChartView(FCharts);
    FClockReset->setObjectName("ClockResetChart");
    FClockReset->hide();
    connect(FMain, &TChartView::AnnotationsChanged, this,
            [this] { FView.MainChart.Annotations = FMain->Annotations(); });
    body->addWidget(side);
    body->addWidget(FCharts);
    body->setStretchFactor(1, 1);
    body->setSizes({230, 900});
    layout->addWidget(body, 1);
}

TChartPage::~TChartPage() = default;

TChartViewOptions TChartPage::Options() const {
    TChartViewOptions o;
    if (FProjects) {
        o.Load.TakeProjectOptions(FProjects->CurrentProject.Options);
        o.UseMultipleVerticalAxes = FProjects->CurrentProject.Options.UseMultipleVerticalAxes;
    }
    return o;
}

bool TChartPage::OpenFile(const QString& fileName) {
    const TChartOpenResult r = OpenFileIntoChart(fileName.toStdString(), FView, FSite, Options());
    FLastFolder = QFileInfo(fileName).absolutePath();
    ShowView(r);
    for (const std::string& w : r.Warnings) FMessages.DisplayWarning(w);
    if (!r.Ok) FMessages.DisplayError(r.ErrorMessage);
    return r.Ok;
}

void TChartPage::ShowView(const TChartOpenResult& result) {
    const TChartAxesLayout layout = AxesLayout(FSite, FUnits.get());
    const bool perUnit = result.UseMultipleVerticalAxes;
    FMain->ShowChart(FView.MainChart, perUnit ? &layout : nullptr);
    FClockReset->ShowChart(FView.ClockResetChart, perUnit ? &layout : nullptr);
    FClockReset->setVisible(FView.ClockResetPanelVisible);
    FTitleEdit->setText(QString::fromStdString(FView.MainChart.Title));
    if (perUnit)
        for (const std::string& e : layout.Errors) FMessages.DisplayError(e);
    RebuildRows();
}

void TChartPage::RebuildRows() {
    while (FRowsLayout->count() > 1) {
        QLayoutItem* item = FRowsLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (const TSeriesControlRow& row : SeriesControlRows(FSite.ChartSeriesControls)) {
        const QString i = QString::number(row.SeriesIndex);
        auto* panel = new QWidget(FRows);
        panel->setObjectName("SeriesControlPanel" + i);
        auto* h = new QHBoxLayout(panel);
        h->setContentsMargins(0, 0, 0, 0);
        auto* check = new QCheckBox(panel);
        check->setObjectName("SeriesControlCheckBox" + i);
        const size_t index = row.SeriesIndex;
        const bool exists = index < FView.MainChart.Series.size();
        check->setChecked(exists && FView.MainChart.Series[index].Active);
        check->setEnabled(exists);
        if (exists) {
            const TChartColor c = FView.MainChart.Series[index].Color;
            check->setStyleSheet(QString("QCheckBox { color: rgb(%1,%2,%3); }").arg(c.R).arg(c.G).arg(c.B));
        }
        connect(check, &QCheckBox::toggled, this, [this, index](bool on) {
            if (index < FView.MainChart.Series.size()) FView.MainChart.Series[index].Active = on;
            FMain->SetSeriesActive(index, on);
        });
        auto* label = new QLabel(QString::fromStdString(row.Label), panel);
        label->setObjectName("SeriesControlLabel" + i);
        label->setMinimumWidth(40);
        auto* name = new QLabel(QString::fromStdString(SeriesTitle(row.Name, row.Unit)), panel);
        name->setObjectName("SeriesControlEdit" + i);
        h->addWidget(check);
        h->addWidget(label);
        h->addWidget(name, 1);
        FRowsLayout->insertWidget(FRowsLayout->count() - 1, panel);
    }
}

int TChartPage::SeriesRowCount() const { return FRowsLayout->count() - 1; }

bool TChartPage::SaveChartFile(const QString& fileName) {
    FView.MainChart.Annotations = FMain->Annotations();
    std::string error;
    if (!::SaveChartFile(fileName.toStdString(), FView, FSite, error)) {
        FMessages.DisplayError(error);
        return false;
    }
    return true;
}

bool TChartPage::SaveImage(const QString& fileName, int width, int height) {
    QString error;
    if (!FMain->SaveImage(fileName, width, height, error)) {
        FMessages.DisplayError(error.toStdString());
        return false;
    }
    return true;
}

bool TChartPage::SaveTidyCsv(const QString& fileName) {
    const TSiteDownloadFile& source = TidySource(FSite.Files, FSite.GraphFileType);
    std::string csv, error;
    if (source.Empty())
        error = "There is no processed data in the view to export";
    else if (!TidyCsvText(source.Text(), csv, error))
        error = source.Name + ": " + error;
    else if (const TResult r = TryWriteFileAtomic(fileName.toStdString(), csv); !r.ok())
        error = r.Message();
    if (error.empty()) return true;
    FMessages.DisplayError(error);
    return false;
}

void TChartPage::TidyCsvButtonClick() {
    const QString file = QFileDialog::getSaveFileName(this, "Export the data as a tidy CSV", FLastFolder,
                                                      "CSV file (*.csv)");
    if (!file.isEmpty()) SaveTidyCsv(QFileInfo(file).suffix().isEmpty() ? file + ".csv" : file);
}

void TChartPage::NewGraph() {
    StartNewView(FView, FSite);
    ShowView(TChartOpenResult());
}

void TChartPage::OpenButtonClick() {
    const QString file = QFileDialog::getOpenFileName(
        this, "Open data", FLastFolder,
        "Data files (*.prn *.min *.max *.avg *.tbz *.csv *.lsf *.dcf);;All files (*)");
    if (!file.isEmpty()) OpenFile(file);
}

void TChartPage::SaveChartButtonClick() {
    const QString file = QFileDialog::getSaveFileName(this, "Save Chart", FLastFolder,
                                                      "Chart file (*.dcf)");
    if (!file.isEmpty()) SaveChartFile(QFileInfo(file).suffix().isEmpty() ? file + ".dcf" : file);
}

void TChartPage::SaveImageButtonClick() {
    const QString file = QFileDialog::getSaveFileName(
        this, "Save the chart", FLastFolder,
        "PNG picture (*.png);;JPEG picture (*.jpg);;Bitmap (*.bmp);;PDF Files (*.pdf)");
    if (file.isEmpty()) return;
    int width = 0, height = 0;
    if (QFileInfo(file).suffix().toLower() == "pdf" && FProjects) {
        width = FProjects->CurrentProject.Options.PDFFileWidth;
        height = FProjects->CurrentProject.Options.PDFFileHeight;
    }
    SaveImage(file, width, height);
}

void TChartPage::AnnotationButtonClick() {
    bool ok = false;
    const QString text = QInputDialog::getText(this, "ANNOTATION", "Enter your Annotation",
                                               QLineEdit::Normal, "ANNOTATION", &ok);
    if (ok && !text.isEmpty()) FMain->AddAnnotation(text, QPoint(100, 100));
}

TPagePlug MakeChartPagePlug(TPageServices& s) {
    auto* page = new TChartPage(s.Site, s.Messages, &s.Projects, s.State.DefaultUnitsFile, s.Window);
    TApplicationState* state = &s.State;  // lives as long as the window
    return TPagePlug{page,
                     {{"Open", [page] { page->OpenButtonClick(); }},
                      {"Save", [page] { page->SaveChartButtonClick(); }},
                      {"Clear", [page] { page->NewGraph(); }},
                      // A file opened through the window's file dispatch (its name is the
                      // state's selected file): a data file, a chart file or a site file.
                      {"LoadFile", [page, state] { page->OpenFile(QString::fromStdString(state->CurrentSelectedFile)); }},
                      {"ShowSite", [page, state] { page->OpenFile(QString::fromStdString(state->CurrentSelectedFile)); }}}};
}

int RenderChartImage(const std::string& dataFile, const std::string& outFile, int width, int height,
                     const std::string& unitsFile, std::string& error) {
    TSiteDownload site;
    TDataViewModel view;
    const TChartOpenResult r = OpenFileIntoChart(dataFile, view, site, TChartViewOptions());
    if (!r.Ok) {
        error = r.ErrorMessage;
        return -1;
    }
    const std::unique_ptr<TUnits> units = LoadUnits(unitsFile);
    const TChartAxesLayout layout = AxesLayout(site, units.get());
    TChartView chart;
    chart.resize(width > 0 ? width : 1000, height > 0 ? height : 600);
    chart.ShowChart(view.MainChart, r.UseMultipleVerticalAxes ? &layout : nullptr);
    QString message;
    if (!chart.SaveImage(QString::fromStdString(outFile), width > 0 ? width : 1000,
                         height > 0 ? height : 600, message)) {
        error = message.toStdString();
        return -1;
    }
    return chart.VerticalAxisCount();
}
