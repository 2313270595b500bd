// The window on a port a command-line recording holds: Start shows the
// recording's readings without opening the port, Stop leaves it recording,
// and its end is told; in both languages.
#include "child_process.h"
#include "form_fixture.h"
#include "store/live_file.h"
#include "store/store_path.h"
#include "ui/unit_text.h"

#include <QDateTime>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>

namespace {

constexpr const char* Port = "ttyUSB0";

class Watching : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        if (GetParam()) {
            Form.LanguageAction->trigger();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        }
        Form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
        Form.cbPort->setEditText(QString::fromLatin1(Port));
    }
    void TearDown() override
    {
        Form.close();
        if (GetParam())
            Form.LanguageAction->trigger();  // back to the default for the next test
    }

    // A simulated board recorded under the port's name into the window's
    // store (or `store`), until killed; waits for its first live file.
    void StartRecording(const QString& store = {})
    {
        Recorded = store.isEmpty() ? Fixture.StorePath() : store;
        ASSERT_TRUE(Recording.Start({THERMOMETER_CLI, "--demo", "--record", Port, "--store", Recorded.toStdString()}));
        ASSERT_TRUE(WaitFor([&] { return ReadLive() && ReadLive()->Pid == Recording.Id(); }, 10000))
            << "the recording writes its live file";
    }
    std::optional<TLiveState> ReadLive() const
    {
        return ReadLiveFile(PortLivePath(Recorded.toStdString(), Port));
    }
    // Runs the window's event loop until `done`, at most `ms`.
    static bool WaitFor(const std::function<bool()>& done, int ms)
    {
        const std::int64_t end = QDateTime::currentMSecsSinceEpoch() + ms;
        while (!done()) {
            if (QDateTime::currentMSecsSinceEpoch() > end)
                return false;
            QTest::qWait(50);
        }
        return true;
    }
    bool Idle() const { return Form.StartBtn->isEnabled() && !Form.StopBtn->isEnabled() && !Form.Watching(); }

    // The window in the language of the test: Japanese, or English.
    QString Text(const char* japanese, const char* english) const
    {
        return QString::fromUtf8(GetParam() ? english : japanese);
    }

    TFormFixture Fixture;
    TForm1& Form = Fixture.Form;
    TChildProcess Recording;
    QString Recorded;  // the store recorded into
};

TEST_P(Watching, ShowsTheRecordingWithoutOpeningThePort)
{
    StartRecording();
    Fixture.Click(Form.StartBtn);
    ASSERT_TRUE(Form.Watching());
    EXPECT_FALSE(Fixture.Board.PortOpen()) << "the port is never opened";
    EXPECT_EQ(Fixture.Board.OpenCalls(), 0);
    EXPECT_TRUE(Fixture.Dialogs.Messages.empty()) << "no box";
    EXPECT_EQ(Form.windowTitle(), Text("デジタル温度計 — コマンドラインが記録中",
                                       "Thermometer — the CLI records"));
    EXPECT_FALSE(Form.StartBtn->isEnabled());
    EXPECT_TRUE(Form.StopBtn->isEnabled());

    // For five seconds the panel shows a reading of the last two seconds of
    // the recording's, as its live file has them.
    std::map<std::int64_t, std::optional<std::int32_t>> readings;  // by their time
    int looks = 0;
    int matched = 0;
    const std::int64_t end = QDateTime::currentMSecsSinceEpoch() + 5000;
    while (QDateTime::currentMSecsSinceEpoch() < end) {
        QTest::qWait(100);
        if (const std::optional<TLiveState> live = ReadLive())
            readings[live->Sensors.at(0).Time] = live->Sensors.at(0).Hundredths;
        const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
        if (now < end - 4000)
            continue;  // the first look is in
        ++looks;
        for (auto reading = readings.lower_bound(now - 2000); reading != readings.end(); ++reading)
            if (ShownTemp(reading->second, TTempUnit::Celsius) == Form.TempPnl->text()) {
                ++matched;
                break;
            }
    }
    EXPECT_GE(readings.size(), 4U) << "the recording ticks every second";
    EXPECT_EQ(matched, looks) << "the panel shows " << Form.TempPnl->text().toStdString();
    EXPECT_FALSE(Fixture.Board.PortOpen());

    // Stop stops watching; the recording goes on.
    Fixture.Click(Form.StopBtn);
    EXPECT_TRUE(Idle());
    const std::int64_t stopped = QDateTime::currentMSecsSinceEpoch();
    EXPECT_TRUE(WaitFor([&] { return ReadLive() && ReadLive()->Written > stopped + 1000; }, 5000))
        << "still recording";
    EXPECT_EQ(Form.windowTitle(), Text("デジタル温度計", "Digital Thermometer"));
    EXPECT_TRUE(Fixture.Notices.empty());
}

