// What a database connection of the installation does, whichever engine keeps the tables: the
// embedded SQLite file or a PostgreSQL server. Database, Statement and Transaction
// (InstallationDb.h) are written against this; each engine has one file that implements it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace znp::storage {

enum class Engine { SQLite, PostgreSQL };

namespace detail {

// One prepared statement: parameters bound in order, then stepped through its rows.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual void BindBlob(const std::string& bytes) = 0;
    virtual void BindText(const std::string& text) = 0;
    virtual void BindInt(std::int64_t value) = 0;
    virtual void BindDouble(double value) = 0;
    virtual void BindNull() = 0;
    virtual bool Step() = 0;
    virtual void Reset() = 0;
    virtual bool IsNull(int column) const = 0;
    virtual std::string Text(int column) const = 0;
    virtual std::int64_t Int(int column) const = 0;
    virtual double Double(int column) const = 0;
};

class Connection {
public:
    virtual ~Connection() = default;
    virtual Engine Kind() const = 0;
    virtual void Exec(const std::string& sql) = 0;
    virtual int Changes() const = 0;
    // Batched: the rows come a batch at a time, so a result of any size takes little memory here.
    virtual std::unique_ptr<Cursor> Prepare(const char* sql, bool batched) = 0;
    virtual void Begin(bool immediate) = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // Holds Resource for the rest of the transaction against every other connection's claim of it.
    virtual void LockForWrite(const std::string& resource) = 0;
    virtual bool HasTable(const std::string& name) = 0;
    // Tells every listener of Channel, when the transaction commits (at once outside one).
    virtual void Notify(const std::string& channel, const std::string& payload) = 0;
    // The engine's reason of the last failure.
    virtual std::string LastError() const = 0;
};

// Name: how messages name the database (never with a password).
std::unique_ptr<Connection> OpenSqlite(const std::string& path, const std::string& name);
std::unique_ptr<Connection> OpenPostgres(const std::string& location, const std::string& name);

}  // namespace detail
}  // namespace znp::storage
