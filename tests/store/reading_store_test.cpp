// The store file itself: what it keeps, how it sums up and ages, and what it
// does with a file it cannot trust.
#include "earlier_store.h"
#include "store_fixture.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <cmath>
#include <functional>

#include <map>

namespace {

// Times here are whole milliseconds. T0 lies on a minute's edge, since minute 29950000 of the
// older store below starts at 29950000 * 60000 = 1797000000000, but 40 minutes into its hour. So
// the first 60 ticks from T0 fill one minute exactly, while an hour's summary starts before T0.
constexpr std::int64_t Minute = 60 * Second;

// One batch holds two runs on two ports, interleaved, and the ticks come back merged by time. The
// writer is closed before anything is read back, so the checks see what is in the file and not
// what an open store remembers.
TEST_F(TStoreTest, KeepsRunsTicksAndGapCausesInTimeOrderByPort)
{
    {
        TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
        EXPECT_EQ(store.Opened(), TReadingStore::TOpened::Created);
        TReadingStore::TRunIds runs;
        std::vector<std::int64_t> touched;
        // The run numbers 1 and 2 are the caller's own; Write fills runs with an entry for each,
        // and run 1 is still counted after its End. touched gains an entry for each of the five
        // ticks, even though they all fall in the same minute, and is what Summarise takes later.
        store.Write({Begin(1, "COM1", T0), Tick(1, T0, 2000), Tick(1, T0 + Second, std::nullopt, TGapCause::NoAnswer),
                     Tick(1, T0 + 2 * Second, -5), Begin(2, "ttyUSB0", T0 + 2500),
                     Tick(2, T0 + 3 * Second, 1000), Tick(1, T0 + 3 * Second + 1, std::nullopt, TGapCause::PortLost),
                     End(1, T0 + 4 * Second)},
                    runs, touched);
        EXPECT_EQ(runs.size(), 2u);
        EXPECT_EQ(touched.size(), 5u);
    }
    const auto all = StoredTicks();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].Tick.Hundredths, 2000);
    EXPECT_FALSE(all[1].Tick.Hundredths) << "a gap is never a number";
    EXPECT_EQ(all[1].Tick.Cause, TGapCause::NoAnswer);
    EXPECT_EQ(all[2].Tick.Hundredths, -5);
    // The last two ticks are one millisecond apart: ttyUSB0's at T0 + 3 s is all[3], and COM1's at
    // T0 + 3 s + 1 ms, where the port was lost, is all[4].
    EXPECT_EQ(all[4].Tick.Cause, TGapCause::PortLost);
    // Naming a port leaves out the other port's ticks: of the five, one is ttyUSB0's and four are
    // COM1's. A port the store does not know gives an empty list, not an error.
    const auto usb = StoredTicks("ttyUSB0");
    ASSERT_EQ(usb.size(), 1u);
    EXPECT_EQ(usb[0].Tick.Time, T0 + 3 * Second);
    EXPECT_NE(usb[0].Run, all[0].Run);
    EXPECT_EQ(StoredTicks("COM1").size(), 4u);
    EXPECT_TRUE(StoredTicks("COM9").empty());
}

// The clock set back (or two programs on the same millisecond): a tick whose
// time is taken is kept a millisecond later; none is lost or overwritten.
TEST_F(TStoreTest, ATimeAlreadyTakenMovesOnAMillisecondAndNothingIsLost)
{
    TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
    TReadingStore::TRunIds runs;
    std::vector<std::int64_t> touched;
    // The two batches go through one open store with the same runs map, so the second can go on
    // with run 1 without another Begin.
    store.Write({Begin(1, "COM1", T0), Tick(1, T0, 100), Tick(1, T0 + Second, 200)}, runs, touched);
    // An hour's step back and forward again: the same times come twice.
    store.Write({Tick(1, T0, 300), Tick(1, T0 + Second, 400), Tick(1, T0 + 1, 500)}, runs, touched);
    // Traced through the second batch: 300 finds T0 taken and goes to T0 + 1; 400 finds T0 +
    // Second taken and goes to T0 + Second + 1; 500 asks for T0 + 1, which 300 has just taken, and
    // goes to T0 + 2. A moved tick therefore counts as taking its new time.
    std::vector<std::pair<std::int64_t, std::int32_t>> seen;
    // No port is named here, so ticks of any port would be visited. The callback reads Hundredths
    // without a check, which holds only because this test writes no gaps.
    store.ForEachTick({}, 0, INT64_MAX,
                      [&](const TReadingStore::TStoredTick& t) { seen.emplace_back(t.Tick.Time, *t.Tick.Hundredths); });
    const std::vector<std::pair<std::int64_t, std::int32_t>> expected = {
        {T0, 100}, {T0 + 1, 300}, {T0 + 2, 500}, {T0 + Second, 200}, {T0 + Second + 1, 400}};
    EXPECT_EQ(seen, expected);
}

// The ticks go in first and Summarise then works out the minutes and hours they touched. The order
// matters for ageing as well: once the ticks are gone, the summaries are all that is left of them.
TEST_F(TStoreTest, MinuteAndHourSummariesAreMadeFromTheTicksAndSurviveAgeing)
{
    TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
    TReadingStore::TRunIds runs;
    std::vector<std::int64_t> touched;
    // Two minutes of a reading a second, the second minute with ten gaps.
    const auto items = SecondTicks(120, [](int s) {
        // Second s has the value 1000 + s, so each expected number can be worked out by hand.
        // Seconds 60 to 69 are gaps, which leaves the second minute with 50 readings from 1070 to
        // 1119.
        const bool gap = s >= 60 && s < 70;
        return gap ? std::nullopt : std::optional<std::int32_t>(1000 + s);
    });
    store.Write(items, runs, touched);
    store.Summarise(touched);

    // The span reaches to T0 + 2 minutes, but no tick was written from there on, so two buckets
    // come back and not an empty third.
    const auto minutes = store.Buckets("COM1", TStoreLevel::Minutes, T0, T0 + 2 * Minute);
    ASSERT_EQ(minutes.size(), 2u);
    EXPECT_EQ(minutes[0].Time, T0);
    EXPECT_EQ(minutes[0].Length, Minute);
    EXPECT_EQ(minutes[0].Readings, 60u);
    EXPECT_EQ(minutes[0].Lowest, 1000);
    EXPECT_EQ(minutes[0].Highest, 1059);
    // The sixty values 1000 to 1059 make 30 pairs of 2059 each, so the sum is 61770. The sum is
    // kept as a whole number beside the count, so summaries can be added together without
    // rounding.
    EXPECT_EQ(minutes[0].Sum, (1000 + 1059) * 30);
    EXPECT_EQ(minutes[0].LastTime, T0 + 59 * Second);
    EXPECT_EQ(minutes[0].Last, 1059);
    EXPECT_EQ(minutes[1].Readings, 50u);
    EXPECT_EQ(minutes[1].Gaps, 10u);
    EXPECT_EQ(minutes[1].Lowest, 1070);
    // The hour that holds T0 began 40 minutes earlier, so the span starts at T0 rounded down to
    // the hour. The hour takes in both minutes: 60 + 50 readings, with its last value from second
    // 119.
    const auto hours = store.Buckets({}, TStoreLevel::Hours, T0 - T0 % (60 * Minute), T0 + Minute);
    ASSERT_EQ(hours.size(), 1u);
    EXPECT_EQ(hours[0].Readings, 110u);
    EXPECT_EQ(hours[0].Highest, 1119);
    EXPECT_EQ(hours[0].LastTime, T0 + 119 * Second);
    EXPECT_EQ(hours[0].Last, 1119);

    // Summing up again (a later batch in the same minute) replaces, never adds.
    store.Summarise(touched);
    // A span from T0 to T0 still gives the bucket that starts at T0, so the end of the span counts
    // as inside it. Had the second Summarise added to the row, it would hold 120 readings.
    EXPECT_EQ(store.Buckets("COM1", TStoreLevel::Minutes, T0, T0)[0].Readings, 60u);

    // Ageing: the ticks before the cutoff go, their summaries stay.
    EXPECT_EQ(store.AgeOut(T0 + Minute), 60);
    // At the level of ticks each tick is a bucket of its own, gaps included: 50 readings and 10
    // gaps make the 60 that remain.
    EXPECT_EQ(store.Buckets("COM1", TStoreLevel::Ticks, 0, INT64_MAX).size(), 60u);
    EXPECT_EQ(store.Buckets("COM1", TStoreLevel::Minutes, T0, T0 + 2 * Minute).size(), 2u);
    EXPECT_EQ(store.Oldest("COM1"), T0) << "the oldest is the oldest summary's";
    // Ageing twice with the same cutoff finds nothing more to remove, so it can be repeated
    // without harm.
    EXPECT_EQ(store.AgeOut(T0 + Minute), 0);
}

