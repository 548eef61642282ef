/*
 * Builds the page that shows one download's data as charts and lets the user retitle, rename,
 * convert, shift in time and export it. Two stores sit behind it: FView, the model the charts are
 * drawn from, and FSite, the caller's download with its series names, units and file contents.
 * Opening a file fills both, then ShowView pushes them into the two chart widgets, the title edit,
 * the UTC offset fields and the series rows. Edits travel the other way: a handler changes the
 * model or the site first, then updates the chart and rebuilds the rows. Annotations can be moved
 * on the chart itself, so they are copied back into FView before a redraw or a save.
 */
#include "ChartPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QUrl>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <QVBoxLayout>

#include "chart/ChartView.h"
#include "interaction/ApplicationState.h"
#include "interaction/MessageSink.h"
#include "util/StringUtils.h"
#include "projects/ProjectUnit.h"
#include "sensors/SensorFormatTexts.h"
#include "sensors/UnitsUnit.h"
#include "util/FileUtils.h"
#include "viewing/model/ChartLayout.h"
#include "viewing/model/TidyExport.h"
#include "viewing/model/PrnReader.h"
#include "viewing/model/SeriesDescriptors.h"
#include "viewing/model/SeriesUnitEdit.h"

namespace {

// Gives null both for an empty name and for a file that throws while loading, so callers have one
// case to test. A half-loaded library is never returned: the unique_ptr frees it on the way out of
// the catch.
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

// Worked out afresh from the site on each call and not kept, because renaming or converting a
// series changes the controls it is computed from. A null `units` is passed on as it is.
TChartAxesLayout AxesLayout(const TSiteDownload& site, const TUnits* units) {
    return LayoutChartAxes(site.ChartSeriesControls, site.ChartAxes, units);
}

}  // namespace

