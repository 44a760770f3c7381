// "My requests" and the message center through the report server object, on each store: a person's
// jobs newest first, cancel, run again, pause and resume, history, and the notices of finished
// runs; a connection serves one person and answers another's job as if it did not exist.
#include <thread>

#include "Kvtr42C/JobList.h"
#include "platform/ClassRegistry.h"
#include "services/JobRunnerFixture.h"
#include "services/ServiceTestSupport.h"

namespace znp::report {
namespace {

using protocol::JobListRow;
using protocol::NoticeRow;

// Name passed to CreateOleObject for every connection these tests open.
constexpr const char* kReportServer = "ReportCounterS.dmReportCounter";

// Parameterized by storage engine: each test runs once on SQLite and once on PostgreSQL, as
// instantiated below.
class MyRequests : public JobRunnerTest, public ::testing::WithParamInterface<storage::Engine> {
protected:
    MyRequests() : JobRunnerTest(GetParam()) {}

    void SetUp() override {
        JobRunnerTest::SetUp();
        // When the base SetUp skipped or failed, the server object is never created and the test
        // body does not run.
        if (IsSkipped() || HasFatalFailure()) return;
        test::UseInstalledServices();
        server_ = CreateOleObject(kReportServer);
    }

    // Queues either a one-off request or the monthly one for the given user, due at dueAt and
    // submitted at now_, and returns its job number.
    std::string AddFor(const std::string& user, bool periodic = false, double dueAt = 1700003600) {
        protocol::ConditionPackage request = periodic ? MonthlyOn15th("A") : Request("A");
        request.Env.UserId = user;
        return store_->Add(request.ToVariant(), request, "Q", "", dueAt, now_);
    }
    // Asks the server for one page of the user's jobs and rebuilds the rows from the returned
    // Variant.
    std::vector<JobListRow> List(const std::string& user, int limit = 50, int offset = 0) {
        return protocol::RowsFromVariant<JobListRow>(OleCall(server_, "ListJobs", {user, limit, offset}));
    }
    std::string Call(const char* name, const std::string& number) {
        return VarToStr(OleCall(server_, name, {number}));
    }
    // Finishes the next due job with notices to Recipients.
    std::string FinishWith(bool ok, const std::vector<Recipient>& recipients) {
        // Claiming at now_ + 1e6 finds due every job these tests queue; the run ends at now_ + 10.
        auto claim = store_->Claim("r1", now_ + 1e6, 600);
        EXPECT_TRUE(claim);
        if (!claim) return "";
        RunOutcome outcome;
        outcome.Ok = ok;
        // A successful run gets two outputs; a failed one gets none.
        outcome.Detail = ok ? "共列出 5 张" : "数据库无法打开";
        if (ok) outcome.Outputs = {"/srv/reports/KVTR4200000001.pdf", "/srv/reports/KVTR4200000001.csv"};
        outcome.Notify = recipients;
        EXPECT_TRUE(store_->Finish(*claim, outcome, now_ + 10));
        return claim->Job.Number;
    }
    std::vector<NoticeRow> Notices(const std::string& user) {
        return protocol::RowsFromVariant<NoticeRow>(OleCall(server_, "NewNotices", {user}));
    }

