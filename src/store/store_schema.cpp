/*
 * Creates the store's tables, brings those of earlier versions up to the present layout, and makes
 * the coarser summaries out of the finer ones. An upgrade runs version by version; the step to
 * sensors merges ports first, then copies every old table across by way of the new port numbers.
 * Summary levels that an upgraded store lacks are only noted in unbuilt_levels, and
 * BuildLevelsStep then makes them from the newest back, a span at a time. A store older than
 * version 4 can also be read without upgrading it, through temporary views that give it the
 * present table names.
 */
#include "store_schema.h"

#include "stored_sensor.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace {

// The upgrade to sensors renames and remakes the other tables but keeps these two where they are,
// so a column added here reaches new stores only, unless an upgrade step adds it as well.
constexpr const char* PortTables = R"(
CREATE TABLE ports(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE runs(id INTEGER PRIMARY KEY, port INTEGER NOT NULL, started INTEGER NOT NULL, ended INTEGER,
                  summarised INTEGER NOT NULL DEFAULT 0);
)";

// Version 4: everything measured is a sensor's. A sensor is its port, bus
// address and channel, with the name last given to it; a run's sensors are
// kept by their place in it. A tick's key is its time and sensor (see
// TickKey), which it is read by as well. The minute and hour summaries, the
// alarms and the calibration points are each a sensor's. A point replaced or cleared keeps its row with the time it was
// retired, so that what was in force at any time can still be told.
constexpr const char* SensorTables = R"(
CREATE TABLE sensors(id INTEGER PRIMARY KEY, port INTEGER NOT NULL, address INTEGER NOT NULL,
                     channel INTEGER NOT NULL, name TEXT NOT NULL, UNIQUE(port, address, channel));
CREATE TABLE run_sensors(run INTEGER NOT NULL, place INTEGER NOT NULL, sensor INTEGER NOT NULL,
                         PRIMARY KEY(run, place)) WITHOUT ROWID;
CREATE TABLE ticks(k INTEGER PRIMARY KEY, run INTEGER NOT NULL, c INTEGER, cause INTEGER NOT NULL, raw INTEGER,
                   t INTEGER GENERATED ALWAYS AS (k / 4096) VIRTUAL,
                   sensor INTEGER GENERATED ALWAYS AS (k % 4096) VIRTUAL);
CREATE TABLE minutes(m INTEGER NOT NULL, sensor INTEGER NOT NULL, n INTEGER NOT NULL, gaps INTEGER NOT NULL,
                     lo INTEGER, hi INTEGER, sum INTEGER NOT NULL, last_t INTEGER, last_c INTEGER,
                     PRIMARY KEY(m, sensor)) WITHOUT ROWID;
CREATE TABLE hours(h INTEGER NOT NULL, sensor INTEGER NOT NULL, n INTEGER NOT NULL, gaps INTEGER NOT NULL,
                   lo INTEGER, hi INTEGER, sum INTEGER NOT NULL, last_t INTEGER, last_c INTEGER,
                   PRIMARY KEY(h, sensor)) WITHOUT ROWID;
CREATE TABLE alarms(run INTEGER NOT NULL, sensor INTEGER NOT NULL, kind INTEGER NOT NULL, started INTEGER NOT NULL,
                    c INTEGER, lim INTEGER, ended INTEGER, end_c INTEGER,
                    PRIMARY KEY(run, sensor, kind, started)) WITHOUT ROWID;
CREATE TABLE calibrations(id INTEGER PRIMARY KEY, sensor INTEGER NOT NULL, made INTEGER NOT NULL,
                          mean REAL NOT NULL, spread INTEGER NOT NULL, n INTEGER NOT NULL,
                          reference INTEGER NOT NULL, note TEXT NOT NULL, retired INTEGER);
CREATE INDEX calibrations_of_sensor ON calibrations(sensor, retired);
PRAGMA user_version = 4;
)";

