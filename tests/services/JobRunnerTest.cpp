/*
 * Tests the job runner and its JobStore on both SQLite and PostgreSQL. Covers one-off and monthly
 * jobs going through the test module into reports; failures that keep their reason; hangs and
 * crashes costing only their module process; lease claims fenced per claim, also when claimed,
 * finished or both in batches; cancel and rerun; and the mail outbox retrying after a refused
 * delivery. In-process tests drive JobRunner against the fixture's fake clock now_. Process tests
 * spawn runner binaries on the real clock, stop them with signals, and judge them by runs.log,
 * loads.log and overlaps.log in the installation folder and by the stored job history.
 */
#include <algorithm>
#include <thread>  // std::chrono's clocks; <chrono> itself does not build for the CP936 character set
#include <set>

#include "JobRunnerFixture.h"

namespace {

// GetParam is already usable in the constructor, so the engine reaches the fixture before SetUp
// opens the store.
class JobRunnerOnEachStore : public JobRunnerTest, public ::testing::WithParamInterface<storage::Engine> {
protected:
    JobRunnerOnEachStore() : JobRunnerTest(GetParam()) {}
};

}  // namespace

// Each TEST_P runs twice, once per engine, named by EngineName.
INSTANTIATE_TEST_SUITE_P(Stores, JobRunnerOnEachStore,
                         ::testing::Values(storage::Engine::SQLite, storage::Engine::PostgreSQL), EngineName);

TEST_P(JobRunnerOnEachStore, AQueuedJobRunsOnceThroughTheModuleAndKeepsItsReport) {
    const std::string number = Add(Request("ok"), now_);
    JobRunner runner(*store_, options_);
    // The second call finds nothing: a job that is done is never taken again.
    EXPECT_TRUE(runner.RunOne());
    EXPECT_FALSE(runner.RunOne());
    const JobInfo job = Job(number);
    EXPECT_EQ(job.Status, status::kDone);
    EXPECT_EQ(job.RunCount, 1);
    // A one-off job keeps no next due date once done.
    EXPECT_FALSE(job.DueAt);
    // Report name: program id, "-", job number, then the run count in four digits (run 1 gives
    // "0001").
    const fs::path report = dir_ / "Reports" / ("TESTJ-" + number + "0001.txt");
    ASSERT_EQ(job.Outputs, std::vector<std::string>{report.string()});
    EXPECT_NE(job.LastResult.find(report.string()), std::string::npos);
    // The module writes its mode, then condition 2's range as it received it.
    EXPECT_EQ(ReadFile(report), "ok\n\x04|20231201|20231231\n");
    EXPECT_EQ(Statuses(number), (std::vector<std::string>{"Queued", "Running", "Done"}));
}

TEST_P(JobRunnerOnEachStore, AJobForASetTimeWaitsForIt) {
    const std::string number = Add(Request("ok"), now_ + 3600);
    JobRunner runner(*store_, options_);
    // Due an hour after now_, so the runner leaves it until the fake clock is moved forward.
    EXPECT_FALSE(runner.RunOne());
    now_ += 3600;
    EXPECT_TRUE(runner.RunOne());
    EXPECT_EQ(Job(number).Status, status::kDone);
}

TEST_P(JobRunnerOnEachStore, EveryBadJobFailsWithItsReasonAndTheOthersStillRun) {
    protocol::ConditionPackage badSchedule = MonthlyOn15th("ok");
    // A month has no day 40, so this schedule cannot produce a next date.
    badSchedule.Periodic->Cycle.Day = "40";
    struct Case {
        const char* name;
        std::string number;
        const char* reason;
    } cases[] = {
        {"module raises", Add(Request("raise"), now_), "no rows for these conditions"},
        {"module crashes", Add(Request("crash"), now_), "crashed"},
        {"module missing", Add(Request("ok", "NOSUCH"), now_), "NOSUCHS.DLL is not in the module folders"},
        {"stored package damaged", Add(Request("ok"), now_), "cannot be read"},
        {"stored package no request", Add(Request("ok"), now_), "no report request"},
        {"absurd schedule", Add(badSchedule, now_), "day 40"},
    };
    {
        // Damages two stored packages directly in the table. Case 3 gets a single NUL byte that
        // cannot be read. Case 4 gets a readable variant array that is not a request. The indices
        // follow the order of cases, so reordering the cases breaks this.
        storage::Statement s(store_->Db(), "UPDATE RS_JOB SET PACKAGE = ? WHERE JOB_NO = ?");
        s.Bind(std::string(1, '\0')).BindText(cases[3].number);
        s.Run();
        storage::Statement t(store_->Db(), "UPDATE RS_JOB SET PACKAGE = ? WHERE JOB_NO = ?");
        t.Bind(WriteVariant(Variant::ArrayOf({Variant("not"), Variant("a request")}))).BindText(cases[4].number);
        t.Run();
    }
    const std::string good = Add(Request("ok"), now_);
    JobRunner runner(*store_, options_);
    // Seven jobs ran: the six bad ones and the good one. No failure stopped the runner.
    EXPECT_EQ(runner.RunDue(), 7);
    for (const Case& c : cases) {
        const JobInfo job = Job(c.number);
        EXPECT_EQ(job.Status, status::kFailed) << c.name;
        EXPECT_EQ(job.LastOk, false) << c.name;
        EXPECT_NE(job.LastResult.find(c.reason), std::string::npos) << c.name << ": " << job.LastResult;
        // Even the periodic one gets no next due date once it has failed.
        EXPECT_FALSE(job.DueAt) << c.name;
    }
    EXPECT_EQ(Job(good).Status, status::kDone);
}

