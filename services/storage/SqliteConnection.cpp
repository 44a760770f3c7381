// The embedded engine: one SQLite file shared by the processes of one machine.
#include <sqlite3.h>

#include <filesystem>

#include "InstallationDb.h"

namespace znp::storage::detail {

namespace {

// Declared ahead so that SqliteCursor can hold a reference to the connection. The cursor members
// that call Fail are defined after SqliteConnection is complete.
class SqliteConnection;

// Wraps one prepared statement. Parameters are bound by position in the order of the calls, and
// every failure throws through the connection's Fail, so the message carries the database name and
// SQLite's message.
class SqliteCursor : public Cursor {
public:
    SqliteCursor(SqliteConnection& connection, const char* sql);
    ~SqliteCursor() override { sqlite3_finalize(stmt_); }

    void BindBlob(const std::string& bytes) override {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may be destroyed right after
        // the call.
        Check(sqlite3_bind_blob64(stmt_, ++bound_, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
    }
    void BindText(const std::string& text) override {
        Check(sqlite3_bind_text64(stmt_, ++bound_, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    }
    void BindInt(std::int64_t value) override { Check(sqlite3_bind_int64(stmt_, ++bound_, value)); }
    void BindDouble(double value) override { Check(sqlite3_bind_double(stmt_, ++bound_, value)); }
    void BindNull() override { Check(sqlite3_bind_null(stmt_, ++bound_)); }
    bool Step() override;
    // Resetting bound_ makes the next bind go to parameter 1 again. Otherwise the binds would run
    // past the last parameter and fail.
    void Reset() override {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        bound_ = 0;
    }
    bool IsNull(int column) const override { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::string Text(int column) const override {
        // Reading the value as a blob keeps embedded NUL bytes, with the length taken from
        // sqlite3_column_bytes. A NULL or empty value gives an empty string.
        const void* data = sqlite3_column_blob(stmt_, column);
        return data ? std::string(static_cast<const char*>(data), sqlite3_column_bytes(stmt_, column)) : std::string();
    }
    std::int64_t Int(int column) const override { return sqlite3_column_int64(stmt_, column); }
    double Double(int column) const override { return sqlite3_column_double(stmt_, column); }

private:
    SqliteConnection& connection_;
    sqlite3_stmt* stmt_ = nullptr;
    // Number of parameters bound since the last Reset. SQLite numbers parameters from 1, so the
    // pre-increment in each Bind gives 1 on the first call.
    int bound_ = 0;

    void Check(int rc);
};

class SqliteConnection : public Connection {
public:
    SqliteConnection(const std::string& path, const std::string& name) : name_(name) {
        // The in-memory database has no file and so needs no folder. An error while creating the
        // folders is ignored here and shows up as an open failure instead.
        if (path != ":memory:") {
            std::error_code error;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
        }
        // FULLMUTEX serialises every use of this handle, so it may be shared between threads.
        const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
        if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
            // A failed open can still return a handle that carries the message, so the message is
            // read before the handle is closed. A null handle means allocation failed.
            const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw EStorageError("Database " + name + ": " + reason);
        }
        // Waits up to 10 s for a lock held by another process before answering busy.
        sqlite3_busy_timeout(db_, 10000);
        // The destructor does not run when the constructor throws, so the handle is closed here.
        try {
            if (path != ":memory:") UseWriteAheadLog();
            Exec("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON");
        } catch (...) {
            sqlite3_close(db_);
            db_ = nullptr;
            throw;
        }
    }
    ~SqliteConnection() override { sqlite3_close(db_); }

    sqlite3* Handle() const { return db_; }

    // Switching a new file to WAL needs it to itself for a moment, and SQLite answers "locked" at
    // once instead of waiting when another connection opens the same new file: wait as for a lock.
    void UseWriteAheadLog() {
        // Retries every 5 ms, for about 10 s in all, to match the busy timeout. Any error other
        // than SQLITE_BUSY is rethrown at once.
        for (int waited = 0;; waited += 5) {
            try {
                Exec("PRAGMA journal_mode=WAL");
                return;
            } catch (const EStorageError&) {
                if (sqlite3_errcode(db_) != SQLITE_BUSY || waited >= 10000) throw;
                sqlite3_sleep(5);
            }
        }
    }
    [[noreturn]] void Fail(const std::string& what) const {
        // Must follow the failing call directly: a later call on the handle would replace the
        // message.
        throw EStorageError("Database " + name_ + ": " + what + ": " + sqlite3_errmsg(db_));
    }

    Engine Kind() const override { return Engine::SQLite; }
    void Exec(const std::string& sql) override {
        char* error = nullptr;
        // Runs every statement in the string in turn. The message from the statement itself is
        // preferred over the handle's, and it is freed with sqlite3_free.
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string reason = error ? error : sqlite3_errmsg(db_);
            sqlite3_free(error);
            throw EStorageError("Database " + name_ + ": " + reason);
        }
    }
    int Changes() const override { return sqlite3_changes(db_); }
    // SQLite steps through any result row by row.
    std::unique_ptr<Cursor> Prepare(const char* sql, bool) override { return std::make_unique<SqliteCursor>(*this, sql); }
    // IMMEDIATE takes the write lock at the start, so writes later in the transaction do not fail
    // on lock contention. A plain BEGIN takes locks only when the file is first accessed.
    void Begin(bool immediate) override { Exec(immediate ? "BEGIN IMMEDIATE" : "BEGIN"); }
    void Commit() override { Exec("COMMIT"); }
    void Rollback() override { Exec("ROLLBACK"); }
    // The immediate transaction holds the file's write lock: nothing more to hold.
    void LockForWrite(const std::string&) override {}
    bool HasTable(const std::string& name) override {
        // The name is compared without regard to case, and only tables match. The probe statement
        // is finalised when the function returns.
        SqliteCursor probe(*this, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)");
        probe.BindText(name);
        return probe.Step();
    }
    void Notify(const std::string&, const std::string&) override {}
    std::string LastError() const override { return sqlite3_errmsg(db_); }

private:
    std::string name_;
    sqlite3* db_ = nullptr;
};

SqliteCursor::SqliteCursor(SqliteConnection& connection, const char* sql) : connection_(connection) {
    // With -1, SQLite reads the SQL up to its NUL. When preparation fails, Fail throws out of the
    // constructor.
    if (sqlite3_prepare_v2(connection.Handle(), sql, -1, &stmt_, nullptr) != SQLITE_OK) connection_.Fail("prepare");
}

void SqliteCursor::Check(int rc) {
    if (rc != SQLITE_OK) connection_.Fail("bind");
}

bool SqliteCursor::Step() {
    // Returns true while a row is available and false once the statement is done. Any other result
    // throws.
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) connection_.Fail("step");
    return false;
}

}  // namespace

std::unique_ptr<Connection> OpenSqlite(const std::string& path, const std::string& name) {
    // The path ":memory:" opens a private in-memory database, with no folder creation and no WAL.
    return std::make_unique<SqliteConnection>(path, name);
}

}  // namespace znp::storage::detail
