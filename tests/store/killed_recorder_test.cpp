// A recording program killed outright (SIGKILL; TerminateProcess on
// Windows) loses at most its last ten seconds, leaves a sound store, and
// holds its port no more.
#include "store/port_hold.h"
#include "store/reading_store.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(KilledRecorder, EveryReadingOlderThanTenSecondsIsInTheStore)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("readings.sqlite"));
    QProcess child;
    child.setProgram(QStringLiteral(RECORDING_CHILD));
    child.setArguments({path});
    child.start();
    ASSERT_TRUE(child.waitForStarted(10000));
    std::vector<std::int64_t> handed;
    QElapsedTimer running;
    running.start();
    // Long enough for a few commits, and to stop between two of them.
    while (running.elapsed() < 13'700) {
        child.waitForReadyRead(200);
        while (child.canReadLine())
            handed.push_back(child.readLine().trimmed().toLongLong());
    }
    EXPECT_EQ(PortHeld(path.toStdString(), "COM1"), true) << "the recording holds its port";
    const std::int64_t killedAt = QDateTime::currentMSecsSinceEpoch();
    child.kill();
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(PortHeld(path.toStdString(), "COM1"), false) << "a killed program holds nothing";
    ASSERT_GT(handed.size(), 50u);

    TReadingStore store(path.toStdString(), TReadingStore::TAccess::Read, killedAt);
    EXPECT_EQ(store.Db().TextOf("PRAGMA integrity_check"), "ok");
    std::set<std::int64_t> stored;
    store.ForEachTick({}, 0, INT64_MAX, [&](const TReadingStore::TStoredTick& t) { stored.insert(t.Tick.Time); });
    std::size_t older = 0;
    for (const std::int64_t time : handed) {
        if (time >= killedAt - 10'000)
            continue;
        ++older;
        EXPECT_TRUE(stored.count(time)) << "a reading " << killedAt - time << " ms old was lost";
    }
    EXPECT_GT(older, 20u);
    EXPECT_LE(stored.size(), handed.size());

    // The next program to record makes the killed run's summaries.
    TReadingStore next(path.toStdString(), TReadingStore::TAccess::Write, killedAt);
    next.RepairSummaries(0);
    std::uint32_t summarised = 0;
    for (const THistoryBucket& minute : next.Buckets({}, TStoreLevel::Minutes, 0, INT64_MAX))
        summarised += minute.Readings;
    EXPECT_EQ(summarised, stored.size());
}

}  // namespace