// Version 5 added the summaries of half hours (made from the minutes) and
// six hours (from the hours), and what an upgraded store has yet to make of
// them: each level's summaries that start before `before` (ms).
constexpr const char* LevelTables = R"(
CREATE TABLE half_hours(hh INTEGER NOT NULL, sensor INTEGER NOT NULL, n INTEGER NOT NULL, gaps INTEGER NOT NULL,
                         lo INTEGER, hi INTEGER, sum INTEGER NOT NULL, last_t INTEGER, last_c INTEGER,
                         PRIMARY KEY(hh, sensor)) WITHOUT ROWID;
CREATE TABLE six_hours(sh INTEGER NOT NULL, sensor INTEGER NOT NULL, n INTEGER NOT NULL, gaps INTEGER NOT NULL,
                       lo INTEGER, hi INTEGER, sum INTEGER NOT NULL, last_t INTEGER, last_c INTEGER,
                       PRIMARY KEY(sh, sensor)) WITHOUT ROWID;
CREATE TABLE unbuilt_levels(level TEXT PRIMARY KEY, before INTEGER NOT NULL);
PRAGMA user_version = 5;
)";

// The new levels of a store that holds summaries already are made later,
// from the bucket of its newest summary back.
void AddLevels(TSqliteDb& db)
{
    // The tables must exist before the loop, which fills unbuilt_levels. A store without summaries
    // gets no rows there and so has nothing left to build.
    db.Exec(LevelTables);
    for (const TStoreLevel level : {TStoreLevel::HalfHours, TStoreLevel::SixHours}) {
        const TSummaryTable table = SummaryTableOf(level);
        const TSummaryTable source = SummaryTableOf(SourceOf(level));
        const std::int64_t ratio = LengthOf(level) / LengthOf(SourceOf(level));
        // The mark is the end of the bucket that holds the newest source row. With minute 100 as
        // the newest, 100 / 30 + 1 = 4 half hours, so `before` is 7,200,000 ms and half hours 0 to
        // 3 are still to be made. On an empty source max() is NULL, which the NOT NULL column
        // would refuse; the HAVING leaves that row out.
        db.Exec((std::string("INSERT INTO unbuilt_levels(level, before) SELECT '") + table.Name + "', (max(" +
                 source.Key + ") / " + std::to_string(ratio) + " + 1) * " + std::to_string(LengthOf(level)) +
                 " FROM " + source.Name + " HAVING count(*) > 0")
                    .c_str());
    }
}

// Version 2 added the alarms: an alarm's start, and its end once it came.
constexpr const char* AlarmsOfVersion2 = R"(
CREATE TABLE alarms(run INTEGER NOT NULL, kind INTEGER NOT NULL, started INTEGER NOT NULL, c INTEGER, lim INTEGER,
                    ended INTEGER, end_c INTEGER, PRIMARY KEY(run, kind, started)) WITHOUT ROWID;
PRAGMA user_version = 2;
)";

// Version 3 added each tick's reading before its correction, and the
// calibration points of each converter by its port's name, bus address
// and channel (0 for the one there was).
constexpr const char* CalibrationOfVersion3 = R"(
ALTER TABLE ticks ADD COLUMN raw INTEGER;
CREATE TABLE calibrations(id INTEGER PRIMARY KEY, port TEXT NOT NULL, address INTEGER NOT NULL,
                          channel INTEGER NOT NULL, made INTEGER NOT NULL, mean REAL NOT NULL,
                          spread INTEGER NOT NULL, n INTEGER NOT NULL, reference INTEGER NOT NULL,
                          note TEXT NOT NULL, retired INTEGER);
PRAGMA user_version = 3;
)";

// What the versions before 4 kept a port's readings as: its one sensor.
constexpr std::int64_t EarlierAddress = TSensorId::FirstAddress;
// The SQL in the copying steps and in ViewAsToday writes this sensor out as address 104 and
// channel 1, so these constants and those literals have to agree, or the joins find no sensor.
constexpr std::int64_t EarlierChannel = 1;

// Without a resolver, or when it answers with an empty name, the port keeps its stored name, so a
// port that cannot be resolved still goes through the upgrade.
std::string StableName(const TPortResolver& resolve, const std::string& stored)
{
    const std::string stable = resolve ? resolve(stored) : std::string();
    return stable.empty() ? stored : stable;
}

