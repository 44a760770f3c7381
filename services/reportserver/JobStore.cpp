#include "JobStore.h"

#include <cstdio>
#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <utility>

#include "NoticeWait.h"
#include "ServerDatabase.h"
#include "StoreCache.h"
#include "platform/VariantStream.h"

namespace znp::report {

using storage::ColumnList;
using storage::Statement;
using storage::Transaction;

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool IsPlainProgramId(const std::string& programId) {
    if (programId.empty() || programId.size() > 64) return false;
    for (const char c : programId)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}

std::string MailAddressError(const std::string& address) {
    if (address.empty()) return "no mail address";
    if (address.size() > 254) return "the mail address is longer than 254 characters";
    for (const char c : address) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return "the mail address holds a control character";
        if (u >= 0x80) return "the mail address holds a character outside ASCII";
    }
    const std::size_t at = address.find('@');
    if (at == std::string::npos || address.find('@', at + 1) != std::string::npos)
        return "the mail address \"" + address + "\" does not hold exactly one '@'";
    const std::string local = address.substr(0, at), domain = address.substr(at + 1);
    if (local.empty() || local.size() > 64 || local.front() == '.' || local.back() == '.')
        return "the mail address \"" + address + "\" has no proper name before the '@'";
    for (const char c : local)
        if (c == ' ' || std::strchr("()<>[]\\,;:\"", c)) return "the mail address \"" + address + "\" holds '" + c + "'";
    if (domain.empty() || domain.front() == '.' || domain.back() == '.' || domain.front() == '-' ||
        domain.find("..") != std::string::npos)
        return "the mail address \"" + address + "\" has no proper domain";
    for (const char c : domain)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
            return "the mail address \"" + address + "\" holds '" + c + "' in its domain";
    return "";
}

protocol::JobRecord JobInfo::ToRecord() const {
    return protocol::JobRecord{Number, Kind, Machine, Status, StatusWhen, Package};
}

namespace {

std::optional<double> OptionalDouble(const Statement& s, int column) {
    if (s.IsNull(column)) return std::nullopt;
    return s.Double(column);
}

// A stored variant that cannot be read (a damaged row) reads as Empty: the runner then fails the
// job with the reason rather than every listing failing.
Variant StoredVariant(const std::string& bytes) {
    if (bytes.empty()) return Variant();
    try {
        return ReadVariant(bytes);
    } catch (const EVariantStreamError&) {
        return Variant();
    }
}

JobInfo ReadJob(const Statement& s) {
    JobInfo job;
    constexpr const ColumnList& c = kJobColumns;
    job.Number = s.Text(c["JOB_NO"]);
    job.Kind = s.Text(c["KIND"]);
    job.Machine = s.Text(c["MACHINE"]);
    job.UserId = s.Text(c["USER_ID"]);
    job.CompanyId = s.Text(c["COMPANY_ID"]);
    job.ProgramId = s.Text(c["PROGRAM_ID"]);
    job.Status = s.Text(c["STATUS"]);
    job.StatusAt = s.Double(c["STATUS_AT"]);
    job.StatusWhen = StoredVariant(s.Text(c["STATUS_WHEN"]));
    job.StartAt = s.Double(c["START_AT"]);
    job.Package = StoredVariant(s.Text(c["PACKAGE"]));
    job.Periodic = s.Int(c["PERIODIC"]) != 0;
    job.RunCount = static_cast<int>(s.Int(c["RUN_COUNT"]));
    job.Nominal = OptionalDouble(s, c["NOMINAL"]);
    job.DueAt = OptionalDouble(s, c["DUE_AT"]);
    job.LeaseOwner = s.Text(c["LEASE_OWNER"]);
    job.Attempts = static_cast<int>(s.Int(c["ATTEMPTS"]));
    job.LastResult = s.Text(c["LAST_RESULT"]);
    if (!s.IsNull(c["LAST_OK"])) job.LastOk = s.Int(c["LAST_OK"]) != 0;
    job.Outputs = SplitLines(s.Text(c["OUTPUTS"]));
    job.ClaimGen = s.Int(c["CLAIM_GEN"]);
    return job;
}

OutboxRecord ReadOutbox(const Statement& s) {
    OutboxRecord r;
    constexpr const ColumnList& c = kOutboxColumns;
    r.Id = s.Int(c["ID"]);
    r.JobNo = s.Text(c["JOB_NO"]);
    r.Run = static_cast<int>(s.Int(c["RUN"]));
    r.To.Id = s.Text(c["RECIPIENT_ID"]);
    r.To.Name = s.Text(c["NAME"]);
    r.To.Mobile = s.Text(c["MOBILE"]);
    r.To.Mail = s.Text(c["MAIL"]);
    r.To.Channels = s.Text(c["CHANNELS"]);
    r.JobStatus = s.Text(c["JOB_STATUS"]);
    r.Detail = s.Text(c["DETAIL"]);
    r.Outputs = SplitLines(s.Text(c["OUTPUTS"]));
    r.Created = s.Double(c["CREATED"]);
    r.State = s.Text(c["STATE"]);
    r.Attempts = static_cast<int>(s.Int(c["ATTEMPTS"]));
    r.NextTry = OptionalDouble(s, c["NEXT_TRY"]);
    r.LastError = s.Text(c["LAST_ERROR"]);
    r.ClaimOwner = s.Text(c["CLAIM_OWNER"]);
    return r;
}

}  // namespace

// For the listings of JobStoreRequests.cpp, which read the same rows.
const char* JobColumnList() { return kJobColumns.Sql(); }
const char* OutboxColumnList() { return kOutboxColumns.Sql(); }
JobInfo ReadJobRow(const Statement& s) { return ReadJob(s); }
OutboxRecord ReadOutboxRow(const Statement& s) { return ReadOutbox(s); }

std::shared_ptr<JobStore> JobStore::Instance() {
    constexpr std::size_t kPostgresConnections = 8;
    static StoreCache<JobStore> cache(kPostgresConnections, [](const storage::DatabaseLocation& where) {
        return std::make_shared<JobStore>(where.Location, where.Channel);
    });
    return cache.Get(storage::InstalledDatabase());
}

