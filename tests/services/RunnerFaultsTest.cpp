// The job runner under faults: runners killed in a loop, a database write lock held across the
// lease, modules that leave children behind, hostile program ids and mail addresses, mail servers
// that take every mail or answer nothing, a database that is not there yet, and bad option values.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "CompletionMail.h"
#include "JobRunnerFixture.h"
#include "platform/Markup.h"

namespace {

// A mail server on loopback. It takes every mail and counts them with their recipients; a silent
// one greets and then answers nothing, as a server that hangs.
class SmtpSink {
public:
    explicit SmtpSink(bool silent = false) : silent_(silent) {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(listen_, 64);
        socklen_t length = sizeof address;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        accepting_ = std::thread([this] { Accept(); });
    }
    ~SmtpSink() {
        stop_ = true;
        accepting_.join();
        for (std::thread& t : talks_) t.join();
        close(listen_);
    }
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    std::string Url() const { return "smtp://127.0.0.1:" + std::to_string(port_); }
    int Mails() const { return mails_; }
    std::vector<std::string> Recipients() {
        std::lock_guard lock(mutex_);
        return recipients_;
    }
    // The mails as taken (CR LF line ends, the dots of the transport removed).
    std::vector<std::string> Messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    void Accept() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            const int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) talks_.emplace_back([this, fd] { Talk(fd); });
        }
    }
    // One line of the client; false when it is gone or the sink stops.
    bool ReadLine(int fd, std::string& pending, std::string& line) {
        for (;;) {
            if (const std::size_t end = pending.find("\r\n"); end != std::string::npos) {
                line = pending.substr(0, end);
                pending.erase(0, end + 2);
                return true;
            }
            pollfd p{fd, POLLIN, 0};
            if (stop_) return false;
            if (poll(&p, 1, 50) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) return false;
            pending.append(buffer, static_cast<std::size_t>(n));
        }
    }
    void Say(int fd, const std::string& text) { (void)!write(fd, text.data(), text.size()); }
    void Talk(int fd) {
        Say(fd, "220 sink ready\r\n");
        std::string pending, line;
        while (ReadLine(fd, pending, line)) {
            if (silent_) continue;
            const std::string verb = line.substr(0, 4);
            if (verb == "EHLO" || verb == "HELO") {
                Say(fd, "250 sink\r\n");
            } else if (verb == "RCPT") {
                std::lock_guard lock(mutex_);
                recipients_.push_back(line.substr(line.find(':') + 1));
                Say(fd, "250 ok\r\n");
            } else if (verb == "DATA") {
                Say(fd, "354 go on\r\n");
                std::string message;
                while (ReadLine(fd, pending, line) && line != ".") message += (line.rfind("..", 0) == 0 ? line.substr(1) : line) + "\r\n";
                {
                    std::lock_guard lock(mutex_);
                    messages_.push_back(message);
                }
                ++mails_;
                Say(fd, "250 taken\r\n");
            } else if (verb == "QUIT") {
                Say(fd, "221 bye\r\n");
                break;
            } else {
                Say(fd, "250 ok\r\n");
            }
        }
        close(fd);
    }

    bool silent_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> mails_{0};
    std::mutex mutex_;
    std::vector<std::string> recipients_;
    std::vector<std::string> messages_;
    std::thread accepting_;
    std::vector<std::thread> talks_;
};

// A recipient list of the form's kind: every address wants a mail.
std::string RecipientsXml(const std::vector<std::string>& addresses) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root>";
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const std::string escaped = EscapeMarkup(addresses[i]);
        const std::string n = std::to_string(i + 1);
        xml += "<R" + n + " ID=\"U" + n + "\" Name=\"\" Mail=\"" + escaped + "\" Type=\"1\" Msg=\"NNY\"/>";
    }
    return xml + "</Root>";
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class RunnerFaults : public JobRunnerTest, public ::testing::WithParamInterface<storage::Engine> {
protected:
    RunnerFaults() : JobRunnerTest(GetParam()) {}

    bool AllDoneWithin(const std::vector<std::string>& numbers, double seconds, bool orGivenUp = false) {
        for (double waited = 0; waited < seconds; waited += 0.05) {
            bool all = true;
            for (const std::string& n : numbers) {
                const std::string now = Job(n).Status;
                all = all && (now == status::kDone || (orGivenUp && now == status::kFailed));
            }
            if (all) return true;
            usleep(50000);
        }
        return false;
    }
    // Each job's runs that got through, from the module's log.
    std::map<std::string, int> Completed() {
        std::map<std::string, int> runs;
        for (const std::string& line : Lines(ReadFile(dir_ / "runs.log"))) ++runs[line.substr(0, line.find(' '))];
        return runs;
    }
    std::string HistoryText(const std::string& number) {
        std::string text;
        for (const JobEvent& e : store_->History(number))
            text += std::to_string(e.At) + " " + e.Status + " " + e.Detail + "\n";
        return text;
    }
    void Stop(pid_t runner) {
        kill(runner, SIGTERM);
        EXPECT_EQ(Wait(runner), 0);
    }
};

class RunnerFaultsOnSqlite : public JobRunnerTest {};

class RunnerFaultsOnPostgres : public JobRunnerTest {
protected:
    RunnerFaultsOnPostgres() : JobRunnerTest(storage::Engine::PostgreSQL) {}
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Stores, RunnerFaults, ::testing::Values(storage::Engine::SQLite, storage::Engine::PostgreSQL),
                         EngineName);

