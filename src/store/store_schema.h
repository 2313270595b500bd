#pragma once

#include "sqlite_db.h"

#include <cstdint>
#include <functional>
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

// Makes the tables of a new store, in the transaction open.
void CreateTables(TSqliteDb& db);

// Brings a store of `version` (1 to 3) to today's tables, in the
// transaction open. What it holds of a port becomes that port's sensor at
// 0x68 channel 1, named after the port; a calibration of channel 0 is of
// channel 1. Each stored port name is moved to what `resolve` gives for it;
// where that name has runs and points already, the two are merged: both
// ports' ticks, runs and summaries kept, and of their points in force those
// of the port's own name stay in force (or else the newest port's) and the
// others are retired at `now`.
void UpgradeTables(TSqliteDb& db, std::int64_t version, std::int64_t now, const TPortResolver& resolve);

// A store of an earlier version opened only to read is read as today's
// tables: views of the connection's own, in its temporary schema, which
// names search before the file's.
void ViewAsToday(TSqliteDb& db, std::int64_t version);