// Columns of a new job, in the order both statements of adds bind them.
struct JobStore::PendingAdd {
    std::string Kind, Machine, UserId, CompanyId, ProgramId, Status, Stored, Detail, Channel;
    double Now = 0, DueAt = 0;
    bool Periodic = false, Queued = false;
    // The answer: the number, or the failure.
    std::string Number;
    std::exception_ptr Failure;
    bool Taken = false, Done = false;
    // Woken when answered, or when it may send the next statement.
    std::condition_variable Wake;
};

struct JobStore::AddQueue {
    std::mutex Mutex;
    std::deque<PendingAdd*> Waiting;
    bool Sending = false;  // a statement of adds is out
    // The queue's own connection, used by the sender alone. One statement at a time through one
    // connection that stays busy: adds spread over the stores' connections each woke a server
    // process that had gone cold, and two statements out at once made smaller ones that cost the
    // server more than they gained.
    std::unique_ptr<storage::Database> Connection;
};
// The add queue the stores of one database share in this process.
std::shared_ptr<JobStore::AddQueue> JobStore::AddQueueOf(const std::string& location) {
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<AddQueue>> queues;
    std::lock_guard lock(mutex);
    std::erase_if(queues, [](const auto& entry) { return entry.second.expired(); });
    std::shared_ptr<AddQueue> queue = queues[location].lock();
    if (!queue) queues[location] = queue = std::make_shared<AddQueue>();
    return queue;
}

JobStore::JobStore(const std::string& path, std::string channel)
    : path_(path), channel_(std::move(channel)), db_(OpenServerDatabase(path)),
      adds_(db_->IsPostgres() ? AddQueueOf(path) : nullptr) {}

JobStore::~JobStore() {
    prepared_.clear();  // before the database they belong to
}

JobStore::Use::Use(JobStore& store, const char* sql)
    : statement_([&]() -> storage::Statement& {
          auto& slot = store.prepared_[sql];
          if (!slot) slot = std::make_unique<storage::Statement>(*store.db_, sql);
          return *slot;
      }()) {}

namespace {
constexpr const char* kAddEventSql =
    "INSERT INTO RS_JOB_HISTORY (JOB_NO, AT, STATUS, RUN, DETAIL, OUTPUTS) VALUES (?, ?, ?, ?, ?, ?)";
constexpr const char* kLeaseSql =
    "UPDATE RS_JOB SET DUE_AT = ? WHERE JOB_NO = ? AND CLAIM_GEN = ? AND STATUS = 'Running'";
constexpr const char* kDueSql = "SELECT 1 FROM RS_JOB WHERE DUE_AT <= ? LIMIT 1";
constexpr const char* kLastJobSql = "SELECT MAX(JOB_NO) FROM RS_JOB";
// Eight digits, more when the numbers outgrow them.
constexpr const char* kAddJobPgSql =
    "WITH n AS (SELECT nextval('RS_JOB_NO_SEQ')::text AS V), "
    "j AS (INSERT INTO RS_JOB (JOB_NO, KIND, MACHINE, USER_ID, COMPANY_ID, PROGRAM_ID, STATUS, STATUS_AT, "
    "START_AT, PACKAGE, PERIODIC, NOMINAL, DUE_AT) SELECT CASE WHEN length(V) < 8 THEN lpad(V, 8, '0') ELSE V END, "
    "?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12 FROM n RETURNING JOB_NO, STATUS, STATUS_AT), "
    "h AS (INSERT INTO RS_JOB_HISTORY (JOB_NO, AT, STATUS, RUN, DETAIL, OUTPUTS) "
    "SELECT JOB_NO, STATUS_AT, STATUS, 0, ?13, '' FROM j) "
    "SELECT JOB_NO, CASE WHEN ?14 = '' THEN NULL ELSE pg_notify(?14, JOB_NO) END FROM j";
constexpr const char* kAddJobSql =
    "INSERT INTO RS_JOB (JOB_NO, KIND, MACHINE, USER_ID, COMPANY_ID, PROGRAM_ID, STATUS, STATUS_AT, "
    "START_AT, PACKAGE, PERIODIC, NOMINAL, DUE_AT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
}  // namespace

void JobStore::AddEvent(const std::string& number, double at, const std::string& statusText, int run,
                        const std::string& detail, const std::vector<std::string>& outputs) {
    Use s(*this, kAddEventSql);
    s->BindText(number).Bind(at).BindText(statusText).Bind(run).Bind(detail).Bind(JoinLines(outputs));
    s->Run();
}

namespace {
// The rows a statement of several has room for: a power of two, so that a connection prepares
// (and the server plans) a few texts, not one for every count.
std::size_t RoomFor(std::size_t rows) {
    std::size_t room = 1;
    while (room < rows) room *= 2;
    return room;
}

// Adds sent together at most; the rest go in the next statement.
constexpr std::size_t kMaxAddsTogether = 64;

// Several adds in one statement: their numbers drawn from the sequence row by row, the jobs, their
// first history lines and the runners' notices, all on its one commit. Answers each add's place
// in the list (I) and its number. It has room for RowCount adds, a power of two; the last
// parameter says how many of them are adds, and the others are skipped before they draw a number.
// So a few texts are prepared (and planned) per connection, not one for each count of adds; the
// count is read through a sub-select, so that the planner does not see it either.
std::string AddManyPgSql(std::size_t rowCount) {
    std::string rows;
    for (std::size_t i = 0; i < rowCount; ++i)
        rows += (i ? ", (" : "(") + std::to_string(i) +
                ", ?::text, ?::bytea, ?::bytea, ?::bytea, ?::bytea, ?::bytea, ?::float8, ?::float8, ?::bytea, ?::int, "
                "?::float8, ?::float8, ?::bytea, ?::text)";
    return "WITH v (I, KIND, MACHINE, USER_ID, COMPANY_ID, PROGRAM_ID, STATUS, STATUS_AT, START_AT, PACKAGE, PERIODIC, "
           "NOMINAL, DUE_AT, DETAIL, CH) AS (VALUES " + rows + "), "
           "s AS MATERIALIZED (SELECT v.*, nextval('RS_JOB_NO_SEQ')::text AS V FROM v WHERE I < (SELECT ?::int)), "
           "n AS MATERIALIZED (SELECT s.*, CASE WHEN length(V) < 8 THEN lpad(V, 8, '0') ELSE V END AS NO FROM s), "
           "j AS (INSERT INTO RS_JOB (JOB_NO, KIND, MACHINE, USER_ID, COMPANY_ID, PROGRAM_ID, STATUS, STATUS_AT, "
           "START_AT, PACKAGE, PERIODIC, NOMINAL, DUE_AT) SELECT NO, KIND, MACHINE, USER_ID, COMPANY_ID, PROGRAM_ID, "
           "STATUS, STATUS_AT, START_AT, PACKAGE, PERIODIC, NOMINAL, DUE_AT FROM n ORDER BY I), "
           "h AS (INSERT INTO RS_JOB_HISTORY (JOB_NO, AT, STATUS, RUN, DETAIL, OUTPUTS) "
           "SELECT NO, STATUS_AT, STATUS, 0, DETAIL, ''::bytea FROM n ORDER BY I) "
           "SELECT I, NO, CASE WHEN CH = '' THEN NULL ELSE pg_notify(CH, NO) END FROM n ORDER BY I";
}
}  // namespace