// A program killed in a run leaves ticks without their summaries; the next
// one to open the store makes them.
TEST_F(TStoreTest, RunsLeftWithoutSummariesGetThemWhenTheStoreIsOpenedAgain)
{
    {
        TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
        TReadingStore::TRunIds runs;
        std::vector<std::int64_t> touched;
        // 150 ticks, one a second, reach into three minutes: two full ones and a last one with 30
        // ticks.
        store.Write(SecondTicks(150, [](int) { return 2000; }), runs, touched);
        store.Summarise({touched.front()});  // the first minute only, then killed
    }
    TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
    // Opening the store does not make the missing summaries by itself: there is still the one
    // minute until RepairSummaries is called.
    EXPECT_EQ(store.Buckets("COM1", TStoreLevel::Minutes, T0, T0 + 3 * Minute).size(), 1u);
    // Given 0, the repair looks at the store from its beginning, and makes the second and third
    // minutes from their ticks.
    store.RepairSummaries(0);
    const auto minutes = store.Buckets("COM1", TStoreLevel::Minutes, T0, T0 + 3 * Minute);
    ASSERT_EQ(minutes.size(), 3u);
    EXPECT_EQ(minutes[2].Readings, 30u);
}

// Files that are no store are moved aside, never deleted, and a new store is
// made; a newer program's store is left exactly as it is.
TEST_F(TStoreTest, ADamagedFileIsMovedAsideWithTheDateAndANewStoreMade)
{
    const QString path = QString::fromStdString(Path());
    const struct {
        const char* Name;
        // A QByteArray carries its own length. The header SQLite writes is 16 bytes with a zero
        // byte at the end, so the second case has to give the length, or that zero would be lost.
        QByteArray Content;
    } cases[] = {
        {"text", QByteArray("time,celsius\n2026-12-15T10:00:00,25.00\n")},
        {"a header of SQLite and then rubbish", QByteArray("SQLite format 3\0", 16) + QByteArray(4096, '\x5a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both cases use the same opening time and so expect the same name for the file moved
        // aside. The folder is emptied first so that the second case does not meet what the first
        // one left.
        for (const QString& name : QDir(Folder.path()).entryList(QDir::Files))
            QFile::remove(QDir(Folder.path()).filePath(name));
        {
            // The inner block closes the file, which writes out its content, before the store
            // opens the same path.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.Content);
        }
        const std::int64_t when = 1'797'340'245'000;  // 2026-12-15 13:10:45 UTC
        // The date in the new name comes from the time given to the constructor, not from the
        // computer's clock, so the test can expect an exact name. It is in UTC and has no colons,
        // which Windows does not allow in file names.
        TReadingStore store(Path(), TReadingStore::TAccess::Write, when);
        EXPECT_EQ(store.Opened(), TReadingStore::TOpened::MovedAside);
        EXPECT_EQ(store.MovedAsideTo(), Path() + ".damaged-2026-12-15T131045Z");
        QFile aside(QString::fromStdString(store.MovedAsideTo()));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), c.Content) << "kept as it was";
        TReadingStore::TRunIds runs;
        std::vector<std::int64_t> touched;
        // The store that took the damaged file's place must be usable at once, by the same object
        // that did the moving.
        store.Write({Begin(1, "COM1", T0), Tick(1, T0, 100)}, runs, touched);
    }
}

// Here the file still begins as a good store does and only pages further in are damaged. Looking
// at the header is not enough to notice this; the check made on opening has to read the pages.
TEST_F(TStoreTest, AStoreWithDamagedPagesFailsItsCheckAndIsMovedAside)
{
    {
        TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
        TReadingStore::TRunIds runs;
        std::vector<std::int64_t> touched;
        store.Write(SecondTicks(3000, [](int s) { return s; }), runs, touched);
        // The checkpoint carries the pages from the write-ahead log into the main file. The damage
        // below is done to the main file, so the ticks must be there and not only in the log.
        store.Checkpoint();
    }
    {
        // A power cut on a disk that lies about its writes: pages half-written.
        QFile file(QString::fromStdString(Path()));
        // Opened for reading and writing because Qt empties a file that is opened with WriteOnly
        // alone.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_GT(file.size(), 20 * 1024);
        // With pages of 1024 bytes, the write starts at byte 10340, inside the eleventh page, and
        // its 3000 bytes end in the fourteenth. The first page, with SQLite's header, stays whole.
        // The size check above makes sure that the write lands inside the file and does not
        // lengthen it.
        file.seek(10 * 1024 + 100);
        file.write(QByteArray(3000, '\x07'));
    }
    TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
    EXPECT_EQ(store.Opened(), TReadingStore::TOpened::MovedAside);
    // Empty because these ticks are read from the new store; the 3000 written before went aside
    // with the damaged file.
    EXPECT_TRUE(StoredTicks().empty());
}

