// kvtr42-reportd: the job runner of an installation (ZNP_INSTALL, ZNP_REGISTRY as for the
// client). Runs the report jobs that are due through the program's server module, in module
// processes that stay (one per job slot) and load each module once.
//
//   kvtr42-reportd --once     runs what is due now, delivers due notification mails, and exits
//   kvtr42-reportd --serve    serves until SIGTERM or SIGINT; a job that is running then is
//                             finished and recorded before the runner exits. An idle runner
//                             sleeps until a client of this machine queues a job (a wake-up on
//                             its socket, RunnerWake.h), the earliest due job or mail retry comes
//                             due, or the fall-back poll ends
// Options: --poll SECONDS (serve: the fall-back poll, default 30; 2 when no wake-up socket can
// be made), --lease SECONDS
// (default 30), --job-timeout SECONDS (a module still running then is stopped and its job fails;
// default 3600), --modules FOLDER (search this folder for the module instead of the installation's
// work folders; may be repeated), --jobs N (run up to N jobs at once, 1 to 64; default 1). Exit code 0, or 1 with the reason on stderr and in the log when
// the database cannot be used by --once. A serving runner whose database cannot be opened (a
// PostgreSQL server that is down, a folder it may not write) waits for it, trying again after 1,
// 2, 4 ... seconds (at most 30 apart) and saying so in the log, and serves when it can.
// Notification mails of a serving runner go out from a delivery process of its own, so a slow
// mail server never holds a job; it ends with the runner.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "CommandLine.h"
#include "InstallationDb.h"
#include "JobRunner.h"
#include "RunnerWake.h"
#include "ServerDatabase.h"
#include "Kvtr42C/Variant.h"
#include "runtime/Logs.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

// Set while the runner only waits for its database: nothing is held then, and a connect may block
// for the whole connect time-out, so a stop ends the process at once.
volatile std::sig_atomic_t g_waiting = 0;

void OnStop(int) {
    g_stop = 1;
    if (g_waiting) _exit(0);
}

// Sleeps Seconds unless a stop is asked for meanwhile.
void SleepUnlessStopped(double seconds) {
    for (double slept = 0; slept < seconds && !g_stop; slept += 0.1) usleep(100000);
}

// Opens the store; a serving runner waits for a database that cannot be opened yet.
std::unique_ptr<znp::report::JobStore> OpenStore(const znp::storage::DatabaseLocation& where, bool wait) {
    double backoff = 1;
    std::string reported;
    for (;;) {
        try {
            g_waiting = wait ? 1 : 0;
            if (g_stop && wait) return nullptr;
            auto store = std::make_unique<znp::report::JobStore>(where.Location, where.Channel);
            g_waiting = 0;
            if (!reported.empty()) znp::WriteAlertLog("ReportRunner", "runner: the database is available again");
            return store;
        } catch (const std::exception& e) {
            g_waiting = 0;
            if (!wait) throw;
            if (e.what() != reported) {
                reported = e.what();
                znp::WriteAlertLog("ReportRunner", std::string("runner: waiting for the database: ") + e.what());
                std::fprintf(stderr, "kvtr42-reportd: waiting for the database: %s\n", e.what());
            }
        }
        SleepUnlessStopped(backoff);
        if (g_stop) return nullptr;
        backoff = std::min(backoff * 2, 30.0);
    }
}

// The delivery process of a serving runner: delivers due mails, then sleeps until the next retry,
// a byte on Wake (a run ended) or the poll. Ends when the runner ends (the parent-death signal, or
// the end of Wake) or on SIGTERM; a mail in flight is bounded by its own time limits.
[[noreturn]] void ServeMail(int wake, const znp::storage::DatabaseLocation& where, znp::report::RunnerOptions options,
                            double poll) {
    using namespace znp::report;
    options.Name += "-mail";
    options.Stop = &g_stop;
    std::unique_ptr<JobStore> store = OpenStore(where, true);
    if (!store) _exit(0);
    JobRunner runner(*store, options);
    double backoff = 1;
    while (!g_stop) {
        double wait = poll;
        try {
            runner.DeliverMail();
            if (const auto retry = store->EarliestMail()) wait = std::min(wait, *retry - EpochNow());
            backoff = 1;
        } catch (const std::exception& e) {
            znp::WriteAlertLog("ReportRunner", std::string("mail delivery: ") + e.what());
            wait = std::min(wait, backoff);
            backoff = std::min(backoff * 2, 30.0);
        }
        if (g_stop) break;
        pollfd p{wake, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::max(wait, 0.0) * 1000) + 1);
        if (ready > 0) {
            char bytes[64];
            if (read(wake, bytes, sizeof bytes) == 0) break;  // the runner is gone
        }
    }
    store.reset();
    _exit(0);
}