std::string JobStore::Add(const Variant& package, const protocol::ConditionPackage& request, const std::string& kind,
                          const std::string& machine, double dueAt, double now) {
    std::string stored = WriteVariant(package);
    const bool queued = kind == "Q";
    const std::string statusText = queued ? status::kQueued : status::kRegistered;
    if (db_->IsPostgres()) {
        PendingAdd add;
        add.Kind = kind;
        add.Machine = machine;
        add.UserId = request.Env.UserId;
        add.CompanyId = request.Env.CompanyId;
        add.ProgramId = request.Env.ProgramId;
        add.Status = statusText;
        add.Stored = std::move(stored);
        add.Detail = queued ? std::string() : machine;
        add.Channel = queued ? channel_ : std::string();
        add.Now = now;
        add.DueAt = dueAt;
        add.Periodic = request.Periodic.has_value();
        add.Queued = queued;
        return AddOnPostgres(add);
    }
    std::lock_guard lock(mutex_);
    // SQLite: the immediate transaction is the write lock; the next number is the highest plus one.
    Transaction transaction(*db_);
    long last = 0;
    {
        Use s(*this, kLastJobSql);
        if (s->Step() && !s->IsNull(0)) last = std::stol(s->Text(0));
    }
    char number[24];
    std::snprintf(number, sizeof number, "%08ld", last + 1);
    {
        Use use(*this, kAddJobSql);
        Statement& s = *use;
        s.BindText(number).BindText(kind).Bind(machine).Bind(request.Env.UserId).Bind(request.Env.CompanyId);
        s.Bind(request.Env.ProgramId).BindText(statusText).Bind(now).Bind(dueAt).Bind(stored);
        s.Bind(request.Periodic ? 1 : 0);
        if (queued) s.Bind(dueAt).Bind(dueAt);
        else s.BindNull().BindNull();
        s.Run();
    }
    AddEvent(number, now, statusText, 0, queued ? "" : machine);
    if (queued) db_->Notify(channel_, number);
    transaction.Commit();
    return number;
}

// Whoever finds no statement of adds out sends the waiting ones (its own among them) and answers
// them; the others sleep until theirs is answered. Adds that arrive meanwhile go in the next
// statement, so under load each commit carries the adds of all the callers that met there.
std::string JobStore::AddOnPostgres(PendingAdd& add) {
    AddQueue& q = *adds_;
    std::unique_lock lock(q.Mutex);
    q.Waiting.push_back(&add);
    while (!add.Done) {
        if (add.Taken || q.Sending) {
            add.Wake.wait(lock);
            continue;
        }
        q.Sending = true;
        const std::size_t count = std::min(q.Waiting.size(), kMaxAddsTogether);
        std::vector<PendingAdd*> batch(q.Waiting.begin(), q.Waiting.begin() + static_cast<std::ptrdiff_t>(count));
        q.Waiting.erase(q.Waiting.begin(), q.Waiting.begin() + static_cast<std::ptrdiff_t>(count));
        for (PendingAdd* a : batch) a->Taken = true;
        lock.unlock();
        try {
            if (!q.Connection) q.Connection = OpenServerDatabase(path_);
            AddAll(*q.Connection, batch);
        } catch (...) {
            for (PendingAdd* a : batch) a->Failure = std::current_exception();
        }
        lock.lock();
        // Each caller is woken alone: a wake for all would cost every waiting thread a turn.
        for (PendingAdd* a : batch) {
            a->Done = true;
            if (a != &add) a->Wake.notify_one();
        }
        q.Sending = false;
        if (!q.Waiting.empty()) q.Waiting.front()->Wake.notify_one();
    }
    if (add.Failure) std::rethrow_exception(add.Failure);
    return add.Number;
}

void JobStore::AddAll(storage::Database& db, const std::vector<PendingAdd*>& adds) {
    const auto bind = [](Statement& s, const PendingAdd& a) {
        s.BindText(a.Kind).Bind(a.Machine).Bind(a.UserId).Bind(a.CompanyId).Bind(a.ProgramId).BindText(a.Status);
        s.Bind(a.Now).Bind(a.DueAt).Bind(a.Stored).Bind(a.Periodic ? 1 : 0);
        if (a.Queued) s.Bind(a.DueAt).Bind(a.DueAt);
        else s.BindNull().BindNull();
        s.Bind(a.Detail).BindText(a.Channel);
    };
    const auto addAlone = [&](PendingAdd& a) {
        try {
            Statement s(db, kAddJobPgSql);
            bind(s, a);
            if (!s.Step()) throw storage::EStorageError("Database " + db.Name() + ": no job number was given");
            a.Number = s.Text(0);
        } catch (...) {
            a.Failure = std::current_exception();
        }
    };
    if (adds.size() == 1) return addAlone(*adds.front());
    try {
        const std::size_t rows = RoomFor(adds.size());
        Statement s(db, AddManyPgSql(rows));
        for (const PendingAdd* a : adds) bind(s, *a);
        // The empty rows bound like the first (the connection names a text once per set of
        // parameter types); they are skipped before they draw a number.
        for (std::size_t i = adds.size(); i < rows; ++i) bind(s, *adds.front());
        s.Bind(static_cast<int>(adds.size()));
        std::vector<std::string> numbers(adds.size());
        while (s.Step()) {
            const std::int64_t i = s.Int(0);
            if (i >= 0 && static_cast<std::size_t>(i) < numbers.size()) numbers[static_cast<std::size_t>(i)] = s.Text(1);
        }
        if (std::none_of(numbers.begin(), numbers.end(), [](const std::string& n) { return n.empty(); })) {
            for (std::size_t i = 0; i < adds.size(); ++i) adds[i]->Number = std::move(numbers[i]);
            return;
        }
        throw storage::EStorageError("Database " + db.Name() + ": no job number was given");
    } catch (const storage::EStorageError&) {
        // The statement is one transaction: nothing of it was kept. Each add is tried alone, so
        // one that cannot be stored fails only its own request.
        for (PendingAdd* a : adds) addAlone(*a);
    }
}