std::optional<std::int64_t> PortNamed(TSqliteDb& db, const std::string& name)
{
    TSqliteStatement find(db, "SELECT id FROM ports WHERE name = ?1");
    find.Bind(1, name);
    if (!find.Step())
        return std::nullopt;
    const std::int64_t id = find.Int(0);
    find.Reset();
    return id;
}

// Calibration points are stored by port name, and that name may have no row in ports; this gives
// such points a port to belong to.
std::int64_t PortOrNew(TSqliteDb& db, const std::string& name)
{
    if (const std::optional<std::int64_t> id = PortNamed(db, name))
        return *id;
    TSqliteStatement add(db, "INSERT INTO ports(name) VALUES(?1)");
    add.Bind(1, name).Run();
    return db.LastInsertId();
}

// Every port under its stable name. Ports that come to one name become one:
// the port already called so, or else the first; their runs go with it.
// Returns the old number of each port with its new, and the name each new
// one was stored by (its sensor's name).
struct TPortMoves {
    // Holds every old port, including those that keep their number, so that a join through it
    // loses none. Typed has an entry for the kept ports only.
    std::map<std::int64_t, std::int64_t> To;
    std::map<std::int64_t, std::string> Typed;
};
// Works in three stages: choose a keeper for each stable name, move the runs and delete the merged
// ports, then rename. If ports 1 "A" and 2 "B" both resolve to "B", port 2 is the keeper, To is
// {1: 2, 2: 2} and Typed[2] is "B". Deleting before renaming frees the names of the merged ports.
TPortMoves MovePorts(TSqliteDb& db, const TPortResolver& resolve)
{
    std::map<std::int64_t, std::string> stored;
    {
        TSqliteStatement all(db, "SELECT id, name FROM ports ORDER BY id");
        while (all.Step())
            stored[all.Int(0)] = all.Text(1);
    }
    std::map<std::string, std::vector<std::int64_t>> byTarget;
    for (const auto& [id, name] : stored)
        byTarget[StableName(resolve, name)].push_back(id);
    TPortMoves moves;
    std::vector<std::pair<std::int64_t, std::string>> renamed;
    for (const auto& [target, ids] : byTarget) {
        // The ids come in ascending order, so the front is the oldest port. Names are unique, so
        // at most one id can already bear the target name and take its place.
        std::int64_t keeper = ids.front();
        for (const std::int64_t id : ids)
            if (stored[id] == target)
                keeper = id;
        for (const std::int64_t id : ids)
            moves.To[id] = keeper;
        // Taken before the rename, so the sensor is named as the port was stored and not by its
        // stable name.
        moves.Typed[keeper] = stored[keeper];
        if (stored[keeper] != target)
            renamed.emplace_back(keeper, target);
    }
    TSqliteStatement moveRuns(db, "UPDATE runs SET port = ?2 WHERE port = ?1");
    TSqliteStatement drop(db, "DELETE FROM ports WHERE id = ?1");
    for (const auto& [from, to] : moves.To) {
        if (from == to)
            continue;
        moveRuns.Bind(1, from).Bind(2, to).Run();
        drop.Bind(1, from).Run();
    }
    // Names stay unique on the way: each is first set aside.
    TSqliteStatement rename(db, "UPDATE ports SET name = ?2 WHERE id = ?1");
    // A direct rename could hit the UNIQUE name column: if port 1 goes from "X" to "Y" while port
    // 2 goes from "Y" to "X", the first update would collide. The passing names contain the id and
    // so differ from each other.
    for (const auto& [id, target] : renamed)
        rename.Bind(1, id).Bind(2, "\x01moving " + std::to_string(id)).Run();
    for (const auto& [id, target] : renamed)
        rename.Bind(1, id).Bind(2, target).Run();
    return moves;
}

