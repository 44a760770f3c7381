// How fast several job runners drain a queue on PostgreSQL, and that they share it without
// running a job twice or leaving one out.
//
// Queues JOBS short jobs (the test module's program TESTJ in mode "noop": it only appends
// "<job> <report number>" to "<installation>/runs.log", as the queues compared with it run a
// function that does nothing; KV_BENCH_MODE=ok makes each job write a small report file as well) in a fresh database of a
// PostgreSQL cluster the benchmark starts for itself below /tmp, then starts RUNNERS
// kvtr42-reportd --serve processes (each running SLOTS jobs at once, --jobs), waits until no job is waiting or running any more, stops the
// runners with SIGTERM and checks every job: run exactly once by the module (runs.log), RUN_COUNT
// 1, status Done. A job run twice or not at all makes the program exit 1, naming the jobs.
// Prints the wall time from the runners' start, jobs per second, how many jobs each runner took
// (the history's "Running" entry names the runner's lease) and where a job's time goes: its
// claim, its module run (the runner sends it to its module process, which runs it and answers) and
// the recording of its end, from the history and the runners' logs, over the whole run and for
// each tenth of it.
// Run by hand: bench/runner_drain_bench [JOBS] [RUNNERS] [SLOTS]   (defaults 10000, 3 and 1)
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "JobBench.h"
#include "Kvtr42C/Protocol.h"
#include "ServerDatabase.h"

using namespace znp;

namespace {

// The test program's request: condition 1 tells the module what to do, condition 2 is a range.
protocol::ConditionPackage ShortJob() {
    protocol::ConditionPackage p;
    p.Env.ProgramId = "TESTJ";
    p.Env.EnvCount = protocol::Environment::kReportCount;
    p.Env.ConditionCount = 2;
    p.Env.UserId = "U01";
    p.Env.CompanyId = "C01";
    p.Env.ProgramKind = "R";
    p.Env.FormatCode = "01";
    p.Texts = {{"mode", "edMode"}, {"date", "sp02"}};
    const char* mode = std::getenv("KV_BENCH_MODE");
    p.Values = {Variant(std::string(mode && *mode ? mode : "noop")), protocol::RangeValue{"20231201", "20231231"}.ToVariant()};
    return p;
}

// Of Target queued jobs, those no longer waiting or running: a waiting or running job has a due
// time (a running one: its lease's end), an ended one none. Through the due-time index; the
// benchmark looks often whether any is left and counts them once a second, so that its own look
// at the queue costs the database little of what is measured.
int EndedJobs(report::JobStore& store, int target) {
    storage::Statement s(store.Db(), "SELECT COUNT(*) FROM RS_JOB WHERE DUE_AT IS NOT NULL");
    return s.Step() ? target - static_cast<int>(s.Int(0)) : 0;
}
bool AnyJobLeft(report::JobStore& store) {
    storage::Statement s(store.Db(), "SELECT 1 FROM RS_JOB WHERE DUE_AT IS NOT NULL LIMIT 1");
    return s.Step();
}

// The runner's process id in a lease ("host:pid:claim", maybe followed by " (attempt n)").
long PidOfLease(const std::string& detail) {
    const std::string lease = detail.substr(0, detail.find(' '));
    const auto last = lease.rfind(':');
    if (last == std::string::npos || last == 0) return -1;
    const auto before = lease.rfind(':', last - 1);
    return std::atol(lease.substr(before == std::string::npos ? 0 : before + 1, last - before - 1).c_str());
}

// One run of a job by one runner. The history gives the moment before the claim (Running) and
// the moment the module's run was over, before its end is recorded (Done); the runner's log
// gives the moments after the claim was committed and after the end was.
struct Claimed {
    std::string Job;
    double At = 0;
    double Started = -1;
    double EndedAt = 0;
    double Recorded = -1;
};

int Drain(bench::TemporaryCluster& cluster, bench::Installation& installation, int jobs, int runnerCount, int slots) {
    report::JobStore& store = installation.Store();
    const protocol::ConditionPackage request = ShortJob();
    const Variant package = request.ToVariant();
    std::set<std::string> numbers;
    const double queueStart = report::EpochNow();
    for (int i = 0; i < jobs && !bench::g_interrupted; ++i) {
        const double now = report::EpochNow();
        numbers.insert(store.Add(package, request, "Q", "", now, now));
    }
    const double queued = report::EpochNow() - queueStart;
    std::printf("queued %zu jobs in %.2f s (%.0f per second)\n", numbers.size(), queued,
                static_cast<double>(numbers.size()) / queued);

    // CPU of the runners and their children (getrusage of the waited-for children) and of the
    // database server, from the runners' start to their end.
    rusage before{};
    getrusage(RUSAGE_CHILDREN, &before);
    const double clusterBefore = bench::ClusterCpuSeconds(cluster.Folder());
    const double start = report::EpochNow();
    std::vector<pid_t> runners;
    for (int i = 0; i < runnerCount; ++i)
        runners.push_back(bench::Spawn(
            {KV_BENCH_REPORTD, "--serve", "--jobs", std::to_string(slots), "--modules", KV_BENCH_TEST_MODULES}));
    // Waits for the queue to empty; gives up when nothing has ended for a minute.
    const int target = static_cast<int>(numbers.size());
    int ended = 0, reported = 0;
    double lastProgress = start, lastReport = start, lastCount = start;
    while (ended < target && !bench::g_interrupted) {
        usleep(50000);
        double at = report::EpochNow();
        if (AnyJobLeft(store) && at - lastCount < 1) continue;
        const int now = EndedJobs(store, target);
        lastCount = at = report::EpochNow();
        if (now != ended) lastProgress = at;
        ended = now;
        if (at - lastProgress > 60) {
            std::fprintf(stderr, "no job ended for 60 s; %d of %d ended\n", ended, target);
            break;
        }
        if (at - lastReport >= 10) {
            std::printf("  %.0f s: %d ended (%.0f per second since the last line)\n", at - start, ended,
                        (ended - reported) / (at - lastReport));
            std::fflush(stdout);
            lastReport = at;
            reported = ended;
        }
    }
    const double wall = report::EpochNow() - start;
    std::vector<int> exits;
    const double clusterCpu = bench::ClusterCpuSeconds(cluster.Folder()) - clusterBefore;
    for (pid_t pid : runners) exits.push_back(bench::Stop(pid));
    rusage after{};
    getrusage(RUSAGE_CHILDREN, &after);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    const double runnerCpu = seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) -
                             seconds(before.ru_stime);

