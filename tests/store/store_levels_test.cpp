// The summary levels: each agrees with the ticks it sums up, over spans that
// cross its buckets' edges and gaps, for each sensor; a store of an earlier
// version keeps every reading and gains the levels step by step, read from
// their sources meanwhile; and the recorder makes them without holding up
// the first reading.
#include "earlier_store.h"
#include "store_fixture.h"
#include "store/store_recorder.h"

#include <map>
#include <tuple>

namespace {

constexpr std::int64_t Minute = 60 * Second;
constexpr std::int64_t Hour = 60 * Minute;
constexpr std::int64_t Day = 24 * Hour;
// 37 minutes before six hours begin.
constexpr std::int64_t Start = T0 - T0 % (6 * Hour) - 37 * Minute;

constexpr TStoreLevel SummaryLevels[] = {TStoreLevel::Minutes, TStoreLevel::HalfHours, TStoreLevel::Hours,
                                         TStoreLevel::SixHours};

struct TRawTick {
    std::int64_t Time;
    std::uint8_t Sensor;
    std::optional<std::int32_t> Hundredths;
};

class TLevelsTest : public TStoreTest {
protected:
    // Two sensors on COM1 for 14 hours, a tick each every 7 s: the first
    // with no reading for 20 minutes from 3 h, the second with no ticks at
    // all from 5 h to 6 h 50 min (across hours and six hours) and a gap a
    // quarter of an hour.
    std::vector<TRawTick> WriteTwoSensors(TReadingStore& store)
    {
        std::vector<TRawTick> raw;
        std::vector<TReadingStore::TItem> items = {
            Begin(1, "COM1", Start, {Sensor("COM1", 0x68, 1, "air"), Sensor("COM1", 0x68, 2, "soil")})};
        for (std::int64_t i = 0; i < 14 * 3600 / 7; ++i) {
            const std::int64_t time = Start + i * 7 * Second;
            const std::int64_t since = time - Start;
            const bool noReading = since >= 3 * Hour && since < 3 * Hour + 20 * Minute;
            const auto first = static_cast<std::int32_t>(1550 + i * 37 % 901);
            const auto second = static_cast<std::int32_t>(-1500 + i * 53 % 1201);
            raw.push_back({time, 0, noReading ? std::nullopt : std::optional<std::int32_t>(first)});
            if (since < 5 * Hour || since >= 6 * Hour + 50 * Minute)
                raw.push_back({time, 1, i % 900 == 5 ? std::nullopt : std::optional<std::int32_t>(second)});
        }
        for (const TRawTick& tick : raw)
            items.push_back(Tick(1, tick.Time, tick.Hundredths, TGapCause::NoAnswer, tick.Sensor));
        TReadingStore::TRunIds runs;
        std::vector<std::int64_t> touched;
        store.Write(items, runs, touched);
        store.Summarise(touched);
        return raw;
    }

    // The buckets of `level` that start from `from` to `to`, of each sensor,
    // summed up here from the ticks.
    static std::vector<std::vector<THistoryBucket>> Expected(const std::vector<TRawTick>& raw, TStoreLevel level,
                                                             std::int64_t from, std::int64_t to)
    {
        const std::int64_t length = LengthOf(level);
        std::vector<std::map<std::int64_t, THistoryBucket>> buckets(2);
        for (const TRawTick& tick : raw) {
            const std::int64_t start = tick.Time / length * length;
            if (start < from || start > to)
                continue;
            THistoryBucket& bucket = buckets[tick.Sensor][start];
            bucket.Time = start;
            bucket.Length = length;
            if (!tick.Hundredths) {
                ++bucket.Gaps;
                continue;
            }
            const std::int32_t c = *tick.Hundredths;
            bucket.Lowest = bucket.Readings > 0 ? std::min(bucket.Lowest, c) : c;
            bucket.Highest = bucket.Readings > 0 ? std::max(bucket.Highest, c) : c;
            ++bucket.Readings;
            bucket.Sum += c;
            bucket.Last = c;
            bucket.LastTime = tick.Time;
        }
        std::vector<std::vector<THistoryBucket>> each(2);
        for (std::size_t s = 0; s < 2; ++s)
            for (const auto& [start, bucket] : buckets[s])
                each[s].push_back(bucket);
        return each;
    }

