// What only the PostgreSQL store does: listeners on the job channel, connections the server drops,
// a server that does not answer, and several application servers and runners sharing one queue.
#include <gtest/gtest.h>

#include <atomic>
#include <unistd.h>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "InstallationDb.h"
#include "JobStore.h"
#include "SchemeStore.h"
#include "fixture/PostgresCluster.h"

namespace znp::storage {
namespace {

class PostgresStoreTest : public ::testing::Test {
protected:
    void SetUp() override { KV_REQUIRE_POSTGRES(db_); }

    // Ends every other connection to the test's database, as a server restart does.
    void DropOtherConnections() {
        Database admin(db_.Location());
        admin.Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                   "AND pid <> pg_backend_pid()");
    }

    test::PostgresDatabase db_;
};

TEST_F(PostgresStoreTest, ANotificationWakesEveryListenerWhenItsTransactionCommits) {
    Listener a(db_.Location(), "jobs_t"), b(db_.Location(), "jobs_t"), other(db_.Location(), "elsewhere");
    Database db(db_.Location());
    EXPECT_FALSE(a.Wait(0));
    {
        Transaction transaction(db);
        db.Notify("jobs_t", "00000001");
        EXPECT_FALSE(a.Wait(0.2));  // not before the commit
        transaction.Commit();
    }
    EXPECT_TRUE(a.Wait(2));
    EXPECT_TRUE(b.Wait(2));
    EXPECT_FALSE(a.Wait(0));  // every notification was read
    EXPECT_FALSE(other.Wait(0.2));
    {
        Transaction rolledBack(db);
        db.Notify("jobs_t", "00000002");
    }
    EXPECT_FALSE(a.Wait(0.3));
}

TEST_F(PostgresStoreTest, AListenerWhoseConnectionIsDroppedListensAgain) {
    Listener listener(db_.Location(), "jobs_t");
    DropOtherConnections();
    // The loss counts as a wake-up: what was notified meanwhile is gone, so the runner looks.
    bool woken = false;
    for (int i = 0; i < 20 && !woken; ++i) woken = listener.Wait(0.5);
    EXPECT_TRUE(woken);
    Database db(db_.Location());
    db.Notify("jobs_t", "after");
    EXPECT_TRUE(listener.Wait(2));
}

TEST_F(PostgresStoreTest, AStatementAfterTheServerDroppedTheConnectionConnectsAgain) {
    Database db(db_.Location());
    db.Exec("CREATE TABLE T (A INTEGER)");
    {
        // Named on the server once: the new connection has no such name and must make it again.
        Statement before(db, "SELECT count(*) FROM T WHERE A >= ?");
        before.Bind(0);
        ASSERT_TRUE(before.Step());
    }
    DropOtherConnections();
    Statement s(db, "SELECT count(*) FROM T WHERE A >= ?");
    s.Bind(0);
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(s.Int(0), 0);
}

// One text bound with different parameter types is two statements on the server, each typed as
// it was first bound; a statement that fails to prepare is not remembered.
TEST_F(PostgresStoreTest, PreparedStatementsKeepEachBindingsTypes) {
    Database db(db_.Location());
    db.Exec("CREATE TABLE T (A BYTEA, B DOUBLE PRECISION)");
    for (int i = 0; i < 3; ++i) {
        Statement s(db, "INSERT INTO T (A, B) VALUES (?, ?)");
        s.Bind(std::string("a\0b", 4)).Bind(1.5 + i);
        s.Run();
        Statement n(db, "INSERT INTO T (A, B) VALUES (?, ?)");
        n.BindNull().BindNull();
        n.Run();
    }
    Statement count(db, "SELECT count(*), sum(B), sum(length(A)) FROM T");
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.Int(0), 6);
    EXPECT_DOUBLE_EQ(count.Double(1), 7.5);
    EXPECT_EQ(count.Int(2), 12);
    for (int i = 0; i < 2; ++i) {
        Statement bad(db, "SELECT nosuchcolumn FROM T");
        EXPECT_THROW(bad.Step(), EStorageError);
    }
    db.Exec("ALTER TABLE T ADD COLUMN nosuchcolumn INTEGER");
    Statement good(db, "SELECT nosuchcolumn FROM T");
    EXPECT_TRUE(good.Step());
}

