// The report server's jobs, their history and the notification outbox, in the installation
// database (ServerDatabase.h). Clients (the automation object), job runners and the job tool use
// one database at once, each through its own JobStore; every change is one transaction.
//
// A job waits for a runner while DUE_AT is set: a queued job from its start moment, a periodic one
// from its next scheduled run. A runner claims the earliest due job by moving DUE_AT to the end of
// its lease: one indexed look-up and one update, under SQLite's write lock, or on PostgreSQL with
// the row locked and rows other runners are claiming passed over (FOR UPDATE SKIP LOCKED), so two
// runners never take one job and runners on several machines share one queue. The runner keeps
// the lease alive with heartbeats. A runner that dies stops renewing: the job becomes due again
// when the lease ends and the next runner takes it up. Every claim draws the next generation of
// the job (CLAIM_GEN, a fencing token): heartbeats and the outcome of a run are written only with
// the generation of the current claim, checked in the statement that writes them, so a runner
// whose claim was taken over can never record anything.
//
// Pending notification mails are claimed the same way, one record at a time: the delivery that
// holds a record has its name in CLAIM_OWNER and its NEXT_TRY moved to the end of its hold, so no
// other delivery takes it meanwhile, and only the holder records the delivery.
//
// Moments are seconds since 1970 (UTC). Texts are byte texts in the database code page.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "ColumnList.h"
#include "InstallationDb.h"
#include "Kvtr42C/Protocol.h"

namespace znp::report {

// The status words of a job.
namespace status {
inline constexpr const char* kQueued = "Queued";          // waiting for its (first) run
inline constexpr const char* kRegistered = "Registered";  // run by the client itself
inline constexpr const char* kRunning = "Running";
inline constexpr const char* kScheduled = "Scheduled";    // periodic, waiting for its next run
inline constexpr const char* kDone = "Done";
inline constexpr const char* kFailed = "Failed";
inline constexpr const char* kCancelled = "Cancelled";
inline constexpr const char* kPaused = "Paused";  // periodic, held by its owner: no runner takes it
}  // namespace status

struct JobInfo {
    std::string Number;
    std::string Kind;  // "Q" queued, "C" registered
    std::string Machine, UserId, CompanyId, ProgramId;
    std::string Status;
    double StatusAt = 0;
    Variant StatusWhen;  // what UpdateStatus1 recorded
    double StartAt = 0;
    Variant Package;
    bool Periodic = false;
    int RunCount = 0;
    std::optional<double> Nominal;  // scheduled moment of the next run
    std::optional<double> DueAt;
    std::string LeaseOwner;
    int Attempts = 0;
    std::string LastResult;
    std::optional<bool> LastOk;
    std::vector<std::string> Outputs;
    std::int64_t ClaimGen = 0;  // how many times the job was claimed

    protocol::JobRecord ToRecord() const;
};

struct JobEvent {
    double At = 0;
    std::string Status;
    int Run = 0;
    std::string Detail;
    std::vector<std::string> Outputs;
};

// A job a runner holds: Owner names the runner, Generation is the fencing token of this claim.
struct JobClaim {
    std::string Owner;
    std::int64_t Generation = 0;
    int Attempt = 0;  // 1 for the first claim of this run, more when earlier runners died
    JobInfo Job;
};

// Whether a program id is a plain name (letters, digits, '_'), fit to name its server module
// "<program>S.DLL" in a module folder; anything with a path part, a dot or a control character is
// refused before a library is ever looked for.
bool IsPlainProgramId(const std::string& programId);

// "" when Address is one mail address of the usual form (local@domain, printable ASCII without
// spaces, brackets, quotes or separators, one '@', a domain of letters, digits, '-' and '.'),
// otherwise why it is refused. Nothing else may reach an SMTP command line.
std::string MailAddressError(const std::string& address);

// A notification to one recipient of one run.
struct Recipient {
    std::string Id, Name, Mobile, Mail, Type, Channels;  // Channels: message, short message, mail (Y/N)
    std::string MailError;  // why Mail is refused ("" for a good address or none)
    bool WantsMail() const { return Channels.size() >= 3 && Channels[2] == 'Y' && !Mail.empty(); }
};

namespace outbox {
inline constexpr const char* kPending = "pending";    // a mail is still to be delivered
inline constexpr const char* kSent = "sent";          // delivered by mail
inline constexpr const char* kRecorded = "recorded";  // no mail to send: the record is the notice
inline constexpr const char* kFailed = "failed";      // the mail cannot be sent (a refused address)
}  // namespace outbox

struct OutboxRecord {
    std::int64_t Id = 0;
    std::string JobNo;
    int Run = 0;
    Recipient To;
    std::string JobStatus;
    std::string Detail;
    std::vector<std::string> Outputs;
    double Created = 0;
    std::string State;
    int Attempts = 0;
    std::optional<double> NextTry;
    std::string LastError;
    std::string ClaimOwner;  // the delivery that holds it
};

// What a runner reports of one run.
struct RunOutcome {
    bool Ran = true;  // false: the job was not run (refused before the module started)
    bool Ok = false;
    std::string Detail;  // the module's status text, or the reason of the failure
    std::vector<std::string> Outputs;
    std::optional<double> NextNominal;  // the next scheduled run of a periodic job
    std::string NextNote;               // why there is none (range over), for the history
    std::vector<Recipient> Notify;      // one outbox record each
    bool MailServer = false;            // whether mails are to be delivered
};

class JobStore {
public:
    // The store of the process's installation (the database the server settings name, or the
    // installation's file), kept by a StoreCache; a change of ZNP_INSTALL or of the settings opens
    // the new one.
    static std::shared_ptr<JobStore> Instance();
    // Path: a database location (InstallationDb.h). On PostgreSQL, queueing a job notifies
    // Channel, which every runner listens on.
    explicit JobStore(const std::string& path, std::string channel = storage::kDefaultJobChannel);
    ~JobStore();
    JobStore(const JobStore&) = delete;
    JobStore& operator=(const JobStore&) = delete;

