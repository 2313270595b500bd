/*
 * Keeps readings, runs, alarms and calibration points in one SQLite file and reads them back as
 * single ticks or as minute and hour buckets. Opening creates, checks or upgrades the file for a
 * writer and moves a damaged one aside; a reader leaves the schema alone and does without what an
 * older file lacks. Write stores a batch and reports the minutes it touched, Summarise rebuilds
 * those minutes from ticks and their hours from minutes, and AgeOut drops old ticks while the
 * summaries stay. RepairSummaries catches up on runs not yet marked as summarised. The methods
 * share one connection, and times are milliseconds since the epoch.
 */
#include "reading_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>

namespace {

// Small pages: each commit writes the last page of the ticks, so the page
// is what the disk sees every few seconds.
constexpr const char* Setup = "PRAGMA page_size = 1024; PRAGMA journal_mode = WAL;";

// A tick's time is the primary key for every port together, so two ticks can't share a
// millisecond, and a span of time is read in key order without another index. c is in hundredths
// of a degree, and NULL marks a gap whose reason is in cause. m is t / 60000 and h is m / 60; n
// counts readings and gaps counts the ticks without one. A run keeps summarised = 0 until its
// minutes and hours are made, which is what RepairSummaries looks for.
constexpr const char* Tables = R"(
CREATE TABLE ports(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE runs(id INTEGER PRIMARY KEY, port INTEGER NOT NULL, started INTEGER NOT NULL, ended INTEGER,
                  summarised INTEGER NOT NULL DEFAULT 0);
CREATE TABLE ticks(t INTEGER PRIMARY KEY, run INTEGER NOT NULL, c INTEGER, cause INTEGER NOT NULL);
CREATE TABLE minutes(m INTEGER NOT NULL, port INTEGER NOT NULL, n INTEGER NOT NULL, gaps INTEGER NOT NULL,
                     lo INTEGER, hi INTEGER, sum INTEGER NOT NULL, last_t INTEGER, last_c INTEGER,
                     PRIMARY KEY(m, port)) WITHOUT ROWID;
CREATE TABLE hours(h INTEGER NOT NULL, port INTEGER NOT NULL, n INTEGER NOT NULL, gaps INTEGER NOT NULL,
                   lo INTEGER, hi INTEGER, sum INTEGER NOT NULL, last_t INTEGER, last_c INTEGER,
                   PRIMARY KEY(h, port)) WITHOUT ROWID;
)";

// Version 2 added the alarms: an alarm's start, and its end once it came.
constexpr const char* AlarmsTable = R"(
CREATE TABLE alarms(run INTEGER NOT NULL, kind INTEGER NOT NULL, started INTEGER NOT NULL, c INTEGER, lim INTEGER,
                    ended INTEGER, end_c INTEGER, PRIMARY KEY(run, kind, started)) WITHOUT ROWID;
PRAGMA user_version = 2;
)";

// Version 3 added calibration: each tick's reading before its correction
// (raw, NULL when no calibration was in force), and the calibration points
// of each converter, by its port, bus address and channel. A point replaced
// or cleared keeps its row with the time it was retired, so that what was in
// force at any time can still be told.
constexpr const char* CalibrationTables = R"(
ALTER TABLE ticks ADD COLUMN raw INTEGER;
CREATE TABLE calibrations(id INTEGER PRIMARY KEY, port TEXT NOT NULL, address INTEGER NOT NULL,
                          channel INTEGER NOT NULL, made INTEGER NOT NULL, mean REAL NOT NULL,
                          spread INTEGER NOT NULL, n INTEGER NOT NULL, reference INTEGER NOT NULL,
                          note TEXT NOT NULL, retired INTEGER);
CREATE INDEX calibrations_converter ON calibrations(port, address, channel, retired);
PRAGMA user_version = 3;
)";

// The runs of a port, or every run for an empty name (always parameter 3).
constexpr const char* RunsOfPort =
    "(?3 = '' OR run IN (SELECT runs.id FROM runs JOIN ports ON ports.id = runs.port WHERE ports.name = ?3))";
// The same choice for rows that hold the port's id themselves. A name not in ports makes the
// subquery NULL, so no row matches.
constexpr const char* PortIs = "(?3 = '' OR port = (SELECT id FROM ports WHERE name = ?3))";

