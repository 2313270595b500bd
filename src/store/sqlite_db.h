#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

// A failure of SQLite: its result code (extended) and its own words.
class TSqliteError : public std::runtime_error {
public:
    TSqliteError(int code, const std::string& what) : std::runtime_error(what), Code(code) {}
    int Code;
    // The disk or the quota is full.
    bool IsFull() const;
    // Another connection holds the lock.
    bool IsBusy() const;
    // The file is not a database, or is damaged.
    bool IsCorrupt() const;
    // A row with the same key is there already.
    bool IsKeyClash() const;
};

class TSqliteDb;

// A prepared statement; reset after each run, so it can be kept and used
// again.
class TSqliteStatement {
public:
    TSqliteStatement(TSqliteDb& db, const char* sql);
    TSqliteStatement(const TSqliteStatement&) = delete;
    TSqliteStatement& operator=(const TSqliteStatement&) = delete;
    ~TSqliteStatement();

    // Parameters count from 1, as SQLite's do.
    TSqliteStatement& Bind(int index, std::int64_t value);
    TSqliteStatement& BindReal(int index, double value);
    TSqliteStatement& Bind(int index, const std::string& value);
    TSqliteStatement& BindNull(int index);
    // The next row; false when there is none (the statement is then reset).
    bool Step();
    // Runs a statement that gives no rows.
    void Run();
    void Reset();

    bool IsNull(int column) const;
    std::int64_t Int(int column) const;
    double Real(int column) const;
    std::string Text(int column) const;

private:
    TSqliteDb& Db;
    sqlite3_stmt* Statement = nullptr;
};

// One connection. Opening fails with TSqliteError; the connection closes on
// destruction.
class TSqliteDb {
public:
    enum class TMode { ReadWriteCreate, ReadOnly };
    TSqliteDb(const std::string& path, TMode mode);
    TSqliteDb(const TSqliteDb&) = delete;
    TSqliteDb& operator=(const TSqliteDb&) = delete;
    ~TSqliteDb();

    void Exec(const char* sql);
    // The single value of a one-row query, if it gave one.
    std::optional<std::int64_t> IntOf(const char* sql);
    std::string TextOf(const char* sql);
    std::int64_t Changes() const;
    std::int64_t LastInsertId() const;
    // Throws what the last call on this connection failed with.
    [[noreturn]] void Fail(int code) const;

    sqlite3* Handle() const { return Db; }

private:
    sqlite3* Db = nullptr;
};

// A transaction that rolls back unless committed.
class TSqliteTransaction {
public:
    explicit TSqliteTransaction(TSqliteDb& db);
    TSqliteTransaction(const TSqliteTransaction&) = delete;
    TSqliteTransaction& operator=(const TSqliteTransaction&) = delete;
    ~TSqliteTransaction();
    void Commit();

private:
    TSqliteDb& Db;
    bool Open = true;
};