TEST_F(TStoreTest, ANewerProgramsStoreIsLeftUntouched)
{
    {
        TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
        // SQLite's user_version holds the number of the store's format. One more than
        // SchemaVersion stands for any later program's store, and follows the constant when that
        // is raised.
        store.Db().Exec(("PRAGMA user_version = " + std::to_string(TReadingStore::SchemaVersion + 1)).c_str());
    }
    const QString path = QString::fromStdString(Path());
    // Hashed only after the writer's block has ended: in write-ahead mode a change can stay in the
    // log until a checkpoint or the last close. The second hash likewise waits until the store
    // that met the newer format is closed.
    const QByteArray before = HashOf(path);
    {
        TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
        EXPECT_EQ(store.Opened(), TReadingStore::TOpened::Newer);
    }
    EXPECT_EQ(HashOf(path), before);
    EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files).filter(QStringLiteral("damaged")).size(), 0);
}

// An alarm's start and end are kept with its run; one a killed program left
// on ends with the run's last tick.
TEST_F(TStoreTest, AlarmsAreKeptWithTheirRunsAndPort)
{
    {
        TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
        TReadingStore::TRunIds runs;
        std::vector<std::int64_t> touched;
        // An alarm change gives its kind, whether it starts or ends, the time, the reading and the
        // limit. COM1's starts at T0 + 1 s with 3100 over 3000 and is ended at T0 + 2 s; COM2's
        // starts at T0 + 3 s and no end is written for it, nor for either run.
        store.Write({Begin(1, "COM1", T0), Tick(1, T0 + Second, 3100),
                     AlarmChange(1, {TAlarmKind::High, true, T0 + Second, 3100, 3000}), Tick(1, T0 + 2 * Second, 2900),
                     AlarmChange(1, {TAlarmKind::High, false, T0 + 2 * Second, 2900, std::nullopt}),
                     Begin(2, "COM2", T0), Tick(2, T0 + 3 * Second, std::nullopt, TGapCause::NoAnswer),
                     AlarmChange(2, {TAlarmKind::NoReading, true, T0 + 3 * Second, std::nullopt, std::nullopt}),
                     Tick(2, T0 + 9 * Second, std::nullopt, TGapCause::NoAnswer)},
                    runs, touched);
    }
    // A reader must work out the missing end by itself: COM2's last tick is at T0 + 9 s, so that
    // becomes the end, although the tick is a gap.
    TReadingStore store(Path(), TReadingStore::TAccess::Read, T0);
    const std::vector<TAlarmSpan> com1 = store.Alarms("COM1", T0, T0 + 60 * Second);
    ASSERT_EQ(com1.size(), 1u);
    EXPECT_EQ(com1[0].Kind, TAlarmKind::High);
    EXPECT_EQ(com1[0].Started, T0 + Second);
    EXPECT_EQ(com1[0].Ended, T0 + 2 * Second);
    EXPECT_EQ(com1[0].Limit, 3000);
    const std::vector<TAlarmSpan> com2 = store.Alarms("COM2", T0, T0 + 60 * Second);
    ASSERT_EQ(com2.size(), 1u);
    EXPECT_EQ(com2[0].Kind, TAlarmKind::NoReading);
    EXPECT_EQ(com2[0].Ended, T0 + 9 * Second) << "left on: it ends with the run's last tick";
    EXPECT_EQ(store.Alarms("", T0, T0 + 60 * Second).size(), 2u);
    // Alarms gives those that overlap the span, not those that start in it. COM1's ended at T0 + 2
    // s, before this span begins; COM2's runs from 3 s to 9 s and so is found from 5 s to 6 s,
    // though it neither starts nor ends there.
    EXPECT_TRUE(store.Alarms("COM1", T0 + 3 * Second, T0 + 60 * Second).empty()) << "over before the span";
    EXPECT_EQ(store.Alarms("COM2", T0 + 5 * Second, T0 + 6 * Second).size(), 1u) << "on all through the span";
}

// What the program before sensors kept of COM1: a summed-up run of three
// ticks (one a gap, one corrected), its minute and hour, an alarm, and two
// calibration points of its one converter (channel 0), one retired.
constexpr const char* Version3Content = R"(
INSERT INTO ports VALUES(1, 'COM1');
INSERT INTO runs VALUES(1, 1, 1797000000000, 1797000010000, 1);
INSERT INTO ticks VALUES(1797000001000, 1, 2500, 0, NULL);
INSERT INTO ticks VALUES(1797000002000, 1, NULL, 1, NULL);
INSERT INTO ticks VALUES(1797000003000, 1, 2550, 0, 2500);
INSERT INTO minutes VALUES(29950000, 1, 2, 1, 2500, 2550, 5050, 1797000003000, 2550);
INSERT INTO hours VALUES(499166, 1, 2, 1, 2500, 2550, 5050, 1797000003000, 2550);
INSERT INTO alarms VALUES(1, 1, 1797000003000, 2550, 2520, 1797000004000, 2400);
INSERT INTO calibrations VALUES(1, 'COM1', 104, 0, 1796990000000, 2480.0, 10, 30, 2500, 'ice', 1796995000000);
INSERT INTO calibrations VALUES(2, 'COM1', 104, 0, 1796995000000, 2500.0, 12, 30, 2550, 'glass', NULL);
)";

