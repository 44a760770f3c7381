#include "InstallationDb.h"

#include <gtest/gtest.h>

#include <thread>

#include "fixture/TestPaths.h"

namespace znp::storage {
namespace {

const std::vector<std::string> kTwoSteps = {
    "CREATE TABLE T (A INTEGER)",
    "ALTER TABLE T ADD COLUMN B TEXT",
};

TEST(InstallationDb, MigrationsRunOnceEachAndVersionsAreKeptPerComponent) {
    test::TempDir dir;
    const std::string path = (dir.Path() / "kvtr42.db").string();
    {
        Database db(path);
        EnsureSchema(db, "one", {kTwoSteps[0]});
        EXPECT_EQ(SchemaVersion(db, "one"), 1);
        EXPECT_EQ(SchemaVersion(db, "other"), 0);
    }
    Database db(path);
    // Reopened with a newer build: only the second step runs (a second CREATE would fail).
    EnsureSchema(db, "one", kTwoSteps);
    EnsureSchema(db, "one", kTwoSteps);
    EXPECT_EQ(SchemaVersion(db, "one"), 2);
    Statement insert(db, "INSERT INTO T (A, B) VALUES (?, ?)");
    insert.Bind(7).Bind(std::string("x\0y", 3));
    insert.Run();
    Statement read(db, "SELECT A, B FROM T");
    ASSERT_TRUE(read.Step());
    EXPECT_EQ(read.Int(0), 7);
    EXPECT_EQ(read.Text(1), std::string("x\0y", 3));
}

TEST(InstallationDb, AFileOfANewerVersionIsRefusedUnchanged) {
    test::TempDir dir;
    Database db((dir.Path() / "kvtr42.db").string());
    EnsureSchema(db, "one", kTwoSteps);
    EXPECT_THROW(EnsureSchema(db, "one", {kTwoSteps[0]}), EStorageError);
    EXPECT_EQ(SchemaVersion(db, "one"), 2);
}

TEST(InstallationDb, AFailingMigrationLeavesTheOldVersion) {
    test::TempDir dir;
    Database db((dir.Path() / "kvtr42.db").string());
    EXPECT_THROW(EnsureSchema(db, "one", {"CREATE TABLE T (A)", "NOT SQL"}), EStorageError);
    EXPECT_EQ(SchemaVersion(db, "one"), 0);
    EnsureSchema(db, "one", {"CREATE TABLE T (A)"});  // the first step rolled back with the second
    EXPECT_EQ(SchemaVersion(db, "one"), 1);
}

TEST(InstallationDb, TwoConnectionsUpgradingAtOnceUpgradeOnce) {
    test::TempDir dir;
    const std::string path = (dir.Path() / "kvtr42.db").string();
    auto open = [&] {
        Database db(path);
        EnsureSchema(db, "one", kTwoSteps);
    };
    std::thread a(open), b(open);
    a.join();
    b.join();
    Database db(path);
    EXPECT_EQ(SchemaVersion(db, "one"), 2);
}

TEST(InstallationDb, AFolderThatCannotHoldTheFileIsAClearError) {
    try {
        Database bad("/proc/kvtr42.db");
        FAIL() << "opened a database under /proc";
    } catch (const EStorageError& e) {
        EXPECT_NE(std::string(e.what()).find("kvtr42.db"), std::string::npos);
    }
}

}  // namespace
}  // namespace znp::storage