bool JobStore::UpdateStatus(const std::string& number, const std::string& statusText, const Variant& when, double now) {
    std::lock_guard lock(mutex_);
    Transaction transaction(*db_);
    Statement s(*db_, "UPDATE RS_JOB SET STATUS = ?, STATUS_AT = ?, STATUS_WHEN = ? WHERE JOB_NO = ?");
    s.Bind(statusText).Bind(now).Bind(when.IsObject() ? std::string() : WriteVariant(when)).BindText(number);
    s.Run();
    if (db_->Changes() == 0) return false;
    AddEvent(number, now, statusText, 0, "");
    transaction.Commit();
    return true;
}

std::optional<JobInfo> JobStore::Get(const std::string& number) {
    std::lock_guard lock(mutex_);
    Statement s(*db_, std::string("SELECT ") + kJobColumns.Sql() + " FROM RS_JOB WHERE JOB_NO = ?");
    s.BindText(number);
    if (!s.Step()) return std::nullopt;
    return ReadJob(s);
}

int JobStore::Count() {
    std::lock_guard lock(mutex_);
    Statement s(*db_, "SELECT COUNT(*) FROM RS_JOB");
    s.Step();
    return static_cast<int>(s.Int(0));
}

std::vector<JobInfo> JobStore::List(int limit) {
    std::lock_guard lock(mutex_);
    Statement s(*db_, std::string("SELECT ") + kJobColumns.Sql() + " FROM RS_JOB ORDER BY JOB_NO DESC LIMIT ?");
    s.Bind(limit);
    std::vector<JobInfo> jobs;
    while (s.Step()) jobs.push_back(ReadJob(s));
    return jobs;
}

std::vector<JobEvent> JobStore::History(const std::string& number) {
    std::lock_guard lock(mutex_);
    static constexpr ColumnList c = "AT, STATUS, RUN, DETAIL, OUTPUTS";
    Statement s(*db_, std::string("SELECT ") + c.Sql() + " FROM RS_JOB_HISTORY WHERE JOB_NO = ? ORDER BY ID");
    s.BindText(number);
    std::vector<JobEvent> events;
    while (s.Step())
        events.push_back({s.Double(c["AT"]), s.Text(c["STATUS"]), static_cast<int>(s.Int(c["RUN"])), s.Text(c["DETAIL"]),
                          SplitLines(s.Text(c["OUTPUTS"]))});
    return events;
}

std::optional<JobClaim> JobStore::Claim(const std::string& owner, double now, double lease) {
    auto claims = ClaimMany(owner, now, lease, 1);
    if (claims.empty()) return std::nullopt;
    return std::move(claims.front());
}

namespace {
// Claiming is one statement on PostgreSQL: the due rows no other runner is claiming, their new
// lease and generation, and the history line of each claim. The attempt goes into the history
// line as it did when the runner wrote it.
// The due rows are gathered into an array first and the update finds them by key, and the count
// is read through a sub-select: the planner sees it neither in the plan it makes without the
// parameters' values nor in one made with them, so both cost the same and the server keeps one
// plan for the connection, not one for every number of free slots. Written as
// "JOB_NO IN (SELECT ... LIMIT ?)", the plan made without the values joined the whole table, and
// the server planned the statement anew for every claim, which cost more than running it. These
// are the claim's CTEs (c: the claimed rows, ch: their history lines); parameters from First on:
// now, the lease's end, the owner, the owner again and the count.
std::string ClaimCtesPgSql(int first) {
    const auto p = [&](int n) { return "?" + std::to_string(first + n - 1); };
    return "c AS (UPDATE RS_JOB SET STATUS = 'Running', STATUS_AT = " + p(1) + ", DUE_AT = " + p(2) +
           ", LEASE_OWNER = " + p(3) +
           ", ATTEMPTS = ATTEMPTS + 1, CLAIM_GEN = CLAIM_GEN + 1 WHERE JOB_NO = ANY (ARRAY(SELECT JOB_NO FROM RS_JOB "
           "WHERE DUE_AT <= " + p(1) + " ORDER BY DUE_AT LIMIT (SELECT " + p(5) + "::int) "
           "FOR UPDATE SKIP LOCKED)) RETURNING " + kJobColumns.Sql() +
           "), ch AS (INSERT INTO RS_JOB_HISTORY (JOB_NO, AT, STATUS, RUN, DETAIL, OUTPUTS) "
           "SELECT JOB_NO, " + p(1) + ", STATUS, RUN_COUNT + 1, " + p(4) + " || CASE WHEN ATTEMPTS > 1 THEN "
           "convert_to(' (attempt ' || ATTEMPTS || ')', 'UTF8') ELSE ''::bytea END, ''::bytea FROM c)";
}
const std::string& ClaimPgSql() {
    static const std::string sql = "WITH " + ClaimCtesPgSql(1) + " SELECT " + kJobColumns.Sql() + " FROM c ORDER BY JOB_NO";
    return sql;
}
std::string ClaimSqliteSql() {
    return std::string(
               "UPDATE RS_JOB SET STATUS = 'Running', STATUS_AT = ?1, DUE_AT = ?2, LEASE_OWNER = ?3, "
               "ATTEMPTS = ATTEMPTS + 1, CLAIM_GEN = CLAIM_GEN + 1 WHERE JOB_NO IN (SELECT JOB_NO FROM RS_JOB "
               "WHERE DUE_AT <= ?1 ORDER BY DUE_AT LIMIT ?4) RETURNING ") +
           kJobColumns.Sql();
}
}  // namespace