    static void ExpectSame(const std::vector<THistoryBucket>& stored, const std::vector<THistoryBucket>& expected)
    {
        ASSERT_EQ(stored.size(), expected.size());
        for (std::size_t i = 0; i < stored.size(); ++i) {
            SCOPED_TRACE(i);
            const THistoryBucket& a = stored[i];
            const THistoryBucket& b = expected[i];
            EXPECT_EQ(a.Time, b.Time);
            EXPECT_EQ(a.Length, b.Length);
            EXPECT_EQ(a.Readings, b.Readings);
            EXPECT_EQ(a.Gaps, b.Gaps);
            EXPECT_EQ(a.Sum, b.Sum) << "the mean is the sum over the count";
            if (b.Readings > 0) {
                EXPECT_EQ(a.Lowest, b.Lowest);
                EXPECT_EQ(a.Highest, b.Highest);
                EXPECT_EQ(a.Last, b.Last);
                EXPECT_EQ(a.LastTime, b.LastTime);
            }
        }
    }

    // Minute summaries of the second sensor for `days` before Start, as
    // ageing leaves them, with their coarser levels.
    static void AddOldMinutes(TReadingStore& store, int days)
    {
        TSqliteStatement minute(store.Db(), "INSERT INTO minutes(m, sensor, n, gaps, lo, hi, sum, last_t, last_c) "
                                            "SELECT ?1, id, 6, 1, ?2, ?2 + 40, 6 * ?2 + 100, ?1 * 60000 + 50000, ?2 "
                                            "FROM sensors WHERE channel = 2");
        std::vector<std::int64_t> old;
        TSqliteTransaction transaction(store.Db());
        for (std::int64_t m = (Start - days * Day) / Minute; m < Start / Minute; ++m) {
            minute.Bind(1, m).Bind(2, m % 1000).Run();
            old.push_back(m);
        }
        transaction.Commit();
        store.Summarise(old);
    }

