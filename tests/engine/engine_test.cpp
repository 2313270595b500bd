// The measuring engine on the simulated board, with its clock passed in: a
// table of runs (alarms with holds and gaps, the port lost and back), then
// the store's faults, during which the readings go on and each fault is told
// once.
#include "engine_fixture.h"
#include "store/live_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <thread>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace {

TAlarmSettings Alarms(std::optional<std::int32_t> upper, std::optional<std::int32_t> lower, std::int64_t holdS,
                      std::int64_t noReadingS)
{
    TAlarmSettings settings;
    settings.Upper = upper;
    settings.Lower = lower;
    settings.HoldMs = holdS * 1000;
    settings.NoReadingMs = noReadingS * 1000;
    return settings;
}

// A point a converter reading 25.00 gave beside a reference of 25.50.
TCalibrationPoint WarmPoint(std::int64_t made)
{
    TCalibrationPoint warm;
    warm.Made = made;
    warm.Mean = 2500;
    warm.Count = 30;
    warm.Reference = 2550;
    return warm;
}

struct TRunCase {
    const char* Name;
    TAlarmSettings Settings;
    bool KeepGoing;
    const char* Script;    // see TEngineFixture::Run
    const char* Expected;  // what the engine told after its start
};

const TRunCase RunCases[] = {
    {"plain readings and a gap", Alarms({}, {}, 0, 0), false, "25 -- 25.5 stop", "25.00 | -- | 25.50"},
    {"a high alarm starts once its hold has passed, over a gap that neither starts nor restarts it",
     Alarms(3000, {}, 2, 0), false, "25 31 -- 31 31 29.4 stop",
     "25.00 | 31.00 | -- | high on | 31.00 | 31.00 | high off | 29.40"},
    {"a value hovering at the limit starts and ends the alarm once", Alarms(3000, {}, 0, 0), false,
     "30.5 29.8 30.2 29.6 29.4 30.1 stop",
     "high on | 30.50 | 29.80 | 30.20 | 29.60 | high off | 29.40 | high on | 30.10 | high off"},
    {"low, and no reading for three seconds ended by the next reading", Alarms({}, 500, 0, 3), false,
     "4 -- -- -- 6 stop", "low on | 4.00 | -- | -- | no-reading on | -- | no-reading off | low off | 6.00"},
    {"without riding it out, a lost port ends the run and its alarms", Alarms(3000, {}, 0, 0), false,
     "31 unplug . plug .", "high on | 31.00 | lost-gap | high off | run lost"},
    {"a lost port is waited for: gaps every tick, looked for every three seconds, and the run goes on",
     Alarms({}, {}, 0, 0), true, "25 unplug . . plug . 26 stop",
     "25.00 | lost-gap | lost | lost-gap | lost-gap | lost-gap | back | 25.00 | 26.00"},
    {"the port listed again only after a look: the next look finds it", Alarms({}, {}, 0, 0), true,
     "25 unplug plug . . 26 stop", "25.00 | lost-gap | lost | lost-gap | lost-gap | lost-gap | back | 26.00"},
    {"no reading while the port is away, ended when it reads again", Alarms({}, {}, 0, 2), true,
     "25 unplug . . plug . 26 stop",
     "25.00 | lost-gap | lost | no-reading on | lost-gap | lost-gap | lost-gap | back | no-reading off | 25.00 | "
     "26.00"},
    {"stopping while the port is away ends the run and its alarms", Alarms({}, {}, 0, 1), true,
     "25 unplug . stop . .", "25.00 | no-reading on | lost-gap | lost | lost-gap | no-reading off"},
};

void PrintTo(const TRunCase& c, std::ostream* out)
{
    *out << c.Name;
}

class EngineRuns : public testing::TestWithParam<TRunCase> {};

TEST_P(EngineRuns, TellWhatHappenedAndKeepEveryTick)
{
    const TRunCase& c = GetParam();
    SCOPED_TRACE(c.Name);
    TEngineFixture fixture;
    fixture.Engine.SetAlarms(c.Settings);
    fixture.Engine.SetKeepGoing(c.KeepGoing);
    fixture.Start();
    ASSERT_EQ(fixture.Log.Text(), "started");
    fixture.Log.Events.clear();
    fixture.Run(c.Script);
    EXPECT_EQ(fixture.Log.Text(), c.Expected);
    EXPECT_FALSE(fixture.Engine.Running());
    EXPECT_FALSE(fixture.Board.PortOpen());

    // Every tick told is in the store, in the one run, and so is every alarm.
    fixture.Engine.Close();
    std::size_t ticksTold = 0;
    for (const std::string& event : fixture.Log.Events)
        ticksTold += event == "--" || event == "lost-gap" || std::isdigit(static_cast<unsigned char>(event[0]));
    const auto stored = fixture.StoredTicks();
    EXPECT_EQ(stored.size(), ticksTold);
    for (const auto& tick : stored)
        EXPECT_EQ(tick.Run, stored.front().Run);
    TReadingStore store(fixture.StorePath(), TReadingStore::TAccess::Read, fixture.Now);
    EXPECT_EQ(static_cast<std::size_t>(store.Alarms({}, 0, INT64_MAX).size()),
              fixture.Log.Count("high on") + fixture.Log.Count("low on") + fixture.Log.Count("no-reading on"));
}

