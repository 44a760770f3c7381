// The web report site's list of a reports folder ("/" without a job store) with 1,000 and 10,000
// reports: what a request costs while nothing changes (the shared page), after one report was
// written (the event read, the page rendered again), and the whole scan the index does at the
// start or when events were lost.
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
