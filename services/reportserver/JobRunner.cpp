#include "JobRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "CompletionMail.h"
#include "JobSchedule.h"
#include "Kvtr42C/SvrController.h"
#include "ServerDatabase.h"
#include "platform/DynamicLibrary.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "platform/VariantStream.h"
#include "runtime/DateRule.h"
#include "runtime/LibStrs.h"
#include "runtime/Logs.h"
#include "runtime/TrovaneINI.h"

namespace znp::report {

namespace {

constexpr const char* kLogName = "ReportRunner";

void Log(const std::string& message) { WriteAlertLog(kLogName, message); }

// What the child process of a job answers through its pipe: [ok, status text, failure].
struct ModuleResult {
    bool Finished = false;  // the child answered
    bool Ok = false;
    std::string Status;
    std::string Failure;
    bool LeaseLost = false;
};

std::string TextOfException(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "the server module raised an exception of an unknown kind";
    }
}

using SteadyClock = std::chrono::steady_clock;

SteadyClock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

// The signal a module process gets when its runner dies (the parent-death signal): its handler
// kills the module's whole process group, the children it started included.
const int kRunnerGoneSignal = SIGRTMIN + 4;

void KillOwnGroup(int) { kill(0, SIGKILL); }

// The answer of a module process: its length (four bytes, big-endian), then the stored variant
// [ok, status text, failure]. Answers are small; anything claiming more is no answer.
constexpr std::size_t kMaxAnswer = 64u << 20;

std::string FrameAnswer(const std::string& message) {
    const auto n = static_cast<std::uint32_t>(message.size());
    std::string framed{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                       static_cast<char>(n)};
    return framed + message;
}

// The message of a complete framed answer at the start of Bytes; none while it is incomplete.
std::optional<std::string> UnframeAnswer(const std::string& bytes) {
    if (bytes.size() < 4) return std::nullopt;
    const std::uint32_t n = (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[0])) << 24) |
                            (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[1])) << 16) |
                            (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2])) << 8) |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[3]));
    if (n > kMaxAnswer || bytes.size() < 4 + static_cast<std::size_t>(n)) return std::nullopt;
    return bytes.substr(4, n);
}

bool WriteAll(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Where a module process leaves its answer for the run of Job (run number Run, claim Generation).
std::string ResultFile(const std::string& folder, const std::string& job, int run, std::int64_t generation) {
    return folder + "/" + job + "-" + std::to_string(run) + "-" + std::to_string(generation) + ".result";
}

// Runs in the child: loads the module, runs the job, writes the answer, never returns.
// Answering: set (in memory the runner shares) once the module's run is over and only its answer
// is still to be written, which the runner then lets finish within the lease.
[[noreturn]] void RunInChild(int out, const std::string& modulePath, const Variant& params,
                             const std::string& resultFile, int* answering) {
    bool ok = false;
    std::string statusText, failure;
    sigset_t runnerGone;
    sigemptyset(&runnerGone);
    sigaddset(&runnerGone, kRunnerGoneSignal);
    try {
        DynamicLibrary library(modulePath);
        auto get = library.Function<GetSvrControllerFn>(kGetSvrControllerExport);
        if (!library.Loaded()) {
            failure = "the server module " + modulePath + " cannot be loaded: " + LastLibraryError();
        } else if (!get) {
            failure = "the server module " + modulePath + " has no export " + kGetSvrControllerExport;
        } else if (TSvrController* controller = get(); !controller) {
            failure = "the server module " + modulePath + " gave no controller";
        } else {
            try {
                controller->Run(params);
                ok = true;
            } catch (...) {
                failure = TextOfException(std::current_exception());
            }
            // The run is over: its answer is kept and given even when the runner dies now.
            sigprocmask(SIG_BLOCK, &runnerGone, nullptr);
            __atomic_store_n(answering, 1, __ATOMIC_SEQ_CST);
            try {
                statusText = WideToBytes(controller->MessageText(), protocol::kDbCodePage);
            } catch (...) {
                if (failure.empty()) failure = TextOfException(std::current_exception());
                ok = false;
            }
            try {
                controller->Free();
            } catch (...) {
            }
        }
    } catch (...) {
        failure = TextOfException(std::current_exception());
        ok = false;
    }
    sigprocmask(SIG_BLOCK, &runnerGone, nullptr);
    __atomic_store_n(answering, 1, __ATOMIC_SEQ_CST);
    std::string answer;
    try {
        answer = FrameAnswer(WriteVariant(Variant::ArrayOf({Variant(ok), Variant(statusText), Variant(failure)})));
    } catch (...) {
        _exit(3);
    }
    if (!resultFile.empty()) {
        const std::string partial = resultFile + ".part";
        const int fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) {
            const bool written = WriteAll(fd, answer);
            close(fd);
            if (written) rename(partial.c_str(), resultFile.c_str());
            else unlink(partial.c_str());
        }
    }
    signal(SIGPIPE, SIG_IGN);  // a runner that is gone reads nothing: the result file keeps the answer
    _exit(WriteAll(out, answer) ? 0 : 4);
}

}  // namespace