// Paths are held as UTF-8, whatever the system's own 8-bit encoding is, so Qt has to be told so
// when it takes one over.
QString Name(const std::string& path)
{
    return QString::fromUtf8(path.c_str());
}

}  // namespace

// Only a writer makes the folder and only a writer replaces a damaged file; a reader gets the
// error instead. After a move the store starts empty, and the second Open is not guarded, so its
// failure goes to the caller.
TReadingStore::TReadingStore(const std::string& path, TAccess access, std::int64_t now) : FilePath(path)
{
    if (access == TAccess::Write)
        QDir().mkpath(QFileInfo(Name(path)).absolutePath());
    try {
        Open(access);
    } catch (const TSqliteError& error) {
        // Errors that don't mean damage, such as a locked file, must not cost the user a good
        // store, so they are passed on.
        if (!error.IsCorrupt() || access == TAccess::Read)
            throw;
        // The connection has to be closed first: Windows won't rename a file that is open, and
        // SQLite would go on using the old one.
        Connection.reset();
        MoveAside(now);
        Open(access);
        // Set after Open, which has just set Created for the new file; the other order would hide
        // from the caller that older readings were put aside.
        How = TOpened::MovedAside;
    }
}

// Sorts the file by its user_version: 0 is a new file or a foreign database, above SchemaVersion
// is a later format, and anything between is a store to check and upgrade (writer) or to read as
// it is (reader).
void TReadingStore::Open(TAccess access)
{
    Connection = std::make_unique<TSqliteDb>(
        FilePath, access == TAccess::Read ? TSqliteDb::TMode::ReadOnly : TSqliteDb::TMode::ReadWriteCreate);
    // Another program writing waits for less than a reading.
    Connection->Exec("PRAGMA busy_timeout = 400");
    // A file that is no database fails here, at its first read.
    std::int64_t version = Connection->IntOf("PRAGMA user_version").value_or(0);
    if (version == 0) {
        // An empty schema tells a new file from somebody else's database, which also has version 0
        // but must not be given these tables.
        if (Connection->IntOf("SELECT count(*) FROM sqlite_schema").value_or(0) == 0) {
            if (access == TAccess::Read)
                throw TSqliteError(26 /* SQLITE_NOTADB */, "the store holds no readings yet");
            // False means another program made the tables first. How is then not Created, and the
            // version read again below takes this store down the path of an existing one.
            if (Create())
                How = TOpened::Created;
        }
        // Another writer may have made it since the version was read.
        if (How != TOpened::Created)
            version = Connection->IntOf("PRAGMA user_version").value_or(0);
    }
    // Returns before the check, the upgrade and the remaining settings, so a later format is left
    // as it was found. The connection stays open, and How tells the caller.
    if (version > SchemaVersion) {
        How = TOpened::Newer;
        return;
    }
    if (How != TOpened::Created) {
        if (version < 1)
            throw TSqliteError(26 /* SQLITE_NOTADB */, "the file is an SQLite database, but not a store of readings");
        if (access == TAccess::Write) {
            // Checked before the upgrade, so that a damaged file is put aside as it was and not
            // altered first.
            Check();
            if (version < SchemaVersion) {
                // SQLite rolls back table changes and user_version like any other write, so an
                // upgrade cut short leaves the old version, and the next writer starts it again.
                TSqliteTransaction transaction(*Connection);
                // The steps run in order from the version found: version 1 gets the alarms and
                // then calibration, version 2 only calibration. Running the first step on version
                // 2 would fail, as the alarms table is already there.
                if (version < 2)
                    Connection->Exec(AlarmsTable);
                Connection->Exec(CalibrationTables);
                transaction.Commit();
            }
        } else {
            // A reader can't upgrade the file, so these tell Alarms, Calibration and ForEachTick
            // which tables and columns they may name. SQLite refuses a statement that names a
            // missing one, even if it would give no rows.
            HasAlarms = version >= 2;
            HasCalibration = version >= 3;
        }
    }
    // Commits reach the log without waiting for the disk; checkpoints flush.
    Connection->Exec("PRAGMA synchronous = NORMAL");
    if (access == TAccess::Write) {
        // The log and its index stay when the last writer closes, so that a
        // reader who may read the store but not write its folder (a member
        // of a service's group) can still open it. A size limit on the log
        // has it emptied then, so that the store file alone holds every page.
        int persist = 1;
        sqlite3_file_control(Connection->Handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        Connection->Exec("PRAGMA journal_size_limit = 4194304");
    }
}

// The new file is made whole on the disk at once, not at the first
// checkpoint. Two programs starting on a new store at the same moment both
// come here: the one that takes the write lock first makes it, and the other
// finds it made and returns false.
bool TReadingStore::Create()
{
    // Has to come before the transaction: the page size can only be chosen while the file is empty
    // and not yet in WAL mode, and the journal mode can't be changed to WAL inside a transaction.
    Connection->Exec(Setup);
    TSqliteTransaction transaction(*Connection);
    if (Connection->IntOf("SELECT count(*) FROM sqlite_schema").value_or(0) != 0)
        return false;
    // Tables sets no version; the two scripts after it raise it to 2 and then 3, so a new store
    // and an upgraded one end up with the same schema.
    Connection->Exec(Tables);
    Connection->Exec(AlarmsTable);
    Connection->Exec(CalibrationTables);
    transaction.Commit();
    Checkpoint();
    return true;
}

// quick_check gives "ok" or a description of what it found. It reads through the whole file, so
// opening for writing takes longer as the store grows; it skips the slower comparison of indexes
// with their tables. The error carries the code for a corrupt file, so that the constructor treats
// it like damage SQLite itself reports.
void TReadingStore::Check()
{
    const std::string verdict = Connection->TextOf("PRAGMA quick_check");
    if (verdict != "ok")
        throw TSqliteError(11 /* SQLITE_CORRUPT */, "the store is damaged: " + verdict);
}

// Never deleted: the readings in it may still be recovered by hand.
void TReadingStore::MoveAside(std::int64_t now)
{
    // In UTC and without colons, which Windows doesn't allow in file names.
    const QString stamp =
        QDateTime::fromMSecsSinceEpoch(now, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd'T'HHmmss'Z'"));
    const QString path = Name(FilePath);
    QString aside = path + QStringLiteral(".damaged-") + stamp;
    // A second file put aside within the same second gets "-2", the next "-3", so an earlier one
    // is not overwritten.
    for (int n = 2; QFile::exists(aside); ++n)
        aside = path + QStringLiteral(".damaged-") + stamp + QStringLiteral("-%1").arg(n);
    if (!QFile::rename(path, aside))
        throw TSqliteError(10 /* SQLITE_IOERR */, "the damaged store could not be moved aside to " +
                                                      aside.toStdString());
    // SQLite finds the log and its index by the store's name. The log may hold commits not yet in
    // the main file, so it goes along under the matching name; left behind, it would lie beside
    // the new store.
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString part = path + QLatin1String(suffix);
        if (QFile::exists(part))
            QFile::rename(part, aside + QLatin1String(suffix));
    }
    AsideName = aside.toUtf8().toStdString();
}

// Gives the id of a port, adding it on first use. The UNIQUE name makes the insert do nothing for
// a known port, so the lookup after it finds a row either way. The id can't come from the last
// insert, since an ignored insert leaves that value unchanged.
std::int64_t TReadingStore::PortId(const std::string& port)
{
    TSqliteStatement add(*Connection, "INSERT OR IGNORE INTO ports(name) VALUES(?1)");
    add.Bind(1, port).Run();
    TSqliteStatement find(*Connection, "SELECT id FROM ports WHERE name = ?1");
    find.Bind(1, port);
    find.Step();
    const std::int64_t id = find.Int(0);
    find.Reset();
    return id;
}

// Stores a batch whole or not at all. New run ids and touched minutes are gathered in local
// variables and handed over only after the commit, so if anything throws before that, runs and
// touched still match what is on the disk.
void TReadingStore::Write(const std::vector<TItem>& items, TRunIds& runs, std::vector<std::int64_t>& touched)
{
    TRunIds begun;
    std::vector<std::int64_t> minutes;
    TSqliteTransaction transaction(*Connection);
    TSqliteStatement beginRun(*Connection, "INSERT INTO runs(port, started) VALUES(?1, ?2)");
    TSqliteStatement endRun(*Connection, "UPDATE runs SET ended = ?2 WHERE id = ?1");
    TSqliteStatement addTick(*Connection, "INSERT INTO ticks(t, run, c, cause, raw) VALUES(?1, ?2, ?3, ?4, ?5)");
    TSqliteStatement startAlarm(*Connection,
                                "INSERT OR IGNORE INTO alarms(run, kind, started, c, lim) VALUES(?1, ?2, ?3, ?4, ?5)");
    TSqliteStatement endAlarm(*Connection, "UPDATE alarms SET ended = ?3, end_c = ?4 "
                                           "WHERE run = ?1 AND kind = ?2 AND ended IS NULL");
    const auto bindOptional = [](TSqliteStatement& statement, int index, const std::optional<std::int32_t>& value) {
        if (value)
            statement.Bind(index, *value);
        else
            statement.BindNull(index);
    };
    // Turns the caller's run number into the store's id. Runs begun in this batch are looked up
    // first, as they are not in runs until the commit; a number found in neither place throws.
    const auto storeRun = [&](std::int64_t run) {
        const auto found = begun.find(run);
        if (found != begun.end())
            return found->second;
        return runs.at(run);
    };
    for (const TItem& item : items) {
        switch (item.Kind) {
        case TItem::Begin:
            beginRun.Bind(1, PortId(item.Port)).Bind(2, item.Time).Run();
            begun[item.Run] = Connection->LastInsertId();
            break;
        case TItem::End:
            endRun.Bind(1, storeRun(item.Run)).Bind(2, item.Time).Run();
            break;
        case TItem::Tick: {
            addTick.Bind(2, storeRun(item.Run)).Bind(4, static_cast<std::int64_t>(item.Reading.Cause));
            bindOptional(addTick, 3, item.Reading.Hundredths);
            // A gap keeps no raw value, even if the item carries one, so raw is only ever set
            // beside a reading.
            bindOptional(addTick, 5, item.Reading.Hundredths ? item.Reading.Raw : std::nullopt);
            // If the millisecond is taken, by any port, the tick moves on to the next free one: a
            // second tick at 5000 is stored at 5001. Only the time is bound again, as SQLite keeps
            // a statement's other values from one run to the next.
            for (std::int64_t time = item.Reading.Time;; ++time) {
                try {
                    addTick.Bind(1, time).Run();
                    // The minute comes from the time stored, not the time asked for: a tick moved
                    // from 59999 to 60000 belongs to minute 1, and minute 0 would be the wrong one
                    // to rebuild.
                    minutes.push_back(time / MinuteMs);
                    break;
                } catch (const TSqliteError& error) {
                    if (!error.IsKeyClash())
                        throw;
                }
            }
            break;
        }
        case TItem::AlarmChange: {
            const TAlarmEvent& alarm = item.Alarm;
            // Both statements take run, kind, time and reading as parameters 1 to 4, so one set of
            // binds serves them; only a start has a limit. A start stored twice keeps the first
            // row, and an end closes only an alarm that has none yet.
            TSqliteStatement& statement = alarm.Started ? startAlarm : endAlarm;
            statement.Bind(1, storeRun(item.Run)).Bind(2, static_cast<std::int64_t>(alarm.Kind)).Bind(3, alarm.Time);
            bindOptional(statement, 4, alarm.Hundredths);
            if (alarm.Started)
                bindOptional(statement, 5, alarm.Limit);
            statement.Run();
            break;
        }
        }
    }
    transaction.Commit();
    runs.insert(begun.begin(), begun.end());
    touched.insert(touched.end(), minutes.begin(), minutes.end());
}

// Each summary keeps its last reading too, so that a span read from
// summaries still has a latest reading to show.
void TReadingStore::SummariseSpan(std::int64_t fromMinute, std::int64_t toMinute)
{
    // Rebuilds each row from all ticks of its minute, so doing it twice gives the same result.
    // count(c) skips NULL: ticks of 2250, NULL and 2252 give n 2, gaps 1, lo 2250, hi 2252 and sum
    // 4502. With gaps alone, lo, hi and last_t are NULL and sum is 0. Both callers hold a
    // transaction around this, which keeps minutes and hours in step.
    TSqliteStatement minutes(*Connection, R"(
        INSERT OR REPLACE INTO minutes(m, port, n, gaps, lo, hi, sum, last_t)
        SELECT t / 60000, runs.port, count(c), count(*) - count(c), min(c), max(c), coalesce(sum(c), 0),
               max(CASE WHEN c IS NOT NULL THEN t END)
        FROM ticks JOIN runs ON runs.id = ticks.run
        WHERE t >= ?1 * 60000 AND t < (?2 + 1) * 60000 GROUP BY 1, 2)");
    minutes.Bind(1, fromMinute).Bind(2, toMinute).Run();
    // The replaced row has lost its last_c, so it is filled in here. last_t is a key of ticks and
    // finds exactly that reading.
    TSqliteStatement minuteLast(*Connection, R"(
        UPDATE minutes SET last_c = (SELECT c FROM ticks WHERE t = minutes.last_t)
        WHERE m >= ?1 AND m <= ?2)");
    minuteLast.Bind(1, fromMinute).Bind(2, toMinute).Run();
    // An hour is made from all its minutes, not just the changed ones: minutes 65 to 130 rebuild
    // hours 1 and 2 from minutes 60 to 179. Reading minutes and not ticks lets an hour keep what
    // its aged-out ticks had added.
    TSqliteStatement hours(*Connection, R"(
        INSERT OR REPLACE INTO hours(h, port, n, gaps, lo, hi, sum, last_t)
        SELECT m / 60, port, sum(n), sum(gaps), min(lo), max(hi), sum(sum), max(last_t) FROM minutes
        WHERE m >= ?1 / 60 * 60 AND m < (?2 / 60 + 1) * 60 GROUP BY 1, 2)");
    hours.Bind(1, fromMinute).Bind(2, toMinute).Run();
    TSqliteStatement hourLast(*Connection, R"(
        UPDATE hours SET last_c = (SELECT last_c FROM minutes WHERE m = hours.last_t / 60000 AND port = hours.port)
        WHERE h >= ?1 / 60 AND h <= ?2 / 60)");
    hourLast.Bind(1, fromMinute).Bind(2, toMinute).Run();
}

// Takes minutes in any order and with repeats: 7, 5, 6, 5, 9 become the spans 5 to 7 and 9 to 9.
// The runs are marked in the same transaction, so the mark can't be stored without these
// summaries.
void TReadingStore::Summarise(const std::vector<std::int64_t>& minutes, const std::vector<std::int64_t>& finishedRuns)
{
    std::vector<std::int64_t> sorted(minutes);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    TSqliteTransaction transaction(*Connection);
    // Minutes next to each other are made in one pass.
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t last = i;
        while (last + 1 < sorted.size() && sorted[last + 1] == sorted[last] + 1)
            ++last;
        SummariseSpan(sorted[i], sorted[last]);
        i = last + 1;
    }
    TSqliteStatement finish(*Connection, "UPDATE runs SET summarised = 1 WHERE id = ?1");
    for (const std::int64_t run : finishedRuns)
        finish.Bind(1, run).Run();
    transaction.Commit();
}

