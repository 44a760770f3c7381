// The installation's database. By default one SQLite file, "<installation>/kvtr42.db", that every
// process of an installation (clients, job runners, the server module, the demo-data generator)
// opens at the same time, in WAL mode with a busy timeout, so readers never block the writer and
// writers wait for each other instead of failing. When the server settings name a PostgreSQL
// database ("TrovaneS.ini", "DBE Setting": "MainDBType" PostgreSQL), the same tables live there
// instead and are shared by the application servers and job runners of several machines.
//
// A database is named by its location: a file path (":memory:" for a private one in memory), or a
// "postgresql://" connection URI. Statements are written once, with "?" parameters, in the SQL
// both engines understand; what differs (row locks, locks of writers, schema texts) is asked of
// the Database.
//
// Each component that keeps tables here owns a schema version in the table KV_SCHEMA
// (COMPONENT, VERSION) and lists its migrations in order; `EnsureSchema` applies the ones a
// database has not seen yet, in one transaction that holds the schema against other writers, so
// two processes opening an old database at once upgrade it once.
//
// Texts are bound and read as blobs (BYTEA on PostgreSQL): they are byte strings in the database
// code page and are kept and compared byte for byte. BindText is for the ASCII words of the
// tables (statuses, numbers, kinds). A NULL reads as the empty text and as 0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Connection.h"
#include "Kvtr42C/Exception.h"

namespace znp::storage {

// A database that cannot be opened, read or written; the text names the database (never its
// password) and the engine's reason.
class EStorageError : public EOleError {
public:
    using EOleError::EOleError;
};

// The channel runners listen on for new jobs when the server settings name none.
inline constexpr const char* kDefaultJobChannel = "kvtr42_jobs";

struct DatabaseLocation {
    std::string Location;  // a file path, ":memory:", or a "postgresql://" URI
    std::string Channel;   // PostgreSQL: the notification channel of new jobs
};

// Where the installation keeps its tables: the PostgreSQL database of the server settings when
// they choose one, otherwise "<ZNP_INSTALL>/kvtr42.db", or ":memory:" when no installation folder
// is set. A PostgreSQL setting that cannot be used raises EStorageError with the reason.
DatabaseLocation InstalledDatabase();
std::string InstallationDatabasePath();
// Why Folder is no installation folder, or empty when it is one: an installation folder exists
// and holds its settings ("TrovaneC.ini" or "TrovaneS.ini"), its registry file ("registry.ini") or
// its database ("kvtr42.db"), or the registry names it as the installation ("ClientPath",
// "ServerPath").
std::string InstallationFolderProblem(const std::string& folder);
// The database of the installation a program was started for, as InstalledDatabase, but refused
// with EStorageError (and nothing created) when ZNP_INSTALL is not set or names a folder that is
// no installation: a job tool or runner must not make a database in a mistyped or foreign folder.
DatabaseLocation ProgramDatabase();

bool IsPostgresLocation(const std::string& location);
// A file that exists, or a PostgreSQL location (the server answers for it when it is opened).
bool DatabaseExists(const std::string& location);
// The connection URI of a PostgreSQL database. Host: a name, an address, or a socket folder
// (beginning with "/"); Port 0 and an empty user or password leave libpq's defaults.
std::string PostgresLocation(const std::string& host, int port, const std::string& database, const std::string& user,
                             const std::string& password, int connectTimeout = 0);
// Location as messages may show it: a URI without its password.
std::string DisplayName(const std::string& location);

class Database {
public:
    // Opens the location: a file is created when missing; ":memory:" is a private database of
    // this connection; a PostgreSQL database must exist.
    explicit Database(const std::string& location);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::string& Path() const { return path_; }
    // How messages name it (without a password).
    const std::string& Name() const { return name_; }
    Engine Kind() const { return connection_->Kind(); }
    bool IsPostgres() const { return Kind() == Engine::PostgreSQL; }

    // Runs statements without results; raises EStorageError with the reason.
    void Exec(const std::string& sql);
    // Rows changed by the last statement.
    int Changes() const;
    [[noreturn]] void Fail(const std::string& what) const;

    // Inside a transaction: waits until no other connection holds Resource, then holds it until
    // the transaction ends. An immediate SQLite transaction already holds the whole file.
    void LockForWrite(const std::string& resource);
    // The end of a SELECT that locks the rows it answers until the transaction ends; SkipLocked
    // passes over rows another transaction holds. SQLite needs none (one writer at a time).
    const char* RowLock(bool skipLocked) const;
    bool HasTable(const std::string& name);
    // PostgreSQL: wakes every listener of Channel when the transaction commits. SQLite: nothing
    // (runners of a file are woken through the installation folder).
    void Notify(const std::string& channel, const std::string& payload);

private:
    friend class Transaction;
    friend class Statement;
    std::string path_;
    std::string name_;
    std::unique_ptr<detail::Connection> connection_;
};

// A transaction that rolls back unless committed. Immediate takes the write lock at once, so a
// read-then-write inside it cannot be overtaken by another writer.
class Transaction {
public:
    enum class Kind { Deferred, Immediate };
    // On PostgreSQL both kinds are one transaction; writers that must not overtake each other
    // say so with LockForWrite or RowLock.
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
    // All: the rows are read at once (a statement of a few rows, or none). InBatches: a result of
    // any size, read a batch at a time; other statements may run between its rows.
    enum class Rows { All, InBatches };
    Statement(Database& db, const char* sql, Rows rows = Rows::All);
    Statement(Database& db, const std::string& sql, Rows rows = Rows::All) : Statement(db, sql.c_str(), rows) {}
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
    std::unique_ptr<detail::Cursor> cursor_;
};

// Waits for the notifications of one channel of a PostgreSQL database, on a connection of its
// own, so that a sleeping job runner is woken the moment a job is queued on any machine.
class Listener {
public:
    // Raises EStorageError when the database cannot be reached.
    Listener(const std::string& location, const std::string& channel);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Waits until a notification arrives or Seconds pass (a signal ends the wait too); true when
    // one arrived. Reads every notification that is waiting. A connection that was lost is made
    // again, and that counts as a wake-up: notifications sent meanwhile are gone.
    bool Wait(double seconds);
    // The connection's socket, readable when a notification may have come (-1 while there is no
    // connection): for a runner that sleeps on more than the channel.
    int Fd() const;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// The migrations of one component: Migrations[i] moves version i to i + 1, in each engine's SQL.
// A released step is never changed, only appended to.
struct SchemaSteps {
    std::vector<std::string> SQLite;
    std::vector<std::string> PostgreSQL;
    const std::vector<std::string>& For(Engine engine) const { return engine == Engine::PostgreSQL ? PostgreSQL : SQLite; }
};

// Brings the component's tables to the newest version. A database of a newer version than this
// build knows is refused (nothing is changed).
void EnsureSchema(Database& db, const std::string& component, const std::vector<std::string>& migrations);
void EnsureSchema(Database& db, const std::string& component, const SchemaSteps& steps);
// The component's version in this database (0 when it has none).
int SchemaVersion(Database& db, const std::string& component);

}  // namespace znp::storage