JobRunner::JobRunner(JobStore& store, RunnerOptions options) : store_(store), options_(std::move(options)) {
    if (options_.Name.empty()) {
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        options_.Name = std::string(host) + ":" + std::to_string(getpid());
    }
}

double JobRunner::Now() const { return options_.Clock ? options_.Clock() : EpochNow(); }

std::string JobRunner::NextOwner() { return options_.Name + ":" + std::to_string(++claims_); }

RunnerOptions JobRunner::InstalledOptions() {
    RunnerOptions options;
    const char* install = std::getenv("ZNP_INSTALL");
    if (install && *install) {
        IniFile ini((std::filesystem::path(install) / "hostdata.ini").string());
        options.MailServer = Trim(ini.ReadString("Mail", "Server", ""));
        options.MailFrom = Trim(ini.ReadString("Mail", "From", ""));
        options.ResultFolder = (std::filesystem::path(install) / "ReportServer" / "results").string();
    }
    return options;
}

bool JobRunner::RunOne() {
    auto claimedAt = SteadyClock::now();
    const auto claim = store_.Claim(NextOwner(), Now(), options_.Lease);
    if (!claim) return false;
    // A claim that waited long for the database's lock was written with a lease that is mostly
    // over: it is renewed before the module starts, or left to the next runner.
    if (SteadyClock::now() - claimedAt > Seconds(options_.Lease * 0.1)) {
        const auto renewing = SteadyClock::now();
        bool kept = false;
        try {
            kept = store_.Heartbeat(*claim, Now(), options_.Lease);
        } catch (const std::exception& e) {
            Log(std::string("heartbeat failed: ") + e.what());
        }
        if (!kept) {
            Log("job " + claim->Job.Number + ": its claim could not be renewed in time; not run by " + claim->Owner);
            return true;
        }
        claimedAt = renewing;
    }
    claimedAt_ = claimedAt;
    stopped_ = false;
    leftResult_.clear();
    Log("job " + claim->Job.Number + " started (" + claim->Owner + ")");
    RunOutcome outcome = Run(*claim);
    if (stopped_) {
        // The module was killed and collected: the claim goes back, and the job runs again.
        try {
            store_.Release(*claim, Now());
        } catch (const std::exception& e) {
            Log("job " + claim->Job.Number + ": the claim could not be given back (" + e.what() +
                "); it is due again when its lease ends");
        }
        Log("job " + claim->Job.Number + ": " + outcome.Detail);
        return true;
    }
    if (!Record(*claim, outcome)) return true;
    Log("job " + claim->Job.Number + (outcome.Ok ? " done: " : " failed: ") + outcome.Detail);
    return true;
}

