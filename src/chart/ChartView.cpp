#include "chart/ChartView.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QResizeEvent>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <limits>
#include <thread>

#include "util/LargeBuffer.h"

namespace {

// Day numbers count from 30 December 1899; the time axis shows seconds since 1970.
constexpr double kUnixEpochDayNumber = 25569.0;
double AxisKey(const TChartSeries& s, double x) {
    return s.XIsDateTime ? (x - kUnixEpochDayNumber) * 86400.0 : x;
}

Qt::PenStyle PenStyleOf(TChartPenStyle style) {
    switch (style) {
        case psDash: return Qt::DashLine;
        case psDot: return Qt::DotLine;
        case psDashDot: return Qt::DashDotLine;
        case psDashDotDot: return Qt::DashDotDotLine;
        default: return Qt::SolidLine;
    }
}

// More line points than pixel columns they span: what the adaptive sampling
// leaves of dense data.
bool IsDense(const QVector<QPointF>& lines) {
    if (lines.size() < 64) return false;
    double first = 0, last = 0;
    bool any = false;
    for (const QPointF& p : lines) {
        if (std::isnan(p.x())) continue;
        if (!any) first = p.x();
        last = p.x();
        any = true;
    }
    return any && lines.size() > std::abs(last - first) + 1;
}

// A series' line. The line is broken at every gap, so a reading with a gap (or
// the end of the series) on both sides would not show at all: such readings are
// drawn as dots in the series' colour.
//
// Dense data is thinned by the chart library's adaptive sampling to a few points
// per pixel column going up and down. Stroking that zigzag with a wide or
// antialiased pen on a bitmap costs far more than the sampling itself (a year of
// minute readings took seconds); a plain one-pixel pen draws the same band of
// colour at a small fraction of the cost. Sparse lines, and every line of a PDF,
// keep the series' own pen.
class TSeriesGraph : public QCPGraph {
public:
    TSeriesGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}
    std::vector<QPointF> Isolated;  // key, value

protected:
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override {
        if (!painter->modes().testFlag(QCPPainter::pmVectorized) && IsDense(lines)) {
            QPen thin = painter->pen();
            thin.setWidth(0);  // cosmetic: one pixel whatever the transformation
            painter->setPen(thin);
            if (painter->pen().style() == Qt::NoPen || painter->pen().color().alpha() == 0) return;
            painter->setAntialiasing(false);
            drawPolyline(painter, lines);
            return;
        }
        QCPGraph::drawLinePlot(painter, lines);
    }

    void draw(QCPPainter* painter) override {
        QCPGraph::draw(painter);
        if (Isolated.empty() || !keyAxis() || !valueAxis()) return;
        const QCPRange keys = keyAxis()->range();
        applyDefaultAntialiasingHint(painter);
        painter->setPen(QPen(pen().color(), 1));
        painter->setBrush(pen().color());
        const double radius = std::max(2.0, pen().widthF() + 1.0);
        for (const QPointF& p : Isolated) {
            if (!keys.contains(p.x())) continue;
            painter->drawEllipse(coordsToPixels(p.x(), p.y()), radius, radius);
        }
    }
};

// The readings of a series with no reading next to them in file order.
std::vector<QPointF> IsolatedPoints(const TChartSeries& s) {
    std::vector<QPointF> out;
    const size_t n = s.Count();
    for (size_t p = 0; p < n; ++p) {
        if (std::isnan(s.Y[p])) continue;
        const bool before = p > 0 && !std::isnan(s.Y[p - 1]);
        const bool after = p + 1 < n && !std::isnan(s.Y[p + 1]);
        if (!before && !after) out.emplace_back(AxisKey(s, s.X[p]), s.Y[p]);
    }
    return out;
}

// Room for the points of a series, taken once: a year of minutes is a lot of
// memory to clear first.
void ReserveGraphData(QVector<QCPGraphData>& data, size_t count) {
    data.reserve(static_cast<qsizetype>(count));
    AdviseLargePages(data.constData(), static_cast<size_t>(data.capacity()) * sizeof(QCPGraphData));
}

