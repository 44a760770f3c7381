// chaos_queue: queues jobs of the tests' module TESTJ in the installation of ZNP_INSTALL and tells
// what held after a fault run (scripts/chaos.sh).
//
//   chaos_queue add N MODE [MAILS]  queues N jobs due now whose module does MODE (see
//                                   tests/servermodule/JobTestModule.cpp); each notifies MAILS
//                                   recipients by mail
//   chaos_queue left                how many jobs are not done and notices still pending
//   chaos_queue check [SINK_COUNT]  prints the jobs, those given up (their runners were killed on
//                                   them more often than a run may be taken over), those neither
//                                   done nor given up (lost), the runs that got
//                                   through twice (runs.log), the runs that ran beside another of
//                                   the same job (overlaps.log), take-overs, the notices and, with
//                                   the file the mail sink counts in, the mails it took; exit code
//                                   1 on a lost job, a double run or a notice mailed twice
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "InstallationDb.h"
#include "JobStore.h"
#include "RunnerWake.h"
#include "ServerDatabase.h"
#include "Kvtr42C/Protocol.h"
#include "Kvtr42C/Variant.h"

using namespace znp;
using namespace znp::report;

namespace {

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int Add(JobStore& store, int count, const std::string& mode, int mails) {
    for (int i = 0; i < count; ++i) {
        protocol::ConditionPackage p;
        p.Env.ProgramId = "TESTJ";
        p.Env.EnvCount = protocol::Environment::kReportCount;
        p.Env.ConditionCount = 2;
        p.Env.UserId = "U01";
        p.Env.CompanyId = "C01";
        p.Env.ProgramKind = "R";
        p.Env.FormatCode = "01";
        p.Texts = {{"模式", "edMode"}, {"单据日期", "sp02"}};
        p.Values = {Variant(mode), protocol::RangeValue{"20231201", "20231231"}.ToVariant()};
        if (mails > 0) {
            std::string xml = "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root>";
            for (int m = 1; m <= mails; ++m)
                xml += "<R" + std::to_string(m) + " ID=\"U" + std::to_string(m) + "\" Name=\"\" Mail=\"u" +
                       std::to_string(m) + "@example.org\" Type=\"1\" Msg=\"NNY\"/>";
            p.Env.Recipients = xml + "</Root>";
        }
        const double now = EpochNow();
        store.Add(p.ToVariant(), p, "Q", "", now, now);
    }
    WakeRunners(WakeFolderOf(store.Path()));
    return 0;
}

int Check(JobStore& store, const std::filesystem::path& install, const std::string& sinkCount) {
    int jobs = 0, done = 0, givenUp = 0, takeovers = 0;
    for (const JobInfo& job : store.List(1000000)) {
        ++jobs;
        if (job.Status == status::kDone) ++done;
        if (job.Status == status::kFailed && job.LastResult.find("given up") != std::string::npos) ++givenUp;
        for (const JobEvent& e : store.History(job.Number))
            if (e.Detail.find("(attempt ") != std::string::npos) ++takeovers;
    }
    std::map<std::string, int> completed;
    std::istringstream runs(ReadAll(install / "runs.log"));
    for (std::string job, report; runs >> job >> report;) ++completed[report];
    int twice = 0;
    for (const auto& [report, n] : completed) twice += n > 1 ? 1 : 0;
    int atOnce = 0;
    std::istringstream overlaps(ReadAll(install / "overlaps.log"));
    for (std::string line; std::getline(overlaps, line);) ++atOnce;
    int starts = 0;
    std::istringstream started(ReadAll(install / "starts.log"));
    for (std::string line; std::getline(started, line);) ++starts;
    int notices = 0, sent = 0, pending = 0, failed = 0;
    for (const OutboxRecord& r : store.Outbox()) {
        ++notices;
        if (r.State == outbox::kSent) ++sent;
        if (r.State == outbox::kPending) ++pending;
        if (r.State == outbox::kFailed) ++failed;
    }
    std::printf("jobs queued            %d\n", jobs);
    std::printf("jobs done              %d\n", done);
    std::printf("jobs given up          %d (runners stopped on them more often than allowed; recorded)\n", givenUp);
    std::printf("jobs lost              %d (neither done nor given up)\n", jobs - done - givenUp);
    std::printf("runs completed         %zu (module starts %d, take-overs %d)\n", completed.size(), starts, takeovers);
    std::printf("jobs completed twice   %d\n", twice);
    std::printf("jobs run twice at once %d\n", atOnce);
    bool mailedTwice = false;
    if (notices > 0) {
        std::printf("notices                %d (sent %d, pending %d, failed %d)\n", notices, sent, pending, failed);
        if (!sinkCount.empty()) {
            const int mails = std::atoi(ReadAll(sinkCount).c_str());
            std::printf("mails the sink took    %d\n", mails);
            mailedTwice = mails > sent;
        }
    }
    return jobs - done - givenUp > 0 || twice > 0 || atOnce > 0 || mailedTwice ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    SetVariantCodePage(protocol::kDbCodePage);
    const char* install = std::getenv("ZNP_INSTALL");
    if (argc < 2 || !install) {
        std::fprintf(stderr, "usage: ZNP_INSTALL=FOLDER chaos_queue add N MODE [MAILS] | check [SINK_COUNT]\n");
        return 2;
    }
    try {
        const storage::DatabaseLocation where = storage::InstalledDatabase();
        JobStore store(where.Location, where.Channel);
        const std::string command = argv[1];
        if (command == "add" && argc >= 4) return Add(store, std::atoi(argv[2]), argv[3], argc > 4 ? std::atoi(argv[4]) : 0);
        if (command == "left") {
            int left = 0;
            for (const JobInfo& job : store.List(1000000))
                left += job.Status == status::kDone || job.Status == status::kFailed ? 0 : 1;
            for (const OutboxRecord& r : store.Outbox()) left += r.State == outbox::kPending ? 1 : 0;
            std::printf("%d\n", left);
            return 0;
        }
        if (command == "check") return Check(store, install, argc > 2 ? argv[2] : "");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "chaos_queue: %s\n", e.what());
        return 2;
    }
    std::fprintf(stderr, "usage: ZNP_INSTALL=FOLDER chaos_queue add N MODE [MAILS] | check [SINK_COUNT]\n");
    return 2;
}
