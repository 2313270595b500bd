#pragma once

#include "sqlite_db.h"
#include "store_rules.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The store's tables, and what brings a store of an earlier version to them.

// The stable name of a port as an earlier version stored it, or empty to
// keep the name.
using TPortResolver = std::function<std::string(const std::string& storedPort)>;

// A tick's key is its time and its sensor's number in one, time × 4096 +
// sensor: rows keyed by their own number are added at the end of a table
// without splitting its last page in half, so that a commit writes a page
// or two. A store numbers at most TickSensors − 1 sensors.
constexpr std::int64_t TickSensors = 4096;
constexpr std::int64_t TickKey(std::int64_t time, std::int64_t sensor)
{
    return time * TickSensors + sensor;
}
// The ticks from `from` to `to` (both included), as SQL's condition: by the
// key, and by the time, for a store of an earlier version read through
// views.
std::string TicksBetween(std::int64_t from, std::int64_t to);

// A level's summaries: their table, and its key, the bucket's number since
// 1970 (its time over the level's length). For any level but the ticks.
struct TSummaryTable {
    const char* Name;
    const char* Key;
};
TSummaryTable SummaryTableOf(TStoreLevel level);

// Makes the summaries of `level` (half hours, hours or six hours) that
// start from `from` to `to` (ms, both included) again from those of its
// source, in the transaction open.
void RollUp(TSqliteDb& db, TStoreLevel level, std::int64_t from, std::int64_t to);

// A store upgraded from version 4 or before gains its half-hour and
// six-hour summaries step by step, newest first, while it is written. Makes
// those of the next `step` ms of time, in one transaction; returns whether
// any are left to make.
bool BuildLevelsStep(TSqliteDb& db, std::int64_t step);
// The time from which `level`'s summaries are all made (those before are
// still to come); none when they all are.
std::optional<std::int64_t> UnbuiltBefore(TSqliteDb& db, TStoreLevel level);

// Makes the tables of a new store, in the transaction open.
void CreateTables(TSqliteDb& db);

// Brings a store of `version` (1 to 4) to today's tables, in the
// transaction open, its half-hour and six-hour summaries left to
// BuildLevelsStep. Before version 4, what it holds of a port becomes that port's sensor at
// 0x68 channel 1, named after the port; a calibration of channel 0 is of
// channel 1. Each stored port name is moved to what `resolve` gives for it;
// where that name has runs and points already, the two are merged: both
// ports' ticks, runs and summaries kept, and of their points in force those
// of the port's own name stay in force (or else the newest port's) and the
// others are retired at `now`.
void UpgradeTables(TSqliteDb& db, std::int64_t version, std::int64_t now, const TPortResolver& resolve);

// A store of an earlier version opened only to read is read as today's
// tables: views of the connection's own, in its temporary schema, which
// names search before the file's. Version 4 lacks only the half-hour and
// six-hour summaries, which are read from their sources instead.
void ViewAsToday(TSqliteDb& db, std::int64_t version);
