/*
 * Works out where the installation's database lives and wraps its connection. InstalledDatabase
 * prefers a PostgreSQL database named in the server settings, then a kvtr42.db file under
 * ZNP_INSTALL, then ":memory:". The location text alone decides, by its postgres prefix, which
 * engine Database opens. Database, Transaction and Statement forward to the engine's Connection
 * and Cursor, and Transaction rolls back whatever is not committed. EnsureSchema brings a
 * component's tables to the newest version by running the missing migrations in order and
 * recording the version in KV_SCHEMA.
 */
#include "InstallationDb.h"

#include <strings.h>

#include <cctype>
#include <optional>
#include <cstdlib>
#include <filesystem>

#include "runtime/TrovaneINI.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"

namespace znp::storage {

namespace {

// rfind starting at position 0 can only match at the start, so this is a prefix test.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Keeps letters, digits and -._~ and writes every other byte as '%' and two upper-case hex digits.
// A space (0x20) gives c >> 4 = 2 and c & 15 = 0, so it becomes "%20", and an '&', '=' or '/' in a
// value cannot end its field early.
std::string PercentEncoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Row and column count from 0 and are shifted by the array's low bounds; anything other than a
// two-dimensional array gives an empty text.
std::string CellText(const Variant& table, int row, int column) {
    if (!table.IsArray() || table.DimCount() != 2) return std::string();
    return VarToStr(table.At(table.LowBound(1) + row, table.LowBound(2) + column));
}

// The main database of the server settings, when they choose PostgreSQL. "MainServerName" is a
// host, "host:port", or a socket folder (optionally with ":port").
std::optional<DatabaseLocation> PostgresOfSettings() {
    // In the first row, column 3 names the engine, 4 the database, 5 the host, 1 the user, 2 the
    // password and 6 the connect timeout. Settings without a file mean no PostgreSQL.
    TTrovaneIniS settings;
    if (settings.SettingsFile().empty()) return std::nullopt;
    const Variant& table = settings.DBSettings();
    if (strcasecmp(Trim(CellText(table, 0, 3)).c_str(), "PostgreSQL") != 0) return std::nullopt;
    std::string host = Trim(CellText(table, 0, 5));
    int port = 0;
    // A port is split off only when the text after the last colon is all digits. "db:5433" gives
    // host "db" and port 5433, while "db:" or "/run/pg:x" stay whole with port 0.
    if (const auto colon = host.rfind(':'); colon != std::string::npos && colon + 1 < host.size() &&
                                            host.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
        port = std::atoi(host.c_str() + colon + 1);
        host.resize(colon);
    }
    const std::string database = Trim(CellText(table, 0, 4));
    if (database.empty())
        throw EStorageError("the server settings " + settings.SettingsFile() +
                            " choose PostgreSQL but name no database (\"MainDBName\")");
    DatabaseLocation location;
    // A port of 0, or a timeout text that atoi reads as 0, is left out of the URI by
    // PostgresLocation.
    location.Location = PostgresLocation(host, port, database, Trim(CellText(table, 0, 1)), CellText(table, 0, 2),
                                         std::atoi(CellText(table, 0, 6).c_str()));
    IniFile file(settings.SettingsFile());
    location.Channel = Trim(file.ReadString("DBE Setting", "JobChannel", kDefaultJobChannel));
    // A blank JobChannel entry falls back to the default channel, as a missing one does.
    if (location.Channel.empty()) location.Channel = kDefaultJobChannel;
    return location;
}

}  // namespace

bool IsPostgresLocation(const std::string& location) {
    return StartsWith(location, "postgresql://") || StartsWith(location, "postgres://");
}

DatabaseLocation InstalledDatabase() {
    if (auto postgres = PostgresOfSettings()) return *postgres;
    const char* install = std::getenv("ZNP_INSTALL");
    // The server settings were consulted first, so a PostgreSQL choice there wins even when
    // ZNP_INSTALL is unset or empty.
    if (!install || !*install) return {":memory:", kDefaultJobChannel};
    return {(std::filesystem::path(install) / "kvtr42.db").string(), kDefaultJobChannel};
}

std::string InstallationDatabasePath() { return InstalledDatabase().Location; }

std::string InstallationFolderProblem(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    // An empty answer means the folder is accepted. The error_code overloads keep filesystem
    // failures from throwing, so a folder that cannot be inspected reads as missing.
    if (folder.empty()) return "no installation folder is named";
    if (!fs::exists(folder, error)) return folder + " does not exist";
    if (!fs::is_directory(folder, error)) return folder + " is no folder";
    // Settings, a registry file, or the database itself: a folder with its database already has
    // nothing created in it.
    for (const char* marker : {"TrovaneC.ini", "TrovaneS.ini", "registry.ini", "kvtr42.db"})
        if (fs::is_regular_file(fs::path(folder) / marker, error)) return "";
    const std::string registered = InstallFolder();
    // A folder with none of the markers is still accepted when it is the one InstallFolder
    // reports. equivalent compares the folders themselves, so two spellings of one folder match.
    if (!registered.empty() && fs::equivalent(registered, folder, error)) return "";
    return folder + " is no installation folder: it holds no settings (TrovaneC.ini, TrovaneS.ini), no registry "
                    "file (registry.ini) and no database (kvtr42.db), and the registry does not name it";
}

DatabaseLocation ProgramDatabase() {
    const DatabaseLocation where = InstalledDatabase();
    // A PostgreSQL database of the server settings is used wherever ZNP_INSTALL points.
    if (IsPostgresLocation(where.Location)) return where;
    const char* install = std::getenv("ZNP_INSTALL");
    // For SQLite the folder must be named and look like an installation; otherwise EStorageError
    // carries the problem text.
    if (!install || !*install) throw EStorageError("ZNP_INSTALL does not name the installation folder");
    if (const std::string problem = InstallationFolderProblem(install); !problem.empty()) throw EStorageError(problem);
    return where;
}

bool DatabaseExists(const std::string& location) {
    // A PostgreSQL location counts as existing without contacting the server, and ":memory:" never
    // exists.
    if (IsPostgresLocation(location)) return true;
    std::error_code error;
    return location != ":memory:" && std::filesystem::exists(location, error);
}

std::string PostgresLocation(const std::string& host, int port, const std::string& database, const std::string& user,
                             const std::string& password, int connectTimeout) {
    std::string uri = "postgresql:///" + PercentEncoded(database);
    std::string query;
    auto add = [&query](const char* key, const std::string& value) {
        if (value.empty()) return;
        query += (query.empty() ? "?" : "&") + std::string(key) + "=" + PercentEncoded(value);
    };
    add("host", host);
    add("port", port > 0 ? std::to_string(port) : std::string());
    add("user", user);
    add("password", password);
    add("connect_timeout", connectTimeout > 0 ? std::to_string(connectTimeout) : std::string());
    return uri + query;
}

std::string DisplayName(const std::string& location) {
    if (!IsPostgresLocation(location)) return location;
    // The password is a query parameter or the part after "user:" before "@".
    std::string shown = location;
    // Erases from after the separator through the next '&', so "...host=db&password=x&user=u"
    // becomes "...host=db&user=u". A password at the end leaves a trailing '&' or '?', which is
    // then dropped.
    for (const char* key : {"?password=", "&password="}) {
        const auto at = shown.find(key);
        if (at == std::string::npos) continue;
        const auto end = shown.find('&', at + 1);
        shown.erase(at + 1, (end == std::string::npos ? shown.size() : end + 1) - (at + 1));
        if (!shown.empty() && (shown.back() == '&' || shown.back() == '?')) shown.pop_back();
    }
    const auto scheme = shown.find("://") + 3;
    const auto at = shown.find('@', scheme);
    const auto slash = shown.find('/', scheme);
    if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
        const auto colon = shown.find(':', scheme);
        if (colon != std::string::npos && colon < at) shown.erase(colon, at - colon);
    }
    return shown;
}

