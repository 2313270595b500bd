// The readings kept by the window and what it makes of them: the context
// menu, the history window and the CSV file.
#include "form_fixture.h"
#include "record/reading_lines.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Feeds raw samples through the simulated board into the real window and checks the stored
// history, the popup menu, the history window's figures and the saved CSV. Apart from the menu
// test, the window tests start from MeasureSome, which leaves its run going, so a test can tick
// once more or must press Stop itself. Each Tick returns only after the link and store have
// delivered, so results can be checked straight after it. The graph test needs no board or window:
// it fills a history by hand and counts red pixels in the rendered image.
class History : public TShownFormTest {
protected:
    // A run with readings of 20.00, none, 22.00 and 21.00 degrees.
    void MeasureSome()
    {
        Fixture.Click(Form.StartBtn);
        // 320 counts make one degree, so 6400 reads as 20.00, 7040 as 22.00 and 6720 as 21.00. The
        // -1 only marks the tick that is to get no reading.
        for (const std::int16_t sample : {6400, -1, 7040, 6720}) {
            if (sample == -1)
                Fixture.Board.SetFault(TSimBoard::TFault::NoConverter);
            Fixture.Sample = sample;
            Fixture.Tick();
            // Tick has waited for the link by now, so the fault covers that one tick and the next
            // one reads normally.
            Fixture.Board.SetFault(TSimBoard::TFault::None);
        }
    }
};

TEST_F(History, TheContextMenuComesByMouseMenuKeyAndShiftF10)
{
    // The empty strings are the separators. No entry carries " [off]", so the list also requires
    // each item to be enabled while no run is under way.
    const QStringList items{QStringLiteral("履歴グラフ(&H)…"), QStringLiteral("CSV に保存(&S)…"),
                            QStringLiteral("警報の設定(&A)…"), QStringLiteral("校正(&C)…"),
                            QStringLiteral("単位(&T)"), QString(),
                            QStringLiteral("ボードを診断(&D)…"), QStringLiteral("センサー(&N)…"), QString(),
                            QStringLiteral("&English")};
    // MenuShownBy looks for the popup from a zero timer, which can fire only if an event loop runs
    // inside the call. A click that opens no menu returns at once and leaves the list empty.
    EXPECT_EQ(MenuShownBy([&] { QTest::mouseClick(Form.Label4, Qt::RightButton); }), QStringList())
        << "a click alone is no context menu request";
    EXPECT_EQ(MenuShownBy([&] {
                  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), Form.Label4->mapToGlobal(QPoint(5, 5)));
                  QApplication::sendEvent(Form.Label4, &event);
              }),
              items)
        << "right-click on a label";
    EXPECT_EQ(MenuShownBy([&] {
                  QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), Form.StartBtn->mapToGlobal(QPoint(5, 5)));
                  QApplication::sendEvent(Form.StartBtn, &event);
              }),
              items)
        << "the Menu key on the focused button";
    EXPECT_EQ(MenuShownBy([&] { QTest::keyClick(Form.StartBtn, Qt::Key_F10, Qt::ShiftModifier); }), items);
}

TEST_F(History, EveryTickOfEveryRunIsKeptWithGapsForNoReading)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    MeasureSome();
    Fixture.Click(Form.StopBtn);
    Fixture.Click(Form.StartBtn);
    Fixture.Sample = 3200;
    Fixture.Tick();
    ASSERT_EQ(Form.History.All().size(), 1u) << "one sensor";
    const TReadingHistory& history = Form.History.All()[0].Readings;
    // Four entries come from the first run, the failed tick included, and one from the second;
    // pressing Start adds none by itself.
    ASSERT_EQ(history.Size(), 5u) << "Stop and Start again keep what was read";
    // Hundredths of a degree: the last sample, 3200, gives 3200 / 320 = 10.00, kept as 1000.
    const std::int32_t expected[] = {2000, TReadingHistory::NoReading, 2200, 2100, 1000};
    for (std::size_t i = 0; i < history.Size(); ++i) {
        EXPECT_EQ(history.At(i).Hundredths, expected[i]) << i;
        EXPECT_GE(history.At(i).Time, before);
        // The first entry has no predecessor, and i - 1 would wrap round, as i is unsigned.
        if (i > 0) {
            EXPECT_GE(history.At(i).Time, history.At(i - 1).Time);
        }
    }
    EXPECT_EQ(Form.TempPnl->text(), "10.00℃") << "the window shows its readings as before";
}