// Finds a sensor by port, address and channel, adding it if it is new. A sensor that exists keeps
// the name it has, so the first caller decides the name.
std::int64_t SensorOrNew(TSqliteDb& db, std::int64_t port, std::int64_t address, std::int64_t channel,
                         const std::string& name)
{
    TSqliteStatement add(db, "INSERT OR IGNORE INTO sensors(port, address, channel, name) VALUES(?1, ?2, ?3, ?4)");
    add.Bind(1, port).Bind(2, address).Bind(3, channel)
        .Bind(4, CheckedSensorName(static_cast<std::int32_t>(address), static_cast<std::int32_t>(channel), name))
        .Run();
    // The id is looked up and not taken from the last insert, since an ignored insert adds no row
    // and would leave an unrelated id there.
    TSqliteStatement find(db, "SELECT id FROM sensors WHERE port = ?1 AND address = ?2 AND channel = ?3");
    find.Bind(1, port).Bind(2, address).Bind(3, channel);
    find.Step();
    const std::int64_t id = find.Int(0);
    find.Reset();
    return id;
}

// A summary table's rows, by their port's sensor; two ports become one
// where their rows for the same time are summed up.
void CopySummaries(TSqliteDb& db, const std::string& table, const std::string& key)
{
    // A row that meets one for the same time and sensor is added to it: n 60, lo 200, hi 210 and n
    // 30, lo 195, hi 205 become n 90, lo 195, hi 210. A NULL on either side gives way to the
    // other's value. The SET expressions all read the row as it was, so last_c is still compared
    // with the old last_t. The WHERE 1 keeps SQLite from reading ON CONFLICT as part of the join.
    const std::string sql = "INSERT INTO " + table + "(" + key +
                            ", sensor, n, gaps, lo, hi, sum, last_t, last_c) "
                            "SELECT o." + key + ", s.id, o.n, o.gaps, o.lo, o.hi, o.sum, o.last_t, o.last_c "
                            "FROM old_" + table + " o JOIN temp.port_moves p ON p.old = o.port "
                            "JOIN sensors s ON s.port = p.new AND s.address = 104 AND s.channel = 1 WHERE 1 "
                            "ON CONFLICT(" + key + ", sensor) DO UPDATE SET n = n + excluded.n, "
                            "gaps = gaps + excluded.gaps, "
                            "lo = CASE WHEN lo IS NULL OR excluded.lo < lo THEN excluded.lo ELSE lo END, "
                            "hi = CASE WHEN hi IS NULL OR excluded.hi > hi THEN excluded.hi ELSE hi END, "
                            "sum = sum + excluded.sum, "
                            "last_c = CASE WHEN last_t IS NULL OR excluded.last_t > last_t "
                            "THEN excluded.last_c ELSE last_c END, "
                            "last_t = CASE WHEN last_t IS NULL OR excluded.last_t > last_t "
                            "THEN excluded.last_t ELSE last_t END";
    db.Exec(sql.c_str());
}

