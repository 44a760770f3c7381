#include "JobRunner.h"

#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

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

// Runs in the child: loads the module, runs the job, writes the answer, never returns.
[[noreturn]] void RunInChild(int out, const std::string& modulePath, const Variant& params) {
    bool ok = false;
    std::string statusText, failure;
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
    std::string answer;
    try {
        answer = WriteVariant(Variant::ArrayOf({Variant(ok), Variant(statusText), Variant(failure)}));
    } catch (...) {
        _exit(3);
    }
    for (std::size_t done = 0; done < answer.size();) {
        const ssize_t n = write(out, answer.data() + done, answer.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(4);
        done += static_cast<std::size_t>(n);
    }
    _exit(0);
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
    }
    return options;
}

bool JobRunner::RunOne() {
    const auto claim = store_.Claim(NextOwner(), Now(), options_.Lease);
    if (!claim) return false;
    Log("job " + claim->Job.Number + " started (" + claim->Owner + ")");
    RunOutcome outcome = Run(*claim);
    if (!store_.Finish(*claim, outcome, Now())) {
        Log("job " + claim->Job.Number + ": the result of this run was not recorded; the job was cancelled or "
            "taken over by another runner meanwhile");
        return true;
    }
    Log("job " + claim->Job.Number + (outcome.Ok ? " done: " : " failed: ") + outcome.Detail);
    return true;
}

int JobRunner::RunDue() {
    int ran = 0;
    while (!(options_.Stop && *options_.Stop) && RunOne()) ++ran;
    return ran;
}

namespace {

// Runs the module for one job in a child process, keeping the lease alive while it runs.
ModuleResult RunModule(const std::string& modulePath, const Variant& params, const std::function<bool()>& heartbeat,
                       double heartbeatEvery, double timeout) {
    const double started = EpochNow();
    bool timedOut = false;
    ModuleResult result;
    int fds[2];
    if (pipe(fds) != 0) {
        result.Failure = std::string("no pipe for the module process: ") + strerror(errno);
        return result;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        result.Failure = std::string("the module process cannot be started: ") + strerror(errno);
        return result;
    }
    if (child == 0) {
        close(fds[0]);
        RunInChild(fds[1], modulePath, params);
    }
    close(fds[1]);
    std::string answer;
    for (;;) {
        const double left = started + timeout - EpochNow();
        if (left <= 0) {
            kill(child, SIGKILL);
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(std::min(heartbeatEvery, left) * 1000) + 1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) {
            if (!heartbeat()) {
                kill(child, SIGKILL);
                result.LeaseLost = true;
                break;
            }
            continue;
        }
        char buffer[4096];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int wstatus = 0;
    while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (result.LeaseLost) return result;
    if (timedOut) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", timeout);
        result.Failure = std::string("the server module did not finish within ") + limit + " s; its process was stopped";
        return result;
    }
    if (WIFSIGNALED(wstatus)) {
        const int sig = WTERMSIG(wstatus);
        result.Failure = "the server module crashed (signal " + std::to_string(sig) + ", " + strsignal(sig) + ")";
        return result;
    }
    try {
        const Variant reply = ReadVariant(answer);
        result.Finished = true;
        result.Ok = reply[0].AsBoolean();
        result.Status = reply[1].AsString();
        result.Failure = reply[2].AsString();
    } catch (const Exception&) {
        result.Failure = "the server module process ended without a result (exit code " +
                         std::to_string(WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1) + ")";
    }
    return result;
}

std::string FindModule(const std::string& programId, std::vector<std::string> folders) {
    if (folders.empty()) TTrovaneIniS().GetWorkFolders(folders);
    const std::string fileName = programId + "S.DLL";
    for (const std::string& folder : folders) {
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
std::string InterfaceCodePage() { return TTrovaneIniC().UICodePage(); }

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
    if (claim.Attempt > options_.MaxAttempts) {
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
    std::string modulePath;
    try {
        modulePath = FindModule(request.Env.ProgramId, options_.ModuleFolders);
    } catch (const Exception& e) {
        return fail(e.what());
    }
    const Variant params = ModuleParams(request, values, job.Number, job.RunCount + 1);
    const ModuleResult result = RunModule(
        modulePath, params, [&] { return store_.Heartbeat(claim, Now(), options_.Lease); }, options_.HeartbeatEvery,
        options_.JobTimeout);
    if (result.LeaseLost) return fail("the run was stopped: the job was cancelled or taken over");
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
    return DeliverMail([this](const OutboxRecord& r) { return SendMailSmtp(options_.MailServer, options_.MailFrom, r); });
}

int JobRunner::DeliverMail(const MailSender& send) {
    int sent = 0;
    for (const OutboxRecord& record : store_.PendingMail(Now(), 50)) {
        std::string error;
        try {
            error = send(record);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (error.empty()) {
            store_.MailSent(record.Id, Now());
            ++sent;
            continue;
        }
        const double wait = std::min(3600.0, 60.0 * (1 << std::min(record.Attempts, 6)));
        store_.MailFailed(record.Id, error, Now() + wait);
        Log("notification " + std::to_string(record.Id) + " of job " + record.JobNo + " to " + record.To.Mail +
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