TEST_P(Watching, SaysSoWhenTheRecordingEnds)
{
    const struct {
        const char* How;
        int Signal;
    } ends[] = {{"stopped", SIGTERM}, {"killed", SIGKILL}};
    for (const auto& e : ends) {
        SCOPED_TRACE(e.How);
        StartRecording();
        Fixture.Click(Form.StartBtn);
        ASSERT_TRUE(WaitFor([&] { return Form.TempPnl->text() != ShownTemp(std::nullopt, TTempUnit::Celsius); },
                            3000));
        Fixture.Notices.clear();
        Recording.Signal(e.Signal);
        EXPECT_TRUE(WaitFor([&] { return Idle(); }, 3000)) << "within a look or two";
        EXPECT_EQ(Form.windowTitle(),
                  Text("デジタル温度計 — 記録は終わりました", "Thermometer — recording ended"));
        ASSERT_EQ(Fixture.Notices.size(), 1U);
        EXPECT_EQ(Fixture.Notices[0].Title, Text("記録が終わりました", "The recording ended"));
        EXPECT_EQ(Fixture.Notices[0].Text,
                  Text("ポート ttyUSB0 の記録が終わりました。", "The recording of port ttyUSB0 ended."));
        EXPECT_FALSE(Fixture.Board.PortOpen());
        Recording.Wait(5000);
    }
    // With nothing recording, Start measures on the port itself.
    Fixture.Click(Form.StartBtn);
    EXPECT_FALSE(Form.Watching());
    EXPECT_TRUE(Fixture.Board.PortOpen());
    EXPECT_EQ(Form.windowTitle(), Text("デジタル温度計", "Digital Thermometer"));
}

// A second window on the port the first measures watches the first: the
// window's own run keeps its live file as a command-line recording does.
TEST_P(Watching, ASecondWindowWatchesTheFirst)
{
    TFormFixture first(Fixture.StorePath());
    first.Form.cbPort->setEditText(QString::fromLatin1(Port));
    first.Sample = 3200;
    first.Click(first.Form.StartBtn);
    ASSERT_TRUE(first.Measuring());
    first.Tick();
    Fixture.Click(Form.StartBtn);
    ASSERT_TRUE(Form.Watching());
    EXPECT_FALSE(Fixture.Board.PortOpen());
    EXPECT_EQ(Form.windowTitle(), Text("デジタル温度計 — 別のウィンドウが記録中", "Thermometer — a window records"));
    EXPECT_TRUE(WaitFor([&] { return Form.TempPnl->text() == "10.00℃"; }, 2000));
    first.Sample = 3520;
    first.Tick();
    EXPECT_TRUE(WaitFor([&] { return Form.TempPnl->text() == "11.00℃"; }, 2000)) << "each tick of the first";
    first.Click(first.Form.StopBtn);
    EXPECT_TRUE(WaitFor([&] { return Idle(); }, 3000)) << "the first window's run ended";
    EXPECT_EQ(Form.windowTitle(), Text("デジタル温度計 — 記録は終わりました", "Thermometer — recording ended"));
}