// The points of a series as the chart library holds them, in key order, into
// `data` (empty, with room for them). A NaN value is a gap marker: it is the
// last point before the readings resume, where the library's adaptive sampling
// keeps it, so the line breaks there.
void FillGraphData(const TChartSeries& s, QVector<QCPGraphData>& data) {
    const size_t n = s.Count();
    const double* x = s.X.data();
    const double* y = s.Y.data();
    const bool dateTime = s.XIsDateTime;
    bool sorted = true;
    double previous = -std::numeric_limits<double>::infinity();
    // The point's constructors live in the chart library, one call per point;
    // copying a filled point is a plain 16-byte store.
    QCPGraphData point;
    for (size_t p = 0; p < n; ++p) {
        point.key = dateTime ? (x[p] - kUnixEpochDayNumber) * 86400.0 : x[p];
        point.value = y[p];
        if (point.key < previous) sorted = false;
        previous = point.key;
        data.append(point);
    }
    if (!sorted) {
        // Readings out of time order (a clock set back): the library sorts them.
        std::stable_sort(data.begin(), data.end(), qcpLessThanSortKey<QCPGraphData>);
    }
}

// The points of every series as the graphs take them, with the readings drawn
// as dots. Many points are prepared on two threads, each taking the next series
// not yet taken; `release` (the previous graphs' points) is freed on the second
// one meanwhile. The room for the points is taken here first, so that it comes
// from (and later goes back to) this thread's memory.
struct TPreparedSeries {
    QVector<QCPGraphData> Data;
    std::vector<QPointF> Isolated;
};
std::vector<TPreparedSeries> PrepareSeries(const std::vector<TChartSeries>& series,
                                           std::vector<QSharedPointer<QCPGraphDataContainer>> release) {
    std::vector<TPreparedSeries> prepared(series.size());
    for (size_t i = 0; i < series.size(); ++i) ReserveGraphData(prepared[i].Data, series[i].Count());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < series.size(); i = next++) {
            FillGraphData(series[i], prepared[i].Data);
            prepared[i].Isolated = IsolatedPoints(series[i]);
        }
    };
    size_t points = 0;
    for (const TChartSeries& s : series) points += s.Count();
    size_t releasing = 0;
    for (const auto& data : release) releasing += static_cast<size_t>(data->size());
    // A thread costs less than a millisecond of filling.
    constexpr size_t kPointsForTwoThreads = 200000;
    if (points + releasing < kPointsForTwoThreads) {
        release.clear();
        work();
        return prepared;
    }
    // Running out of memory on the second thread is reported like on this one.
    std::exception_ptr secondFailure;
    std::jthread second([&] {
        try {
            release.clear();
            work();
        } catch (...) {
            secondFailure = std::current_exception();
            next = series.size();
        }
    });
    work();
    second.join();
    if (secondFailure) std::rethrow_exception(secondFailure);
    return prepared;
}

TChartModel ModelWithoutPoints(const TChartModel& chart) {
    TChartModel kept;
    kept.Title = chart.Title;
    kept.Annotations = chart.Annotations;
    kept.BottomAxisShowsPointLabels = chart.BottomAxisShowsPointLabels;
    kept.BottomAxisMinimum = chart.BottomAxisMinimum;
    kept.BottomAxisMaximum = chart.BottomAxisMaximum;
    kept.LeftAxisMinimum = chart.LeftAxisMinimum;
    kept.LeftAxisMaximum = chart.LeftAxisMaximum;
    kept.Series.reserve(chart.Series.size());
    for (const TChartSeries& s : chart.Series) {
        TChartSeries meta;
        meta.Title = s.Title;
        meta.Color = s.Color;
        meta.PenStyle = s.PenStyle;
        meta.PenWidth = s.PenWidth;
        meta.Active = s.Active;
        meta.XIsDateTime = s.XIsDateTime;
        kept.Series.push_back(std::move(meta));
    }
    return kept;
}

}  // namespace

TChartView::TChartView(QWidget* parent) : QCustomPlot(parent) {
    setBackground(Qt::white);
    setNoAntialiasingOnDrag(true);
    setInteractions(QCP::iSelectItems);
    setSelectionRectMode(QCP::srmZoom);
    plotLayout()->insertRow(0);
    FTitle = new QCPTextElement(this, "", QFont(font().family(), 11, QFont::Bold));
    plotLayout()->addElement(0, 0, FTitle);
    // The legend goes below the plot, never over the lines.
    axisRect()->insetLayout()->take(legend);
    plotLayout()->addElement(2, 0, legend);
    plotLayout()->setRowStretchFactor(2, 0.001);
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend->setBorderPen(Qt::NoPen);
    legend->setVisible(true);
    legend->setFont(QFont(font().family(), 8));
    legend->setMargins(QMargins(4, 2, 4, 2));
    ShowChart(TChartModel(), nullptr);
}