INSTANTIATE_TEST_SUITE_P(Table, EngineRuns, testing::ValuesIn(RunCases));

// The latest reading and alarms of every tick are beside the store for a
// window to show, replaced from the live writer's thread; the file goes with
// the run. A run into the system service's store says the service records.
TEST(Engine, KeepsEachTicksReadingAndAlarmsWhereAWindowSeesThem)
{
    const QTemporaryDir system;
    const QString systemStore = system.filePath(QStringLiteral("readings.sqlite"));
    qputenv("THERMO_SYSTEM_STORE", systemStore.toUtf8());
    const struct {
        const char* What;
        std::string Store;  // none: the test's own
        TLiveRecorder By;
    } recorders[] = {{"the user's", {}, TLiveRecorder::User},
                     {"the service's", systemStore.toStdString(), TLiveRecorder::Service}};
    constexpr std::uint8_t High = 1 << static_cast<int>(TAlarmKind::High);
    const struct {
        const char* Step;
        std::optional<std::int32_t> Reading;
        std::uint8_t Alarms;
    } steps[] = {{"25", 2500, 0}, {"31", 3100, High}, {"--", std::nullopt, High}, {"29", 2900, 0}};
    for (const auto& r : recorders) {
        SCOPED_TRACE(r.What);
        TEngineFixture fixture({}, r.Store);
        fixture.Engine.SetAlarms(Alarms(3000, {}, 0, 0));
        fixture.Start();
        const std::string path = PortLivePath(r.Store.empty() ? fixture.StorePath() : r.Store, "COM1");
        const std::int64_t started = fixture.Now;
        for (const auto& step : steps) {
            SCOPED_TRACE(step.Step);
            fixture.Run(step.Step);
            std::optional<TLiveState> live;
            for (int wait = 0; wait < 500 && !(live && live->Written == fixture.Now); ++wait) {
                QThread::msleep(10);
                live = ReadLiveFile(path);
            }
            ASSERT_TRUE(live && live->Written == fixture.Now);
            EXPECT_EQ(live->Port, "COM1");
            EXPECT_EQ(live->By, r.By);
            EXPECT_EQ(live->Pid, QCoreApplication::applicationPid());
            EXPECT_EQ(live->IntervalMs, 1000);
            EXPECT_EQ(live->Started, started);
            ASSERT_EQ(live->Sensors.size(), 1U);
            EXPECT_EQ(live->Sensors[0].Time, fixture.Now);
            EXPECT_EQ(live->Sensors[0].Hundredths, step.Reading);
            EXPECT_EQ(live->Sensors[0].Cause, step.Reading ? TGapCause::None : TGapCause::NoAnswer);
            EXPECT_EQ(live->Sensors[0].Alarms, step.Alarms);
        }
        fixture.Run("stop");
        fixture.Engine.Close();
        EXPECT_FALSE(QFile::exists(QString::fromStdString(path))) << "gone with the run";
    }
    qunsetenv("THERMO_SYSTEM_STORE");
}

// While the port's name is missing nothing is opened; the one look that
// finds it opens it once.
TEST(Engine, ALostPortIsOnlyOpenedOnceItsNameIsBack)
{
    TEngineFixture fixture;
    fixture.Engine.SetKeepGoing(true);
    fixture.Start();
    const int opens = fixture.Board.OpenCalls();
    fixture.Run("unplug . . . . . . .");
    EXPECT_EQ(fixture.Board.OpenCalls(), opens);
    EXPECT_TRUE(fixture.Engine.Reconnecting());
    fixture.Run("plug . . .");
    EXPECT_EQ(fixture.Board.OpenCalls(), opens + 1);
    EXPECT_FALSE(fixture.Engine.Reconnecting());
}

