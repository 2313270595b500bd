#include "history_window.h"

#include "design_fonts.h"
#include "record/history_stats.h"
#include "sensor/temp_text.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr std::int64_t Minute = 60 * 1000;

// UTF-16 literals: on Windows narrow ones are in the ANSI code page.
const struct {
    const char16_t* Name;
    std::int64_t Span;
} Spans[] = {{u"10 分", 10 * Minute}, {u"1 時間", 60 * Minute}, {u"24 時間", 24 * 60 * Minute}};

QString Temperature(std::int32_t hundredths)
{
    return QString::fromLatin1(TempText(hundredths)) + QStringLiteral("℃");
}

// The time of a reading; with its date when it is not the newest one's day.
QString TimeOf(std::int64_t time, std::int64_t newest)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(time);
    const bool sameDay = when.date() == QDateTime::fromMSecsSinceEpoch(newest).date();
    return when.toString(sameDay ? QStringLiteral("HH:mm:ss") : QStringLiteral("M/d HH:mm:ss"));
}

QString PointText(const std::optional<THistoryStats::TPoint>& point, std::int64_t newest)
{
    if (!point)
        return QStringLiteral("--.--℃");
    return Temperature(point->Hundredths) + QStringLiteral("（") + TimeOf(point->Time, newest) + QStringLiteral("）");
}

}  // namespace

THistoryWindow::THistoryWindow(const TReadingHistory& history, QWidget* owner)
    : QWidget(owner, Qt::Window), History(history)
{
    setWindowTitle(QStringLiteral("温度の履歴"));
    setFont(DesignFonts::Font(DesignFonts::Proportional(), 12));

    auto* spanLabel = new QLabel(QStringLiteral("表示する範囲(&R):"), this);
    SpanBox = new QComboBox(this);
    for (const auto& span : Spans)
        SpanBox->addItem(QString::fromUtf16(span.Name));
    spanLabel->setBuddy(SpanBox);
    auto* top = new QHBoxLayout;
    top->addWidget(spanLabel);
    top->addWidget(SpanBox);
    top->addStretch();

    Graph = new THistoryGraph(history, this);

    auto* figures = new QGridLayout;
    const struct {
        const char16_t* Name;
        QLabel* THistoryWindow::*Field;
    } rows[] = {{u"最新", &THistoryWindow::LatestLbl},
                {u"最低", &THistoryWindow::LowestLbl},
                {u"最高", &THistoryWindow::HighestLbl},
                {u"平均", &THistoryWindow::MeanLbl}};
    int column = 0;
    for (const auto& row : rows) {
        figures->addWidget(new QLabel(QString::fromUtf16(row.Name), this), 0, column);
        auto* value = new QLabel(this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        figures->addWidget(value, 0, column + 1);
        figures->setColumnMinimumWidth(column + 2, 16);
        this->*row.Field = value;
        column += 3;
    }
    figures->setColumnStretch(column, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Graph, 1);
    layout->addLayout(figures);

    connect(SpanBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            Graph->SetSpan(Spans[index].Span);
        ShowStats();
    });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    resize(720, 420);
    ShowStats();
}

void THistoryWindow::SetPort(const QString& port)
{
    setWindowTitle(port.isEmpty() ? QStringLiteral("温度の履歴") : QStringLiteral("温度の履歴 - ") + port);
}

void THistoryWindow::Refresh()
{
    Graph->update();
    ShowStats();
}

void THistoryWindow::ShowStats()
{
    const std::int64_t end = Graph->End();
    const THistoryStats stats = StatsOf(History, end - Graph->Span(), end);
    LatestLbl->setText(PointText(stats.Latest, end));
    LowestLbl->setText(PointText(stats.Lowest, end));
    HighestLbl->setText(PointText(stats.Highest, end));
    MeanLbl->setText(stats.MeanHundredths
                         ? Temperature(static_cast<std::int32_t>(std::lround(*stats.MeanHundredths)))
                         : QStringLiteral("--.--℃"));
}