// The points of version 3 under their sensors. Where several ports' points
// come to one sensor, one port's in force stay so.
void CopyCalibration(TSqliteDb& db, std::int64_t now, const TPortResolver& resolve)
{
    // Port is the name the point was stored under, not the stable one; the choice of whose points
    // stay in force compares the two.
    struct TPoint {
        std::int64_t Id, Sensor, Made, Spread, Count, Reference;
        double Mean;
        std::string Port, Note;
        std::optional<std::int64_t> Retired;
    };
    // All points are read before any is written, because which of them stay in force is known only
    // once every port's points for a sensor have been seen.
    std::vector<TPoint> points;
    std::map<std::int64_t, std::string> sensorPort;  // a sensor's port's name
    {
        TSqliteStatement old(db, "SELECT id, port, address, channel, made, mean, spread, n, reference, note, retired "
                                 "FROM old_calibrations ORDER BY id");
        std::map<std::string, std::int64_t> ports;
        while (old.Step()) {
            const std::int64_t address = old.Int(2);
            const std::int64_t channel = old.Int(3) == 0 ? 1 : old.Int(3);
            const std::string port = old.Text(1);
            // A point with an address or channel out of range, or an implausible port name, is not
            // carried over, and its old row goes when the old table is dropped.
            if (!SensorInRange(address, channel) || !PlausiblePortName(port))
                continue;
            const std::string target = StableName(resolve, port);
            const auto known = ports.find(target);
            const std::int64_t portId = known != ports.end() ? known->second : (ports[target] = PortOrNew(db, target));
            // Only the sensor at 0x68 channel 1 was ever named after its port.
            const bool earlier = address == EarlierAddress && channel == EarlierChannel;
            const std::int64_t sensor =
                SensorOrNew(db, portId, address, channel,
                            earlier ? port : DefaultSensorName(static_cast<std::int32_t>(address),
                                                               static_cast<std::int32_t>(channel)));
            sensorPort[sensor] = target;
            // The fields are filled in the order they are declared, not in column order: the mean
            // is column 5 but comes after the six integers. Swapped integers would still compile.
            points.push_back({old.Int(0), sensor, old.Int(4), old.Int(6), old.Int(7), old.Int(8), old.Real(5), port,
                              old.Text(9), old.IsNull(10) ? std::nullopt : std::optional<std::int64_t>(old.Int(10))});
        }
    }
    // Whose points in force stay so, by sensor: those kept under the
    // port's stable name, or else the port's with the newest.
    std::map<std::int64_t, std::string> kept;
    std::map<std::int64_t, std::int64_t> newest;
    // Say the stable name is "S" and the points in force are from "A" made at 100 and "B" made at
    // 200: A is taken first, then B as the newer. A point stored under "S" itself wins even if
    // made at 50, and no other port displaces it afterwards. With equal times the lower id stays.
    for (const TPoint& point : points) {
        if (point.Retired)
            continue;
        const bool own = point.Port == sensorPort[point.Sensor];
        const auto found = kept.find(point.Sensor);
        const bool ownKept = found != kept.end() && found->second == sensorPort[point.Sensor];
        if (found == kept.end() || own || (!ownKept && point.Made > newest[point.Sensor])) {
            kept[point.Sensor] = point.Port;
            newest[point.Sensor] = point.Made;
        }
    }
    TSqliteStatement add(db, "INSERT INTO calibrations(id, sensor, made, mean, spread, n, reference, note, retired) "
                             "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    for (const TPoint& point : points) {
        add.Bind(1, point.Id).Bind(2, point.Sensor).Bind(3, point.Made).BindReal(4, point.Mean)
            .Bind(5, point.Spread).Bind(6, point.Count).Bind(7, point.Reference).Bind(8, point.Note);
        // Points retired earlier keep their time. Those in force from a port that was not chosen
        // are retired as of `now`, so they remain as history; all points in force from the chosen
        // port stay in force, not just its newest.
        if (point.Retired)
            add.Bind(9, *point.Retired);
        else if (kept[point.Sensor] != point.Port)
            add.Bind(9, now);
        else
            add.BindNull(9);
        add.Run();
    }
}