// A port that fails to start says why, and nothing is kept.
TEST(Engine, AStartThatFailsIsToldAndNoRunBegins)
{
    TEngineFixture fixture;
    fixture.Board.SetOpenFailure("Permission denied", TOpenRefusal::Denied);
    fixture.Start();
    EXPECT_EQ(fixture.Log.Text(), "start failed");
    EXPECT_FALSE(fixture.Engine.Running());
    fixture.Engine.Start("");
    fixture.Sync();
    EXPECT_EQ(fixture.Log.Events.back().rfind("start failed: ", 0), 0u) << "an empty name is an error of its own";
    fixture.Engine.Close();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(fixture.StorePath()))) << "no run, no store";
}

// The port's calibration is in force from the first reading; one made or
// cleared by another program meanwhile is taken up within seconds. Each
// corrected tick keeps the converter's own reading beside it.
TEST(Engine, ReadingsAreCorrectedByThePortsCalibrationAsItStandsAtTheTime)
{
    TEngineFixture fixture;
    const TCalibrationPoint warm = WarmPoint(fixture.Now);
    const TConverterKey converter{"COM1", 0x68, 1};
    TReadingStore other(fixture.StorePath(), TReadingStore::TAccess::Write, fixture.Now);
    ASSERT_EQ(other.AddCalibration(converter, warm).Refusal, TCalibrationRefusal::None);

    fixture.Start();
    fixture.Run("25 -10");
    EXPECT_EQ(fixture.Log.Text(), "started | 25.50 | -9.50");

    TCalibrationPoint hot = warm;
    hot.Made = fixture.Now;
    hot.Mean = 4000;
    hot.Reference = 4200;  // a gain of 1.1 from the warm point
    ASSERT_EQ(other.AddCalibration(converter, hot).Refusal, TCalibrationRefusal::None);
    const auto await = [&fixture](const char* event) {
        for (int i = 0; i < 100 && fixture.Log.Count(event) == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            fixture.Sync();
        }
        ASSERT_EQ(fixture.Log.Count(event), 1u) << event;
    };
    await("calibrated");
    fixture.Run("40 -10");
    other.ClearCalibration(converter, fixture.Now);
    await("uncalibrated");
    fixture.Run("25");
    fixture.Engine.Close();
    EXPECT_EQ(fixture.Log.Text(), "started | 25.50 | -9.50 | calibrated | 42.00 | -13.00 | uncalibrated | 25.00");

    const auto ticks = fixture.StoredTicks();
    ASSERT_EQ(ticks.size(), 5u);
    const std::optional<std::int32_t> raws[] = {2500, -1000, 4000, -1000, std::nullopt};
    for (std::size_t i = 0; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i].Tick.Raw, raws[i]) << i;
    EXPECT_EQ(ticks[3].Tick.Hundredths, -1300);
}

// Points that fail the rules as they are read are not applied, and the
// listener is told so once: at the start, and when a change breaks them
// again; not at every look at the store.
TEST(Engine, APointThatFailsTheRulesIsNotAppliedAndToldOnce)
{
    TEngineFixture fixture;
    const TCalibrationPoint warm = WarmPoint(fixture.Now);
    const TConverterKey converter{"COM1", 0x68, 1};
    TReadingStore other(fixture.StorePath(), TReadingStore::TAccess::Write, fixture.Now);
    ASSERT_EQ(other.AddCalibration(converter, warm).Refusal, TCalibrationRefusal::None);
    other.Db().Exec("UPDATE calibrations SET reference = 70000");

    fixture.Start();
    fixture.Run("25");
    EXPECT_EQ(fixture.Log.Text(), "refused | started | 25.00");
    EXPECT_EQ(fixture.Engine.CorrectionOf(0).Refusal()->Refusal, TCalibrationRefusal::ReferenceOutOfRange);
    const auto await = [&fixture](const char* event, std::size_t count) {
        for (int i = 0; i < 100 && fixture.Log.Count(event) < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            fixture.Sync();
        }
        ASSERT_EQ(fixture.Log.Count(event), count) << event;
    };
    other.Db().Exec("UPDATE calibrations SET reference = 2550");
    await("calibrated", 1);
    fixture.Run("25");
    other.Db().Exec("UPDATE calibrations SET mean = 'NaN'");
    await("refused", 2);
    // Looked at again and again, still the same refusal: nothing more told.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * TStoreThread::CalibrationLookEvery + 500));
    fixture.Sync();
    fixture.Run("25");
    fixture.Engine.Close();
    EXPECT_EQ(fixture.Log.Text(), "refused | started | 25.00 | calibrated | 25.50 | refused | 25.00");
}