TEST_P(JobRunnerOnEachStore, AModuleThatHangsIsStoppedAfterTheTimeOutAndTheNextJobRuns) {
    const std::string hanging = Add(Request("pause:20000"), now_);
    const std::string next = Add(Request("ok"), now_);
    // The hanging job would pause far past this half-second limit. Heartbeats come more often than
    // the limit.
    options_.JobTimeout = 0.5;
    options_.HeartbeatEvery = 0.1;
    JobRunner runner(*store_, options_);
    // The stopped job still counts as run, and the next job runs after it.
    EXPECT_EQ(runner.RunDue(), 2);
    EXPECT_EQ(Job(hanging).Status, status::kFailed);
    EXPECT_NE(Job(hanging).LastResult.find("did not finish within 0.5 s"), std::string::npos) << Job(hanging).LastResult;
    EXPECT_EQ(Job(next).Status, status::kDone);
}

// The module processes that loaded the test module, one line per load (its process id).
static std::vector<std::string> Loads(const fs::path& installation) {
    // One pid per whitespace-separated token; a missing log gives an empty list.
    std::vector<std::string> pids;
    std::istringstream log(ReadFile(installation / "loads.log"));
    for (std::string pid; log >> pid;) pids.push_back(pid);
    return pids;
}

// A runner's module process runs job after job with the module loaded once; a crash or a hang
// costs that process and its job only, and the next job runs in a new one.
TEST_P(JobRunnerOnEachStore, OneModuleProcessRunsJobAfterJobAndIsReplacedAfterACrashOrAHang) {
    std::vector<std::string> first;
    // Every fifth job (i = 4, 9, ..., 24) raises: 5 fail and 20 succeed. A raising module keeps
    // its process, so there is still only one load.
    for (int i = 0; i < 25; ++i) first.push_back(Add(Request(i % 5 == 4 ? "raise" : "ok"), now_));
    options_.JobTimeout = 0.5;
    options_.HeartbeatEvery = 0.1;
    JobRunner runner(*store_, options_);
    EXPECT_EQ(runner.RunDue(), 25);
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(Job(first[i]).Status, i % 5 == 4 ? status::kFailed : status::kDone) << i;
    ASSERT_EQ(Loads(dir_).size(), 1u) << "the module was loaded again for a job";

    // A crash costs its process: the job after it loads the module in a new process with a
    // different pid.
    const std::string crash = Add(Request("crash"), now_);
    const std::string afterCrash = Add(Request("ok"), now_);
    EXPECT_EQ(runner.RunDue(), 2);
    EXPECT_EQ(Statuses(crash), (std::vector<std::string>{"Queued", "Running", "Failed"}));
    EXPECT_NE(Job(crash).LastResult.find("crashed (signal 11"), std::string::npos) << Job(crash).LastResult;
    EXPECT_EQ(Job(crash).RunCount, 1);
    EXPECT_EQ(Job(afterCrash).Status, status::kDone);
    const auto loads = Loads(dir_);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_NE(loads[0], loads[1]);

    const std::string hang = Add(Request("pause:20000"), now_);
    const std::string afterHang = Add(Request("ok"), now_);
    EXPECT_EQ(runner.RunDue(), 2);
    EXPECT_NE(Job(hang).LastResult.find("did not finish within 0.5 s"), std::string::npos) << Job(hang).LastResult;
    EXPECT_EQ(Statuses(hang), (std::vector<std::string>{"Queued", "Running", "Failed"}));
    EXPECT_EQ(Job(afterHang).Status, status::kDone);
    ASSERT_EQ(Loads(dir_).size(), 3u);
    // The hung job ran in the second process, Loads[1]; it must be ended, not left behind.
    EXPECT_TRUE(GoneWithin(std::stoi(Loads(dir_)[1]), 1)) << "the module process that hung lives on";
    // overlaps.log would only appear if a job had run beside itself.
    EXPECT_FALSE(fs::exists(dir_ / "overlaps.log"));
}

// A module process ends with the runner that owns it, running or idle.
TEST_P(JobRunnerOnEachStore, ModuleProcessesEndWithTheirRunner) {
    Add(Request("ok"), now_);
    {
        JobRunner runner(*store_, options_);
        EXPECT_TRUE(runner.RunOne());
        ASSERT_EQ(Loads(dir_).size(), 1u);
        EXPECT_FALSE(GoneWithin(std::stoi(Loads(dir_)[0]), 0.1)) << "an idle runner keeps its module process";
    }
    EXPECT_TRUE(GoneWithin(std::stoi(Loads(dir_)[0]), 1));
}

// Several jobs of one runner run at once, one per slot, each in its own module process.
TEST_P(JobRunnerOnEachStore, ARunnerOfFourSlotsRunsFourJobsAtOnce) {
    std::vector<std::string> numbers;
    // Four pauses of 800: one after another they would take at least 3200 ms, hence the 2400 ms
    // bound. Four distinct pids show four module processes.
    for (int i = 0; i < 4; ++i) numbers.push_back(Add(Request("pause:800"), now_));
    options_.Jobs = 4;
    JobRunner runner(*store_, options_);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(runner.RunDue(), 4);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2400)) << "the jobs ran one by one";
    for (const std::string& number : numbers) EXPECT_EQ(Job(number).Status, status::kDone) << number;
    const auto loads = Loads(dir_);
    EXPECT_EQ(std::set<std::string>(loads.begin(), loads.end()).size(), 4u);
}

