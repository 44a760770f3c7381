// The job runner: claims due jobs of the installation database and runs each through the
// program's server module (Kvtr42C/SvrController.h) in a child process of its own, so that a
// module that crashes, hangs in an endless loop of its own or raises cannot take the runner down.
// It records status, times, the module's status text or the reason of the failure and the output
// files; schedules the next run of a periodic job and moves its condition dates; writes one
// notification record per recipient; and delivers the notification mails.
//
// A run fails with a clear reason, and the runner goes on with the next job, when: the stored
// request cannot be read or is no request, the schedule has missing or absurd elements (the job
// then ends: it cannot be repeated), the dynamic dates cannot be applied, the module is missing or
// has no export or controller, the module raises, its process ends without a result (a crash), or
// it runs longer than the job time-out (its process is killed, so a hanging module does not keep
// the runner from the other jobs).
//
// A runner keeps one module process per slot (RunnerOptions::Jobs): it loads each module once and
// runs the jobs it is sent one after another, so a job costs no process start and no loading. A
// module process that crashes, hangs or is stopped costs only itself: the runner records that job
// as before and starts a new process for the slot's next job. A module that leaves processes of its
// own behind ends its module process with the run.
//
// A module process never outlives its runner's claim: it runs in a process group of its own that
// the runner kills on every way out of a run; it dies with its runner (a parent-death signal that
// kills its group); and a watchdog kills it before the lease could lapse when heartbeats stop
// getting through. A heartbeat that fails stops the run: the module is killed and collected and
// the claim given back, so the job runs again (once) and never beside itself. The module answers
// through a length-delimited message, so a child it left holding the pipe cannot keep a finished
// run from being recorded. It also leaves its answer in the result folder before it answers: a
// runner that takes over a run whose module finished records that answer instead of running the
// module again.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <thread>  // std::chrono's clocks; <chrono> itself does not build for the CP936 character set
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "JobStore.h"
#include "ServerLanguage.h"  // ReportCodePageOf

namespace znp::report {

struct RunnerOptions {
    std::string Name;              // the runner's name in leases ("host:pid" when empty)
    double Lease = 30;             // seconds a claim lasts without a heartbeat
    double HeartbeatEvery = 10;    // seconds between heartbeats while a module runs
    int MaxAttempts = 3;           // runners that may die on one run before it is given up
    double JobTimeout = 3600;      // seconds a module may run before its process is killed
    int Jobs = 1;                  // jobs run at once (slots, each with its module process)
    // Folders searched for "<program>S.DLL"; empty: the work folders of the server settings.
    std::vector<std::string> ModuleFolders;
    // The mail server ("smtp://host:port") and sender; no server: the outbox is the record.
    std::string MailServer;
    std::string MailFrom;
    double MailHold = 120;  // seconds a delivery holds a notice (longer than one mail may take)
    // Where module processes leave their answers for a runner that takes over ("" for none).
    std::string ResultFolder;
    std::function<double()> Clock;  // seconds since 1970; the system clock when empty
    // While jobs run and a slot is free: readable when a job may have been queued (RunnerWakeup's
    // Fd), and what takes those wake-ups; none or -1: new jobs wait until a slot's job ends.
    std::function<int()> WakeFd;
    std::function<void()> TakeWake;
    // Set from a signal handler: stop after the job that is running.
    volatile std::sig_atomic_t* Stop = nullptr;
};

// Sends one notification; "" when delivered, otherwise the reason.
using MailSender = std::function<std::string(const OutboxRecord&)>;

struct RunSlot;
class SlotWatchdog;
struct PreparedRun;

class JobRunner {
public:
    JobRunner(JobStore& store, RunnerOptions options);
    // Ends the module processes (their process groups).
    ~JobRunner();
    JobRunner(const JobRunner&) = delete;
    JobRunner& operator=(const JobRunner&) = delete;

    // Claims and runs one due job; false when none was due.
    bool RunOne();
    // Runs due jobs until none is due (or Stop is set), up to Jobs at once; answers how many ran.
    int RunDue();
    // Delivers the mails that are due, claiming one notice at a time, so that several runners
    // deliver each notice once; answers how many were sent. A failure keeps the record and tries
    // again later (after 1, 2, 4 ... minutes, at most an hour apart); a refused address fails the
    // notice for good.
    int DeliverMail();
    int DeliverMail(const MailSender& send);