// Rebuilds the summaries of runs not yet marked, from the run's start or the cutoff, whichever is
// later, to its last tick. Each run has its own transaction, so if this stops halfway the finished
// ones stay marked and the rest are found next time.
void TReadingStore::RepairSummaries(std::int64_t cutoff)
{
    struct TRun {
        std::int64_t Id;
        std::int64_t Started;
    };
    // The list is read to its end first, because the loop below changes the very column this query
    // selects by.
    std::vector<TRun> unfinished;
    {
        TSqliteStatement find(*Connection, "SELECT id, started FROM runs WHERE summarised = 0");
        while (find.Step())
            unfinished.push_back({find.Int(0), find.Int(1)});
    }
    TSqliteStatement lastTick(*Connection, "SELECT max(t) FROM ticks WHERE t >= ?2 AND run = ?1");
    TSqliteStatement finish(*Connection, "UPDATE runs SET summarised = 1 WHERE id = ?1");
    for (const TRun& run : unfinished) {
        const std::int64_t from = std::max(run.Started, cutoff);
        lastTick.Bind(1, run.Id).Bind(2, from);
        lastTick.Step();
        // max(t) gives one row even when no tick matches, with NULL in it. Such a run has nothing
        // to summarise and is only marked, or it would be looked at every time.
        const std::optional<std::int64_t> last =
            lastTick.IsNull(0) ? std::nullopt : std::optional<std::int64_t>(lastTick.Int(0));
        lastTick.Reset();
        TSqliteTransaction transaction(*Connection);
        if (last)
            SummariseSpan(from / MinuteMs, *last / MinuteMs);
        finish.Bind(1, run.Id).Run();
        transaction.Commit();
    }
}

