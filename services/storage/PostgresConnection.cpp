// The shared engine: a PostgreSQL database that the application servers and job runners of
// several machines use at once. Statements keep the "?" parameters of the SQLite text (numbered
// to "$n" here); blobs travel as binary BYTEA parameters, so no byte of a text is ever quoted into
// SQL, and results arrive as text (BYTEA columns unescaped).
#include <poll.h>

#include <algorithm>
#include <utility>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#include "InstallationDb.h"
#include "LibPq.h"
#include "platform/SysUtils.h"

namespace znp::storage {

namespace detail {

namespace {

constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kFloat8Oid = 701;

// "?" and "?N" parameters become "$n"; quoted texts and identifiers are left alone. Runs of plain
// text are copied whole: a runner's record-and-claim statement is several kilobytes, made anew for
// every batch of jobs.
std::string Numbered(const char* sql) {
    std::string out;
    out.reserve(std::strlen(sql) + 32);
    int next = 0;
    for (const char* p = sql; *p;) {
        const std::size_t plain = std::strcspn(p, "?'\"");
        out.append(p, plain);
        p += plain;
        if (!*p) break;
        if (*p == '?') {
            ++p;
            out += '$';
            if (!(*p >= '0' && *p <= '9')) out += std::to_string(++next);
            continue;
        }
        // A quoted text or identifier, through its closing quote (or the end).
        const char* close = std::strchr(p + 1, *p);
        const std::size_t length = close ? static_cast<std::size_t>(close - p) + 1 : std::strlen(p);
        out.append(p, length);
        p += length;
    }
    return out;
}

std::string Reason(const char* message) {
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text.empty() ? std::string("no answer from the server") : text;
}

void IgnoreNotice(void*, const char*) {}

PGconn* Connect(const std::string& location, const std::string& name) {
    LoadLibPq();
    PGconn* conn = PQconnectdb(location.c_str());
    if (!conn) throw EStorageError("Database " + name + ": out of memory");
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string reason = Reason(PQerrorMessage(conn));
        PQfinish(conn);
        throw EStorageError("Database " + name + ": " + reason);
    }
    // "already exists, skipping" and the like are not for the user's terminal.
    PQsetNoticeProcessor(conn, IgnoreNotice, nullptr);
    return conn;
}

// A stable 64-bit number for an advisory lock's name.
long long LockKey(const std::string& resource) { return static_cast<long long>(Fnv1a64(resource)); }

using ResultPtr = std::unique_ptr<PGresult, decltype(&::PQclear)>;

class PostgresConnection;

// A statement's rows come whole, or (batched) through a cursor of the server that holds the
// result, a batch per FETCH: other statements of the connection may run between two batches.
class PostgresCursor : public Cursor {
public:
    PostgresCursor(PostgresConnection& connection, const char* sql, bool batched)
        : connection_(connection), sql_(Numbered(sql)), batched_(batched) {}
    ~PostgresCursor() override { Close(); }

    void BindBlob(const std::string& bytes) override { Add(bytes, kByteaOid, 1); }
    void BindText(const std::string& text) override { Add(text, 0, 0); }
    void BindInt(std::int64_t value) override { Add(std::to_string(value), kInt8Oid, 0); }
    void BindDouble(double value) override {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", value);
        Add(text, kFloat8Oid, 0);
    }
    void BindNull() override {
        values_.emplace_back();
        null_.push_back(true);
        types_.push_back(0);
        formats_.push_back(0);
    }
    bool Step() override;
    void Reset() override {
        Close();
        result_.reset();
        values_.clear();
        null_.clear();
        types_.clear();
        formats_.clear();
        row_ = -1;
    }
    bool IsNull(int column) const override { return PQgetisnull(result_.get(), row_, column) != 0; }
    std::string Text(int column) const override;
    std::int64_t Int(int column) const override {
        const char* value = PQgetvalue(result_.get(), row_, column);
        if (value[0] == 't' && value[1] == 0) return 1;  // a boolean
        return std::strtoll(value, nullptr, 10);
    }
    double Double(int column) const override { return std::strtod(PQgetvalue(result_.get(), row_, column), nullptr); }

private:
    PostgresConnection& connection_;
    std::string sql_;
    std::vector<std::string> values_;
    std::vector<bool> null_;
    std::vector<Oid> types_;
    std::vector<int> formats_;
    ResultPtr result_{nullptr, PQclear};
    int row_ = -1;
    bool batched_ = false;
    std::string cursorName_;  // while the server holds a cursor of this statement
    static constexpr int kBatch = 2000;