// Stores of earlier versions are read as they are, and upgraded when first
// written: what they hold is the port's sensor at 0x68 channel 1, named
// after the port, every reading, summary, alarm and point kept.
TEST_F(TStoreTest, AStoreOfTodaysFormatOrEarlierOpensWithItsReadingsAndPointsUnderTheDefaultSensor)
{
    // The older rows give the address as 104, which is 0x68, and the channel as 0. Channels now
    // count from 1, so that converter is expected as channel 1.
    const TSensorId com1{"COM1", 0x68, 1};
    // Each older format holds less, and the checks follow that: before version 3 there are no raw
    // values and no calibration points, and before version 2 no alarms either.
    for (const std::int64_t version : {3, 2, 1}) {
        SCOPED_TRACE(version);
        // The log and its index belong to the database they were written for, so they are removed
        // together with it before the next version's store is made at the same path.
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(QString::fromStdString(Path() + suffix));
        MakeVersion3Store(Path(), Version3Content);
        {
            TSqliteDb db(Path(), TSqliteDb::TMode::ReadWriteCreate);
            db.Exec(BackToVersion(version));
        }
        // The same checks run on the older store as it is read and again after the upgrade, so
        // both ways must give the same answers. ASSERT leaves only this lambda when it fails; the
        // rest of the round goes on.
        const auto holdsWhatItHeld = [&](TReadingStore& store) {
            ASSERT_EQ(store.Sensors().size(), 1u);
            EXPECT_EQ(store.Sensors("COM1")[0].Id, com1);
            EXPECT_EQ(store.Sensors("COM1")[0].Name, "COM1");
            std::vector<TReadingStore::TStoredTick> ticks;
            store.ForEachTick("COM1", 0, INT64_MAX, [&](const TReadingStore::TStoredTick& t) { ticks.push_back(t); });
            ASSERT_EQ(ticks.size(), 3u);
            EXPECT_EQ(ticks[0].Tick.Hundredths, 2500);
            EXPECT_EQ(ticks[0].Sensor.Id, com1);
            EXPECT_EQ(ticks[1].Tick.Cause, TGapCause::NoAnswer);
            // The third tick was corrected from 2500 to 2550. Only version 3 kept the value before
            // correction, so for the others Raw is empty and not a copy of the corrected value.
            EXPECT_EQ(ticks[2].Tick.Raw, version >= 3 ? std::optional<std::int32_t>(2500) : std::nullopt);
            const auto minutes = store.Buckets("COM1", TStoreLevel::Minutes, T0, T0 + 60 * Second, "COM1");
            ASSERT_EQ(minutes.size(), 1u);
            EXPECT_EQ(minutes[0].Readings, 2u);
            EXPECT_EQ(minutes[0].Last, 2550);
            ASSERT_EQ(store.Buckets("", TStoreLevel::Hours, 0, INT64_MAX).size(), 1u);
            const auto alarms = store.Alarms("COM1", 0, INT64_MAX);
            ASSERT_EQ(alarms.size(), version >= 2 ? 1u : 0u);
            if (!alarms.empty()) {
                EXPECT_EQ(alarms[0].Limit, 2520);
                EXPECT_EQ(alarms[0].Ended, T0 + 4 * Second);
            }
            const auto points = store.Calibration(com1);
            // Two points are in the table, but the one noted 'ice' is retired, and Calibration
            // gives only those in force.
            ASSERT_EQ(points.size(), version >= 3 ? 1u : 0u);
            if (!points.empty()) {
                EXPECT_EQ(points[0].Note, "glass");
                EXPECT_EQ(points[0].Spread, 12);
            }
            EXPECT_EQ(store.Oldest("COM1"), T0);
        };
        {
            TReadingStore store(Path(), TReadingStore::TAccess::Read, T0);
            EXPECT_TRUE(store.Earlier());
            holdsWhatItHeld(store);
        }
        // Opening to write does the upgrade inside the constructor. The store still counts as
        // Existing, while Earlier turns false and the format number becomes the present one.
        TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
        EXPECT_EQ(store.Opened(), TReadingStore::TOpened::Existing);
        EXPECT_FALSE(store.Earlier());
        EXPECT_EQ(store.Db().IntOf("PRAGMA user_version"), TReadingStore::SchemaVersion);
        holdsWhatItHeld(store);
        // Counted in the table itself, because Calibration would not show the retired point.
        EXPECT_EQ(store.Db().IntOf("SELECT count(*) FROM calibrations"), version >= 3 ? 2 : 0) << "retired ones kept";
        EXPECT_EQ(store.Db().TextOf("SELECT ports.name FROM runs JOIN ports ON ports.id = runs.port"), "COM1");

        // Recording goes on under the same sensor.
        TReadingStore::TRunIds runs;
        std::vector<std::int64_t> touched;
        TTick corrected{T0 + 12 * Second, 2550, TGapCause::None, 2500};
        // This run names the sensor by the identity the upgrade gave it, COM1 at 0x68 channel 1,
        // so its rows join the older ones. A different channel here would show up as a second
        // sensor in the count below.
        store.Write({Begin(2, "COM1", T0 + 10 * Second, {Sensor("COM1", 0x68, 1, "COM1")}),
                     AlarmChange(2, {TAlarmKind::Low, true, T0 + 11 * Second, 500, 1000}),
                     TReadingStore::TItem{TReadingStore::TItem::Tick, 2, {}, 0, corrected, {}, {}}},
                    runs, touched);
        EXPECT_EQ(store.Sensors().size(), 1u);
        // One alarm was just written; versions 2 and 3 bring one more with them.
        EXPECT_EQ(store.Alarms("COM1", 0, INT64_MAX).size(), version >= 2 ? 2u : 1u);
        EXPECT_EQ(StoredTicks("COM1").size(), 4u);
        // The corrected tick goes in with both values, 2550 and the 2500 it was made from, and the
        // second must come back whatever version the store began as.
        EXPECT_EQ(StoredTicks("COM1").back().Tick.Raw, 2500);
    }
}

