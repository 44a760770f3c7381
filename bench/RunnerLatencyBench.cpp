// How fast an idle job runner of this machine takes a queued job, and what it costs while idle.
//
// Starts kvtr42-reportd --serve on a fresh installation folder, queues 1,000 jobs one after the
// other through the report server's Request (each once the previous one has started), and takes
// for each the time from the Request call to the runner's claim ("Running" in the history, the
// moment before the module's process is started) and to the end of the stand-in module's run.
// Then leaves the runner idle for a minute and reads the CPU time it used meanwhile.
// Prints the median and the 99th percentile. Run by hand: bench/runner_latency_bench [JOBS] [IDLE_SECONDS]
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "JobStore.h"
#include "Kvtr42C/Protocol.h"
#include "ServerDatabase.h"
#include "platform/ClassRegistry.h"
#include "platform/DynamicLibrary.h"

namespace fs = std::filesystem;
using namespace znp;

namespace {

double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    std::vector<std::string> fields;
    std::string field;
    for (std::size_t i = close + 2; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += text[i];
        }
    }
    // utime and stime are fields 14 and 15 of the line (11 and 12 after the name).
    return (std::stod(fields.at(11)) + std::stod(fields.at(12))) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
    const int jobs = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int idleSeconds = argc > 2 ? std::atoi(argv[2]) : 60;
    const fs::path dir = fs::temp_directory_path() / "kv_bench_latency";
    fs::remove_all(dir);
    fs::create_directories(dir);
    setenv("ZNP_INSTALL", dir.c_str(), 1);
    AddLibrarySearchFolder(KV_BENCH_SERVICES);
    LoadAutomationConfig(KV_BENCH_AUTOMATION);
    Variant server = CreateOleObject("ReportCounterS.dmReportCounter");
    report::JobStore store((dir / "kvtr42.db").string());

    const pid_t runner = fork();
    if (runner == 0) {
        execl(KV_BENCH_REPORTD, KV_BENCH_REPORTD, "--serve", "--modules", KV_BENCH_MODULES, static_cast<char*>(nullptr));
        _exit(127);
    }
    const fs::path wake = dir / "ReportServer" / "wake";
    for (int i = 0; i < 500 && (!fs::exists(wake) || fs::is_empty(wake)); ++i) usleep(10000);

    protocol::ConditionPackage request;
    request.Env.ProgramId = "KVTR42";
    request.Env.EnvCount = protocol::Environment::kReportCount;
    request.Env.ConditionCount = 1;
    request.Env.ProgramKind = "R";
    request.Env.FormatCode = "C";
    request.Texts = {{"x", "sp01"}};
    request.Values = {protocol::RangeValue{"A", "B"}.ToVariant()};
    const Variant package = request.ToVariant();

    std::vector<double> toClaim, toDone;
    for (int i = 0; i < jobs; ++i) {
        const double sent = report::EpochNow();
        const std::string number = VarToStr(OleCall(server, "Request", {package}));
        for (int w = 0; w < 5000; ++w) {
            const auto job = store.Get(number);
            if (job && (job->Status == report::status::kDone || job->Status == report::status::kFailed)) break;
            usleep(500);
        }
        for (const report::JobEvent& e : store.History(number)) {
            if (e.Status == report::status::kRunning) toClaim.push_back((e.At - sent) * 1000);
            if (e.Status == report::status::kDone) toDone.push_back((e.At - sent) * 1000);
        }
    }
    std::printf("jobs %d, claimed %zu, done %zu\n", jobs, toClaim.size(), toDone.size());
    if (!toClaim.empty())
        std::printf("Request -> claim (module process starts): median %.2f ms, p99 %.2f ms\n", Percentile(toClaim, 0.5),
                    Percentile(toClaim, 0.99));
    if (!toDone.empty())
        std::printf("Request -> module run recorded:           median %.2f ms, p99 %.2f ms\n", Percentile(toDone, 0.5),
                    Percentile(toDone, 0.99));
    const double before = CpuSeconds(runner);
    sleep(static_cast<unsigned>(idleSeconds));
    const double after = CpuSeconds(runner);
    std::printf("idle runner over %d s: %.3f s CPU\n", idleSeconds, after - before);
    kill(runner, SIGTERM);
    waitpid(runner, nullptr, 0);
    fs::remove_all(dir);
    return 0;
}
