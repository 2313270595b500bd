/*
 * Keeps runs, ticks, alarms, calibrations and summaries in one SQLite file, all through one
 * connection. Opening settles what the file is: new, older, newer, damaged or no store. Write then
 * stores batches and hands back the minutes they touched, which the caller passes to Summarise;
 * RepairSummaries does the same for runs that never got that far, and AgeOut drops old ticks while
 * their summaries stay. Reads turn a port and a sensor's name into row numbers with Rows, then go
 * through ticks or summaries by those numbers.
 */
#include "reading_store.h"

#include "store_schema.h"
#include "stored_sensor.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Small pages: each commit writes the last page of the ticks, so the page
// is what the disk sees every few seconds.
constexpr const char* Setup = "PRAGMA page_size = 1024; PRAGMA journal_mode = WAL;";

QString Name(const std::string& path)
{
    return QString::fromUtf8(path.c_str());
}

// "sensor IN (3,4)", for the store's own numbers.
std::string SensorIn(const std::vector<std::int64_t>& ids, const char* column = "sensor")
{
    // The numbers go straight into the SQL text, which is possible because they are the store's
    // own integers and never a text from outside. The callers return early on an empty list.
    std::string list;
    for (const std::int64_t id : ids)
        list += (list.empty() ? "" : ",") + std::to_string(id);
    return std::string(column) + " IN (" + list + ")";
}

void BindOptional(TSqliteStatement& statement, int index, const std::optional<std::int32_t>& value)
{
    // None is bound as NULL outright: SQLite keeps a statement's bindings when it is run again, so
    // the value of the row before would otherwise be stored once more.
    if (value)
        statement.Bind(index, *value);
    else
        statement.BindNull(index);
}

// Two sensors' buckets of the same time, as one.
void Merge(THistoryBucket& into, const THistoryBucket& more)
{
    // Without readings a bucket's lowest, highest and last mean nothing. Taking the minimum of an
    // unset 0 and 2150 would show a reading of 0 that nobody made, so the extremes are compared
    // only when both sides have readings.
    if (more.Readings > 0) {
        into.Lowest = into.Readings > 0 ? std::min(into.Lowest, more.Lowest) : more.Lowest;
        into.Highest = into.Readings > 0 ? std::max(into.Highest, more.Highest) : more.Highest;
        if (into.Readings == 0 || more.LastTime > into.LastTime) {
            into.LastTime = more.LastTime;
            into.Last = more.Last;
        }
    }
    // The counts are added last, since the tests above need to know whether the bucket had
    // readings before this one came.
    into.Readings += more.Readings;
    into.Gaps += more.Gaps;
    into.Sum += more.Sum;
}

}  // namespace

// Existed is settled before anything is opened, as SQLite may make the file itself. A damaged
// store is replaced only for a caller with Write access; for Read and Edit the error goes on to
// the caller and the file stays where it is.
TReadingStore::TReadingStore(const std::string& path, TAccess access, std::int64_t now, TPortResolver resolve)
    : FilePath(path), Existed(QFile::exists(Name(path)))
{
    if (access != TAccess::Read)
        QDir().mkpath(QFileInfo(Name(path)).absolutePath());
    try {
        Open(access, now, resolve);
    } catch (const TSqliteError& error) {
        if (!error.IsCorrupt() || access != TAccess::Write)
            throw;
        // The connection has to let go of the file before it is renamed; Windows refuses to rename
        // one that is open.
        Connection.reset();
        MoveAside(now);
        Open(access, now, resolve);
        // Set after the second Open, which notes the new store as Created. An error from that
        // second try is not caught.
        How = TOpened::MovedAside;
    }
}

namespace {

// SQLite takes a file too short for its header for an empty database: a
// file that does not begin as one of its own is none.
bool OtherThanSqlite(const std::string& path)
{
    QFile file(Name(path));
    if (!file.open(QIODevice::ReadOnly))
        return false;  // SQLite says what is wrong with it
    // The signature is 16 bytes, the text and its closing zero byte. A shorter file differs from
    // it and is refused, but an empty one passes, since SQLite makes a database of it.
    const QByteArray head = file.read(16);
    return !head.isEmpty() && head != QByteArray("SQLite format 3", 16);
}

}  // namespace

void TReadingStore::WaitWhenBusy(int milliseconds)
{
    Connection->Exec(("PRAGMA busy_timeout = " + std::to_string(milliseconds)).c_str());
}