std::vector<JobClaim> JobStore::ClaimMany(const std::string& owner, double now, double lease, int limit) {
    std::vector<JobClaim> claims;
    if (limit < 1) return claims;
    std::lock_guard lock(mutex_);
    const auto claimOf = [&](const Statement& s) {
        JobClaim claim;
        claim.Owner = owner;
        claim.Job = ReadJob(s);
        claim.Attempt = claim.Job.Attempts;
        claim.Generation = claim.Job.ClaimGen;
        return claim;
    };
    if (db_->IsPostgres()) {
        Statement s(*db_, ClaimPgSql());
        s.Bind(now).Bind(now + lease).BindText(owner).Bind(owner).Bind(limit);
        while (s.Step()) claims.push_back(claimOf(s));
        return claims;
    }
    // Deferred first: an idle runner polling an empty queue takes no write lock.
    {
        Use peek(*this, kDueSql);
        peek->Bind(now);
        if (!peek->Step()) return claims;
    }
    Transaction transaction(*db_);
    {
        static const std::string sql = ClaimSqliteSql();
        Use s(*this, sql.c_str());
        s->Bind(now).Bind(now + lease).BindText(owner).Bind(limit);
        while (s->Step()) claims.push_back(claimOf(*s));
    }
    std::sort(claims.begin(), claims.end(), [](const JobClaim& a, const JobClaim& b) {
        return a.Job.Number < b.Job.Number;
    });
    for (const JobClaim& claim : claims)
        AddEvent(claim.Job.Number, now, status::kRunning, claim.Job.RunCount + 1,
                 owner + (claim.Attempt > 1 ? " (attempt " + std::to_string(claim.Attempt) + ")" : ""));
    transaction.Commit();
    return claims;
}

bool JobStore::Heartbeat(const JobClaim& claim, double now, double lease) {
    std::lock_guard lock(mutex_);
    Use s(*this, kLeaseSql);
    s->Bind(now + lease).BindText(claim.Job.Number).Bind(claim.Generation);
    s->Run();
    return db_->Changes() == 1;
}

bool JobStore::Release(const JobClaim& claim, double now) {
    std::lock_guard lock(mutex_);
    Use s(*this, kLeaseSql);
    s->Bind(now).BindText(claim.Job.Number).Bind(claim.Generation);
    s->Run();
    return db_->Changes() == 1;
}

namespace {
constexpr const char* kFinishJobSql =
    "UPDATE RS_JOB SET STATUS = ?, STATUS_AT = ?, RUN_COUNT = ?, NOMINAL = ?, DUE_AT = ?, "
    "LEASE_OWNER = NULL, ATTEMPTS = 0, LAST_RESULT = ?, LAST_OK = ?, OUTPUTS = ? "
    "WHERE JOB_NO = ? AND CLAIM_GEN = ? AND STATUS = 'Running'";
constexpr const char* kOutboxInsert =
    "INSERT INTO RS_OUTBOX (JOB_NO, RUN, RECIPIENT_ID, NAME, MOBILE, MAIL, CHANNELS, JOB_STATUS, "
    "DETAIL, OUTPUTS, CREATED, STATE, NEXT_TRY, LAST_ERROR) ";

// The history lines and outbox records of a recorded run.
struct FinishRows {
    struct Event {
        std::string Status, Detail;
        std::vector<std::string> Outputs;
    };
    std::vector<Event> Events;
    struct Notice {
        const Recipient* To;
        std::string State, Refused;
        bool Due;
    };
    std::vector<Notice> Notices;
};

FinishRows RowsOf(const RunOutcome& outcome, const std::string& runStatus) {
    FinishRows rows;
    rows.Events.push_back({runStatus, outcome.Detail, outcome.Outputs});
    if (outcome.NextNominal) {
        char when[64];
        std::snprintf(when, sizeof when, "%.0f", *outcome.NextNominal);
        rows.Events.push_back({status::kScheduled, when, {}});
    } else if (!outcome.NextNote.empty()) {
        rows.Events.push_back({runStatus, outcome.NextNote, {}});
    }
    for (const Recipient& to : outcome.Notify) {
        const bool mail = outcome.MailServer && to.WantsMail();
        // A refused address never reaches the mail server: the notice fails with the reason.
        const std::string refused = mail ? (to.MailError.empty() ? MailAddressError(to.Mail) : to.MailError) : "";
        rows.Notices.push_back({&to, !mail ? outbox::kRecorded : refused.empty() ? outbox::kPending : outbox::kFailed,
                                refused, mail && refused.empty()});
    }
    return rows;
}

// The records of several runs in one statement on PostgreSQL: one fenced update of their jobs,
// and the history and outbox rows only of the jobs it changed, so a claim that is no longer the
// runner's writes nothing for its run while the others are recorded. Each table's rows go in with
// one INSERT in the runs' order (the identities number them so): the CTEs of one statement run in
// no set order. One update, one INSERT a table for all the runs: a chain of CTEs for each run cost
// the server more than the rows they wrote. Parameters: each run's values for its job (10), then
// each history line (its run, its place, and 5), then each notice (its run, its place, and 13).
// Answers one column, R: the runs recorded, as "0,2,3" (NULL for none).
//
// The statement's text depends only on how many rows of each kind it has room for, each a power of
// two: the rows beyond the runs' own match nothing (see FinishTogether). So a runner's connection
// prepares and plans a handful of texts, not one for every mix of runs, lines and notices.
std::string FinishPgSql(std::size_t runRows, std::size_t eventRows, std::size_t noticeRows,
                        const std::string& claim = std::string(), const std::string& claimColumns = std::string()) {
    std::string jobs, events, notices;
    for (std::size_t i = 0; i < runRows; ++i)
        jobs += (i ? ", (" : "(") + std::to_string(i) +
                ", ?::bytea, ?::float8, ?::int, ?::float8, ?::float8, ?::bytea, ?::int, ?::bytea, ?::text, ?::bigint)";
    for (std::size_t i = 0; i < eventRows; ++i)
        events += std::string(i ? ", " : "") + "(?::int, ?::int, ?::float8, ?::bytea, ?::int, ?::bytea, ?::bytea)";
    for (std::size_t i = 0; i < noticeRows; ++i)
        notices += std::string(i ? ", " : "") +
                   "(?::int, ?::int, ?::int, ?::bytea, ?::bytea, ?::bytea, ?::bytea, ?::text, ?::text, ?::bytea, ?::bytea, "
                   "?::float8, ?::text, ?::float8, ?::bytea)";
    std::string sql =
        "WITH v (N, ST, AT, RC, NOM, DUE, LR, OK, OUTS, J, G) AS (VALUES " + jobs +
        "), u AS (UPDATE RS_JOB SET STATUS = v.ST, STATUS_AT = v.AT, RUN_COUNT = v.RC, NOMINAL = v.NOM, DUE_AT = v.DUE, "
        "LEASE_OWNER = NULL, ATTEMPTS = 0, LAST_RESULT = v.LR, LAST_OK = v.OK, OUTPUTS = v.OUTS FROM v "
        "WHERE RS_JOB.JOB_NO = v.J AND RS_JOB.CLAIM_GEN = v.G AND RS_JOB.STATUS = 'Running' RETURNING v.N, RS_JOB.JOB_NO)"
        ", h AS (INSERT INTO RS_JOB_HISTORY (JOB_NO, AT, STATUS, RUN, DETAIL, OUTPUTS) "
        "SELECT u.JOB_NO, e.A, e.S, e.R, e.D, e.O FROM u JOIN (VALUES " + events +
        ") AS e (N, K, A, S, R, D, O) ON e.N = u.N ORDER BY e.N, e.K)";
    if (noticeRows > 0)
        sql += std::string(", o AS (") + kOutboxInsert +
               "SELECT u.JOB_NO, w.R, w.I, w.NA, w.MO, w.MA, w.CH, w.JS, w.D, w.O, w.C, w.ST, w.NT, w.LE FROM u JOIN (VALUES " +
               notices + ") AS w (N, K, R, I, NA, MO, MA, CH, JS, D, O, C, ST, NT, LE) ON w.N = u.N ORDER BY w.N, w.K)";
    const std::string flags = "(SELECT string_agg(u.N::text, ',') FROM u) AS R";
    if (claim.empty()) return sql + " SELECT " + flags;
    std::string columns;
    for (std::size_t at = 0, comma; at < claimColumns.size(); at = comma + 2) {
        comma = claimColumns.find(", ", at);
        if (comma == std::string::npos) comma = claimColumns.size();
        columns += (columns.empty() ? "c." : ", c.") + claimColumns.substr(at, comma - at);
    }
    return sql + claim + " SELECT " + columns + ", f.* FROM (SELECT " + flags + ") AS f LEFT JOIN c ON TRUE ORDER BY c.JOB_NO";
}
}  // namespace

