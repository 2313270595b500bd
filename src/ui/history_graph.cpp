#include "history_graph.h"

#include "record/history_columns.h"

#include <QDateTime>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

constexpr double LineWidth = 1.5;  // the readings' line, in pixels

const QColor Plot(0xFF, 0xFF, 0xFF);
const QColor Grid(0xDC, 0xDC, 0xDC);
const QColor Axis(0x80, 0x80, 0x80);
const QColor Line(0xFF, 0x00, 0x00);  // the thermometer's red
// The sensors' lines after the first, each apart from the others and from
// the shading.
const QColor Lines[] = {Line,
                        QColor(0x00, 0x50, 0xD0),
                        QColor(0x00, 0x90, 0x00),
                        QColor(0xFF, 0x80, 0x00),
                        QColor(0x80, 0x00, 0xC0),
                        QColor(0x00, 0x90, 0x90),
                        QColor(0x8B, 0x45, 0x13),
                        QColor(0xE0, 0x00, 0xA0)};

// A pale band of a line's colour where a column sums up many readings
// (0xFFC8C8 for the red).
QColor BandOf(const QColor& line)
{
    const auto pale = [](int c) { return c + (255 - c) * 200 / 255; };
    return QColor(pale(line.red()), pale(line.green()), pale(line.blue()));
}
const QColor LimitAlarm(0xFF, 0xE4, 0xE4);  // shades a high or low alarm
const QColor MissingAlarm(0xE6, 0xE6, 0xE6);  // shades a time without readings

// Readings further apart than this are not joined: the run was stopped, or
// ticks were lost.
constexpr std::int64_t JoinWithin = 3000;

constexpr std::int64_t Minute = 60 * 1000;
constexpr std::int64_t Hour = 60 * Minute;
constexpr std::int64_t Day = 24 * Hour;

// Steps of the temperature grid, in hundredths of a degree.
constexpr int TempSteps[] = {10, 20, 50, 100, 200, 500, 1000, 2000, 5000};

// A line of the time grid, with its label or none.
struct TTimeMark {
    std::int64_t Time;
    QString Label;
};

// Multiples of `step` in local time, so that lines fall on the clock's marks.
std::vector<TTimeMark> EvenMarks(std::int64_t from, std::int64_t to, std::int64_t line, std::int64_t label,
                                 const QString& format)
{
    const std::int64_t offset = static_cast<std::int64_t>(QDateTime::fromMSecsSinceEpoch(to).offsetFromUtc()) * 1000;
    const std::int64_t local = from + offset;
    std::vector<TTimeMark> marks;
    for (std::int64_t t = (local / line + (local % line > 0 ? 1 : 0)) * line - offset; t <= to; t += line) {
        const bool labelled = (t + offset) % label == 0;
        marks.push_back({t, labelled ? QDateTime::fromMSecsSinceEpoch(t).toString(format) : QString()});
    }
    return marks;
}

// The first of each month, labelled every `every` months.
std::vector<TTimeMark> MonthMarks(std::int64_t from, std::int64_t to, int every)
{
    std::vector<TTimeMark> marks;
    const QDate first = QDateTime::fromMSecsSinceEpoch(from).date();
    for (QDate month(first.year(), first.month(), 1);; month = month.addMonths(1)) {
        const std::int64_t t = QDateTime(month, QTime(0, 0)).toMSecsSinceEpoch();
        if (t > to)
            break;
        if (t >= from)
            marks.push_back({t, (month.month() - 1) % every == 0 ? month.toString(QStringLiteral("yyyy/M")) : QString()});
    }
    return marks;
}

std::vector<TTimeMark> TimeMarks(std::int64_t from, std::int64_t to)
{
    const std::int64_t span = to - from;
    if (span <= 15 * Minute)
        return EvenMarks(from, to, Minute, 2 * Minute, QStringLiteral("HH:mm"));
    if (span <= 2 * Hour)
        return EvenMarks(from, to, 5 * Minute, 10 * Minute, QStringLiteral("HH:mm"));
    if (span <= 2 * Day)
        return EvenMarks(from, to, Hour, 3 * Hour, QStringLiteral("HH:mm"));
    if (span <= 10 * Day)
        return EvenMarks(from, to, 6 * Hour, Day, QStringLiteral("M/d"));
    if (span <= 60 * Day)
        return EvenMarks(from, to, Day, 5 * Day, QStringLiteral("M/d"));
    return MonthMarks(from, to, 2);
}

// The dates of the span, above the plot.
QString SpanText(std::int64_t from, std::int64_t to)
{
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(from);
    const QDateTime end = QDateTime::fromMSecsSinceEpoch(to);
    const QString format = QStringLiteral("yyyy/M/d HH:mm");
    const QString endFormat =
        start.date() == end.date() ? QStringLiteral("HH:mm")
                                   : start.date().year() == end.date().year() ? QStringLiteral("M/d HH:mm") : format;
    return start.toString(format) + QStringLiteral(" – ") + end.toString(endFormat);
}

}  // namespace