    // The options of the installation: the mail server of "hostdata.ini" ([Mail] Server, From) and
    // the result folder "<installation>/ReportServer/results".
    static RunnerOptions InstalledOptions();

private:
    JobStore& store_;
    RunnerOptions options_;
    long claims_ = 0;
    std::vector<std::unique_ptr<RunSlot>> slots_;
    std::unique_ptr<SlotWatchdog> watchdog_;
    bool resultFolderMade_ = false;
    long instance_ = 0;  // this runner among the runners of its process (the spare files' names)
    pid_t pid_ = 0;      // its process
    // Jobs claimed together with the record of the runs that ended (the next claim takes them):
    // whether there was such a claim, its jobs, when it was asked for and how many were wanted.
    bool claimedAhead_ = false;
    std::vector<JobClaim> ahead_;
    std::chrono::steady_clock::time_point aheadAsked_;
    int aheadWanted_ = 0;
    std::string codePage_;  // the installation's interface code page, and when it was read
    std::chrono::steady_clock::time_point codePageAt_;
    // The modules' paths by program id, and when each was looked up.
    std::map<std::string, std::pair<std::string, std::chrono::steady_clock::time_point>> modulePaths_;
    // The lines of jobs started and ended since the runner last waited, written together before it
    // waits again (one write instead of two a job); any other line writes them first, keeping the
    // order.
    std::vector<std::string> logLines_;

    void Log(const std::string& message);
    void LogLater(std::string message);
    void FlushLog();

    double Now() const;
    std::string NextOwner();
    // Claims up to Most jobs and runs them, Width at a time; answers how many were claimed.
    int RunJobs(int most, int width);
    std::vector<JobClaim> ClaimUpTo(int count, int* claimed);
    // Starts a claimed job in Slot; true when it ended at once (no module to run).
    bool Start(RunSlot& slot, const JobClaim& claim, std::chrono::steady_clock::time_point claimedAt);
    // Looks after a running job (its answer, its process, heartbeat, time-out); true when it ended
    // (its outcome then waits in the slot for ConcludeEnded). Readable: its socket has bytes;
    // MayHaveEnded: its process handle (or socket) woke the runner, or it has no handle.
    bool Step(RunSlot& slot, bool readable, bool mayHaveEnded);
    PreparedRun Prepare(const JobClaim& claim);
    void Conclude(const JobClaim& claim, const RunOutcome& outcome, bool stopped, const PreparedRun& prep);
    bool Record(const JobClaim& claim, const RunOutcome& outcome, const PreparedRun& prep);
    // Wanted: how many jobs to claim for the slots now free, with the record (0: none).
    void ConcludeEnded(const std::vector<RunSlot*>& ended, int wanted);
    std::vector<JobClaim> KeepFresh(std::vector<JobClaim> claims, std::chrono::steady_clock::time_point asked);
    void ForgetAnswer(const PreparedRun& prep);
    void KeepAnswer(const PreparedRun& prep);
    // Where a slot's module process keeps the answer of its last run (written over by the next):
    // no file is made, renamed or removed per job.
    std::string SpareFile(const RunSlot& slot) const;
};

// Reads a recipient list (the XML of a request's notification element); an empty list for "",
// "N" or a text that is no such XML. A recipient whose mail address is refused keeps the reason in
// MailError.
std::vector<Recipient> ParseRecipients(const std::string& xml);

// The files a module's status text names: the absolute paths in it that are existing files.
std::vector<std::string> OutputFilesOf(const std::string& statusText);


// Sends a notification mail through libcurl's SMTP, with bounded waits: 10 s to connect, 15 s for
// the greeting and each answer, 60 s in all. Refuses (unsent) a recipient or sender address that
// is not one plain address.
// Message: the whole mail; "" composes the completion mail without the job's record.
std::string SendMailSmtp(const std::string& server, const std::string& from, const OutboxRecord& record,
                         const std::string& message = std::string());

}  // namespace znp::report