// Deletes ticks before the cutoff, at most an hour's worth per transaction, so that other writers
// get a turn in between. Each pass starts from the oldest tick left, so long stretches without
// ticks cost no passes. A tick exactly at the cutoff stays. In an empty table the inner min is
// NULL, the comparison matches nothing, and the loop ends.
std::int64_t TReadingStore::AgeOut(std::int64_t cutoff)
{
    TSqliteStatement remove(*Connection,
                            "DELETE FROM ticks WHERE t < min(?1, (SELECT min(t) FROM ticks) + 3600000)");
    std::int64_t removed = 0;
    for (;;) {
        TSqliteTransaction transaction(*Connection);
        remove.Bind(1, cutoff).Run();
        const std::int64_t changes = Connection->Changes();
        transaction.Commit();
        if (changes == 0)
            return removed;
        removed += changes;
    }
}

// PASSIVE moves into the store file what it can without waiting for readers or writers; the rest
// stays in the log for a later checkpoint.
void TReadingStore::Checkpoint()
{
    Connection->Exec("PRAGMA wal_checkpoint(PASSIVE)");
}

// Visits the ticks in order of time, both ends included. SQLite takes a negative limit as no
// limit.
void TReadingStore::ForEachTick(const std::string& port, std::int64_t from, std::int64_t to,
                                const std::function<void(const TStoredTick&)>& visit, std::int64_t limit)
{
    // A store without the raw column gives NULL in its place, so the columns keep their numbers
    // and the loop below needs no second form.
    const std::string columns = HasCalibration ? "t, run, c, cause, raw" : "t, run, c, cause, NULL";
    TSqliteStatement query(*Connection, ("SELECT " + columns + " FROM ticks WHERE t >= ?1 AND t <= ?2 AND " +
                                         RunsOfPort + " ORDER BY t LIMIT ?4")
                                            .c_str());
    query.Bind(1, from).Bind(2, to).Bind(3, port).Bind(4, limit);
    while (query.Step()) {
        TStoredTick stored{query.Int(1), {query.Int(0), std::nullopt, static_cast<TGapCause>(query.Int(3)), std::nullopt}};
        if (!query.IsNull(2)) {
            stored.Tick.Hundredths = static_cast<std::int32_t>(query.Int(2));
            if (!query.IsNull(4))
                stored.Tick.Raw = static_cast<std::int32_t>(query.Int(4));
        }
        visit(stored);
    }
}

