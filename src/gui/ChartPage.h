#pragma once
// The chart page ("ChartTabSheet"): the main data chart with the clock-reset
// chart below it (shown when the logger clock went backwards), the title edit,
// the series sidebar (a row per series: shown check box, channel label, name)
// and the tool buttons: open, save as a chart file, save as a picture or PDF,
// zoom in, zoom out, undo zoom, whole chart, annotation, pan button. Opening a
// file goes through viewing/model (ChartOpening), as it does for the command line.

#include <QString>
#include <QWidget>
#include <memory>

#include "PageRegistry.h"
#include "viewing/model/ChartModel.h"
#include "viewing/model/ChartOpening.h"

class QCheckBox;
class QLineEdit;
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
    void NewGraph();
    // The readings behind the view (its PRN, or the MIN, MAX, AVG or TBZ file it
    // came from) as a tidy CSV: one header row, ISO 8601 times, empty cells for
    // values not to be graphed. Written through a temporary file.
    bool SaveTidyCsv(const QString& fileName);

    TChartView& MainChart() { return *FMain; }
    TChartView& ClockResetChart() { return *FClockReset; }
    const TDataViewModel& View() const { return FView; }
    int SeriesRowCount() const;

    // The buttons' operations with their dialogs.
    void OpenButtonClick();
    void SaveChartButtonClick();
    void SaveImageButtonClick();
    void AnnotationButtonClick();
    void TidyCsvButtonClick();

private:
    void ShowView(const TChartOpenResult& result);
    void RebuildRows();
    TChartViewOptions Options() const;

    TSiteDownload& FSite;
    TMessageSink& FMessages;
    const TProjectManager* FProjects;
    std::unique_ptr<TUnits> FUnits;
    TDataViewModel FView;
    TChartView* FMain;
    TChartView* FClockReset;
    QLineEdit* FTitleEdit;
    QSplitter* FCharts;
    QWidget* FRows;
    QVBoxLayout* FRowsLayout;
    QString FLastFolder;
};

// The page's plug for the page registry: the widget and its "Open", "Save" and
// "Clear" actions.
TPagePlug MakeChartPagePlug(TPageServices& services);

// Draws a data file (PRN, companion, site or chart file) as a picture without a
// window: PNG, JPEG, BMP or PDF by the extension of `outFile`. Needs a
// QApplication (the offscreen platform will do). The number of vertical axes
// drawn, or -1 with `error` set.
int RenderChartImage(const std::string& dataFile, const std::string& outFile, int width,
                     int height, const std::string& unitsFile, std::string& error);
