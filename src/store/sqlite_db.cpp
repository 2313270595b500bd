/*
 * Wraps a SQLite connection, its prepared statements and a transaction guard. Once a connection is
 * open, failures to prepare, bind, step or execute go through Fail, which pairs the result code
 * with the connection's current message. A statement refers to its connection, so it must be
 * destroyed first.
 */
#include "sqlite_db.h"

#include <sqlite3.h>

bool TSqliteError::IsFull() const
{
    // The low byte is the primary code, the bits above it the detail: SQLITE_BUSY_SNAPSHOT is 517,
    // and 517 & 0xff gives 5, SQLITE_BUSY. A failed write is matched whole, since other I/O errors
    // share its low byte.
    return (Code & 0xff) == SQLITE_FULL || Code == SQLITE_IOERR_WRITE;
}

bool TSqliteError::IsBusy() const
{
    return (Code & 0xff) == SQLITE_BUSY || (Code & 0xff) == SQLITE_LOCKED;
}

bool TSqliteError::IsCorrupt() const
{
    return (Code & 0xff) == SQLITE_CORRUPT || (Code & 0xff) == SQLITE_NOTADB;
}

bool TSqliteError::IsKeyClash() const
{
    // Needs the extended codes switched on in the TSqliteDb constructor; the primary code is the
    // same for other broken constraints.
    return Code == SQLITE_CONSTRAINT_PRIMARYKEY;
}

TSqliteDb::TSqliteDb(const std::string& path, TMode mode)
{
    const int flags = mode == TMode::ReadOnly ? SQLITE_OPEN_READONLY
                                              : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int code = sqlite3_open_v2(path.c_str(), &Db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite can hand back a handle even when opening fails. It holds the message, and must be
    // closed here because the destructor does not run when a constructor throws.
    if (code != SQLITE_OK) {
        const std::string what = Db ? sqlite3_errmsg(Db) : sqlite3_errstr(code);
        sqlite3_close(Db);
        Db = nullptr;
        throw TSqliteError(code, what);
    }
    sqlite3_extended_result_codes(Db, 1);
}

TSqliteDb::~TSqliteDb()
{
    // Every statement is finalized by its own destructor before this runs.
    sqlite3_close(Db);
}

std::int64_t TSqliteDb::LastInsertId() const
{
    return sqlite3_last_insert_rowid(Db);
}

void TSqliteDb::Fail(int code) const
{
    throw TSqliteError(code, sqlite3_errmsg(Db));
}

void TSqliteDb::Exec(const char* sql)
{
    const int code = sqlite3_exec(Db, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        Fail(code);
}

std::optional<std::int64_t> TSqliteDb::IntOf(const char* sql)
{
    TSqliteStatement query(*this, sql);
    // No row and a NULL both give nothing; MAX over an empty table, for one, yields a single NULL
    // row.
    if (!query.Step() || query.IsNull(0))
        return std::nullopt;
    const std::int64_t value = query.Int(0);
    query.Reset();
    return value;
}

std::string TSqliteDb::TextOf(const char* sql)
{
    TSqliteStatement query(*this, sql);
    if (!query.Step())
        return {};
    std::string value = query.Text(0);
    query.Reset();
    return value;
}

std::int64_t TSqliteDb::Changes() const
{
    return sqlite3_changes(Db);
}

TSqliteStatement::TSqliteStatement(TSqliteDb& db, const char* sql) : Db(db)
{
    const int code = sqlite3_prepare_v3(Db.Handle(), sql, -1, SQLITE_PREPARE_PERSISTENT, &Statement, nullptr);
    if (code != SQLITE_OK)
        Db.Fail(code);
}

TSqliteStatement::~TSqliteStatement()
{
    sqlite3_finalize(Statement);
}

TSqliteStatement& TSqliteStatement::Bind(int index, std::int64_t value)
{
    const int code = sqlite3_bind_int64(Statement, index, value);
    if (code != SQLITE_OK)
        Db.Fail(code);
    return *this;
}

TSqliteStatement& TSqliteStatement::BindReal(int index, double value)
{
    const int code = sqlite3_bind_double(Statement, index, value);
    if (code != SQLITE_OK)
        Db.Fail(code);
    return *this;
}

TSqliteStatement& TSqliteStatement::Bind(int index, const std::string& value)
{
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so `value` may go before the statement runs.
    const int code =
        sqlite3_bind_text(Statement, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    if (code != SQLITE_OK)
        Db.Fail(code);
    return *this;
}

TSqliteStatement& TSqliteStatement::BindNull(int index)
{
    const int code = sqlite3_bind_null(Statement, index);
    if (code != SQLITE_OK)
        Db.Fail(code);
    return *this;
}

bool TSqliteStatement::Step()
{
    const int code = sqlite3_step(Statement);
    if (code == SQLITE_ROW)
        return true;
    // Reset on an error as well as at the end, and before Fail throws, so the statement can be
    // bound and run again.
    sqlite3_reset(Statement);
    if (code != SQLITE_DONE)
        Db.Fail(code);
    return false;
}

void TSqliteStatement::Run()
{
    while (Step()) {
    }
}

void TSqliteStatement::Reset()
{
    sqlite3_reset(Statement);
}

bool TSqliteStatement::IsNull(int column) const
{
    return sqlite3_column_type(Statement, column) == SQLITE_NULL;
}

std::int64_t TSqliteStatement::Int(int column) const
{
    return sqlite3_column_int64(Statement, column);
}

double TSqliteStatement::Real(int column) const
{
    return sqlite3_column_double(Statement, column);
}

std::string TSqliteStatement::Text(int column) const
{
    // The text is fetched before its byte count, so that the count is of the UTF-8 form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(Statement, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(Statement, column))) : std::string();
}

TSqliteTransaction::TSqliteTransaction(TSqliteDb& db) : Db(db)
{
    // IMMEDIATE: the write lock is taken now, so a busy store fails here and
    // not halfway through.
    Db.Exec("BEGIN IMMEDIATE");
}

TSqliteTransaction::~TSqliteTransaction()
{
    // Calls SQLite directly, because Exec could throw while another exception is unwinding.
    if (Open)
        sqlite3_exec(Db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TSqliteTransaction::Commit()
{
    Db.Exec("COMMIT");
    // Reached only when COMMIT succeeded; if it throws, the destructor still rolls back.
    Open = false;
}