    Variant server_;
};

// EngineName labels each instance with its engine.
INSTANTIATE_TEST_SUITE_P(Stores, MyRequests, ::testing::Values(storage::Engine::SQLite, storage::Engine::PostgreSQL),
                         EngineName);

// With the default "YNN" the recipient gets an on-screen notice; "NNY", used below, is a record
// that is no on-screen notice.
Recipient OnScreen(const std::string& id, const std::string& channels = "YNN") {
    Recipient r;
    r.Id = id;
    r.Name = id;
    r.Channels = channels;
    return r;
}

TEST_P(MyRequests, ListsOnlyThePersonsJobsNewestFirstWithTheirColumns) {
    // Due at 1700000100, earlier than the others, so this is the job FinishWith claims below.
    const std::string a = AddFor("U01", false, 1700000100);  // the first a runner takes
    AddFor("U02");
    const std::string periodic = AddFor("U01", true);
    const std::string c = AddFor("U01");

    // Newest first: c, then periodic, then a; U02's job is not listed.
    const auto rows = List("U01");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].Number, c);
    EXPECT_EQ(rows[1].Number, periodic);
    EXPECT_EQ(rows[2].Number, a);
    EXPECT_EQ(rows[2].Program, "TESTJ");
    EXPECT_EQ(rows[2].Status, status::kQueued);
    EXPECT_EQ(rows[2].Mode, 0);
    EXPECT_EQ(rows[2].Submitted, LocalMomentText(now_));
    // LastOk is -1 before any run and 1 after a successful one.
    EXPECT_EQ(rows[2].LastOk, -1);
    EXPECT_EQ(rows[2].Schedule, "");
    EXPECT_EQ(rows[1].Mode, 3);
    // The words come from MonthlyOn15th; NextRun is its due time of 1700003600.
    EXPECT_EQ(rows[1].Schedule, "每月的 15 日 07:05");
    EXPECT_EQ(rows[1].NextRun, LocalMomentText(1700003600));

    // Paged: the second page starts where the first ended; past the end is empty, not an error.
    const auto page = List("U01", 2, 2);
    // Limit 2 at offset 2 leaves only the third row, a.
    ASSERT_EQ(page.size(), 1u);
    EXPECT_EQ(page[0].Number, a);
    // An offset past the end gives an empty page, not an error.
    EXPECT_TRUE(List("U01", 10, 100).empty());
    EXPECT_EQ(OleCall(server_, "JobCountOf", {"U01"}).AsInteger(), 3);
    // A negative limit is refused.
    EXPECT_THROW(OleCall(server_, "ListJobs", {"U01", -1, 0}), Exception);

    // The run's result and outputs once it ran.
    store_->Cancel(c, now_);
    store_->Cancel(periodic, now_);
    // The claim takes a, and afterwards a is still the third row of U01's list.
    FinishWith(true, {});
    const auto after = List("U01");
    EXPECT_EQ(after[2].Status, status::kDone);
    EXPECT_EQ(after[2].LastOk, 1);
    EXPECT_EQ(after[2].LastResult, "共列出 5 张");
    EXPECT_EQ(after[2].Outputs.size(), 2u);
    // A finished one-off job has no next run.
    EXPECT_EQ(after[2].NextRun, "");
}

TEST_P(MyRequests, AConnectionServesOnePersonAndAnswersAnothersJobAsUnknown) {
    const std::string mine = AddFor("U01");
    const std::string theirs = AddFor("U02");
    // Nothing may be changed before the connection names its person.
    EXPECT_THROW(OleCall(server_, "CancelJob", {mine}), Exception);
    // Listing U01 binds this connection to U01, so the calls below for U02 are refused.
    List("U01");
    EXPECT_THROW(OleCall(server_, "ListJobs", {"U02", 10, 0}), Exception);
    EXPECT_THROW(OleCall(server_, "NewNotices", {"U02"}), Exception);
    // Each call on U02's job must answer "no job <number>", just as it answers an unknown number.
    for (const char* call : {"JobHistory", "CancelJob", "RerunJob", "PauseJob", "ResumeJob"}) {
        try {
            OleCall(server_, call, {theirs});
            ADD_FAILURE() << call << " of another person's job was served";
        } catch (const Exception& e) {
            EXPECT_NE(std::string(e.what()).find("no job " + theirs), std::string::npos) << call << ": " << e.what();
        }
        EXPECT_THROW(OleCall(server_, call, {"99999999"}), Exception) << call;
    }
    // None of those calls may have changed U02's job.
    EXPECT_EQ(store_->Get(theirs)->Status, status::kQueued);
    // A connection that queued a request serves the person who asked.
    Variant other = CreateOleObject(kReportServer);
    protocol::ConditionPackage request = Request("A");
    request.Env.UserId = "U02";
    // A fresh connection whose queued request was U02's serves U02: it may cancel that job but not
    // U01's.
    const std::string queued = VarToStr(OleCall(other, "Request", {request.ToVariant()}));
    EXPECT_EQ(VarToStr(OleCall(other, "CancelJob", {queued})), "");
    EXPECT_THROW(OleCall(other, "CancelJob", {mine}), Exception);
}

