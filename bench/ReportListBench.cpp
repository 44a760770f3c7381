// The web report site's list of a reports folder ("/" without a job store) with 1,000 and 10,000
// reports: what a request costs while nothing changes (the shared page), after one report was
// written (the event read, the page rendered again), and the whole scan the index does at the
// start or when events were lost. With a job store, the list of 10,000 jobs while the store is
// unchanged and after each commit.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ReportIndex.h"

namespace fs = std::filesystem;
using znp::webviewer::ReportIndex;

namespace {

fs::path Folder(long count) {
    const fs::path dir = fs::temp_directory_path() / ("kv_bench_list" + std::to_string(count));
    if (fs::exists(dir / "done")) return dir;
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string page(1024, 'x');
    for (long i = 1; i <= count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "KVTR42%08ld000000010001B.html", i);
        std::ofstream(dir / name, std::ios::binary) << page;
    }
    std::ofstream(dir / "done") << "";
    return dir;
}

void BM_ListUnchanged(benchmark::State& state) {
    ReportIndex index(Folder(state.range(0)).string());
    std::size_t bytes = index.ListPage()->size();
    for (auto _ : state) benchmark::DoNotOptimize(index.ListPage());
    state.SetItemsProcessed(state.iterations());
    state.counters["page_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ListUnchanged)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_ListAfterAReportWritten(benchmark::State& state) {
    const fs::path dir = Folder(state.range(0));
    ReportIndex index(dir.string());
    (void)index.ListPage();
    const fs::path report = dir / "KVTR4200000001000000010001B.html";
    const std::string page(1024, 'y');
    for (auto _ : state) {
        state.PauseTiming();
        std::ofstream(report, std::ios::binary) << page;
        state.ResumeTiming();
        benchmark::DoNotOptimize(index.ListPage());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ListAfterAReportWritten)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// What every request cost before the index: the folder read and each report stat'ed.
void BM_ListScanned(benchmark::State& state) {
    const fs::path dir = Folder(state.range(0));
    for (auto _ : state) {
        ReportIndex index(dir.string());
        benchmark::DoNotOptimize(index.ListPage());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ListScanned)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

#include "JobStore.h"
#include "Kvtr42C/Protocol.h"
#include "ReportViewer.h"
#include "platform/VariantStream.h"

namespace {

// A job store of Count done jobs (once per size) and its path.
std::string JobStoreOf(long count) {
    const fs::path dir = fs::temp_directory_path() / ("kv_bench_joblist" + std::to_string(count));
    const std::string db = (dir / "kvtr42.db").string();
    if (fs::exists(dir / "done")) return db;
    fs::remove_all(dir);
    fs::create_directories(dir / "Reports");
    znp::report::JobStore store(db);
    znp::protocol::ConditionPackage p;
    p.Env.ProgramId = "KVTR42";
    p.Env.EnvCount = znp::protocol::Environment::kReportCount;
    p.Env.ConditionCount = 1;
    p.Env.UserId = "U01";
    p.Texts = {{"单号", "sp01"}};
    p.Values = {znp::protocol::RangeValue{"A001", "A999"}.ToVariant()};
    const std::string package = znp::WriteVariant(p.ToVariant());
    znp::storage::Transaction t(store.Db());
    znp::storage::Statement s(store.Db(),
                              "INSERT INTO RS_JOB (JOB_NO, KIND, USER_ID, PROGRAM_ID, STATUS, STATUS_AT, START_AT, PACKAGE, "
                              "NOMINAL) VALUES (?, 'Q', 'U01', 'KVTR42', 'Done', ?, 0, ?, 0)");
    for (long i = 1; i <= count; ++i) {
        char number[16];
        std::snprintf(number, sizeof number, "%08ld", i);
        s.Reset();
        s.BindText(number).Bind(1.8e9 + static_cast<double>(i)).Bind(package);
        s.Run();
    }
    t.Commit();
    std::ofstream(dir / "done") << "";
    return db;
}

// The list with a job store: its first page of 10,000 jobs while the store has no new commit (the
// page built before), and after each commit of another connection (built from the database).
void BM_JobList(benchmark::State& state) {
    const std::string db = JobStoreOf(10000);
    const bool commits = state.range(0) != 0;
    znp::report::JobStore writer(db);
    znp::webviewer::ReportViewer viewer(
        znp::webviewer::ViewerOptions{(fs::path(db).parent_path() / "Reports").string(), db, {}, false});
    std::size_t bytes = 0;
    double at = 1.9e9;
    for (auto _ : state) {
        if (commits) {
            state.PauseTiming();
            znp::storage::Statement s(writer.Db(), "UPDATE RS_JOB SET STATUS_AT = ? WHERE JOB_NO = '00010000'");
            s.Bind(at += 1);
            s.Run();
            state.ResumeTiming();
        }
        auto page = viewer.Jobs({}, "");
        if (page.Status != 200) state.SkipWithError("the list failed");
        bytes = page.Shared ? page.Shared->size() : page.Body.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["page_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_JobList)->ArgName("after_a_commit")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