    std::int64_t Unbuilt(TReadingStore& store)
    {
        return store.Db().IntOf("SELECT count(*) FROM unbuilt_levels").value_or(-1);
    }
};

TEST_F(TLevelsTest, EachLevelAgreesWithTheTicksOverSpansCrossingItsEdgesAndGaps)
{
    std::vector<TRawTick> raw;
    {
        TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
        raw = WriteTwoSensors(store);
    }
    TReadingStore store(Path(), TReadingStore::TAccess::Read, T0);
    const std::pair<std::int64_t, std::int64_t> spans[] = {{Start - Hour, Start + 15 * Hour},
                                                           {Start + 5 * Minute + 3 * Second, Start + 13 * Hour},
                                                           {Start + 3 * Hour + 7 * Minute, Start + 7 * Hour - 1}};
    for (const TStoreLevel level : SummaryLevels) {
        for (const auto& [from, to] : spans) {
            SCOPED_TRACE(testing::Message() << "level " << LengthOf(level) / Minute << " min, from "
                                            << (from - Start) / Minute << " to " << (to - Start) / Minute);
            const std::vector<TReadingStore::TSeries> series = store.Series("COM1", level, from, to);
            ASSERT_EQ(series.size(), 2u);
            EXPECT_EQ(series[1].Sensor.Name, "soil");
            const auto expected = Expected(raw, level, from, to);
            ASSERT_FALSE(expected[1].empty());
            ExpectSame(series[0].Buckets, expected[0]);
            ExpectSame(series[1].Buckets, expected[1]);
        }
    }
}

// A store of version 4 opened to write keeps its ticks and summaries and
// gains the new levels a week at a step, newest first; until a span's are
// made, it is read from their sources. At the end they are what the levels
// made while recording would be.
TEST_F(TLevelsTest, AnUpgradedStoreKeepsEveryReadingAndGainsTheLevelsStepByStep)
{
    std::map<TStoreLevel, std::vector<TReadingStore::TSeries>> made;
    std::int64_t ticks = 0;
    std::int64_t minutes = 0;
    const std::int64_t from = Start - 20 * Day;
    const std::int64_t to = Start + 15 * Hour;
    {
        TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
        WriteTwoSensors(store);
        AddOldMinutes(store, 20);
        for (const TStoreLevel level : SummaryLevels)
            made[level] = store.Series("COM1", level, from, to);
        ticks = store.Db().IntOf("SELECT count(*) FROM ticks").value_or(0);
        minutes = store.Db().IntOf("SELECT count(*) FROM minutes").value_or(0);
        store.Db().Exec(BackToVersion4);
    }
    {
        TReadingStore store(Path(), TReadingStore::TAccess::Read, T0);
        EXPECT_FALSE(store.Earlier()) << "its sensors are today's";
        const auto read = store.Series("COM1", TStoreLevel::HalfHours, from, to);
        ASSERT_EQ(read.size(), 2u);
        EXPECT_EQ(read[1].Buckets.size(), made[TStoreLevel::Minutes][1].Buckets.size()) << "read from the minutes";
    }
    TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
    EXPECT_EQ(store.Db().IntOf("PRAGMA user_version"), TReadingStore::SchemaVersion);
    EXPECT_EQ(store.Db().IntOf("SELECT count(*) FROM ticks"), ticks);
    EXPECT_EQ(store.Db().IntOf("SELECT count(*) FROM minutes"), minutes);
    EXPECT_EQ(Unbuilt(store), 2);
    EXPECT_EQ(store.Series("COM1", TStoreLevel::SixHours, from, to)[1].Buckets.size(),
              made[TStoreLevel::Hours][1].Buckets.size())
        << "read from the hours";

    // The newest week first: a span within it reads the level already.
    ASSERT_TRUE(store.BuildLevels());
    const auto recent = store.Series("COM1", TStoreLevel::HalfHours, Start, to);
    ASSERT_FALSE(recent[0].Buckets.empty());
    EXPECT_EQ(recent[0].Buckets.front().Length, 30 * Minute);
    EXPECT_EQ(store.Series("COM1", TStoreLevel::HalfHours, from, to)[1].Buckets.front().Length, Minute);
    int steps = 1;
    for (bool more = true; more; ++steps)
        more = store.BuildLevels();
    EXPECT_EQ(steps, 3) << "20 days and 14 hours, a week at a step";
    EXPECT_EQ(Unbuilt(store), 0);
    EXPECT_FALSE(store.BuildLevels()) << "nothing left";
    for (const TStoreLevel level : SummaryLevels) {
        SCOPED_TRACE(LengthOf(level) / Minute);
        const auto read = store.Series("COM1", level, from, to);
        ASSERT_EQ(read.size(), 2u);
        for (std::size_t s = 0; s < 2; ++s)
            ExpectSame(read[s].Buckets, made[level][s].Buckets);
    }
    EXPECT_EQ(store.Db().IntOf("SELECT count(*) FROM ticks"), ticks);
}

// The program before sensors left a minute and an hour of COM1: upgraded,
// they are its half hours and six hours too.
TEST_F(TLevelsTest, AStoreFromBeforeSensorsGainsTheLevelsOfItsSummaries)
{
    MakeVersion3Store(Path(), R"(
        INSERT INTO ports VALUES(1, 'COM1');
        INSERT INTO runs VALUES(1, 1, 1797000000000, 1797000010000, 1);
        INSERT INTO ticks VALUES(1797000001000, 1, 2500, 0, NULL);
        INSERT INTO ticks VALUES(1797000003000, 1, 2550, 0, NULL);
        INSERT INTO minutes VALUES(29950000, 1, 2, 1, 2500, 2550, 5050, 1797000003000, 2550);
        INSERT INTO hours VALUES(499166, 1, 2, 1, 2500, 2550, 5050, 1797000003000, 2550);
    )");
    TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
    EXPECT_EQ(StoredTicks("COM1").size(), 2u);
    while (store.BuildLevels())
        ;
    for (const TStoreLevel level : {TStoreLevel::HalfHours, TStoreLevel::SixHours}) {
        const auto buckets = store.Buckets("COM1", level, 0, INT64_MAX);
        ASSERT_EQ(buckets.size(), 1u);
        EXPECT_EQ(buckets[0].Length, LengthOf(level));
        EXPECT_EQ(buckets[0].Time, T0 / LengthOf(level) * LengthOf(level));
        EXPECT_EQ(std::make_tuple(buckets[0].Readings, buckets[0].Gaps, buckets[0].Lowest, buckets[0].Highest,
                                  buckets[0].Sum, buckets[0].Last),
                  std::make_tuple(2u, 1u, 2500, 2550, std::int64_t{5050}, 2550));
    }
}

// Opening an upgraded store writes the readings waiting first; the levels
// come a step at each look after.
TEST_F(TLevelsTest, TheRecorderWritesTheFirstReadingBeforeMakingTheLevels)
{
    {
        TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
        WriteTwoSensors(store);
        AddOldMinutes(store, 20);
        store.Db().Exec(BackToVersion4);
    }
    TStoreRecorder recorder(Path(), TStoreTimes(), [](const TStoreNotice&) {});
    std::int64_t wall = Start + 15 * Hour;
    std::int64_t steady = 0;
    recorder.BeginRun(1, "COM1", wall, {});
    recorder.Add(1, {wall, 2222, TGapCause::None});
    recorder.Open(steady, wall);
    ASSERT_NE(recorder.Store(), nullptr);
    EXPECT_EQ(StoredTicks("COM1").back().Tick.Hundredths, 2222);
    EXPECT_EQ(Unbuilt(*recorder.Store()), 2) << "none made yet";
    int looks = 0;
    while (Unbuilt(*recorder.Store()) > 0 && looks < 10) {
        steady += 100;
        wall += 100;
        recorder.Poll(steady, wall);
        ++looks;
    }
    EXPECT_EQ(looks, 3);
    EXPECT_EQ(Unbuilt(*recorder.Store()), 0);
}

}  // namespace
