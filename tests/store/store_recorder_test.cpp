// The recorder's schedule and its faults, on simulated clocks: when the
// readings reach the store, and what happens when the store cannot take them.
#include "store_fixture.h"
#include "store/store_recorder.h"
#include "store/store_thread.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <optional>
#include <thread>

namespace {

// A run of one reading a second, the clocks moved by hand.
class TRecorderTest : public TStoreTest {
protected:
    void SetUp() override { Recorder.Open(Steady, Wall); }

    // `seconds` more ticks of 20.00 degrees (or `value`), with a Poll after each.
    void Measure(int seconds, std::int32_t value = 2000)
    {
        for (int s = 0; s < seconds; ++s) {
            Recorder.Add(1, {Wall, value, TGapCause::None});
            Steady += Second;
            Wall += Second;
            Recorder.Poll(Steady, Wall);
        }
    }
    std::size_t Stored() { return StoredTicks().size(); }

    std::int64_t Steady = 0;
    std::int64_t Wall = T0;
    std::vector<TStoreNotice> Notices;
    TStoreRecorder Recorder{Path(), TStoreTimes(), [this](const TStoreNotice& n) { Notices.push_back(n); }};
};

TEST_F(TRecorderTest, CommitsEveryFiveSecondsAndAtAFlush)
{
    Recorder.BeginRun(1, "COM1", Wall, {});
    Measure(4);
    EXPECT_EQ(Stored(), 0u) << "not a page a second";
    Measure(1);
    EXPECT_EQ(Stored(), 5u);
    Measure(3);
    EXPECT_EQ(Stored(), 5u);
    Recorder.EndRun(1, Wall);
    Recorder.Flush(Steady, Wall);
    EXPECT_EQ(Stored(), 8u) << "Stop and exit write at once";
    EXPECT_EQ(Recorder.Waiting(), 0u);
    EXPECT_TRUE(Notices.empty());
}

// What a power cut keeps is what reached the store file itself: the log may
// be lost with the disk's cache. Every half minute the log is copied in and
// flushed, so the file alone holds all but the last 35 seconds.
TEST_F(TRecorderTest, TheStoreFileAloneHoldsAllButTheLastHalfMinute)
{
    Recorder.BeginRun(1, "COM1", Wall, {});
    for (int round = 0; round < 8; ++round) {
        Measure(17);
        if (Wall - T0 <= 35 * Second)
            continue;
        const QString copy = Folder.filePath(QStringLiteral("after-power-cut.sqlite"));
        QFile::remove(copy);
        ASSERT_TRUE(QFile::copy(QString::fromStdString(Path()), copy));  // without its -wal
        TReadingStore store(copy.toStdString(), TReadingStore::TAccess::Read, Wall);
        std::int64_t newest = 0;
        std::size_t count = 0;
        store.ForEachTick({}, 0, INT64_MAX, [&](const TReadingStore::TStoredTick& t) {
            newest = t.Tick.Time;
            ++count;
        });
        EXPECT_GE(newest, Wall - 35 * Second) << "round " << round;
        EXPECT_EQ(count, static_cast<std::size_t>((newest - T0) / Second + 1)) << "nothing older missing";
    }
}

// The folder cannot be made (a file stands in its way): measuring goes on,
// the readings wait in memory, one notice says so, and once the folder can
// be made they are all written and a second notice says it works again.
TEST_F(TRecorderTest, AStoreThatCannotBeOpenedIsTriedAgainAndLosesNothing)
{
    const QString blocked = Folder.filePath(QStringLiteral("blocked"));
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const std::string path = QDir(blocked).filePath(QStringLiteral("readings.sqlite")).toStdString();
    std::vector<TStoreNotice> notices;
    TStoreRecorder recorder(path, TStoreTimes(), [&](const TStoreNotice& n) { notices.push_back(n); });
    recorder.Open(0, T0);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].Kind, TStoreNotice::Failing);
    EXPECT_EQ(notices[0].Path, path);
    EXPECT_FALSE(notices[0].Reason.empty());
    recorder.BeginRun(1, "COM1", T0, {});
    for (int s = 0; s < 100; ++s) {
        recorder.Add(1, {T0 + s * Second, 1500, TGapCause::None});
        recorder.Poll(s * Second, T0 + s * Second);
    }
    EXPECT_EQ(notices.size(), 1u) << "one notice, not one a try";
    EXPECT_TRUE(recorder.Failing());
    EXPECT_EQ(recorder.Waiting(), 101u);

    ASSERT_TRUE(QFile::remove(blocked));
    recorder.Poll(131 * Second, T0 + 131 * Second);
    EXPECT_FALSE(recorder.Failing());
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].Kind, TStoreNotice::Recovered);
    EXPECT_EQ(recorder.Waiting(), 0u);
    TReadingStore store(path, TReadingStore::TAccess::Read, T0);
    std::size_t count = 0;
    store.ForEachTick({}, 0, INT64_MAX, [&](const TReadingStore::TStoredTick&) { ++count; });
    EXPECT_EQ(count, 100u);
}