// Runners killed with SIGKILL again and again while they run jobs: no job is lost, none runs twice
// at once (the module's lock would see it), and none gets through twice. (A job whose runners are
// killed on it more often than a run may be taken over is given up, with its reason, not run.)
TEST_P(RunnerFaults, AKillLoopOfRunnersRunsEveryJobOnce) {
    std::vector<std::string> numbers;
    for (int i = 0; i < 16; ++i) numbers.push_back(Add(Request("pause:200"), 1000));
    const std::vector<std::string> serve = Runner({"--serve", "--lease", "1", "--poll", "0.2"});
    std::vector<pid_t> runners = {Spawn(serve), Spawn(serve), Spawn(serve)};
    for (int round = 0; round < 12; ++round) {
        usleep(400000);
        pid_t& victim = runners[static_cast<std::size_t>(round) % runners.size()];
        kill(victim, SIGKILL);
        Wait(victim);
        victim = Spawn(serve);
    }
    EXPECT_TRUE(AllDoneWithin(numbers, 30, true));
    usleep(300000);  // the runner started last has its SIGTERM handler by now
    for (const pid_t runner : runners) Stop(runner);
    const auto completed = Completed();
    for (const std::string& number : numbers) {
        const JobInfo job = Job(number);
        const int runs = completed.count(number) ? completed.at(number) : 0;
        if (job.Status == status::kFailed) {
            EXPECT_NE(job.LastResult.find("given up"), std::string::npos) << number << ": " << job.LastResult;
            EXPECT_EQ(runs, 0) << number;
            continue;
        }
        EXPECT_EQ(job.Status, status::kDone) << number;
        EXPECT_EQ(job.RunCount, 1) << number;
        EXPECT_EQ(runs, 1) << number << "\n" << HistoryText(number);
    }
    EXPECT_EQ(ReadFile(dir_ / "overlaps.log"), "");
}

// Another program holds the database's write lock (on PostgreSQL the job's row) for longer than the
// lease: the heartbeat cannot get through, so the runner stops its module before the lease ends;
// when the lock goes, one runner takes the job up again and the job runs once, never beside itself.
TEST_P(RunnerFaults, AWriteLockHeldAcrossTheLeaseStopsTheRunAndTheJobRunsOnce) {
    const std::string number = Add(Request("pause:2500"), 1000);
    const std::vector<std::string> serve = Runner({"--serve", "--lease", "1.5", "--poll", "0.2"});
    const pid_t a = Spawn(serve);
    for (int i = 0; i < 250 && ReadFile(dir_ / "starts.log").empty(); ++i) usleep(20000);
    ASSERT_FALSE(ReadFile(dir_ / "starts.log").empty());
    const pid_t b = Spawn(serve);
    {
        storage::Database db(store_->Path());
        storage::Transaction hold(db);
        storage::Statement row(db, std::string("SELECT JOB_NO FROM RS_JOB WHERE JOB_NO = ?") + db.RowLock(false));
        row.BindText(number);
        ASSERT_TRUE(row.Step());
        usleep(3000000);
    }
    EXPECT_TRUE(AllDoneWithin({number}, 15));
    Stop(a);
    Stop(b);
    EXPECT_GE(Lines(ReadFile(dir_ / "starts.log")).size(), 2u) << "the first run was not stopped";
    EXPECT_EQ(ReadFile(dir_ / "runs.log"), number + " " + number + "0001\n");
    EXPECT_EQ(ReadFile(dir_ / "overlaps.log"), "");
    EXPECT_EQ(Job(number).RunCount, 1);
    bool retaken = false;
    for (const JobEvent& e : store_->History(number)) retaken = retaken || e.Detail.find("attempt 2") != std::string::npos;
    EXPECT_TRUE(retaken);
}

// Two serving runners share the outbox: each notice goes out once. An address with an SMTP command
// in it never reaches the server; its notice fails for good.
TEST_P(RunnerFaults, TwoRunnersAndAMailSinkDeliverEachNoticeOnce) {
    SmtpSink sink;
    std::ofstream(dir_ / "hostdata.ini") << "[Mail]\nServer=" << sink.Url() << "\nFrom=reports@example.org\n";
    std::vector<std::string> numbers;
    for (int i = 0; i < 10; ++i) {
        protocol::ConditionPackage request = Request("ok");
        request.Env.Recipients = RecipientsXml({"a" + std::to_string(i) + "@example.org",
                                                "b" + std::to_string(i) + "@example.org",
                                                "c@example.org>\r\nRCPT TO:<stranger@example.net"});
        numbers.push_back(Add(request, 1000));
    }
    const std::vector<std::string> serve = Runner({"--serve", "--poll", "0.2"});
    const pid_t a = Spawn(serve), b = Spawn(serve);
    EXPECT_TRUE(AllDoneWithin(numbers, 20));
    for (int i = 0; i < 200 && sink.Mails() < 20; ++i) usleep(50000);
    usleep(500000);  // time for a second delivery of any notice
    Stop(a);
    Stop(b);
    EXPECT_EQ(sink.Mails(), 20);
    const auto recipients = sink.Recipients();
    EXPECT_EQ(std::set<std::string>(recipients.begin(), recipients.end()).size(), recipients.size());
    for (const std::string& to : recipients) EXPECT_EQ(to.find("stranger"), std::string::npos) << to;
    int sent = 0, failed = 0;
    for (const OutboxRecord& r : store_->Outbox()) {
        if (r.State == outbox::kSent) ++sent;
        if (r.State == outbox::kFailed) {
            ++failed;
            EXPECT_NE(r.LastError.find("control character"), std::string::npos) << r.LastError;
            EXPECT_FALSE(r.NextTry);
        }
    }
    EXPECT_EQ(sent, 20);
    EXPECT_EQ(failed, 10);
}