// Expects the tables as version 3 left them, since the copy reads ticks.raw and the old
// calibrations. The order matters: the ports are merged first, the old tables are renamed to free
// their names, and the sensors must exist before anything is joined to them.
void UpgradeToSensors(TSqliteDb& db, std::int64_t now, const TPortResolver& resolve)
{
    const TPortMoves moves = MovePorts(db, resolve);
    for (const char* table : {"ticks", "minutes", "hours", "alarms", "calibrations"})
        db.Exec((std::string("ALTER TABLE ") + table + " RENAME TO old_" + table).c_str());
    db.Exec(SensorTables);
    db.Exec("CREATE TEMP TABLE port_moves(old INTEGER PRIMARY KEY, new INTEGER NOT NULL)");
    {
        // Each kept port gets its sensor here, ahead of CopyCalibration, so it bears the port's
        // stored name and the joins below find a sensor for every run's port.
        TSqliteStatement move(db, "INSERT INTO temp.port_moves(old, new) VALUES(?1, ?2)");
        for (const auto& [from, to] : moves.To)
            move.Bind(1, from).Bind(2, to).Run();
        for (const auto& [port, name] : moves.Typed)
            SensorOrNew(db, port, EarlierAddress, EarlierChannel, name);
    }
    CopyCalibration(db, now, resolve);
    // Ticks and alarms find their sensor through their run, whose port MovePorts has already
    // changed; a row whose run no longer exists is left behind. A tick at 1000 of sensor 3 gets
    // the key 1000 * 4096 + 3 = 4,096,003, from which the generated columns recover 1000 and 3, so
    // a sensor's id has to stay below 4096. An earlier run had one sensor, hence place 0.
    db.Exec(R"(
        INSERT INTO ticks(k, run, c, cause, raw)
        SELECT o.t * 4096 + s.id, o.run, o.c, o.cause, o.raw FROM old_ticks o JOIN runs r ON r.id = o.run
        JOIN sensors s ON s.port = r.port AND s.address = 104 AND s.channel = 1 ORDER BY o.t;
        INSERT INTO alarms(run, sensor, kind, started, c, lim, ended, end_c)
        SELECT o.run, s.id, o.kind, o.started, o.c, o.lim, o.ended, o.end_c FROM old_alarms o
        JOIN runs r ON r.id = o.run JOIN sensors s ON s.port = r.port AND s.address = 104 AND s.channel = 1;
        INSERT INTO run_sensors(run, place, sensor)
        SELECT r.id, 0, s.id FROM runs r JOIN sensors s ON s.port = r.port AND s.address = 104 AND s.channel = 1;
    )");
    // Summaries carry the old port number and no run, which is why they need the port_moves table.
    CopySummaries(db, "minutes", "m");
    CopySummaries(db, "hours", "h");
    for (const char* table : {"ticks", "minutes", "hours", "alarms", "calibrations"})
        db.Exec((std::string("DROP TABLE old_") + table).c_str());
    db.Exec("DROP TABLE temp.port_moves");
}

}  // namespace

// Ticks have no summary table and get that of the minutes, so a caller has to tell raw ticks apart
// before it asks. Table and key names go into SQL text unescaped and are therefore fixed literals.
TSummaryTable SummaryTableOf(TStoreLevel level)
{
    switch (level) {
    case TStoreLevel::Ticks:
    case TStoreLevel::Minutes:
        break;
    case TStoreLevel::HalfHours:
        return {"half_hours", "hh"};
    case TStoreLevel::Hours:
        return {"hours", "h"};
    case TStoreLevel::SixHours:
        return {"six_hours", "sh"};
    }
    return {"minutes", "m"};
}

// Each summary keeps its last reading too, so that a span read from
// summaries still has a latest reading to show.
void RollUp(TSqliteDb& db, TStoreLevel level, std::int64_t from, std::int64_t to)
{
    // Remakes every bucket touched by `from` to `to`, both in ms and inclusive, from all of its
    // source rows, so repeating it gives the same result. It is for half hours, hours and six
    // hours; for minutes the source is ticks, whose length of 0 would be divided by. The source
    // must be up to date first: hours before six hours.
    const TSummaryTable table = SummaryTableOf(level);
    const TSummaryTable source = SummaryTableOf(SourceOf(level));
    const std::int64_t length = LengthOf(level);
    const std::int64_t sourceLength = LengthOf(SourceOf(level));
    const std::string ratio = std::to_string(length / sourceLength);
    const std::string name = table.Name;
    const std::string key = table.Key;
    const std::string sourceName = source.Name;
    const std::string sourceKey = source.Key;
    TSqliteStatement make(db, ("INSERT OR REPLACE INTO " + name + "(" + key +
                               ", sensor, n, gaps, lo, hi, sum, last_t) SELECT " + sourceKey + " / " + ratio +
                               ", sensor, sum(n), sum(gaps), min(lo), max(hi), sum(sum), max(last_t) FROM " +
                               sourceName + " WHERE " + sourceKey + " >= ?1 * " + ratio + " AND " + sourceKey +
                               " < (?2 + 1) * " + ratio + " GROUP BY 1, 2")
                                  .c_str());
    // For half hours, 5,400,000 to 7,199,999 gives first = last = 3, which reads minutes 90 to
    // 119.
    const std::int64_t first = from / length;
    const std::int64_t last = to / length;
    make.Bind(1, first).Bind(2, last).Run();
    // The value that belongs to max(last_t) is fetched in a second statement, from the source row
    // that last_t falls in: 7,150,000 / 60,000 is minute 119. The insert leaves last_c NULL, and
    // it stays so where the bucket has no last reading.
    TSqliteStatement lastReading(db, ("UPDATE " + name + " SET last_c = (SELECT last_c FROM " + sourceName +
                                      " s WHERE s." + sourceKey + " = " + name + ".last_t / " +
                                      std::to_string(sourceLength) + " AND s.sensor = " + name + ".sensor) WHERE " +
                                      key + " >= ?1 AND " + key + " <= ?2")
                                         .c_str());
    lastReading.Bind(1, first).Bind(2, last).Run();
}

