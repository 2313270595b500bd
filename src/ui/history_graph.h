#pragma once

#include "alarm/alarm_rules.h"
#include "record/tick.h"
#include "sensor/temp_unit.h"

#include <QColor>
#include <QCoreApplication>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The temperature against local clock time over a span: a grid, labelled
// axes with the span's dates, the readings as a line broken where there was
// no reading, a line in its own colour for each sensor. Each pixel column draws the lowest and highest reading that
// falls in it, so a year draws as fast as ten minutes; where a column
// summarises many readings, they show as a pale band with their mean as the
// line. The alarm limits set are drawn as dashed lines, and the times an
// alarm was on are shaded. Dragging it asks for the span to move.
class THistoryGraph : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(THistoryGraph)

public:
    explicit THistoryGraph(QWidget* owner = nullptr);

    // The buckets (in time order) to draw from `from` to `to`, in the
    // thermometer's red.
    void SetView(std::vector<THistoryBucket> buckets, std::int64_t from, std::int64_t to);
    // Several sensors' buckets, each drawn in its colour.
    struct TSeries {
        std::vector<THistoryBucket> Buckets;
        QColor Colour;
    };
    void SetView(std::vector<TSeries> series, std::int64_t from, std::int64_t to);
    const std::vector<TSeries>& Series() const { return Shown; }
    // The colour of the sensor at `index` in the legend: the first the
    // thermometer's red.
    static QColor SeriesColour(std::size_t index);
    // The alarms to shade, and the limits to draw (none: no line).
    void SetAlarms(std::vector<TAlarmSpan> spans, std::optional<std::int32_t> upper,
                   std::optional<std::int32_t> lower);
    const std::vector<TAlarmSpan>& Alarms() const { return AlarmSpans; }
    // The unit of the temperature axis; the readings stay in Celsius.
    void SetUnit(TTempUnit unit);
    std::int64_t Start() const { return From; }
    std::int64_t End() const { return To; }

    // Called with how far the span should move (ms; later is positive) as
    // the graph is dragged or scrolled.
    std::function<void(std::int64_t)> Moved;

    QSize sizeHint() const override { return {640, 320}; }
    QSize minimumSizeHint() const override { return {320, 180}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QRect PlotArea() const;

    std::vector<TSeries> Shown;
    std::vector<TAlarmSpan> AlarmSpans;
    std::optional<std::int32_t> Upper;
    std::optional<std::int32_t> Lower;
    TTempUnit Unit = TTempUnit::Celsius;
    std::int64_t From = 0;
    std::int64_t To = 10 * 60 * 1000;
    int DragX = 0;
};