pid_t StartMailDelivery(const znp::storage::DatabaseLocation& where, const znp::report::RunnerOptions& options,
                        double poll, int& wake) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    const pid_t runner = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        close(fds[1]);
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != runner) _exit(0);
        ServeMail(fds[0], where, options, poll);
    }
    close(fds[0]);
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    wake = fds[1];
    return pid;
}

void StopMailDelivery(pid_t pid, int wake) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    close(wake);
    int status = 0;
    for (int i = 0; i < 30; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return;
        usleep(100000);
    }
    kill(pid, SIGKILL);  // a mail in flight: its notice is held until its hold ends, then sent again
    waitpid(pid, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace znp;
    using namespace znp::report;
    bool once = false, serve = false;
    double poll = 30;
    RunnerOptions options = JobRunner::InstalledOptions();
    // One line per option here and one in the usage: a new option is those two lines.
    cmdline::Options args("kvtr42-reportd",
                          "--once | --serve"
                          " [--poll SECONDS]"
                          " [--lease SECONDS]"
                          " [--job-timeout SECONDS]"
                          " [--modules FOLDER]..."
                          " [--jobs N]");
    args.Flag("--once", once)
        .Flag("--serve", serve)
        .Seconds("--poll", 86400, poll)
        .Seconds("--lease", 86400, options.Lease)
        .Seconds("--job-timeout", 7 * 86400, options.JobTimeout)
        .Texts("--modules", options.ModuleFolders)
        .Integer("--jobs", 1, 64, options.Jobs);
    if (!args.Parse(argc, argv)) return args.Refuse();
    if (once == serve) return args.Refuse(once ? "--once and --serve exclude each other" : "give --once or --serve");
    options.HeartbeatEvery = std::max(0.05, options.Lease / 3);
    SetVariantCodePage(protocol::kDbCodePage);

    struct sigaction action{};
    action.sa_handler = OnStop;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    options.Stop = &g_stop;

    try {
        // Refused, with nothing created, unless ZNP_INSTALL names an installation folder.
        const storage::DatabaseLocation where = storage::ProgramDatabase();
        if (once) {
            JobStore store(where.Location, where.Channel);
            JobRunner runner(store, options);
            const int ran = runner.RunDue();
            runner.DeliverMail();
            std::printf("%d job(s) run\n", ran);
            return 0;
        }
        // Before the runner opens anything: the delivery process starts from a clean state.
        int mailWake = -1;
        const pid_t mail = options.MailServer.empty() ? 0 : StartMailDelivery(where, options, poll, mailWake);
        if (mail < 0) WriteAlertLog("ReportRunner", "runner: no mail delivery process; mails wait");
        const std::unique_ptr<JobStore> opened = OpenStore(where, true);
        if (!opened) {
            StopMailDelivery(mail, mailWake);
            return 0;
        }
        JobStore& store = *opened;
        RunnerWakeup wake(store.Path(), store.Channel(), "reportd-" + std::to_string(getpid()));
        if (!wake.Valid()) {
            WriteAlertLog("ReportRunner", "runner: no wake-up (" + wake.Error() + "); polling every 2 s");
            poll = std::min(poll, 2.0);
        }
        options.WakeFd = [&wake] { return wake.Fd(); };
        options.TakeWake = [&wake] { wake.Wait(0); };
        JobRunner runner(store, options);
        WriteAlertLog("ReportRunner", "runner " + std::to_string(getpid()) + " serving " + store.Db().Name());
        double backoff = 1;
        while (!g_stop) {
            double wait = poll;
            try {
                if (runner.RunDue() > 0 && mail > 0) (void)!write(mailWake, "m", 1);
                if (mail < 0) runner.DeliverMail();  // no delivery process: between jobs, as bounded
                const double now = EpochNow();
                if (const auto due = store.EarliestDue()) wait = std::min(wait, *due - now);
                backoff = 1;
            } catch (const std::exception& e) {
                // A locked or unavailable database: say so and try again, sooner at first.
                WriteAlertLog("ReportRunner", std::string("runner: ") + e.what());
                wait = std::min(wait, backoff);
                backoff = std::min(backoff * 2, 30.0);
            }
            if (!g_stop) wake.Wait(std::max(wait, 0.0));
        }
        StopMailDelivery(mail, mailWake);
        WriteAlertLog("ReportRunner", "runner " + std::to_string(getpid()) + " stopped");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kvtr42-reportd: %s\n", e.what());
        WriteAlertLog("ReportRunner", std::string("runner: ") + e.what());
        return 1;
    }
}