    void Execute();
    void FetchBatch();
    void Close();

    void Add(std::string value, Oid type, int format) {
        values_.push_back(std::move(value));
        null_.push_back(false);
        types_.push_back(type);
        formats_.push_back(format);
    }
};

class PostgresConnection : public Connection {
public:
    PostgresConnection(const std::string& location, const std::string& name)
        : name_(name), conn_(Connect(location, name)) {}
    ~PostgresConnection() override { PQfinish(conn_); }

    Engine Kind() const override { return Engine::PostgreSQL; }
    void Exec(const std::string& sql) override {
        const std::string text = (std::exchange(beginPending_, false) ? "BEGIN;" : "") + sql;
        Run([&] { return PQexec(conn_, text.c_str()); });
    }
    int Changes() const override { return changes_; }
    std::unique_ptr<Cursor> Prepare(const char* sql, bool batched) override {
        return std::make_unique<PostgresCursor>(*this, sql, batched);
    }
    std::string NextCursorName() { return "kv_rows_" + std::to_string(++cursors_); }
    // Every round trip to the server counts when many clients queue at once: BEGIN goes with the
    // transaction's first command, the notifications with its COMMIT.
    void Begin(bool) override { beginPending_ = true; }
    void Commit() override {
        if (beginPending_ && notifications_.empty()) {  // nothing was done
            beginPending_ = false;
            return;
        }
        Exec(std::exchange(notifications_, std::string()) + "COMMIT");
    }
    void Rollback() override {
        notifications_.clear();
        if (!std::exchange(beginPending_, false)) Exec("ROLLBACK");
    }
    void LockForWrite(const std::string& resource) override {
        Exec("SELECT pg_advisory_xact_lock(" + std::to_string(LockKey(resource)) + ")");
    }
    bool HasTable(const std::string& name) override {
        PostgresCursor probe(*this, "SELECT to_regclass(?) IS NOT NULL", false);
        probe.BindText(name);
        return probe.Step() && probe.Int(0) == 1;
    }
    void Notify(const std::string& channel, const std::string& payload) override {
        char* name = PQescapeIdentifier(conn_, channel.data(), channel.size());
        char* text = PQescapeLiteral(conn_, payload.data(), payload.size());
        const std::string notify = name && text ? "NOTIFY " + std::string(name) + ", " + text + ";" : std::string();
        PQfreemem(name);
        PQfreemem(text);
        if (notify.empty()) throw EStorageError("Database " + name_ + ": " + LastError());
        if (PQtransactionStatus(conn_) == PQTRANS_INTRANS || beginPending_) notifications_ += notify;
        else Exec(notify);
    }
    std::string LastError() const override { return Reason(PQerrorMessage(conn_)); }

    // Runs one command and answers its result; raises EStorageError on failure. A connection the
    // server dropped (a restart) is made again, and a command outside a transaction is sent once
    // more: inside one, the transaction is lost and the caller must hear of it.
    ResultPtr Run(const std::function<PGresult*()>& send) {
        if (PQstatus(conn_) == CONNECTION_BAD) Reconnect();
        // A parametrised command travels alone: the BEGIN still to be sent goes first.
        if (std::exchange(beginPending_, false)) Run([this] { return PQexec(conn_, "BEGIN"); });
        const bool idle = PQtransactionStatus(conn_) == PQTRANS_IDLE;
        ResultPtr result(send(), PQclear);
        if (!Succeeded(result.get()) && idle && PQstatus(conn_) == CONNECTION_BAD) {
            Reconnect();
            if (PQstatus(conn_) == CONNECTION_OK) result.reset(send());
        }
        if (!Succeeded(result.get()))
            throw EStorageError("Database " + name_ + ": " +
                                Reason(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn_)));
        const char* tuples = PQcmdTuples(result.get());
        changes_ = tuples && *tuples ? std::atoi(tuples) : 0;
        return result;
    }