// Settles Version and How before any data is touched. The order matters: the signature, then the
// version, then creating, then the check for damage, and only then an upgrade, so that a damaged
// store is never rewritten by one.
void TReadingStore::Open(TAccess access, std::int64_t now, const TPortResolver& resolve)
{
    if (Existed && OtherThanSqlite(FilePath))
        throw TSqliteError(26 /* SQLITE_NOTADB */, "the file is not a store of readings");
    Connection = std::make_unique<TSqliteDb>(
        FilePath, access == TAccess::Read ? TSqliteDb::TMode::ReadOnly : TSqliteDb::TMode::ReadWriteCreate);
    // Another program writing waits for less than a reading.
    WaitWhenBusy(ReadingBusyWaitMs);
    // A file that is no database fails here, at its first read.
    Version = Connection->IntOf("PRAGMA user_version").value_or(0);
    // Zero is what SQLite gives a new database, but also one of another program that sets no
    // version. The number of tables tells them apart: with none the store may be made here, with
    // some it is refused further down.
    if (Version == 0) {
        if (Connection->IntOf("SELECT count(*) FROM sqlite_schema").value_or(0) == 0) {
            if (access == TAccess::Read)
                throw TSqliteError(26 /* SQLITE_NOTADB */, "the store holds no readings yet");
            // Edit makes a store where there was no file, but leaves an empty file that was
            // already there alone.
            if (access == TAccess::Edit && Existed)
                throw TSqliteError(26 /* SQLITE_NOTADB */, "the file is not a store of readings");
            // False means that another program made the store first; it is then treated as one
            // found, and How is not Created.
            if (Create())
                How = TOpened::Created;
        }
        // Another writer may have made it since the version was read.
        Version = Connection->IntOf("PRAGMA user_version").value_or(0);
    }
    // A newer store is left as it is, with no check, no upgrade and none of the settings below.
    // The caller has to look at How before using it.
    if (Version > SchemaVersion) {
        How = TOpened::Newer;
        return;
    }
    if (How != TOpened::Created) {
        if (Version < 1)
            throw TSqliteError(26 /* SQLITE_NOTADB */, "the file is an SQLite database, but not a store of readings");
        if (access != TAccess::Read) {
            Check();
            if (Version < SchemaVersion) {
                // The version is read again inside the transaction, so that of two programs
                // upgrading at once the second finds the work done. As the upgrade is one
                // transaction, a program killed halfway leaves the store at its old version.
                TSqliteTransaction transaction(*Connection);
                // Another writer may have upgraded it meanwhile.
                const std::int64_t version = Connection->IntOf("PRAGMA user_version").value_or(0);
                if (version < SchemaVersion)
                    UpgradeTables(*Connection, version, now, resolve);
                transaction.Commit();
                Version = SchemaVersion;
                // The whole store was written again: into the file with it,
                // and the log emptied.
                Connection->Exec("PRAGMA wal_checkpoint(TRUNCATE)");
            }
        } else if (Version < SchemaVersion) {
            // A reader cannot upgrade the file. Version keeps the file's own number here, and
            // BuildLevels and ForEachBucket go by it to tell whether the coarser levels exist.
            ViewAsToday(*Connection, Version);
        }
    }
    // Commits reach the log without waiting for the disk; checkpoints flush.
    Connection->Exec("PRAGMA synchronous = NORMAL");
    if (access != TAccess::Read) {
        // The log and its index stay when the last writer closes, so that a
        // reader who may read the store but not write its folder (a member
        // of a service's group) can still open it. A size limit on the log
        // has it emptied then, so that the store file alone holds every page.
        int persist = 1;
        sqlite3_file_control(Connection->Handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        // In bytes: 4 MiB.
        Connection->Exec("PRAGMA journal_size_limit = 4194304");
    }
}

// The new file is made whole on the disk at once, not at the first
// checkpoint. Two programs starting on a new store at the same moment both
// come here: the one that takes the write lock first makes it, and the other
// finds it made and returns false.
bool TReadingStore::Create()
{
    // Run before the transaction and before any table: the page size can be chosen only while the
    // database is empty and not yet in WAL mode, and the journal mode cannot be changed inside a
    // transaction.
    Connection->Exec(Setup);
    TSqliteTransaction transaction(*Connection);
    // Counted again under the transaction, since the count in Open may be out of date by now.
    if (Connection->IntOf("SELECT count(*) FROM sqlite_schema").value_or(0) != 0)
        return false;
    CreateTables(*Connection);
    transaction.Commit();
    Checkpoint();
    return true;
}

void TReadingStore::Check()
{
    // Gives the single row "ok" for a sound store, else the first problem found. It skips
    // comparing the indexes with their tables, which makes it quicker than a full integrity check.
    const std::string verdict = Connection->TextOf("PRAGMA quick_check");
    if (verdict != "ok")
        throw TSqliteError(11 /* SQLITE_CORRUPT */, "the store is damaged: " + verdict);
}

// Never deleted: the readings in it may still be recovered by hand.
void TReadingStore::MoveAside(std::int64_t now)
{
    // In UTC and without colons, which Windows does not allow in a file's name: a time of 0 gives
    // 1970-01-01T000000Z.
    const QString stamp =
        QDateTime::fromMSecsSinceEpoch(now, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd'T'HHmmss'Z'"));
    const QString path = Name(FilePath);
    QString aside = path + QStringLiteral(".damaged-") + stamp;
    // A second store moved aside within the same second gets "-2" after the stamp, the next "-3",
    // so an earlier one is never overwritten.
    for (int n = 2; QFile::exists(aside); ++n)
        aside = path + QStringLiteral(".damaged-") + stamp + QStringLiteral("-%1").arg(n);
    // The store itself goes first: if it cannot be moved, nothing has been, and the error leaves
    // the files together.
    if (!QFile::rename(path, aside))
        throw TSqliteError(10 /* SQLITE_IOERR */, "the damaged store could not be moved aside to " +
                                                      aside.toStdString());
    // The log may hold commits that are not in the store file yet, and SQLite finds it by the
    // store's name plus the suffix. So it has to take the new name as well, and must not stay
    // beside the new store.
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString part = path + QLatin1String(suffix);
        if (QFile::exists(part))
            QFile::rename(part, aside + QLatin1String(suffix));
    }
    AsideName = aside.toUtf8().toStdString();
    // Lets the second Open make a new store instead of judging the one just moved.
    Existed = false;
}

std::int64_t TReadingStore::PortId(const std::string& port)
{
    // Added first and then looked up, because an insert that was ignored gives no row number.
    // After it the row is there in either case, so the search below expects to find one.
    TSqliteStatement add(*Connection, "INSERT OR IGNORE INTO ports(name) VALUES(?1)");
    add.Bind(1, port).Run();
    TSqliteStatement find(*Connection, "SELECT id FROM ports WHERE name = ?1");
    find.Bind(1, port);
    find.Step();
    const std::int64_t id = find.Int(0);
    find.Reset();
    return id;
}

// The sensor's row, made where there is none, its name brought up to date.
std::int64_t TReadingStore::SensorId(const TSensor& sensor)
{
    const TSensorId& id = sensor.Id;
    const std::int64_t port = PortId(id.Port);
    const std::string name = CheckedSensorName(id.Address, id.Channel, sensor.Name);
    {
        // A name belongs to one sensor of a port at a time. When "Attic" moves from channel 1 to
        // channel 2, channel 1 first goes back to its default name, and only then does channel 2
        // take "Attic".
        TSqliteStatement others(*Connection, "SELECT id, address, channel FROM sensors WHERE port = ?1 AND name = ?2 "
                                             "AND NOT (address = ?3 AND channel = ?4)");
        others.Bind(1, port).Bind(2, name).Bind(3, std::int64_t{id.Address}).Bind(4, std::int64_t{id.Channel});
        // Gathered before any is renamed, so that the rows are not changed under the query that is
        // walking them.
        std::vector<std::pair<std::int64_t, std::string>> renamed;
        while (others.Step())
            renamed.emplace_back(others.Int(0), DefaultSensorName(static_cast<std::int32_t>(others.Int(1)),
                                                                  static_cast<std::int32_t>(others.Int(2))));
        TSqliteStatement rename(*Connection, "UPDATE sensors SET name = ?2 WHERE id = ?1");
        for (const auto& [row, own] : renamed)
            rename.Bind(1, row).Bind(2, own).Run();
    }
    // The condition at the end keeps an unchanged name from being written again at every start of
    // a run.
    TSqliteStatement add(*Connection, "INSERT INTO sensors(port, address, channel, name) VALUES(?1, ?2, ?3, ?4) "
                                      "ON CONFLICT(port, address, channel) DO UPDATE SET name = excluded.name "
                                      "WHERE name != excluded.name");
    add.Bind(1, port).Bind(2, std::int64_t{id.Address}).Bind(3, std::int64_t{id.Channel}).Bind(4, name).Run();
    // Looked up rather than taken from the last insert, which says nothing when the row was
    // already there.
    return *RowOf(id);
}

// Each place of the run: its sensor's row, or 0 for one out of range (or
// beyond the sensors a store numbers).
std::vector<std::int64_t> TReadingStore::BeginSensors(std::int64_t run, const std::string& port,
                                                      const std::vector<TSensor>& sensors)
{
    // A run given without sensors records one: the first address, channel 1, named after the port.
    const std::vector<TSensor> one = {TSensor{TSensorId{port, TSensorId::FirstAddress, 1}, port}};
    const std::vector<TSensor>& given = sensors.empty() ? one : sensors;
    std::vector<std::int64_t> rows;
    TSqliteStatement place(*Connection, "INSERT OR REPLACE INTO run_sensors(run, place, sensor) VALUES(?1, ?2, ?3)");
    for (std::size_t i = 0; i < given.size(); ++i) {
        const TSensorId& id = given[i].Id;
        // A place is held with 0 instead of being left out, because ticks name their sensor by its
        // place: dropping the second of three would turn the third's ticks into the second's.
        if (!SensorInRange(id.Address, id.Channel) || !PlausiblePortName(id.Port)) {
            rows.push_back(0);
            continue;
        }
        const std::int64_t row = SensorId(given[i]);
        // A tick's key is its time * 4096 plus the sensor's row, so a row number that is too large
        // would run over into the time: 4097 at time t would read as sensor 1 at t + 1.
        rows.push_back(row < TickSensors ? row : 0);
        if (rows.back() == 0)
            continue;
        place.Bind(1, run).Bind(2, static_cast<std::int64_t>(i)).Bind(3, rows.back()).Run();
    }
    return rows;
}

// Looks first among the runs begun in the transaction under way, then among those known from
// earlier, and asks the store last. What the store gives is kept, an empty list too, so a run is
// looked up once.
const std::vector<std::int64_t>& TReadingStore::SensorsOfRun(std::int64_t run, TRunSensors& begun)
{
    const auto now = begun.find(run);
    if (now != begun.end())
        return now->second;
    const auto known = RunSensors.find(run);
    if (known != RunSensors.end())
        return known->second;
    std::vector<std::int64_t>& rows = RunSensors[run];
    TSqliteStatement query(*Connection, "SELECT place, sensor FROM run_sensors WHERE run = ?1 ORDER BY place");
    query.Bind(1, run);
    while (query.Step()) {
        const std::int64_t place = query.Int(0);
        // Ticks carry their place in one byte, so a place above 255 could not be asked for.
        if (place < 0 || place > 255)
            continue;
        // Places missing from the table are filled with 0: places 0 and 2 with rows 5 and 9 become
        // {5, 0, 9}, and Write drops what comes for place 1.
        rows.resize(std::max(rows.size(), static_cast<std::size_t>(place) + 1), 0);
        rows[static_cast<std::size_t>(place)] = query.Int(1);
    }
    return rows;
}

// Stores a batch whole or not at all. The caller keeps `runs`, from its own run numbers to the
// store's, from call to call. A run's Begin must come before its other items, in this batch or an
// earlier one; without it the lookup throws and nothing of the batch is kept.
void TReadingStore::Write(const std::vector<TItem>& items, TRunIds& runs, std::vector<std::int64_t>& touched)
{
    TRunIds begun;
    TRunSensors begunSensors;
    std::vector<std::int64_t> minutes;
    TSqliteTransaction transaction(*Connection);
    TSqliteStatement beginRun(*Connection, "INSERT INTO runs(port, started) VALUES(?1, ?2)");
    TSqliteStatement endRun(*Connection, "UPDATE runs SET ended = ?2 WHERE id = ?1");
    TSqliteStatement addTick(*Connection, "INSERT INTO ticks(k, run, c, cause, raw) VALUES(?1, ?2, ?3, ?4, ?5)");
    TSqliteStatement startAlarm(*Connection, "INSERT OR IGNORE INTO alarms(run, sensor, kind, started, c, lim) "
                                             "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    // Ends only an alarm that is still open, so an end that comes twice does not move the first
    // one.
    TSqliteStatement endAlarm(*Connection, "UPDATE alarms SET ended = ?4, end_c = ?5 "
                                           "WHERE run = ?1 AND sensor = ?2 AND kind = ?3 AND ended IS NULL");
    const auto storeRun = [&](std::int64_t run) {
        const auto found = begun.find(run);
        if (found != begun.end())
            return found->second;
        return runs.at(run);
    };
    // The row of the sensor at a place of the run, or 0.
    const auto sensorAt = [&](std::int64_t run, std::uint8_t place) {
        const std::vector<std::int64_t>& rows = SensorsOfRun(run, begunSensors);
        return place < rows.size() ? rows[place] : 0;
    };
    for (const TItem& item : items) {
        switch (item.Kind) {
        case TItem::Begin: {
            beginRun.Bind(1, PortId(item.Port)).Bind(2, item.Time).Run();
            const std::int64_t run = Connection->LastInsertId();
            // Two maps with different keys: this one goes by the caller's run number, begunSensors
            // by the store's, as sensorAt is asked with the latter.
            begun[item.Run] = run;
            begunSensors[run] = BeginSensors(run, item.Port, item.Sensors);
            break;
        }
        case TItem::End:
            endRun.Bind(1, storeRun(item.Run)).Bind(2, item.Time).Run();
            break;
        case TItem::Tick: {
            const std::int64_t run = storeRun(item.Run);
            const std::int64_t sensor = sensorAt(run, item.Reading.Sensor);
            // The place has no sensor in the store, so the tick is left out while the rest of the
            // batch goes on.
            if (sensor == 0)
                break;
            addTick.Bind(2, run).Bind(4, static_cast<std::int64_t>(item.Reading.Cause));
            BindOptional(addTick, 3, item.Reading.Hundredths);
            // The converter's own value is stored only beside a reading, never with a gap.
            BindOptional(addTick, 5, item.Reading.Hundredths ? item.Reading.Raw : std::nullopt);
            // One sensor has one tick a millisecond. When the key is taken, as after the clock was
            // set back, the tick moves on until a millisecond is free: a second tick at 5000 is
            // stored at 5001. A clash undoes only its own insert, so the transaction goes on.
            for (std::int64_t time = item.Reading.Time;; ++time) {
                try {
                    addTick.Bind(1, TickKey(time, sensor)).Run();
                    // Counted from the time it was stored at, not the one it came with: a tick of
                    // 59,999 moved on to 60,000 belongs to minute 1, and that is the minute to be
                    // summarised.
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
            const std::int64_t run = storeRun(item.Run);
            const std::int64_t sensor = sensorAt(run, alarm.Sensor);
            if (sensor == 0)
                break;
            // Both statements number their first five values alike, with the time and the reading
            // of the start or of the end at 4 and 5. Only a start has a sixth, the limit.
            TSqliteStatement& statement = alarm.Started ? startAlarm : endAlarm;
            statement.Bind(1, run).Bind(2, sensor).Bind(3, static_cast<std::int64_t>(alarm.Kind)).Bind(4, alarm.Time);
            BindOptional(statement, 5, alarm.Hundredths);
            if (alarm.Started)
                BindOptional(statement, 6, alarm.Limit);
            statement.Run();
            break;
        }
        }
    }
    transaction.Commit();
    // Handed out only after the commit: if the batch fails, neither the caller's maps nor the
    // cache name rows that were never stored, and the same items can be written again. Entries
    // already there are kept, so a run number must not be used twice.
    runs.insert(begun.begin(), begun.end());
    RunSensors.insert(begunSensors.begin(), begunSensors.end());
    touched.insert(touched.end(), minutes.begin(), minutes.end());
}

// Each summary keeps its last reading too, so that a span read from
// summaries still has a latest reading to show. Every level of the minutes
// is made in the same transaction.
void TReadingStore::SummariseSpan(std::int64_t fromMinute, std::int64_t toMinute)
{
    // Makes the minutes anew from their ticks, so doing it twice gives the same result. count(c)
    // passes over gaps: ticks of 2100, none and 2110 give n 2, gaps 1, lo 2100, hi 2110 and sum
    // 4210. A minute of gaps alone has a sum of 0 and no last time.
    TSqliteStatement minutes(*Connection, (R"(
        INSERT OR REPLACE INTO minutes(m, sensor, n, gaps, lo, hi, sum, last_t)
        SELECT t / 60000, sensor, count(c), count(*) - count(c), min(c), max(c), coalesce(sum(c), 0),
               max(CASE WHEN c IS NOT NULL THEN t END)
        FROM ticks WHERE )" + TicksBetween(fromMinute * MinuteMs, (toMinute + 1) * MinuteMs - 1) +
                                           " GROUP BY 1, 2")
                                              .c_str());
    minutes.Run();
    // A second step, since it finds the last reading by the key made from the last_t just written.
    // Where that is NULL the key is too, and the minute gets no last reading.
    TSqliteStatement minuteLast(*Connection, R"(
        UPDATE minutes SET last_c = (SELECT c FROM ticks WHERE k = minutes.last_t * 4096 + minutes.sensor)
        WHERE m >= ?1 AND m <= ?2)");
    minuteLast.Bind(1, fromMinute).Bind(2, toMinute).Run();
    for (const TStoreLevel level : {TStoreLevel::HalfHours, TStoreLevel::Hours, TStoreLevel::SixHours})
        RollUp(*Connection, level, fromMinute * MinuteMs, (toMinute + 1) * MinuteMs - 1);
}

void TReadingStore::Summarise(const std::vector<std::int64_t>& minutes, const std::vector<std::int64_t>& finishedRuns)
{
    // The minutes come one for each tick, in any order and with repeats. 7, 5, 6, 6 and 9 are
    // sorted to 5, 6, 7 and 9, and made as two spans, 5 to 7 and 9 alone.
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
    // Marked in the same transaction as the summaries: a program killed before the commit leaves
    // the run unmarked, and RepairSummaries finds it.
    TSqliteStatement finish(*Connection, "UPDATE runs SET summarised = 1 WHERE id = ?1");
    for (const std::int64_t run : finishedRuns)
        finish.Bind(1, run).Run();
    transaction.Commit();
}

// Makes the summaries of every run not marked as summarised, whether it has an end or not. A run
// without ticks since the cutoff is only marked.
void TReadingStore::RepairSummaries(std::int64_t cutoff)
{
    struct TRun {
        std::int64_t Id;
        std::int64_t Started;
    };
    // Listed first, because the loop below changes the very column this query selects by.
    std::vector<TRun> unfinished;
    {
        TSqliteStatement find(*Connection, "SELECT id, started FROM runs WHERE summarised = 0");
        while (find.Step())
            unfinished.push_back({find.Int(0), find.Int(1)});
    }
    // The largest key is the latest tick, and dividing by 4096 drops the sensor and leaves the
    // time. The bound on the key spares reading ticks from before the span.
    TSqliteStatement lastTick(*Connection, "SELECT max(k) / 4096 FROM ticks WHERE k >= ?2 * 4096 AND run = ?1");
    TSqliteStatement finish(*Connection, "UPDATE runs SET summarised = 1 WHERE id = ?1");
    for (const TRun& run : unfinished) {
        // Ticks from before the cutoff may be gone already. Going further back could replace a
        // full minute with one made from what is left of its ticks.
        const std::int64_t from = std::max(run.Started, cutoff);
        lastTick.Bind(1, run.Id).Bind(2, from);
        // An aggregate gives one row even when nothing matches, with NULL in it, so the value is
        // tested and not the step.
        lastTick.Step();
        const std::optional<std::int64_t> last =
            lastTick.IsNull(0) ? std::nullopt : std::optional<std::int64_t>(lastTick.Int(0));
        lastTick.Reset();
        // One transaction a run, so that other programs can write in between and a repair broken
        // off keeps the runs it has finished.
        TSqliteTransaction transaction(*Connection);
        if (last)
            SummariseSpan(from / MinuteMs, *last / MinuteMs);
        finish.Bind(1, run.Id).Run();
        transaction.Commit();
    }
}

std::int64_t TReadingStore::AgeOut(std::int64_t cutoff)
{
    // Each pass deletes at most one hour, counted from the oldest tick left, to keep the
    // transactions short. With the oldest at 1000 and a cutoff of 9,000,000, the first pass
    // removes what is before 3,601,000. A tick at the cutoff itself stays. With no ticks the bound
    // is NULL and nothing is deleted.
    TSqliteStatement remove(*Connection,
                            "DELETE FROM ticks WHERE k < min(?1, (SELECT min(k) FROM ticks) / 4096 + 3600000) * 4096");
    std::int64_t removed = 0;
    for (;;) {
        TSqliteTransaction transaction(*Connection);
        remove.Bind(1, cutoff).Run();
        const std::int64_t changes = Connection->Changes();
        transaction.Commit();
        // A pass reaches past the oldest tick, so it removes at least that one while any lies
        // before the cutoff; none removed means done.
        if (changes == 0)
            return removed;
        removed += changes;
    }
}

bool TReadingStore::BuildLevels()
{
    // A store of an older version, open for reading, has no such levels to build and gives false.
    // Otherwise each call does one step.
    return Version >= LevelsVersion && BuildLevelsStep(*Connection, LevelStep);
}

void TReadingStore::Checkpoint()
{
    // Copies into the store file what it can without waiting for other readers or writers; the
    // rest stays in the log for a later call.
    Connection->Exec("PRAGMA wal_checkpoint(PASSIVE)");
}

// Rows out of range, or with a port's name no port has, are left out.
std::vector<TReadingStore::TRow> TReadingStore::Rows(const std::string& port, const std::string& sensorName)
{
    // An empty port asks for all sensors. A given one finds the sensors of that port and also
    // those its runs recorded under another port's name. The order decides how sensors are listed
    // everywhere else: by port first when all are asked for, else by address and channel.
    TSqliteStatement query(*Connection, R"(
        SELECT s.id, p.name, s.address, s.channel, s.name FROM sensors s JOIN ports p ON p.id = s.port
        WHERE ?1 = '' OR p.name = ?1 OR s.id IN (
            SELECT rs.sensor FROM run_sensors rs JOIN runs r ON r.id = rs.run JOIN ports rp ON rp.id = r.port
            WHERE rp.name = ?1)
        ORDER BY CASE WHEN ?1 = '' THEN p.name END, s.address, s.channel, p.name, s.id)");
    query.Bind(1, port);
    std::vector<TRow> rows;
    while (query.Step()) {
        const std::int64_t address = query.Int(2);
        const std::int64_t channel = query.Int(3);
        TRow row{query.Int(0),
                 {{query.Text(1), static_cast<std::int32_t>(address), static_cast<std::int32_t>(channel)}, {}}};
        // Tested on the full 64-bit values: an address of 4,294,967,400 would be narrowed to 104,
        // which is 0x68, and pass.
        if (!SensorInRange(address, channel) || !PlausiblePortName(row.Sensor.Id.Port))
            continue;
        row.Sensor.Name = CheckedSensorName(row.Sensor.Id.Address, row.Sensor.Id.Channel, query.Text(4));
        // Compared here and not in the query, because the name a caller knows is the checked one,
        // which may differ from the one stored.
        if (sensorName.empty() || row.Sensor.Name == sensorName)
            rows.push_back(std::move(row));
    }
    return rows;
}

// Matches the sensor's own port only, unlike Rows, which also follows the runs. None means that
// the store has never had this sensor.
std::optional<std::int64_t> TReadingStore::RowOf(const TSensorId& sensor)
{
    TSqliteStatement find(*Connection, "SELECT s.id FROM sensors s JOIN ports p ON p.id = s.port "
                                       "WHERE p.name = ?1 AND s.address = ?2 AND s.channel = ?3");
    find.Bind(1, sensor.Port).Bind(2, std::int64_t{sensor.Address}).Bind(3, std::int64_t{sensor.Channel});
    if (!find.Step())
        return std::nullopt;
    const std::int64_t row = find.Int(0);
    find.Reset();
    return row;
}

std::vector<TSensor> TReadingStore::Sensors(const std::string& port)
{
    std::vector<TSensor> sensors;
    for (TRow& row : Rows(port))
        sensors.push_back(std::move(row.Sensor));
    return sensors;
}

// Tells the ticks in order of time, and those of one time in the order of Rows. The visitor gets a
// reference to an object that is filled again for the sensor's next tick, so it has to copy what
// it wants to keep.
void TReadingStore::ForEachTick(const std::string& port, std::int64_t from, std::int64_t to,
                                const std::function<void(const TStoredTick&)>& visit, std::int64_t limit,
                                const std::string& sensorName)
{
    const std::vector<TRow> rows = Rows(port, sensorName);
    if (rows.empty())
        return;
    // Each sensor's tick made once, its fields set for each row.
    std::map<std::int64_t, TStoredTick> ticks;
    std::map<std::int64_t, std::size_t> rank;
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ticks[rows[i].Id] = TStoredTick{0, {}, rows[i].Sensor};
        rank[rows[i].Id] = i;
        ids.push_back(rows[i].Id);
    }
    // Every sensor's: no list to look each row up in.
    const bool all = port.empty() && sensorName.empty() &&
                     static_cast<std::int64_t>(rows.size()) == Connection->IntOf("SELECT count(*) FROM sensors");
    // The key puts time before sensor, so ordering by it is ordering by time. SQLite takes a
    // negative limit as no limit.
    TSqliteStatement query(*Connection, ("SELECT t, run, c, cause, raw, sensor FROM ticks WHERE " +
                                         TicksBetween(from, to) + (all ? std::string() : " AND " + SensorIn(ids)) +
                                         " ORDER BY k LIMIT ?1")
                                            .c_str());
    query.Bind(1, limit);
    // Kept by run and sensor together, since a sensor may have had another place in another run;
    // each pair is looked up once.
    std::map<std::pair<std::int64_t, std::int64_t>, std::uint8_t> places;
    TSqliteStatement placeOf(*Connection, "SELECT place FROM run_sensors WHERE run = ?1 AND sensor = ?2");
    // The ticks of one time, told in the order of the sensors.
    struct TPending {
        std::size_t Rank;
        TStoredTick* Of;  // its sensor's
        std::int64_t Run;
        TTick Tick;
    };
    std::vector<TPending> sameTime;
    // The key orders ticks of one time by row number, which is the order the sensors were first
    // stored in, so each such group is sorted by rank before it is told.
    const auto tellSameTime = [&] {
        std::sort(sameTime.begin(), sameTime.end(),
                  [](const TPending& a, const TPending& b) { return a.Rank < b.Rank; });
        for (const TPending& pending : sameTime) {
            pending.Of->Run = pending.Run;
            pending.Of->Tick = pending.Tick;
            visit(*pending.Of);
        }
        sameTime.clear();
    };
    while (query.Step()) {
        const auto found = ticks.find(query.Int(5));
        // When no list was given to the query, it may meet a sensor added since the rows were
        // read.
        if (found == ticks.end())
            continue;
        TPending pending{rank[found->first], &found->second, query.Int(1),
                         {query.Int(0), std::nullopt, static_cast<TGapCause>(query.Int(3) & 0xFF), std::nullopt}};
        if (!sameTime.empty() && sameTime.front().Tick.Time != pending.Tick.Time)
            tellSameTime();
        if (!query.IsNull(2)) {
            pending.Tick.Hundredths = static_cast<std::int32_t>(query.Int(2));
            if (!query.IsNull(4))
                pending.Tick.Raw = static_cast<std::int32_t>(query.Int(4));
        }
        const std::pair<std::int64_t, std::int64_t> key(pending.Run, found->first);
        auto place = places.find(key);
        if (place == places.end()) {
            placeOf.Bind(1, key.first).Bind(2, key.second);
            const std::int64_t at = placeOf.Step() ? placeOf.Int(0) : 0;
            placeOf.Reset();
            // A sensor not listed for the run, or with a place that does not fit a byte, is shown
            // at place 0.
            place = places.emplace(key, static_cast<std::uint8_t>(at >= 0 && at <= 255 ? at : 0)).first;
        }
        pending.Tick.Sensor = place->second;
        sameTime.push_back(pending);
    }
    // A group is told when the next time begins, so the last one is still waiting here.
    tellSameTime();
}

void TReadingStore::ForEachBucket(const std::vector<TRow>& rows, TStoreLevel level, std::int64_t from,
                                  std::int64_t to,
                                  const std::function<void(std::int64_t, const THistoryBucket&)>& visit)
{
    std::vector<std::int64_t> ids;
    for (const TRow& row : rows)
        ids.push_back(row.Id);
    if (ids.empty())
        return;
    // For ticks, each one becomes a bucket of its own, with either one reading or one gap, so that
    // callers handle them like summaries.
    if (level == TStoreLevel::Ticks) {
        // The rows' own sensors: one port's are read by their numbers.
        std::map<std::int64_t, const TRow*> byId;
        for (const TRow& row : rows)
            byId[row.Id] = &row;
        TSqliteStatement query(*Connection, ("SELECT t, run, c, sensor FROM ticks WHERE " + TicksBetween(from, to) +
                                             " AND " + SensorIn(ids) + " ORDER BY k")
                                                .c_str());
        while (query.Step()) {
            THistoryBucket bucket;
            bucket.Time = query.Int(0);
            bucket.Run = query.Int(1);
            if (!query.IsNull(2)) {
                bucket.Readings = 1;
                bucket.Lowest = bucket.Highest = bucket.Last = static_cast<std::int32_t>(query.Int(2));
                bucket.Sum = bucket.Last;
                bucket.LastTime = bucket.Time;
            } else {
                bucket.Gaps = 1;
            }
            visit(query.Int(3), bucket);
        }
        return;
    }
    // A level not made yet for the whole span is read from its source.
    while (level != TStoreLevel::Minutes && level != TStoreLevel::Hours &&
           (Version < LevelsVersion || UnbuiltBefore(*Connection, level).value_or(from) > from))
        level = SourceOf(level);
    // The length of the level really read, which may be finer than the one asked for; the visitor
    // must go by the bucket's own length.
    const std::int64_t length = LengthOf(level);
    const TSummaryTable summaries = SummaryTableOf(level);
    const std::string table = summaries.Name;
    const std::string key = summaries.Key;
    TSqliteStatement query(*Connection, ("SELECT " + key + ", sensor, n, gaps, lo, hi, sum, last_t, last_c FROM " +
                                         table + " WHERE " + key + " >= ?1 AND " + key + " <= ?2 AND " +
                                         SensorIn(ids) + " ORDER BY 1, 2")
                                            .c_str());
    // Buckets that start in the span.
    query.Bind(1, (from + length - 1) / length).Bind(2, to / length);
    // Rounding up at the start and down at the end, minutes from 90,000 to 200,000 are keys 2 and
    // 3, which start at 120,000 and 180,000. The last may reach past the end of the span.
    while (query.Step()) {
        THistoryBucket bucket;
        bucket.Time = query.Int(0) * length;
        bucket.Length = length;
        // A negative count in a damaged or foreign row would become a huge number once unsigned,
        // so it counts as 0.
        bucket.Readings = static_cast<std::uint32_t>(std::max<std::int64_t>(query.Int(2), 0));
        bucket.Gaps = static_cast<std::uint32_t>(std::max<std::int64_t>(query.Int(3), 0));
        // In a bucket of gaps alone the extremes and the last reading are NULL in the table and
        // mean nothing here; Readings has to be looked at first.
        bucket.Lowest = static_cast<std::int32_t>(query.Int(4));
        bucket.Highest = static_cast<std::int32_t>(query.Int(5));
        bucket.Sum = query.Int(6);
        bucket.LastTime = query.Int(7);
        bucket.Last = static_cast<std::int32_t>(query.Int(8));
        visit(query.Int(1), bucket);
    }
}

std::vector<THistoryBucket> TReadingStore::Buckets(const std::string& port, TStoreLevel level, std::int64_t from,
                                                   std::int64_t to, const std::string& sensorName)
{
    std::vector<THistoryBucket> buckets;
    // Merging only with the bucket before is enough because summaries come ordered by time first.
    // Ticks are never merged: two sensors read at the same time stay two buckets.
    ForEachBucket(Rows(port, sensorName), level, from, to, [&](std::int64_t, const THistoryBucket& bucket) {
        // Several sensors' summaries of one time are one bucket.
        if (level != TStoreLevel::Ticks && !buckets.empty() && buckets.back().Time == bucket.Time)
            Merge(buckets.back(), bucket);
        else
            buckets.push_back(bucket);
    });
    return buckets;
}

// An alarm a killed program left without its end ends with its run, or at
// its sensor's last tick of the run.
void TReadingStore::ForEachAlarm(const std::vector<TRow>& rows, std::int64_t from, std::int64_t to,
                                 const std::function<void(std::int64_t, const TAlarmSpan&)>& visit)
{
    std::vector<std::int64_t> ids;
    for (const TRow& row : rows)
        ids.push_back(row.Id);
    if (ids.empty())
        return;
    // An alarm's end is its own, else its run's, else the sensor's last tick in that run, else its
    // start. It is told when it overlaps the span: one started at 1000 in an open run whose last
    // tick is at 9000 shows for a span from 8000, not for one from 9500. The bound on k lets the
    // search start at the alarm instead of at the oldest tick.
    TSqliteStatement query(*Connection, ("SELECT sensor, kind, started, ended, end_of_run, lim FROM ("
                                         "SELECT a.sensor, a.kind, a.started, a.ended, a.lim, "
                                         "coalesce(r.ended, (SELECT max(t) FROM ticks WHERE k >= a.started * 4096 AND "
                                         "t >= a.started AND ticks.run = a.run AND ticks.sensor = a.sensor), "
                                         "a.started) AS end_of_run "
                                         "FROM alarms a JOIN runs r ON r.id = a.run WHERE a.started <= ?2 AND " +
                                         SensorIn(ids, "a.sensor") +
                                         ") WHERE coalesce(ended, end_of_run) >= ?1 ORDER BY started, sensor")
                                            .c_str());
    query.Bind(1, from).Bind(2, to);
    while (query.Step()) {
        const std::int64_t kind = query.Int(1);
        // A kind outside those the enum holds is passed over instead of being cast to a value no
        // caller expects.
        if (kind < 1 || kind > static_cast<std::int64_t>(TAlarmKind::NoReading))
            continue;
        TAlarmSpan span;
        span.Kind = static_cast<TAlarmKind>(kind);
        span.Started = query.Int(2);
        span.Ended = query.IsNull(3) ? query.Int(4) : query.Int(3);
        if (!query.IsNull(5))
            span.Limit = static_cast<std::int32_t>(query.Int(5));
        visit(query.Int(0), span);
    }
}

std::vector<TAlarmSpan> TReadingStore::Alarms(const std::string& port, std::int64_t from, std::int64_t to,
                                              const std::string& sensorName)
{
    std::vector<TAlarmSpan> spans;
    ForEachAlarm(Rows(port, sensorName), from, to,
                 [&](std::int64_t, const TAlarmSpan& span) { spans.push_back(span); });
    return spans;
}

// One entry for each sensor of the port, in the order of Rows, including those with nothing in the
// span, whose lists stay empty.
std::vector<TReadingStore::TSeries> TReadingStore::Series(const std::string& port, TStoreLevel level,
                                                          std::int64_t from, std::int64_t to)
{
    const std::vector<TRow> rows = Rows(port);
    std::vector<TSeries> series;
    std::map<std::int64_t, std::size_t> place;
    for (const TRow& row : rows) {
        // From the store's row number to the index in the result. The two visitors below are told
        // only rows from this same list, so the lookup finds each of them.
        place[row.Id] = series.size();
        series.push_back({row.Sensor, {}, {}});
    }
    ForEachBucket(rows, level, from, to, [&](std::int64_t row, const THistoryBucket& bucket) {
        series[place.at(row)].Buckets.push_back(bucket);
    });
    ForEachAlarm(rows, from, to, [&](std::int64_t row, const TAlarmSpan& span) {
        series[place.at(row)].Alarms.push_back(span);
    });
    return series;
}

std::optional<std::int64_t> TReadingStore::Oldest(const std::string& port, const std::string& sensorName)
{
    std::vector<std::int64_t> ids;
    for (const TRow& row : Rows(port, sensorName))
        ids.push_back(row.Id);
    if (ids.empty())
        return std::nullopt;
    std::optional<std::int64_t> oldest;
    // Both tables are asked, because old ticks may be gone while their minutes remain, and the
    // newest ticks may have no minutes yet. A minute counts from its start, so a first tick at
    // 90,500 can give 60,000.
    const std::pair<const char*, const char*> firsts[] = {
        {"SELECT m * 60000 FROM minutes WHERE ", " ORDER BY m LIMIT 1"},
        {"SELECT t FROM ticks WHERE ", " ORDER BY k LIMIT 1"}};
    for (const auto& [first, order] : firsts) {
        TSqliteStatement query(*Connection, (first + SensorIn(ids) + order).c_str());
        if (query.Step() && !query.IsNull(0))
            oldest = oldest ? std::min(*oldest, query.Int(0)) : query.Int(0);
        query.Reset();
    }
    return oldest;
}

std::optional<std::int64_t> TReadingStore::LastTickOfOpenRun(const std::string& port, const std::string& sensorName,
                                                              std::int64_t notAfter)
{
    std::vector<std::int64_t> ids;
    for (const TRow& row : Rows(port, sensorName))
        ids.push_back(row.Id);
    if (ids.empty())
        return std::nullopt;
    // Open means without an end, which holds for a run being recorded and for one whose program
    // was killed. The bound on the time leaves out ticks stamped later than the caller's moment,
    // as a clock that ran ahead would leave them.
    TSqliteStatement query(*Connection, ("SELECT t FROM ticks WHERE run IN (SELECT id FROM runs WHERE ended IS NULL) "
                                         "AND " + SensorIn(ids) + " AND t <= ?1 ORDER BY k DESC LIMIT 1")
                                            .c_str());
    query.Bind(1, notAfter);
    std::optional<std::int64_t> last;
    if (query.Step())
        last = query.Int(0);
    query.Reset();
    return last;
}

std::int64_t TReadingStore::FileBytes()
{
    // The size of the database, not of the files on the disk: pages still waiting in the log are
    // counted, the log itself is not.
    return Connection->IntOf("PRAGMA page_count").value_or(0) * Connection->IntOf("PRAGMA page_size").value_or(0);
}

// The points in use, oldest first; retired ones stay in the table but are not given. A sensor the
// store does not know has none.
std::vector<TCalibrationPoint> TReadingStore::Calibration(const TSensorId& sensor)
{
    std::vector<TCalibrationPoint> points;
    const std::optional<std::int64_t> row = RowOf(sensor);
    if (!row)
        return points;
    // What is not a number of its kind comes as none.
    TSqliteStatement query(*Connection,
                           "SELECT id, made, CASE WHEN typeof(mean) IN ('real', 'integer') THEN mean END, "
                           "CASE WHEN typeof(spread) = 'integer' THEN spread END, "
                           "CASE WHEN typeof(n) = 'integer' THEN n END, "
                           "CASE WHEN typeof(reference) = 'integer' THEN reference END, "
                           "CASE WHEN typeof(note) = 'text' THEN note END "
                           "FROM calibrations WHERE sensor = ?1 AND retired IS NULL ORDER BY id");
    query.Bind(1, *row);
    const auto held = [&query](int column, std::int64_t none) {
        const std::int64_t value = query.IsNull(column) ? none : query.Int(column);
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    };
    while (query.Step()) {
        TCalibrationPoint point;
        point.Id = query.Int(0);
        point.Made = query.Int(1);
        // Missing values come out as ones no good point has, such as a mean that is not a number
        // or a spread of -1, so that the point is still listed and can be told from a sound one.
        point.Mean = query.IsNull(2) ? std::nan("") : query.Real(2);
        point.Spread = held(3, -1);
        point.Count = held(4, 0);
        point.Reference = held(5, INT32_MIN);
        point.Note = query.IsNull(6) ? std::string() : query.Text(6);
        points.push_back(point);
    }
    return points;
}

// Read and written in one transaction, so that two programs calibrating at
// once each plan from what the other left. A sensor never measured yet is
// made, with its default name.
TCalibrationPlan TReadingStore::AddCalibration(const TSensorId& sensor, const TCalibrationPoint& point)
{
    TSqliteTransaction transaction(*Connection);
    TCalibrationPlan plan = PlanPoint(Calibration(sensor), point);
    // A refused point leaves before anything is written, and the caller reads the reason from the
    // plan.
    if (plan.Refusal != TCalibrationRefusal::None)
        return plan;
    std::optional<std::int64_t> row = RowOf(sensor);
    if (!row) {
        TSqliteStatement add(*Connection, "INSERT INTO sensors(port, address, channel, name) VALUES(?1, ?2, ?3, ?4)");
        add.Bind(1, PortId(sensor.Port))
            .Bind(2, std::int64_t{sensor.Address})
            .Bind(3, std::int64_t{sensor.Channel})
            .Bind(4, DefaultSensorName(sensor.Address, sensor.Channel))
            .Run();
        row = Connection->LastInsertId();
    }
    // Never retired before it was made, even when the clock was set back: a point made at 5000 and
    // replaced at 4000 is retired at 5000.
    TSqliteStatement retire(*Connection, "UPDATE calibrations SET retired = max(?2, made) WHERE id = ?1");
    for (const std::int64_t id : plan.Retired)
        retire.Bind(1, id).Bind(2, point.Made).Run();
    TSqliteStatement add(*Connection, "INSERT INTO calibrations(sensor, made, mean, spread, n, reference, note) "
                                      "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    add.Bind(1, *row)
        .Bind(2, point.Made)
        .BindReal(3, point.Mean)
        .Bind(4, std::int64_t{point.Spread})
        .Bind(5, std::int64_t{point.Count})
        .Bind(6, std::int64_t{point.Reference})
        .Bind(7, point.Note)
        .Run();
    // Relies on PlanPoint putting the new point last among the active ones. The number must be
    // read before anything else is inserted.
    plan.Active.back().Id = Connection->LastInsertId();
    transaction.Commit();
    return plan;
}

// Retires the sensor's points in use without deleting them, and gives how many there were; 0 also
// when the store does not know the sensor. It is a single statement, so it needs no transaction of
// its own.
std::int64_t TReadingStore::ClearCalibration(const TSensorId& sensor, std::int64_t now)
{
    const std::optional<std::int64_t> row = RowOf(sensor);
    if (!row)
        return 0;
    TSqliteStatement clear(*Connection,
                           "UPDATE calibrations SET retired = max(?2, made) WHERE sensor = ?1 AND retired IS NULL");
    clear.Bind(1, *row).Bind(2, now).Run();
    return Connection->Changes();
}