// A module that finished is recorded at once, even though a child it started still holds the pipe
// it answered through; the child ends with the run.
TEST_F(RunnerFaultsOnSqlite, AModuleThatFinishedIsRecordedWhileItsChildHoldsThePipe) {
    const std::string number = Add(Request("fork:20000"), now_);
    options_.JobTimeout = 5;
    JobRunner runner(*store_, options_);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(runner.RunOne());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(Job(number).Status, status::kDone) << Job(number).LastResult;
    EXPECT_TRUE(GoneWithin(std::stoi(ReadFile(dir_ / "child.pid")), 1));
}

// A runner that dies after its module finished leaves the answer in the result folder; the runner
// that takes the job over records it instead of running the module again.
TEST_F(RunnerFaultsOnSqlite, TheAnswerOfARunWhoseRunnerDiedIsRecordedNotRunAgain) {
    const std::string number = Add(Request("ok"), now_);
    const auto dead = store_->Claim("dead", now_, 10);
    ASSERT_TRUE(dead);
    const fs::path folder = dir_ / "results";
    fs::create_directories(folder);
    const std::string message = WriteVariant(Variant::ArrayOf({Variant(true), Variant("报表已产生"), Variant("")}));
    const auto n = static_cast<std::uint32_t>(message.size());
    const fs::path left = folder / (number + "-1-" + std::to_string(dead->Generation) + ".result");
    std::ofstream(left, std::ios::binary) << static_cast<char>(n >> 24) << static_cast<char>(n >> 16)
                                          << static_cast<char>(n >> 8) << static_cast<char>(n) << message;
    // A stale answer of another run of the job counts for nothing.
    std::ofstream(folder / (number + "-2-" + std::to_string(dead->Generation) + ".result")) << "stale";
    now_ += 20;
    options_.ResultFolder = folder.string();
    JobRunner runner(*store_, options_);
    ASSERT_TRUE(runner.RunOne());
    EXPECT_EQ(Job(number).Status, status::kDone);
    EXPECT_EQ(Job(number).LastResult, "报表已产生");
    EXPECT_EQ(Job(number).RunCount, 1);
    EXPECT_FALSE(fs::exists(dir_ / "starts.log")) << "the module ran again";
    EXPECT_FALSE(fs::exists(left));
}

// A process id no process has (a child that ended and was collected).
pid_t GonePid() {
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    waitpid(gone, nullptr, 0);
    return gone;
}

// What a slot's module process keeps in its spare file: "KVA1", the FNV-1a checksum of the framed
// answer (eight bytes, big-endian), the framed answer [ok, status, failure, left behind, run].
std::string SpareBytes(const std::string& run, const std::string& status) {
    const std::string message = WriteVariant(
        Variant::ArrayOf({Variant(true), Variant(status), Variant(""), Variant(false), Variant(run)}));
    const auto n = static_cast<std::uint32_t>(message.size());
    std::string frame{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8), static_cast<char>(n)};
    frame += message;
    std::uint64_t sum = 14695981039346656037ull;
    for (unsigned char c : frame) sum = (sum ^ c) * 1099511628211ull;
    std::string bytes = "KVA1";
    for (int shift = 56; shift >= 0; shift -= 8) bytes += static_cast<char>((sum >> shift) & 0xff);
    return bytes + frame;
}

// A runner killed after its module answered leaves the answer in its slot's spare; the runner
// that takes the job over records it instead of running the module again, and removes the dead
// runner's spare. An answer cut short, one of another run or one of another job counts for
// nothing: the module runs; a spare without a whole answer is removed, one with an answer kept.
TEST_F(RunnerFaultsOnSqlite, AnAnswerInADeadRunnersSpareIsRecordedOnlyWhenItIsWholeAndOfThatRun) {
    struct Case {
        const char* what;
        std::function<std::string(const std::string& number, std::int64_t generation)> bytes;
        bool recorded;
        bool kept;  // the spare is left: an answer the next runner's start keeps, not used here
    };
    const auto run = [](const std::string& number, int n, std::int64_t generation) {
        return number + "-" + std::to_string(n) + "-" + std::to_string(generation) + ".result";
    };
    const std::vector<Case> cases = {
        {"whole, this run", [&](const std::string& no, std::int64_t g) { return SpareBytes(run(no, 1, g), "留下的答复"); }, true, false},
        {"cut short", [&](const std::string& no, std::int64_t g) {
             const std::string whole = SpareBytes(run(no, 1, g), "留下的答复");
             return whole.substr(0, whole.size() - 3);
         }, false, false},
        {"a byte changed", [&](const std::string& no, std::int64_t g) {
             std::string whole = SpareBytes(run(no, 1, g), "留下的答复");
             whole[whole.size() - 2] ^= 1;
             return whole;
         }, false, false},
        {"another run of the job", [&](const std::string& no, std::int64_t g) { return SpareBytes(run(no, 2, g), "留下的答复"); }, false, true},
        {"another job", [&](const std::string&, std::int64_t g) { return SpareBytes(run("99999999", 1, g), "留下的答复"); }, false, true},
    };
    const fs::path folder = dir_ / "results";
    for (const Case& c : cases) {
        fs::remove_all(folder);
        fs::remove(dir_ / "starts.log");
        fs::create_directories(folder);
        const std::string number = Add(Request("ok"), now_);
        const auto dead = store_->Claim("dead", now_, 10);
        ASSERT_TRUE(dead);
        const fs::path spare = folder / (".spare-" + std::to_string(GonePid()) + "-1-3");
        std::ofstream(spare, std::ios::binary) << c.bytes(number, dead->Generation);
        now_ += 20;
        options_.ResultFolder = folder.string();
        JobRunner runner(*store_, options_);
        ASSERT_TRUE(runner.RunOne()) << c.what;
        EXPECT_EQ(Job(number).Status, status::kDone) << c.what;
        EXPECT_EQ(Job(number).RunCount, 1) << c.what;
        EXPECT_EQ(Job(number).LastResult == "留下的答复", c.recorded) << c.what;
        EXPECT_EQ(fs::exists(dir_ / "starts.log"), !c.recorded) << c.what << ": whether the module ran";
        EXPECT_EQ(fs::exists(spare), c.kept) << c.what << ": whether the dead runner's spare is left";
    }
}