TEST_P(JobRunnerOnEachStore, APeriodicJobMovesItsDatesWithEachOfThreeRuns) {
    // UTC, since SetUp set TZ. now_ starts a minute after the first due time.
    const double first = EpochOfLocal(2024, 1, 15, 7, 5, 0);
    const std::string number = Add(MonthlyOn15th("ok"), first);
    JobRunner runner(*store_, options_);
    // The first run keeps the request's December range; each later run moves it a month on.
    // February ends on the 29th because 2024 is a leap year.
    const char* expected[] = {"\x04|20231201|20231231", "\x04|20240101|20240131", "\x04|20240201|20240229"};
    const char* next[] = {"2024/02/15 07:05:00", "2024/03/15 07:05:00", "2024/04/15 07:05:00"};
    now_ = first + 60;
    for (int run = 1; run <= 3; ++run) {
        ASSERT_TRUE(runner.RunOne()) << run;
        // The run moved the due date to next month, so nothing is due again at the same now_.
        EXPECT_FALSE(runner.RunOne()) << "ran twice in period " << run;
        const JobInfo job = Job(number);
        EXPECT_EQ(job.Status, status::kScheduled);
        EXPECT_EQ(job.RunCount, run);
        ASSERT_TRUE(job.DueAt);
        EXPECT_EQ(LocalMomentText(*job.DueAt), next[run - 1]);
        const fs::path report = dir_ / "Reports" / ("TESTJ-" + number + "000" + std::to_string(run) + ".txt");
        EXPECT_EQ(ReadFile(report), std::string("ok\n") + expected[run - 1] + "\n") << run;
        // A minute past the new due date, which makes the next period due.
        now_ = *job.DueAt + 60;
    }
}

TEST_P(JobRunnerOnEachStore, AfterADowntimeAPeriodicJobRunsOnceForTheLatestPeriod) {
    const double first = EpochOfLocal(2024, 1, 15, 7, 5, 0);
    const std::string number = Add(MonthlyOn15th("ok"), first);
    JobRunner runner(*store_, options_);
    // The runs due on 15 January, February, March and April were all missed. The runner makes one
    // run, for the latest missed period (the April run's range is March), and schedules the next
    // for 15 May.
    now_ = EpochOfLocal(2024, 4, 20, 9, 0, 0);  // down since January
    EXPECT_EQ(runner.RunDue(), 1);
    const JobInfo job = Job(number);
    EXPECT_EQ(job.RunCount, 1);
    EXPECT_EQ(LocalMomentText(*job.DueAt), "2024/05/15 07:05:00");
    EXPECT_EQ(ReadFile(dir_ / "Reports" / ("TESTJ-" + number + "0001.txt")), "ok\n\x04|20240301|20240331\n");
}

TEST_P(JobRunnerOnEachStore, ALeaseKeepsOtherRunnersOffUntilItEnds) {
    const std::string number = Add(Request("ok"), now_);
    // Claim(owner, at, lease): A holds the job until now_+10.
    const auto a = store_->Claim("A", now_, 10);
    ASSERT_TRUE(a);
    EXPECT_FALSE(store_->Claim("B", now_ + 5, 10));
    EXPECT_TRUE(store_->Heartbeat(*a, now_ + 8, 10));  // now held until +18
    EXPECT_FALSE(store_->Claim("B", now_ + 15, 10));
    // A's lease lapsed at +18, so B takes the job as attempt 2.
    const auto b = store_->Claim("B", now_ + 19, 10);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Attempt, 2);
    // A was taken over, so its heartbeat and its late Finish are refused. Only B's Finish is
    // recorded, and RunCount stays 1.
    EXPECT_FALSE(store_->Heartbeat(*a, now_ + 20, 10));
    RunOutcome outcome;
    outcome.Ok = true;
    outcome.Detail = "late";
    EXPECT_FALSE(store_->Finish(*a, outcome, now_ + 21));
    outcome.Detail = "taken over";
    EXPECT_TRUE(store_->Finish(*b, outcome, now_ + 22));
    EXPECT_EQ(Job(number).LastResult, "taken over");
    EXPECT_EQ(Job(number).RunCount, 1);
}