bool BuildLevelsStep(TSqliteDb& db, std::int64_t step)
{
    // The new summaries and the moved mark share one transaction, so the mark goes back only
    // together with the summaries it accounts for.
    TSqliteTransaction transaction(db);
    // The rows are read out first, since the loop changes and deletes rows of the same table.
    std::vector<std::pair<std::string, std::int64_t>> unbuilt;
    {
        TSqliteStatement query(db, "SELECT level, before FROM unbuilt_levels");
        while (query.Step())
            unbuilt.emplace_back(query.Text(0), query.Int(1));
    }
    TSqliteStatement move(db, "UPDATE unbuilt_levels SET before = ?2 WHERE level = ?1");
    TSqliteStatement done(db, "DELETE FROM unbuilt_levels WHERE level = ?1");
    for (const auto& [name, before] : unbuilt) {
        for (const TStoreLevel level : {TStoreLevel::HalfHours, TStoreLevel::SixHours}) {
            if (name != SummaryTableOf(level).Name)
                continue;
            const TSummaryTable source = SummaryTableOf(SourceOf(level));
            // With `before` at 7,200,000 and a step of 3,600,000, half hours 2 and 3 are made. If
            // the oldest minute is 65 (3,900,000 ms) the level is done; if it is 10 (600,000 ms)
            // the mark moves to 3,600,000 for the next call. The step must be positive or the mark
            // never moves back. It need not be a multiple of the bucket, as RollUp remakes whole
            // buckets.
            const std::int64_t from = before - step;
            RollUp(db, level, from, before - 1);
            const std::optional<std::int64_t> oldest =
                db.IntOf((std::string("SELECT min(") + source.Key + ") * " +
                          std::to_string(LengthOf(SourceOf(level))) + " FROM " + source.Name)
                             .c_str());
            if (!oldest || *oldest >= from)
                done.Bind(1, name).Run();
            else
                move.Bind(1, name).Bind(2, from).Run();
        }
    }
    transaction.Commit();
    // True while a level still has summaries to make, so the caller knows to call again.
    return db.IntOf("SELECT count(*) FROM unbuilt_levels").value_or(0) > 0;
}

// Gives the time before which a level's summaries may still be missing, where a reader has to use
// SourceOf(level) instead. Nothing is returned for a finished level, nor for the other levels,
// which return before the table is queried.
std::optional<std::int64_t> UnbuiltBefore(TSqliteDb& db, TStoreLevel level)
{
    if (level != TStoreLevel::HalfHours && level != TStoreLevel::SixHours)
        return std::nullopt;
    TSqliteStatement query(db, "SELECT before FROM unbuilt_levels WHERE level = ?1");
    query.Bind(1, std::string(SummaryTableOf(level).Name));
    if (!query.Step())
        return std::nullopt;
    const std::int64_t before = query.Int(0);
    query.Reset();
    return before;
}

std::string TicksBetween(std::int64_t from, std::int64_t to)
{
    // Both ends are clamped so that the keys built from them cannot overflow or go negative. An
    // empty range becomes the condition "0", which matches no row and still fits into a larger
    // WHERE.
    constexpr std::int64_t Latest = INT64_MAX / TickSensors - 1;
    from = std::max<std::int64_t>(from, 0);
    to = std::min(to, Latest);
    if (from > to)
        return "0";
    // From 1000 to 2000 the keys run from 4,096,000 to 8,196,095, which takes in every sensor at
    // both ends. The terms on t admit the same rows; they matter for the views of ViewAsToday,
    // where k is computed but t is the old table's own column.
    return "k >= " + std::to_string(TickKey(from, 0)) + " AND k <= " + std::to_string(TickKey(to, TickSensors - 1)) +
           " AND t >= " + std::to_string(from) + " AND t <= " + std::to_string(to);
}