// name_ is the display form, so the messages built by Fail and EnsureSchema leave the password
// out.
Database::Database(const std::string& location) : path_(location), name_(DisplayName(location)) {
    connection_ = IsPostgresLocation(location) ? detail::OpenPostgres(location, name_) : detail::OpenSqlite(location, name_);
}

Database::~Database() = default;

void Database::Fail(const std::string& what) const {
    throw EStorageError("Database " + name_ + ": " + what + ": " + connection_->LastError());
}

void Database::Exec(const std::string& sql) { connection_->Exec(sql); }
int Database::Changes() const { return connection_->Changes(); }
void Database::LockForWrite(const std::string& resource) { connection_->LockForWrite(resource); }
bool Database::HasTable(const std::string& name) { return connection_->HasTable(name); }
void Database::Notify(const std::string& channel, const std::string& payload) { connection_->Notify(channel, payload); }

const char* Database::RowLock(bool skipLocked) const {
    // SQLite gets an empty suffix. On PostgreSQL, skipLocked lets a query pass over rows another
    // transaction has locked instead of waiting for them.
    if (!IsPostgres()) return "";
    return skipLocked ? " FOR UPDATE SKIP LOCKED" : " FOR UPDATE";
}

Transaction::Transaction(Database& db, Kind kind) : db_(db) { db_.connection_->Begin(kind == Kind::Immediate); }