// A full disk (or quota) fails the commit: nothing half-written, the readings
// kept, one notice; when there is room again they are all written.
TEST_F(TRecorderTest, AFullDiskKeepsTheReadingsUntilThereIsRoom)
{
    Recorder.BeginRun(1, "COM1", Wall, {});
    Measure(10);
    ASSERT_EQ(Stored(), 10u);
    TSqliteDb& db = Recorder.Store()->Db();
    const std::int64_t pages = db.IntOf("PRAGMA page_count").value_or(0);
    db.Exec(("PRAGMA max_page_count = " + std::to_string(pages)).c_str());
    Measure(600);
    ASSERT_EQ(Notices.size(), 1u);
    EXPECT_EQ(Notices[0].Kind, TStoreNotice::Failing);
    EXPECT_NE(Notices[0].Reason.find("full"), std::string::npos) << Notices[0].Reason;
    const std::size_t written = Stored();
    EXPECT_LT(written, 610u);
    EXPECT_EQ(written + Recorder.Waiting(), 610u) << "every reading is in the store or waiting";

    db.Exec("PRAGMA max_page_count = 1000000");
    Measure(5);
    EXPECT_EQ(Stored(), 615u);
    EXPECT_EQ(Notices.back().Kind, TStoreNotice::Recovered);
    EXPECT_EQ(db.TextOf("PRAGMA integrity_check"), "ok");
}

// Waiting in memory has a bound: two days of ticks; the oldest ticks go
// first, and a run's start stays so that the ticks kept still have it.
TEST_F(TRecorderTest, ReadingsWaitingInMemoryAreBoundedToTwoDays)
{
    TStoreRecorder recorder(Folder.filePath(QStringLiteral("readings.sqlite")).toStdString(), TStoreTimes(),
                            [](const TStoreNotice&) {});
    recorder.BeginRun(1, "COM1", T0, {});
    for (std::size_t s = 0; s < TStoreRecorder::MaxWaiting + 500; ++s)
        recorder.Add(1, {T0 + static_cast<std::int64_t>(s) * Second, 1000, TGapCause::None});
    EXPECT_EQ(recorder.Waiting(), TStoreRecorder::MaxWaiting + 1) << "the ticks and the run's start";
    recorder.Open(0, T0);  // the store opens at last: what is kept is written
    EXPECT_EQ(recorder.Waiting(), 0u);
    const auto ticks = StoredTicks();
    ASSERT_EQ(ticks.size(), TStoreRecorder::MaxWaiting);
    EXPECT_EQ(ticks.front().Tick.Time, T0 + 500 * Second) << "the oldest went";
}

TEST_F(TRecorderTest, ANewerProgramsStoreIsNeverWrittenAndToldOnce)
{
    Recorder.Store()->Db().Exec("PRAGMA user_version = 7");
    std::vector<TStoreNotice> notices;
    TStoreRecorder recorder(Path(), TStoreTimes(), [&](const TStoreNotice& n) { notices.push_back(n); });
    recorder.Open(0, T0);
    recorder.BeginRun(1, "COM1", T0, {});
    for (int s = 0; s < 200; ++s) {
        recorder.Add(1, {T0 + s * Second, 1000, TGapCause::None});
        recorder.Poll(s * Second, T0 + s * Second);
    }
    recorder.Flush(200 * Second, T0 + 200 * Second);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].Kind, TStoreNotice::Newer);
    EXPECT_EQ(recorder.Store(), nullptr);
    EXPECT_EQ(Recorder.Store()->Db().IntOf("SELECT count(*) FROM ticks"), 0);
}