// Each slot keeps the answer of its last run in one spare file, written over in place: the folder
// gathers no file per job. Spares left by runners that were killed are removed by the next runner,
// unless they hold an answer (the runner taking its job over may need it); a live runner's are not.
TEST_F(RunnerFaultsOnSqlite, TheResultFolderKeepsOneSpareAnswerPerSlotAndNothingOnceTheRunnerEnds) {
    const fs::path folder = dir_ / "results";
    fs::create_directories(folder);
    const pid_t gone = GonePid();
    const fs::path orphan = folder / (".spare-" + std::to_string(gone) + "-1-0");
    const fs::path answered = folder / (".spare-" + std::to_string(gone) + "-1-1");
    const fs::path living = folder / (".spare-" + std::to_string(getppid()) + "-1-0");
    std::ofstream(orphan) << "old answer";
    std::ofstream(answered, std::ios::binary) << SpareBytes("00000001-1-1.result", "done");
    std::ofstream(living) << "another runner's";
    std::vector<std::string> numbers;
    for (int i = 0; i < 6; ++i) numbers.push_back(Add(Request("ok"), now_));
    options_.ResultFolder = folder.string();
    options_.Jobs = 2;
    const auto names = [&] {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
        return found;
    };
    {
        JobRunner runner(*store_, options_);
        EXPECT_FALSE(fs::exists(orphan));
        EXPECT_TRUE(fs::exists(answered));
        EXPECT_TRUE(fs::exists(living));
        EXPECT_EQ(runner.RunDue(), 6);
        for (const std::string& number : numbers) EXPECT_EQ(Job(number).Status, status::kDone) << number;
        const std::string own = ".spare-" + std::to_string(getpid()) + "-";
        int spares = 0;
        for (const std::string& name : names()) {
            EXPECT_EQ(name.find(".result"), std::string::npos) << name << " is left after its run was recorded";
            if (name.rfind(own, 0) == 0) ++spares;
        }
        EXPECT_GE(spares, 1);
        EXPECT_LE(spares, 2) << "one spare per slot";
    }
    EXPECT_EQ(names(), (std::set<std::string>{living.filename().string(), answered.filename().string()}));
}

// The claim's generation fences every write: a runner whose claim was taken over writes neither
// heartbeat nor outcome, even when it names itself as the new holder does.
TEST_F(RunnerFaultsOnSqlite, OnlyTheCurrentClaimRecordsAnOutcome) {
    const std::string number = Add(Request("ok"), now_);
    auto first = store_->Claim("same-name", now_, 10);
    ASSERT_TRUE(first);
    const auto second = store_->Claim("same-name", now_ + 11, 10);
    ASSERT_TRUE(second);
    EXPECT_GT(second->Generation, first->Generation);
    RunOutcome outcome;
    outcome.Ok = true;
    outcome.Detail = "stale";
    EXPECT_FALSE(store_->Heartbeat(*first, now_ + 12, 10));
    EXPECT_FALSE(store_->Release(*first, now_ + 12));
    EXPECT_FALSE(store_->Finish(*first, outcome, now_ + 12));
    EXPECT_EQ(Job(number).Status, status::kRunning);
    outcome.Detail = "current";
    EXPECT_TRUE(store_->Finish(*second, outcome, now_ + 13));
    EXPECT_EQ(Job(number).LastResult, "current");
    // A cancelled job's runner records nothing either.
    const std::string other = Add(Request("ok"), now_);
    const auto claim = store_->Claim("r", now_ + 20, 10);
    ASSERT_TRUE(claim);
    EXPECT_EQ(store_->Cancel(other, now_ + 21), "");
    EXPECT_FALSE(store_->Finish(*claim, outcome, now_ + 22));
    EXPECT_EQ(Job(other).Status, status::kCancelled);
}

// A mail server that greets and then says nothing holds one notice in the delivery process, never
// the jobs; SIGTERM still ends the runner.
TEST_F(RunnerFaultsOnSqlite, ASilentMailServerDoesNotHoldTheJobs) {
    SmtpSink sink(true);
    std::ofstream(dir_ / "hostdata.ini") << "[Mail]\nServer=" << sink.Url() << "\nFrom=reports@example.org\n";
    protocol::ConditionPackage mailed = Request("ok");
    mailed.Env.Recipients = RecipientsXml({"a@example.org", "b@example.org"});
    const std::string first = Add(mailed, 1000);
    const pid_t runner = Spawn(Runner({"--serve", "--poll", "0.2"}));
    EXPECT_TRUE(DoneWithin(first, 5));
    usleep(300000);  // the delivery is now waiting for the silent server
    const std::string next = Add(Request("ok"), EpochNow());
    WakeRunners(WakeFolderOf(store_->Path()));
    EXPECT_TRUE(DoneWithin(next, 2));
    const auto stopping = std::chrono::steady_clock::now();
    kill(runner, SIGTERM);
    EXPECT_EQ(Wait(runner), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(6));
    EXPECT_EQ(sink.Mails(), 0);
    for (const OutboxRecord& r : store_->Outbox(first)) EXPECT_EQ(r.State, outbox::kPending);
}