// Returns buckets in order of time. Minutes or hours with no ticks have no row and so no bucket; a
// caller that draws them has to allow for the holes.
std::vector<THistoryBucket> TReadingStore::Buckets(const std::string& port, TStoreLevel level, std::int64_t from,
                                                   std::int64_t to)
{
    std::vector<THistoryBucket> buckets;
    if (level == TStoreLevel::Ticks) {
        // At this level each tick is a bucket of its own, a reading or a gap, and only here is Run
        // filled in.
        ForEachTick(port, from, to, [&](const TStoredTick& stored) {
            THistoryBucket bucket;
            bucket.Time = stored.Tick.Time;
            bucket.Run = stored.Run;
            if (stored.Tick.Hundredths) {
                bucket.Readings = 1;
                bucket.Lowest = bucket.Highest = bucket.Last = *stored.Tick.Hundredths;
                bucket.Sum = *stored.Tick.Hundredths;
                bucket.LastTime = stored.Tick.Time;
            } else {
                bucket.Gaps = 1;
            }
            buckets.push_back(bucket);
        });
        return buckets;
    }
    const std::int64_t length = LengthOf(level);
    const std::string table = level == TStoreLevel::Minutes ? "minutes" : "hours";
    const std::string key = level == TStoreLevel::Minutes ? "m" : "h";
    // One port's rows as they are (a third of the time for a month of
    // minutes); every port's summed, the last reading that of the row with
    // the latest.
    const std::string sql =
        !port.empty()
            ? "SELECT " + key + ", n, gaps, lo, hi, sum, last_t, last_c FROM " + table + " WHERE " + key +
                  " >= ?1 AND " + key + " <= ?2 AND port = (SELECT id FROM ports WHERE name = ?3) ORDER BY 1"
            : "SELECT g.k, g.n, g.gaps, g.lo, g.hi, g.total, g.lt, (SELECT last_c FROM " + table + " WHERE " + key +
                  " = g.k AND last_t = g.lt) FROM (SELECT " + key +
                  " AS k, sum(n) AS n, sum(gaps) AS gaps, min(lo) AS lo, max(hi) AS hi, sum(sum) AS total, "
                  "max(last_t) AS lt FROM " + table + " WHERE " + key + " >= ?1 AND " + key + " <= ?2 AND " + PortIs +
                  " GROUP BY 1) AS g ORDER BY 1";
    // Both queries use the same three parameters; in the one for every port, ?3 is empty and
    // PortIs lets all rows through. The start is rounded up and the end down: with minutes, 90000
    // to 200000 gives minutes 2 and 3, though minute 3 runs on past the end.
    TSqliteStatement query(*Connection, sql.c_str());
    // Buckets that start in the span.
    query.Bind(1, (from + length - 1) / length).Bind(2, to / length).Bind(3, port);
    while (query.Step()) {
        THistoryBucket bucket;
        bucket.Time = query.Int(0) * length;
        bucket.Length = length;
        bucket.Readings = static_cast<std::uint32_t>(query.Int(1));
        bucket.Gaps = static_cast<std::uint32_t>(query.Int(2));
        // In a bucket of gaps alone these columns are NULL, so the lowest, highest and last values
        // mean something only when Readings is not 0.
        bucket.Lowest = static_cast<std::int32_t>(query.Int(3));
        bucket.Highest = static_cast<std::int32_t>(query.Int(4));
        bucket.Sum = query.Int(5);
        bucket.LastTime = query.Int(6);
        bucket.Last = static_cast<std::int32_t>(query.Int(7));
        buckets.push_back(bucket);
    }
    return buckets;
}

