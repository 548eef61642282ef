#pragma once
// One data chart on the screen: draws a chart model (fast lines broken at the
// gaps, one vertical axis per unit, text annotations), zooms with the wheel and
// a dragged rectangle, keeps the zooms for undo, pans with the middle (or right)
// button, and writes itself as PNG, JPEG, BMP or PDF. What it shows comes from
// viewing/model; the widget only draws.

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
    const TChartModel& Model() const { return FModel; }

    // Vertical axes shown (the left axis counts as one).
    int VerticalAxisCount() const;
    QStringList VerticalAxisTitles() const;
    void SetSeriesActive(size_t index, bool active);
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

signals:
    void AnnotationsChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct TRanges {
        std::vector<QCPRange> Ranges;  // the bottom axis, then every vertical axis
    };
    void Redraw();
    std::vector<QCPAxis*> AllAxes() const;
    std::vector<QCPAxis*> VerticalAxes() const;
    TRanges CurrentRanges() const;
    void PushZoom();
    QCPItemText* AnnotationAt(const QPointF& pos) const;

    TChartModel FModel;
    QCPTextElement* FTitle = nullptr;
    std::vector<QCPAxis*> FUnitAxes;  // the vertical axis of each unit, in layout order
    std::vector<QCPGraph*> FGraphs;   // one per series
    std::vector<QCPItemText*> FAnnotations;
    std::vector<TRanges> FZoomHistory;
    Qt::MouseButton FPanButton = Qt::MiddleButton;
    bool FPanning = false;
    QPoint FLastPan;
    QCPItemText* FDragged = nullptr;
    QPointF FDragOffset;
    bool FRectZooming = false;
};