void TChartView::Redraw() {
    // A chart not on screen draws when it is shown (and when it is saved).
    if (isVisible() && width() > 0 && height() > 0) replot();
}

void TChartView::showEvent(QShowEvent* event) {
    QCustomPlot::showEvent(event);
    replot();
}

void TChartView::resizeEvent(QResizeEvent* event) {
    ArrangeLegend(event->size().width());
    QCustomPlot::resizeEvent(event);
}

void TChartView::ArrangeLegend(int width) {
    QFontMetrics metrics(legend->font());
    int widest = 0;
    for (int i = 0; i < legend->itemCount(); ++i)
        if (auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(i)))
            widest = std::max(widest, metrics.horizontalAdvance(item->plottable()->name()));
    // The line sample, the space after it and the item's own margins.
    const int itemWidth = widest + legend->iconSize().width() + legend->iconTextPadding() + 24;
    legend->setWrap(std::max(1, (width - 20) / std::max(1, itemWidth)));
    legend->setVisible(legend->itemCount() > 0);
}

void TChartView::SetTitle(const QString& title) {
    FModel.Title = title.toStdString();
    FTitle->setText(title);
    FTitle->setVisible(!title.isEmpty());
    Redraw();
}

void TChartView::ShowChart(const TChartModel& chart, const TChartAxesLayout* layout) {
    // The readings live in the graphs; the view keeps the rest of the model.
    FModel = ModelWithoutPoints(chart);
    // The previous points are freed while the new ones are prepared.
    std::vector<QSharedPointer<QCPGraphDataContainer>> previous;
    for (QCPGraph* graph : FGraphs) previous.push_back(graph->data());
    clearGraphs();
    clearItems();
    FAnnotations.clear();
    FGraphs.clear();
    FZoomHistory.clear();
    QCPAxisRect* rect = axisRect();
    for (QCPAxis* extra : rect->axes(QCPAxis::atLeft | QCPAxis::atRight))
        if (extra != yAxis && extra != yAxis2) rect->removeAxis(extra);
    FUnitAxes.clear();

    // One axis per unit: the first on the left axis, the second on the right
    // axis, the others added further out on their side, each pair 80 pixels
    // further out, with the margins the layout gives.
    FFixedMargins = layout && !layout->Axes.empty();
    yAxis->setOffset(0);
    yAxis2->setOffset(0);
    if (FFixedMargins) {
        for (size_t k = 0; k < layout->Axes.size(); ++k) {
            const TChartAxisPlacement& p = layout->Axes[k];
            QCPAxis* axis = k == 0 ? yAxis : k == 1 ? yAxis2
                                   : rect->addAxis(p.RightSide ? QCPAxis::atRight : QCPAxis::atLeft);
            axis->setLabel(QString::fromStdString(p.Title));
            axis->setVisible(true);
            axis->setTickLabels(true);
            axis->setOffset(p.OffsetPixels);
            FUnitAxes.push_back(axis);
        }
        yAxis2->setVisible(layout->Axes.size() > 1);
        rect->setAutoMargins(QCP::msTop | QCP::msBottom);
        rect->setMargins(QMargins(layout->LeftMargin, 0, layout->RightMargin, 0));
    } else {
        yAxis->setLabel("");
        yAxis2->setVisible(false);
        rect->setAutoMargins(QCP::msAll);
    }

    const bool dateTime = !chart.Series.empty() && chart.Series[0].XIsDateTime;
    if (dateTime) {
        auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
        ticker->setDateTimeFormat("MM/dd/yy\nhh:mm");
        ticker->setTimeZone(QTimeZone::utc());
        xAxis->setTicker(ticker);
    } else {
        xAxis->setTicker(QSharedPointer<QCPAxisTicker>::create());
    }

    std::vector<TPreparedSeries> prepared = PrepareSeries(chart.Series, std::move(previous));
    for (size_t i = 0; i < chart.Series.size(); ++i) {
        const TChartSeries& s = chart.Series[i];
        QCPAxis* valueAxis = yAxis;
        if (layout && i < layout->SeriesAxis.size() && layout->SeriesAxis[i] >= 0 &&
            static_cast<size_t>(layout->SeriesAxis[i]) < FUnitAxes.size())
            valueAxis = FUnitAxes[layout->SeriesAxis[i]];
        auto* graph = new TSeriesGraph(xAxis, valueAxis);
        graph->setName(QString::fromStdString(s.Title));
        graph->setPen(QPen(QColor(s.Color.R, s.Color.G, s.Color.B), std::max(1, s.PenWidth),
                           PenStyleOf(s.PenStyle)));
        graph->setAdaptiveSampling(true);
        graph->data()->set(prepared[i].Data, true);  // sorted; shared, not copied
        prepared[i].Data = QVector<QCPGraphData>();
        graph->Isolated = std::move(prepared[i].Isolated);
        graph->setVisible(s.Active);
        if (!s.Active) graph->removeFromLegend();
        FGraphs.push_back(graph);
    }
    ArrangeLegend(width());
    for (const TChartAnnotation& a : chart.Annotations)
        AddAnnotation(QString::fromStdString(a.Text), QPoint(a.Left, a.Top));
    FTitle->setText(QString::fromStdString(chart.Title));
    FTitle->setVisible(!chart.Title.empty());
    const std::vector<QCPAxis*> zoomed = AllAxes();
    rect->setRangeZoomAxes(QList<QCPAxis*>(zoomed.begin(), zoomed.end()));
    ResetZoom();
}

