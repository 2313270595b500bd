#pragma once

// Stores as the program before sensors wrote them (version 3), made here
// with that version's own tables, and the versions before it by taking away
// what each added; and version 4, a store of today without what came after.
#include "store/sqlite_db.h"

#include <cstdint>
#include <string>

// Version 3's tables, as that version made them.
constexpr const char* TablesOfVersion3 = R"(
PRAGMA page_size = 1024; PRAGMA journal_mode = WAL;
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
CREATE TABLE alarms(run INTEGER NOT NULL, kind INTEGER NOT NULL, started INTEGER NOT NULL, c INTEGER, lim INTEGER,
                    ended INTEGER, end_c INTEGER, PRIMARY KEY(run, kind, started)) WITHOUT ROWID;
ALTER TABLE ticks ADD COLUMN raw INTEGER;
CREATE TABLE calibrations(id INTEGER PRIMARY KEY, port TEXT NOT NULL, address INTEGER NOT NULL,
                          channel INTEGER NOT NULL, made INTEGER NOT NULL, mean REAL NOT NULL,
                          spread INTEGER NOT NULL, n INTEGER NOT NULL, reference INTEGER NOT NULL,
                          note TEXT NOT NULL, retired INTEGER);
CREATE INDEX calibrations_converter ON calibrations(port, address, channel, retired);
PRAGMA user_version = 3;
)";

// What takes a store of version 3 back to an earlier one.
inline const char* BackToVersion(std::int64_t version)
{
    switch (version) {
    case 2: return "DROP TABLE calibrations; ALTER TABLE ticks DROP COLUMN raw; PRAGMA user_version = 2;";
    case 1:
        return "DROP TABLE calibrations; ALTER TABLE ticks DROP COLUMN raw; DROP TABLE alarms; "
               "PRAGMA user_version = 1;";
    default: return "";
    }
}

// A store of version 3 at `path`, holding what `sql` writes into its tables.
inline void MakeVersion3Store(const std::string& path, const std::string& sql)
{
    TSqliteDb db(path, TSqliteDb::TMode::ReadWriteCreate);
    db.Exec(TablesOfVersion3);
    db.Exec(sql.c_str());
}

// What takes a store of today's version back to version 4, before the
// half-hour and six-hour summaries.
constexpr const char* BackToVersion4 =
    "DROP TABLE half_hours; DROP TABLE six_hours; DROP TABLE unbuilt_levels; PRAGMA user_version = 4;";