TEST_F(History, TheHistoryWindowShowsTheSpansFiguresAndFollowsNewReadings)
{
    MeasureSome();
    Form.HistoryAction->trigger();
    THistoryWindow* window = Form.HistoryWnd;
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(window->windowTitle(), "温度の履歴 - COM1");
    EXPECT_FALSE(window->isModal());
    EXPECT_TRUE(window->LatestLbl->text().startsWith("21.00℃（")) << window->LatestLbl->text().toStdString();
    EXPECT_TRUE(window->LowestLbl->text().startsWith("20.00℃（"));
    EXPECT_TRUE(window->HighestLbl->text().startsWith("22.00℃（"));
    // The failed tick is left out of the mean: (20 + 22 + 21) / 3 = 21.00, where counting it as
    // zero would give 15.75.
    EXPECT_EQ(window->MeanLbl->text(), "21.00℃");
    EXPECT_EQ(window->SpanBox->currentText(), "10 分");
    EXPECT_EQ(window->Graph->End() - window->Graph->Start(), 10 * 60 * 1000);

    // 8000 / 320 = 25.00 is above the earlier 22.00, so one tick must move both the latest and the
    // highest figure.
    Fixture.Sample = 8000;
    Fixture.Tick();
    EXPECT_TRUE(window->LatestLbl->text().startsWith("25.00℃（")) << "a new reading shows at once";
    EXPECT_TRUE(window->HighestLbl->text().startsWith("25.00℃（"));

    window->SpanBox->setCurrentIndex(2);
    EXPECT_EQ(window->Graph->End() - window->Graph->Start(), 24 * 60 * 60 * 1000);
    EXPECT_TRUE(Form.StopBtn->isEnabled()) << "the run goes on beside it";

    // Escape has to hide the window without deleting it, since the same pointer is used again
    // below.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    Form.HistoryAction->trigger();
    EXPECT_EQ(Form.HistoryWnd, window) << "the same window comes back";
    EXPECT_TRUE(window->isVisible());
}

