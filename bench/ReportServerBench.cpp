// The report server's job queue on the installation database: Request through the automation
// object (the package read, checked, stored in one transaction), and a runner's claim of the due
// job among 100,000 queued ones and the record of a run's end (SQLite; KV_BENCH_POSTGRES=1:
// PostgreSQL).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

#include "JobBench.h"
#include "JobStore.h"
#include "Kvtr42C/Protocol.h"
#include "platform/ClassRegistry.h"
#include "platform/DynamicLibrary.h"
#include "platform/VariantStream.h"

namespace fs = std::filesystem;
using namespace znp;

namespace {

protocol::ConditionPackage Request() {
    protocol::ConditionPackage p;
    p.Env.ProgramId = "KVTR42";
    p.Env.EnvCount = protocol::Environment::kReportCount;
    p.Env.ConditionCount = 3;
    p.Env.UserId = "U01";
    p.Texts = {{"单号", "sp01"}, {"单据日期", "sp02"}, {"明细", "chk10"}};
    p.Values = {protocol::RangeValue{"A001", "A999"}.ToVariant(), protocol::RangeValue{"20240101", "20240131"}.ToVariant(),
                Variant("True")};
    return p;
}

fs::path FreshFolder(const char* name) {
    const fs::path dir = fs::temp_directory_path() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void BM_Request(benchmark::State& state) {
    const fs::path dir = FreshFolder("kv_bench_request");
    setenv("ZNP_INSTALL", dir.c_str(), 1);
    AddLibrarySearchFolder(KV_BENCH_SERVICES);
    LoadAutomationConfig(KV_BENCH_AUTOMATION);
    Variant server = CreateOleObject("ReportCounterS.dmReportCounter");
    const Variant package = Request().ToVariant();
    for (auto _ : state) benchmark::DoNotOptimize(OleCall(server, "Request", {package}));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Request)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// An installation whose job store holds 100,000 queued jobs, the same for the claim and the
// finish. With KV_BENCH_POSTGRES=1 the jobs are kept in a PostgreSQL database of a cluster the
// benchmark starts (or the one KV_BENCH_PG_DIR names), as several runners share them.
report::JobStore& QueueOf100k() {
    static std::unique_ptr<bench::TemporaryCluster> cluster;
    static std::unique_ptr<bench::Installation> installation = [] {
        const char* postgres = std::getenv("KV_BENCH_POSTGRES");
        if (postgres && *postgres == '1') cluster = std::make_unique<bench::TemporaryCluster>(KV_BENCH_PG_CLUSTER);
        auto made = std::make_unique<bench::Installation>("kv_bench_queue", cluster.get());
        std::printf("store: %s\n", made->OnPostgres() ? "PostgreSQL" : "SQLite");
        report::JobStore& store = made->Store();
        const std::string package = WriteVariant(Request().ToVariant());
        storage::Transaction t(store.Db());
        storage::Statement s(store.Db(),
                             "INSERT INTO RS_JOB (JOB_NO, KIND, STATUS, STATUS_AT, START_AT, PACKAGE, NOMINAL, DUE_AT) "
                             "VALUES (?, 'Q', 'Queued', 0, 0, ?, ?, ?)");
        for (int i = 1; i <= 100000; ++i) {
            char number[16];
            std::snprintf(number, sizeof number, "%08d", i);
            s.Reset();
            s.BindText(number).Bind(package).Bind(1000.0 + i).Bind(1000.0 + i);
            s.Run();
        }
        t.Commit();
        return made;
    }();
    return installation->Store();
}

// A runner's claim of the earliest due job (one statement on PostgreSQL).
void BM_ClaimAmong100kQueued(benchmark::State& state) {
    report::JobStore& store = QueueOf100k();
    long n = 0;
    for (auto _ : state) {
        auto claim = store.Claim("bench:" + std::to_string(++n), 1e9, 30);
        if (!claim) state.SkipWithError("nothing to claim");
        benchmark::DoNotOptimize(claim);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClaimAmong100kQueued)->Unit(benchmark::kMicrosecond)->Iterations(5000);

// The record of a run's end: the fenced update of the job and its history line (one statement on
// PostgreSQL), for jobs claimed beforehand.
void BM_FinishAmong100kQueued(benchmark::State& state) {
    report::JobStore& store = QueueOf100k();
    std::vector<report::JobClaim> claims = store.ClaimMany("bench:finish", 1e9, 3600, static_cast<int>(state.max_iterations));
    if (claims.size() < static_cast<std::size_t>(state.max_iterations)) {
        state.SkipWithError("too few jobs to claim");
        return;
    }
    report::RunOutcome outcome;
    outcome.Ok = true;
    outcome.Detail = "报表已产生";
    outcome.Outputs = {"/srv/reports/KVTR42000000010001B.html"};
    std::size_t next = 0;
    for (auto _ : state) {
        if (!store.Finish(claims[next++], outcome, 1e9 + 1)) state.SkipWithError("the finish was refused");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FinishAmong100kQueued)->Unit(benchmark::kMicrosecond)->Iterations(5000);

}  // namespace