bool JobStore::Finish(const JobClaim& claim, const RunOutcome& outcome, double now) {
    return FinishMany({{&claim, &outcome}}, now).front();
}

std::vector<bool> JobStore::FinishMany(const std::vector<Ended>& runs, double now) {
    std::vector<JobClaim> none;
    return FinishAndClaim(runs, now, std::string(), 0, 0, none);
}

std::vector<bool> JobStore::FinishAndClaim(const std::vector<Ended>& runs, double now, const std::string& owner,
                                           double lease, int limit, std::vector<JobClaim>& claims) {
    claims.clear();
    if (!db_->IsPostgres()) {
        std::vector<bool> recorded = FinishTogether(runs, now);
        // The records are committed: a claim that fails now (the write lock busy) only leaves the
        // jobs to the runner's next look at the queue.
        try {
            if (limit > 0) claims = ClaimMany(owner, now, lease, limit);
        } catch (const storage::EStorageError&) {
            claims.clear();
        }
        return recorded;
    }
    if (runs.empty() && limit > 0) {
        claims = ClaimMany(owner, now, lease, limit);
        return {};
    }
    return FinishTogether(runs, now, &owner, lease, limit, &claims);
}

std::vector<bool> JobStore::FinishTogether(const std::vector<Ended>& runs, double now, const std::string* owner,
                                           double lease, int limit, std::vector<JobClaim>* claims) {
    std::lock_guard lock(mutex_);
    std::vector<bool> recorded(runs.size(), false);
    if (runs.empty()) return recorded;
    struct Run {
        const JobClaim& Claim;
        const RunOutcome& Outcome;
        int Number;  // the run's number
        std::string RunStatus, Next;
        FinishRows Rows;
    };
    std::vector<Run> all;
    all.reserve(runs.size());
    for (const Ended& e : runs) {
        const RunOutcome& outcome = *e.Outcome;
        const std::string runStatus = outcome.Ok ? status::kDone : status::kFailed;
        all.push_back({*e.Claim, outcome, e.Claim->Job.RunCount + (outcome.Ran ? 1 : 0), runStatus,
                       outcome.NextNominal ? status::kScheduled : runStatus, RowsOf(outcome, runStatus)});
    }
    const auto bindJob = [&](Statement& s, const Run& r, const std::string& number) {
        const RunOutcome& outcome = r.Outcome;
        s.BindText(r.Next).Bind(now).Bind(r.Number).Bind(outcome.NextNominal).Bind(outcome.NextNominal);
        s.Bind(outcome.Detail).Bind(outcome.Ok ? 1 : 0).Bind(JoinLines(outcome.Outputs)).BindText(number);
        s.Bind(r.Claim.Generation);
    };
    const auto bindNotice = [&](Statement& s, const Run& r, const FinishRows::Notice& notice) {
        const Recipient& to = *notice.To;
        s.Bind(r.Number).Bind(to.Id).Bind(to.Name).Bind(to.Mobile).Bind(to.Mail);
        s.BindText(to.Channels).BindText(r.RunStatus).Bind(r.Outcome.Detail).Bind(JoinLines(r.Outcome.Outputs)).Bind(now);
        s.BindText(notice.State);
        if (notice.Due) s.Bind(now);
        else s.BindNull();
        s.Bind(notice.Refused);
    };
    if (db_->IsPostgres()) {
        const bool claiming = claims && limit > 0;
        std::size_t events = 0, notices = 0;
        for (const Run& r : all) {
            events += r.Rows.Events.size();
            notices += r.Rows.Notices.size();
        }
        const std::size_t runRows = RoomFor(all.size()), eventRows = RoomFor(events),
                          noticeRows = notices ? RoomFor(notices) : 0;
        const std::size_t parameters = 10 * runRows + 7 * eventRows + 15 * noticeRows;
        // With a claim: its CTEs after the runs' rows, its rows (job columns first, then the runs'
        // flags) joined to one row of flags, so the flags come back when nothing is claimed.
        const std::string sql =
            claiming ? FinishPgSql(runRows, eventRows, noticeRows, ", " + ClaimCtesPgSql(static_cast<int>(parameters) + 1),
                                   kJobColumns.Sql())
                     : FinishPgSql(runRows, eventRows, noticeRows);
        Statement s(*db_, sql);
        // The empty rows are bound like a real one (the connection names a text once per set of
        // parameter types), with a job number no job has and a run number no run has.
        const Run& first = all.front();
        for (const Run& r : all) bindJob(s, r, r.Claim.Job.Number);
        for (std::size_t i = all.size(); i < runRows; ++i) bindJob(s, first, std::string());
        const auto bindEvent = [&](int run, int k, const Run& r, const FinishRows::Event& event) {
            s.Bind(run).Bind(k).Bind(now).Bind(event.Status).Bind(r.Number).Bind(event.Detail).Bind(JoinLines(event.Outputs));
        };
        const FinishRows::Event noEvent;
        for (std::size_t i = 0; i < all.size(); ++i) {
            int k = 0;
            for (const auto& event : all[i].Rows.Events) bindEvent(static_cast<int>(i), k++, all[i], event);
        }
        for (std::size_t i = events; i < eventRows; ++i)
            bindEvent(-1, 0, first, first.Rows.Events.empty() ? noEvent : first.Rows.Events.front());
        const FinishRows::Notice* aNotice = nullptr;
        for (std::size_t i = 0; i < all.size(); ++i) {
            int k = 0;
            for (const auto& notice : all[i].Rows.Notices) {
                s.Bind(static_cast<int>(i)).Bind(k++);
                bindNotice(s, all[i], notice);
                aNotice = &notice;
            }
        }
        for (std::size_t i = notices; i < noticeRows; ++i) {
            s.Bind(-1).Bind(0);
            bindNotice(s, first, *aNotice);
        }
        if (claiming) s.Bind(now).Bind(now + lease).BindText(*owner).Bind(*owner).Bind(limit);
        // The fence: a claim taken over (or a job cancelled) meanwhile writes nothing at all.
        if (!s.Step()) return recorded;
        const int flags = claiming ? kJobColumns.Count() : 0;
        if (!s.IsNull(flags)) {
            const std::string runs = s.Text(flags);
            for (std::size_t at = 0; at < runs.size();) {
                const std::size_t comma = std::min(runs.find(',', at), runs.size());
                const std::size_t i = std::strtoul(runs.c_str() + at, nullptr, 10);
                if (i < recorded.size()) recorded[i] = true;
                at = comma + 1;
            }
        }
        // Clients waiting for their notices hear of a run with an on-screen notice at once
        // (NoticeWait.h); the statement has committed, so what they read then is there.
        try {
            for (std::size_t i = 0; i < all.size(); ++i)
                if (recorded[i] && std::any_of(all[i].Outcome.Notify.begin(), all[i].Outcome.Notify.end(),
                                               [](const Recipient& to) { return to.Channels.rfind('Y', 0) == 0; }))
                    db_->Notify(NoticeChannelOf(channel_), all[i].Claim.Job.Number);
        } catch (const storage::EStorageError&) {
            // The runs are recorded; their notices reach the clients at the next check.
        }
        if (claiming) {
            do {
                if (s.IsNull(0)) continue;
                JobClaim claim;
                claim.Owner = *owner;
                claim.Job = ReadJob(s);
                claim.Attempt = claim.Job.Attempts;
                claim.Generation = claim.Job.ClaimGen;
                claims->push_back(std::move(claim));
            } while (s.Step());
        }
        return recorded;
    }
    Transaction transaction(*db_);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Run& r = all[i];
        {
            Use s(*this, kFinishJobSql);
            bindJob(*s, r, r.Claim.Job.Number);
            s->Run();
            if (db_->Changes() != 1) continue;
        }
        recorded[i] = true;
        for (const auto& event : r.Rows.Events)
            AddEvent(r.Claim.Job.Number, now, event.Status, r.Number, event.Detail, event.Outputs);
        for (const auto& notice : r.Rows.Notices) {
            static const std::string insert = std::string(kOutboxInsert) + "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
            Use s(*this, insert.c_str());
            s->BindText(r.Claim.Job.Number);
            bindNotice(*s, r, notice);
            s->Run();
        }
    }
    transaction.Commit();
    return recorded;
}