TEST_P(MyRequests, CancelRerunAndHistoryOfOnesOwnJob) {
    const std::string job = AddFor("U01");
    List("U01");
    // An empty answer means success; refusals come back as text, not as exceptions.
    EXPECT_EQ(Call("CancelJob", job), "");
    EXPECT_EQ(store_->Get(job)->Status, status::kCancelled);
    EXPECT_NE(Call("CancelJob", job).find("already cancelled"), std::string::npos);
    EXPECT_EQ(Call("RerunJob", job), "");
    EXPECT_EQ(store_->Get(job)->Status, status::kQueued);
    const auto history = protocol::RowsFromVariant<protocol::JobRunRow>(OleCall(server_, "JobHistory", {job}));
    std::vector<std::string> statuses;
    for (const auto& run : history) statuses.push_back(run.Status);
    // Every change of status adds a history entry, so cancel and rerun make three.
    EXPECT_EQ(statuses, (std::vector<std::string>{"Queued", "Cancelled", "Queued"}));
    EXPECT_EQ(history.back().Detail, "run again");
}

TEST_P(MyRequests, APausedPeriodicJobIsNeverClaimedUntilResumed) {
    const std::string once = AddFor("U01");
    store_->Cancel(once, now_);
    const std::string job = AddFor("U01", true);
    List("U01");
    // The cancelled one-off job cannot be paused.
    EXPECT_NE(Call("PauseJob", once).find("not periodic"), std::string::npos);
    EXPECT_EQ(Call("PauseJob", job), "");
    EXPECT_EQ(store_->Get(job)->Status, status::kPaused);
    EXPECT_NE(Call("PauseJob", job).find("already paused"), std::string::npos);
    EXPECT_NE(Call("RerunJob", job).find("resume it first"), std::string::npos);
    // Even far in the future no runner may claim the paused job, and the store reports nothing
    // due.
    EXPECT_FALSE(store_->Claim("r1", now_ + 1e7, 600)) << "a runner took a paused job";
    EXPECT_FALSE(store_->EarliestDue());
    EXPECT_EQ(List("U01")[0].NextRun, "");

    EXPECT_EQ(Call("ResumeJob", job), "");
    EXPECT_NE(Call("ResumeJob", job).find("not paused"), std::string::npos);
    EXPECT_EQ(store_->Get(job)->Status, status::kQueued);
    // Resuming restores the due time the job was waiting for.
    EXPECT_EQ(*store_->Get(job)->DueAt, 1700003600) << "due again at the run it was waiting for";
    auto claim = store_->Claim("r1", now_ + 7200, 600);
    ASSERT_TRUE(claim);
    EXPECT_EQ(claim->Job.Number, job);
    // A running job is paused when its run has ended, not in the middle of it.
    EXPECT_NE(Call("PauseJob", job).find("running"), std::string::npos);
}