// Calibrate… while watching measures the recording's readings (the
// converter's own), and the point kept in the store is the recording's to
// apply: its readings are corrected from then on, and so is what the window
// shows.
TEST_P(Watching, CalibratesFromTheRecordingsReadings)
{
    StartRecording();
    Fixture.Click(Form.StartBtn);
    ASSERT_TRUE(Form.Watching());
    ASSERT_TRUE(WaitFor([&] { return Form.TempPnl->text() != ShownTemp(std::nullopt, TTempUnit::Celsius); }, 3000));
    Form.CalibrateClick();
    TCalibrateDialog* dialog = Form.CalibrateDlg;
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(dialog->MeasureBtn->isEnabled()) << "the watched recording is a run to measure";
    const std::int32_t reading = *ReadLive()->Sensors.at(0).Hundredths;
    const std::int32_t reference = reading + 100;
    dialog->ReferenceEdit->setText(QString::number(reference / 100.0, 'f', 2));
    dialog->SecondsBox->setValue(4);
    QTest::mouseClick(dialog->MeasureBtn, Qt::LeftButton);
    // Hidden while it measures, which it does all the same: Qt's raster
    // engine paints its progress bar on threads of Qt's own pool, whose
    // locks ThreadSanitizer does not see (Qt is not built with it).
    dialog->hide();
    ASSERT_TRUE(WaitFor([&] { return dialog->SaveBtn->isEnabled(); }, 8000)) << "the span is measured";
    QTest::mouseClick(dialog->SaveBtn, Qt::LeftButton);
    Fixture.SyncStore();
    EXPECT_TRUE(Fixture.Dialogs.Messages.empty());
    ASSERT_EQ(dialog->PointsList->count(), 1) << "kept";

    // The recording sees the point within seconds; its readings are then
    // corrected, about a degree up, and the panel shows them so.
    ASSERT_TRUE(WaitFor([&] { return ReadLive() && ReadLive()->Sensors.at(0).Raw.has_value(); }, 6000));
    const TLiveSensor corrected = ReadLive()->Sensors.at(0);
    EXPECT_NEAR(*corrected.Hundredths - *corrected.Raw, 100, 30);
    EXPECT_TRUE(WaitFor([&] {
        const std::optional<TLiveState> live = ReadLive();
        return live && Form.TempPnl->text() == ShownTemp(live->Sensors.at(0).Hundredths, TTempUnit::Celsius);
    }, 3000));
    EXPECT_FALSE(Fixture.Board.PortOpen());
    dialog->close();
}

// The system service's recording: the title says so, and the history reads
// the service's store (never writing it), older readings too.
TEST_P(Watching, TheServicesRecordingWithItsHistory)
{
    const QString system = SystemStoreFilePath();
    ASSERT_NE(system, Fixture.StorePath());
    StartRecording(system);  // an earlier run of the service's, ended
    const std::int64_t first = ReadLive()->Written;
    const std::int64_t earliest = ReadLive()->Started;
    ASSERT_TRUE(WaitFor([&] { return ReadLive() && ReadLive()->Written > first + 1500; }, 5000));
    Recording.Signal(SIGTERM);
    ASSERT_EQ(Recording.Wait(5000), 0);
    const std::int64_t watched = QDateTime::currentMSecsSinceEpoch();

    StartRecording(system);
    Fixture.Click(Form.StartBtn);
    ASSERT_TRUE(Form.Watching());
    EXPECT_EQ(Form.windowTitle(), Text("デジタル温度計 — サービスが記録中", "Thermometer — the service records"));
    EXPECT_TRUE(WaitFor([&] { return Form.TempPnl->text() != ShownTemp(std::nullopt, TTempUnit::Celsius); }, 3000));
    EXPECT_FALSE(Fixture.Board.PortOpen());
    Form.HistoryClick();
    EXPECT_TRUE(WaitFor(
        [&] {
            // Drawn: a reading of the earlier run, which the window never saw.
            for (const THistoryGraph::TSeries& series : Form.HistoryWnd->Graph->Series())
                for (const THistoryBucket& bucket : series.Buckets)
                    if (bucket.Readings > 0 && bucket.Time >= earliest && bucket.Time < watched)
                        return true;
            return false;
        },
        5000))
        << "the earlier run is in the history, from the service's store";
    Form.HistoryWnd->close();
    Fixture.Click(Form.StopBtn);
    Recording.Signal(SIGTERM);
    EXPECT_EQ(Recording.Wait(5000), 0);
}

INSTANTIATE_TEST_SUITE_P(InBothLanguages, Watching, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& shown) { return shown.param ? "English" : "Japanese"; });

}  // namespace