// The program before sensors kept a port by the name it was opened by.
// Upgraded, each port's runs, ticks, summaries, alarms and points move to
// its stable name, where given; where that name has some already, both are
// kept, its own points staying in force.
TEST_F(TStoreTest, AnUpgradeMovesEachPortToItsStableName)
{
    const std::string a1 = "/dev/serial/by-id/usb-FTDI_A1-if00-port0";
    const std::string b2 = "/dev/serial/by-id/usb-FTDI_B2-if00-port0";
    const std::string c3 = "/dev/serial/by-id/usb-Arduino_C3-if00";
    MakeVersion3Store(Path(), R"(
        INSERT INTO ports VALUES(1, '/dev/ttyUSB0');
        INSERT INTO ports VALUES(2, '/dev/serial/by-id/usb-FTDI_A1-if00-port0');
        INSERT INTO ports VALUES(3, 'COM7');
        INSERT INTO ports VALUES(4, '/dev/ttyACM0');
        INSERT INTO runs VALUES(1, 1, 1797000000000, 1797000020000, 1);
        INSERT INTO runs VALUES(2, 2, 1797000030000, 1797000050000, 1);
        INSERT INTO runs VALUES(3, 3, 1797000000000, 1797000050000, 1);
        INSERT INTO runs VALUES(4, 4, 1797000060000, NULL, 0);
        INSERT INTO ticks VALUES(1797000001000, 1, 2000, 0, NULL);
        INSERT INTO ticks VALUES(1797000002000, 1, 2010, 0, NULL);
        INSERT INTO ticks VALUES(1797000031000, 2, 2100, 0, NULL);
        INSERT INTO ticks VALUES(1797000032000, 2, NULL, 1, NULL);
        INSERT INTO ticks VALUES(1797000033000, 3, 1500, 0, NULL);
        INSERT INTO ticks VALUES(1797000061000, 4, 3000, 0, NULL);
        INSERT INTO minutes VALUES(29950000, 1, 2, 0, 2000, 2010, 4010, 1797000002000, 2010);
        INSERT INTO minutes VALUES(29950000, 2, 1, 1, 2100, 2100, 2100, 1797000031000, 2100);
        INSERT INTO minutes VALUES(29950000, 3, 1, 0, 1500, 1500, 1500, 1797000033000, 1500);
        INSERT INTO hours VALUES(499166, 1, 2, 0, 2000, 2010, 4010, 1797000002000, 2010);
        INSERT INTO hours VALUES(499166, 2, 1, 1, 2100, 2100, 2100, 1797000031000, 2100);
        INSERT INTO alarms VALUES(1, 1, 1797000002000, 2010, 2005, 1797000003000, 1990);
        INSERT INTO calibrations VALUES(1, '/dev/ttyUSB0', 104, 0, 1796990000000, 2480.0, 10, 30, 2500, 'typed', NULL);
        INSERT INTO calibrations VALUES(2, '/dev/serial/by-id/usb-FTDI_A1-if00-port0', 104, 0, 1796980000000,
                                        2990.0, 10, 30, 3000, 'stable', NULL);
        INSERT INTO calibrations VALUES(3, '/dev/ttyUSB1', 104, 0, 1796990000000, 2000.0, 10, 30, 2020, 'alone', NULL);
        INSERT INTO calibrations VALUES(4, 'COM7', 104, 0, 1796990000000, 1000.0, 10, 30, 1010, 'com', NULL);
    )");
    // Each entry is a different case: ttyUSB0 moves to a name that already has a port and data;
    // ttyUSB1 has a calibration point but no port row; ttyACM0 moves to a name not yet in the
    // store. COM7 is left out, so it has nowhere to move.
    const std::map<std::string, std::string> stable = {{"/dev/ttyUSB0", a1}, {"/dev/ttyUSB1", b2}, {"/dev/ttyACM0", c3}};
    // An hour after T0, later than every row above. The upgrade uses this time for the point it
    // retires, so it can be told apart from the dates already stored.
    const std::int64_t now = T0 + 3600 * Second;
    TReadingStore store(Path(), TReadingStore::TAccess::Write, now, [&](const std::string& port) {
        const auto found = stable.find(port);
        return found == stable.end() ? std::string() : found->second;
    });

    const std::vector<TSensor> sensors = store.Sensors();
    // Four ports and one known only from its point make five names; ttyUSB0 and the first stable
    // name become one, which leaves four sensors.
    ASSERT_EQ(sensors.size(), 4u);
    // On the left the port after the move, on the right the sensor's name. A sensor that only
    // moved keeps the name it was known by, such as /dev/ttyUSB1; where the stable name was there
    // already, its own name stays.
    const std::map<std::string, std::string> names = {
        {a1, a1}, {b2, "/dev/ttyUSB1"}, {c3, "/dev/ttyACM0"}, {"COM7", "COM7"}};
    for (const TSensor& sensor : sensors) {
        EXPECT_EQ(sensor.Id.Address, 0x68);
        EXPECT_EQ(sensor.Id.Channel, 1);
        // Asserted first because names.at throws for a port that is not in the map.
        ASSERT_TRUE(names.count(sensor.Id.Port)) << sensor.Id.Port;
        EXPECT_EQ(sensor.Name, names.at(sensor.Id.Port));
    }
    EXPECT_EQ(store.Db().IntOf("SELECT count(*) FROM ports WHERE name = '/dev/ttyUSB0'"), 0);
    // Runs 1 and 2 began under two names and must now point at the same port row.
    EXPECT_EQ(store.Db().IntOf("SELECT count(*) FROM runs JOIN ports ON ports.id = runs.port WHERE ports.name = "
                               "'/dev/serial/by-id/usb-FTDI_A1-if00-port0'"),
              2);

    // Both names' ticks, their summaries of one minute summed up.
    std::vector<std::int64_t> times;
    store.ForEachTick(a1, 0, INT64_MAX, [&](const TReadingStore::TStoredTick& t) { times.push_back(t.Tick.Time); });
    EXPECT_EQ(times, (std::vector<std::int64_t>{T0 + 1000, T0 + 2000, T0 + 31000, T0 + 32000}));
    EXPECT_EQ(StoredTicks(c3).size(), 1u);
    // Run 4 is the one with no end, and its only tick is at T0 + 61 s. It must still be found as
    // open after its port was renamed.
    EXPECT_EQ(store.LastTickOfOpenRun(c3), T0 + 61000);
    EXPECT_TRUE(StoredTicks("/dev/ttyUSB0").empty());
    for (const TStoreLevel level : {TStoreLevel::Minutes, TStoreLevel::Hours}) {
        // The span begins at the start of T0's hour so that the same call finds the hour's bucket,
        // which starts 40 minutes before T0, and the minute's.
        const auto summaries = store.Buckets(a1, level, T0 - T0 % (3600 * Second), T0 + 60 * Second);
        ASSERT_EQ(summaries.size(), 1u);
        // The two rows are folded into one: 2 + 1 readings, 0 + 1 gaps, and 4010 + 2100 = 6110 for
        // the sum. The last value is that of the row with the later LastTime, T0 + 31 s, so it is
        // 2100 and not 2010.
        EXPECT_EQ(summaries[0].Readings, 3u);
        EXPECT_EQ(summaries[0].Gaps, 1u);
        EXPECT_EQ(summaries[0].Lowest, 2000);
        EXPECT_EQ(summaries[0].Highest, 2100);
        EXPECT_EQ(summaries[0].Sum, 6110);
        EXPECT_EQ(summaries[0].LastTime, T0 + 31000);
        EXPECT_EQ(summaries[0].Last, 2100);
    }
    EXPECT_EQ(store.Buckets("COM7", TStoreLevel::Minutes, T0, T0)[0].Readings, 1u) << "a port with none stays";
    EXPECT_EQ(store.Alarms(a1, 0, INT64_MAX).size(), 1u);

    // The point noted 'typed' was made later than 'stable', yet it is the one retired: when two
    // names meet, being under the stable name decides, not the date.
    const auto a1Points = store.Calibration({a1, 0x68, 1});
    ASSERT_EQ(a1Points.size(), 1u);
    EXPECT_EQ(a1Points[0].Note, "stable") << "the stable name's own stay in force";
    EXPECT_EQ(store.Db().IntOf("SELECT retired FROM calibrations WHERE note = 'typed'"), now) << "kept, retired";
    // This port had no run and no port row, only a point. It must move all the same, and since
    // nothing was there before it, it stays in force.
    ASSERT_EQ(store.Calibration({b2, 0x68, 1}).size(), 1u);
    EXPECT_EQ(store.Calibration({b2, 0x68, 1})[0].Note, "alone");
    EXPECT_EQ(store.Calibration({"COM7", 0x68, 1}).size(), 1u);
    EXPECT_TRUE(store.Calibration({"/dev/ttyUSB0", 0x68, 1}).empty());
}