// Records the outcome while the claim is this runner's: a database that is busy or away for a
// moment is tried again (the lease kept alive meanwhile), as a run that happened must not be run
// again for want of its record.
bool JobRunner::Record(const JobClaim& claim, const RunOutcome& outcome) {
    const std::string own =
        options_.ResultFolder.empty()
            ? std::string()
            : ResultFile(options_.ResultFolder, claim.Job.Number, claim.Job.RunCount + 1, claim.Generation);
    auto forget = [&] {
        std::error_code ignored;
        if (!own.empty()) std::filesystem::remove(own, ignored);
        if (!leftResult_.empty()) std::filesystem::remove(leftResult_, ignored);
    };
    auto renewed = std::chrono::steady_clock::now() - Seconds(options_.HeartbeatEvery);
    double backoff = 0.05;
    for (;;) {
        try {
            if (store_.Finish(claim, outcome, Now())) {
                forget();
                return true;
            }
            forget();
            Log("job " + claim.Job.Number + ": the result of this run was not recorded; the job was cancelled or "
                "taken over by another runner meanwhile");
            return false;
        } catch (const std::exception& e) {
            Log("job " + claim.Job.Number + ": the result cannot be recorded yet: " + e.what());
        }
        usleep(static_cast<useconds_t>(backoff * 1e6));
        backoff = std::min(backoff * 2, 1.0);
        try {
            const auto sent = std::chrono::steady_clock::now();
            if (!store_.Heartbeat(claim, Now(), options_.Lease)) {
                forget();
                return false;
            }
            renewed = sent;
        } catch (const std::exception&) {
        }
        if (std::chrono::steady_clock::now() - renewed > Seconds(options_.Lease * 0.8)) {
            // The claim lapses now; the answer stays in the result folder for the runner that
            // takes the job over.
            Log("job " + claim.Job.Number + ": the result was not recorded; the lease ended meanwhile");
            return false;
        }
    }
}

int JobRunner::RunDue() {
    int ran = 0;
    while (!(options_.Stop && *options_.Stop) && RunOne()) ++ran;
    return ran;
}

namespace {

// Kills a module's process group when its claim would lapse: at the end of the lease of the last
// heartbeat that got through, less a fifth of the lease. A heartbeat may block (a database locked
// by another program waits for its lock), so the clock of the claim runs beside it. A module
// process that is only writing its answer (Answering) gets until a twentieth of the lease is left:
// killing it then would lose a run that happened.
class LeaseWatchdog {
public:
    LeaseWatchdog(pid_t group, SteadyClock::time_point deadline, double lease, const int* answering)
        : group_(group), grace_(Seconds(lease * 0.15)), answering_(answering), deadline_(deadline),
          thread_([this] { Watch(); }) {}
    ~LeaseWatchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    LeaseWatchdog(const LeaseWatchdog&) = delete;
    LeaseWatchdog& operator=(const LeaseWatchdog&) = delete;

    void Renewed(SteadyClock::time_point deadline) {
        std::lock_guard lock(mutex_);
        deadline_ = deadline;
        graced_ = false;
    }
    bool Fired() {
        std::lock_guard lock(mutex_);
        return fired_;
    }

private:
    void Watch() {
        std::unique_lock lock(mutex_);
        while (!done_ && !fired_) {
            if (SteadyClock::now() >= deadline_) {
                if (!graced_ && __atomic_load_n(answering_, __ATOMIC_SEQ_CST)) {
                    graced_ = true;
                    deadline_ += grace_;
                    continue;
                }
                kill(-group_, SIGKILL);
                fired_ = true;
                break;
            }
            wake_.wait_until(lock, deadline_);
        }
    }

