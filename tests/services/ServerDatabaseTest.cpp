/*
 * Tests for two SQLite-backed server stores, each reopened on the same file to check what
 * persists. The scheme test builds an old-style scheme database in a ReportServer folder beside
 * the new file. It expects SchemeStore to bring that one row in when opened, to let it be deleted,
 * and not to bring it back on a second opening. The job test adds two jobs and reopens the store.
 * It checks the numbered ids, the stored package and fields, status updates and the count.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "JobStore.h"
#include "SchemeStore.h"
#include "fixture/TestPaths.h"
#include "platform/VariantStream.h"

using namespace znp;
using namespace znp::report;
namespace fs = std::filesystem;

namespace {

// A scheme file as older installations kept it beside the database.
void WriteOldSchemeFile(const fs::path& installation) {
    // The old file sits in a ReportServer folder next to the store's file, which the tests place
    // in the same temporary directory.
    fs::create_directories(installation / "ReportServer");
    sqlite3* db = nullptr;
    // A failed ASSERT here returns only from this helper, so the calling test carries on.
    ASSERT_EQ(sqlite3_open((installation / "ReportServer" / "schemes.db").c_str(), &db), SQLITE_OK);
    // Every column is BLOB and the values are hex literals, so raw bytes are stored with no text
    // conversion. The single row is the one the store must carry over.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE CONSAVE (NCONDITION BLOB NOT NULL, CREATOR BLOB NOT NULL, PROGRAMME BLOB NOT "
                           "NULL, SCONDITION BLOB, VCONDITION BLOB, CREATE_DATE BLOB, PRIMARY KEY (NCONDITION, "
                           "CREATOR, PROGRAMME));"
                           "INSERT INTO CONSAVE VALUES (X'D4C2B1A8', X'7531', X'4B56545234', X'7370', X'760D0A', "
                           "X'3230323431323031');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

}  // namespace

TEST(ServerDatabaseTest, SchemesOfAnOlderSchemeFileAreCarriedOverOnce) {
    const test::TempDir dir;
    WriteOldSchemeFile(dir.Path());
    const std::string path = (dir.Path() / "kvtr42.db").string();
    {
        // No import call is made: the first List already sees the old row, so the carry-over
        // happens when the store is built.
        SchemeStore store(path);
        const auto rows = store.List("u1", "KVTR4");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Name, "\xd4\xc2\xb1\xa8");
        EXPECT_EQ(rows[0].Value, "v\r\n");
        // An empty string from Delete means the deletion succeeded.
        EXPECT_EQ(store.Delete({rows[0].Name, "u1", "KVTR4"}), "");
    }
    // Opened again: the deleted scheme does not come back from the old file, which is kept.
    SchemeStore again(path);
    // Reopening must not import the old row again, even though the old file still exists.
    EXPECT_TRUE(again.List("u1", "KVTR4").empty());
    EXPECT_TRUE(fs::exists(dir.Path() / "ReportServer" / "schemes.db"));
}

TEST(ServerDatabaseTest, JobsOutliveTheStoreWithTheirPackageIntact) {
    const test::TempDir dir;
    const std::string path = (dir.Path() / "kvtr42.db").string();
    protocol::ConditionPackage request;
    request.Env.ProgramId = "KVTR42";
    request.Env.EnvCount = protocol::Environment::kReportCount;
    request.Env.ConditionCount = 1;
    request.Env.UserId = "\xd5\xc5";
    request.Texts = {{"x", "sp01"}};
    request.Values = {protocol::RangeValue{"\xb0\xa1", ""}.ToVariant()};
    const Variant package = request.ToVariant();
    std::string first, second;
    {
        JobStore store(path);
        // Ids are handed out in order as zero-padded eight-digit numbers: the first Add gives
        // 00000001 and the second gives 00000002.
        first = store.Add(package, request, "Q", "", 100, 50);
        second = store.Add(package, request, "C", "PC01", 0, 60);
    }
    JobStore store(path);
    EXPECT_EQ(first, "00000001");
    EXPECT_EQ(second, "00000002");
    const JobInfo job = *store.Get(first);
    EXPECT_EQ(job.Package, package);
    EXPECT_EQ(job.UserId, "\xd5\xc5");
    EXPECT_EQ(job.Status, status::kQueued);
    EXPECT_EQ(job.DueAt, 100.0);
    // A due time of 0 leaves DueAt empty.
    EXPECT_FALSE(store.Get(second)->DueAt);  // the client runs it
    EXPECT_TRUE(store.UpdateStatus(second, "Y", Variant(45000.5), 70));
    EXPECT_EQ(store.Get(second)->ToRecord().Status, "Y");
    // An unknown id gives false, and the count stays at the 2 jobs added.
    EXPECT_FALSE(store.UpdateStatus("00000009", "Y", Variant(), 70));
    EXPECT_EQ(store.Count(), 2);
}
