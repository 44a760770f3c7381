// chaos_queue: queues jobs of the tests' module TESTJ in the installation of ZNP_INSTALL and tells
// what held after a fault run (scripts/chaos.sh).
//
//   chaos_queue add N MODE [MAILS]  queues N jobs due now whose module does MODE (see
//                                   tests/servermodule/JobTestModule.cpp); each notifies MAILS
//                                   recipients by mail
//   chaos_queue lock SECONDS        holds the database's write lock (SQLite) or the job table's
//                                   (PostgreSQL) for SECONDS, as another program may
//   chaos_queue sink FILE           a mail server on 127.0.0.1 that takes every mail, writes its
//                                   port to FILE.port and how many mails it took to FILE
//   chaos_queue left                how many jobs are not done and notices still pending
//   chaos_queue check [SINK_COUNT]  prints the jobs, those given up (their runners were killed on
//                                   them more often than a run may be taken over), those neither
//                                   done nor given up (lost), the runs that got
//                                   through twice (runs.log), the runs that ran beside another of
//                                   the same job (overlaps.log), take-overs, the notices and, with
//                                   the file the mail sink counts in, the mails it took; exit code
//                                   1 on a lost job, a double run or a notice mailed twice
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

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

// One client of the sink: greeting, then 250 to everything but DATA (read to its dot) and QUIT.
void Talk(int fd, std::atomic<int>& mails, const std::string& countFile) {
    auto say = [fd](const char* text) { (void)!write(fd, text, std::strlen(text)); };
    say("220 sink\r\n");
    std::string pending;
    bool inData = false;
    for (;;) {
        const std::size_t end = pending.find("\r\n");
        if (end == std::string::npos) {
            char buffer[4096];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            pending.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        const std::string line = pending.substr(0, end);
        pending.erase(0, end + 2);
        if (inData) {
            if (line == ".") {
                inData = false;
                std::ofstream(countFile) << ++mails << "\n";
                say("250 taken\r\n");
            }
            continue;
        }
        const std::string verb = line.substr(0, 4);
        if (verb == "DATA") {
            inData = true;
            say("354 go on\r\n");
        } else if (verb == "QUIT") {
            say("221 bye\r\n");
            break;
        } else {
            say("250 ok\r\n");
        }
    }
    close(fd);
}

int Sink(const std::string& countFile) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(listener, 128) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("chaos_queue sink");
        return 2;
    }
    std::ofstream(countFile) << 0 << "\n";
    std::ofstream(countFile + ".port") << ntohs(address.sin_port) << "\n";
    std::atomic<int> mails{0};
    for (;;) {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) std::thread(Talk, fd, std::ref(mails), countFile).detach();
    }
}

int Lock(JobStore& store, double seconds) {
    storage::Transaction hold(store.Db());
    if (store.Db().IsPostgres()) store.Db().Exec("LOCK TABLE RS_JOB IN EXCLUSIVE MODE");
    usleep(static_cast<useconds_t>(seconds * 1e6));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    SetVariantCodePage(protocol::kDbCodePage);
    const char* install = std::getenv("ZNP_INSTALL");
    if (argc < 2 || !install) {
        std::fprintf(stderr, "usage: ZNP_INSTALL=FOLDER chaos_queue add N MODE [MAILS] | check [SINK_COUNT]\n");
        return 2;
    }
    if (std::string(argv[1]) == "sink" && argc > 2) return Sink(argv[2]);
    try {
        const storage::DatabaseLocation where = storage::InstalledDatabase();
        JobStore store(where.Location, where.Channel);
        const std::string command = argv[1];
        if (command == "add" && argc >= 4) return Add(store, std::atoi(argv[2]), argv[3], argc > 4 ? std::atoi(argv[4]) : 0);
        if (command == "lock" && argc > 2) return Lock(store, std::atof(argv[2]));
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
