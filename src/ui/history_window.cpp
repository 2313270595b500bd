/*
 * Shows a stretch of temperature history as a graph with its figures, joining the readings in
 * memory with older ones fetched from a store. Changes of span, unit, limits, store, port,
 * language or legend lead to Refresh, which works out the time range, rebuilds the legend if the
 * sensors differ, and hands each visible sensor's buckets to the graph and the first one's to the
 * figures. Missing older data is asked for asynchronously: Refresh draws what it has, and the
 * answer is kept in Stored and calls Refresh again. FixedEnd decides whether the right edge stays
 * put or follows the newest reading.
 */
#include "history_window.h"

#include "design_fonts.h"
#include "record/history_stats.h"
#include "unit_text.h"

#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Times are in milliseconds and 64 bits wide, as the longest span needs: 365 days are
// 31,536,000,000 ms, beyond a 32-bit integer.
constexpr std::int64_t Minute = 60 * 1000;
constexpr std::int64_t Day = 24 * 60 * Minute;

// The position in this table is also the item's index in SpanBox, so Span() and Retranslate() rely
// on both having the same order. The names are only marked for translation here; tr() looks them
// up each time the language changes.
const struct {
    const char* Name;
    std::int64_t Span;
} Spans[] = {{QT_TRANSLATE_NOOP("THistoryWindow", "10 分"), 10 * Minute},
             {QT_TRANSLATE_NOOP("THistoryWindow", "1 時間"), 60 * Minute},
             {QT_TRANSLATE_NOOP("THistoryWindow", "24 時間"), Day},
             {QT_TRANSLATE_NOOP("THistoryWindow", "7 日"), 7 * Day},
             {QT_TRANSLATE_NOOP("THistoryWindow", "30 日"), 30 * Day},
             {QT_TRANSLATE_NOOP("THistoryWindow", "1 年"), 365 * Day}};

// In the order of the constructor's table of value labels, because Retranslate() pairs names with
// labels by index.
const char* const FigureNames[] = {QT_TRANSLATE_NOOP("THistoryWindow", "最新"),
                                   QT_TRANSLATE_NOOP("THistoryWindow", "最低"),
                                   QT_TRANSLATE_NOOP("THistoryWindow", "最高"),
                                   QT_TRANSLATE_NOOP("THistoryWindow", "平均")};

// The time of a reading; with its date when it is not the span end's day.
QString TimeOf(std::int64_t time, std::int64_t end)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(time);
    const QDate endDay = QDateTime::fromMSecsSinceEpoch(end).date();
    // For a span ending on 2 March 2025, a reading of that day shows as 09:05:00, one of 27
    // February as 2/27 09:05:00, and one of 31 December 2024 as 2024/12/31 09:05, without seconds.
    const QString format = when.date() == endDay                 ? QStringLiteral("HH:mm:ss")
                           : when.date().year() == endDay.year() ? QStringLiteral("M/d HH:mm:ss")
                                                                 : QStringLiteral("yyyy/M/d HH:mm");
    return when.toString(format);
}

QString PointText(const std::optional<THistoryStats::TPoint>& point, std::int64_t end, TTempUnit unit)
{
    // With no reading there is no time to show either, so the brackets are left out.
    if (!point)
        return ShownTemp(std::nullopt, unit);
    return QCoreApplication::translate("THistoryWindow", "%1（%2）")
        .arg(ShownTemp(point->Hundredths, unit), TimeOf(point->Time, end));
}

}  // namespace