TEST_P(MyRequests, NoticesOfOnScreenRecipientsAreReadOnceAndOnlyByThem) {
    AddFor("U01");
    AddFor("U01");
    // U01 is named twice, once on screen and once as NNY; U02 gets a notice of its own.
    const std::string done = FinishWith(true, {OnScreen("U01"), OnScreen("U02"), OnScreen("U01", "NNY")});
    const std::string failed = FinishWith(false, {OnScreen("U01")});

    auto notices = Notices("U01");
    // The done notice comes before the failed one.
    ASSERT_EQ(notices.size(), 2u) << "the mail-only record is no on-screen notice";
    EXPECT_EQ(notices[0].Number, done);
    EXPECT_EQ(notices[0].Status, status::kDone);
    EXPECT_EQ(notices[0].Program, "TESTJ");
    EXPECT_EQ(notices[0].Outputs.size(), 2u);
    EXPECT_TRUE(notices[0].JobKnown);
    EXPECT_EQ(notices[1].Number, failed);
    EXPECT_EQ(notices[1].Status, status::kFailed);
    EXPECT_EQ(notices[1].Detail, "数据库无法打开");

    EXPECT_EQ(Call("MarkNoticeRead", std::to_string(notices[0].Id)), "");
    // A second mark of the same notice is refused with text.
    EXPECT_NE(Call("MarkNoticeRead", std::to_string(notices[0].Id)), "") << "read twice";
    // A notice id that is not a number is refused.
    EXPECT_NE(Call("MarkNoticeRead", "12; DROP TABLE RS_OUTBOX"), "");
    ASSERT_EQ(Notices("U01").size(), 1u);

    // U02's notice cannot be marked through U01's connection, and is still U02's to read.
    Variant other = CreateOleObject(kReportServer);
    const auto theirs = protocol::RowsFromVariant<NoticeRow>(OleCall(other, "NewNotices", {"U02"}));
    ASSERT_EQ(theirs.size(), 1u);
    // server_ serves U01, so U02's notice cannot be marked through it.
    EXPECT_NE(Call("MarkNoticeRead", std::to_string(theirs[0].Id)), "");
    EXPECT_EQ(protocol::RowsFromVariant<NoticeRow>(OleCall(other, "NewNotices", {"U02"})).size(), 1u);
}

TEST_P(MyRequests, ANoticeWhoseJobWasDeletedStillTellsItsOutcome) {
    AddFor("U01");
    const std::string number = FinishWith(false, {OnScreen("U01")});
    {
        // Removes the job row directly and leaves its notice in place.
        storage::Statement s(store_->Db(), "DELETE FROM RS_JOB WHERE JOB_NO = ?");
        s.BindText(number);
        s.Run();
    }
    const auto notices = Notices("U01");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_FALSE(notices[0].JobKnown);
    EXPECT_EQ(notices[0].Number, number);
    EXPECT_EQ(notices[0].Program, "");
    EXPECT_EQ(notices[0].Status, status::kFailed);
    EXPECT_EQ(Call("MarkNoticeRead", std::to_string(notices[0].Id)), "");
    EXPECT_TRUE(Notices("U01").empty());
    // The deleted job has no history to show.
    EXPECT_THROW(OleCall(server_, "JobHistory", {number}), Exception);
}

TEST_P(MyRequests, AWaitingCallHearsOfANoticeTheMomentARunnerWritesIt) {
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double>(to - from).count();
    };
    // WaitNotices takes the user, the notice id to look above and the seconds to wait.
    const auto wait = [&](std::int64_t after, double secs) {
        return protocol::RowsFromVariant<NoticeRow>(OleCall(server_, "WaitNotices", {"U01", static_cast<double>(after), secs}));
    };
    AddFor("U01");
    AddFor("U01");
    Clock::time_point began = Clock::now();
    // With nothing to return, the wait lasts its time: at least 0.25 of the 0.3 seconds.
    EXPECT_TRUE(wait(0, 0.3).empty());
    EXPECT_GE(seconds(began, Clock::now()), 0.25) << "nothing there: it waits its time";

    // Another person's notice does not end the wait; the person's own ends it at once.
    Clock::time_point written;
    // The thread writes U02's notice at about 0.3 seconds and U01's at about 0.6.
    std::thread runner([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        FinishWith(true, {OnScreen("U02")});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        written = Clock::now();
        FinishWith(true, {OnScreen("U01")});
    });
    began = Clock::now();
    const auto got = wait(0, 10);
    const Clock::time_point answered = Clock::now();
    runner.join();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Status, status::kDone);
    EXPECT_LT(seconds(written, answered), 1.0) << "within a second of the runner's record";
    // More than 0.5 seconds passed, so U02's notice at 0.3 did not end the wait.
    EXPECT_GT(seconds(began, answered), 0.5) << "not woken by the other person's notice";

    // Above the number given only; what is there already answers at once.
    EXPECT_TRUE(wait(got[0].Id, 0.2).empty());
    // Nothing lies above the returned id, but counting from 0 the existing notice answers at once.
    began = Clock::now();
    EXPECT_EQ(wait(0, 10).size(), 1u);
    EXPECT_LT(seconds(began, Clock::now()), 1.0);

    // A negative id, seconds that are not a number and another person's user are each refused.
    EXPECT_THROW(OleCall(server_, "WaitNotices", {"U01", -1, 1}), Exception);
    EXPECT_THROW(OleCall(server_, "WaitNotices", {"U01", 0, "soon"}), Exception);
    EXPECT_THROW(OleCall(server_, "WaitNotices", {"U02", 0, 0}), Exception) << "a connection serves one person";
}

