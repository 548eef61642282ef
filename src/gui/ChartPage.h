#pragma once
// The chart page ("ChartTabSheet"): the main data chart with the clock-reset
// chart below it (shown when the logger clock went backwards), the title edit,
// the series sidebar (a row per series: shown check box, channel label, name)
// and the tool buttons: open, save as a chart file, save as a picture or PDF,
// zoom in, zoom out, undo zoom, whole chart, annotation, pan button. Opening a
// file goes through viewing/model (ChartOpening), as it does for the command line.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "PageRegistry.h"
#include "chart/ChartImage.h"
#include "viewing/model/ChartModel.h"
#include "viewing/model/ChartOpening.h"

class QCheckBox;
class QLineEdit;
class QPrintPreviewDialog;
class QPrinter;
class QRadioButton;
class QSpinBox;
class QSplitter;
class QVBoxLayout;
class TChartView;
class TMessageSink;
class TProjectManager;
class TUnits;

class TChartPage : public QWidget {
    Q_OBJECT

public:
    // `projects` gives the project options (null: the defaults); `unitsFile`
    // the unit library for the axis titles (empty or unreadable: unit names).
    TChartPage(TSiteDownload& site, TMessageSink& messages, const TProjectManager* projects,
               const std::string& unitsFile, QWidget* parent = nullptr);
    ~TChartPage() override;

    // A PRN, MIN, MAX, AVG, TBZ, CSV, site or chart file into a new view; a
    // failure is shown as an error and keeps what the view showed when the file
    // could not be read at all.
    bool OpenFile(const QString& fileName);
    bool SaveChartFile(const QString& fileName);
    // PNG, JPEG, BMP or PDF by the extension; 0 keeps the chart's size.
    bool SaveImage(const QString& fileName, int width, int height);
    // The command line's chart picture: "JPG" or "BMP", whatever the file is called.
    bool ExportImage(const std::string& imageType, int width, int height, const std::string& fileName);
    void NewGraph();
    // The readings behind the view (its PRN, or the MIN, MAX, AVG or TBZ file it
    // came from) as a tidy CSV: one header row, ISO 8601 times, empty cells for
    // values not to be graphed. Written through a temporary file.
    bool SaveTidyCsv(const QString& fileName);

    TChartView& MainChart() { return *FMain; }
    TChartView& ClockResetChart() { return *FClockReset; }
    const TDataViewModel& View() const { return FView; }
    int SeriesRowCount() const;

    // The time axis' UTC offset: the logger's, the computer's, or the one typed
    // in the offset field ("+HH:MM", minutes 00, 15, 30 or 45). Every point of
    // the main chart moves by the change. False for a text that is no offset.
    void SetUTCOffsetSource(TUTCOffsetSource source);
    bool SetCustomUTCOffset(const QString& text);

    // Series i's unit typed into its row (the unit edit), or another unit of its
    // dimension chosen in its combo box: the stored data (and the PRN file the
    // view came from) is converted and the view loaded again. False with the
    // error shown when nothing changed.
    bool RelabelUnit(size_t series, const QString& unit);
    // Series i renamed in its row's name edit: the title and legend, the stored
    // data and the PRN file the view came from. False with the error shown when
    // nothing changed.
    bool RenameSeries(size_t series, const QString& name);
    bool ConvertUnit(size_t series, const QString& unitText);

    // Exports of the view.
    // The data in the spreadsheet program, through a temporary CSV file.
    bool OpenInSpreadsheet();
    // The main chart on a printer (or into a print preview).
    void PrintChart(QPrinter& printer);
    QPrintPreviewDialog* MakePrintPreview();
    void CopyChartToClipboard();
    // The main chart as a PDF of the project's size, opened afterwards.
    bool SaveChartPdf(const QString& fileName);
    // The file the view came from (by its type) under a new name; a name ending
    // in ".raw" gets the site's RAW data.
    bool SaveDataFile(const QString& fileName);
    // How files are handed to the system's programs (tests record instead).
    void SetSystemOpener(std::function<bool(const QString& file)> opener) { FOpenWithSystem = std::move(opener); }

    // The buttons' operations with their dialogs.
    void OpenButtonClick();
    void SaveChartButtonClick();
    void SaveImageButtonClick();
    void AnnotationButtonClick();
    void TidyCsvButtonClick();
    void SpreadsheetButtonClick() { OpenInSpreadsheet(); }
    void PrintPreviewButtonClick();
    void PrintButtonClick();
    void PdfButtonClick();
    void SaveDataButtonClick();

private:
    void ShowView(const TChartOpenResult& result);
    void RebuildRows();
    TChartViewOptions Options() const;
    void ShowUTCOffsetFields();
    void ApplyUTCOffsetCode(int code);
    std::string ProjectFolder() const;
    bool AskReplace(const QString& fileName);

    TSiteDownload& FSite;
    TMessageSink& FMessages;
    const TProjectManager* FProjects;
    std::unique_ptr<TUnits> FUnits;
    TDataViewModel FView;
    TChartView* FMain;
    TChartView* FClockReset;
    QLineEdit* FTitleEdit;
    QRadioButton* FOffsetFromLogger;
    QRadioButton* FOffsetFromComputer;
    QRadioButton* FOffsetCustom;
    QLineEdit* FOffsetText;
    QSpinBox* FOffsetCode;
    bool FUpdatingOffset = false;
    bool FPerUnit = false;  // the view draws one axis per unit
    std::function<bool(const QString&)> FOpenWithSystem;
    QSplitter* FCharts;
    QWidget* FRows;
    QVBoxLayout* FRowsLayout;
    QString FLastFolder;
};

// The page's plug for the page registry: the widget and its "Open", "Save" and
// "Clear" actions.
TPagePlug MakeChartPagePlug(TPageServices& services);