// An alarm a killed program left without its end ends with its run, or at
// the run's last tick.
std::vector<TAlarmSpan> TReadingStore::Alarms(const std::string& port, std::int64_t from, std::int64_t to)
{
    std::vector<TAlarmSpan> spans;
    if (!HasAlarms)
        return spans;
    // Finds alarms that overlap the span, not only those that start in it. One with no end, in a
    // run with neither an end nor a tick, counts as ending when it started. An alarm from 100 in
    // an open run whose last tick is at 900 is given as 100 to 900, and a span from 950 on leaves
    // it out.
    TSqliteStatement query(*Connection, (std::string(R"(
        SELECT kind, started, ended, end_of_run, lim FROM (
            SELECT alarms.kind, alarms.started, alarms.ended, alarms.lim, runs.port,
                   coalesce(runs.ended, (SELECT max(t) FROM ticks WHERE ticks.run = alarms.run), alarms.started)
                       AS end_of_run
            FROM alarms JOIN runs ON runs.id = alarms.run)
        WHERE started <= ?2 AND coalesce(ended, end_of_run) >= ?1 AND )") +
                                         PortIs + " ORDER BY started")
                                            .c_str());
    query.Bind(1, from).Bind(2, to).Bind(3, port);
    while (query.Step()) {
        TAlarmSpan span;
        span.Kind = static_cast<TAlarmKind>(query.Int(0));
        span.Started = query.Int(1);
        span.Ended = query.IsNull(2) ? query.Int(3) : query.Int(2);
        if (!query.IsNull(4))
            span.Limit = static_cast<std::int32_t>(query.Int(4));
        spans.push_back(span);
    }
    return spans;
}