// The store's faults, on a short schedule so that they are tried again
// within the test: the readings go on through each, each is told once, and
// what waited is written when the store takes it again.
class EngineStore : public testing::Test {
protected:
    static TStoreTimes Quick()
    {
        TStoreTimes times;
        times.CommitEvery = 100;
        times.RetryEvery = 200;
        times.BusyTolerated = 500;
        return times;
    }
    // Ticks until `done` holds (bounded), the store's thread working in
    // real time meanwhile.
    void TickUntil(const std::function<bool()>& done, int atLeast)
    {
        for (int n = 0; n < 400 && (n < atLeast || !done()); ++n) {
            Fixture.Run(".");
            QThread::msleep(25);
        }
    }
    // Once the store takes the readings again: the fault and its end were
    // each told once, and every reading is in the store.
    void ExpectToldOnceAndNothingLost()
    {
        TickUntil([this] { return Fixture.Log.Count("store works") > 0; }, 1);
        EXPECT_EQ(Fixture.Log.Count("store failing"), 1u);
        EXPECT_EQ(Fixture.Log.Count("store works"), 1u);
        Fixture.Engine.Stop();
        Fixture.Engine.Close();
        EXPECT_EQ(Fixture.StoredTicks().size(), Readings());
    }
    std::size_t Readings() const
    {
        std::size_t count = 0;
        for (const std::string& event : Fixture.Log.Events)
            count += event == "25.00";
        return count;
    }

    TEngineFixture Fixture{Quick()};
};

TEST_F(EngineStore, AStoreThatCannotBeMadeIsToldOnceAndWrittenWhenItCanBe)
{
    // A file where the store's folder should be.
    const QString blocked = Fixture.Folder.filePath(QStringLiteral("blocked"));
    QFile(blocked).open(QIODevice::WriteOnly);
    TEngineFixture fixture(Quick(), QDir(blocked).filePath(QStringLiteral("readings.sqlite")).toStdString());
    fixture.Start();
    for (int n = 0; n < 20; ++n) {
        fixture.Run("25");
        QThread::msleep(25);
    }
    EXPECT_EQ(fixture.Log.Count("store failing"), 1u);
    EXPECT_EQ(fixture.Log.Count("25.00"), 20u) << "the readings went on";
    ASSERT_TRUE(QFile::remove(blocked));
    for (int n = 0; n < 400 && fixture.Log.Count("store works") == 0; ++n) {
        fixture.Run("25");
        QThread::msleep(25);
    }
    EXPECT_EQ(fixture.Log.Count("store works"), 1u);
    EXPECT_EQ(fixture.Log.Count("store failing"), 1u);
    fixture.Engine.Stop();
    fixture.Engine.Close();
    TReadingStore store(QDir(blocked).filePath(QStringLiteral("readings.sqlite")).toStdString(),
                        TReadingStore::TAccess::Read, fixture.Now);
    std::size_t stored = 0;
    store.ForEachTick({}, 0, INT64_MAX, [&](const TReadingStore::TStoredTick&) { ++stored; });
    EXPECT_EQ(stored, fixture.Log.Count("25.00")) << "nothing was lost while it failed";
}

TEST_F(EngineStore, AStoreHeldByAnotherWriterIsToldOnceAndLosesNothing)
{
    Fixture.Start();
    Fixture.Run("25 25");
    TickUntil([] { return true; }, 4);  // the store made and written
    {
        TSqliteDb holder(Fixture.StorePath(), TSqliteDb::TMode::ReadWriteCreate);
        holder.Exec("BEGIN IMMEDIATE");
        Fixture.Sample = 8000;
        TickUntil([this] { return Fixture.Log.Count("store failing") > 0; }, 10);
        const std::size_t during = Fixture.Log.Events.size();
        TickUntil([] { return true; }, 10);
        EXPECT_GT(Fixture.Log.Events.size(), during) << "the readings go on";
        holder.Exec("COMMIT");
    }
    ExpectToldOnceAndNothingLost();
}

#ifndef _WIN32
// A disk with no room: the store file may not grow (the process's file size
// limit, which the system answers as it does a full disk).
TEST_F(EngineStore, ADiskWithNoRoomIsToldOnceAndTheReadingsWaitForRoom)
{
    Fixture.Start();
    TickUntil([] { return true; }, 8);  // the store made, its file at its size
    const auto size = QFileInfo(QString::fromStdString(Fixture.StorePath())).size();
    ASSERT_GT(size, 0);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit original{};
    getrlimit(RLIMIT_FSIZE, &original);
    rlimit tight = original;
    tight.rlim_cur = static_cast<rlim_t>(size);
    setrlimit(RLIMIT_FSIZE, &tight);
    TickUntil([this] { return Fixture.Log.Count("store failing") > 0; }, 200);
    const std::size_t readings = Readings();
    TickUntil([] { return true; }, 20);
    EXPECT_EQ(Readings(), readings + 20) << "the readings go on";
    setrlimit(RLIMIT_FSIZE, &original);
    ExpectToldOnceAndNothingLost();
}
#endif

}  // namespace
