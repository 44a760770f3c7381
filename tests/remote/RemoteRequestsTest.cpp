// A person's requests and notices reach a remote client through the application server like
// every other call of the report server, and a session serves one person.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "AppServer.h"
#include "JobStore.h"
#include "Kvtr42C/JobList.h"
#include "RemoteSupport.h"
#include "InstallationDb.h"
#include "fixture/HostileClients.h"
#include "fixture/PostgresCluster.h"
#include "fixture/TestPaths.h"
#include "platform/ClassRegistry.h"
#include "platform/DynamicLibrary.h"

namespace znp::test {
namespace {

// A runner's part, done by the test: the queued job runs well and leaves a PDF and an on-screen
// notice for U01.
void FinishTheQueuedJobWithANoticeForU01(report::JobStore& store) {
    // Claims the job that the Request queued. The ASSERT macros here only return from this helper,
    // which is why the callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    auto claim = store.Claim("r1", 4e9, 600);
    ASSERT_TRUE(claim);
    report::RunOutcome outcome;
    outcome.Ok = true;
    outcome.Outputs = {"/srv/reports/a.pdf"};
    report::Recipient to;
    to.Id = "U01";
    to.Channels = "YNN";
    // U01 is the only recipient, so only U01's notice and job queries see this run.
    outcome.Notify = {to};
    ASSERT_TRUE(store.Finish(*claim, outcome, 4e9));
}

// Two sessions open under the same credentials. One requests as U01 and receives the notice once a
// runner finishes the job. The other, which asks as U02, can neither see the notice nor act on it.
TEST(RemoteRequests, NoticesAndJobsReachARemoteClientAndStayThePersons) {
    TempDir folder("kvremotereq");
    // ZNP_INSTALL is saved here and restored at the end, so the installation folder, and the job
    // database in it, are private to this test.
    const char* old = std::getenv("ZNP_INSTALL");
    const std::string oldInstall = old ? old : "";
    setenv("ZNP_INSTALL", folder.Path().c_str(), 1);
    // This folder lets the report server library named in automation.ini be found.
    AddLibrarySearchFolder((BuildDir() / "services" / "reportserver").string());
    LoadAutomationConfig((SourceDir() / "data" / "automation.ini").string());
    {
        // The inner scope destroys the server before the configuration is cleared and the
        // environment restored.
        remote::AppServer server(ServerSettings({"ReportCounterS.dmReportCounter"}));
        server.Start();
        Variant mine = remote::ConnectRemote(kServerAddress, server.Port(), "ReportCounterS.dmReportCounter", 2, 10,
                                             GoodCredentials());
        Variant theirs = remote::ConnectRemote(kServerAddress, server.Port(), "ReportCounterS.dmReportCounter", 2, 10,
                                               GoodCredentials());
        protocol::ConditionPackage request;
        request.Env.ProgramId = "TESTJ";
        request.Env.EnvCount = protocol::Environment::kReportCount;
        request.Env.UserId = "U01";
        const std::string number = VarToStr(OleCall(mine, "Request", {request.ToVariant()}));
        // A registered job comes back as an eight-character number.
        ASSERT_EQ(number.size(), 8u) << number;
        {
            // The store opens the installation's job file directly and is closed at the end of
            // this block, before the server is asked for notices.
            report::JobStore store((folder.Path() / "kvtr42.db").string());
            ASSERT_NO_FATAL_FAILURE(FinishTheQueuedJobWithANoticeForU01(store));
        }
        const auto notices = protocol::RowsFromVariant<protocol::NoticeRow>(OleCall(mine, "NewNotices", {"U01"}));
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].Number, number);
        EXPECT_EQ(notices[0].Outputs, std::vector<std::string>{"/srv/reports/a.pdf"});
        const auto jobs = protocol::RowsFromVariant<protocol::JobListRow>(OleCall(mine, "ListJobs", {"U01", 10, 0}));
        ASSERT_EQ(jobs.size(), 1u);
        EXPECT_EQ(jobs[0].Status, "Done");

        // Another session naming another person sees none of it, and cannot mark it read.
        EXPECT_TRUE(OleCall(theirs, "NewNotices", {"U02"}).IsEmpty() ||
                    protocol::RowsFromVariant<protocol::NoticeRow>(OleCall(theirs, "NewNotices", {"U02"})).empty());
        // When the other session marks the notice read, it gets back non-empty text, while the
        // owner gets "" for the same call below.
        EXPECT_NE(VarToStr(OleCall(theirs, "MarkNoticeRead", {std::to_string(notices[0].Id)})), "");
        EXPECT_THROW(OleCall(theirs, "JobHistory", {number}), Exception);
        // This session has already asked as U02, so asking as U01 throws.
        EXPECT_THROW(OleCall(theirs, "NewNotices", {"U01"}), Exception) << "a session serves one person";

        EXPECT_EQ(VarToStr(OleCall(mine, "MarkNoticeRead", {std::to_string(notices[0].Id)})), "");
        // After the owner marks the notice read, it no longer appears among the new notices.
        EXPECT_TRUE(protocol::RowsFromVariant<protocol::NoticeRow>(OleCall(mine, "NewNotices", {"U01"})).empty());
    }
    // Restores ZNP_INSTALL, unsetting it again if it was not set before.
    ClearAutomationConfig();
    if (oldInstall.empty()) unsetenv("ZNP_INSTALL");
    else setenv("ZNP_INSTALL", oldInstall.c_str(), 1);
}

// The waiting call through the application server: the notice a runner writes reaches the
// waiting client within a second, beside slow clients, and waiting clients hold at most a quarter
// of the workers, so a plain call is answered at once however many wait.
class RemoteWaiting : public ::testing::TestWithParam<storage::Engine> {};