// The schedule's plain words are in the language of the installation's client settings.
TEST_P(MyRequests, TheScheduleIsSaidInTheInstallationsLanguage) {
    protocol::ConditionPackage request = MonthlyOn15th("A");
    request.Periodic->Cycle.MonthKind = 1;  // the first Monday
    request.Periodic->Cycle.Ordinal = 0;
    request.Periodic->Cycle.Weekday = 1;
    // Five repeats add "5 times" to the words.
    request.Periodic->Range = {"20240110", protocol::CycleRange::kRepeats, "5", ""};
    store_->Add(request.ToVariant(), request, "Q", "", 1700003600, now_);
    struct Case {
        const char* settings;
        std::string words;
    };
    // UICodePage=950 outweighs LangType=ENG and gives the traditional Chinese words.
    const Case cases[] = {
        {"[Client Components]\nLangType=CHS\n", "每月的第一个星期一 07:05，共 5 次"},
        {"[Client Components]\nLangType=CHT\n", "每月的第一個星期一 07:05，共 5 次"},
        {"[Client Components]\nLangType=ENG\n", "monthly on the first Monday at 07:05, 5 times"},
        {"[Client Components]\nLangType=ENG\n[CodePage]\nUICodePage=950\n", "每月的第一個星期一 07:05，共 5 次"},
    };
    // registry.ini names the temporary folder as ClientPath, plus ServerPath on PostgreSQL, so the
    // TrovaneC.ini written there is the one the server reads.
    std::ofstream(dir_ / "registry.ini") << "[HKEY_LOCAL_MACHINE\\Software\\ZNP\\Trovane]\nClientPath=" << dir_.string()
                                         << (postgres_ ? "\nServerPath=" + dir_.string() : std::string()) << "\nProfileType=0\n";
    setenv("ZNP_REGISTRY", (dir_ / "registry.ini").c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        // The settings file is rewritten for each case, and each List must reflect the new
        // setting.
        std::ofstream(dir_ / "TrovaneC.ini") << c.settings;
        const auto rows = List("U01");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Schedule, c.words);
    }
}

// Rows must survive a trip through Variant; a short array or a non-list is refused, while an empty
// Variant gives no rows.
TEST(JobListRecords, RowsCrossAsVariantsAndBadShapesAreRefused) {
    protocol::JobListRow row{"00000012", "KVTR42", "2026/12/13 08:00:00", 3, "Scheduled", "2026/12/14 08:00:00",
                             "每天 08:00", "", -1, {"/a.pdf", "/a.csv"}};
    const auto back = protocol::JobListRow::FromVariant(row.ToVariant());
    EXPECT_EQ(back.Outputs, row.Outputs);
    EXPECT_EQ(back.Schedule, row.Schedule);
    EXPECT_EQ(back.Mode, 3);
    // The id 1234567890123 is beyond 32 bits, so it must cross intact.
    protocol::NoticeRow notice{1234567890123, "00000012", "KVTR42", 2, "Failed", "why", {}, "2026/12/13", false};
    const auto n = protocol::NoticeRow::FromVariant(notice.ToVariant());
    EXPECT_EQ(n.Id, 1234567890123);
    EXPECT_FALSE(n.JobKnown);
    EXPECT_THROW(protocol::JobListRow::FromVariant(Variant::ArrayOf({"short"})), EProtocolError);
    EXPECT_THROW(protocol::RowsFromVariant<protocol::NoticeRow>(Variant("no list")), EProtocolError);
    EXPECT_TRUE(protocol::RowsFromVariant<protocol::NoticeRow>(Variant()).empty());
}

}  // namespace
}  // namespace znp::report