TEST_F(RunnerFaultsOnSqlite, MailAddressesAreCheckedWhenReadAndAgainBeforeMailing) {
    struct Case {
        std::string address;
        bool good;
    } cases[] = {
        {"a@example.org", true},
        {"first.last+tag@mail.example-host.cn", true},
        {"b@x", true},
        {"a@example.org\r\nRCPT TO:<stranger@example.net>", false},
        {"a@example.org><stranger@example.net", false},
        {"a@example.org\n", false},
        {std::string("a@exa\0mple.org", 14), false},
        {"a b@example.org", false},
        {"a@@example.org", false},
        {"a@b@example.org", false},
        {"@example.org", false},
        {"a@", false},
        {"a@exam_ple.org", false},
        {"a@.org", false},
        {"a@example..org", false},
        {".a@example.org", false},
        {"\"a\"@example.org", false},
        {"a,b@example.org", false},
        {"\xd5\xc5@example.org", false},
        {std::string(250, 'a') + "@example.org", false},
    };
    for (const Case& c : cases) EXPECT_EQ(MailAddressError(c.address).empty(), c.good) << c.address;
    const auto read = ParseRecipients(RecipientsXml({"a@example.org", "a@example.org\r\nRCPT TO:<x@y.z>"}));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].MailError, "");
    EXPECT_NE(read[1].MailError, "");

    // A record that holds a bad address (written before addresses were checked) fails for good
    // at delivery, without reaching the sender, and is not tried again.
    protocol::ConditionPackage request = Request("ok");
    request.Env.Recipients = RecipientsXml({"a@example.org", "b@example.org"});
    const std::string number = Add(request, now_);
    options_.MailServer = "smtp://127.0.0.1:1";
    JobRunner runner(*store_, options_);
    ASSERT_TRUE(runner.RunOne());
    {
        storage::Statement s(store_->Db(), "UPDATE RS_OUTBOX SET MAIL = ? WHERE RECIPIENT_ID = ?");
        s.Bind(std::string("b@example.org>\r\nRCPT TO:<x@y.z")).Bind(std::string("U2"));
        s.Run();
    }
    std::vector<std::string> sentTo;
    auto send = [&](const OutboxRecord& r) { sentTo.push_back(r.To.Mail); return std::string(); };
    EXPECT_EQ(runner.DeliverMail(send), 1);
    EXPECT_EQ(sentTo, std::vector<std::string>{"a@example.org"});
    const auto notices = store_->Outbox(number);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[1].State, outbox::kFailed);
    now_ += 7200;
    EXPECT_EQ(runner.DeliverMail(send), 0);
    EXPECT_EQ(sentTo.size(), 1u);
    // The mail transport refuses it too.
    EXPECT_NE(SendMailSmtp("smtp://127.0.0.1:1", "reports@example.org", notices[1]).find("control character"),
              std::string::npos);
}

// Two deliveries sharing the outbox: a notice one of them holds is not due for the other, and the
// holder's record is the only one that counts.
TEST_F(RunnerFaultsOnSqlite, ANoticeIsHeldByOneDeliveryAtATime) {
    protocol::ConditionPackage request = Request("ok");
    request.Env.Recipients = RecipientsXml({"a@example.org"});
    Add(request, now_);
    options_.MailServer = "smtp://127.0.0.1:1";
    JobRunner(*store_, options_).RunOne();
    const auto held = store_->ClaimMail("one", now_, 60);
    ASSERT_TRUE(held);
    EXPECT_FALSE(store_->ClaimMail("two", now_ + 59, 60));
    const auto taken = store_->ClaimMail("two", now_ + 61, 60);  // the first holder's hold ended
    ASSERT_TRUE(taken);
    EXPECT_FALSE(store_->MailSent(*held, now_ + 62));
    EXPECT_TRUE(store_->MailSent(*taken, now_ + 62));
    EXPECT_FALSE(store_->ClaimMail("three", now_ + 10000, 60));
}

// The program id names a library to load: one with path parts is refused at the run as well, so
// a request stored some other way cannot reach a library outside the module folders.
TEST_F(RunnerFaultsOnSqlite, ProgramIdsWithPathPartsAreRefusedAtTheRun) {
    const fs::path elsewhere = dir_ / "modules";
    fs::create_directories(elsewhere);
    options_.ModuleFolders = {elsewhere.string(), ""};
    const std::string throughPath =
        fs::relative(fs::path(KV_TEST_JOB_MODULES) / "TESTJ", elsewhere).string();  // "../../…/TESTJ"
    const std::string ids[] = {throughPath, std::string(KV_TEST_JOB_MODULES) + "/TESTJ", "..", "TESTJ/", "TES.TJ"};
    std::vector<std::string> numbers;
    for (const std::string& id : ids) numbers.push_back(Add(Request("ok", id), now_));
    // A plain name is looked for only in the module folders: the empty folder is no way to the
    // loader's own search path.
    const std::string plain = Add(Request("ok"), now_);
    JobRunner runner(*store_, options_);
    EXPECT_EQ(runner.RunDue(), 6);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        EXPECT_EQ(Job(numbers[i]).Status, status::kFailed) << ids[i];
        EXPECT_NE(Job(numbers[i]).LastResult.find("not a plain name"), std::string::npos) << Job(numbers[i]).LastResult;
    }
    EXPECT_NE(Job(plain).LastResult.find("is not in the module folders"), std::string::npos) << Job(plain).LastResult;
    EXPECT_FALSE(fs::exists(dir_ / "starts.log")) << "a module was loaded";
}