// Minutes usually reach further back, since AgeOut removes only ticks, but ticks not yet
// summarised may be all there is, so both are asked. A minute counts from its start: a first tick
// at 312000 gives 300000.
std::optional<std::int64_t> TReadingStore::Oldest(const std::string& port)
{
    std::optional<std::int64_t> oldest;
    {
        TSqliteStatement minutes(*Connection,
                                 (std::string("SELECT min(m) * 60000 FROM minutes WHERE ") + PortIs)
                                     .c_str());
        minutes.Bind(3, port);
        if (minutes.Step() && !minutes.IsNull(0))
            oldest = minutes.Int(0);
        minutes.Reset();
    }
    TSqliteStatement ticks(*Connection,
                           (std::string("SELECT min(t) FROM ticks WHERE ") + RunsOfPort).c_str());
    ticks.Bind(3, port);
    if (ticks.Step() && !ticks.IsNull(0))
        oldest = oldest ? std::min(*oldest, ticks.Int(0)) : ticks.Int(0);
    ticks.Reset();
    return oldest;
}

// An open run is one with no end stored, whether it is still going on or was cut off. Nothing is
// returned if the port has no such run or the run has no ticks.
std::optional<std::int64_t> TReadingStore::LastTickOfOpenRun(const std::string& port)
{
    TSqliteStatement query(*Connection, R"(
        SELECT max(t) FROM ticks WHERE run IN (
            SELECT runs.id FROM runs JOIN ports ON ports.id = runs.port WHERE ports.name = ?1 AND runs.ended IS NULL))");
    query.Bind(1, port);
    std::optional<std::int64_t> last;
    if (query.Step() && !query.IsNull(0))
        last = query.Int(0);
    query.Reset();
    return last;
}