// Several sensors of a run tick at the same millisecond: each keeps its own;
// only a sensor's own time taken moves its tick on.
TEST_F(TStoreTest, SensorsTickingAtTheSameMillisecondAreKeptApart)
{
    TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
    TReadingStore::TRunIds runs;
    std::vector<std::int64_t> touched;
    // A tick names its sensor by its place in this list, counted from 0. Place 0 ticks twice at
    // T0, so its second goes to T0 + 1; place 1 has its own tick at T0 + 1, which stays there
    // because only the same sensor's times collide. Place 7 does not exist, so 9999 must not be
    // stored.
    store.Write({Begin(1, "COM1", T0,
                       {Sensor("COM1", 0x68, 1, "inside"), Sensor("COM1", 0x6A, 2, "outside"),
                        Sensor("COM1", 0x68, 2, "fridge")}),
                 Tick(1, T0, 2000, TGapCause::None, 0), Tick(1, T0, 500, TGapCause::None, 1),
                 Tick(1, T0, std::nullopt, TGapCause::NoAnswer, 2), Tick(1, T0, 2001, TGapCause::None, 0),
                 Tick(1, T0 + 1, 501, TGapCause::None, 1), Tick(1, T0, 9999, TGapCause::None, 7),
                 AlarmChange(1, {TAlarmKind::Low, true, T0, 500, 600}, 1)},
                runs, touched);
    struct TSeen {
        std::int64_t Time;
        std::string Sensor;
        std::optional<std::int32_t> Value;
        std::uint8_t Place;
        bool operator==(const TSeen& o) const
        {
            return Time == o.Time && Sensor == o.Sensor && Value == o.Value && Place == o.Place;
        }
    };
    std::vector<TSeen> seen;
    for (const auto& stored : StoredTicks("COM1"))
        seen.push_back({stored.Tick.Time, stored.Sensor.Name, stored.Tick.Hundredths, stored.Tick.Sensor});
    // At T0 the places come as 0, 2, 1: 0x68 channel 1, 0x68 channel 2, then 0x6A channel 2. Each
    // tick still carries its place in the run, so the order of the list can be recovered.
    const std::vector<TSeen> expected = {{T0, "inside", 2000, 0},     {T0, "fridge", std::nullopt, 2},
                                         {T0, "outside", 500, 1},         {T0 + 1, "inside", 2001, 0},
                                         {T0 + 1, "outside", 501, 1}};
    EXPECT_TRUE(seen == expected) << "a place without a sensor is left out; the rest in time order, at one time "
                                     "by address and channel";
    const auto outside = StoredTicks("COM1", "outside");
    ASSERT_EQ(outside.size(), 2u);
    EXPECT_EQ(outside[0].Sensor.Id, (TSensorId{"COM1", 0x6A, 2}));

    std::vector<std::string> order;
    for (const TSensor& sensor : store.Sensors("COM1"))
        order.push_back(sensor.Name);
    EXPECT_EQ(order, (std::vector<std::string>{"inside", "fridge", "outside"})) << "by address, then channel";

    store.Summarise(touched);
    // The fridge gave only a gap. Its minute still exists, with no readings and one gap, so a
    // silent sensor can be told from one that was not recorded.
    const auto fridge = store.Buckets("COM1", TStoreLevel::Minutes, T0, T0, "fridge");
    ASSERT_EQ(fridge.size(), 1u);
    EXPECT_EQ(fridge[0].Readings, 0u);
    EXPECT_EQ(fridge[0].Gaps, 1u);
    // Without a sensor's name the port's sensors are put together in one bucket: four readings
    // that add up to 5002, and the fridge's gap.
    const auto all = store.Buckets("COM1", TStoreLevel::Minutes, T0, T0);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].Readings, 4u);
    EXPECT_EQ(all[0].Gaps, 1u);
    EXPECT_EQ(all[0].Lowest, 500);
    EXPECT_EQ(all[0].Highest, 2001);
    EXPECT_EQ(all[0].Sum, 2000 + 500 + 2001 + 501);
    // The alarm was written for place 1 and so belongs to "outside"; asking for another sensor of
    // the same port must not find it.
    EXPECT_EQ(store.Alarms("COM1", T0, T0 + Second, "outside").size(), 1u);
    EXPECT_TRUE(store.Alarms("COM1", T0, T0 + Second, "inside").empty());
    EXPECT_EQ(store.Oldest("COM1", "fridge"), T0);
}

// A sensor is its identity: renamed, it keeps its history, whatever its
// place in the run; a name taken by another sensor of the port leaves the
// one that had it with its default name.
TEST_F(TStoreTest, ARenamedSensorKeepsItsHistory)
{
    TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
    TReadingStore::TRunIds runs;
    std::vector<std::int64_t> touched;
    // The second run lists the two sensors the other way round and under new names: channel 2
    // takes "fridge" from channel 1, which becomes "kitchen". Ticks tied to the place or to the
    // name, and not to address and channel, would mix the two histories.
    store.Write({Begin(1, "COM1", T0, {Sensor("COM1", 0x68, 1, "fridge"), Sensor("COM1", 0x68, 2, "freezer")}),
                 Tick(1, T0, 400, TGapCause::None, 0), Tick(1, T0, -1800, TGapCause::None, 1), End(1, T0 + Second),
                 Begin(2, "COM1", T0 + 2 * Second,
                       {Sensor("COM1", 0x68, 2, "fridge"), Sensor("COM1", 0x68, 1, "kitchen")}),
                 Tick(2, T0 + 3 * Second, -1900, TGapCause::None, 0), Tick(2, T0 + 3 * Second, 2100, TGapCause::None, 1)},
                runs, touched);
    const auto values = [&](const std::string& name) {
        std::vector<std::int32_t> found;
        for (const auto& stored : StoredTicks("COM1", name))
            found.push_back(*stored.Tick.Hundredths);
        return found;
    };
    EXPECT_EQ(values("fridge"), (std::vector<std::int32_t>{-1800, -1900})) << "0x68:2's, under its new name";
    EXPECT_EQ(values("kitchen"), (std::vector<std::int32_t>{400, 2100}));
    EXPECT_TRUE(values("freezer").empty()) << "no sensor is called so any more";

    // Channel 3 takes the name "kitchen" from channel 1, which is not in this run at all. Channel
    // 1 cannot keep the name as well, so it falls back to one made of its address and channel, and
    // its two readings are found under that.
    store.Write({Begin(3, "COM1", T0 + 4 * Second, {Sensor("COM1", 0x68, 3, "kitchen")})}, runs, touched);
    std::vector<std::pair<std::int32_t, std::string>> named;
    for (const TSensor& sensor : store.Sensors("COM1"))
        named.emplace_back(sensor.Id.Channel, sensor.Name);
    EXPECT_EQ(named, (std::vector<std::pair<std::int32_t, std::string>>{{1, "0x68-1"}, {2, "fridge"}, {3, "kitchen"}}));
    EXPECT_EQ(values("0x68-1"), (std::vector<std::int32_t>{400, 2100}));
}

// The store's rows are input: a sensor out of range is passed over, a name
// no sensor may have read as the default, an unknown alarm left out.
TEST_F(TStoreTest, WhatTheStoreHoldsIsCheckedAsItIsRead)
{
    TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
    TReadingStore::TRunIds runs;
    std::vector<std::int64_t> touched;
    // Two entries are there to be turned down or merged. Address 0x70 is out of range, so the tick
    // for place 3 has no sensor. Channel 3 is listed twice and ends up as one sensor with the
    // later name, which is why the update below can find it as 'twice'.
    store.Write({Begin(1, "COM1", T0,
                       {Sensor("COM1", 0x68, 1, "a"), Sensor("COM1", 0x68, 2, "b"), Sensor("COM1", 0x68, 3, "c"),
                        Sensor("COM1", 0x70, 1, "beyond"), Sensor("COM1", 0x68, 3, "twice")}),
                 Tick(1, T0, 100, TGapCause::None, 0), Tick(1, T0, 200, TGapCause::None, 1),
                 Tick(1, T0, 300, TGapCause::None, 2), Tick(1, T0, 400, TGapCause::None, 3),
                 AlarmChange(1, {TAlarmKind::High, true, T0, 100, 50}, 0)},
                runs, touched);
    // Summed up before the rows are spoilt, so that Series and Buckets have a minute for the third
    // sensor too and must leave it out when they read.
    store.Summarise(touched);
    // Written straight into the tables, past the checks Write makes: a name 2000 characters long,
    // one with a comma and a line break, a channel that does not exist and an alarm of an unknown
    // kind.
    store.Db().Exec(("UPDATE sensors SET name = '" + std::string(2000, 'x') + "' WHERE channel = 1;"
                     "UPDATE sensors SET name = 'a,b' || char(10) || 'c' WHERE channel = 2;"
                     "UPDATE sensors SET channel = 9 WHERE name = 'twice';"
                     "UPDATE alarms SET kind = 77;")
                        .c_str());
    std::vector<std::string> names;
    for (const TSensor& sensor : store.Sensors())
        names.push_back(sensor.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"0x68-1", "0x68-2"}));
    // The sensors with unusable names keep their ticks, one each; the tick of the sensor now on
    // channel 9 is passed over with it. The summaries below leave out its reading in the same way.
    EXPECT_EQ(StoredTicks().size(), 2u);
    EXPECT_EQ(store.Series("COM1", TStoreLevel::Minutes, T0, T0).size(), 2u);
    EXPECT_EQ(store.Buckets("", TStoreLevel::Minutes, T0, T0)[0].Readings, 2u);
    EXPECT_TRUE(store.Alarms("", 0, INT64_MAX).empty());
}