    // Each job: the module's runs (runs.log), its row, and its runner and times (history).
    std::map<std::string, int> runs;
    {
        std::ifstream log(installation.Folder() / "runs.log");
        for (std::string job, report; log >> job >> report;) ++runs[job];
    }
    std::map<std::string, std::pair<std::string, int>> rows;  // status, run count
    {
        storage::Statement s(store.Db(), "SELECT JOB_NO, STATUS, RUN_COUNT FROM RS_JOB");
        while (s.Step()) rows[s.Text(0)] = {s.Text(1), static_cast<int>(s.Int(2))};
    }
    std::map<std::string, Claimed> timed;  // the last run of each job
    std::map<long, int> byRunner;
    {
        storage::Statement s(store.Db(), "SELECT JOB_NO, AT, STATUS, DETAIL FROM RS_JOB_HISTORY ORDER BY ID");
        std::map<std::string, long> runnerOf;
        while (s.Step()) {
            const std::string job = s.Text(0), status = s.Text(2);
            if (status == report::status::kRunning) {
                runnerOf[job] = PidOfLease(s.Text(3));
                timed[job] = {job, s.Double(1)};
            } else if ((status == report::status::kDone || status == report::status::kFailed) && runnerOf.count(job)) {
                timed[job].EndedAt = s.Double(1);
                ++byRunner[runnerOf[job]];
            }
        }
    }
    for (const auto& [job, logged] : bench::ReadRunnerLogs(installation.Folder())) {
        const auto found = timed.find(job);
        if (found == timed.end()) continue;
        found->second.Started = logged.Started;
        found->second.Recorded = logged.Recorded;
    }

    std::vector<std::string> twice, never, wrong;
    for (const std::string& number : numbers) {
        const int count = runs.count(number) ? runs[number] : 0;
        const auto row = rows.find(number);
        if (count > 1) twice.push_back(number + " (" + std::to_string(count) + " runs)");
        else if (count == 0) never.push_back(number);
        else if (row == rows.end() || row->second.first != report::status::kDone || row->second.second != 1)
            wrong.push_back(number + " (" + (row == rows.end() ? std::string("no row") : row->second.first) +
                            ", RUN_COUNT " + (row == rows.end() ? std::string("-") : std::to_string(row->second.second)) +
                            ")");
    }
    std::vector<std::string> strangers;  // runs of numbers never queued
    for (const auto& [job, count] : runs)
        if (!numbers.count(job)) strangers.push_back(job);

    std::printf("store PostgreSQL, jobs %d, runners %d of %d slot(s)\n", jobs, runnerCount, slots);
    std::printf("wall time %.2f s, %.1f jobs per second\n", wall, ended / wall);
    std::printf("CPU per job: runners %.3f ms, database %.3f ms (runners %.2f s, database %.2f s in all)\n",
                ended ? runnerCpu * 1000 / ended : 0.0, ended ? clusterCpu * 1000 / ended : 0.0, runnerCpu, clusterCpu);
    for (std::size_t i = 0; i < runners.size(); ++i)
        std::printf("runner %zu (pid %d): %d jobs, exit code %d\n", i + 1, runners[i], byRunner[runners[i]], exits[i]);