std::vector<QCPAxis*> TChartView::VerticalAxes() const {
    std::vector<QCPAxis*> axes;
    for (QCPAxis* a : axisRect()->axes(QCPAxis::atLeft | QCPAxis::atRight))
        if (a->visible()) axes.push_back(a);
    return axes;
}

std::vector<QCPAxis*> TChartView::AllAxes() const {
    std::vector<QCPAxis*> axes{xAxis};
    for (QCPAxis* a : VerticalAxes()) axes.push_back(a);
    return axes;
}

int TChartView::VerticalAxisCount() const { return static_cast<int>(VerticalAxes().size()); }

QStringList TChartView::VerticalAxisTitles() const {
    QStringList titles;
    for (QCPAxis* a : VerticalAxes()) titles << a->label();
    return titles;
}

void TChartView::SetSeriesActive(size_t index, bool active) {
    if (index >= FGraphs.size()) return;
    FModel.Series[index].Active = active;
    FGraphs[index]->setVisible(active);
    if (active) FGraphs[index]->addToLegend();
    else FGraphs[index]->removeFromLegend();
    ArrangeLegend(width());
    Redraw();
}

void TChartView::SetSeriesTitle(size_t index, const QString& title) {
    if (index >= FGraphs.size()) return;
    FModel.Series[index].Title = title.toStdString();
    FGraphs[index]->setName(title);
    ArrangeLegend(width());
    Redraw();
}

void TChartView::AddAnnotation(const QString& text, QPoint at) {
    auto* item = new QCPItemText(this);
    item->setClipToAxisRect(false);
    item->position->setType(QCPItemPosition::ptAbsolute);
    item->position->setCoords(at.x(), at.y());
    item->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    item->setText(text);
    item->setPadding(QMargins(4, 2, 4, 2));
    item->setPen(QPen(Qt::black));
    item->setBrush(QBrush(QColor(255, 255, 225)));
    item->setSelectable(true);
    FAnnotations.push_back(item);
    Redraw();
    emit AnnotationsChanged();
}

void TChartView::DeleteAllAnnotations() {
    for (QCPItemText* item : FAnnotations) removeItem(item);
    FAnnotations.clear();
    Redraw();
    emit AnnotationsChanged();
}

void TChartView::DeleteLastAnnotation() {
    if (FAnnotations.empty()) return;
    removeItem(FAnnotations.back());
    FAnnotations.pop_back();
    Redraw();
    emit AnnotationsChanged();
}

std::vector<TChartAnnotation> TChartView::Annotations() const {
    std::vector<TChartAnnotation> out;
    for (QCPItemText* item : FAnnotations)
        out.push_back({item->text().toStdString(), static_cast<int>(std::lround(item->position->coords().x())),
                       static_cast<int>(std::lround(item->position->coords().y()))});
    return out;
}