// The order decides the version: the last script to set user_version leaves it at 5.
void CreateTables(TSqliteDb& db)
{
    db.Exec(PortTables);
    db.Exec(SensorTables);
    db.Exec(LevelTables);
}

// Each step expects the layout the one before it leaves, so a version 1 store passes through them
// all. AddLevels runs unconditionally and creates its tables, so this is only for versions below
// 5. No transaction is opened here; a failure midway is undone only by one the caller holds.
void UpgradeTables(TSqliteDb& db, std::int64_t version, std::int64_t now, const TPortResolver& resolve)
{
    if (version < 2)
        db.Exec(AlarmsOfVersion2);
    if (version < 3)
        db.Exec(CalibrationOfVersion3);
    if (version < 4)
        UpgradeToSensors(db, now, resolve);
    AddLevels(db);
}

void ViewAsToday(TSqliteDb& db, std::int64_t version)
{
    if (version >= 4)
        return;
    // SQLite looks up an unqualified name among temporary objects first, so queries written for
    // today's tables reach these views. Inside them the real tables need the main. prefix, or a
    // view would refer to itself. A port's id serves as its sensor's id, and half hours and six
    // hours get no view.
    db.Exec(R"(
        CREATE TEMP VIEW sensors AS SELECT id, id AS port, 104 AS address, 1 AS channel, name FROM main.ports;
        CREATE TEMP VIEW run_sensors AS SELECT id AS run, 0 AS place, port AS sensor FROM main.runs;
        CREATE TEMP VIEW minutes AS
            SELECT m, port AS sensor, n, gaps, lo, hi, sum, last_t, last_c FROM main.minutes;
        CREATE TEMP VIEW hours AS
            SELECT h, port AS sensor, n, gaps, lo, hi, sum, last_t, last_c FROM main.hours;
    )");
    const std::string raw = version >= 3 ? "o.raw" : "NULL";
    db.Exec(("CREATE TEMP VIEW ticks AS SELECT o.t * 4096 + r.port AS k, o.run AS run, o.c AS c, "
             "o.cause AS cause, " + raw + " AS raw, o.t AS t, r.port AS sensor "
             "FROM main.ticks o JOIN main.runs r ON r.id = o.run")
                .c_str());
    // Before version 2 there is no alarms table; a view with the same columns and no rows lets the
    // same queries run and find nothing.
    db.Exec(version >= 2
                ? "CREATE TEMP VIEW alarms AS SELECT o.run AS run, r.port AS sensor, o.kind AS kind, "
                  "o.started AS started, o.c AS c, o.lim AS lim, o.ended AS ended, o.end_c AS end_c "
                  "FROM main.alarms o JOIN main.runs r ON r.id = o.run"
                : "CREATE TEMP VIEW alarms AS SELECT 0 AS run, 0 AS sensor, 0 AS kind, 0 AS started, NULL AS c, "
                  "NULL AS lim, NULL AS ended, NULL AS end_c WHERE 0");
    // Points are matched by the port's exact stored name, as no resolver is used here: a point
    // kept under another name for the same port does not show until the store is upgraded. Channel
    // 0 counts as 1, as in CopyCalibration.
    db.Exec(version >= 3
                ? "CREATE TEMP VIEW calibrations AS SELECT o.id AS id, p.id AS sensor, o.made AS made, "
                  "o.mean AS mean, o.spread AS spread, o.n AS n, o.reference AS reference, o.note AS note, "
                  "o.retired AS retired FROM main.calibrations o JOIN main.ports p ON p.name = o.port "
                  "WHERE o.address = 104 AND o.channel IN (0, 1)"
                : "CREATE TEMP VIEW calibrations AS SELECT 0 AS id, 0 AS sensor, 0 AS made, 0.0 AS mean, "
                  "0 AS spread, 0 AS n, 0 AS reference, '' AS note, NULL AS retired WHERE 0");
}
