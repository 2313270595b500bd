// The window with its store: readings kept across runs of the program, the
// history reaching back beyond memory, and a store that fails.
#include "form_fixture.h"
#include "store/reading_store.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr std::int64_t Minute = 60 * 1000;
constexpr std::int64_t Day = 24 * 60 * Minute;

// Opens the history window and waits for what it asked of the store.
THistoryWindow* OpenHistory(TFormFixture& fixture)
{
    fixture.Form.HistoryAction->trigger();
    fixture.SyncStore();
    return fixture.Form.HistoryWnd;
}

std::vector<TReadingStore::TStoredTick> StoredTicks(const QString& path)
{
    TReadingStore store(path.toStdString(), TReadingStore::TAccess::Read, 0);
    std::vector<TReadingStore::TStoredTick> ticks;
    store.ForEachTick({}, 0, INT64_MAX, [&](const TReadingStore::TStoredTick& t) { ticks.push_back(t); });
    return ticks;
}

TEST(StoredHistory, TheReadingsOfAnEarlierRunOfTheProgramAreShownAndSaved)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("readings.sqlite"));
    {
        TFormFixture first(path);
        first.Click(first.Form.StartBtn);
        for (const std::int16_t sample : {6400, 7040, 6720}) {
            first.Sample = sample;
            first.Tick();
        }
        first.Form.close();  // the run ends and its readings are written
    }
    const auto stored = StoredTicks(path);
    ASSERT_EQ(stored.size(), 3u) << "written at exit, not a commit later";
    EXPECT_EQ(stored[1].Tick.Hundredths, 2200);

    TFormFixture second(path);
    EXPECT_TRUE(second.Form.History.Empty()) << "nothing in memory yet";
    THistoryWindow* window = OpenHistory(second);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->LatestLbl->text().startsWith("21.00℃（")) << window->LatestLbl->text().toStdString();
    EXPECT_TRUE(window->LowestLbl->text().startsWith("20.00℃（"));
    EXPECT_TRUE(window->HighestLbl->text().startsWith("22.00℃（"));
    EXPECT_EQ(window->MeanLbl->text(), "21.00℃");

    const QString csv = folder.filePath(QStringLiteral("saved.csv"));
    second.Dialogs.SaveAs = csv;
    second.Form.SaveCsvAction->trigger();
    second.SyncStore();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[1].endsWith(",20.00,COM1")) << lines[1].toStdString();
    EXPECT_TRUE(lines[3].endsWith(",21.00,COM1")) << lines[3].toStdString();

    // A new run adds to them; Stop writes at once.
    second.Click(second.Form.StartBtn);
    second.Sample = 8000;
    second.Tick();
    second.Click(second.Form.StopBtn);
    second.SyncStore();
    EXPECT_EQ(StoredTicks(path).size(), 4u);
    EXPECT_NE(StoredTicks(path)[3].Run, stored[0].Run) << "a run of its own";
}