// Two programs (two windows on two boards, or the window and an export) on
// one store: both write, and a writer held up by the other's transaction
// keeps its readings and says nothing for a short wait.
TEST_F(TRecorderTest, TwoWritersLoseNothingAndABriefLockIsNoFailure)
{
    std::vector<TStoreNotice> notices;
    TStoreRecorder other(Path(), TStoreTimes(), [&](const TStoreNotice& n) { notices.push_back(n); });
    other.Open(Steady, Wall);
    Recorder.BeginRun(1, "COM1", Wall, {});
    other.BeginRun(1, "COM2", Wall, {});
    for (int s = 0; s < 30; ++s) {
        Recorder.Add(1, {Wall, 1000 + s, TGapCause::None});
        other.Add(1, {Wall, 3000 + s, TGapCause::None});  // the very same millisecond
        Steady += Second;
        Wall += Second;
        Recorder.Poll(Steady, Wall);
        other.Poll(Steady, Wall);
    }
    {
        // An export reading, and a third program holding the write lock.
        TSqliteDb holder(Path(), TSqliteDb::TMode::ReadWriteCreate);
        holder.Exec("BEGIN IMMEDIATE");
        Measure(10);
        EXPECT_TRUE(Notices.empty()) << "a lock held for seconds is no failure to tell";
        EXPECT_GT(Recorder.Waiting(), 5u);
        holder.Exec("COMMIT");
    }
    Measure(5);
    Recorder.Flush(Steady, Wall);
    other.Flush(Steady, Wall);
    EXPECT_EQ(StoredTicks("COM1").size(), 45u);
    EXPECT_EQ(StoredTicks("COM2").size(), 30u);
    EXPECT_TRUE(notices.empty());
}

TEST_F(TRecorderTest, TheWallClockSteppingBackLosesNothingAndTheSummariesCountAll)
{
    Recorder.BeginRun(1, "COM1", Wall, {});
    Measure(120, 1000);
    Wall -= 60 * Second;  // time sync sets the clock back a minute
    Measure(120, 3000);
    Recorder.Flush(Steady, Wall);
    const auto ticks = StoredTicks();
    EXPECT_EQ(ticks.size(), 240u);
    const auto minutes = Recorder.Store()->Buckets("COM1", TStoreLevel::Minutes, T0, T0 + 4 * 60 * Second);
    std::uint32_t readings = 0;
    for (const THistoryBucket& minute : minutes)
        readings += minute.Readings;
    EXPECT_EQ(readings, 240u);
    ASSERT_EQ(minutes.size(), 3u);
    EXPECT_EQ(minutes[1].Lowest, 1000);
    EXPECT_EQ(minutes[1].Highest, 3000) << "the minute seen twice holds both";
}

// Ageing is due every hour and keeps the set number of days.
TEST_F(TRecorderTest, RawTicksOlderThanTheKeptDaysAgeIntoTheirSummaries)
{
    TStoreTimes times;
    times.KeepDays = 1;
    std::int64_t wall = T0;
    TStoreRecorder recorder(Path(), times, [](const TStoreNotice&) {});
    recorder.Open(0, wall);
    recorder.BeginRun(1, "COM1", wall, {});
    // A tick a minute for 30 hours, polled as time goes.
    for (int m = 0; m < 30 * 60; ++m) {
        recorder.Add(1, {wall, 1000 + m % 100, TGapCause::None});
        wall += 60 * Second;
        recorder.Poll(static_cast<std::int64_t>(m + 1) * 60 * Second, wall);
    }
    recorder.Flush(30 * 3600 * Second, wall);
    const auto ticks = StoredTicks();
    ASSERT_FALSE(ticks.empty());
    EXPECT_GE(ticks.front().Tick.Time, wall - 25 * 3600 * Second) << "a day kept, and at most an hour more";
    EXPECT_LT(ticks.size(), 25u * 60u);
    const auto minutes = recorder.Store()->Buckets("COM1", TStoreLevel::Minutes, T0, wall);
    EXPECT_EQ(minutes.size(), 30u * 60u) << "every minute's summary stays";
}