TChartView::TRanges TChartView::CurrentRanges() const {
    TRanges r;
    for (QCPAxis* a : AllAxes()) r.Ranges.push_back(a->range());
    return r;
}

void TChartView::PushZoom() { FZoomHistory.push_back(CurrentRanges()); }

void TChartView::ZoomPercent(double percent) {
    PushZoom();
    for (QCPAxis* a : AllAxes()) {
        const TAxisRange r = ZoomRange({a->range().lower, a->range().upper}, percent);
        a->setRange(r.Minimum, r.Maximum);
    }
    Redraw();
}

bool TChartView::UndoZoom() {
    if (FZoomHistory.empty()) return false;
    const TRanges last = FZoomHistory.back();
    FZoomHistory.pop_back();
    const std::vector<QCPAxis*> axes = AllAxes();
    for (size_t i = 0; i < axes.size() && i < last.Ranges.size(); ++i) axes[i]->setRange(last.Ranges[i]);
    Redraw();
    return true;
}

void TChartView::ResetZoom() {
    FZoomHistory.clear();
    rescaleAxes(true);
    for (QCPAxis* a : AllAxes()) {
        QCPRange r = a->range();
        if (r.size() == 0) r = QCPRange(r.lower - 1, r.upper + 1);
        a->setRange(r.lower - r.size() * 0.02, r.upper + r.size() * 0.02);
    }
    if (graphCount() == 0) {
        xAxis->setRange(0, 1);
        yAxis->setRange(-200, 200);  // an empty chart keeps a usable left axis
    }
    ApplyModelLimits();
    Redraw();
}

void TChartView::ApplyModelLimits() {
    const bool dateTime = !FModel.Series.empty() && FModel.Series[0].XIsDateTime;
    auto key = [dateTime](double x) { return dateTime ? (x - kUnixEpochDayNumber) * 86400.0 : x; };
    QCPRange x = xAxis->range();
    if (FModel.BottomAxisMinimum) x.lower = key(*FModel.BottomAxisMinimum);
    if (FModel.BottomAxisMaximum) x.upper = key(*FModel.BottomAxisMaximum);
    if (x.upper > x.lower) xAxis->setRange(x);
    QCPRange y = yAxis->range();
    if (FModel.LeftAxisMinimum) y.lower = *FModel.LeftAxisMinimum;
    if (FModel.LeftAxisMaximum) y.upper = *FModel.LeftAxisMaximum;
    if (y.upper > y.lower) yAxis->setRange(y);
}

void TChartView::ShowLastDays(double days) {
    double last = 0;
    bool any = false;
    for (size_t i = 0; i < FGraphs.size() && i < FModel.Series.size(); ++i) {
        if (!FModel.Series[i].XIsDateTime) continue;
        const QSharedPointer<QCPGraphDataContainer> data = FGraphs[i]->data();
        for (auto it = data->constEnd(); it != data->constBegin();) {
            --it;
            if (std::isnan(it->value)) continue;
            const double day = it->key / 86400.0 + kUnixEpochDayNumber;
            if (!any || day > last) last = day;
            any = true;
            break;
        }
    }
    if (!any || days <= 0) return;
    xAxis->setRange((last - days - kUnixEpochDayNumber) * 86400.0, (last - kUnixEpochDayNumber) * 86400.0);
    // The value axes fit the readings that are now in view.
    for (QCPAxis* axis : VerticalAxes()) {
        bool found = false;
        QCPRange r;
        for (QCPGraph* g : FGraphs)
            if (g->valueAxis() == axis && g->visible()) {
                bool ok = false;
                const QCPRange gr = g->getValueRange(ok, QCP::sdBoth, xAxis->range());
                if (!ok) continue;
                r = found ? QCPRange(std::min(r.lower, gr.lower), std::max(r.upper, gr.upper)) : gr;
                found = true;
            }
        if (!found) continue;
        if (r.size() == 0) r = QCPRange(r.lower - 1, r.upper + 1);
        axis->setRange(r.lower - r.size() * 0.02, r.upper + r.size() * 0.02);
    }
    Redraw();
}

