// The store file itself: what it keeps, how it sums up and ages, and what it
// does with a file it cannot trust.
#include "store_fixture.h"

#include <QDir>
#include <QFile>

namespace {

constexpr std::int64_t Minute = 60 * Second;

TEST_F(TStoreTest, KeepsRunsTicksAndGapCausesInTimeOrderByPort)
{
    {
        TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
        EXPECT_EQ(store.Opened(), TReadingStore::TOpened::Created);
        TReadingStore::TRunIds runs;
        std::vector<std::int64_t> touched;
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
    EXPECT_EQ(all[4].Tick.Cause, TGapCause::PortLost);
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
    store.Write({Begin(1, "COM1", T0), Tick(1, T0, 100), Tick(1, T0 + Second, 200)}, runs, touched);
    // An hour's step back and forward again: the same times come twice.
    store.Write({Tick(1, T0, 300), Tick(1, T0 + Second, 400), Tick(1, T0 + 1, 500)}, runs, touched);
    std::vector<std::pair<std::int64_t, std::int32_t>> seen;
    store.ForEachTick({}, 0, INT64_MAX,
                      [&](const TReadingStore::TStoredTick& t) { seen.emplace_back(t.Tick.Time, *t.Tick.Hundredths); });
    const std::vector<std::pair<std::int64_t, std::int32_t>> expected = {
        {T0, 100}, {T0 + 1, 300}, {T0 + 2, 500}, {T0 + Second, 200}, {T0 + Second + 1, 400}};
    EXPECT_EQ(seen, expected);
}

TEST_F(TStoreTest, MinuteAndHourSummariesAreMadeFromTheTicksAndSurviveAgeing)
{
    TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
    TReadingStore::TRunIds runs;
    std::vector<std::int64_t> touched;
    // Two minutes of a reading a second, the second minute with ten gaps.
    const auto items = SecondTicks(120, [](int s) {
        const bool gap = s >= 60 && s < 70;
        return gap ? std::nullopt : std::optional<std::int32_t>(1000 + s);
    });
    store.Write(items, runs, touched);
    store.Summarise(touched);

    const auto minutes = store.Buckets("COM1", TStoreLevel::Minutes, T0, T0 + 2 * Minute);
    ASSERT_EQ(minutes.size(), 2u);
    EXPECT_EQ(minutes[0].Time, T0);
    EXPECT_EQ(minutes[0].Length, Minute);
    EXPECT_EQ(minutes[0].Readings, 60u);
    EXPECT_EQ(minutes[0].Lowest, 1000);
    EXPECT_EQ(minutes[0].Highest, 1059);
    EXPECT_EQ(minutes[0].Sum, (1000 + 1059) * 30);
    EXPECT_EQ(minutes[0].LastTime, T0 + 59 * Second);
    EXPECT_EQ(minutes[0].Last, 1059);
    EXPECT_EQ(minutes[1].Readings, 50u);
    EXPECT_EQ(minutes[1].Gaps, 10u);
    EXPECT_EQ(minutes[1].Lowest, 1070);
    const auto hours = store.Buckets({}, TStoreLevel::Hours, T0 - T0 % (60 * Minute), T0 + Minute);
    ASSERT_EQ(hours.size(), 1u);
    EXPECT_EQ(hours[0].Readings, 110u);
    EXPECT_EQ(hours[0].Highest, 1119);
    EXPECT_EQ(hours[0].LastTime, T0 + 119 * Second);
    EXPECT_EQ(hours[0].Last, 1119);

    // Summing up again (a later batch in the same minute) replaces, never adds.
    store.Summarise(touched);
    EXPECT_EQ(store.Buckets("COM1", TStoreLevel::Minutes, T0, T0)[0].Readings, 60u);

    // Ageing: the ticks before the cutoff go, their summaries stay.
    EXPECT_EQ(store.AgeOut(T0 + Minute), 60);
    EXPECT_EQ(store.Buckets("COM1", TStoreLevel::Ticks, 0, INT64_MAX).size(), 60u);
    EXPECT_EQ(store.Buckets("COM1", TStoreLevel::Minutes, T0, T0 + 2 * Minute).size(), 2u);
    EXPECT_EQ(store.Oldest("COM1"), T0) << "the oldest is the oldest summary's";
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
        store.Write(SecondTicks(150, [](int) { return 2000; }), runs, touched);
        store.Summarise({touched.front()});  // the first minute only, then killed
    }
    TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
    EXPECT_EQ(store.Buckets("COM1", TStoreLevel::Minutes, T0, T0 + 3 * Minute).size(), 1u);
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
        QByteArray Content;
    } cases[] = {
        {"text", QByteArray("time,celsius\n2026-12-15T10:00:00,25.00\n")},
        {"a header of SQLite and then rubbish", QByteArray("SQLite format 3\0", 16) + QByteArray(4096, '\x5a')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const QString& name : QDir(Folder.path()).entryList(QDir::Files))
            QFile::remove(QDir(Folder.path()).filePath(name));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.Content);
        }
        const std::int64_t when = 1'797'340'245'000;  // 2026-12-15 13:10:45 UTC
        TReadingStore store(Path(), TReadingStore::TAccess::Write, when);
        EXPECT_EQ(store.Opened(), TReadingStore::TOpened::MovedAside);
        EXPECT_EQ(store.MovedAsideTo(), Path() + ".damaged-2026-12-15T131045Z");
        QFile aside(QString::fromStdString(store.MovedAsideTo()));
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), c.Content) << "kept as it was";
        TReadingStore::TRunIds runs;
        std::vector<std::int64_t> touched;
        store.Write({Begin(1, "COM1", T0), Tick(1, T0, 100)}, runs, touched);
    }
}