// Folder not writable, disk full: the box comes once, with where and why;
// measuring goes on and the history still shows what is in memory.
TEST(StoredHistory, AStoreThatFailsIsToldOnceAndMeasuringGoesOn)
{
    QTemporaryDir folder;
    const QString blocker = folder.filePath(QStringLiteral("not-a-folder"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    TFormFixture fixture(QDir(blocker).filePath(QStringLiteral("readings.sqlite")));
    fixture.SyncStore();
    EXPECT_TRUE(fixture.Dialogs.Messages.empty()) << "the store is not touched before measuring";

    fixture.Click(fixture.Form.StartBtn);
    fixture.SyncStore();
    ASSERT_EQ(fixture.Dialogs.Messages.size(), 1u);
    const QString message = fixture.Dialogs.Messages[0];
    EXPECT_TRUE(message.startsWith(QStringLiteral("測定値をファイルに保存できません。"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(blocker))) << "where";
    for (int i = 0; i < 12; ++i)
        fixture.Tick();
    fixture.Click(fixture.Form.StopBtn);
    fixture.SyncStore();
    EXPECT_EQ(fixture.Dialogs.Messages.size(), 1u) << "never one a tick";
    EXPECT_EQ(fixture.Form.TempPnl->text(), "25.00℃");
    THistoryWindow* window = OpenHistory(fixture);
    EXPECT_TRUE(window->LatestLbl->text().startsWith("25.00℃（"));
}

// Weeks of readings from earlier runs: the long spans draw them from the
// summaries, the keys and the wheel move back and forth, Home goes to the
// oldest and End back to the newest.
class LongHistory : public testing::Test {
protected:
    void SetUp() override
    {
        // Forty days of a reading a minute, a day's cycle between 5 and 15
        // degrees, written as the window would have and summed up.
        TReadingStore store(Path().toStdString(), TReadingStore::TAccess::Write, Now);
        std::vector<TReadingStore::TItem> items;
        TReadingStore::TItem begin;
        begin.Kind = TReadingStore::TItem::Begin;
        begin.Run = 1;
        begin.Port = "COM1";
        begin.Time = Now - 40 * Day;
        items.push_back(begin);
        for (std::int64_t t = Now - 40 * Day; t < Now - Minute; t += Minute) {
            TReadingStore::TItem tick;
            tick.Run = 1;
            tick.Reading = {t, static_cast<std::int32_t>(std::lround(1000 + 500 * std::sin(t * 6.283185307 / Day))), TGapCause::None};
            items.push_back(tick);
        }
        TReadingStore::TRunIds runs;
        std::vector<std::int64_t> touched;
        store.Write(items, runs, touched);
        store.Summarise(touched, {runs.at(1)});
        Fixture = std::make_unique<TFormFixture>(Path());
    }
    QString Path() const { return Folder.filePath(QStringLiteral("readings.sqlite")); }
    void ChooseSpan(THistoryWindow* window, const char16_t* name)
    {
        window->SpanBox->setCurrentIndex(window->SpanBox->findText(QString::fromUtf16(name)));
        Fixture->SyncStore();
    }

    QTemporaryDir Folder;
    const std::int64_t Now = QDateTime::currentMSecsSinceEpoch();
    std::unique_ptr<TFormFixture> Fixture;
};

TEST_F(LongHistory, TheSpansReachBackAndShowTheSpansFigures)
{
    THistoryWindow* window = OpenHistory(*Fixture);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QStringList spans{"10 分", "1 時間", "24 時間", "7 日", "30 日", "1 年"};
    QStringList items;
    for (int i = 0; i < window->SpanBox->count(); ++i)
        items << window->SpanBox->itemText(i);
    EXPECT_EQ(items, spans);

    const struct {
        const char16_t* Span;
        const char* Lowest;
        const char* Highest;
    } cases[] = {{u"24 時間", "5.00℃", "15.00℃"}, {u"7 日", "5.00℃", "15.00℃"}, {u"1 年", "5.00℃", "15.00℃"}};
    for (const auto& c : cases) {
        ChooseSpan(window, c.Span);
        const std::int64_t span = window->Graph->End() - window->Graph->Start();
        EXPECT_TRUE(window->LowestLbl->text().startsWith(QString::fromUtf8(c.Lowest)))
            << window->LowestLbl->text().toStdString();
        EXPECT_TRUE(window->HighestLbl->text().startsWith(QString::fromUtf8(c.Highest)));
        EXPECT_FALSE(window->LatestLbl->text().startsWith("--.--")) << "the last reading the summaries kept";
        EXPECT_NEAR(window->MeanLbl->text().chopped(1).toDouble(), 10.0, 0.05) << span;
        EXPECT_TRUE(window->Following());
    }

    // Thirty days: a pale band from 5 to 15 degrees with the mean's red line.
    ChooseSpan(window, u"30 日");
    window->resize(800, 400);
    QImage image(window->Graph->size(), QImage::Format_RGB32);
    window->Graph->render(&image);
    int band = 0;
    int line = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            band += pixel.red() > 240 && pixel.green() > 180 && pixel.green() < 220;
            line += pixel.red() > 200 && pixel.green() < 120;
        }
    EXPECT_GT(band, 1000) << "the band of each day's lows and highs";
    EXPECT_GT(line, 200) << "the means";
}

TEST_F(LongHistory, KeysAndTheWheelMoveThroughTimeAndEndFollowsAgain)
{
    THistoryWindow* window = OpenHistory(*Fixture);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ChooseSpan(window, u"7 日");
    const std::int64_t end = window->Graph->End();
    QTest::keyClick(window, Qt::Key_Left);
    Fixture->SyncStore();
    // With nothing measured yet the right edge is now, which moves on.
    EXPECT_NEAR(static_cast<double>(window->Graph->End()), static_cast<double>(end - 7 * Day / 4), 2000.0);
    EXPECT_FALSE(window->Following());
    EXPECT_TRUE(window->LowestLbl->text().startsWith("5.00℃")) << "read from the store for the new span";

    QTest::keyClick(window, Qt::Key_Home);
    Fixture->SyncStore();
    EXPECT_LE(window->Graph->Start(), Now - 40 * Day + Minute);
    EXPECT_GE(window->Graph->Start(), Now - 40 * Day - Minute) << "the oldest reading at the left edge";
    EXPECT_TRUE(window->HighestLbl->text().startsWith("15.00℃"));

    QTest::keyClick(window, Qt::Key_Right);
    Fixture->SyncStore();
    EXPECT_GT(window->Graph->Start(), Now - 40 * Day + Day);

    QTest::keyClick(window, Qt::Key_End);
    EXPECT_TRUE(window->Following());
    EXPECT_GE(window->Graph->End(), end);

    // A notch of the wheel up goes back a tenth of the span.
    QWheelEvent wheel(QPointF(100, 100), window->Graph->mapToGlobal(QPointF(100, 100)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(window->Graph, &wheel);
    EXPECT_NEAR(static_cast<double>(window->Graph->End()), static_cast<double>(end - 7 * Day / 10), 2000.0);
    EXPECT_FALSE(window->Following());

    // Moving later than the newest reading follows it again.
    window->MoveBy(30 * Day);
    EXPECT_TRUE(window->Following());
}

}  // namespace
