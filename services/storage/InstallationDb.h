// The installation's database: one SQLite file, "<installation>/kvtr42.db", that every process of
// an installation (clients, job runners, the server module, the demo-data generator) opens at the
// same time. It is opened in WAL mode with a busy timeout, so readers never block the writer and
// writers wait for each other instead of failing.
//
// Each component that keeps tables here owns a schema version in the table KV_SCHEMA
// (COMPONENT, VERSION) and lists its migrations in order; `EnsureSchema` applies the ones a file
// has not seen yet, in one immediate transaction, so two processes opening an old file at once
// upgrade it once.
//
// Texts are bound and read as blobs: they are byte strings in the database code page and are
// kept and compared byte for byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Kvtr42C/Exception.h"

struct sqlite3;
struct sqlite3_stmt;

namespace znp::storage {

// A database that cannot be opened, read or written; the text names the file and SQLite's reason.
class EStorageError : public EOleError {
public:
    using EOleError::EOleError;
};

// "<ZNP_INSTALL>/kvtr42.db", or ":memory:" when no installation folder is set.
std::string InstallationDatabasePath();

class Database {
public:
    // Opens (and creates) the file; ":memory:" is a private database of this connection.
    explicit Database(const std::string& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* Handle() const { return db_; }
    const std::string& Path() const { return path_; }

    // Runs statements without results; raises EStorageError with the reason.
    void Exec(const std::string& sql);
    std::int64_t LastInsertRowId() const;
    int Changes() const;
    [[noreturn]] void Fail(const std::string& what) const;

private:
    std::string path_;
    sqlite3* db_ = nullptr;
};

// A transaction that rolls back unless committed. Immediate takes the write lock at once, so a
// read-then-write inside it cannot be overtaken by another writer.
class Transaction {
public:
    enum class Kind { Deferred, Immediate };
    explicit Transaction(Database& db, Kind kind = Kind::Immediate);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

private:
    Database& db_;
    bool open_ = true;
};

class Statement {
public:
    Statement(Database& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds the next parameter.
    Statement& Bind(const std::string& text);   // as a blob: the bytes exactly
    Statement& BindText(const std::string& text);  // as text (for columns compared as text)
    Statement& Bind(std::int64_t value);
    Statement& Bind(int value) { return Bind(static_cast<std::int64_t>(value)); }
    Statement& Bind(double value);
    Statement& BindNull();
    template <typename T>
    Statement& Bind(const std::optional<T>& value) { return value ? Bind(*value) : BindNull(); }

    // True while there is a row.
    bool Step();
    // Runs a statement without rows (or ignores them).
    void Run() { while (Step()) {} }
    // Clears the bindings for the next use.
    void Reset();

    bool IsNull(int column) const;
    std::string Text(int column) const;
    std::int64_t Int(int column) const;
    double Double(int column) const;

private:
    Database& db_;
    sqlite3_stmt* stmt_ = nullptr;
    int bound_ = 0;
};

// Brings the component's tables to the newest version: migration i moves version i to i + 1.
// A file of a newer version than this build knows is refused (nothing is changed).
void EnsureSchema(Database& db, const std::string& component, const std::vector<std::string>& migrations);
// The component's version in this file (0 when it has none).
int SchemaVersion(Database& db, const std::string& component);

}  // namespace znp::storage