// Parameters are "?" (numbered in order) or "?N"; a question mark inside a quoted text or a quoted
// name is no parameter, whatever follows it.
TEST_F(PostgresStoreTest, OnlyQuestionMarksOutsideQuotesAreParameters) {
    Database db(db_.Location());
    Statement s(db, "SELECT 'a?b''?' AS \"x?\", ?2::text || ?1::text, ? || '?1', ?::text");
    s.BindText("one").BindText("two");
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(s.Text(0), "a?b'?");
    EXPECT_EQ(s.Text(1), "twoone");
    EXPECT_EQ(s.Text(2), "one?1");
    EXPECT_EQ(s.Text(3), "two");
}

TEST_F(PostgresStoreTest, ATransactionCutByTheServerFailsAndTheNextOneWorks) {
    Database db(db_.Location());
    db.Exec("CREATE TABLE T (A INTEGER)");
    {
        Transaction transaction(db);
        db.Exec("INSERT INTO T VALUES (1)");
        DropOtherConnections();
        EXPECT_THROW(db.Exec("INSERT INTO T VALUES (2)"), EStorageError);
    }
    Statement s(db, "SELECT count(*) FROM T");
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(s.Int(0), 0);  // nothing of the cut transaction stayed
}

TEST(PostgresStore, AServerThatDoesNotAnswerIsAClearErrorWithoutThePassword) {
    const std::string location = PostgresLocation("127.0.0.1", 1, "kvtr42", "kv", "geheim-42", 2);
    try {
        Database db(location);
        FAIL() << "connected to a port where nothing listens";
    } catch (const EStorageError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("127.0.0.1"), std::string::npos) << text;
        EXPECT_EQ(text.find("geheim-42"), std::string::npos) << text;
    }
    try {
        Listener listener(location, "jobs");
        FAIL() << "listened on a port where nothing listens";
    } catch (const EStorageError& e) {
        EXPECT_EQ(std::string(e.what()).find("geheim-42"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace znp::storage

namespace znp::report {
namespace {

protocol::ConditionPackage Request(const std::string& user) {
    protocol::ConditionPackage p;
    p.Env.ProgramId = "TESTJ";
    p.Env.EnvCount = protocol::Environment::kReportCount;
    p.Env.UserId = user;
    return p;
}

// Two application servers on one database: job numbers never collide, and what one writes the
// other reads.
TEST(PostgresStore, TwoServersQueueingAtOnceNumberTheirJobsOneAfterTheOther) {
    test::PostgresDatabase db;
    KV_REQUIRE_POSTGRES(db);
    JobStore a(db.Location(), "jobs_t"), b(db.Location(), "jobs_t");
    std::vector<std::string> numbersA, numbersB;
    auto queue = [](JobStore& store, std::vector<std::string>& numbers) {
        for (int i = 0; i < 100; ++i) numbers.push_back(store.Add(Request("U1").ToVariant(), Request("U1"), "Q", "", 1000, 1000));
    };
    std::thread ta(queue, std::ref(a), std::ref(numbersA)), tb(queue, std::ref(b), std::ref(numbersB));
    ta.join();
    tb.join();
    std::set<std::string> all(numbersA.begin(), numbersA.end());
    all.insert(numbersB.begin(), numbersB.end());
    EXPECT_EQ(all.size(), 200u);
    EXPECT_EQ(*all.begin(), "00000001");
    EXPECT_EQ(*all.rbegin(), "00000200");
    EXPECT_EQ(b.Get(numbersA.front())->UserId, "U1");
    EXPECT_EQ(a.Count(), 200);

    SchemeStore schemesA(db.Location()), schemesB(db.Location());
    protocol::SchemeInsert insert;
    insert.Record = {"月报", "U1", "KVTR42", "k", "v", "20261213"};
    EXPECT_EQ(schemesA.Insert(insert), "");
    EXPECT_EQ(schemesB.Insert(insert), kSchemeExists);
    ASSERT_EQ(schemesB.List("U1", "KVTR42").size(), 1u);
    EXPECT_EQ(schemesB.Rename({"月报", "U1", "KVTR42"}, {"季报", "U1", "KVTR42"}), "");
    EXPECT_EQ(schemesA.List("U1", "KVTR42")[0].Name, "季报");
}

// Runners on several machines: each claims with the rows others are claiming passed over, so
// every job is run by exactly one of them and none waits for another's claim.
// Claimed one at a time and several at once (a runner set to run more than one job).
TEST(PostgresStore, ThreeRunnersClaimingAtOnceTakeEveryJobExactlyOnce) {
  for (const int batch : {1, 7}) {
    SCOPED_TRACE("claiming " + std::to_string(batch) + " at once");
    test::PostgresDatabase db;
    KV_REQUIRE_POSTGRES(db);
    {
        JobStore queue(db.Location());
        for (int i = 0; i < 300; ++i) queue.Add(Request("U1").ToVariant(), Request("U1"), "Q", "", 1000, 1000);
    }
    std::mutex mutex;
    std::map<std::string, int> claims;
    auto runner = [&](int id) {
        JobStore store(db.Location());
        for (;;) {
            const auto held = store.ClaimMany("runner" + std::to_string(id), 2000, 600, batch);
            if (held.empty()) break;
            ASSERT_LE(held.size(), static_cast<std::size_t>(batch));
            for (const JobClaim& claim : held) {
                EXPECT_EQ(claim.Job.Status, status::kRunning);
                EXPECT_EQ(claim.Attempt, 1);
                RunOutcome outcome;
                outcome.Ok = true;
                ASSERT_TRUE(store.Finish(claim, outcome, 2001));
                std::lock_guard lock(mutex);
                ++claims[claim.Job.Number];
            }
        }
    };
    std::thread r1(runner, 1), r2(runner, 2), r3(runner, 3);
    r1.join();
    r2.join();
    r3.join();
    EXPECT_EQ(claims.size(), 300u);
    for (const auto& [number, count] : claims) EXPECT_EQ(count, 1) << number;
    JobStore check(db.Location());
    for (const JobInfo& job : check.List(300)) EXPECT_EQ(job.Status, status::kDone) << job.Number;
    const auto history = check.History("00000150");
    ASSERT_EQ(history.size(), 3u);  // queued, running (by whom), done
    EXPECT_EQ(history[1].Status, status::kRunning);
    EXPECT_EQ(history[1].Detail.rfind("runner", 0), 0u) << history[1].Detail;
    EXPECT_EQ(history[2].Status, status::kDone);
  }
}

// Numbers come from a sequence: a job whose insert failed leaves its number unused (a gap), and
// the numbers stay unique and increasing.
TEST(PostgresStore, AFailedQueueingLeavesAGapAndNumbersGoOnIncreasing) {
    test::PostgresDatabase db;
    KV_REQUIRE_POSTGRES(db);
    JobStore store(db.Location(), "jobs_t");
    EXPECT_EQ(store.Add(Request("U1").ToVariant(), Request("U1"), "Q", "", 1000, 1000), "00000001");
    {
        storage::Database admin(db.Location());
        admin.Exec("ALTER TABLE RS_JOB ADD CONSTRAINT NO_U2 CHECK (USER_ID <> 'U2'::bytea)");
    }
    EXPECT_THROW(store.Add(Request("U2").ToVariant(), Request("U2"), "Q", "", 1000, 1000), storage::EStorageError);
    EXPECT_EQ(store.Add(Request("U3").ToVariant(), Request("U3"), "C", "PC1", 1000, 1000), "00000003");
    EXPECT_EQ(store.Count(), 2);
    const auto registered = store.History("00000003");
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].Status, status::kRegistered);
    EXPECT_EQ(registered[0].Detail, "PC1");
    EXPECT_FALSE(store.Get("00000003")->DueAt);
}

// Callers queueing while a statement of adds is out go in the next one together. Each is still
// answered alone: its own number, its own job, or its own failure. Held here by a lock on the
// job table, so the others gather behind the first; one of them breaks a rule of the table.
TEST(PostgresStore, CallersQueueingTogetherEachGetTheirOwnJobOrTheirOwnFailure) {
    test::PostgresDatabase db;
    KV_REQUIRE_POSTGRES(db);
    JobStore store(db.Location(), "jobs_t");
    storage::Database admin(db.Location());
    admin.Exec("ALTER TABLE RS_JOB ADD CONSTRAINT NO_BAD CHECK (USER_ID <> 'BAD'::bytea)");
    constexpr int kCallers = 24;
    std::vector<std::string> users(kCallers), numbers(kCallers), failures(kCallers);
    for (int i = 0; i < kCallers; ++i) users[i] = i == 13 ? "BAD" : "U" + std::to_string(i);
    auto caller = [&](int i) {
        try {
            const std::string kind = i % 2 ? "Q" : "C";
            numbers[i] = store.Add(Request(users[i]).ToVariant(), Request(users[i]), kind, i % 2 ? "" : "PC" + std::to_string(i),
                                   1000, 1000);
        } catch (const storage::EStorageError& e) {
            failures[i] = e.what();
        }
    };
    std::vector<std::thread> threads;
    {
        storage::Transaction hold(admin);
        admin.Exec("LOCK TABLE RS_JOB IN EXCLUSIVE MODE");
        threads.emplace_back(caller, 0);
        storage::Database watch(db.Location());
        bool blocked = false;
        for (int i = 0; i < 100 && !blocked; ++i) {
            storage::Statement s(watch, "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                        "AND wait_event_type = 'Lock'");
            blocked = s.Step() && s.Int(0) > 0;
            if (!blocked) usleep(50 * 1000);
        }
        ASSERT_TRUE(blocked) << "the first add never waited for the lock";
        for (int i = 1; i < kCallers; ++i) threads.emplace_back(caller, i);
        usleep(300 * 1000);
    }  // rolled back: the lock goes
    for (std::thread& t : threads) t.join();

    std::set<std::string> distinct;
    for (int i = 0; i < kCallers; ++i) {
        SCOPED_TRACE(users[i]);
        if (users[i] == "BAD") {
            EXPECT_TRUE(numbers[i].empty());
            EXPECT_NE(failures[i].find("no_bad"), std::string::npos) << failures[i];
            continue;
        }
        ASSERT_TRUE(failures[i].empty()) << failures[i];
        EXPECT_TRUE(distinct.insert(numbers[i]).second) << numbers[i] << " given twice";
        const auto job = store.Get(numbers[i]);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->UserId, users[i]);
        EXPECT_EQ(job->Status, i % 2 ? status::kQueued : status::kRegistered);
        EXPECT_EQ(job->DueAt.has_value(), i % 2 == 1);
        const auto history = store.History(numbers[i]);
        ASSERT_EQ(history.size(), 1u);
        EXPECT_EQ(history[0].Status, job->Status);
        EXPECT_EQ(history[0].Detail, i % 2 ? "" : "PC" + std::to_string(i));
    }
    EXPECT_EQ(store.Count(), kCallers - 1);
}

// Callers queueing together while the server keeps dropping the connections: a number given
// stands for a stored job of that caller, and no job is stored twice.
TEST(PostgresStore, QueueingTogetherThroughDroppedConnectionsLosesAndDoublesNothing) {
    test::PostgresDatabase db;
    KV_REQUIRE_POSTGRES(db);
    JobStore store(db.Location(), "jobs_t");
    constexpr int kCallers = 8, kEach = 40;
    std::vector<std::vector<std::string>> numbers(kCallers, std::vector<std::string>(kEach));
    std::atomic<int> failed{0};
    std::atomic<bool> done{false};
    std::thread dropper([&] {
        storage::Database admin(db.Location());
        while (!done) {
            admin.Exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                       "AND pid <> pg_backend_pid()");
            usleep(2 * 1000);
        }
    });
    std::vector<std::thread> callers;
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&, c] {
            for (int i = 0; i < kEach; ++i) {
                const std::string user = "T" + std::to_string(c) + "-" + std::to_string(i);
                try {
                    numbers[c][i] = store.Add(Request(user).ToVariant(), Request(user), "Q", "", 1000, 1000);
                } catch (const storage::EStorageError&) {
                    ++failed;
                }
            }
        });
    for (std::thread& t : callers) t.join();
    done = true;
    dropper.join();

    JobStore check(db.Location(), "jobs_t");
    std::map<std::string, int> jobsOfUser;
    for (const JobInfo& job : check.List(kCallers * kEach * 2)) ++jobsOfUser[job.UserId];
    int given = 0;
    for (int c = 0; c < kCallers; ++c)
        for (int i = 0; i < kEach; ++i) {
            const std::string user = "T" + std::to_string(c) + "-" + std::to_string(i);
            EXPECT_LE(jobsOfUser[user], 1) << user << " stored twice";
            if (numbers[c][i].empty()) continue;
            ++given;
            const auto job = check.Get(numbers[c][i]);
            ASSERT_TRUE(job) << numbers[c][i] << " was given to " << user << " but is not stored";
            EXPECT_EQ(job->UserId, user);
        }
    EXPECT_EQ(given + failed, kCallers * kEach);
    EXPECT_GT(given, 0);
}

}  // namespace
}  // namespace znp::report