TEST_F(TStoreTest, AStoreWithDamagedPagesFailsItsCheckAndIsMovedAside)
{
    {
        TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
        TReadingStore::TRunIds runs;
        std::vector<std::int64_t> touched;
        store.Write(SecondTicks(3000, [](int s) { return s; }), runs, touched);
        store.Checkpoint();
    }
    {
        // A power cut on a disk that lies about its writes: pages half-written.
        QFile file(QString::fromStdString(Path()));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_GT(file.size(), 20 * 1024);
        file.seek(10 * 1024 + 100);
        file.write(QByteArray(3000, '\x07'));
    }
    TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
    EXPECT_EQ(store.Opened(), TReadingStore::TOpened::MovedAside);
    EXPECT_TRUE(StoredTicks().empty());
}

TEST_F(TStoreTest, ANewerProgramsStoreIsLeftUntouched)
{
    {
        TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
        store.Db().Exec(("PRAGMA user_version = " + std::to_string(TReadingStore::SchemaVersion + 1)).c_str());
    }
    const QString path = QString::fromStdString(Path());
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
        store.Write({Begin(1, "COM1", T0), Tick(1, T0 + Second, 3100),
                     AlarmChange(1, {TAlarmKind::High, true, T0 + Second, 3100, 3000}), Tick(1, T0 + 2 * Second, 2900),
                     AlarmChange(1, {TAlarmKind::High, false, T0 + 2 * Second, 2900, std::nullopt}),
                     Begin(2, "COM2", T0), Tick(2, T0 + 3 * Second, std::nullopt, TGapCause::NoAnswer),
                     AlarmChange(2, {TAlarmKind::NoReading, true, T0 + 3 * Second, std::nullopt, std::nullopt}),
                     Tick(2, T0 + 9 * Second, std::nullopt, TGapCause::NoAnswer)},
                    runs, touched);
    }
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
    EXPECT_TRUE(store.Alarms("COM1", T0 + 3 * Second, T0 + 60 * Second).empty()) << "over before the span";
    EXPECT_EQ(store.Alarms("COM2", T0 + 5 * Second, T0 + 6 * Second).size(), 1u) << "on all through the span";
}