std::optional<double> JobStore::EarliestDue() {
    std::lock_guard lock(mutex_);
    Statement s(*db_, "SELECT MIN(DUE_AT) FROM RS_JOB WHERE DUE_AT IS NOT NULL");
    if (!s.Step() || s.IsNull(0)) return std::nullopt;
    return s.Double(0);
}

std::optional<double> JobStore::EarliestMail() {
    std::lock_guard lock(mutex_);
    Statement s(*db_, "SELECT MIN(NEXT_TRY) FROM RS_OUTBOX WHERE STATE = 'pending'");
    if (!s.Step() || s.IsNull(0)) return std::nullopt;
    return s.Double(0);
}

std::string JobStore::Cancel(const std::string& number, double now) {
    std::lock_guard lock(mutex_);
    Transaction transaction(*db_);
    std::string current;
    {
        Statement s(*db_, std::string("SELECT STATUS FROM RS_JOB WHERE JOB_NO = ?") + db_->RowLock(false));
        s.BindText(number);
        if (!s.Step()) return "no job " + number;
        current = s.Text(0);
    }
    if (current == status::kCancelled) return "job " + number + " is already cancelled";
    if (current == status::kDone || current == status::kFailed) return "job " + number + " has ended (" + current + ")";
    {
        Statement s(*db_,
                    "UPDATE RS_JOB SET STATUS = 'Cancelled', STATUS_AT = ?, DUE_AT = NULL, NOMINAL = NULL, "
                    "LEASE_OWNER = NULL WHERE JOB_NO = ?");
        s.Bind(now).BindText(number);
        s.Run();
    }
    AddEvent(number, now, status::kCancelled, 0, current == status::kRunning ? "while running" : "");
    transaction.Commit();
    return "";
}