// Several jobs claimed at once: the earliest due ones, each a claim of its own (its generation,
// its history line, its attempt), so the fence still holds job by job.
TEST_P(JobRunnerOnEachStore, ClaimingSeveralAtOnceTakesTheEarliestDueEachAsAClaimOfItsOwn) {
    const std::string late = Add(Request("ok"), now_ + 50);
    const std::string first = Add(Request("ok"), now_ - 20);
    const std::string second = Add(Request("ok"), now_ - 10);
    const std::string third = Add(Request("ok"), now_);
    // Asking for zero jobs claims nothing.
    EXPECT_TRUE(store_->ClaimMany("A", now_, 10, 0).empty());
    // A holds the earliest job only until now_+10, so B can take it over at +11.
    const auto expired = store_->Claim("A", now_, 10);  // the earliest, whose runner will die
    ASSERT_TRUE(expired);
    EXPECT_EQ(expired->Job.Number, first);

    // At +11 B gets first (its lease has run out), second and third. late is not due until +50.
    const auto held = store_->ClaimMany("B", now_ + 11, 10, 3);
    ASSERT_EQ(held.size(), 3u);
    std::set<std::string> numbers;
    for (const JobClaim& claim : held) numbers.insert(claim.Job.Number);
    EXPECT_EQ(numbers, (std::set<std::string>{first, second, third}));
    EXPECT_EQ(numbers.count(late), 0u);
    for (const JobClaim& claim : held) {
        EXPECT_EQ(claim.Owner, "B");
        EXPECT_EQ(claim.Job.Status, status::kRunning);
        EXPECT_EQ(claim.Job.LeaseOwner, "B");
        // Only the taken-over job is on attempt 2. Each claim's generation matches its attempt.
        EXPECT_EQ(claim.Attempt, claim.Job.Number == first ? 2 : 1) << claim.Job.Number;
        EXPECT_EQ(claim.Generation, claim.Attempt) << claim.Job.Number;
        // While a job runs, DueAt holds the lease's end: +11 plus the lease of 10.
        EXPECT_DOUBLE_EQ(*claim.Job.DueAt, now_ + 21);
        const auto history = store_->History(claim.Job.Number);
        ASSERT_FALSE(history.empty());
        EXPECT_EQ(history.back().Status, status::kRunning);
        EXPECT_EQ(history.back().Detail, claim.Job.Number == first ? "B (attempt 2)" : "B");
    }
    // At +12 the three B holds run to +21, and late is not due until +50.
    EXPECT_TRUE(store_->ClaimMany("C", now_ + 12, 10, 5).empty());  // all held, the last one not due

    RunOutcome outcome;
    outcome.Ok = true;
    outcome.Detail = "stale";
    // A's claim was superseded by B's, so its result is fenced off.
    EXPECT_FALSE(store_->Finish(*expired, outcome, now_ + 12));
    Recipient to;
    to.Id = "R1";
    to.Name = "李四";
    to.Channels = "YNN";
    outcome.Notify = {to};
    for (const JobClaim& claim : held) {
        outcome.Detail = "done by B";
        outcome.Outputs = {"/tmp/" + claim.Job.Number + ".csv"};
        EXPECT_TRUE(store_->Finish(claim, outcome, now_ + 13)) << claim.Job.Number;
        // A claim can be finished once; the second Finish is refused.
        EXPECT_FALSE(store_->Finish(claim, outcome, now_ + 14)) << "recorded twice: " << claim.Job.Number;
    }
    for (const std::string& number : {first, second, third}) {
        const JobInfo job = Job(number);
        EXPECT_EQ(job.Status, status::kDone);
        EXPECT_EQ(job.LastResult, "done by B");
        EXPECT_EQ(job.RunCount, 1);
        EXPECT_FALSE(job.DueAt);
        const auto notices = store_->Outbox(number);
        ASSERT_EQ(notices.size(), 1u) << number;
        EXPECT_EQ(notices[0].To.Name, "李四");
        // Recorded, not pending: this recipient wants no mail.
        EXPECT_EQ(notices[0].State, outbox::kRecorded);
        EXPECT_EQ(notices[0].Outputs, std::vector<std::string>{"/tmp/" + number + ".csv"});
    }
    // first has two Running lines, one per claim (A, then B's attempt 2).
    EXPECT_EQ(Statuses(first), (std::vector<std::string>{status::kQueued, status::kRunning, status::kRunning,
                                                         status::kDone}));
    EXPECT_EQ(Statuses(second), (std::vector<std::string>{status::kQueued, status::kRunning, status::kDone}));
    EXPECT_EQ(Job(late).Status, status::kQueued);
}

// A runner of several slots records the runs that ended together in one go; each run is still
// fenced by its own claim: a cancelled job and a job another runner took over write nothing, the
// others their status, history lines and notices as one by one.
TEST_P(JobRunnerOnEachStore, RunsRecordedTogetherAreEachFencedByTheirOwnClaim) {
    std::vector<std::string> numbers;
    // Due at now_-4 to now_-1, so ClaimMany takes them in this order.
    for (int i = 0; i < 4; ++i) numbers.push_back(Add(Request("ok"), now_ - 4 + i));
    const auto claims = store_->ClaimMany("A", now_, 10, 4);
    ASSERT_EQ(claims.size(), 4u);
    // Claims 0, 1 and 3 are held to +105. Claim 2's lease ends at +10, so B takes it over at +11.
    // Cancel returns an empty string on success.
    for (int i : {0, 1, 3}) ASSERT_TRUE(store_->Heartbeat(claims[i], now_ + 5, 100));
    const auto takenOver = store_->Claim("B", now_ + 11, 10);
    ASSERT_TRUE(takenOver);
    ASSERT_EQ(takenOver->Job.Number, numbers[2]);
    ASSERT_EQ(store_->Cancel(numbers[1], now_ + 11), "");

    Recipient to;
    to.Id = "R1";
    to.Name = "李四";
    to.Channels = "YNN";
    RunOutcome ok, failed;
    ok.Ok = true;
    ok.Detail = "报表已产生";
    ok.Outputs = {"/tmp/a.csv"};
    ok.Notify = {to};
    failed.Ok = false;
    failed.Detail = "no rows";
    failed.NextNominal = now_ + 3600;
    // Claim 1 was cancelled and claim 2 taken over: both write nothing. Claims 0 and 3 are
    // recorded.
    const std::vector<bool> recorded =
        store_->FinishMany({{&claims[0], &ok}, {&claims[1], &ok}, {&claims[2], &ok}, {&claims[3], &failed}}, now_ + 12);
    EXPECT_EQ(recorded, (std::vector<bool>{true, false, false, true}));

    EXPECT_EQ(Job(numbers[0]).Status, status::kDone);
    EXPECT_EQ(Job(numbers[0]).LastResult, "报表已产生");
    EXPECT_EQ(Job(numbers[0]).Outputs, std::vector<std::string>{"/tmp/a.csv"});
    ASSERT_EQ(store_->Outbox(numbers[0]).size(), 1u);
    EXPECT_EQ(store_->Outbox(numbers[0])[0].To.Name, "李四");
    EXPECT_EQ(Statuses(numbers[0]), (std::vector<std::string>{status::kQueued, status::kRunning, status::kDone}));
    EXPECT_EQ(Job(numbers[1]).Status, status::kCancelled);
    EXPECT_TRUE(store_->Outbox(numbers[1]).empty());
    EXPECT_EQ(Job(numbers[2]).Status, status::kRunning);
    EXPECT_EQ(Job(numbers[2]).LeaseOwner, "B");
    EXPECT_TRUE(store_->Outbox(numbers[2]).empty());
    // A failed run that has a NextNominal is scheduled again: history shows Failed then Scheduled.
    // It has no notices, since failed sets no Notify.
    EXPECT_EQ(Job(numbers[3]).Status, status::kScheduled);
    EXPECT_EQ(Statuses(numbers[3]),
              (std::vector<std::string>{status::kQueued, status::kRunning, status::kFailed, status::kScheduled}));
    EXPECT_TRUE(store_->Outbox(numbers[3]).empty());

    EXPECT_TRUE(store_->Finish(*takenOver, ok, now_ + 13)) << "the runner that took it over records it";
    // An empty batch records nothing and returns an empty result.
    EXPECT_EQ(store_->FinishMany({}, now_ + 14), std::vector<bool>{});
}