    // Where a job's time goes, in the order of the claims: the claim (a few statements in one
    // transaction), the module's run (the runner sends it to its module process, which runs it
    // and answers), and recording the end. A store slowing down as
    // its tables fill shows in the later tenths.
    std::vector<Claimed> all;
    for (const auto& [job, c] : timed)
        if (c.Started >= 0 && c.Recorded >= 0 && c.EndedAt > 0) all.push_back(c);
    std::sort(all.begin(), all.end(), [](const Claimed& a, const Claimed& b) { return a.At < b.At; });
    struct Phases {
        std::vector<double> Claim, Module, Record;
    };
    auto phasesOf = [&](std::size_t from, std::size_t to) {
        Phases p;
        for (std::size_t k = from; k < to; ++k) {
            p.Claim.push_back((all[k].Started - all[k].At) * 1000);
            p.Module.push_back((all[k].EndedAt - all[k].Started) * 1000);
            p.Record.push_back((all[k].Recorded - all[k].EndedAt) * 1000);
        }
        return p;
    };
    auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v) sum += x;
        return v.empty() ? 0 : sum / static_cast<double>(v.size());
    };
    const Phases whole = phasesOf(0, all.size());
    std::printf("a job's time (ms; %zu jobs; the log's stamps are to the millisecond): median / p99 / mean\n",
                all.size());
    std::printf("  claim:                       %.2f / %.2f / %.2f\n", bench::Percentile(whole.Claim, 0.5),
                bench::Percentile(whole.Claim, 0.99), mean(whole.Claim));
    std::printf("  module run (send, answer):   %.2f / %.2f / %.2f\n", bench::Percentile(whole.Module, 0.5),
                bench::Percentile(whole.Module, 0.99), mean(whole.Module));
    std::printf("  recording the end:           %.2f / %.2f / %.2f\n", bench::Percentile(whole.Record, 0.5),
                bench::Percentile(whole.Record, 0.99), mean(whole.Record));
    if (all.size() >= 10) {
        std::printf("medians by tenth of the run (claim / module run / recording, ms):\n ");
        for (std::size_t t = 0; t < 10; ++t) {
            const Phases p = phasesOf(all.size() * t / 10, all.size() * (t + 1) / 10);
            std::printf(" %.1f/%.1f/%.1f", bench::Percentile(p.Claim, 0.5), bench::Percentile(p.Module, 0.5),
                        bench::Percentile(p.Record, 0.5));
        }
        std::printf("\n");
    }
    std::printf("load average %s\n", bench::LoadAverage().c_str());

    auto list = [](const char* what, const std::vector<std::string>& items) {
        if (items.empty()) return;
        std::fprintf(stderr, "%zu job(s) %s:", items.size(), what);
        for (std::size_t i = 0; i < items.size() && i < 200; ++i) std::fprintf(stderr, " %s", items[i].c_str());
        std::fprintf(stderr, items.size() > 200 ? " ...\n" : "\n");
    };
    list("ran more than once", twice);
    list("never ran", never);
    list("ran once but are not recorded Done with RUN_COUNT 1", wrong);
    list("ran that were never queued", strangers);
    const bool ok = twice.empty() && never.empty() && wrong.empty() && strangers.empty() &&
                    static_cast<int>(numbers.size()) == jobs;
    std::printf(ok ? "every job ran exactly once\n" : "FAILED: see above\n");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    int jobs = 10000, runners = 3, slots = 1;
    std::vector<std::string> numbers;
    znp::cmdline::Options options("runner_drain_bench", "[JOBS] [RUNNERS] [SLOTS]");
    options.Arguments("JOBS RUNNERS SLOTS", numbers, 3);
    if (!options.Parse(argc, argv)) return options.Refuse();
    static const char* const kNames[] = {"JOBS", "RUNNERS", "SLOTS"};
    int* const values[] = {&jobs, &runners, &slots};
    for (size_t i = 0; i < numbers.size(); ++i) {
        const auto n = znp::cmdline::ParseInteger(numbers[i], 1, 10'000'000);
        if (!n)
            return options.Refuse(std::string(kNames[i]) + " is a whole number from 1, not " +
                                  znp::cmdline::Quoted(numbers[i]));
        *values[i] = static_cast<int>(*n);
    }
    bench::CatchInterrupts();
    try {
        bench::TemporaryCluster cluster(KV_BENCH_PG_CLUSTER);
        bench::Installation installation("kv_bench_drain", &cluster);
        return Drain(cluster, installation, jobs, runners, slots);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "runner_drain_bench: %s\n", e.what());
        return 1;
    }
}