    pid_t group_;
    SteadyClock::duration grace_;
    const int* answering_;
    bool graced_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    SteadyClock::time_point deadline_;
    bool done_ = false, fired_ = false;
    std::thread thread_;
};

int OpenProcessFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

ModuleResult ResultOf(const std::string& message) {
    ModuleResult result;
    const Variant reply = ReadVariant(message);
    result.Finished = true;
    result.Ok = reply[0].AsBoolean();
    result.Status = reply[1].AsString();
    result.Failure = reply[2].AsString();
    return result;
}

struct ModuleRun {
    std::string Path;
    Variant Params;
    std::function<bool()> Heartbeat;  // false, or an exception: the claim is lost
    double HeartbeatEvery = 10;
    double Timeout = 3600;
    double Lease = 30;
    SteadyClock::time_point ClaimedAt;
    std::string ResultFile;
};

// Runs the module for one job in a child process, keeping the lease alive while it runs.
ModuleResult RunModule(const ModuleRun& run) {
    const auto started = SteadyClock::now();
    bool timedOut = false;
    ModuleResult result;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        result.Failure = std::string("no pipe for the module process: ") + strerror(errno);
        return result;
    }
    // One flag the module process sets and the runner reads (MAP_SHARED survives the fork).
    void* shared = mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        close(fds[0]);
        close(fds[1]);
        result.Failure = std::string("no shared memory for the module process: ") + strerror(errno);
        return result;
    }
    int* answering = static_cast<int*>(shared);
    *answering = 0;
    const pid_t runner = getpid();
    const pid_t child = fork();
    if (child < 0) {
        munmap(shared, sizeof(int));
        close(fds[0]);
        close(fds[1]);
        result.Failure = std::string("the module process cannot be started: ") + strerror(errno);
        return result;
    }
    if (child == 0) {
        close(fds[0]);
        setpgid(0, 0);
        struct sigaction gone{};
        gone.sa_handler = KillOwnGroup;
        sigaction(kRunnerGoneSignal, &gone, nullptr);
        sigset_t all;
        sigemptyset(&all);
        sigprocmask(SIG_SETMASK, &all, nullptr);
        prctl(PR_SET_PDEATHSIG, kRunnerGoneSignal);
        if (getppid() != runner) _exit(5);  // the runner died before the signal was set
        RunInChild(fds[1], run.Path, run.Params, run.ResultFile, answering);
    }
    setpgid(child, child);  // also here: the group exists before the runner may have to kill it
    close(fds[1]);
    const double margin = run.Lease / 5;
    LeaseWatchdog watchdog(child, run.ClaimedAt + Seconds(run.Lease - margin), run.Lease, answering);
    const int processFd = OpenProcessFd(child);
    int pipeFd = fds[0];
    bool ended = false;  // the module process has ended (not yet collected: its group id stays its own)
    int wstatus = 0;
    std::string answer;
    std::optional<std::string> message;
    auto nextHeartbeat = started + Seconds(run.HeartbeatEvery);
    auto drain = [&] {
        // What the module wrote before it ended, without waiting for an end of the pipe that a
        // child of the module may still hold.
        const int flags = fcntl(pipeFd, F_GETFL);
        fcntl(pipeFd, F_SETFL, flags | O_NONBLOCK);
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(pipeFd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            answer.append(buffer, static_cast<std::size_t>(n));
        }
    };
    auto stopRun = [&] { kill(-child, SIGKILL); };
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child)
            ended = true;
        if (ended) {
            if (pipeFd >= 0 && !message) drain();
            if (!message) message = UnframeAnswer(answer);
            break;
        }
        if (watchdog.Fired()) {
            result.LeaseLost = true;
            break;
        }
        const auto now = SteadyClock::now();
        if (now >= started + Seconds(run.Timeout)) {
            timedOut = true;
            break;
        }
        if (now >= nextHeartbeat) {
            const auto sent = SteadyClock::now();
            bool kept = false, failed = false;
            try {
                kept = run.Heartbeat();
            } catch (const std::exception& e) {
                failed = true;
                Log(std::string("heartbeat failed: ") + e.what());
            }
            // A heartbeat the database could not take while the module writes its answer: the
            // answer is awaited (the watchdog still bounds it by the lease).
            if (failed && __atomic_load_n(answering, __ATOMIC_SEQ_CST) && !watchdog.Fired()) {
                nextHeartbeat = SteadyClock::now() + Seconds(run.HeartbeatEvery);
                continue;
            }
            if (!kept || watchdog.Fired()) {
                result.LeaseLost = true;
                break;
            }
            watchdog.Renewed(sent + Seconds(run.Lease - margin));
            nextHeartbeat = SteadyClock::now() + Seconds(run.HeartbeatEvery);
            continue;
        }
        const auto until = std::min(nextHeartbeat, started + Seconds(run.Timeout));
        double wait = std::chrono::duration<double>(until - now).count();
        if (processFd < 0) wait = std::min(wait, 0.05);  // no process handle: look at the child often
        pollfd p[2] = {{processFd, POLLIN, 0}, {pipeFd, POLLIN, 0}};
        const int ready = poll(p, 2, static_cast<int>(wait * 1000) + 1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        if (pipeFd >= 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buffer[4096];
            const ssize_t n = read(pipeFd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                answer.append(buffer, static_cast<std::size_t>(n));
                if (!message) message = UnframeAnswer(answer);
            }
            if (n <= 0 || message) {
                close(pipeFd);  // the whole answer, or the end: nothing more to read
                pipeFd = -1;
            }
            if (message) break;  // the run is over, whatever the module's children still do
        }
    }
    // On every way out: the module and whatever it started end with the run.
    stopRun();
    while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (!message && watchdog.Fired()) result.LeaseLost = true;
    if (pipeFd >= 0) close(pipeFd);
    if (processFd >= 0) close(processFd);
    munmap(shared, sizeof(int));
    if (result.LeaseLost) return result;
    if (message) {
        try {
            return ResultOf(*message);
        } catch (const Exception&) {
        }
    }
    if (timedOut) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", run.Timeout);
        result.Failure = std::string("the server module did not finish within ") + limit + " s; its process was stopped";
        return result;
    }
    if (WIFSIGNALED(wstatus)) {
        const int sig = WTERMSIG(wstatus);
        result.Failure = "the server module crashed (signal " + std::to_string(sig) + ", " + strsignal(sig) + ")";
        return result;
    }
    result.Failure = "the server module process ended without a result (exit code " +
                     std::to_string(WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1) + ")";
    return result;
}