// A runner whose jobs ended records them and takes the next ones in one call (one statement on
// PostgreSQL): the records are fenced as ever, the claims are claims as ClaimMany gives them, and
// a job that ended is not taken again.
TEST_P(JobRunnerOnEachStore, RecordingTheEndedRunsTakesTheNextJobsInTheSameCall) {
    std::vector<std::string> numbers;
    // Due at now_-5 to now_-1; A first takes the two earliest and then cancels its second one.
    for (int i = 0; i < 5; ++i) numbers.push_back(Add(Request("ok"), now_ - 5 + i));
    const auto first = store_->ClaimMany("A", now_, 10, 2);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(store_->Cancel(first[1].Job.Number, now_ + 1), "");
    RunOutcome ok;
    ok.Ok = true;
    ok.Detail = "报表已产生";
    std::vector<JobClaim> next;
    // Records the two ended runs (the cancelled one is fenced off) and claims the two earliest
    // still due, 2 and 3, under the new owner "A:2". These are fresh claims, so each has
    // generation 1.
    const auto recorded = store_->FinishAndClaim({{&first[0], &ok}, {&first[1], &ok}}, now_ + 2, "A:2", 10, 2, next);
    EXPECT_EQ(recorded, (std::vector<bool>{true, false}));
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[0].Job.Number, numbers[2]);
    EXPECT_EQ(next[1].Job.Number, numbers[3]);
    for (const JobClaim& claim : next) {
        EXPECT_EQ(claim.Owner, "A:2");
        EXPECT_EQ(claim.Generation, 1);
        EXPECT_EQ(Job(claim.Job.Number).LeaseOwner, "A:2");
        EXPECT_EQ(Statuses(claim.Job.Number), (std::vector<std::string>{status::kQueued, status::kRunning}));
    }
    EXPECT_EQ(Job(numbers[0]).Status, status::kDone);
    EXPECT_EQ(Job(numbers[1]).Status, status::kCancelled);

    // More wanted than is due: the rest only; and nothing due at all: the records still count.
    const auto last = store_->FinishAndClaim({{&next[0], &ok}, {&next[1], &ok}}, now_ + 3, "A:3", 10, 5, next);
    // Five wanted but only numbers[4] is left due; both records still count.
    EXPECT_EQ(last, (std::vector<bool>{true, true}));
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].Job.Number, numbers[4]);
    std::vector<JobClaim> none;
    // Nothing is due at all, yet the single record is still reported.
    EXPECT_EQ(store_->FinishAndClaim({{&next[0], &ok}}, now_ + 4, "A:4", 10, 3, none), std::vector<bool>{true});
    EXPECT_TRUE(none.empty());
    for (const std::string& number : {numbers[0], numbers[2], numbers[3], numbers[4]})
        EXPECT_EQ(Statuses(number), (std::vector<std::string>{status::kQueued, status::kRunning, status::kDone})) << number;
}

TEST_P(JobRunnerOnEachStore, AJobWhoseRunnersKeepDyingIsGivenUp) {
    const std::string number = Add(Request("ok"), now_);
    // Three claims by runners that never finish, each made after the previous lease of 10 ran out
    // (at 0, 100 and 200).
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(store_->Claim("dead" + std::to_string(i), now_ + 100 * i, 10));
    now_ += 1000;
    JobRunner runner(*store_, options_);
    // The runner takes the job and gives it up without running the module, which is why there is
    // no runs.log.
    EXPECT_TRUE(runner.RunOne());
    EXPECT_EQ(Job(number).Status, status::kFailed);
    EXPECT_NE(Job(number).LastResult.find("stopped 3 times"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "runs.log"));
}

TEST_P(JobRunnerOnEachStore, CancelStopsAJobAndRerunQueuesItAgain) {
    const std::string number = Add(Request("ok"), now_ + 100);
    // Cancel and Rerun return an empty string on success and a reason when refused: a second
    // cancel, a cancel of a done job, or a rerun of an unknown number.
    EXPECT_EQ(store_->Cancel(number, now_), "");
    EXPECT_NE(store_->Cancel(number, now_), "");
    JobRunner runner(*store_, options_);
    now_ += 200;
    // A cancelled job is not run even once its time has passed.
    EXPECT_FALSE(runner.RunOne());
    EXPECT_EQ(store_->Rerun(number, now_), "");
    EXPECT_TRUE(runner.RunOne());
    EXPECT_EQ(Job(number).Status, status::kDone);
    EXPECT_NE(store_->Cancel(number, now_), "");
    EXPECT_NE(store_->Rerun("99999999", now_), "");
}