// A store of the program before alarms is read as it is, and gains the
// alarms when first written, with its readings kept.
// Stores of earlier versions are read as they are, and gain what they lack
// when first written: every reading kept.
TEST_F(TStoreTest, AStoreOfAnEarlierVersionIsUpgradedInPlace)
{
    struct TOlder {
        std::int64_t Version;
        const char* Undo;  // what makes today's store one of that version
    };
    const char* const beforeCalibration =
        "DROP TABLE calibrations; ALTER TABLE ticks DROP COLUMN raw; PRAGMA user_version = 2;";
    for (const TOlder& older : {TOlder{1, "DROP TABLE alarms; PRAGMA user_version = 1;"}, TOlder{2, ""}}) {
        SCOPED_TRACE(older.Version);
        QFile::remove(QString::fromStdString(Path()));
        {
            TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
            TReadingStore::TRunIds runs;
            std::vector<std::int64_t> touched;
            store.Write({Begin(1, "COM1", T0), Tick(1, T0 + Second, 2500)}, runs, touched);
            store.Db().Exec(beforeCalibration);
            store.Db().Exec(older.Undo);
        }
        {
            TReadingStore store(Path(), TReadingStore::TAccess::Read, T0);
            EXPECT_TRUE(store.Alarms("", 0, INT64_MAX).empty());
            EXPECT_TRUE(store.Calibration({"COM1"}).empty());
            std::vector<TTick> read;
            store.ForEachTick("COM1", 0, INT64_MAX, [&](const TReadingStore::TStoredTick& stored) {
                read.push_back(stored.Tick);
            });
            ASSERT_EQ(read.size(), 1u);
            EXPECT_EQ(read[0].Hundredths, 2500);
            EXPECT_FALSE(read[0].Raw);
        }
        {
            TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
            EXPECT_EQ(store.Opened(), TReadingStore::TOpened::Existing);
            EXPECT_EQ(store.Db().IntOf("PRAGMA user_version"), TReadingStore::SchemaVersion);
            TReadingStore::TRunIds runs;
            std::vector<std::int64_t> touched;
            TTick corrected{T0 + 12 * Second, 2550, TGapCause::None, 2500};
            store.Write({Begin(2, "COM1", T0 + 10 * Second),
                         AlarmChange(2, {TAlarmKind::Low, true, T0 + 11 * Second, 500, 1000}),
                         TReadingStore::TItem{TReadingStore::TItem::Tick, 2, {}, 0, corrected, {}}},
                        runs, touched);
            EXPECT_EQ(store.Alarms("COM1", 0, INT64_MAX).size(), 1u);
            TCalibrationPoint point;
            point.Made = T0;
            point.Mean = 2500;
            point.Count = 30;
            point.Reference = 2550;
            EXPECT_EQ(store.AddCalibration({"COM1"}, point).Refusal, TCalibrationRefusal::None);
        }
        const auto ticks = StoredTicks();
        ASSERT_EQ(ticks.size(), 2u);
        EXPECT_EQ(ticks[0].Tick.Hundredths, 2500);
        EXPECT_FALSE(ticks[0].Tick.Raw);
        EXPECT_EQ(ticks[1].Tick.Hundredths, 2550);
        EXPECT_EQ(ticks[1].Tick.Raw, 2500);
    }
}

// Each converter has its own points; a near point replaces, a clear retires
// them all, and a refused point changes nothing. Retired points keep their
// rows, with when they went.
TEST_F(TStoreTest, CalibrationPointsAreKeptPerConverterReplacedAndCleared)
{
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
    TConverterKey otherChannel = usb;
    otherChannel.Channel = 1;
    TReadingStore store(Path(), TReadingStore::TAccess::Write, T0);
    EXPECT_EQ(store.AddCalibration(usb, point(T0, 30.5, 0, "ice bath")).Refusal, TCalibrationRefusal::None);
    const TCalibrationPlan second = store.AddCalibration(usb, point(T0 + 1, 4000, 4200, "glass thermometer 4711"));
    ASSERT_EQ(second.Refusal, TCalibrationRefusal::None);
    EXPECT_GT(second.Active.back().Id, 0);
    EXPECT_EQ(store.AddCalibration({"COM1"}, point(T0 + 2, 2000, 2100, "")).Refusal, TCalibrationRefusal::None);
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
    EXPECT_EQ(points[0].Reference, 4200);
    EXPECT_EQ(points[1].Reference, 100);
    EXPECT_EQ(TCorrection(points).Apply(120), 100);

    EXPECT_EQ(store.ClearCalibration(usb, T0 + 5), 2);
    EXPECT_TRUE(store.Calibration(usb).empty());
    EXPECT_EQ(store.Calibration({"COM1"}).size(), 1u);
    EXPECT_EQ(store.Db().IntOf("SELECT count(*) FROM calibrations WHERE retired IS NOT NULL"), 3);
    EXPECT_EQ(store.Db().IntOf("SELECT retired FROM calibrations WHERE note = 'ice bath'"), T0 + 4);
}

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
    EXPECT_EQ(store.Db().IntOf("PRAGMA synchronous"), 1) << "NORMAL: checkpoints flush";
}

}  // namespace
