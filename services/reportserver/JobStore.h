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
// when the lease ends and the next runner takes it up. The outcome of a run is written only by the
// runner that still holds the lease.
//
// Moments are seconds since 1970 (UTC). Texts are byte texts in the database code page.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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

    protocol::JobRecord ToRecord() const;
};

struct JobEvent {
    double At = 0;
    std::string Status;
    int Run = 0;
    std::string Detail;
    std::vector<std::string> Outputs;
};

// A job a runner holds: Owner is the lease, unique to this claim.
struct JobClaim {
    std::string Owner;
    int Attempt = 0;  // 1 for the first claim of this run, more when earlier runners died
    JobInfo Job;
};

// A notification to one recipient of one run.
struct Recipient {
    std::string Id, Name, Mobile, Mail, Type, Channels;  // Channels: message, short message, mail (Y/N)
    bool WantsMail() const { return Channels.size() >= 3 && Channels[2] == 'Y' && !Mail.empty(); }
};

namespace outbox {
inline constexpr const char* kPending = "pending";    // a mail is still to be delivered
inline constexpr const char* kSent = "sent";          // delivered by mail
inline constexpr const char* kRecorded = "recorded";  // no mail to send: the record is the notice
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
    // installation's file); a change of ZNP_INSTALL or of the settings opens the new one.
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
    // registered for the client on Machine. Answers the eight-digit number.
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
    // Extends the lease; false when the claim is no longer this runner's (cancelled, or the
    // lease ended and another runner took the job).
    bool Heartbeat(const JobClaim& claim, double now, double lease);
    // Records a run (history, status, next run, outbox) in one transaction; false, and nothing
    // written, when the claim is no longer this runner's.
    bool Finish(const JobClaim& claim, const RunOutcome& outcome, double now);

    // The earliest moment a runner may take a job (a due job, a periodic job's next run, the end
    // of a lease), and the earliest retry of a notification mail; none when there is none.
    std::optional<double> EarliestDue();
    std::optional<double> EarliestMail();

    // "" or the reason of refusal.
    std::string Cancel(const std::string& number, double now);
    std::string Rerun(const std::string& number, double now);

    std::vector<OutboxRecord> Outbox(const std::string& jobNo = std::string());
    std::vector<OutboxRecord> PendingMail(double now, int limit);
    void MailSent(std::int64_t id, double now);
    void MailFailed(std::int64_t id, const std::string& error, double nextTry);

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

    void AddEvent(const std::string& number, double at, const std::string& statusText, int run,
                  const std::string& detail, const std::vector<std::string>& outputs = {});
};

std::string JoinLines(const std::vector<std::string>& lines);
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace znp::report
