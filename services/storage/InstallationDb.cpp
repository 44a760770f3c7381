#include "InstallationDb.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

namespace znp::storage {

std::string InstallationDatabasePath() {
    const char* install = std::getenv("ZNP_INSTALL");
    if (!install || !*install) return ":memory:";
    return (std::filesystem::path(install) / "kvtr42.db").string();
}

Database::Database(const std::string& path) : path_(path) {
    if (path != ":memory:") {
        std::error_code error;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    }
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw EStorageError("Database " + path + ": " + reason);
    }
    sqlite3_busy_timeout(db_, 10000);
    try {
        if (path != ":memory:") Exec("PRAGMA journal_mode=WAL");
        Exec("PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON");
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

Database::~Database() { sqlite3_close(db_); }

void Database::Fail(const std::string& what) const {
    throw EStorageError("Database " + path_ + ": " + what + ": " + sqlite3_errmsg(db_));
}

void Database::Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string reason = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw EStorageError("Database " + path_ + ": " + reason);
    }
}

std::int64_t Database::LastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }
int Database::Changes() const { return sqlite3_changes(db_); }

Transaction::Transaction(Database& db, Kind kind) : db_(db) {
    db_.Exec(kind == Kind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN");
}

Transaction::~Transaction() {
    if (!open_) return;
    try {
        db_.Exec("ROLLBACK");
    } catch (...) {
        // A failed rollback leaves SQLite to roll back when the connection closes.
    }
}

void Transaction::Commit() {
    db_.Exec("COMMIT");
    open_ = false;
}

Statement::Statement(Database& db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db.Handle(), sql, -1, &stmt_, nullptr) != SQLITE_OK) db_.Fail("prepare");
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::Bind(const std::string& text) {
    if (sqlite3_bind_blob64(stmt_, ++bound_, text.data(), text.size(), SQLITE_TRANSIENT) != SQLITE_OK)
        db_.Fail("bind");
    return *this;
}

Statement& Statement::BindText(const std::string& text) {
    if (sqlite3_bind_text64(stmt_, ++bound_, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        db_.Fail("bind");
    return *this;
}

Statement& Statement::Bind(std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, ++bound_, value) != SQLITE_OK) db_.Fail("bind");
    return *this;
}

Statement& Statement::Bind(double value) {
    if (sqlite3_bind_double(stmt_, ++bound_, value) != SQLITE_OK) db_.Fail("bind");
    return *this;
}

Statement& Statement::BindNull() {
    if (sqlite3_bind_null(stmt_, ++bound_) != SQLITE_OK) db_.Fail("bind");
    return *this;
}

bool Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) db_.Fail("step");
    return false;
}

void Statement::Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    bound_ = 0;
}

bool Statement::IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::string Statement::Text(int column) const {
    const void* data = sqlite3_column_blob(stmt_, column);
    return data ? std::string(static_cast<const char*>(data), sqlite3_column_bytes(stmt_, column)) : std::string();
}

std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::Double(int column) const { return sqlite3_column_double(stmt_, column); }

namespace {

void EnsureVersionTable(Database& db) {
    db.Exec("CREATE TABLE IF NOT EXISTS KV_SCHEMA (COMPONENT TEXT PRIMARY KEY, VERSION INTEGER NOT NULL)");
}

int ReadVersion(Database& db, const std::string& component) {
    Statement s(db, "SELECT VERSION FROM KV_SCHEMA WHERE COMPONENT = ?");
    s.BindText(component);
    return s.Step() ? static_cast<int>(s.Int(0)) : 0;
}

}  // namespace

int SchemaVersion(Database& db, const std::string& component) {
    EnsureVersionTable(db);
    return ReadVersion(db, component);
}

void EnsureSchema(Database& db, const std::string& component, const std::vector<std::string>& migrations) {
    const int newest = static_cast<int>(migrations.size());
    // Most opens find the file current: answer without taking the write lock.
    if (SchemaVersion(db, component) == newest) return;
    Transaction transaction(db);
    const int version = ReadVersion(db, component);
    if (version > newest)
        throw EStorageError("Database " + db.Path() + ": the tables of \"" + component + "\" are of version " +
                            std::to_string(version) + ", newer than this program knows (" + std::to_string(newest) +
                            ")");
    for (int v = version; v < newest; ++v) db.Exec(migrations[static_cast<std::size_t>(v)]);
    Statement s(db, "INSERT OR REPLACE INTO KV_SCHEMA (COMPONENT, VERSION) VALUES (?, ?)");
    s.BindText(component).Bind(newest);
    s.Run();
    transaction.Commit();
}

}  // namespace znp::storage