// Each converter has its own points; a near point replaces, a clear retires
// them all, and a refused point changes nothing. Retired points keep their
// rows, with when they went.
TEST_F(TStoreTest, CalibrationPointsAreKeptPerConverterReplacedAndCleared)
{
    // Spread and count are the same for each point, so that what decides here is the mean, the
    // reference and the date.
    const auto point = [](std::int64_t made, double mean, std::int32_t reference, const char* note) {
        TCalibrationPoint made_;
        made_.Made = made;
        made_.Mean = mean;
        made_.Spread = 12;
        made_.Count = 30;
        made_.Reference = reference;
        made_.Note = note;
        return made_;
    };
    const TConverterKey usb{"/dev/serial/by-id/usb-FTDI_A1-if00-port0"};
    // Same port, same address, another channel: enough to be a different converter, whose list
    // must stay empty while points are added to the first.
    TConverterKey otherChannel = usb;
    otherChannel.Channel = 2;
    TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
    EXPECT_EQ(store.AddCalibration(usb, point(T0, 30.5, 0, "ice bath")).Refusal, TCalibrationRefusal::None);
    const TCalibrationPlan second = store.AddCalibration(usb, point(T0 + 1, 4000, 4200, "glass thermometer 4711"));
    ASSERT_EQ(second.Refusal, TCalibrationRefusal::None);
    // The plan that comes back holds the points now in force with the numbers the store gave them,
    // so the caller need not read them again.
    EXPECT_GT(second.Active.back().Id, 0);
    EXPECT_EQ(store.AddCalibration({"COM1"}, point(T0 + 2, 2000, 2100, "")).Refusal, TCalibrationRefusal::None);
    // A mean of 4000 against a reference of 4200 was taken above; here the two are 600 apart and
    // the point is refused. The list read next must still have two points, with nothing retired
    // for the refused one.
    EXPECT_EQ(store.AddCalibration(usb, point(T0 + 3, 2000, 2600, "mistyped")).Refusal,
              TCalibrationRefusal::FarFromReference);

    std::vector<TCalibrationPoint> points = store.Calibration(usb);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].Note, "ice bath");
    EXPECT_DOUBLE_EQ(points[0].Mean, 30.5);
    EXPECT_EQ(points[1].Reference, 4200);
    EXPECT_EQ(points[1].Spread, 12);
    EXPECT_EQ(points[1].Count, 30);
    EXPECT_TRUE(store.Calibration(otherChannel).empty());
    EXPECT_EQ(store.Calibration({"COM1"}).size(), 1u);

    // Near the ice point: it takes its place, and the line goes through both.
    ASSERT_EQ(store.AddCalibration(usb, point(T0 + 4, 120, 100, "")).Refusal, TCalibrationRefusal::None);
    points = store.Calibration(usb);
    ASSERT_EQ(points.size(), 2u);
    // The new mean of 120 is near the ice point's 30.5 and replaces it. The replacement is a new
    // row, so it comes after the 4200 point, which was kept earlier.
    EXPECT_EQ(points[0].Reference, 4200);
    EXPECT_EQ(points[1].Reference, 100);
    EXPECT_EQ(TCorrection(points).Apply(120), 100);

    EXPECT_EQ(store.ClearCalibration(usb, T0 + 5), 2);
    EXPECT_TRUE(store.Calibration(usb).empty());
    EXPECT_EQ(store.Calibration({"COM1"}).size(), 1u);
    // Three rows are retired: the ice point when it was replaced and the two just cleared. COM1's
    // point is not among them, since clearing works on one converter. The ice point keeps T0 + 4,
    // the date of the point that replaced it; clearing does not touch rows retired before.
    EXPECT_EQ(store.Db().IntOf("SELECT count(*) FROM calibrations WHERE retired IS NOT NULL"), 3);
    EXPECT_EQ(store.Db().IntOf("SELECT retired FROM calibrations WHERE note = 'ice bath'"), T0 + 4);
}

// Only reading must not create anything: SQLite can make an empty database when it opens a path
// that does not exist, and a later reader would then find a store with nothing in it.
TEST_F(TStoreTest, ReadingAStoreThatIsNotThereFailsAndMakesNone)
{
    EXPECT_THROW(TReadingStore(Path(), TReadingStore::TAccess::Read, T0), TSqliteError);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path())));
}