TEST_P(JobRunnerOnEachStore, NotificationsSurviveAFailedDelivery) {
    protocol::ConditionPackage request = Request("ok");
    // Two recipients in the form's XML. Only R1 has a Mail address, so it alone stays pending; R2
    // is only recorded.
    request.Env.Recipients =
        "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"U01\" Name=\"\xd5\xc5\xc8\xfd\" Mail=\"a@example.org\" "
        "Type=\"1\" Msg=\"NNY\"/><R2 ID=\"U02\" Name=\"\" Type=\"5\" Msg=\"YNN\"/></Root>";
    const std::string number = Add(request, now_);
    // Nothing listens on port 1 of the loopback address, so the connection is refused.
    options_.MailServer = "smtp://127.0.0.1:1";
    options_.MailFrom = "reports@example.org";
    JobRunner runner(*store_, options_);
    ASSERT_TRUE(runner.RunOne());
    auto notices = store_->Outbox(number);
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].To.Name, "\xd5\xc5\xc8\xfd");
    EXPECT_EQ(notices[0].State, outbox::kPending);
    EXPECT_EQ(notices[1].State, outbox::kRecorded);
    EXPECT_EQ(notices[0].JobStatus, status::kDone);
    EXPECT_EQ(notices[0].Outputs, Job(number).Outputs);

    // The real mail transport against a port where no server listens: refused, kept.
    EXPECT_EQ(runner.DeliverMail(), 0);
    notices = store_->Outbox(number);
    EXPECT_EQ(notices[0].State, outbox::kPending);
    EXPECT_EQ(notices[0].Attempts, 1);
    EXPECT_NE(notices[0].LastError.find("smtp://127.0.0.1:1"), std::string::npos) << notices[0].LastError;
    ASSERT_TRUE(notices[0].NextTry);
    EXPECT_GT(*notices[0].NextTry, now_);

    int tried = 0;
    // A transport that returns an empty string reports a delivery that worked.
    auto works = [&](const OutboxRecord&) { ++tried; return std::string(); };
    // Before NextTry the pending notice is not even tried. At NextTry it is sent once, and nothing
    // is left after that.
    EXPECT_EQ(runner.DeliverMail(works), 0);  // not due again yet
    EXPECT_EQ(tried, 0);
    now_ = *notices[0].NextTry;
    EXPECT_EQ(runner.DeliverMail(works), 1);
    EXPECT_EQ(store_->Outbox(number)[0].State, outbox::kSent);
    EXPECT_EQ(runner.DeliverMail(works), 0);
}

TEST_F(JobRunnerTest, RecipientListsAreReadAsTheFormWritesThem) {
    // Empty text, "N" and cut-off XML all give an empty list rather than an error.
    EXPECT_TRUE(ParseRecipients("").empty());
    EXPECT_TRUE(ParseRecipients("N").empty());
    EXPECT_TRUE(ParseRecipients("<Root><R1 ID=").empty());
    const auto list = ParseRecipients(
        "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"A\" Name=\"\" Mob=\"139\" Msg=\"YNY\"/>"
        "<R2 ID=\"B\" Name=\"b\" Mail=\"b@x\" Msg=\"NNY\"/></Root>");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Mobile, "139");
    // Without a Mail attribute a recipient wants no mail, whatever else it sets.
    EXPECT_FALSE(list[0].WantsMail());  // no address
    EXPECT_TRUE(list[1].WantsMail());
}

// A queued job's report is written in the installation's language, never in the runner's
// locale: the default installation (simplified Chinese packs, no code page set) runs on a server
// whose locale reads as code page 437, and its reports must stay Chinese.
TEST_F(JobRunnerTest, AQueuedReportSpeaksTheInstallationsLanguageNotTheRunnersLocale) {
    const struct {
        const char* setInFile;
        const char* uiCodePage;
        const char* langType;
        const char* expected;
    } cases[] = {
        {"", "437", "CHS", "936"},     // the default installation on a runner in the C locale
        {"", "437", "", "936"},        // no packs named: the program's own language
        {"", "437", "cht", "950"},     // the packs' language, whatever its case
        {"", "936", "ENG", "437"},
        {"437", "437", "CHS", "437"},  // a code page the settings file sets wins
        {" 950 ", "950", "ENG", "950"},
    };
    // ReportCodePageOf(set in file, UI code page, packs' language). A value from the settings file
    // wins, trimmed. Otherwise the packs' language decides, case-insensitively: CHS or none gives
    // 936, CHT gives 950, ENG gives 437.
    for (const auto& c : cases)
        EXPECT_EQ(ReportCodePageOf(c.setInFile, c.uiCodePage, c.langType), c.expected)
            << "set \"" << c.setInFile << "\", ui " << c.uiCodePage << ", packs " << c.langType;
}

TEST_P(JobRunnerOnEachStore, TwoRunnersRacingFor200JobsRunEachExactlyOnce) {
    std::vector<std::string> numbers;
    // Due at epoch 1000, long past on the real clock that spawned runners use.
    for (int i = 0; i < 200; ++i) numbers.push_back(Add(Request("ok"), 1000));
    const pid_t a = Spawn(Runner({"--once"}));
    const pid_t b = Spawn(Runner({"--once"}));
    EXPECT_EQ(Wait(a), 0);
    EXPECT_EQ(Wait(b), 0);
    std::map<std::string, int> runs;
    std::istringstream log(ReadFile(dir_ / "runs.log"));
    // runs.log holds one "job report" pair per run of the module; each job must appear exactly
    // once.
    for (std::string job, report; log >> job >> report;) ++runs[job];
    for (const std::string& number : numbers) {
        EXPECT_EQ(runs[number], 1) << number;
        EXPECT_EQ(Job(number).Status, status::kDone) << number;
        EXPECT_EQ(Job(number).RunCount, 1) << number;
    }
    EXPECT_EQ(runs.size(), numbers.size());
}