    PGconn* Handle() const { return conn_; }

    // Executes Sql through a statement the server keeps parsed and planned: each text (with its
    // parameter types) is named once per connection, so a hot path is never parsed again. A
    // connection made again (PQreset) has none of them: the names are forgotten with it.
    PGresult* SendPrepared(const std::string& sql, int count, const Oid* types, const char* const* values,
                           const int* lengths, const int* formats) {
        std::string key(reinterpret_cast<const char*>(types), sizeof(Oid) * static_cast<std::size_t>(count));
        key += sql;
        auto found = prepared_.find(key);
        if (found == prepared_.end()) {
            // Texts made anew per call (a list of n rows) must not pile up on the server.
            if (prepared_.size() >= kMaxPrepared) {
                ResultPtr dropped(PQexec(conn_, "DEALLOCATE ALL"), PQclear);
                if (PQresultStatus(dropped.get()) == PGRES_COMMAND_OK) prepared_.clear();
            }
            const std::string name = "kv_s" + std::to_string(++named_);
            PGresult* made = PQprepare(conn_, name.c_str(), sql.c_str(), count, types);
            if (!made || PQresultStatus(made) != PGRES_COMMAND_OK) return made;  // Run reports it
            PQclear(made);
            found = prepared_.emplace(std::move(key), name).first;
        }
        return PQexecPrepared(conn_, found->second.c_str(), count, values, lengths, formats, 0);
    }

private:
    std::string name_;
    PGconn* conn_;
    std::unordered_map<std::string, std::string> prepared_;  // parameter types + text -> name
    long named_ = 0;
    static constexpr std::size_t kMaxPrepared = 256;

    void Reconnect() {
        prepared_.clear();
        PQreset(conn_);
    }
    int changes_ = 0;
    long cursors_ = 0;
    bool beginPending_ = false;  // a transaction began; BEGIN goes with its first command
    std::string notifications_;  // NOTIFY commands for the COMMIT

    static bool Succeeded(PGresult* result) {
        if (!result) return false;
        const ExecStatusType status = PQresultStatus(result);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
};

void PostgresCursor::Execute() {
    std::vector<const char*> values(values_.size());
    std::vector<int> lengths(values_.size());
    for (std::size_t i = 0; i < values_.size(); ++i) {
        values[i] = null_[i] ? nullptr : values_[i].data();
        lengths[i] = static_cast<int>(values_[i].size());
    }
    // WITH HOLD: the cursor outlives the transaction it was made in (or the statement's own).
    const std::string name = batched_ ? connection_.NextCursorName() : std::string();
    const std::string sql = batched_ ? "DECLARE " + name + " NO SCROLL CURSOR WITH HOLD FOR " + sql_ : sql_;
    const int count = static_cast<int>(values_.size());
    result_ = connection_.Run([&] {
        // A cursor's DECLARE is made once per large result: not worth a name of its own.
        if (batched_)
            return PQexecParams(connection_.Handle(), sql.c_str(), count, types_.data(), values.data(),
                                lengths.data(), formats_.data(), 0);
        return connection_.SendPrepared(sql, count, types_.data(), values.data(), lengths.data(), formats_.data());
    });
    if (batched_) {
        cursorName_ = name;
        FetchBatch();
    }
}

void PostgresCursor::FetchBatch() {
    result_ = connection_.Run([&] {
        return PQexec(connection_.Handle(), ("FETCH " + std::to_string(kBatch) + " FROM " + cursorName_).c_str());
    });
    row_ = -1;
    if (PQntuples(result_.get()) < kBatch) Close();  // the last batch: the server can let go
}

void PostgresCursor::Close() {
    if (cursorName_.empty()) return;
    const std::string close = "CLOSE " + cursorName_;
    cursorName_.clear();
    try {
        connection_.Run([&] { return PQexec(connection_.Handle(), close.c_str()); });
    } catch (const EStorageError&) {
        // A connection that is gone took its cursors with it.
    }
}

bool PostgresCursor::Step() {
    if (row_ < 0 && !result_) Execute();
    if (row_ + 1 >= PQntuples(result_.get()) && !cursorName_.empty()) FetchBatch();
    if (row_ + 1 >= PQntuples(result_.get())) {
        row_ = PQntuples(result_.get());
        return false;
    }
    ++row_;
    return true;
}

std::string PostgresCursor::Text(int column) const {
    const char* value = PQgetvalue(result_.get(), row_, column);
    if (PQgetisnull(result_.get(), row_, column)) return std::string();
    if (PQftype(result_.get(), column) != kByteaOid) return std::string(value, PQgetlength(result_.get(), row_, column));
    std::size_t length = 0;
    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(value), &length);
    if (!bytes) throw EStorageError("out of memory reading a blob");
    std::string text(reinterpret_cast<const char*>(bytes), length);
    PQfreemem(bytes);
    return text;
}

}  // namespace