THistoryGraph::THistoryGraph(QWidget* owner) : QWidget(owner)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::OpenHandCursor);
}

void THistoryGraph::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        update();  // the axes' names
    QWidget::changeEvent(event);
}

void THistoryGraph::SetUnit(TTempUnit unit)
{
    Unit = unit;
    update();
}

void THistoryGraph::SetAlarms(std::vector<TAlarmSpan> spans, std::optional<std::int32_t> upper,
                              std::optional<std::int32_t> lower)
{
    AlarmSpans = std::move(spans);
    Upper = upper;
    Lower = lower;
    update();
}

QColor THistoryGraph::SeriesColour(std::size_t index)
{
    return Lines[index % std::size(Lines)];
}

void THistoryGraph::SetView(std::vector<THistoryBucket> buckets, std::int64_t from, std::int64_t to)
{
    std::vector<TSeries> one;
    one.push_back({std::move(buckets), Line});
    SetView(std::move(one), from, to);
}

void THistoryGraph::SetView(std::vector<TSeries> series, std::int64_t from, std::int64_t to)
{
    Shown = std::move(series);
    From = from;
    To = to;
    update();
}

QRect THistoryGraph::PlotArea() const
{
    const QFontMetrics metrics = fontMetrics();
    const int labelWidth = metrics.horizontalAdvance(QStringLiteral("-100.0"));
    return QRect(labelWidth + 12, metrics.height() + 8, width() - labelWidth - 24,
                 height() - 2 * metrics.height() - 20);
}

void THistoryGraph::mousePressEvent(QMouseEvent* event)
{
    DragX = static_cast<int>(event->position().x());
}

// Dragging to the right brings earlier readings into view.
void THistoryGraph::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !Moved)
        return;
    const int x = static_cast<int>(event->position().x());
    const int width = std::max(PlotArea().width(), 1);
    const std::int64_t shift = static_cast<std::int64_t>(DragX - x) * (To - From) / width;
    DragX = x;
    if (shift != 0)
        Moved(shift);
}

// A notch of the wheel moves a tenth of the span; up is earlier.
void THistoryGraph::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    const int steps = delta.x() != 0 ? -delta.x() : -delta.y();
    if (steps != 0 && Moved)
        Moved(static_cast<std::int64_t>(steps) * (To - From) / 1200);
    event->accept();
}

void THistoryGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QFontMetrics metrics = fontMetrics();
    const std::int64_t from = From;
    const std::int64_t end = To;
    const std::int64_t span = std::max<std::int64_t>(end - from, 1);
    const QRect area = PlotArea();
    if (area.width() < 10 || area.height() < 10)
        return;
    painter.fillRect(area, Plot);
    std::vector<std::vector<THistoryColumn>> columnsOf;
    for (const TSeries& series : Shown)
        columnsOf.push_back(ReduceToColumns(series.Buckets, from, end, area.width(), JoinWithin));

    // Hundredths of a degree Celsius on the axis of the unit shown.
    const auto shown = [this](double hundredths) {
        switch (Unit) {
        case TTempUnit::Celsius: break;
        case TTempUnit::Fahrenheit: return hundredths * 1.8 + 3200;
        case TTempUnit::Kelvin: return hundredths + 27315;
        }
        return hundredths;
    };
    // The temperature range: the span's readings and the limits set, with a
    // tenth more on each side, at least a degree; 0 to 30 °C while there are
    // none.
    double low = shown(0);
    double high = shown(3000);
    bool any = false;
    const auto include = [&](double lowest, double highest) {
        lowest = shown(lowest);
        highest = shown(highest);
        low = any ? std::min(low, lowest) : lowest;
        high = any ? std::max(high, highest) : highest;
        any = true;
    };
    for (const std::vector<THistoryColumn>& columns : columnsOf)
        for (const THistoryColumn& column : columns)
            if (column.HasReading)
                include(column.Lowest, column.Highest);
    for (const std::optional<std::int32_t>& limit : {Upper, Lower})
        if (limit)
            include(*limit, *limit);
    const double middle = (low + high) / 2;
    const double range = std::max(high - low, 100.0);
    low = middle - range * 0.6;
    high = middle + range * 0.6;

    const auto yOnAxis = [&](double value) { return area.bottom() - (value - low) / (high - low) * area.height(); };
    const auto yOf = [&](double hundredths) { return yOnAxis(shown(hundredths)); };
    const auto xOf = [&](std::int64_t time) {
        return area.left() + static_cast<double>(time - from) / static_cast<double>(span) * area.width();
    };

    // The times an alarm was on, under everything else.
    for (const TAlarmSpan& alarm : AlarmSpans) {
        if (alarm.Ended < from || alarm.Started > end)
            continue;
        const double left = xOf(std::max(alarm.Started, from));
        const double right = std::max(xOf(std::min(alarm.Ended, end)), left + 1);
        painter.fillRect(QRectF(left, area.top(), right - left, area.height()),
                         alarm.Kind == TAlarmKind::NoReading ? MissingAlarm : LimitAlarm);
    }

    // Temperature grid, with a label on every line.
    int step = TempSteps[std::size(TempSteps) - 1];
    for (const int candidate : TempSteps) {
        if ((high - low) / candidate * (metrics.height() + 8) <= area.height()) {
            step = candidate;
            break;
        }
    }
    for (double t = std::ceil(low / step) * step; t <= high; t += step) {
        const int y = static_cast<int>(std::lround(yOnAxis(t)));
        painter.setPen(Grid);
        painter.drawLine(area.left(), y, area.right(), y);
        painter.setPen(palette().color(QPalette::WindowText));
        const QString label = QString::number(t / 100.0, 'f', step < 100 ? 1 : 0);
        painter.drawText(QRect(0, y - metrics.height() / 2, area.left() - 6, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, label);
    }

    // Time grid: lines on the clock's (or calendar's) marks, some labelled.
    for (const TTimeMark& mark : TimeMarks(from, end)) {
        const int x = static_cast<int>(std::lround(xOf(mark.Time)));
        painter.setPen(Grid);
        painter.drawLine(x, area.top(), x, area.bottom());
        if (mark.Label.isEmpty())
            continue;
        painter.setPen(palette().color(QPalette::WindowText));
        const int labelHalf = metrics.horizontalAdvance(mark.Label) / 2;
        if (x - labelHalf < area.left() || x + labelHalf > area.right())
            continue;  // it would run into the axis's name or off the edge
        painter.drawText(x - labelHalf, area.bottom() + 4 + metrics.ascent(), mark.Label);
    }

    // The limits.
    painter.setPen(QPen(Line, 1, Qt::DashLine));
    for (const std::optional<std::int32_t>& limit : {Upper, Lower}) {
        if (!limit)
            continue;
        const int y = static_cast<int>(std::lround(yOf(*limit)));
        painter.drawLine(area.left(), y, area.right(), y);
    }

    // Axes and their names, and the span's dates.
    painter.setPen(Axis);
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(area.left(), 2, area.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     Unit == TTempUnit::Celsius      ? tr("温度 (℃)")
                     : Unit == TTempUnit::Fahrenheit ? tr("温度 (°F)")
                                                     : tr("温度 (K)"));
    painter.drawText(QRect(area.left(), 2, area.width(), metrics.height()), Qt::AlignRight | Qt::AlignVCenter,
                     SpanText(from, end));
    painter.drawText(QRect(0, area.bottom() + 4, area.left() - 6, metrics.height()), Qt::AlignRight | Qt::AlignVCenter,
                     tr("時刻"));

    // The readings: a bar from the lowest to the highest in each column
    // (pale where it sums up many), joined to the column before unless the
    // line breaks there; every sensor's pale bands under all the lines.
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t s = 0; s < Shown.size(); ++s) {
        const QColor band = BandOf(Shown[s].Colour);
        for (std::size_t c = 0; c < columnsOf[s].size(); ++c) {
            const THistoryColumn& column = columnsOf[s][c];
            const double x = area.left() + static_cast<double>(c);
            if (column.HasReading && column.Summary)
                painter.fillRect(QRectF(x, yOf(column.Highest), 1.0, yOf(column.Lowest) - yOf(column.Highest)).toAlignedRect(),
                                 band);
        }
    }
    for (std::size_t s = 0; s < Shown.size(); ++s) {
        painter.setPen(QPen(Shown[s].Colour, LineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const THistoryColumn* previous = nullptr;
        double previousX = 0;
        for (std::size_t c = 0; c < columnsOf[s].size(); ++c) {
            const THistoryColumn& column = columnsOf[s][c];
            if (!column.HasReading)
                continue;
            const double x = area.left() + static_cast<double>(c) + 0.5;
            const bool joined = previous && !column.BreakBefore;
            if (column.Summary) {
                // A column that sums up many readings is a bar of whole
                // pixels about the line's width, from the reading it is
                // joined from through its first and last: what the strokes
                // drew, filled at a fraction of their cost, which a year of
                // daily swings makes count.
                double top = std::min(yOf(column.First), yOf(column.Last));
                double bottom = std::max(yOf(column.First), yOf(column.Last));
                if (joined) {
                    top = std::min(top, yOf(previous->Last));
                    bottom = std::max(bottom, yOf(previous->Last));
                }
                const int upper = static_cast<int>(std::floor(top - LineWidth / 2));
                const int lower = static_cast<int>(std::ceil(bottom + LineWidth / 2));
                painter.fillRect(QRect(area.left() + static_cast<int>(c), upper, 2, lower - upper), Shown[s].Colour);
            } else {
                if (joined)
                    painter.drawLine(QPointF(previousX, yOf(previous->Last)), QPointF(x, yOf(column.First)));
                painter.drawLine(QPointF(x, yOf(column.Lowest)), QPointF(x, yOf(column.Highest)));
            }
            previous = &column;
            previousX = x;
        }
    }
}