TEST_F(RunnerFaultsOnSqlite, OptionValuesThatAreNoFiniteNumberInRangeAreRefused) {
    const char* values[] = {"nan", "NaN", "inf", "-inf", "-1", "0", "1e999", "abc", "5x", "", "1e300"};
    for (const char* option : {"--lease", "--job-timeout", "--poll"})
        for (const char* value : values) {
            const pid_t runner = Spawn({KV_REPORTD, "--once", option, value});
            EXPECT_EQ(Wait(runner), 2) << option << " " << value;
        }
    EXPECT_EQ(Wait(Spawn({KV_REPORTD, "--once", "--lease", "2.5", "--job-timeout", "60"})), 0);
    // The number of jobs at once: a whole number from 1 to 64.
    for (const char* value : {"0", "-1", "65", "2.5", "+3", " 3", "3x", "", "99999999999999999999"})
        EXPECT_EQ(Wait(Spawn({KV_REPORTD, "--once", "--jobs", value})), 2) << "--jobs " << value;
    for (const char* value : {"1", "64"}) EXPECT_EQ(Wait(Spawn({KV_REPORTD, "--once", "--jobs", value})), 0) << value;
}

// A serving runner started while its database cannot be opened waits for it and then serves;
// SIGTERM ends it while it waits.
TEST_F(RunnerFaultsOnSqlite, AServingRunnerWaitsForItsDatabaseAndCarriesOn) {
    const fs::path later = dir_ / "later";
    fs::create_directories(later / "kvtr42.db");  // a folder where the file should be: no database
    std::ofstream(later / "TrovaneS.ini") << "";  // but an installation: its settings are there
    setenv("ZNP_INSTALL", later.c_str(), 1);
    const pid_t runner = Spawn(Runner({"--serve", "--poll", "0.2"}));
    const pid_t quitter = Spawn(Runner({"--serve", "--poll", "0.2"}));
    usleep(1500000);
    int status = 0;
    EXPECT_EQ(waitpid(runner, &status, WNOHANG), 0) << "the runner gave up";
    kill(quitter, SIGTERM);
    EXPECT_EQ(Wait(quitter), 0);
    fs::remove(later / "kvtr42.db");
    JobStore store((later / "kvtr42.db").string());
    const protocol::ConditionPackage request = Request("ok");
    const std::string number = store.Add(request.ToVariant(), request, "Q", "", EpochNow(), EpochNow());
    bool done = false;
    for (int i = 0; i < 300 && !done; ++i) {
        done = store.Get(number)->Status == status::kDone;
        usleep(50000);
    }
    EXPECT_TRUE(done);
    kill(runner, SIGTERM);
    EXPECT_EQ(Wait(runner), 0);
    setenv("ZNP_INSTALL", dir_.c_str(), 1);
}

// The server drops every connection of the runners again and again while a job runs, as a
// restart does: the job still ends once, recorded, and never runs beside itself.
TEST_F(RunnerFaultsOnPostgres, ConnectionsDroppedMidJobLoseNothingAndRunNothingTwice) {
    const std::string number = Add(Request("pause:2000"), 1000);
    const pid_t runner = Spawn(Runner({"--serve", "--lease", "1.5", "--poll", "0.2"}));
    for (int i = 0; i < 250 && ReadFile(dir_ / "starts.log").empty(); ++i) usleep(20000);
    ASSERT_FALSE(ReadFile(dir_ / "starts.log").empty());
    for (int i = 0; i < 6; ++i) {
        store_->Db().Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                          "AND pid <> pg_backend_pid()");
        usleep(400000);
    }
    EXPECT_TRUE(DoneWithin(number, 15));
    kill(runner, SIGTERM);
    EXPECT_EQ(Wait(runner), 0);
    EXPECT_EQ(ReadFile(dir_ / "runs.log"), number + " " + number + "0001\n");
    EXPECT_EQ(ReadFile(dir_ / "overlaps.log"), "");
    EXPECT_EQ(Job(number).RunCount, 1);
}