// The same test runs against both job stores; the naming function gives each run a readable
// suffix.
INSTANTIATE_TEST_SUITE_P(Stores, RemoteWaiting, ::testing::Values(storage::Engine::SQLite, storage::Engine::PostgreSQL),
                         [](const ::testing::TestParamInfo<storage::Engine>& info) {
                             return std::string(info.param == storage::Engine::PostgreSQL ? "PostgreSQL" : "SQLite");
                         });

TEST_P(RemoteWaiting, AWaitingClientHearsAtOnceAndWaitersNeverTakeTheWorkersOthersNeed) {
    using Clock = std::chrono::steady_clock;
    // Seconds elapsed since from, as a fraction.
    const auto since = [](Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); };
    TempDir folder("kvremotewait");
    const char* old = std::getenv("ZNP_INSTALL");
    const std::string oldInstall = old ? old : "";
    // ZNP_REGISTRY is saved and restored as well, because the PostgreSQL run points it at the
    // database it starts.
    const char* oldRegistry = std::getenv("ZNP_REGISTRY");
    const std::string oldRegistryText = oldRegistry ? oldRegistry : "";
    setenv("ZNP_INSTALL", folder.Path().c_str(), 1);
    std::unique_ptr<PostgresDatabase> postgres;
    if (GetParam() == storage::Engine::PostgreSQL) {
        postgres = std::make_unique<PostgresDatabase>();
        KV_REQUIRE_POSTGRES(*postgres);
        setenv("ZNP_REGISTRY", postgres->ChooseIn(folder.Path().string()).c_str(), 1);
    }
    const storage::DatabaseLocation where = storage::InstalledDatabase();
    // This checks that the installed database really is the engine under test, so that the
    // parameter does select the store.
    ASSERT_EQ(storage::IsPostgresLocation(where.Location), GetParam() == storage::Engine::PostgreSQL);
    AddLibrarySearchFolder((BuildDir() / "services" / "reportserver").string());
    LoadAutomationConfig((SourceDir() / "data" / "automation.ini").string());
    {
        remote::AppServerSettings settings = ServerSettings({"ReportCounterS.dmReportCounter"});
        // A quarter of four workers is one, so once mine is waiting, every later waiter must be
        // answered without waiting.
        settings.Threads = 4;  // one call may wait
        remote::AppServer server(settings);
        server.Start();
        const auto connect = [&] {
            return remote::ConnectRemote(kServerAddress, server.Port(), "ReportCounterS.dmReportCounter", 2, 15,
                                         GoodCredentials());
        };
        Variant mine = connect();
        protocol::ConditionPackage request;
        request.Env.ProgramId = "TESTJ";
        request.Env.EnvCount = protocol::Environment::kReportCount;
        request.Env.UserId = "U01";
        ASSERT_EQ(VarToStr(OleCall(mine, "Request", {request.ToVariant()})).size(), 8u);
        SlowClients slow(kServerAddress, server.Port(), 100);

        std::vector<protocol::NoticeRow> heard;
        Clock::time_point answered;
        // Blocks for up to ten seconds in WaitNotices for U01 and records the moment the answer
        // arrives.
        std::thread waiter([&] {
            heard = protocol::RowsFromVariant<protocol::NoticeRow>(OleCall(mine, "WaitNotices", {"U01", 0.0, 10.0}));
            answered = Clock::now();
        });
        // This pause lets the waiter take the single waiting slot before the other waiters ask.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // More waiters than may wait: they are answered at once, without waiting.
        for (int i = 2; i <= 4; ++i) {
            Variant other = connect();
            const Clock::time_point asked = Clock::now();
            EXPECT_TRUE(protocol::RowsFromVariant<protocol::NoticeRow>(
                            OleCall(other, "WaitNotices", {"U0" + std::to_string(i), 0.0, 10.0}))
                            .empty());
            EXPECT_LT(since(asked), 1.0) << "waiter " << i << " was let wait beyond the workers' share";
        }
        // A plain call beside them all.
        Variant plain = connect();
        Clock::time_point asked = Clock::now();
        // A person with no jobs counts 0, answered within a second while the waiters and slow
        // clients are present.
        EXPECT_EQ(OleCall(plain, "JobCountOf", {"U09"}).AsInteger(), 0);
        EXPECT_LT(since(asked), 1.0);

        Clock::time_point written;
        {
            // The store is opened at the installed location and channel, the same one the server
            // reads; the time is taken just before the job finishes.
            report::JobStore store(where.Location, where.Channel);
            written = Clock::now();
            ASSERT_NO_FATAL_FAILURE(FinishTheQueuedJobWithANoticeForU01(store));
        }
        waiter.join();
        ASSERT_EQ(heard.size(), 1u);
        // The waiter has to be answered within a second of the notice being written.
        EXPECT_LT(std::chrono::duration<double>(answered - written).count(), 1.0) << "within a second of the record";
        EXPECT_EQ(slow.Connected(), 100u);

        // The waiting slot is free again once the wait ended.
        Variant next = connect();
        asked = Clock::now();
        EXPECT_TRUE(protocol::RowsFromVariant<protocol::NoticeRow>(OleCall(next, "WaitNotices", {"U05", 0.0, 0.5})).empty());
        EXPECT_GE(since(asked), 0.4);
    }
    // Restores both environment variables, unsetting each one that was not set before.
    ClearAutomationConfig();
    if (oldInstall.empty()) unsetenv("ZNP_INSTALL");
    else setenv("ZNP_INSTALL", oldInstall.c_str(), 1);
    if (oldRegistryText.empty()) unsetenv("ZNP_REGISTRY");
    else setenv("ZNP_REGISTRY", oldRegistryText.c_str(), 1);
}

}  // namespace
}  // namespace znp::test