// The answer a module process of an earlier claim of this run left before its runner stopped.
std::optional<ModuleResult> LeftResult(const std::string& folder, const JobClaim& claim, std::string* file) {
    if (folder.empty()) return std::nullopt;
    const int run = claim.Job.RunCount + 1;
    for (std::int64_t generation = claim.Generation - 1; generation > 0 && generation >= claim.Generation - 8;
         --generation) {
        const std::string path = ResultFile(folder, claim.Job.Number, run, generation);
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        std::stringstream bytes;
        bytes << in.rdbuf();
        if (const auto message = UnframeAnswer(bytes.str())) {
            try {
                *file = path;
                return ResultOf(*message);
            } catch (const Exception&) {
            }
        }
    }
    return std::nullopt;
}

std::string FindModule(const std::string& programId, std::vector<std::string> folders) {
    if (folders.empty()) TTrovaneIniS().GetWorkFolders(folders);
    const std::string fileName = programId + "S.DLL";
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;  // no folder: never the loader's own search path
        std::string candidate = folder;
        if (!candidate.empty() && candidate.back() != '/') candidate += '/';
        candidate += fileName;
        const std::string path = ResolveLibraryPath(candidate);
        if (!path.empty()) return path;
    }
    std::string searched;
    for (const std::string& folder : folders) searched += (searched.empty() ? "" : ", ") + folder;
    throw Exception("the server module " + fileName + " is not in the module folders (" + searched + ")");
}

// The interface code page the module's report speaks: the request carries none, so the
// installation's client settings decide (the language its users work in).
std::string InterfaceCodePage() { return InstallationCodePage(); }

Variant ModuleParams(const protocol::ConditionPackage& request, const Variant& values, const std::string& jobNo,
                     int run) {
    char reportNo[16];
    std::snprintf(reportNo, sizeof reportNo, "%04d", run % 10000);
    const std::string reportNumber = jobNo.substr(0, 8) + reportNo;
    const std::string kind = UpperCase(request.Env.ProgramKind);
    const int productCode = 3;
    if (kind == "B")
        return Variant::ArrayOf({Variant(jobNo), Variant(request.Env.CompanyId), Variant(request.Env.UserId), values,
                                 Variant(request.Env.DbName), Variant(reportNumber), Variant(productCode)});
    return Variant::ArrayOf({Variant(jobNo), Variant(request.Env.FormatCode), Variant(request.Env.CompanyId),
                             Variant(request.Env.UserId), Variant(request.Env.DbName), values, Variant(1),
                             Variant(kind), Variant(reportNumber), Variant(productCode), Variant(1),
                             Variant(InterfaceCodePage())});
}

}  // namespace

