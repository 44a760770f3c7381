// kvtr42-reportd: the job runner of an installation (ZNP_INSTALL, ZNP_REGISTRY as for the
// client). Runs the report jobs that are due through the program's server module, one child
// process per job.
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
// work folders; may be repeated). Exit code 0, or 1 with the reason on stderr and in the log when
// the database cannot be used.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "InstallationDb.h"
#include "JobRunner.h"
#include "RunnerWake.h"
#include "ServerDatabase.h"
#include "Kvtr42C/Variant.h"
#include "runtime/Logs.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnStop(int) { g_stop = 1; }

int Usage() {
    std::fprintf(stderr, "usage: kvtr42-reportd --once | --serve [--poll SECONDS] [--lease SECONDS] [--job-timeout SECONDS] "
                 "[--modules FOLDER]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace znp;
    using namespace znp::report;
    bool once = false, serve = false;
    double poll = 30;
    RunnerOptions options = JobRunner::InstalledOptions();
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--once") once = true;
        else if (arg == "--serve") serve = true;
        else if (arg == "--poll" && i + 1 < argc) poll = std::atof(argv[++i]);
        else if (arg == "--lease" && i + 1 < argc) options.Lease = std::atof(argv[++i]);
        else if (arg == "--job-timeout" && i + 1 < argc) options.JobTimeout = std::atof(argv[++i]);
        else if (arg == "--modules" && i + 1 < argc) options.ModuleFolders.push_back(argv[++i]);
        else return Usage();
    }
    if (once == serve || poll <= 0 || options.Lease <= 0 || options.JobTimeout <= 0) return Usage();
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
        JobStore store(where.Location, where.Channel);
        JobRunner runner(store, options);
        if (once) {
            const int ran = runner.RunDue();
            runner.DeliverMail();
            std::printf("%d job(s) run\n", ran);
            return 0;
        }
        WriteAlertLog("ReportRunner", "runner " + std::to_string(getpid()) + " serving " + store.Db().Name());
        RunnerWakeup wake(store.Path(), store.Channel(), "reportd-" + std::to_string(getpid()));
        if (!wake.Valid()) {
            WriteAlertLog("ReportRunner", "runner: no wake-up (" + wake.Error() + "); polling every 2 s");
            poll = std::min(poll, 2.0);
        }
        while (!g_stop) {
            double wait = poll;
            try {
                runner.RunDue();
                runner.DeliverMail();
                const double now = EpochNow();
                if (const auto due = store.EarliestDue()) wait = std::min(wait, *due - now);
                if (!options.MailServer.empty())
                    if (const auto retry = store.EarliestMail()) wait = std::min(wait, *retry - now);
            } catch (const std::exception& e) {
                // A locked or briefly unavailable database: say so and try again at the next poll.
                WriteAlertLog("ReportRunner", std::string("runner: ") + e.what());
            }
            if (!g_stop) wake.Wait(std::max(wait, 0.0));
        }
        WriteAlertLog("ReportRunner", "runner " + std::to_string(getpid()) + " stopped");
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kvtr42-reportd: %s\n", e.what());
        WriteAlertLog("ReportRunner", std::string("runner: ") + e.what());
        return 1;
    }
}