// Three serving runners of four slots each share a queue of short and crashing jobs: every job
// runs once, none beside itself, and each module process loads the module once.
TEST_P(JobRunnerOnEachStore, ThreeRunnersOfFourSlotsEachRunEveryJobExactlyOnce) {
    std::vector<std::string> numbers, crashing;
    for (int i = 0; i < 240; ++i) {
        // Jobs 59, 119, 179 and 239 crash (four in all). Of the rest, every third pauses and the
        // others run "ok".
        const bool crash = i % 60 == 59;
        numbers.push_back(Add(Request(crash ? "crash" : i % 3 ? "ok" : "pause:5"), 1000));
        if (crash) crashing.push_back(numbers.back());
    }
    std::vector<pid_t> runners;
    for (int i = 0; i < 3; ++i) runners.push_back(Spawn(Runner({"--serve", "--jobs", "4", "--poll", "0.2"})));
    auto ended = [&] {
        for (const std::string& number : numbers)
            if (Job(number).Status != status::kDone && Job(number).Status != status::kFailed) return false;
        return true;
    };
    // Waits up to 600 × 50 ms = 30 s for every job to be done or failed, then stops the runners
    // with SIGTERM.
    for (int i = 0; i < 600 && !ended(); ++i) usleep(50000);
    for (pid_t pid : runners) kill(pid, SIGTERM);
    for (pid_t pid : runners) EXPECT_EQ(Wait(pid), 0);
    std::map<std::string, int> runs;
    std::istringstream log(ReadFile(dir_ / "runs.log"));
    for (std::string job, report; log >> job >> report;) ++runs[job];
    for (const std::string& number : numbers) {
        const bool crash = std::find(crashing.begin(), crashing.end(), number) != crashing.end();
        // A crashed job leaves no runs.log line but is still counted as run once.
        EXPECT_EQ(runs[number], crash ? 0 : 1) << number;
        EXPECT_EQ(Job(number).Status, crash ? status::kFailed : status::kDone) << number;
        EXPECT_EQ(Job(number).RunCount, 1) << number;
    }
    EXPECT_FALSE(fs::exists(dir_ / "overlaps.log")) << ReadFile(dir_ / "overlaps.log");
    const auto loads = Loads(dir_);
    EXPECT_EQ(std::set<std::string>(loads.begin(), loads.end()).size(), loads.size()) << "a process loaded the module twice";
    // Twelve slots give twelve first loads, plus at most one replacement process per crash.
    EXPECT_LE(loads.size(), 12u + crashing.size());
}

TEST_P(JobRunnerOnEachStore, AJobOfARunnerKilledMidJobIsTakenUpAfterItsLease) {
    const fs::path marker = dir_ / "slept";
    // The module writes its pid to the marker and sleeps, so the test can find and check the
    // module process.
    const std::string number = Add(Request("sleep-once:" + marker.string()), 1000);
    const pid_t runner = Spawn(Runner({"--serve", "--lease", "1", "--poll", "0.1"}), true);
    for (int i = 0; i < 200 && !fs::exists(marker); ++i) usleep(50000);
    ASSERT_TRUE(fs::exists(marker));
    const pid_t module = std::stoi(ReadFile(marker));
    // Only the runner's pid is signalled; the module process must end on its own.
    kill(runner, SIGKILL);  // the runner alone: its module process must not live on without it
    Wait(runner);
    EXPECT_TRUE(GoneWithin(module, 0.5)) << "the module process outlived its runner";
    EXPECT_EQ(Job(number).Status, status::kRunning);
    // 1.5 s lets the 1 s lease run out, so the next runner may take the job.
    usleep(1500000);
    EXPECT_EQ(Wait(Spawn(Runner({"--once"}))), 0);
    const JobInfo job = Job(number);
    EXPECT_EQ(job.Status, status::kDone);
    EXPECT_EQ(job.RunCount, 1);
    const auto history = store_->History(number);
    // Queued, Running (killed runner), Running (attempt 2), Done. runs.log holds a single line for
    // the job.
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history[2].Status, "Running");
    EXPECT_NE(history[2].Detail.find("attempt 2"), std::string::npos);
    EXPECT_EQ(ReadFile(dir_ / "runs.log"), number + " " + number + "0001\n");
    EXPECT_FALSE(fs::exists(dir_ / "overlaps.log"));
}

TEST_P(JobRunnerOnEachStore, ServeFinishesTheRunningJobOnSigtermAndTakesNoOther) {
    const std::string running = Add(Request("pause:700"), 1000);
    const pid_t runner = Spawn(Runner({"--serve", "--poll", "0.1"}));
    // Waits up to 4 s for the slow job to start before queuing the second one.
    for (int i = 0; i < 200 && Job(running).Status != status::kRunning; ++i) usleep(20000);
    ASSERT_EQ(Job(running).Status, status::kRunning);
    const std::string waiting = Add(Request("ok"), 1000);
    kill(runner, SIGTERM);
    // SIGTERM lets the running job finish and the runner exit with 0; the job queued meanwhile
    // stays queued.
    EXPECT_EQ(Wait(runner), 0);
    EXPECT_EQ(Job(running).Status, status::kDone);
    EXPECT_EQ(Job(waiting).Status, status::kQueued);
}