namespace {

// --- The completion mail -------------------------------------------------------------------------

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A mail as a strict reader sees it (python's email package, raising on any defect): "SUBJECT",
// "TO" (name, address, count), "TYPE" lines, then the decoded body after "BODY".
std::map<std::string, std::string> ReadMail(const fs::path& folder, const std::string& message) {
    static const char* script =
        "import sys, email, email.policy\n"
        "msg = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.strict)\n"
        "for h in ('From', 'To', 'Subject', 'Date', 'Message-ID', 'MIME-Version'):\n"
        "    assert len(msg.get_all(h) or []) == 1, h\n"
        "to = msg['To'].addresses\n"
        "out = 'SUBJECT\\t' + str(msg['Subject']) + '\\n'\n"
        "out += 'TO\\t' + to[0].display_name + '\\t' + to[0].addr_spec + '\\t' + str(len(to)) + '\\n'\n"
        "out += 'HEADERS\\t' + ','.join(msg.keys()) + '\\n'\n"
        "out += 'TYPE\\t' + msg.get_content_type() + '\\t' + str(msg.get_content_charset()) + '\\n'\n"
        "out += 'BODY\\n' + msg.get_content()\n"
        "sys.stdout.buffer.write(out.encode('utf-8'))\n";
    std::ofstream(folder / "read-mail.py") << script;
    std::ofstream(folder / "mail.eml", std::ios::binary) << message;
    const std::string command = "/usr/bin/python3 '" + (folder / "read-mail.py").string() + "' '" + (folder / "mail.eml").string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output << "\n" << message;
    std::map<std::string, std::string> mail;
    const std::size_t body = output.find("BODY\n");
    if (body != std::string::npos) mail["BODY"] = output.substr(body + 5);
    for (const std::string& line : Lines(output.substr(0, body)))
        if (const std::size_t tab = line.find('\t'); tab != std::string::npos) mail[line.substr(0, tab)] = line.substr(tab + 1);
    return mail;
}

// A finished and a failed run, mailed through the runner to the loopback sink and read back: the
// headers decode, the body names the report, the job, the state (the failure with its reason),
// the conditions and the job's address in the web viewer, and no file path of the server.
TEST_F(RunnerFaultsOnSqlite, TheCompletionMailIsMimeInUtf8WithTitleStatusConditionsAndLink) {
    SmtpSink sink;
    std::ofstream(dir_ / "hostdata.ini") << "[WebReport]\nSiteUrl=http://reports.example.org:8080/\n\n[Program.TESTJ]\nName="
                                         << U8(u8"测试报表") << "\n";
    const std::string recipients = "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root>"
                                   "<R1 ID=\"U1\" Name=\"王小明\" Mail=\"wang@example.org\" Type=\"1\" Msg=\"NNY\"/></Root>";
    protocol::ConditionPackage done = Request("ok"), failed = Request("raise");
    done.Env.Recipients = failed.Env.Recipients = recipients;
    const std::string doneNo = Add(done, now_), failedNo = Add(failed, now_ + 1);
    options_.MailServer = sink.Url();
    options_.MailFrom = "reports@example.org";
    JobRunner runner(*store_, options_);
    now_ += 10;
    ASSERT_TRUE(runner.RunOne());
    ASSERT_TRUE(runner.RunOne());
    EXPECT_EQ(runner.DeliverMail(), 2);
    const auto messages = sink.Messages();
    ASSERT_EQ(messages.size(), 2u);
    for (const std::string& message : messages) {
        const auto mail = ReadMail(dir_, message);
        const bool ok = mail.at("SUBJECT").find(doneNo) != std::string::npos;
        const std::string number = ok ? doneNo : failedNo;
        SCOPED_TRACE(number);
        EXPECT_EQ(mail.at("SUBJECT"), U8(u8"测试报表 - 报表工作 ") + number + " " + (ok ? U8(u8"已完成") : U8(u8"失败")));
        EXPECT_EQ(mail.at("TO"), U8(u8"王小明") + "\twang@example.org\t1");
        EXPECT_EQ(mail.at("TYPE"), "text/plain\tutf-8");
        const std::string& body = mail.at("BODY");
        EXPECT_EQ(body.rfind(U8(u8"测试报表"), 0), 0u) << body;
        EXPECT_NE(body.find(U8(u8"工作编号: ") + number), std::string::npos) << body;
        EXPECT_NE(body.find(U8(u8"状态: ") + (ok ? U8(u8"已完成") : U8(u8"失败"))), std::string::npos) << body;
        EXPECT_NE(body.find(U8(u8"单据日期: 20231201 ~ 20231231")), std::string::npos) << body;
        EXPECT_NE(body.find("http://reports.example.org:8080/"), std::string::npos) << body;
        EXPECT_EQ(body.find(dir_.string()), std::string::npos) << "no path on the server: " << body;
        if (ok) {
            // The first line of the module's status, without the path in it.
            EXPECT_NE(body.find(U8(u8"结果: ")), std::string::npos) << body;
        } else {
            EXPECT_NE(body.find(U8(u8"原因: ") ), std::string::npos) << body;
            EXPECT_NE(body.find("TESTJ: no rows for these conditions"), std::string::npos) << body;
        }
    }
}

// What a hostile text can do to the mail: nothing. A name, a job number or a reason with line
// breaks and header lines in it stays inside its encoded header or the base64 body; an address
// with a line break is refused before a message exists.
TEST(CompletionMail, TextsCannotAddHeadersOrEndTheMessage) {
    OutboxRecord r;
    r.Id = 7;
    r.JobNo = "0000001\r\nBcc: evil@example.net";
    r.Run = 1;
    r.To.Name = "x\" <evil@example.net>\r\nBcc: evil@example.net";
    r.To.Mail = "a@example.org";
    r.JobStatus = status::kFailed;
    r.Detail = "broken\r\n.\r\nMAIL FROM:<evil@example.net>\r\nBcc: evil@example.net";
    MailSite site;
    const std::string text = CompletionMailText("reports@example.org", r, std::nullopt, site, 0);
    const std::string head = text.substr(0, text.find("\r\n\r\n"));
    EXPECT_EQ(head.find("evil"), std::string::npos) << head;
    for (const std::string& line : Lines(head)) {
        const bool folded = line[0] == ' ';
        const std::string name = line.substr(0, line.find(':'));
        const std::set<std::string> names = {"From", "To", "Subject", "Date", "Message-ID", "MIME-Version", "Content-Type",
                                             "Content-Transfer-Encoding"};
        EXPECT_TRUE(folded || names.count(name)) << line;
        EXPECT_LE(line.size(), 78u) << line;
    }
    // Not a line of the body that the transport could take for the end of the data.
    for (const std::string& line : Lines(text)) EXPECT_NE(line, ".\r");
    test::TempDir folder("kvmail");
    const auto mail = ReadMail(folder.Path(), text);
    // One address, the recipient's; the name is only a name (cut to one encoded word).
    EXPECT_EQ(mail.at("TO"), "x\" <evil@example.net> Bcc: evil@exa\ta@example.org\t1");
    EXPECT_NE(mail.at("BODY").find("MAIL FROM:<evil@example.net>"), std::string::npos) << "kept as text, on one line";

    for (const char* bad : {"a@example.org\r\nBcc: evil@example.net", "a@example.org>\r\nRCPT TO:<evil@example.net"}) {
        r.To.Mail = bad;
        EXPECT_THROW(CompletionMailText("reports@example.org", r, std::nullopt, site, 0), std::invalid_argument) << bad;
    }
    r.To.Mail = "a@example.org";
    EXPECT_THROW(CompletionMailText("reports@example.org\r\nBcc: evil@example.net", r, std::nullopt, site, 0), std::invalid_argument);
}

// The mail speaks the installation's language: simplified Chinese, traditional Chinese (950),
// English (437); the data (title, reason) stay as they are.
TEST(CompletionMail, ItsWordsAreInTheInstallationsLanguage) {
    struct Case {
        std::string codePage, subject;
        std::vector<std::string> body;
    };
    const Case cases[] = {
        {"936", U8(u8"报表 - 报表工作 00000042 失败"), {U8(u8"工作编号: 00000042 (第 2 次)"), U8(u8"状态: 失败"), U8(u8"原因: 磁盘已满"), U8(u8"查看工作: ")}},
        {"950", U8(u8"報表 - 報表工作 00000042 失敗"), {U8(u8"工作編號: 00000042 (第 2 次)"), U8(u8"狀態: 失敗"), U8(u8"原因: 磁盘已满"), U8(u8"查看工作: ")}},
        {"437", "Report - report job 00000042 failed", {"Job: 00000042 (run 2)", "Status: failed", U8(u8"Reason: 磁盘已满"), "See the job: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        OutboxRecord r;
        r.JobNo = "00000042";
        r.Run = 2;
        r.To.Mail = "a@example.org";
        r.JobStatus = status::kFailed;
        r.Detail = "\xB4\xC5\xC5\xCC\xD2\xD1\xC2\xFA";  // 磁盘已满, as the database keeps it
        MailSite site;
        site.CodePage = c.codePage;
        test::TempDir folder("kvmail");
        const auto mail = ReadMail(folder.Path(), CompletionMailText("reports@example.org", r, std::nullopt, site, 0));
        EXPECT_EQ(mail.at("SUBJECT"), c.subject);
        for (const std::string& line : c.body) EXPECT_NE(mail.at("BODY").find(line), std::string::npos) << line << "\n" << mail.at("BODY");
    }
}

TEST(CompletionMail, HeaderTextsAreEncodedWordsOfWholeCharacters) {
    struct Case {
        std::string text;
        bool plain;
    };
    const Case cases[] = {
        {"Report 0000001 done", true},
        {U8(u8"叫修单列表 - 报表工作 0000001 已完成"), false},
        {std::string(200, 'x'), false},            // too long for one line
        {"a =?UTF-8?B?ZXZpbA==?= b", false},        // looks like an encoded word
        {U8(u8"长") + std::string(35, 'a') + U8(u8"长长长长长长长长长长长长长长长长长长长长长长"), false},  // a character across a word's end
    };
    for (const Case& c : cases) {
        const std::string encoded = EncodeHeaderText(c.text);
        EXPECT_EQ(encoded == c.text, c.plain) << encoded;
        for (const std::string& line : Lines(encoded)) EXPECT_LE(line.size(), 76u) << encoded;
        test::TempDir folder("kvmail");
        OutboxRecord r;
        r.To.Mail = "a@example.org";
        std::string message = CompletionMailText("reports@example.org", r, std::nullopt, MailSite{}, 0);
        const std::size_t subject = message.find("Subject: ");
        message.replace(subject, message.find("\r\nDate:") - subject, "Subject: " + encoded);
        EXPECT_EQ(ReadMail(folder.Path(), message).at("SUBJECT"), c.text);
    }
}

TEST(CompletionMail, TheLinkIsTheJobsReportPageOrTheViewersList) {
    struct Case {
        std::string site;
        std::vector<std::string> outputs;
        std::string link;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080", {"/i/Reports/KVTR420000000700000007B.pdf", "/i/Reports/KVTR420000000700000007B.html"},
         "http://127.0.0.1:8080/Server/ReportView.aspx?MainTable=KVTR420000000700000007B"},
        {"https://reports.example.org/kv/", {"/i/Reports/a b&c.html"}, "https://reports.example.org/kv/Server/ReportView.aspx?MainTable=a%20b%26c"},
        {"http://127.0.0.1:8080/", {"/i/Reports/x.csv"}, "http://127.0.0.1:8080/"},
        {"http://127.0.0.1:8080", {}, "http://127.0.0.1:8080/"},
    };
    for (const Case& c : cases) EXPECT_EQ(JobViewerLink(c.site, "0000007", c.outputs), c.link);
}

}  // namespace