// Keeps references to `site` and `messages` and the plain pointer `projects`, so all three must
// outlive the page. The unit library is read once, here. The button handlers are connected before
// FMain and FClockReset exist; that works because they look the members up when clicked, not when
// connected.
TChartPage::TChartPage(TSiteDownload& site, TMessageSink& messages, const TProjectManager* projects,
                       const std::string& unitsFile, QWidget* parent)
    : QWidget(parent), FSite(site), FMessages(messages), FProjects(projects), FUnits(LoadUnits(unitsFile)) {
    // The default way to hand a file to the system; SetSystemOpener replaces it. fromLocalFile is
    // needed because a bare path is not a valid URL, for instance with a drive letter or a "#" in
    // it.
    FOpenWithSystem = [](const QString& file) { return QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* tools = new QHBoxLayout();
    // Makes a tool button, connects it and adds it to the row. The hint serves as tooltip and as
    // object name, so rewording a tooltip also changes the name that findChild has to be given.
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
    // The click handler is empty because InstantPopup opens the menu as soon as the button is
    // pressed.
    QToolButton* exportButton = button("Export", "Export the data", [] {});
    exportButton->setPopupMode(QToolButton::InstantPopup);
    auto* exportMenu = new QMenu(exportButton);
    exportMenu->setObjectName("ExportMenu");
    exportMenu->addAction("Tidy CSV (one header row)...", this, [this] { TidyCsvButtonClick(); });
    exportButton->setMenu(exportMenu);
    // 125 and 80 are reciprocal steps (1.25 x 0.80 = 1), so one click in followed by one click out
    // restores the scale.
    button("Zoom +", "Zoom in", [this] { FMain->ZoomPercent(125); });
    button("Zoom -", "Zoom out", [this] { FMain->ZoomPercent(80); });
    button("Undo Zoom", "Undo the last zoom", [this] { FMain->UndoZoom(); });
    button("Whole Chart", "Show all the data", [this] { FMain->ResetZoom(); });
    button("Annotation", "Add an annotation", [this] { AnnotationButtonClick(); });
    button("Excel", "Open data in excel", [this] { SpreadsheetButtonClick(); });
    button("PDF", "Save the chart as a PDF file", [this] { PdfButtonClick(); });
    button("Copy", "Copy data logger data to clipboard", [this] { CopyChartToClipboard(); });
    button("Preview", "Print current readings", [this] { PrintPreviewButtonClick(); });
    button("Save Data...", "Save data logger data", [this] { SaveDataButtonClick(); });
    QToolButton* pan = button("Use right mouse button to pan", "Pan button", [] {});
    // The text names what the next click will do, not the present state: while the right button
    // pans, it offers the middle one. Both charts are switched together, with the main chart's
    // setting as the one that is read.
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
    // The title goes into the model as well as the widget; with the widget alone, the next
    // ShowChart would draw the old title again.
    connect(FTitleEdit, &QLineEdit::editingFinished, this, [this] {
        FView.MainChart.Title = FTitleEdit->text().toStdString();
        FMain->SetTitle(FTitleEdit->text());
    });
    titleRow->addWidget(FTitleEdit, 1);
    layout->addLayout(titleRow);

    // Where the time axis takes its UTC offset from.
    auto* offsetRow = new QHBoxLayout();
    offsetRow->addWidget(new QLabel("UTC offset from:", this));
    FOffsetFromLogger = new QRadioButton("Logger", this);
    FOffsetFromLogger->setObjectName("UTCOffsetFromLoggerRadioButton");
    FOffsetFromComputer = new QRadioButton("Computer", this);
    FOffsetFromComputer->setObjectName("UTCOffsetFromComputerRadioButton");
    FOffsetCustom = new QRadioButton("Custom", this);
    FOffsetCustom->setObjectName("UTCOffsetCustomRadioButton");
    // The group makes the three sources exclude each other.
    auto* sources = new QButtonGroup(this);
    for (QRadioButton* r : {FOffsetFromLogger, FOffsetFromComputer, FOffsetCustom}) {
        sources->addButton(r);
        offsetRow->addWidget(r);
    }
    FOffsetFromLogger->setChecked(true);
    offsetRow->addWidget(new QLabel("Graph time axis is UTC", this));
    FOffsetText = new QLineEdit(this);
    FOffsetText->setObjectName("UTCOffsetEdit");
    FOffsetText->setMaximumWidth(70);
    FOffsetCode = new QSpinBox(this);
    FOffsetCode->setObjectName("UTCOffsetSpinEdit");
    FOffsetCode->setRange(0, 255);
    offsetRow->addWidget(FOffsetText);
    offsetRow->addWidget(FOffsetCode);
    offsetRow->addStretch(1);
    layout->addLayout(offsetRow);
    // clicked is emitted for the user's clicks but not by setChecked, so ShowUTCOffsetFields can
    // set these buttons without starting another offset change.
    connect(FOffsetFromLogger, &QRadioButton::clicked, this, [this] { SetUTCOffsetSource(usLogger); });
    connect(FOffsetFromComputer, &QRadioButton::clicked, this, [this] { SetUTCOffsetSource(usComputer); });
    connect(FOffsetCustom, &QRadioButton::clicked, this, [this] { SetUTCOffsetSource(usCustom); });
    // A text that cannot be read leaves the offset as it was: the error quotes the text, then the
    // fields are filled again from the view, which removes the bad entry.
    connect(FOffsetText, &QLineEdit::editingFinished, this, [this] {
        if (!FUpdatingOffset && !SetCustomUTCOffset(FOffsetText->text())) {
            FMessages.DisplayError(FOffsetText->text().toStdString() + " is not a vaild UTC offset.");
            ShowUTCOffsetFields();
        }
    });
    // Ignores changes made by ShowUTCOffsetFields, and any made while another source is selected.
    // Without the first test, filling the field would apply the offset again.
    connect(FOffsetCode, &QSpinBox::valueChanged, this, [this](int code) {
        if (FUpdatingOffset || !FOffsetCustom->isChecked()) return;
        ApplyUTCOffsetCode(code);
    });
    ShowUTCOffsetFields();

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
    // Switches every series in the model and on the main chart, then rebuilds the rows so their
    // check boxes follow. The clock-reset chart is left as it is.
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
    // This stretch keeps the rows at the top and must stay the last item: RebuildRows inserts
    // before it and stops deleting when one item is left, and SeriesRowCount subtracts it.
    FRowsLayout->addStretch(1);
    scroll->setWidget(FRows);
    sideLayout->addWidget(scroll, 1);
    side->setMinimumWidth(200);

    FCharts = new QSplitter(Qt::Vertical, body);
    FMain = new TChartView(FCharts);
    FMain->setObjectName("MainChart");
    FClockReset = new TChartView(FCharts);
    FClockReset->setObjectName("ClockResetChart");
    // Stays hidden until ShowView finds that the view has a clock-reset panel to show.
    FClockReset->hide();
    connect(FMain, &TChartView::AnnotationsChanged, this,
            [this] { FView.MainChart.Annotations = FMain->Annotations(); });
    body->addWidget(side);
    body->addWidget(FCharts);
    // Item 1 is the chart side, so extra window width goes to the charts and not to the series
    // list.
    body->setStretchFactor(1, 1);
    body->setSizes({230, 900});
    layout->addWidget(body, 1);
}

TChartPage::~TChartPage() = default;

// Reads the project at each call, so a change of the current project's options takes effect with
// the next file opened or converted. Without projects the defaults of TChartViewOptions stand.
TChartViewOptions TChartPage::Options() const {
    TChartViewOptions o;
    if (FProjects) {
        o.Load.TakeProjectOptions(FProjects->CurrentProject.Options);
        o.UseMultipleVerticalAxes = FProjects->CurrentProject.Options.UseMultipleVerticalAxes;
    }
    return o;
}

// ShowView runs for a failed result too, so the widgets match whatever FView and FSite hold
// afterwards. Messages come after the redraw, warnings before the error. The folder is remembered
// even on failure, as the start for the next dialog.
bool TChartPage::OpenFile(const QString& fileName) {
    const TChartOpenResult r = OpenFileIntoChart(fileName.toStdString(), FView, FSite, Options());
    FLastFolder = QFileInfo(fileName).absolutePath();
    ShowView(r);
    for (const std::string& w : r.Warnings) FMessages.DisplayWarning(w);
    if (!r.Ok) FMessages.DisplayError(r.ErrorMessage);
    return r.Ok;
}

// Brings all widgets in line with FView and FSite; call it after anything that replaces the view.
// The layout is passed only when the result asks for an axis per unit, and its errors are reported
// only then, since a shared axis does not use it.
void TChartPage::ShowView(const TChartOpenResult& result) {
    const TChartAxesLayout layout = AxesLayout(FSite, FUnits.get());
    const bool perUnit = result.UseMultipleVerticalAxes;
    // Kept for later redraws such as an offset change, which have no open result to ask.
    FPerUnit = perUnit;
    FMain->ShowChart(FView.MainChart, perUnit ? &layout : nullptr);
    FClockReset->ShowChart(FView.ClockResetChart, perUnit ? &layout : nullptr);
    FClockReset->setVisible(FView.ClockResetPanelVisible);
    FTitleEdit->setText(QString::fromStdString(FView.MainChart.Title));
    ShowUTCOffsetFields();
    if (perUnit)
        for (const std::string& e : layout.Errors) FMessages.DisplayError(e);
    RebuildRows();
}

// Throws all rows away and builds them from the site's series controls. The widgets are deleted at
// once, not with deleteLater, so this must not run from within a signal of a row's own edit or
// combo box.
void TChartPage::RebuildRows() {
    while (FRowsLayout->count() > 1) {
        // takeAt hands the item over to the caller, and deleting a layout item does not delete its
        // widget, so both are deleted here, the widget first while the item can still name it.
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
        // Rows come from the site's controls and series from the view, and the two counts may
        // differ. With 5 rows and 3 series, rows 3 and 4 appear unchecked and disabled.
        const bool exists = index < FView.MainChart.Series.size();
        // Set before toggled is connected, so filling in the state does not count as a user's
        // change.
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
        // Names and units are held as Latin-1 bytes, and the edits convert back with toLatin1.
        // Reading them as UTF-8 here would garble a degree sign, for example.
        auto* name = new QLineEdit(QString::fromLatin1(row.Name.c_str()), panel);
        name->setObjectName("SeriesControlEdit" + i);
        // A long name shows its beginning, and all of it in the tooltip.
        name->setCursorPosition(0);
        name->setToolTip(name->text());
        name->setMinimumWidth(name->fontMetrics().horizontalAdvance("Channel 10") + 8);
        // editingFinished also fires when the field merely loses focus, so the text is compared
        // with the stored name, both trimmed: "Temp " against "Temp" starts nothing. The timer's
        // lambda takes the text by value because the rebuild deletes the edit.
        connect(name, &QLineEdit::editingFinished, this, [this, index, name] {
            const QString text = name->text();
            // The rows are built again afterwards: not inside the edit's own signal.
            if (index < FSite.ChartSeriesControls.SensorNames.size() &&
                text.trimmed().toLatin1().toStdString() != Trim(FSite.ChartSeriesControls.SensorNames[index]))
                QTimer::singleShot(0, this, [this, index, text] { RenameSeries(index, text); });
        });
        h->addWidget(check);
        h->addWidget(label);
        h->addWidget(name, 1);
        auto* combo = new QComboBox(panel);
        combo->setObjectName("SeriesControlComboBox" + i);
        if (FUnits)
            for (const std::string& u : UnitChoices(*FUnits, row.DimensionIndex))
                combo->addItem(QString::fromLatin1(u.c_str()));
        else
            combo->addItem("");
        // A single entry leaves nothing to convert to; that includes the one blank entry added
        // when there is no unit library.
        combo->setEnabled(combo->count() > 1);
        combo->setMaximumWidth(90);
        auto* unitEdit = new QLineEdit(QString::fromLatin1(row.Unit.c_str()), panel);
        unitEdit->setObjectName("SeriesControlUnitEdit" + i);
        unitEdit->setMaximumWidth(60);
        unitEdit->setCursorPosition(0);
        // activated reports a user's choice even when the entry is the one already displayed. This
        // matters because the combo is not set to the series' present unit, which the edit beside
        // it shows, so its first entry must be selectable as well.
        connect(combo, &QComboBox::activated, this, [this, index, combo](int) {
            const QString text = combo->currentText();
            if (!text.isEmpty()) QTimer::singleShot(0, this, [this, index, text] { ConvertUnit(index, text); });
        });
        // Compares exactly, without trimming, unlike the name edit: an added blank counts as a new
        // unit text.
        connect(unitEdit, &QLineEdit::editingFinished, this, [this, index, unitEdit] {
            const QString text = unitEdit->text();
            // The rows are built again afterwards: not inside the edit's own signal.
            if (index < FSite.ChartSeriesControls.Units.size() &&
                text.toLatin1().toStdString() != FSite.ChartSeriesControls.Units[index])
                QTimer::singleShot(0, this, [this, index, text] { RelabelUnit(index, text); });
        });
        h->addWidget(combo);
        h->addWidget(unitEdit);
        FRowsLayout->insertWidget(FRowsLayout->count() - 1, panel);
    }
}

// Fills the offset controls from FView and never changes it. The flag and the signal blockers stop
// the edits' handlers; otherwise setting the spin box could call ApplyUTCOffsetCode, which calls
// this method again. The text and code fields can be edited only for a custom offset.
void TChartPage::ShowUTCOffsetFields() {
    FUpdatingOffset = true;
    const QSignalBlocker a(FOffsetText), b(FOffsetCode);
    FOffsetFromLogger->setChecked(FView.UTCOffsetSource == usLogger);
    FOffsetFromComputer->setChecked(FView.UTCOffsetSource == usComputer);
    FOffsetCustom->setChecked(FView.UTCOffsetSource == usCustom);
    FOffsetFromComputer->setEnabled(FView.ComputerAndCustomChoicesEnabled);
    FOffsetCustom->setEnabled(FView.ComputerAndCustomChoicesEnabled);
    FOffsetText->setEnabled(FView.UTCOffsetSource == usCustom);
    FOffsetCode->setEnabled(FView.UTCOffsetSource == usCustom);
    FOffsetText->setText(QString::fromStdString(GetUTCOffsetStringFromValue(FView.ShownUTCOffsetCode)));
    FOffsetCode->setValue(FView.ShownUTCOffsetCode);
    FUpdatingOffset = false;
}

// Moves the main chart to a new offset and redraws it. NoUTCOffset changes nothing, which covers a
// logger that gave no offset. The leading :: below is needed because this member hides the free
// function of the same name, which does the work on the view.
void TChartPage::ApplyUTCOffsetCode(int code) {
    if (code == NoUTCOffset) return;
    ::ApplyUTCOffsetCode(FView, FSite.ChartSeriesControls, code);
    FView.ShownUTCOffsetCode = code;
    // Must come before ShowChart, which draws the annotations from the model: ones dragged since
    // the last copy would jump back.
    FView.MainChart.Annotations = FMain->Annotations();
    const TChartAxesLayout layout = AxesLayout(FSite, FUnits.get());
    FMain->ShowChart(FView.MainChart, FPerUnit ? &layout : nullptr);
    ShowUTCOffsetFields();
}

// Choosing usCustom applies no new code; it keeps the one shown and opens the fields for typing.
// The last call is needed for that case, and for a logger without an offset, where
// ApplyUTCOffsetCode returns before it refreshes the fields.
void TChartPage::SetUTCOffsetSource(TUTCOffsetSource source) {
    FView.UTCOffsetSource = source;
    if (source == usLogger) {
        ApplyUTCOffsetCode(FSite.ChartSeriesControls.UTCOffsetFromLogger);
    } else if (source == usComputer) {
        // The computer's offset from UTC now, daylight saving included.
        const int minutes = QDateTime::currentDateTime().offsetFromUtc() / 60;
        // The code counts quarter hours from 127, which stands for UTC itself. For +05:30, minutes
        // is 330 and 4 * 330 / 60 = 22, giving 149; for -03:30 it is -210, then -14, giving 113.
        // Multiplying before dividing keeps the quarters: 330 / 60 first would leave 5 whole
        // hours.
        ApplyUTCOffsetCode(127 + 4 * minutes / 60);
    }
    ShowUTCOffsetFields();
}

// The text is parsed before anything is touched, so a false return leaves both the source and the
// offset unchanged.
bool TChartPage::SetCustomUTCOffset(const QString& text) {
    const int code = GetUTCOffsetValueFromTextString(text.trimmed().toStdString());
    if (code == NoUTCOffset) return false;
    FView.UTCOffsetSource = usCustom;
    ApplyUTCOffsetCode(code);
    return true;
}

// Changes what the unit is called, and the series title with it, without loading the data again as
// ConvertUnit does. The PRN file is named to the helper only if the view is of type PRN and the
// file is still on disk.
bool TChartPage::RelabelUnit(size_t series, const QString& unit) {
    std::string error;
    TSeriesUnitFiles files;
    if (FSite.GraphFileType == "PRN" && std::filesystem::is_regular_file(FSite.Files.Prn.Name))
        files.PrnFile = FSite.Files.Prn.Name;
    if (!RelabelSeriesUnit(FSite, series, unit.toLatin1().toStdString(), files, error)) {
        FMessages.DisplayError(error);
        return false;
    }
    const TSiteDownloadSeriesControls& c = FSite.ChartSeriesControls;
    const std::string name = series < c.SensorNames.size() ? Trim(c.SensorNames[series]) : "";
    if (series < FView.MainChart.Series.size()) {
        FView.MainChart.Series[series].Title = SeriesTitle(name, Trim(unit.toLatin1().toStdString()));
        // The chart may hold fewer graphs than the model has series, and graph() needs a valid
        // index. Setting a graph's name does not repaint, hence the replot.
        if (series < static_cast<size_t>(FMain->graphCount()))
            FMain->graph(static_cast<int>(series))->setName(QString::fromLatin1(FView.MainChart.Series[series].Title.c_str()));
        FMain->replot();
    }
    RebuildRows();
    return true;
}

// The free function gets FView as well as the site and updates the title there, so all that
// remains is to copy that title to the chart and rebuild the rows. On failure neither is touched.
bool TChartPage::RenameSeries(size_t series, const QString& name) {
    std::string error;
    TSeriesUnitFiles files;
    if (FSite.GraphFileType == "PRN" && std::filesystem::is_regular_file(FSite.Files.Prn.Name))
        files.PrnFile = FSite.Files.Prn.Name;
    if (!::RenameSeries(FView, FSite, series, name.toLatin1().toStdString(), nullptr, files, error)) {
        FMessages.DisplayError(error);
        return false;
    }
    if (series < FView.MainChart.Series.size())
        FMain->SetSeriesTitle(series, QString::fromLatin1(FView.MainChart.Series[series].Title.c_str()));
    RebuildRows();
    return true;
}

// Converts the site's stored readings, then builds the whole view again from them, so points, axes
// and rows all follow the new unit. Without a unit library it stops before changing anything. The
// result is true only if the reload succeeded too.
bool TChartPage::ConvertUnit(size_t series, const QString& unitText) {
    if (!FUnits) {
        FMessages.DisplayError("There is no unit library to convert with.");
        return false;
    }
    std::string error;
    TSeriesUnitFiles files;
    const bool fromFile = FSite.GraphFileType == "PRN" && std::filesystem::is_regular_file(FSite.Files.Prn.Name);
    if (fromFile) files.PrnFile = FSite.Files.Prn.Name;
    if (!ConvertSeriesUnit(FSite, series, *FUnits, unitText.toLatin1().toStdString(), files, error)) {
        FMessages.DisplayError(error);
        return false;
    }
    // The stored PRN loaded again into a new view.
    const std::string name = FSite.Files.Prn.Name;
    const std::string bytes = FSite.Files.Prn.Text();
    StartNewView(FView, FSite);
    // Project options are applied again as for a normal opening, apart from the one switched off
    // next.
    TChartViewOptions options = Options();
    options.Load.AddToChartTitle = false;
    const TChartOpenResult r = ShowChartDataFile(FView, FSite, "PRN", name, bytes, "", options);
    ShowView(r);
    if (!r.Ok) FMessages.DisplayError(r.ErrorMessage);
    return r.Ok;
}

// Leaves out the stretch at the end of the layout.
int TChartPage::SeriesRowCount() const { return FRowsLayout->count() - 1; }

// Annotations are fetched first so the file records where they stand now, not where they were at
// the last redraw.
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

// Each step runs only if the one before it succeeded, so the target is not written until the
// complete CSV text exists. An empty `error` at the end means success. Conversion errors are
// prefixed with the source file's name, since that is where the bad data is.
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
    // ".csv" is added only when the name has no extension: "readings" becomes "readings.csv",
    // while "readings.txt" stays.
    if (!file.isEmpty()) SaveTidyCsv(QFileInfo(file).suffix().isEmpty() ? file + ".csv" : file);
}