// A program started and closed without measuring never touches the store;
// the first reading, or the history asked for, opens it.
TEST_F(TStoreTest, TheStoreIsOpenedOnlyWhenFirstNeeded)
{
    const QString path = QString::fromStdString(Path());
    {
        TStoreThread idle(Path(), TStoreTimes(), [] {}, [](const TStoreNotice&) {});
        idle.FlushAndWait();
    }
    EXPECT_FALSE(QFile::exists(path));
    {
        TStoreThread reading(Path(), TStoreTimes(), [] {}, [](const TStoreNotice&) {});
        bool answered = false;
        reading.Read("COM1", TStoreLevel::Ticks, T0, T0 + Second, [&](const TStoreThread::TSpan&) { answered = true; });
        reading.AwaitIdle();
        reading.Deliver();
        EXPECT_TRUE(answered);
    }
    EXPECT_TRUE(QFile::exists(path));
    QFile::remove(path);
    {
        TStoreThread measuring(Path(), TStoreTimes(), [] {}, [](const TStoreNotice&) {});
        measuring.BeginRun(1, "COM1", T0, {});
        measuring.AwaitIdle();
        EXPECT_TRUE(QFile::exists(path)) << "opened as the run begins, before its first commit";
    }
}

// The window's thread and the store's: each tick handed over with its
// sensor's place, the answers delivered back.
class TStoreThreadTest : public TStoreTest {
protected:
    // Runs what was sent, then what came back.
    void Settle()
    {
        Store.AwaitIdle();
        while (Store.Deliver()) {
        }
    }

    const TSensor Outside = Sensor("COM1", 0x6A, 1, "outside");
    const TSensor Inside = Sensor("COM1", 0x68, 1, "inside");
    TStoreThread Store{Path(), TStoreTimes(), [] {}, [](const TStoreNotice&) {}};
};

// A read has a series for each sensor the store has for the port, by
// address and channel, whatever their places in the run; the span's own
// buckets and alarms are the first sensor's.
TEST_F(TStoreThreadTest, AReadHasASeriesForEachSensorOfThePort)
{
    Store.BeginRun(1, "COM1", T0, {Outside, Inside});
    for (int s = 0; s < 10; ++s) {
        Store.Add(1, {T0 + s * Second, 100 + s, TGapCause::None, std::nullopt, 0});
        Store.Add(1, {T0 + s * Second, 2000 + s, TGapCause::None, std::nullopt, 1});
    }
    Store.AddAlarm(1, {TAlarmKind::Low, true, T0 + 5 * Second, 105, 106, 0});
    Store.BeginRun(2, "COM2", T0, {Sensor("COM2", 0x68, 1, "COM2")});
    Store.Add(2, {T0, 1500, TGapCause::None});
    Store.EndRun(1, T0 + 10 * Second);
    Store.EndRun(2, T0 + 10 * Second);
    Store.FlushAndWait();

    for (const TStoreLevel level : {TStoreLevel::Ticks, TStoreLevel::Minutes}) {
        SCOPED_TRACE(static_cast<int>(level));
        std::optional<TStoreThread::TSpan> span;
        Store.Read("COM1", level, T0, T0 + 60 * Second, [&](const TStoreThread::TSpan& answer) { span = answer; });
        Settle();
        ASSERT_TRUE(span);
        ASSERT_EQ(span->Series.size(), 2u);
        EXPECT_EQ(span->Series[0].Sensor.Name, "inside");
        EXPECT_EQ(span->Series[1].Sensor.Id, Outside.Id);
        const std::size_t buckets = level == TStoreLevel::Ticks ? 10u : 1u;
        ASSERT_EQ(span->Series[0].Buckets.size(), buckets);
        ASSERT_EQ(span->Series[1].Buckets.size(), buckets);
        EXPECT_EQ(span->Series[0].Buckets.back().Last, 2009);
        EXPECT_EQ(span->Series[1].Buckets.back().Last, 109);
        EXPECT_EQ(span->Series[1].Buckets.front().Lowest, 100);
        EXPECT_TRUE(span->Series[0].Alarms.empty());
        ASSERT_EQ(span->Series[1].Alarms.size(), 1u);
        EXPECT_EQ(span->Series[1].Alarms[0].Limit, 106);
        EXPECT_EQ(span->Buckets.size(), buckets);
        EXPECT_EQ(span->Buckets.back().Last, 2009) << "the first sensor's";
        EXPECT_TRUE(span->Alarms.empty());
        EXPECT_EQ(span->Oldest, T0);
    }
}