RunOutcome JobRunner::Run(const JobClaim& claim) {
    RunOutcome outcome;
    const JobInfo& job = claim.Job;
    const double now = Now();
    auto fail = [&](const std::string& reason) {
        outcome.Ok = false;
        outcome.Detail = reason;
        return outcome;
    };
    outcome.MailServer = !options_.MailServer.empty();
    // A run whose module finished before its runner stopped is recorded from its answer, however
    // often runners stopped on it.
    std::optional<ModuleResult> left;
    if (claim.Attempt > 1) left = LeftResult(options_.ResultFolder, claim, &leftResult_);
    if (claim.Attempt > options_.MaxAttempts && !left) {
        // This period is given up; a periodic job still keeps its later runs.
        outcome.Ran = false;
        try {
            if (job.Periodic) {
                const JobPlan plan = JobPlan::FromSchedule(job.Package[job.Package.LowBound() + 3]);
                const double nominal = LatestDue(plan, job.Nominal.value_or(job.StartAt), now);
                outcome.NextNominal = NextAfter(plan, nominal, job.RunCount, &outcome.NextNote);
            }
        } catch (const Exception&) {
            outcome.NextNominal.reset();
        }
        return fail("given up: the runner stopped " + std::to_string(claim.Attempt - 1) + " times while running this job");
    }
    if (job.Package.IsEmpty()) return fail("the stored request cannot be read");
    protocol::ConditionPackage request;
    try {
        request = protocol::ConditionPackage::FromVariant(job.Package, protocol::kDbCodePage);
    } catch (const Exception& e) {
        return fail(std::string("the stored package is no report request: ") + e.what());
    }
    outcome.Notify = ParseRecipients(request.Env.Recipients);
    Variant values = job.Package[job.Package.LowBound() + 2];
    if (job.Periodic || request.Periodic) {
        JobPlan plan;
        try {
            plan = JobPlan::FromSchedule(job.Package[job.Package.LowBound() + 3]);
        } catch (const EScheduleError& e) {
            outcome.Ran = false;
            return fail(std::string("the schedule cannot be run: ") + e.what());
        }
        const double nominal = LatestDue(plan, job.Nominal.value_or(job.StartAt), now);
        if (!WithinEndDate(plan, nominal)) {
            outcome.Ran = false;
            return fail("the first run day lies after the end date " + plan.EndDate);
        }
        outcome.NextNominal = NextAfter(plan, nominal, job.RunCount + 1, &outcome.NextNote);
        try {
            values = ApplyDynamicDates(values, job.Package[job.Package.LowBound() + 4], LocalDateText(nominal));
        } catch (const Exception& e) {
            return fail(std::string("the dynamic dates cannot be applied: ") + e.what());
        }
    }
    // The id names a library to load: a path in it would load any file of the machine.
    if (!IsPlainProgramId(request.Env.ProgramId))
        return fail("the program id \"" + request.Env.ProgramId + "\" is not a plain name; no server module is loaded for it");
    ModuleResult result;
    if (left) result = *left;
    if (!result.Finished) {
        ModuleRun run;
        try {
            run.Path = FindModule(request.Env.ProgramId, options_.ModuleFolders);
        } catch (const Exception& e) {
            return fail(e.what());
        }
        run.Params = ModuleParams(request, values, job.Number, job.RunCount + 1);
        run.Heartbeat = [&] { return store_.Heartbeat(claim, Now(), options_.Lease); };
        run.HeartbeatEvery = options_.HeartbeatEvery;
        run.Timeout = options_.JobTimeout;
        run.Lease = options_.Lease;
        run.ClaimedAt = claimedAt_;
        if (!options_.ResultFolder.empty()) {
            std::error_code error;
            std::filesystem::create_directories(options_.ResultFolder, error);
            if (!error) run.ResultFile = ResultFile(options_.ResultFolder, job.Number, job.RunCount + 1, claim.Generation);
        }
        result = RunModule(run);
    }
    if (result.LeaseLost) {
        stopped_ = true;
        return fail("the run was stopped: the lease could not be renewed, or the job was cancelled or taken over");
    }
    outcome.Ok = result.Finished && result.Ok;
    if (outcome.Ok) {
        outcome.Detail = result.Status;
    } else {
        outcome.Detail = result.Failure.empty() ? result.Status : result.Failure;
        if (!result.Failure.empty() && !result.Status.empty() && result.Status != result.Failure)
            outcome.Detail += " (" + result.Status + ")";
    }
    outcome.Outputs = OutputFilesOf(result.Status);
    return outcome;
}

