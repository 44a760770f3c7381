// How fast an idle job runner takes a queued job, and what it costs while idle.
//
// Starts kvtr42-reportd --serve on a fresh installation folder, queues 1,000 jobs one after the
// other through the report server's Request (each once the previous one has ended), and takes
// for each the time from the Request call to the runner's claim ("Running" in the history, the
// moment the runner begins to claim it), to the claim's commit right before the module's process
// is started (the runner's log, to the millisecond), and to the recorded end of the module's run.
// The request (one condition where the report wants ten) is refused by KVTR42S at once, so a run
// is the module's process, the loading of the module and its answer, not a report.
// Then leaves the runner idle for a minute and reads the CPU time it used meanwhile.
// Prints the median and the 99th percentile.
//
// The store is the installation's SQLite file (the runner is woken through its wake socket), or
// with --postgres a fresh database of a PostgreSQL cluster the benchmark starts for itself below
// /tmp and removes at the end (the runner is woken by the job channel's notification); the
// report server, the runner and the measurement all use it.
// Run by hand: bench/runner_latency_bench [--postgres] [JOBS] [IDLE_SECONDS]
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "JobBench.h"
#include "Kvtr42C/Protocol.h"
#include "ServerDatabase.h"
#include "platform/ClassRegistry.h"
#include "platform/DynamicLibrary.h"

using namespace znp;

namespace {

int Measure(bench::Installation& installation, int jobs, int idleSeconds) {
    report::JobStore& store = installation.Store();
    AddLibrarySearchFolder(KV_BENCH_SERVICES);
    LoadAutomationConfig(KV_BENCH_AUTOMATION);
    // Made after the installation is laid out: the server object follows its settings.
    Variant server = CreateOleObject("ReportCounterS.dmReportCounter");

    const pid_t runner = bench::Spawn({KV_BENCH_REPORTD, "--serve", "--modules", KV_BENCH_MODULES});
    if (!installation.AwaitRunners(1, 5)) {
        std::fprintf(stderr, "the runner did not start waiting for work within 5 s\n");
        bench::Stop(runner);
        return 1;
    }

    protocol::ConditionPackage request;
    request.Env.ProgramId = "KVTR42";
    request.Env.EnvCount = protocol::Environment::kReportCount;
    request.Env.ConditionCount = 1;
    request.Env.ProgramKind = "R";
    request.Env.FormatCode = "C";
    request.Texts = {{"x", "sp01"}};
    request.Values = {protocol::RangeValue{"A", "B"}.ToVariant()};
    const Variant package = request.ToVariant();

    std::vector<double> toClaim, toDone, toStart;
    std::vector<std::pair<std::string, double>> sentAt;
    int done = 0, failed = 0;
    for (int i = 0; i < jobs && !bench::g_interrupted; ++i) {
        const double sent = report::EpochNow();
        const std::string number = VarToStr(OleCall(server, "Request", {package}));
        sentAt.emplace_back(number, sent);
        for (int w = 0; w < 5000; ++w) {
            const auto job = store.Get(number);
            if (job && job->Status == report::status::kDone) ++done;
            if (job && job->Status == report::status::kFailed && ++failed == 1)
                std::printf("the first failed run says: %s\n", job->LastResult.c_str());
            if (job && (job->Status == report::status::kDone || job->Status == report::status::kFailed)) break;
            usleep(500);
        }
        for (const report::JobEvent& e : store.History(number)) {
            if (e.Status == report::status::kRunning) toClaim.push_back((e.At - sent) * 1000);
            if (e.Status == report::status::kDone || e.Status == report::status::kFailed)
                toDone.push_back((e.At - sent) * 1000);
        }
    }
    const auto logged = bench::ReadRunnerLogs(installation.Folder());
    for (const auto& [number, sent] : sentAt)
        if (const auto found = logged.find(number); found != logged.end() && found->second.Started >= 0)
            toStart.push_back((found->second.Started - sent) * 1000);
    std::printf("store %s\n", installation.OnPostgres() ? "PostgreSQL (LISTEN/NOTIFY)" : "SQLite (wake socket)");
    std::printf("jobs %d, claimed %zu, ended %zu (done %d, failed %d)\n", jobs, toClaim.size(), toDone.size(), done,
                failed);
    if (!toClaim.empty())
        std::printf("Request -> claim begins:                  median %.2f ms, p99 %.2f ms\n",
                    bench::Percentile(toClaim, 0.5), bench::Percentile(toClaim, 0.99));
    if (!toStart.empty())
        std::printf("Request -> claim committed, module starts: median %.2f ms, p99 %.2f ms (log: to the ms)\n",
                    bench::Percentile(toStart, 0.5), bench::Percentile(toStart, 0.99));
    if (!toDone.empty())
        std::printf("Request -> module run recorded:           median %.2f ms, p99 %.2f ms\n",
                    bench::Percentile(toDone, 0.5), bench::Percentile(toDone, 0.99));
    const double before = bench::CpuSeconds(runner);
    for (int s = 0; s < idleSeconds && !bench::g_interrupted; ++s) sleep(1);
    const double after = bench::CpuSeconds(runner);
    std::printf("idle runner over %d s: %.3f s CPU\n", idleSeconds, after - before);
    std::printf("load average %s\n", bench::LoadAverage().c_str());
    bench::Stop(runner);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool postgres = false;
    int jobs = 1000, idleSeconds = 60;
    std::vector<std::string> numbers;
    znp::cmdline::Options options("runner_latency_bench", "[--postgres] [JOBS] [IDLE_SECONDS]");
    options.Flag("--postgres", postgres).Arguments("JOBS IDLE_SECONDS", numbers, 2);
    if (!options.Parse(argc, argv)) return options.Refuse();
    for (size_t i = 0; i < numbers.size(); ++i) {
        const auto n = znp::cmdline::ParseInteger(numbers[i], 1, 10'000'000);
        if (!n)
            return options.Refuse(std::string(i ? "IDLE_SECONDS" : "JOBS") + " is a whole number from 1, not " +
                                  znp::cmdline::Quoted(numbers[i]));
        (i ? idleSeconds : jobs) = static_cast<int>(*n);
    }
    bench::CatchInterrupts();
    try {
        std::unique_ptr<bench::TemporaryCluster> cluster;
        if (postgres) cluster = std::make_unique<bench::TemporaryCluster>(KV_BENCH_PG_CLUSTER);
        bench::Installation installation("kv_bench_latency", cluster.get());
        return Measure(installation, jobs, idleSeconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "runner_latency_bench: %s\n", e.what());
        return 1;
    }
}