// The graph as drawn: the line is the thermometer's red, and a tick with no
// reading leaves its columns empty.
TEST(HistoryGraph, DrawsTheReadingsAndLeavesTheGapsEmpty)
{
    TReadingHistory history;
    const std::int64_t start = 1'797'000'000'000;
    for (int second = 0; second <= 600; ++second) {
        // Seconds 280 to 319 have no reading; the others wander between 20.00 and 20.06, a nearly
        // flat line.
        const bool gap = second >= 280 && second < 320;
        history.Add(start + second * 1000, gap ? std::nullopt : std::optional<std::int32_t>(2000 + second % 7));
    }
    THistoryGraph graph;
    // The buckets and the view get the same start and end, so a column's place across the plot
    // gives its time.
    graph.SetView(BucketsOf(history, start, start + 600'000), start, start + 600'000);
    graph.resize(800, 400);
    QImage image(graph.size(), QImage::Format_RGB32);
    graph.render(&image);
    const auto redIn = [&](int fromX, int toX) {
        int red = 0;
        for (int x = fromX; x < toX; ++x)
            for (int y = 0; y < image.height(); ++y) {
                const QColor pixel = image.pixelColor(x, y);
                // Adds 1 for a strongly red pixel and 0 otherwise; grey, white and pale edge
                // pixels do not count.
                red += pixel.red() > 200 && pixel.green() < 120 && pixel.blue() < 120;
            }
        return red;
    };
    // The plot area starts after the temperature labels; a tenth of the
    // width in from either side is well inside it.
    EXPECT_GT(redIn(100, 300), 100) << "the line before the gap";
    EXPECT_GT(redIn(600, 700), 100) << "the line after it";
    // The reading at second 0 lies on the plot's left edge, so the leftmost red column shows where
    // the plot begins, whatever width the labels take. It stays -1 if nothing red was drawn, which
    // the assertion below catches.
    int firstRed = -1;
    for (int x = 0; x < image.width() && firstRed < 0; ++x)
        firstRed = redIn(x, x + 1) > 0 ? x : -1;
    ASSERT_GT(firstRed, 0);
    // 280 s to 320 s of 600 s: the middle of that stretch has no red at all.
    const int plotWidth = image.width() - 12 - firstRed;
    // Multiplies before dividing, as 300 / 600 alone is 0 in integers. With firstRed at 60, the
    // plot is 728 wide and the middle falls at 60 + 364 = 424; the gap is then about 48 columns
    // wide, so ten either side stay inside it.
    const int gapMiddle = firstRed + plotWidth * 300 / 600;
    EXPECT_EQ(redIn(gapMiddle - 10, gapMiddle + 10), 0) << "no line across the ticks with no reading";
}

TEST_F(History, SavingAsCsvWritesTheReadingsAndAFailureKeepsThemToTryAgain)
{
    MeasureSome();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    // An empty answer stands for a cancelled dialog: a name has been proposed, but no message may
    // follow.
    Fixture.Dialogs.SaveAs.clear();  // cancelled
    Form.SaveCsvAction->trigger();
    ASSERT_EQ(Fixture.Dialogs.Proposed.size(), 1u);
    EXPECT_EQ(QFileInfo(Fixture.Dialogs.Proposed[0]).fileName(),
              QStringLiteral("temperature-%1.csv").arg(QDate::currentDate().toString(Qt::ISODate)));
    EXPECT_TRUE(Fixture.Dialogs.Messages.empty());

    // The folder "gone" is never created, so the file cannot be opened for writing.
    const QString bad = folder.filePath(QStringLiteral("gone/temperature.csv"));
    Fixture.Dialogs.SaveAs = bad;
    Form.SaveCsvAction->trigger();
    Fixture.SyncStore();  // the file is written on the store's thread
    ASSERT_EQ(Fixture.Dialogs.Messages.size(), 1u);
    EXPECT_TRUE(Fixture.Dialogs.Messages[0].startsWith(QStringLiteral("CSV に保存できませんでした\n") +
                                                       QDir::toNativeSeparators(bad) + QStringLiteral(": ")))
        << Fixture.Dialogs.Messages[0].toStdString();
    EXPECT_GT(Fixture.Dialogs.Messages[0].size(), 40) << "the system's reason follows";

    const QString good = folder.filePath(QStringLiteral("temperature.csv"));
    Fixture.Dialogs.SaveAs = good;
    Form.SaveCsvAction->trigger();
    Fixture.SyncStore();
    // The log is not cleared between the attempts, so the one message is still that of the
    // failure.
    EXPECT_EQ(Fixture.Dialogs.Messages.size(), 1u) << "no new box";
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // Skipping empty parts drops the piece after the final line break, leaving the header and four
    // readings.
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "time,celsius,raw_celsius,sensor");
    EXPECT_TRUE(lines[1].endsWith(",20.00,20.00,COM1")) << "the one sensor, named after the port";
    // A failed tick keeps its row, with its time and sensor but both temperatures blank.
    EXPECT_TRUE(lines[2].endsWith(",,,COM1")) << "no reading: empty fields";
    EXPECT_TRUE(lines[3].endsWith(",22.00,22.00,COM1"));
    EXPECT_TRUE(lines[4].endsWith(",21.00,21.00,COM1"));
    // The first field must be the stored time of the first reading, not the time of saving.
    EXPECT_EQ(lines[1].section(',', 0, 0).toStdString(),
              Iso8601(QDateTime::fromMSecsSinceEpoch(Form.History.All()[0].Readings.At(0).Time)));
}

}  // namespace
