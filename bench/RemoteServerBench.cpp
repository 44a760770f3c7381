// The application server on loopback: the round trip of one remote Request (signed, sent, the
// real report server queueing the job in the installation database, answered), and 50 clients
// queueing 10,000 requests at once through one server.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "AppServer.h"
#include "JobBench.h"
#include "Kvtr42C/Protocol.h"
#include "RemoteConnector.h"
#include "platform/ClassRegistry.h"
#include "platform/DynamicLibrary.h"

using namespace znp;

namespace {

// The class name handed to ConnectRemote, so each proxy is served by that report counter class of
// the loaded services.
constexpr const char* kServerClass = "ReportCounterS.dmReportCounter";

// Builds a three-condition request package for user U01 of program KVTR42, with two ranges and one
// flag value. Each benchmark builds it once, outside its timed part.
Variant Package() {
    protocol::ConditionPackage p;
    p.Env.ProgramId = "KVTR42";
    p.Env.EnvCount = protocol::Environment::kReportCount;
    p.Env.ConditionCount = 3;
    p.Env.UserId = "U01";
    p.Texts = {{"单号", "sp01"}, {"单据日期", "sp02"}, {"明细", "chk10"}};
    p.Values = {protocol::RangeValue{"A001", "A999"}.ToVariant(), protocol::RangeValue{"20240101", "20240131"}.ToVariant(),
                Variant("True")};
    return p.ToVariant();
}

// A monotonic clock, so changes of the wall clock cannot bend the measured intervals.
double Seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// A fresh installation and a server for it, the same for every benchmark of the run. With
// KV_BENCH_POSTGRES=1 in the environment the installation keeps its jobs in a PostgreSQL database
// of a cluster the benchmark starts (and removes at its end).
remote::AppServer& Server() {
    // Static locals are destroyed in reverse order of construction, so the server stops first,
    // then the installation folder is removed, and the cluster goes last.
    static std::unique_ptr<bench::TemporaryCluster> cluster;
    static std::unique_ptr<bench::Installation> installation;
    static std::unique_ptr<remote::AppServer> server = [] {
        const char* postgres = std::getenv("KV_BENCH_POSTGRES");
        // Only a value whose first character is '1' starts a cluster; otherwise the null cluster
        // gives an installation on its SQLite file.
        if (postgres && *postgres == '1') cluster = std::make_unique<bench::TemporaryCluster>(KV_BENCH_PG_CLUSTER);
        installation = std::make_unique<bench::Installation>("kv_bench_remote", cluster.get());
        std::printf("store: %s\n", installation->OnPostgres() ? "PostgreSQL" : "SQLite");
        AddLibrarySearchFolder(KV_BENCH_SERVICES);
        LoadAutomationConfig(KV_BENCH_AUTOMATION);
        remote::AppServerSettings settings;
        settings.Address = "127.0.0.2";
        // Port 0: Connect reads the port the server actually holds through Port().
        settings.Port = 0;
        settings.User = "bench";
        settings.Secret = "bench-secret";
        settings.Threads = 64;
        auto s = std::make_unique<remote::AppServer>(settings);
        s->Start();
        return s;
    }();
    return *server;
}

Variant Connect() {
    // The user and secret match the server settings above, so the connection is accepted.
    return remote::ConnectRemote("127.0.0.2", Server().Port(), kServerClass, 5, 60, {"bench", "bench-secret", ""});
}

void BM_RemoteRequestRoundTrip(benchmark::State& state) {
    Variant proxy = Connect();
    const Variant package = Package();
    std::vector<double> times;
    for (auto _ : state) {
        const double start = Seconds();
        // DoNotOptimize keeps the call's result from being dropped. Only the call itself lies
        // between the two clock reads.
        benchmark::DoNotOptimize(OleCall(proxy, "Request", {package}));
        times.push_back(Seconds() - start);
    }
    // With the fixed 3000 iterations, the median is the element at index 1500 and p99 the element
    // at index 2970 of the sorted times.
    std::sort(times.begin(), times.end());
    state.counters["median_us"] = times[times.size() / 2] * 1e6;
    state.counters["p99_us"] = times[times.size() * 99 / 100] * 1e6;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RemoteRequestRoundTrip)->Unit(benchmark::kMicrosecond)->Iterations(3000);

void BM_FiftyClientsQueue10000(benchmark::State& state) {
    // KV_BENCH_REQUESTS makes the run shorter (bench/peers/run.sh --quick).
    constexpr int kClients = 50;
    const char* requests = std::getenv("KV_BENCH_REQUESTS");
    // A missing, non-numeric or non-positive value gives 0 from atoi, and the run then falls back
    // to 10,000 requests.
    const int kRequests = requests && std::atoi(requests) > 0 ? std::atoi(requests) : 10000;
    const Variant package = Package();
    for (auto _ : state) {
        std::vector<Variant> proxies;
        // All 50 connections are made before the clock starts, so connecting is not part of the
        // figure.
        for (int c = 0; c < kClients; ++c) proxies.push_back(Connect());
        std::atomic<int> next{0}, failed{0};
        const double start = Seconds();
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&, c] {
                // The shared counter hands out request numbers. Exactly kRequests calls are made
                // in all, spread over the threads as they become free rather than in fixed shares.
                while (next.fetch_add(1) < kRequests) {
                    try {
                        // An answer of "ERROR" and a thrown exception both count as failed, and
                        // the thread then moves on to its next request.
                        if (OleCall(proxies[c], "Request", {package}).AsString() == "ERROR") ++failed;
                    } catch (const std::exception&) {
                        ++failed;
                    }
                }
            });
        }
        for (std::thread& t : clients) t.join();
        const double elapsed = Seconds() - start;
        // For example, 10,000 requests in 2.5 s give 4,000 requests per second. Failed requests
        // are counted in this figure too.
        state.counters["requests_per_s"] = kRequests / elapsed;
        state.counters["failed"] = failed.load();
        // With UseManualTime, this elapsed time is the iteration's reported time instead of the
        // framework's own timing.
        state.SetIterationTime(elapsed);
    }
}
BENCHMARK(BM_FiftyClientsQueue10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