// The CSV of the stored ticks and those the window has: today's columns,
// then each row's sensor, every sensor's rows in time order.
TEST_F(TStoreThreadTest, TheSavedCsvHasEachRowsSensorInTimeOrder)
{
    Store.BeginRun(1, "COM1", T0, {Outside, Inside});
    for (int s = 0; s < 3; ++s) {
        Store.Add(1, {T0 + s * Second, 100 + s, TGapCause::None, std::nullopt, 0});
        Store.Add(1, {T0 + s * Second, 2000 + s, TGapCause::None, std::nullopt, 1});
    }
    Store.FlushAndWait();
    const QString path = Folder.filePath(QStringLiteral("saved.csv"));
    // The window's own, in its order of sensors: the inside one first.
    const std::vector<TTick> newer = {{T0 + 3 * Second, 2003, TGapCause::None, std::nullopt, 0},
                                      {T0 + 3 * Second, std::nullopt, TGapCause::NoAnswer, std::nullopt, 1},
                                      {T0 + 4 * Second, 2004, TGapCause::None, std::nullopt, 0}};
    std::optional<QString> reason;
    Store.SaveCsv("COM1", T0, T0 + 3 * Second, newer, {Inside, Outside}, path, TTempUnit::Fahrenheit,
                  [&](const QString& why) { reason = why; });
    Settle();
    ASSERT_EQ(reason, QString());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 10);
    EXPECT_EQ(lines[0], "time,celsius,raw_celsius,fahrenheit,sensor");
    const char* const rows[] = {"20.00,20.00,68.00,inside",  "1.00,1.00,33.80,outside", "20.01,20.01,68.02,inside",
                                "1.01,1.01,33.82,outside",  "20.02,20.02,68.04,inside", "1.02,1.02,33.84,outside",
                                "20.03,20.03,68.05,inside", ",,,outside",              "20.04,20.04,68.07,inside"};
    std::int64_t last = 0;
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(lines[i + 1].section(',', 1), rows[i]) << i;
        const std::int64_t time =
            QDateTime::fromString(lines[i + 1].section(',', 0, 0), Qt::ISODateWithMs).toMSecsSinceEpoch();
        EXPECT_GE(time, last);
        last = time;
    }
}

// Each sensor's correction is told at once, and again when it changes.
TEST_F(TStoreThreadTest, TheCalibrationOfEachSensorWatchedIsToldAtOnceAndWhenItChanges)
{
    TCalibrationPoint point;
    point.Made = T0;
    point.Mean = 2000;
    point.Count = 30;
    point.Reference = 2050;
    {
        TReadingStore writer(Path(), TReadingStore::TAccess::Write, T0);
        ASSERT_EQ(writer.AddCalibration(Outside.Id, point).Refusal, TCalibrationRefusal::None);
    }
    std::vector<std::pair<std::size_t, TCorrection>> told;
    Store.WatchCalibration({Inside.Id, Outside.Id},
                           [&](std::size_t index, const TCorrection& correction) { told.emplace_back(index, correction); });
    Settle();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].first, 0u);
    EXPECT_TRUE(told[0].second.None());
    EXPECT_EQ(told[1].first, 1u);
    EXPECT_EQ(told[1].second.Apply(2000), 2050);

    told.clear();
    point.Made = T0 + 1;
    point.Reference = 1970;
    std::string failure = "not yet";
    Store.AddCalibration(Inside.Id, point, [&](const TCalibrationPlan&, const std::string& why) { failure = why; });
    Settle();
    EXPECT_EQ(failure, "");
    ASSERT_EQ(told.size(), 1u) << "only the sensor whose correction changed";
    EXPECT_EQ(told[0].first, 0u);
    EXPECT_EQ(told[0].second.Apply(2000), 1970);
}

// A point made in the window is not thrown away while another program
// holds the store for a second or two: it waits for seconds.
TEST_F(TStoreThreadTest, APointWaitsForABusyStore)
{
    // The window's store is open, as it is while it records.
    Store.ClearCalibration(Inside.Id, T0, [](const std::string&) {});
    Settle();
    TCalibrationPoint point;
    point.Made = T0;
    point.Mean = 2000;
    point.Count = 30;
    point.Reference = 2050;
    std::optional<std::string> failure;
    {
        TReadingStore other(Path(), TReadingStore::TAccess::Write, T0);
        TSqliteTransaction held(other.Db());
        Store.AddCalibration(Inside.Id, point, [&](const TCalibrationPlan&, const std::string& why) { failure = why; });
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        EXPECT_FALSE(failure.has_value()) << "still waiting";
    }
    Settle();
    EXPECT_EQ(failure, "");
    TReadingStore reader(Path(), TReadingStore::TAccess::Read, T0);
    EXPECT_EQ(reader.Calibration(Inside.Id).size(), 1u);
}