std::unique_ptr<Connection> OpenPostgres(const std::string& location, const std::string& name) {
    return std::make_unique<PostgresConnection>(location, name);
}

}  // namespace detail

class Listener::Impl {
public:
    Impl(const std::string& location, const std::string& channel)
        : location_(location), name_(DisplayName(location)), channel_(channel) {
        Open();
    }
    ~Impl() { PQfinish(conn_); }

    int Fd() const { return conn_ ? PQsocket(conn_) : -1; }

    bool Wait(double seconds) {
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) return Reopen(seconds);
        if (Drain()) return true;
        pollfd fd{PQsocket(conn_), POLLIN, 0};
        const int ms = seconds <= 0 ? 0 : seconds > 1e6 ? 1000000000 : static_cast<int>(seconds * 1000 + 0.5);
        const int ready = poll(&fd, 1, ms);
        if (ready <= 0) return false;  // time up, or a signal
        if (!PQconsumeInput(conn_)) return Reopen(seconds);
        return Drain();
    }

private:
    std::string location_, name_, channel_;
    PGconn* conn_ = nullptr;

    void Open() {
        conn_ = detail::Connect(location_, name_);
        char* quoted = PQescapeIdentifier(conn_, channel_.data(), channel_.size());
        if (!quoted) throw EStorageError("Database " + name_ + ": " + detail::Reason(PQerrorMessage(conn_)));
        const std::string listen = std::string("LISTEN ") + quoted;
        PQfreemem(quoted);
        detail::ResultPtr result(PQexec(conn_, listen.c_str()), PQclear);
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
            throw EStorageError("Database " + name_ + ": " + detail::Reason(PQresultErrorMessage(result.get())));
    }

    bool Drain() {
        bool woken = false;
        while (PGnotify* note = PQnotifies(conn_)) {
            woken = true;
            PQfreemem(note);
        }
        return woken;
    }

    // The server went away: try to listen again. Until it answers, wait out the time (so a runner
    // does not spin) and report no wake-up.
    bool Reopen(double seconds) {
        PQfinish(conn_);
        conn_ = nullptr;
        try {
            Open();
            return true;
        } catch (const EStorageError&) {
            PQfinish(conn_);
            conn_ = nullptr;
            if (seconds > 0) poll(nullptr, 0, static_cast<int>(std::min(seconds, 1.0) * 1000));
            return false;
        }
    }
};

Listener::Listener(const std::string& location, const std::string& channel)
    : impl_(std::make_unique<Impl>(location, channel)) {}
Listener::~Listener() = default;
bool Listener::Wait(double seconds) { return impl_->Wait(seconds); }
int Listener::Fd() const { return impl_->Fd(); }

}  // namespace znp::storage