// Counts the pages of the database, including those freed by AgeOut and waiting to be used again,
// but not the log file beside it.
std::int64_t TReadingStore::FileBytes()
{
    return Connection->IntOf("PRAGMA page_count").value_or(0) * Connection->IntOf("PRAGMA page_size").value_or(0);
}

// Gives only the points in force, oldest first, with the id settling equal times. AddCalibration
// plans from this same list.
std::vector<TCalibrationPoint> TReadingStore::Calibration(const TConverterKey& converter)
{
    std::vector<TCalibrationPoint> points;
    if (!HasCalibration)
        return points;
    TSqliteStatement query(*Connection, "SELECT id, made, mean, spread, n, reference, note FROM calibrations "
                                        "WHERE port = ?1 AND address = ?2 AND channel = ?3 AND retired IS NULL "
                                        "ORDER BY made, id");
    query.Bind(1, converter.Port).Bind(2, std::int64_t{converter.Address}).Bind(3, std::int64_t{converter.Channel});
    while (query.Step()) {
        TCalibrationPoint point;
        point.Id = query.Int(0);
        point.Made = query.Int(1);
        point.Mean = query.Real(2);
        point.Spread = static_cast<std::int32_t>(query.Int(3));
        point.Count = static_cast<std::int32_t>(query.Int(4));
        point.Reference = static_cast<std::int32_t>(query.Int(5));
        point.Note = query.Text(6);
        points.push_back(point);
    }
    return points;
}

// Read and written in one transaction, so that two programs calibrating at
// once each plan from what the other left.
TCalibrationPlan TReadingStore::AddCalibration(const TConverterKey& converter, const TCalibrationPoint& point)
{
    TSqliteTransaction transaction(*Connection);
    TCalibrationPlan plan = PlanPoint(Calibration(converter), point);
    // Nothing has been written yet, so leaving without a commit changes nothing; the plan carries
    // the reason back.
    if (plan.Refusal != TCalibrationRefusal::None)
        return plan;
    TSqliteStatement retire(*Connection, "UPDATE calibrations SET retired = ?2 WHERE id = ?1");
    // The old points retire at the moment the new one was made, so their times meet and no moment
    // is left with neither in force.
    for (const std::int64_t id : plan.Retired)
        retire.Bind(1, id).Bind(2, point.Made).Run();
    TSqliteStatement add(*Connection, "INSERT INTO calibrations(port, address, channel, made, mean, spread, n, "
                                      "reference, note) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    add.Bind(1, converter.Port)
        .Bind(2, std::int64_t{converter.Address})
        .Bind(3, std::int64_t{converter.Channel})
        .Bind(4, point.Made)
        .BindReal(5, point.Mean)
        .Bind(6, std::int64_t{point.Spread})
        .Bind(7, std::int64_t{point.Count})
        .Bind(8, std::int64_t{point.Reference})
        .Bind(9, point.Note)
        .Run();
    // Relies on PlanPoint putting the new point last in Active; the id is known only now that the
    // row exists.
    plan.Active.back().Id = Connection->LastInsertId();
    transaction.Commit();
    return plan;
}

// Retires the converter's points and keeps their rows. Returns how many were in force, 0 if there
// were none; points retired earlier keep their first time.
std::int64_t TReadingStore::ClearCalibration(const TConverterKey& converter, std::int64_t now)
{
    TSqliteStatement clear(*Connection, "UPDATE calibrations SET retired = ?4 WHERE port = ?1 AND address = ?2 "
                                        "AND channel = ?3 AND retired IS NULL");
    clear.Bind(1, converter.Port)
        .Bind(2, std::int64_t{converter.Address})
        .Bind(3, std::int64_t{converter.Channel})
        .Bind(4, now)
        .Run();
    return Connection->Changes();
}