// open_ is cleared only after the engine's commit returns. An early return, an exception or a
// failing Commit therefore ends in a rollback here.
Transaction::~Transaction() {
    if (!open_) return;
    try {
        db_.connection_->Rollback();
    } catch (...) {
        // A failed rollback leaves the engine to roll back when the connection closes.
    }
}

void Transaction::Commit() {
    db_.connection_->Commit();
    open_ = false;
}

Statement::Statement(Database& db, const char* sql, Rows rows)
    : cursor_(db.connection_->Prepare(sql, rows == Rows::InBatches)) {}
Statement::~Statement() = default;

// A string bound with Bind goes in as a blob, so code-page bytes are stored and compared as they
// arrived; BindText is used for TEXT columns such as KV_SCHEMA.COMPONENT.
Statement& Statement::Bind(const std::string& text) {
    cursor_->BindBlob(text);
    return *this;
}

Statement& Statement::BindText(const std::string& text) {
    cursor_->BindText(text);
    return *this;
}

Statement& Statement::Bind(std::int64_t value) {
    cursor_->BindInt(value);
    return *this;
}

Statement& Statement::Bind(double value) {
    cursor_->BindDouble(value);
    return *this;
}

Statement& Statement::BindNull() {
    cursor_->BindNull();
    return *this;
}

bool Statement::Step() { return cursor_->Step(); }
void Statement::Reset() { cursor_->Reset(); }
bool Statement::IsNull(int column) const { return cursor_->IsNull(column); }
std::string Statement::Text(int column) const { return cursor_->Text(column); }
std::int64_t Statement::Int(int column) const { return cursor_->Int(column); }
double Statement::Double(int column) const { return cursor_->Double(column); }

namespace {

int ReadVersion(Database& db, const std::string& component) {
    Statement s(db, "SELECT VERSION FROM KV_SCHEMA WHERE COMPONENT = ?");
    s.BindText(component);
    // A component without a row is version 0, the state before its first migration.
    return s.Step() ? static_cast<int>(s.Int(0)) : 0;
}

}  // namespace

int SchemaVersion(Database& db, const std::string& component) {
    return db.HasTable("KV_SCHEMA") ? ReadVersion(db, component) : 0;
}

void EnsureSchema(Database& db, const std::string& component, const std::vector<std::string>& migrations) {
    const int newest = static_cast<int>(migrations.size());
    // Most opens find the database current: answer without taking a lock.
    if (SchemaVersion(db, component) == newest) return;
    // The version is read again under the KV_SCHEMA lock, because another process may have
    // migrated between the unlocked check and the lock.
    Transaction transaction(db);
    db.LockForWrite("KV_SCHEMA");
    db.Exec("CREATE TABLE IF NOT EXISTS KV_SCHEMA (COMPONENT TEXT PRIMARY KEY, VERSION INTEGER NOT NULL)");
    const int version = ReadVersion(db, component);
    // A database newer than this program is refused, and the Transaction destructor rolls back the
    // table creation above.
    if (version > newest)
        throw EStorageError("Database " + db.Name() + ": the tables of \"" + component + "\" are of version " +
                            std::to_string(version) + ", newer than this program knows (" + std::to_string(newest) +
                            ")");
    // Migration v turns version v into v + 1. From version 0 with one migration, only
    // migrations[0] runs and version 1 is recorded below.
    for (int v = version; v < newest; ++v) db.Exec(migrations[static_cast<std::size_t>(v)]);
    Statement s(db, "INSERT INTO KV_SCHEMA (COMPONENT, VERSION) VALUES (?, ?) "
                    "ON CONFLICT (COMPONENT) DO UPDATE SET VERSION = excluded.VERSION");
    s.BindText(component).Bind(newest);
    s.Run();
    transaction.Commit();
}

void EnsureSchema(Database& db, const std::string& component, const SchemaSteps& steps) {
    // Takes the migration list for the connection's engine, so each engine runs its own SQL under
    // one version count.
    EnsureSchema(db, component, steps.For(db.Kind()));
}

}  // namespace znp::storage