std::string JobStore::Rerun(const std::string& number, double now) {
    std::lock_guard lock(mutex_);
    Transaction transaction(*db_);
    std::string current, kind;
    {
        static constexpr ColumnList c = "STATUS, KIND";
        Statement s(*db_, std::string("SELECT ") + c.Sql() + " FROM RS_JOB WHERE JOB_NO = ?" + db_->RowLock(false));
        s.BindText(number);
        if (!s.Step()) return "no job " + number;
        current = s.Text(c["STATUS"]);
        kind = s.Text(c["KIND"]);
    }
    if (current == status::kRunning) return "job " + number + " is running";
    if (kind != "Q") return "job " + number + " is run by its client, not by a runner";
    {
        // A periodic job runs now with the dates of its next scheduled run (or of now when it has
        // none left) and then follows its schedule again.
        Statement s(*db_,
                    "UPDATE RS_JOB SET STATUS = 'Queued', STATUS_AT = ?, DUE_AT = ?, NOMINAL = COALESCE(NOMINAL, ?), "
                    "ATTEMPTS = 0, LEASE_OWNER = NULL WHERE JOB_NO = ?");
        s.Bind(now).Bind(now).Bind(now).BindText(number);
        s.Run();
    }
    AddEvent(number, now, status::kQueued, 0, "run again");
    db_->Notify(channel_, number);
    transaction.Commit();
    return "";
}

std::vector<OutboxRecord> JobStore::Outbox(const std::string& jobNo) {
    std::lock_guard lock(mutex_);
    Statement s(*db_, std::string("SELECT ") + kOutboxColumns.Sql() + " FROM RS_OUTBOX WHERE ? = '' OR JOB_NO = ? ORDER BY ID");
    s.BindText(jobNo).BindText(jobNo);
    std::vector<OutboxRecord> rows;
    while (s.Step()) rows.push_back(ReadOutbox(s));
    return rows;
}

std::optional<OutboxRecord> JobStore::ClaimMail(const std::string& owner, double now, double hold) {
    std::lock_guard lock(mutex_);
    {
        Statement peek(*db_, "SELECT 1 FROM RS_OUTBOX WHERE STATE = 'pending' AND NEXT_TRY <= ? LIMIT 1");
        peek.Bind(now);
        if (!peek.Step()) return std::nullopt;
    }
    Transaction transaction(*db_);
    std::int64_t id = 0;
    {
        // Deliveries of several runners pass over the record another one is claiming.
        Statement s(*db_, std::string("SELECT ID FROM RS_OUTBOX WHERE STATE = 'pending' AND NEXT_TRY <= ? "
                                      "ORDER BY NEXT_TRY LIMIT 1") + db_->RowLock(true));
        s.Bind(now);
        if (!s.Step()) return std::nullopt;
        id = s.Int(0);
    }
    {
        Statement s(*db_, "UPDATE RS_OUTBOX SET NEXT_TRY = ?, CLAIM_OWNER = ? WHERE ID = ?");
        s.Bind(now + hold).BindText(owner).Bind(id);
        s.Run();
    }
    Statement s(*db_, std::string("SELECT ") + kOutboxColumns.Sql() + " FROM RS_OUTBOX WHERE ID = ?");
    s.Bind(id);
    s.Step();
    OutboxRecord record = ReadOutbox(s);
    transaction.Commit();
    return record;
}

bool JobStore::MailSent(const OutboxRecord& held, double now) {
    std::lock_guard lock(mutex_);
    Statement s(*db_, "UPDATE RS_OUTBOX SET STATE = 'sent', ATTEMPTS = ATTEMPTS + 1, NEXT_TRY = NULL, LAST_ERROR = ?, "
                      "CLAIM_OWNER = NULL WHERE ID = ? AND CLAIM_OWNER = ? AND STATE = 'pending'");
    char at[32];
    std::snprintf(at, sizeof at, "sent at %.0f", now);
    s.Bind(std::string(at)).Bind(held.Id).BindText(held.ClaimOwner);
    s.Run();
    return db_->Changes() == 1;
}

bool JobStore::MailFailed(const OutboxRecord& held, const std::string& error, double nextTry) {
    std::lock_guard lock(mutex_);
    Statement s(*db_, "UPDATE RS_OUTBOX SET ATTEMPTS = ATTEMPTS + 1, NEXT_TRY = ?, LAST_ERROR = ?, CLAIM_OWNER = NULL "
                      "WHERE ID = ? AND CLAIM_OWNER = ? AND STATE = 'pending'");
    s.Bind(nextTry).Bind(error).Bind(held.Id).BindText(held.ClaimOwner);
    s.Run();
    return db_->Changes() == 1;
}

bool JobStore::MailRefused(const OutboxRecord& held, const std::string& error) {
    std::lock_guard lock(mutex_);
    Statement s(*db_, "UPDATE RS_OUTBOX SET STATE = 'failed', NEXT_TRY = NULL, LAST_ERROR = ?, CLAIM_OWNER = NULL "
                      "WHERE ID = ? AND CLAIM_OWNER = ? AND STATE = 'pending'");
    s.Bind(error).Bind(held.Id).BindText(held.ClaimOwner);
    s.Run();
    return db_->Changes() == 1;
}

}  // namespace znp::report