    const std::string& Path() const { return path_; }
    const std::string& Channel() const { return channel_; }
    storage::Database& Db() { return *db_; }

    // A new job for a request already read; Kind "Q" waits for a runner from DueAt, "C" is
    // registered for the client on Machine. Answers the eight-digit number once the job is
    // committed. On PostgreSQL, callers that meet here while a statement of adds is out go in the
    // next one together (each still answered with its own number or its own failure).
    std::string Add(const Variant& package, const protocol::ConditionPackage& request, const std::string& kind,
                    const std::string& machine, double dueAt, double now);
    // Records the status a client reports of a registered job; false for an unknown number.
    bool UpdateStatus(const std::string& number, const std::string& statusText, const Variant& when, double now);

    std::optional<JobInfo> Get(const std::string& number);
    int Count();
    // The newest jobs first.
    std::vector<JobInfo> List(int limit);
    std::vector<JobEvent> History(const std::string& number);

    // The earliest job due at Now, leased to Owner for Lease seconds; none when nothing is due.
    std::optional<JobClaim> Claim(const std::string& owner, double now, double lease);
    // Up to Limit due jobs (the earliest first), each claimed once as by Claim, in one statement
    // on PostgreSQL.
    std::vector<JobClaim> ClaimMany(const std::string& owner, double now, double lease, int limit);
    // Extends the lease; false when the claim is no longer this runner's (cancelled, or the
    // lease ended and another runner took the job).
    bool Heartbeat(const JobClaim& claim, double now, double lease);
    // Gives a claim back whose run was stopped: the job is due again at Now (the next claim is
    // its next attempt). False when the claim was no longer this runner's.
    bool Release(const JobClaim& claim, double now);
    // Records a run (history, status, next run, outbox) in one transaction; false, and nothing
    // written, when the claim is no longer this runner's.
    bool Finish(const JobClaim& claim, const RunOutcome& outcome, double now);
    // Records several runs at once, each exactly as Finish would (each fenced by its own claim),
    // in one statement on PostgreSQL and one transaction on SQLite; answers, for each, whether it
    // was recorded. A runner running several jobs at once records those that ended together so.
    struct Ended {
        const JobClaim* Claim;
        const RunOutcome* Outcome;
    };
    std::vector<bool> FinishMany(const std::vector<Ended>& runs, double now);
    // FinishMany, and then ClaimMany(Owner, Now, Lease, Limit) into Claims: one statement (one round
    // trip) on PostgreSQL, where a runner whose jobs ended takes the next ones in the same breath:
    // on failure nothing of either is done and it raises. On SQLite one after the other: a claim
    // that fails after the records were committed claims nothing.
    std::vector<bool> FinishAndClaim(const std::vector<Ended>& runs, double now, const std::string& owner, double lease,
                                     int limit, std::vector<JobClaim>& claims);

    // The earliest moment a runner may take a job (a due job, a periodic job's next run, the end
    // of a lease), and the earliest retry of a notification mail; none when there is none.
    std::optional<double> EarliestDue();
    std::optional<double> EarliestMail();

    // "" or the reason of refusal.
    std::string Cancel(const std::string& number, double now);
    std::string Rerun(const std::string& number, double now);