TEST(StoreRules, WhatIsDueWhen)
{
    const TStoreTimes times;
    const struct {
        std::int64_t Now;
        bool Pending;
        bool Commit, Checkpoint, Age;
    } cases[] = {
        {4999, true, false, false, false},   {5000, true, true, false, false},
        {5000, false, false, false, false},  {30000, false, false, true, false},
        {3'600'000, true, true, true, true},
    };
    for (const auto& c : cases) {
        const TStoreDue due = DueAt(times, TStoreLast{}, c.Now, c.Pending);
        EXPECT_EQ(due.Commit, c.Commit) << c.Now;
        EXPECT_EQ(due.Checkpoint, c.Checkpoint) << c.Now;
        EXPECT_EQ(due.Age, c.Age) << c.Now;
    }
    EXPECT_EQ(AgeingCutoff(T0, 30), T0 - 30LL * 24 * 3600 * 1000);
}

// The level a span is read at, for the window's 800 columns, the API's
// default 600 and a narrow graph: never more than MostBuckets of a sensor
// while a coarser level is left, and two a column where a level gives them.
TEST(StoreRules, ASpanIsReadAtTheLevelItsColumnsNeedWithinTheMostBuckets)
{
    constexpr std::int64_t Minute = 60 * Second;
    constexpr std::int64_t Hour = 60 * Minute;
    constexpr std::int64_t Day = 24 * Hour;
    const struct {
        std::int64_t Span;
        int Columns;
        TStoreLevel Level;
    } levels[] = {{10 * Minute, 800, TStoreLevel::Ticks},       {33 * Minute, 800, TStoreLevel::Ticks},
                  {34 * Minute, 800, TStoreLevel::Minutes},     {24 * Hour, 800, TStoreLevel::Minutes},
                  {24 * Hour, 600, TStoreLevel::Minutes},       {24 * Hour, 20, TStoreLevel::HalfHours},
                  {24 * Hour, 10, TStoreLevel::Hours},          {34 * Hour, 800, TStoreLevel::HalfHours},
                  {7 * Day, 800, TStoreLevel::HalfHours},      {14 * Day, 800, TStoreLevel::HalfHours},
                  {30 * Day, 800, TStoreLevel::HalfHours},          {30 * Day, 100, TStoreLevel::Hours},
                  {30 * Day, 50, TStoreLevel::SixHours},        {84 * Day, 800, TStoreLevel::SixHours},
                  {365 * Day, 800, TStoreLevel::SixHours},      {365 * Day, 2000, TStoreLevel::SixHours},
                  {400 * Day, 800, TStoreLevel::SixHours},      {10 * Minute, 0, TStoreLevel::Minutes},
                  {2000 * Day, 800, TStoreLevel::SixHours}, {42 * Day, 800, TStoreLevel::Hours}};
    for (const auto& l : levels)
        EXPECT_EQ(LevelFor(l.Span, l.Columns), l.Level) << l.Span / Minute << " min at " << l.Columns;
    for (const std::int64_t span : {24 * Hour, 30 * Day, 365 * Day})
        EXPECT_LE(span / LengthOf(LevelFor(span, 800)), MostBuckets) << span;
    const struct {
        TStoreLevel Level;
        std::int64_t Length;
        TStoreLevel Source;
    } lengths[] = {{TStoreLevel::Minutes, Minute, TStoreLevel::Ticks},
                   {TStoreLevel::HalfHours, 30 * Minute, TStoreLevel::Minutes},
                   {TStoreLevel::Hours, Hour, TStoreLevel::Minutes},
                   {TStoreLevel::SixHours, 6 * Hour, TStoreLevel::Hours}};
    for (const auto& l : lengths) {
        EXPECT_EQ(LengthOf(l.Level), l.Length);
        EXPECT_EQ(SourceOf(l.Level), l.Source);
    }
}

}  // namespace