int JobRunner::DeliverMail() {
    if (options_.MailServer.empty()) return 0;
    return DeliverMail([this](const OutboxRecord& r) {
        return SendMailSmtp(options_.MailServer, options_.MailFrom, r,
                            CompletionMailText(options_.MailFrom, r, store_.Get(r.JobNo), MailSite::Installed(), Now()));
    });
}

int JobRunner::DeliverMail(const MailSender& send) {
    int sent = 0;
    for (int round = 0; round < 50 && !(options_.Stop && *options_.Stop); ++round) {
        const auto claimedAt = SteadyClock::now();
        const auto record = store_.ClaimMail(NextOwner(), Now(), options_.MailHold);
        if (!record) break;
        // What became of a notice is written while it is held, through a database that is away
        // for a moment (a restart): a mail the server took must not be sent again for want of
        // its record.
        auto keep = [&](const std::function<bool()>& write) {
            double backoff = 0.1;
            for (;;) {
                try {
                    return write();
                } catch (const std::exception& e) {
                    if (SteadyClock::now() - claimedAt > Seconds(options_.MailHold * 0.75)) {
                        Log("notification " + std::to_string(record->Id) + ": its delivery cannot be recorded: " +
                            e.what());
                        return false;
                    }
                }
                usleep(static_cast<useconds_t>(backoff * 1e6));
                backoff = std::min(backoff * 2, 2.0);
            }
        };
        // Checked again before mailing: a record written before addresses were checked, or
        // changed in the database since, never reaches an SMTP command.
        if (const std::string refused = MailAddressError(record->To.Mail); !refused.empty()) {
            keep([&] { return store_.MailRefused(*record, refused); });
            Log("notification " + std::to_string(record->Id) + " of job " + record->JobNo + " refused: " + refused);
            continue;
        }
        std::string error;
        try {
            error = send(*record);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (error.empty()) {
            if (keep([&] { return store_.MailSent(*record, Now()); })) ++sent;
            continue;
        }
        const double wait = std::min(3600.0, 60.0 * (1 << std::min(record->Attempts, 6)));
        keep([&] { return store_.MailFailed(*record, error, Now() + wait); });
        Log("notification " + std::to_string(record->Id) + " of job " + record->JobNo + " to " + record->To.Mail +
            " not delivered (tried again later): " + error);
    }
    return sent;
}

std::vector<std::string> OutputFilesOf(const std::string& statusText) {
    std::vector<std::string> files;
    std::size_t i = 0;
    while ((i = statusText.find('/', i)) != std::string::npos) {
        const bool starts = i == 0 || statusText[i - 1] == ' ' || statusText[i - 1] == ':' ||
                            statusText[i - 1] == '\n' || statusText[i - 1] == '\t' || statusText[i - 1] == '"';
        if (!starts) {
            ++i;
            continue;
        }
        std::size_t end = statusText.find_first_of(" \t\r\n\",;", i);
        if (end == std::string::npos) end = statusText.size();
        std::string path = statusText.substr(i, end - i);
        while (!path.empty() && (path.back() == '.' || path.back() == ')')) path.pop_back();
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error) &&
            std::find(files.begin(), files.end(), path) == files.end())
            files.push_back(path);
        i = end;
    }
    return files;
}

}  // namespace znp::report