    std::vector<OutboxRecord> Outbox(const std::string& jobNo = std::string());
    // The earliest pending notice due at Now, held for Owner (a name unique to this claim) for
    // Hold seconds; none when nothing is due.
    std::optional<OutboxRecord> ClaimMail(const std::string& owner, double now, double hold);
    // Record a held notice as sent, as failed for now (tried again at NextTry), or as refused for
    // good; false, and nothing written, when the record is no longer held by its claim's owner.
    bool MailSent(const OutboxRecord& held, double now);
    bool MailFailed(const OutboxRecord& held, const std::string& error, double nextTry);
    bool MailRefused(const OutboxRecord& held, const std::string& error);

    // "My requests" and the message center (JobStoreRequests.cpp). The jobs of one user, newest
    // first, each with the moment it was submitted.
    std::vector<std::pair<JobInfo, double>> ListOf(const std::string& user, int limit, int offset);
    int CountOf(const std::string& user);
    // A periodic job held (no runner takes it while paused) and let go again: "" or the reason.
    std::string Pause(const std::string& number, double now);
    std::string Resume(const std::string& number, double now);
    // The unread notices of an on-screen recipient (the message channel of the recipient list),
    // oldest first, each with the job's program ("" and false when the job was deleted since).
    struct Notice {
        OutboxRecord Record;
        std::string ProgramId;
        bool JobKnown = false;
    };
    std::vector<Notice> NoticesFor(const std::string& user);
    // "" or the reason of refusal: only the recipient marks a notice read, once.
    std::string MarkNoticeRead(std::int64_t id, const std::string& user, double now);
    // The highest outbox record number, 0 for none: a cheap sign that a notice was written.
    std::int64_t LastNoticeId();

private:
    std::mutex mutex_;
    std::string path_;
    std::string channel_;
    std::unique_ptr<storage::Database> db_;
    // The statements of the hot paths (queueing), prepared once; keyed by their text's address.
    std::map<const char*, std::unique_ptr<storage::Statement>> prepared_;

    // A prepared statement of the hot paths, ready for binding; reset again when Use ends.
    class Use {
    public:
        Use(JobStore& store, const char* sql);
        ~Use() { statement_.Reset(); }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;
        storage::Statement* operator->() { return &statement_; }
        storage::Statement& operator*() { return statement_; }

    private:
        storage::Statement& statement_;
    };

    // Adds on PostgreSQL wait in one queue for every store of the database in this process: a
    // caller that finds no statement of adds out sends the adds waiting then as one statement
    // through the queue's own connection, and the others wait for their answer (a commit for
    // many, not one each).
    struct PendingAdd;
    struct AddQueue;
    std::shared_ptr<AddQueue> adds_;
    static std::shared_ptr<AddQueue> AddQueueOf(const std::string& location);
    std::string AddOnPostgres(PendingAdd& add);
    static void AddAll(storage::Database& db, const std::vector<PendingAdd*>& adds);

    // FinishMany, on PostgreSQL with the claim of FinishAndClaim when Claims is given.
    std::vector<bool> FinishTogether(const std::vector<Ended>& runs, double now, const std::string* owner = nullptr,
                                     double lease = 0, int limit = 0, std::vector<JobClaim>* claims = nullptr);
    void AddEvent(const std::string& number, double at, const std::string& statusText, int run,
                  const std::string& detail, const std::vector<std::string>& outputs = {});
};

std::string JoinLines(const std::vector<std::string>& lines);
// The columns ReadJobRow and ReadOutboxRow read, by name; a listing that selects more columns
// reads them after these (from Count() on).
inline constexpr storage::ColumnList kJobColumns =
    "JOB_NO, KIND, MACHINE, USER_ID, COMPANY_ID, PROGRAM_ID, STATUS, STATUS_AT, STATUS_WHEN, START_AT, PACKAGE, "
    "PERIODIC, RUN_COUNT, NOMINAL, DUE_AT, LEASE_OWNER, ATTEMPTS, LAST_RESULT, LAST_OK, OUTPUTS, CLAIM_GEN";
inline constexpr storage::ColumnList kOutboxColumns =
    "ID, JOB_NO, RUN, RECIPIENT_ID, NAME, MOBILE, MAIL, CHANNELS, JOB_STATUS, DETAIL, OUTPUTS, CREATED, STATE, "
    "ATTEMPTS, NEXT_TRY, LAST_ERROR, CLAIM_OWNER";
// The one reading of a job row, for every reader of RS_JOB (the store's listings, the web site's
// job browser): select JobColumnList() and read each row with ReadJobRow.
const char* JobColumnList();
const char* OutboxColumnList();
JobInfo ReadJobRow(const storage::Statement& s);
OutboxRecord ReadOutboxRow(const storage::Statement& s);
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace znp::report