int TChartView::IsolatedPointCount() const {
    int n = 0;
    for (QCPGraph* g : FGraphs) n += static_cast<int>(static_cast<TSeriesGraph*>(g)->Isolated.size());
    return n;
}

bool TChartView::SaveImage(const QString& fileName, int width, int height, QString& error) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext != "png" && ext != "jpg" && ext != "jpeg" && ext != "bmp" && ext != "pdf") {
        error = fileName + ": the chart is written as .png, .jpg, .bmp or .pdf";
        return false;
    }
    return SaveImageAs(fileName, ext == "jpeg" ? QString("JPG") : ext.toUpper(), width, height, error);
}

bool TChartView::SaveImageAs(const QString& fileName, const QString& format, int width, int height,
                             QString& error) {
    // The legend is arranged for the picture's width, then for the widget's again.
    ArrangeLegend(width > 0 ? width : this->width());
    bool ok = false;
    if (format == "PNG") ok = savePng(fileName, width, height);
    else if (format == "JPG") ok = saveJpg(fileName, width, height, 1.0, 90);
    else if (format == "BMP") ok = saveBmp(fileName, width, height);
    else if (format == "PDF") ok = savePdf(fileName, width, height);
    else error = fileName + ": the chart is written as PNG, JPG, BMP or PDF, not " + format;
    if (!ok && error.isEmpty()) error = "Cannot write " + fileName;
    ArrangeLegend(this->width());
    return ok;
}

QImage TChartView::ToImage(int width, int height) {
    ArrangeLegend(width > 0 ? width : this->width());
    const QImage image = toPixmap(width, height).toImage();
    ArrangeLegend(this->width());
    return image;
}

QCPItemText* TChartView::AnnotationAt(const QPointF& pos) const {
    for (auto it = FAnnotations.rbegin(); it != FAnnotations.rend(); ++it)
        if ((*it)->selectTest(pos, false) >= 0 && (*it)->selectTest(pos, false) < selectionTolerance())
            return *it;
    return nullptr;
}

void TChartView::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0) return;
    ZoomPercent(delta > 0 ? WheelZoomInPercent : WheelZoomOutPercent);
    event->accept();
}

void TChartView::mousePressEvent(QMouseEvent* event) {
    setFocus();
    if (event->button() == FPanButton) {
        PushZoom();
        FPanning = true;
        FLastPan = event->pos();
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton) {
        if (QCPItemText* item = AnnotationAt(event->pos())) {
            FDragged = item;
            FDragOffset = item->position->coords() - event->pos();
            setSelectionRectMode(QCP::srmNone);  // no zooming while an annotation moves
            event->accept();
            return;
        }
        PushZoom();
        FRectZooming = true;
    }
    QCustomPlot::mousePressEvent(event);
}

void TChartView::mouseMoveEvent(QMouseEvent* event) {
    if (FPanning) {
        const QPoint d = event->pos() - FLastPan;
        FLastPan = event->pos();
        for (QCPAxis* a : AllAxes()) {
            const double shift = a->orientation() == Qt::Horizontal ? d.x() : d.y();
            const double from = a->pixelToCoord(0), to = a->pixelToCoord(-shift);
            a->moveRange(to - from);
        }
        replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    if (FDragged) {
        FDragged->position->setCoords(event->pos() + FDragOffset);
        replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    QCustomPlot::mouseMoveEvent(event);
}

void TChartView::mouseReleaseEvent(QMouseEvent* event) {
    if (FPanning && event->button() == FPanButton) {
        FPanning = false;
        return;
    }
    if (FDragged && event->button() == Qt::LeftButton) {
        FDragged = nullptr;
        setSelectionRectMode(QCP::srmZoom);
        emit AnnotationsChanged();
        return;
    }
    QCustomPlot::mouseReleaseEvent(event);
    if (FRectZooming && event->button() == Qt::LeftButton) {
        FRectZooming = false;
        // A click without a rectangle changed nothing: nothing to undo.
        if (!FZoomHistory.empty()) {
            const TRanges now = CurrentRanges();
            bool same = now.Ranges.size() == FZoomHistory.back().Ranges.size();
            for (size_t i = 0; same && i < now.Ranges.size(); ++i)
                same = now.Ranges[i] == FZoomHistory.back().Ranges[i];
            if (same) FZoomHistory.pop_back();
        }
    }
}