// Small pages, so each commit writes little; the log; commits that reach the
// log without waiting for the disk (checkpoints flush).
TEST_F(TStoreTest, TheFileUsesTheWriteAheadLogAndSmallPages)
{
    TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
    EXPECT_EQ(store.Db().TextOf("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(store.Db().IntOf("PRAGMA page_size"), 1024);
    // Asked through the store's own connection because this setting belongs to a connection and is
    // not kept in the file, unlike the journal mode and the page size.
    EXPECT_EQ(store.Db().IntOf("PRAGMA synchronous"), 1) << "NORMAL: checkpoints flush";
}

// Opened to be edited (a command's calibration), a file that is not a
// store is refused and left byte for byte; to be written (a recording's),
// it is set aside. Where there is no file, both make a store.
TEST_F(TStoreTest, AFileThatIsNotAStoreIsLeftAsItIsUnlessARecordingWrites)
{
    // A settings file, plain text and a single byte. The last is shorter than SQLite's header, so
    // a file too short to compare must be refused as well and not taken for an empty database.
    const QByteArray files[] = {"[General]\nunit=F\n", "not a store at all\n", "x"};
    for (const QByteArray& bytes : files) {
        {
            QFile file(QString::fromStdString(Path()));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
        SCOPED_TRACE(bytes.toStdString());
        for (const auto access : {TReadingStore::TAccess::Edit, TReadingStore::TAccess::Read}) {
            // Caught by hand, not with EXPECT_THROW, because the kind of error matters too: it
            // must say that the file is corrupt, not merely that it could not be opened.
            try {
                TReadingStore store(Path(), access, T0);
                ADD_FAILURE() << "opened";
            } catch (const TSqliteError& error) {
                EXPECT_TRUE(error.IsCorrupt()) << error.what();
            }
            QFile file(QString::fromStdString(Path()));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), bytes);
            // One file in the folder means that the refusal left no log, no index and no copy
            // beside it.
            EXPECT_EQ(QDir(Folder.path()).entryList(QDir::Files).size(), 1);
        }
        {
            // The block closes the store before the folder is emptied, as Windows does not let go
            // of files that are still open.
            TReadingStore written(Path(), TReadingStore::TAccess::Write, T0);
            EXPECT_EQ(written.Opened(), TReadingStore::TOpened::MovedAside);
            QFile aside(QString::fromStdString(written.MovedAsideTo()));
            ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
            EXPECT_EQ(aside.readAll(), bytes);
        }
        for (const QString& name : QDir(Folder.path()).entryList(QDir::Files))
            QFile::remove(Folder.filePath(name));
    }
    TReadingStore made(Path(), TReadingStore::TAccess::Edit, T0);
    EXPECT_EQ(made.Opened(), TReadingStore::TOpened::Created);
}

// Rows a hand or a fault changed come as they are, for the rules to judge:
// what is no number of its kind as a mean that is no number, or a
// reference beyond the converter's range; in the order they were kept.
TEST_F(TStoreTest, CalibrationRowsAreReadAsTheyAreForTheRulesToJudge)
{
    TCalibrationPoint point;
    point.Made = T0;
    point.Mean = 2500;
    point.Spread = 10;
    point.Count = 30;
    point.Reference = 2530;
    const TConverterKey sensor{"COM1"};
    TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
    ASSERT_EQ(store.AddCalibration(sensor, point).Refusal, TCalibrationRefusal::None);
    // Values too large stop at the field's limit: as 32 bits, 2147483647000 would wrap round to
    // -1000 and pass for an ordinary reference, and -5000000000 to -705032704. Text where a whole
    // number belongs gives a value the rules turn down: INT32_MIN for the reference, -1 for the
    // spread.
    const struct {
        const char* Sql;
        std::function<void(const TCalibrationPoint&)> Check;
    } cases[] = {
        {"UPDATE calibrations SET mean = 'NaN'", [](const TCalibrationPoint& p) { EXPECT_TRUE(std::isnan(p.Mean)); }},
        {"UPDATE calibrations SET mean = x'00'", [](const TCalibrationPoint& p) { EXPECT_TRUE(std::isnan(p.Mean)); }},
        {"UPDATE calibrations SET mean = 1e999", [](const TCalibrationPoint& p) { EXPECT_TRUE(std::isinf(p.Mean)); }},
        {"UPDATE calibrations SET reference = 2147483647000",
         [](const TCalibrationPoint& p) { EXPECT_EQ(p.Reference, INT32_MAX); }},
        {"UPDATE calibrations SET reference = 'warm'", [](const TCalibrationPoint& p) { EXPECT_EQ(p.Reference, INT32_MIN); }},
        {"UPDATE calibrations SET n = -5000000000", [](const TCalibrationPoint& p) { EXPECT_EQ(p.Count, INT32_MIN); }},
        {"UPDATE calibrations SET spread = 'wide'", [](const TCalibrationPoint& p) { EXPECT_EQ(p.Spread, -1); }},
        {"UPDATE calibrations SET note = x'1b'", [](const TCalibrationPoint& p) { EXPECT_EQ(p.Note, ""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        // Nothing commits this transaction, so its end undoes the change. The reading in between
        // goes through the same connection and therefore sees the changed row.
        TSqliteTransaction transaction(store.Db());
        store.Db().Exec(c.Sql);
        const std::vector<TCalibrationPoint> points = store.Calibration(sensor);
        ASSERT_EQ(points.size(), 1u);
        c.Check(points[0]);
        // A rule must be broken in each case but one: a note that is not text is read as an empty
        // note, which is allowed. That case is picked out by the word "note" in its SQL.
        EXPECT_EQ(CheckKeptPoints(points, T0).has_value(), std::string(c.Sql).find("note") == std::string::npos)
            << "a note fails no rule";
        // Rolled back: the next case begins from the point as it was made.
    }
    // In the order kept, whatever their dates (within the minute a clock
    // may be off).
    point.Made = T0 - 30 * Second;
    point.Mean = 6000;
    point.Reference = 6000;
    ASSERT_EQ(store.AddCalibration(sensor, point).Refusal, TCalibrationRefusal::None);
    const std::vector<TCalibrationPoint> points = store.Calibration(sensor);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].Reference, 2530);
    EXPECT_EQ(points[1].Reference, 6000);
}

// A point is never retired before it was made, though it be dated ahead of
// the one that replaces it, or of the clearing (a clock set back).
TEST_F(TStoreTest, APointIsRetiredNoEarlierThanItWasMade)
{
    TCalibrationPoint ahead;
    ahead.Made = T0 + 30 * Second;  // within the minute a clock may be ahead
    ahead.Mean = 2500;
    ahead.Spread = 10;
    ahead.Count = 30;
    ahead.Reference = 2530;
    // The copy keeps the mean of 2500, and that nearness is what makes it replace the first point.
    // Its own date is 30 seconds earlier than the one it replaces.
    TCalibrationPoint near = ahead;
    near.Made = T0;
    near.Reference = 2550;
    const TConverterKey sensor{"COM1"};
    TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
    ASSERT_EQ(store.AddCalibration(sensor, ahead).Refusal, TCalibrationRefusal::None);
    const TCalibrationPlan plan = store.AddCalibration(sensor, near);
    ASSERT_EQ(plan.Retired.size(), 1u);
    // A third point, far from the others and dated T0 + 40 s, so that the clearing at T0 + 1 s
    // meets one point made before it and one made after it.
    TCalibrationPoint later = near;
    later.Made = T0 + 40 * Second;
    later.Mean = 6000;
    later.Reference = 6000;
    ASSERT_EQ(store.AddCalibration(sensor, later).Refusal, TCalibrationRefusal::None);
    EXPECT_EQ(store.ClearCalibration(sensor, T0 + Second), 2);
    EXPECT_EQ(store.Db().IntOf("SELECT count(*) FROM calibrations WHERE retired < made"), 0);
    // The retiring time is the later of two: when the point was made and when it was replaced or
    // cleared. For 2530 that is T0 + 30 s, not T0; for 2550 the clearing at T0 + 1 s; for 6000 its
    // own T0 + 40 s.
    EXPECT_EQ(store.Db().IntOf("SELECT retired FROM calibrations WHERE reference = 2530"), T0 + 30 * Second);
    EXPECT_EQ(store.Db().IntOf("SELECT retired FROM calibrations WHERE reference = 2550"), T0 + Second);
    EXPECT_EQ(store.Db().IntOf("SELECT retired FROM calibrations WHERE reference = 6000"), T0 + 40 * Second);
}

}  // namespace