TEST_P(JobRunnerOnEachStore, AnIdleRunnerWakesForAQueuedJobAndForTheEarliestDueOne) {
    // On SQLite the server wakes the runners of its machine; on PostgreSQL queueing notifies them.
    const std::string folder = WakeFolderOf(store_->Path());
    // A 30 s poll means only a wake-up can explain a run within seconds.
    const pid_t runner = Spawn(Runner({"--serve", "--poll", "30"}));
    for (int i = 0; i < 200 && !RunnerAsleep(); ++i) usleep(20000);
    ASSERT_TRUE(RunnerAsleep());
    usleep(200000);  // the runner is asleep now, with nothing due for the next 30 s

    const std::string now = Add(Request("ok"), EpochNow());
    WakeRunners(folder);
    EXPECT_TRUE(DoneWithin(now, 5));
    // Due in a second: the wake-up only sets the runner's timer, which takes the job when due.
    const double due = EpochNow() + 1.0;
    const std::string later = Add(Request("ok"), due);
    WakeRunners(folder);
    usleep(300000);
    EXPECT_EQ(Job(later).Status, status::kQueued);
    EXPECT_TRUE(DoneWithin(later, 6));
    EXPECT_GE(store_->History(later)[1].At, due);
    kill(runner, SIGTERM);
    EXPECT_EQ(Wait(runner), 0);
    // The folder is empty when the store has none, so the socket check is skipped in that case.
    if (!folder.empty()) {
        EXPECT_TRUE(fs::is_empty(folder));  // the runner took its socket with it
    }
}

TEST_P(JobRunnerOnEachStore, AWakeUpThatIsLostIsMadeUpForByTheSlowPoll) {
    const pid_t runner = Spawn(Runner({"--serve", "--poll", "1"}));
    for (int i = 0; i < 200 && !RunnerAsleep(); ++i) usleep(20000);
    ASSERT_TRUE(RunnerAsleep());
    // Queued without a wake-up: no datagram on SQLite, a channel nobody listens on for PostgreSQL.
    JobStore quiet(store_->Path(), "nobody_listens_here");
    const std::string number = quiet.Add(Request("ok").ToVariant(), Request("ok"), "Q", "", EpochNow(), EpochNow());
    EXPECT_TRUE(DoneWithin(number, 4));
    kill(runner, SIGTERM);
    EXPECT_EQ(Wait(runner), 0);
}

TEST_P(JobRunnerOnEachStore, TwoRunnersWokenByOneJobRunItOnce) {
    const pid_t a = Spawn(Runner({"--serve", "--poll", "30"}));
    const pid_t b = Spawn(Runner({"--serve", "--poll", "30"}));
    for (int i = 0; i < 200 && RunnersAsleep() < 2; ++i) usleep(20000);
    ASSERT_EQ(RunnersAsleep(), 2);
    usleep(200000);
    const std::string number = Add(Request("ok"), EpochNow());
    WakeRunners(WakeFolderOf(store_->Path()));
    EXPECT_TRUE(DoneWithin(number, 5));
    usleep(300000);  // time for the other runner to find nothing
    kill(a, SIGTERM);
    kill(b, SIGTERM);
    EXPECT_EQ(Wait(a), 0);
    EXPECT_EQ(Wait(b), 0);
    // The first and last newline coincide only if runs.log has exactly one line.
    EXPECT_EQ(ReadFile(dir_ / "runs.log").find('\n'), ReadFile(dir_ / "runs.log").rfind('\n')) << "run more than once";
    EXPECT_EQ(Statuses(number), (std::vector<std::string>{"Queued", "Running", "Done"}));
}

TEST_F(JobRunnerTest, WakingReachesRunnersAndRemovesTheSocketOfOneThatIsGone) {
    const std::string folder = WakeFolderOf(store_->Path());
    fs::create_directories(folder);
    // A socket file as a killed runner leaves it: bound once, nobody reads it any more.
    const std::string dead = folder + "/dead.sock";
    {
        // Bound and then closed, so the socket file stays behind with nobody reading it.
        const int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", dead.c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }
    WakeSocket alive(folder, "alive");
    ASSERT_TRUE(alive.Valid()) << alive.Error();
    // Nothing is pending before the wake. Afterwards one datagram arrives and is read, and the
    // dead socket's file has been removed by WakeRunners.
    EXPECT_FALSE(alive.Wait(0));
    WakeRunners(folder);
    EXPECT_TRUE(alive.Wait(1));
    EXPECT_FALSE(alive.Wait(0));  // every wake-up was read
    EXPECT_FALSE(fs::exists(dead));
}

TEST_F(JobRunnerTest, ARunnerOnADamagedDatabaseStopsWithTheReason) {
    const fs::path damaged = dir_ / "damaged";
    fs::create_directories(damaged);
    // 4096 bytes of 'x' where the database file should be.
    std::ofstream(damaged / "kvtr42.db") << std::string(4096, 'x');
    setenv("ZNP_INSTALL", damaged.c_str(), 1);
    // The child takes the environment at fork, so ZNP_INSTALL can be put back right after the
    // spawn.
    const pid_t runner = Spawn(Runner({"--once"}));
    setenv("ZNP_INSTALL", dir_.c_str(), 1);
    // The runner exits with 1 and leaves the damaged file at its size.
    EXPECT_EQ(Wait(runner), 1);
    EXPECT_EQ(fs::file_size(damaged / "kvtr42.db"), 4096u);  // left as it was
}
