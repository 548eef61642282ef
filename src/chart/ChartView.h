#pragma once
// One data chart on the screen: draws a chart model (fast lines broken at the
// gaps, a reading with gaps on both sides as a dot, one vertical axis per unit
// 80 pixels apart, the legend below the plot, text annotations), zooms with the
// wheel and a dragged rectangle, keeps the zooms for undo, pans with the middle
// (or right) button, and writes itself as PNG, JPEG, BMP or PDF. What it shows
// comes from viewing/model; the widget only draws.

#include <qcustomplot.h>

#include <QString>
#include <vector>

#include "viewing/model/ChartLayout.h"
#include "viewing/model/ChartModel.h"

class TChartView : public QCustomPlot {
    Q_OBJECT

public:
    explicit TChartView(QWidget* parent = nullptr);

    // Draws `chart` afresh. With `layout` every series goes against its unit's
    // axis; without, all series share the left axis.
    void ShowChart(const TChartModel& chart, const TChartAxesLayout* layout);
    // The model shown, without its points (the graphs hold those).
    const TChartModel& Model() const { return FModel; }

    // Vertical axes shown (the left axis counts as one).
    int VerticalAxisCount() const;
    QStringList VerticalAxisTitles() const;
    void SetSeriesActive(size_t index, bool active);
    // Series i's title, in the legend too.
    void SetSeriesTitle(size_t index, const QString& title);
    void SetTitle(const QString& title);

    // Annotations at pixel positions from the top-left corner.
    void AddAnnotation(const QString& text, QPoint at);
    void DeleteAllAnnotations();
    void DeleteLastAnnotation();
    // The annotations where they are now (they may have been dragged).
    std::vector<TChartAnnotation> Annotations() const;

    // Zoom every axis to `percent` about its middle (the wheel's step).
    void ZoomPercent(double percent);
    bool UndoZoom();  // false when there is nothing to undo
    void ResetZoom();
    void SetPanWithRightButton(bool right) { FPanButton = right ? Qt::RightButton : Qt::MiddleButton; }
    bool PansWithRightButton() const { return FPanButton == Qt::RightButton; }

    // PNG, JPEG, BMP or PDF by the file's extension, on a white background.
    bool SaveImage(const QString& fileName, int width, int height, QString& error);
    // The same in the format named ("PNG", "JPG", "BMP", "PDF"), whatever the
    // file is called.
    bool SaveImageAs(const QString& fileName, const QString& format, int width, int height,
                     QString& error);
    // The chart as a picture of the given size (0: the widget's), white behind.
    QImage ToImage(int width, int height);
    // Shows only the last `days` days before the latest reading (the other axes
    // keep their ranges); nothing when there is no date-time reading.
    void ShowLastDays(double days);
    // The readings drawn as dots because no reading is next to them.
    int IsolatedPointCount() const;

signals:
    void AnnotationsChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct TRanges {
        std::vector<QCPRange> Ranges;  // the bottom axis, then every vertical axis
    };
    void Redraw();
    // As many legend entries on a row as fit in `width` pixels.
    void ArrangeLegend(int width);
    // The axis limits the model fixes (the thaw estimate's longer time axis and
    // its zero line in view).
    void ApplyModelLimits();
    std::vector<QCPAxis*> AllAxes() const;
    std::vector<QCPAxis*> VerticalAxes() const;
    TRanges CurrentRanges() const;
    void PushZoom();
    QCPItemText* AnnotationAt(const QPointF& pos) const;

    TChartModel FModel;
    QCPTextElement* FTitle = nullptr;
    std::vector<QCPAxis*> FUnitAxes;  // the vertical axis of each unit, in layout order
    std::vector<QCPGraph*> FGraphs;   // one per series
    bool FFixedMargins = false;       // the axes layout fixes the left and right margins
    std::vector<QCPItemText*> FAnnotations;
    std::vector<TRanges> FZoomHistory;
    Qt::MouseButton FPanButton = Qt::MiddleButton;
    bool FPanning = false;
    QPoint FLastPan;
    QCPItemText* FDragged = nullptr;
    QPointF FDragOffset;
    bool FRectZooming = false;
};