// The histories and alarms are held by reference and read at each Refresh(), so both must outlive
// the window. The store is held by pointer because SetStore() can exchange it.
THistoryWindow::THistoryWindow(const TSensorHistories& history, TStoreThread& store,
                               const std::vector<TSensorAlarmSpan>& alarms, QWidget* owner)
    : QWidget(owner, Qt::Window), History(history), Store(&store), RecentAlarms(alarms)
{
    setFont(DesignFonts::Font(DesignFonts::Proportional(), 12));

    SpanLbl = new QLabel(this);
    SpanBox = new QComboBox(this);
    // The items start blank and get their texts in Retranslate(). They are added before the index
    // signal is connected, as adding the first item changes the current index and would call
    // Refresh() before the graph exists.
    for (std::size_t i = 0; i < std::size(Spans); ++i)
        SpanBox->addItem(QString());
    SpanLbl->setBuddy(SpanBox);
    auto* top = new QHBoxLayout;
    top->addWidget(SpanLbl);
    top->addWidget(SpanBox);
    top->addStretch();

    Graph = new THistoryGraph(this);
    Graph->Moved = [this](std::int64_t shift) { MoveBy(shift); };

    Legend = new QGridLayout;
    auto* figures = new QGridLayout;
    FiguresOfLbl = new QLabel(this);
    FiguresOfLbl->hide();
    auto* figuresRow = new QHBoxLayout;
    figuresRow->addWidget(FiguresOfLbl);
    figuresRow->addLayout(figures, 1);
    QLabel* THistoryWindow::*const values[] = {&THistoryWindow::LatestLbl, &THistoryWindow::LowestLbl,
                                               &THistoryWindow::HighestLbl, &THistoryWindow::MeanLbl};
    // Each figure takes three grid columns: name, value and a 16 pixel gap. The names stand in
    // columns 0, 3, 6 and 9, and column 12 takes the spare width so that the figures stay together
    // on the left.
    int column = 0;
    for (QLabel* THistoryWindow::*field : values) {
        NameLbls.push_back(new QLabel(this));
        figures->addWidget(NameLbls.back(), 0, column);
        auto* value = new QLabel(this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        figures->addWidget(value, 0, column + 1);
        figures->setColumnMinimumWidth(column + 2, 16);
        this->*field = value;
        column += 3;
    }
    figures->setColumnStretch(column, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Graph, 1);
    layout->addLayout(Legend);
    layout->addLayout(figuresRow);

    connect(SpanBox, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
    // Window-wide keys, ahead of the span box's own Home and End.
    const struct {
        Qt::Key Key;
        void (*Move)(THistoryWindow&);
    } keys[] = {{Qt::Key_Escape, [](THistoryWindow& w) { w.close(); }},
                {Qt::Key_Left, [](THistoryWindow& w) { w.MoveBy(-w.Span() / 4); }},
                {Qt::Key_Right, [](THistoryWindow& w) { w.MoveBy(w.Span() / 4); }},
                {Qt::Key_Home, [](THistoryWindow& w) { w.MoveToOldest(); }},
                {Qt::Key_End, [](THistoryWindow& w) { w.MoveToNewest(); }}};
    for (const auto& key : keys) {
        auto* shortcut = new QShortcut(QKeySequence(key.Key), this);
        // The function pointer is copied into the lambda, since the table of keys is gone by the
        // time a key is pressed.
        connect(shortcut, &QShortcut::activated, this, [this, move = key.Move] { move(*this); });
    }
    resize(720, 420);
    // Must come last: it ends in Refresh(), which uses the graph, the legend and the figure
    // labels.
    Retranslate();
}

void THistoryWindow::SetUnit(TTempUnit unit)
{
    Unit = unit;
    Graph->SetUnit(unit);
    Refresh();
}

void THistoryWindow::ShowTitle()
{
    setWindowTitle(PortName.isEmpty() ? tr("温度の履歴") : tr("温度の履歴 - %1").arg(PortName));
}

void THistoryWindow::Retranslate()
{
    ShowTitle();
    SpanLbl->setText(tr("表示する範囲(&R):"));
    for (std::size_t i = 0; i < std::size(Spans); ++i)
        SpanBox->setItemText(static_cast<int>(i), tr(Spans[i].Name));
    for (std::size_t i = 0; i < NameLbls.size(); ++i)
        NameLbls[i]->setText(tr(FigureNames[i]));
    Refresh();
}

void THistoryWindow::changeEvent(QEvent* event)
{
    // Qt sends this event when a translator is installed or removed, as TLanguageSwitch does.
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QWidget::changeEvent(event);
}

void THistoryWindow::SetLimits(std::optional<std::int32_t> upper, std::optional<std::int32_t> lower)
{
    Upper = upper;
    Lower = lower;
    Refresh();
}

void THistoryWindow::SetStore(TStoreThread& store)
{
    if (&store == Store)
        return;
    Store = &store;
    // Stops Refresh() from drawing the former store's answer. If a request to that store is still
    // under way, its callback sees that the store has changed and asks the new one.
    HaveStored = false;
    Refresh();
}

void THistoryWindow::SetPort(const QString& port, const std::string& stablePort)
{
    PortName = port;
    ShowTitle();
    const std::string name = port.toUtf8().toStdString();
    // Setting the same port again keeps the stored answer, so it costs no new read.
    if (name != Port || stablePort != StablePort) {
        Port = name;
        StablePort = stablePort;
        HaveStored = false;
        Refresh();
    }
}

std::vector<const TSensorHistories::TSeries*> THistoryWindow::InMemory() const
{
    // Memory is searched by the stable name, whereas the store is asked by Port; SetPort() sets
    // both together.
    return History.OnPort(StablePort);
}

void THistoryWindow::ShowSensors(std::vector<TSensor> sensors)
{
    // A fixed order matters because a sensor's place in Shown picks its colour.
    std::sort(sensors.begin(), sensors.end(), [](const TSensor& a, const TSensor& b) { return a.Id < b.Id; });
    const bool same = sensors.size() == Shown.size() &&
                      std::equal(sensors.begin(), sensors.end(), Shown.begin(), [](const TSensor& a, const TSensor& b) {
                          return a.Id == b.Id && a.Name == b.Name;
                      });
    // Refresh() comes here with each new reading, so the boxes are rebuilt only when an id or a
    // name differs.
    if (same)
        return;
    Shown = std::move(sensors);
    for (QCheckBox* box : LegendBoxes)
        delete box;
    // Deleting a box also takes it out of the layout, but the pointers here would dangle.
    LegendBoxes.clear();
    FiguresOfLbl->setVisible(Shown.size() > 1);
    if (Shown.size() <= 1)
        return;  // one sensor needs no legend
    constexpr int PerRow = 6;
    for (std::size_t i = 0; i < Shown.size(); ++i) {
        auto* box = new QCheckBox(QString::fromStdString(Shown[i].Name), this);
        QPixmap swatch(14, 4);
        swatch.fill(THistoryGraph::SeriesColour(i));
        box->setIcon(QIcon(swatch));
        // Set before the signal is connected, so that building the legend does not itself call
        // Refresh(). Hidden outlives the boxes, so a hidden sensor stays unticked after a rebuild.
        box->setChecked(Hidden.count(Shown[i].Id) == 0);
        connect(box, &QCheckBox::toggled, this, [this, id = Shown[i].Id](bool shown) {
            if (shown)
                Hidden.erase(id);
            else
                Hidden.insert(id);
            Refresh();
        });
        Legend->addWidget(box, static_cast<int>(i) / PerRow, static_cast<int>(i) % PerRow);
        LegendBoxes.push_back(box);
    }
}

std::int64_t THistoryWindow::Span() const
{
    const int index = SpanBox->currentIndex();
    // The box's index is -1 when nothing is selected; the shortest span is used then.
    return Spans[index < 0 ? 0 : index].Span;
}

std::int64_t THistoryWindow::Newest() const
{
    std::optional<std::int64_t> newest;
    for (const TSensorHistories::TSeries* series : InMemory())
        if (!series->Readings.Empty())
            newest = std::max(newest.value_or(series->Readings.Newest().Time), series->Readings.Newest().Time);
    // With nothing in memory the clock stands in, so the span ends now.
    return newest ? *newest : QDateTime::currentMSecsSinceEpoch();
}

// From when memory has the readings of every sensor in it.
std::int64_t THistoryWindow::MemoryFrom(std::int64_t to) const
{
    // Takes the latest of the sensors' first readings: with memory starting at 10:00 for one and
    // 10:20 for another, the result is 10:20, as before that the store is needed for at least one
    // of them.
    std::optional<std::int64_t> from;
    for (const TSensorHistories::TSeries* series : InMemory())
        if (!series->Readings.Empty())
            from = std::max(from.value_or(series->Readings.At(0).Time), series->Readings.At(0).Time);
    return from ? *from : to + 1;
}

void THistoryWindow::MoveBy(std::int64_t shift)
{
    const std::int64_t newest = Newest();
    const std::int64_t end = FixedEnd.value_or(newest) + shift;
    // With the newest reading at 12:00, a shift of -15 minutes fixes the end at 11:45. Shifting
    // back by 15 minutes reaches 12:00, which clears FixedEnd, and the view follows again.
    if (end >= newest)
        FixedEnd.reset();
    else
        FixedEnd = end;
    Refresh();
}

void THistoryWindow::MoveToOldest()
{
    std::int64_t oldest = Newest();
    for (const TSensorHistories::TSeries* series : InMemory())
        if (!series->Readings.Empty())
            oldest = std::min(oldest, series->Readings.At(0).Time);
    // The store's oldest time is known only after it has answered once; until then this goes by
    // memory alone.
    if (HaveStored && Stored.Oldest)
        oldest = std::min(oldest, *Stored.Oldest);
    // Puts the oldest reading at the left edge. If the span then reaches the newest one,
    // everything fits and the view follows instead.
    FixedEnd = oldest + Span();
    if (*FixedEnd >= Newest())
        FixedEnd.reset();
    Refresh();
}

void THistoryWindow::MoveToNewest()
{
    FixedEnd.reset();
    Refresh();
}

void THistoryWindow::Refresh()
{
    const std::int64_t span = Span();
    const TStoreLevel level = LevelFor(span, Graph->width());
    const std::int64_t to = FixedEnd.value_or(Newest());
    const std::int64_t from = to - span;
    const std::int64_t memoryFrom = MemoryFrom(to);
    const std::vector<const TSensorHistories::TSeries*> memory = InMemory();

    // The store is asked for what memory does not have, with half a span to
    // each side, so that moving a little needs no new answer. Memory moves
    // on as it drops its oldest; a step of a summary (or a minute) behind it
    // is near enough.
    const bool same = HaveStored && Stored.Port == Port && Stored.Level == level;
    if (from < memoryFrom) {
        const std::int64_t slack = std::max<std::int64_t>(LengthOf(level), Minute);
        // For a 10 minute span starting at 12:00 the request starts at 11:55, so two quarter steps
        // back are still covered and a third asks again. The end is capped at memoryFrom, since
        // memory has every sensor from there on.
        if (!(same && Stored.From <= from && Stored.Before + slack >= std::min(to, memoryFrom)))
            AskStore(level, from - span / 2, std::min(to + span / 2, memoryFrom));
    }
    std::vector<TSensor> sensors;
    for (const TSensorHistories::TSeries* series : memory)
        sensors.push_back(series->Sensor);
    if (same) {
        for (const auto& stored : Stored.Series) {
            // A sensor in both places is listed once, as memory has it.
            const bool known = std::any_of(sensors.begin(), sensors.end(),
                                           [&](const TSensor& sensor) { return sensor.Id == stored.Sensor.Id; });
            if (!known)
                sensors.push_back(stored.Sensor);
        }
    }
    // Must precede the loop below, which goes through Shown.
    ShowSensors(std::move(sensors));

    // Each sensor: what the store has before memory has it, then memory.
    std::vector<THistoryGraph::TSeries> drawn;
    std::vector<TAlarmSpan> alarms;
    bool figures = false;
    // The index counts hidden sensors too, so each line keeps the colour of its legend box.
    for (std::size_t i = 0; i < Shown.size(); ++i) {
        const TSensor& sensor = Shown[i];
        if (Hidden.count(sensor.Id) != 0)
            continue;
        const TReadingHistory* readings = History.Find(sensor.Id);
        // This sensor's own start in memory, which can be earlier than memoryFrom. If it is 10:00
        // and the store answered up to 10:20, the stored buckets from 10:00 on are skipped below,
        // so that stretch is not drawn twice.
        const std::int64_t ownFrom = readings && !readings->Empty() ? readings->At(0).Time : to + 1;
        std::vector<THistoryBucket> buckets;
        std::vector<TAlarmSpan> sensorAlarms;
        // This session's alarms as the window has them; earlier ones from
        // the store.
        for (const TSensorAlarmSpan& alarm : RecentAlarms)
            if (alarm.Sensor == sensor.Id)
                sensorAlarms.push_back(alarm);
        const auto stored = std::find_if(Stored.Series.begin(), Stored.Series.end(),
                                         [&](const auto& series) { return series.Sensor.Id == sensor.Id; });
        if (same && stored != Stored.Series.end()) {
            for (const THistoryBucket& bucket : stored->Buckets)
                if (bucket.Time < ownFrom && from < ownFrom)
                    buckets.push_back(bucket);
            for (const TAlarmSpan& alarm : stored->Alarms) {
                // The same kind and start mean the same alarm; this session's entry is kept and
                // the stored one dropped.
                const bool known = std::any_of(sensorAlarms.begin(), sensorAlarms.end(), [&](const TAlarmSpan& kept) {
                    return kept.Kind == alarm.Kind && kept.Started == alarm.Started;
                });
                if (!known)
                    sensorAlarms.push_back(alarm);
            }
        }
        if (readings) {
            // Appended after the stored buckets, which keeps the list in time order as SetView()
            // requires.
            const std::vector<THistoryBucket> recent = BucketsOf(*readings, std::max(from, ownFrom), to);
            buckets.insert(buckets.end(), recent.begin(), recent.end());
        }
        if (!figures) {
            // Must run before the buckets are moved into `drawn`.
            ShowStats(buckets, from, to);
            FiguresOfLbl->setText(QStringLiteral("%1:").arg(QString::fromStdString(sensor.Name)));
            figures = true;
        }
        alarms.insert(alarms.end(), sensorAlarms.begin(), sensorAlarms.end());
        drawn.push_back({std::move(buckets), THistoryGraph::SeriesColour(i)});
    }
    // With every sensor hidden, the figures are worked out from an empty list instead of keeping
    // the last sensor's values.
    if (!figures)
        ShowStats({}, from, to);
    Graph->SetAlarms(std::move(alarms), Upper, Lower);
    Graph->SetView(std::move(drawn), from, to);
}

// One request at a time: the answer refreshes the view, which asks again if
// it has moved on meanwhile.
void THistoryWindow::AskStore(TStoreLevel level, std::int64_t from, std::int64_t before)
{
    // A request made meanwhile is dropped, not queued; the Refresh() after the answer works out
    // afresh what is needed.
    if (Asking)
        return;
    Asking = true;
    // Keeps the port, level and range asked for, which Refresh() later compares with the view to
    // tell whether the answer still fits.
    TStored request{Port, level, from, before, {}, {}};
    // Becomes null if the window is destroyed before the answer comes.
    QPointer<THistoryWindow> self(this);
    Store->Read(Port, level, from, before, [self, request, asked = Store](const TStoreThread::TSpan& answer) {
        if (!self)
            return;
        self->Asking = false;
        if (asked != self->Store) {
            self->Refresh();  // asked of the store before: ask the one now
            return;
        }
        self->Stored = request;
        self->Stored.Oldest = answer.Oldest;
        self->Stored.Series = answer.Series;
        self->HaveStored = true;
        // Asks nothing more if the view has not changed, as the range just stored covers it.
        self->Refresh();
    });
}

void THistoryWindow::ShowStats(const std::vector<THistoryBucket>& buckets, std::int64_t from, std::int64_t to)
{
    const THistoryStats stats = StatsOf(buckets, from, to);
    LatestLbl->setText(PointText(stats.Latest, to, Unit));
    LowestLbl->setText(PointText(stats.Lowest, to, Unit));
    HighestLbl->setText(PointText(stats.Highest, to, Unit));
    // The mean is rounded to a whole hundredth: 2150.6 becomes 2151, which is 21.51 degrees
    // Celsius.
    MeanLbl->setText(ShownTemp(stats.MeanHundredths
                                   ? std::optional<std::int32_t>(std::lround(*stats.MeanHundredths))
                                   : std::nullopt,
                               Unit));
}
