#include "history_graph.h"

#include "record/history_columns.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QColor Plot(0xFF, 0xFF, 0xFF);
const QColor Grid(0xDC, 0xDC, 0xDC);
const QColor Axis(0x80, 0x80, 0x80);
const QColor Line(0xFF, 0x00, 0x00);  // the thermometer's red

// Readings further apart than this are not joined: the run was stopped, or
// ticks were lost.
constexpr std::int64_t JoinWithin = 3000;

constexpr std::int64_t Minute = 60 * 1000;

// Steps of the temperature grid, in hundredths of a degree.
constexpr int TempSteps[] = {10, 20, 50, 100, 200, 500, 1000, 2000, 5000};

// The time grid's step and the labels' step for a span.
struct TTimeGrid {
    std::int64_t Line;
    std::int64_t Label;
};
TTimeGrid TimeGridFor(std::int64_t span)
{
    if (span <= 15 * Minute)
        return {Minute, 2 * Minute};
    if (span <= 2 * 60 * Minute)
        return {5 * Minute, 10 * Minute};
    return {60 * Minute, 3 * 60 * Minute};
}

// Multiples of `step` in local time, so that lines fall on the clock's marks.
std::int64_t FirstMark(std::int64_t from, std::int64_t step, std::int64_t offset)
{
    const std::int64_t local = from + offset;
    const std::int64_t mark = (local / step + (local % step > 0 ? 1 : 0)) * step;
    return mark - offset;
}

}  // namespace

THistoryGraph::THistoryGraph(const TReadingHistory& history, QWidget* owner) : QWidget(owner), History(history)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void THistoryGraph::SetSpan(std::int64_t milliseconds)
{
    SpanMs = milliseconds;
    update();
}

std::int64_t THistoryGraph::End() const
{
    return History.Empty() ? QDateTime::currentMSecsSinceEpoch() : History.Newest().Time;
}

void THistoryGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QFontMetrics metrics = fontMetrics();
    const std::int64_t end = End();
    const std::int64_t from = end - SpanMs;

    const int labelWidth = metrics.horizontalAdvance(QStringLiteral("-100.0"));
    const QRect area(labelWidth + 12, metrics.height() + 8, width() - labelWidth - 24,
                     height() - 2 * metrics.height() - 20);
    if (area.width() < 10 || area.height() < 10)
        return;
    painter.fillRect(area, Plot);
    const std::vector<THistoryColumn> columns = ReduceToColumns(History, from, end, area.width(), JoinWithin);

    // The temperature range: the span's readings with a tenth more on each
    // side, at least a degree; 0 to 30 degrees while there are none.
    double low = 0;
    double high = 3000;
    bool any = false;
    for (const THistoryColumn& column : columns) {
        if (!column.HasReading)
            continue;
        low = any ? std::min<double>(low, column.Lowest) : column.Lowest;
        high = any ? std::max<double>(high, column.Highest) : column.Highest;
        any = true;
    }
    const double middle = (low + high) / 2;
    const double range = std::max(high - low, 100.0);
    low = middle - range * 0.6;
    high = middle + range * 0.6;

    const auto yOf = [&](double hundredths) { return area.bottom() - (hundredths - low) / (high - low) * area.height(); };
    const auto xOf = [&](std::int64_t time) {
        return area.left() + static_cast<double>(time - from) / static_cast<double>(SpanMs) * area.width();
    };

    // Temperature grid, with a label on every line.
    int step = TempSteps[std::size(TempSteps) - 1];
    for (const int candidate : TempSteps) {
        if ((high - low) / candidate * (metrics.height() + 8) <= area.height()) {
            step = candidate;
            break;
        }
    }
    painter.setPen(Grid);
    for (double t = std::ceil(low / step) * step; t <= high; t += step) {
        const int y = static_cast<int>(std::lround(yOf(t)));
        painter.setPen(Grid);
        painter.drawLine(area.left(), y, area.right(), y);
        painter.setPen(palette().color(QPalette::WindowText));
        const QString label = QString::number(t / 100.0, 'f', step < 100 ? 1 : 0);
        painter.drawText(QRect(0, y - metrics.height() / 2, area.left() - 6, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, label);
    }

    // Time grid: lines on the clock's marks, labels on every few.
    const TTimeGrid grid = TimeGridFor(SpanMs);
    const std::int64_t offset = static_cast<std::int64_t>(QDateTime::fromMSecsSinceEpoch(end).offsetFromUtc()) * 1000;
    for (std::int64_t t = FirstMark(from, grid.Line, offset); t <= end; t += grid.Line) {
        const int x = static_cast<int>(std::lround(xOf(t)));
        painter.setPen(Grid);
        painter.drawLine(x, area.top(), x, area.bottom());
        if ((t + offset) % grid.Label != 0)
            continue;
        painter.setPen(palette().color(QPalette::WindowText));
        const QString label = QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("HH:mm"));
        const int labelHalf = metrics.horizontalAdvance(label) / 2;
        if (x - labelHalf < area.left() || x + labelHalf > area.right())
            continue;  // it would run into the axis's name or off the edge
        painter.drawText(x - labelHalf, area.bottom() + 4 + metrics.ascent(), label);
    }

    // Axes and their names.
    painter.setPen(Axis);
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(area.left(), 2, area.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("温度 (℃)"));
    painter.drawText(QRect(0, area.bottom() + 4, area.left() - 6, metrics.height()), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("時刻"));

    // The readings: a bar from the lowest to the highest in each column,
    // joined to the column before unless the line breaks there.
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Line, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const THistoryColumn* previous = nullptr;
    double previousX = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const THistoryColumn& column = columns[c];
        if (!column.HasReading)
            continue;
        const double x = area.left() + static_cast<double>(c) + 0.5;
        if (previous && !column.BreakBefore)
            painter.drawLine(QPointF(previousX, yOf(previous->Last)), QPointF(x, yOf(column.First)));
        painter.drawLine(QPointF(x, yOf(column.Lowest)), QPointF(x, yOf(column.Highest)));
        previous = &column;
        previousX = x;
    }
}
