// The report server's job queue on the installation database: Request through the automation
// object (the package read, checked, stored in one transaction) and a runner's claim of the due
// job among 100,000 queued ones (one indexed look-up and one update).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>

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

void BM_ClaimAmong100kQueued(benchmark::State& state) {
    const fs::path dir = FreshFolder("kv_bench_claim");
    report::JobStore store((dir / "kvtr42.db").string());
    {
        const protocol::ConditionPackage request = Request();
        const std::string package = WriteVariant(request.ToVariant());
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
    }
    long n = 0;
    for (auto _ : state) {
        auto claim = store.Claim("bench:" + std::to_string(++n), 1e9, 30);
        if (!claim) state.SkipWithError("nothing to claim");
        benchmark::DoNotOptimize(claim);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ClaimAmong100kQueued)->Unit(benchmark::kMicrosecond)->Iterations(5000);

}  // namespace