bool TChartPage::ExportImage(const std::string& imageType, int width, int height,
                             const std::string& fileName) {
    QString error;
    if (!FMain->SaveImageAs(QString::fromStdString(fileName), QString::fromStdString(imageType), width,
                            height, error)) {
        FMessages.DisplayError(error.toStdString());
        return false;
    }
    return true;
}

// Goes through ShowView with a default result, so charts, title, offset fields and rows are all
// reset the same way as after opening a file.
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
    // As with the CSV export, an extension the user typed is kept and ".dcf" is added only when
    // there is none.
    if (!file.isEmpty()) SaveChartFile(QFileInfo(file).suffix().isEmpty() ? file + ".dcf" : file);
}

void TChartPage::SaveImageButtonClick() {
    const QString file = QFileDialog::getSaveFileName(
        this, "Save the chart", FLastFolder,
        "PNG picture (*.png);;JPEG picture (*.jpg);;Bitmap (*.bmp);;PDF Files (*.pdf)");
    if (file.isEmpty()) return;
    // Zero means the chart's own size. Only a PDF takes the project's size, and only when there
    // are projects; toLower lets ".PDF" count as well.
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
    // `ok` is false when the dialog was cancelled, and an empty text is dropped too. The note
    // starts 100 pixels right of and below the chart's top-left corner, from where it can be
    // dragged.
    if (ok && !text.isEmpty()) FMain->AddAnnotation(text, QPoint(100, 100));
}

// Creates the page as a child of the window, which then owns and deletes it; the plug holds plain
// pointers and must not be used after that. The actions capture `page` and `state` but not `s`, so
// the services struct itself may go away while the objects it refers to must remain. File names
// and image settings are read from the state when an action runs, so the caller has to set them
// first.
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
                      {"ShowSite", [page, state] { page->OpenFile(QString::fromStdString(state->CurrentSelectedFile)); }},
                      // The command line's picture of the chart ("/i"), as the state names it.
                      {"ExportImage", [page, state] {
                           page->ExportImage(state->ImageExportType, state->ImageExportWidth,
                                             state->ImageExportHeight, state->ImageExportFile);
                       }}}};
}
