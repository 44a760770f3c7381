/*
 * Runs the storage layer against SQLite and PostgreSQL. Each parameterized case gets a fresh
 * SQLite file in a temporary folder or a fresh PostgreSQL database guarded by KV_REQUIRE_POSTGRES.
 * The cases cover column lists resolved at compile time, migrations versioned per component,
 * byte-exact text order, numbered parameters and transactions, results read in batches, and error
 * text. Tests without a parameter cover concurrent opening by forked processes and PostgreSQL URIs
 * printed without their password. The InstalledDatabaseTest fixture sets ZNP_INSTALL and
 * ZNP_REGISTRY to a temporary installation, so the server settings and folder checks decide where
 * the database lives.
 */
#include "InstallationDb.h"

#include "ColumnList.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "fixture/PostgresCluster.h"
#include "fixture/TestPaths.h"
#include "runtime/PasswordScramble.h"

namespace znp::storage {
namespace {

// Two migration steps for SQLite; the second adds a byte column.
const std::vector<std::string> kTwoSteps = {
    "CREATE TABLE T (A INTEGER)",
    "ALTER TABLE T ADD COLUMN B BLOB",
};
// PostgreSQL has no BLOB type, so the same two steps use BYTEA.
const std::vector<std::string> kTwoStepsPg = {
    "CREATE TABLE T (A INTEGER)",
    "ALTER TABLE T ADD COLUMN B BYTEA",
};

// A fresh database of each engine, and the SQL that differs between them.
class InstallationDbTest : public ::testing::TestWithParam<Engine> {
protected:
    // dir_ is made for both engines, but only SQLite places its file there.
    void SetUp() override {
        if (GetParam() == Engine::PostgreSQL) {
            postgres_ = std::make_unique<test::PostgresDatabase>();
            KV_REQUIRE_POSTGRES(*postgres_);
            location_ = postgres_->Location();
        } else {
            location_ = (dir_.Path() / "kvtr42.db").string();
        }
    }
    bool Pg() const { return GetParam() == Engine::PostgreSQL; }
    // Picks the migration steps that match the engine under test.
    const std::vector<std::string>& TwoSteps() const { return Pg() ? kTwoStepsPg : kTwoSteps; }

    test::TempDir dir_;
    std::unique_ptr<test::PostgresDatabase> postgres_;
    std::string location_;
};

// Gives each instantiation a readable suffix in place of a parameter index.
std::string EngineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::PostgreSQL ? "PostgreSQL" : "SQLite";
}

INSTANTIATE_TEST_SUITE_P(Engines, InstallationDbTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         EngineName);

// Commas inside a function's parentheses or a quoted text separate no columns; an alias names its
// column. The engine's own positions must be those the list finds.
TEST_P(InstallationDbTest, ColumnsAreReadByTheNamesOfTheirList) {
    // The list is split at top-level commas at compile time. Commas inside parentheses or quotes
    // don't split, and an AS alias names its column.
    static constexpr ColumnList c = "ID, COALESCE(NOTE, 'none, really') AS NOTE_TEXT, 'a,b(', ID * 10, NOTE";
    // The static_assert shows that Count and the index operator work in constant expressions.
    static_assert(c.Count() == 5 && c["ID"] == 0 && c["NOTE_TEXT"] == 1 && c["'a,b('"] == 2 && c["NOTE"] == 4);
    struct Case {
        const char* name;
        int at;
    } cases[] = {{"ID", 0}, {"NOTE_TEXT", 1}, {"'a,b('", 2}, {"ID * 10", 3}, {"NOTE", 4},
                 {"COALESCE(NOTE", -1}, {"'none", -1}, {"AS", -1}, {"", -1}, {"id", -1}};
    for (const Case& k : cases) EXPECT_EQ(c.Find(k.name), k.at) << k.name;

    Database db(location_);
    db.Exec("CREATE TABLE T (ID INTEGER, NOTE TEXT)");
    db.Exec("INSERT INTO T VALUES (7, NULL)");
    // Sql() gives the list text itself, so the engine's result positions are the ones the list
    // computed.
    Statement s(db, std::string("SELECT ") + c.Sql() + " FROM T");
    ASSERT_TRUE(s.Step());
    EXPECT_EQ(s.Int(c["ID"]), 7);
    // NOTE is NULL, so COALESCE yields the literal, whose comma is part of the text.
    EXPECT_EQ(s.Text(c["NOTE_TEXT"]), "none, really");
    EXPECT_EQ(s.Text(c["'a,b('"]), "a,b(");
    EXPECT_EQ(s.Int(c["ID * 10"]), 70);
    EXPECT_TRUE(s.IsNull(c["NOTE"]));
}

TEST_P(InstallationDbTest, MigrationsRunOnceEachAndVersionsAreKeptPerComponent) {
    {
        Database db(location_);
        EXPECT_EQ(db.Kind(), GetParam());
        // A single step brings "one" to version 1; a component that was never migrated reports 0.
        EnsureSchema(db, "one", {TwoSteps()[0]});
        EXPECT_EQ(SchemaVersion(db, "one"), 1);
        EXPECT_EQ(SchemaVersion(db, "other"), 0);
    }
    Database db(location_);
    // Reopened with a newer build: only the second step runs (a second CREATE would fail).
    EnsureSchema(db, "one", TwoSteps());
    EnsureSchema(db, "one", TwoSteps());
    EXPECT_EQ(SchemaVersion(db, "one"), 2);
    Statement insert(db, "INSERT INTO T (A, B) VALUES (?, ?)");
    // The text holds an embedded NUL byte (length 3), so binding and reading must keep the length
    // rather than stop at the NUL.
    insert.Bind(7).Bind(std::string("x\0y", 3));
    insert.Run();
    Statement read(db, "SELECT A, B FROM T");
    ASSERT_TRUE(read.Step());
    EXPECT_EQ(read.Int(0), 7);
    EXPECT_EQ(read.Text(1), std::string("x\0y", 3));
}

TEST_P(InstallationDbTest, ADatabaseOfANewerVersionIsRefusedUnchanged) {
    Database db(location_);
    EnsureSchema(db, "one", TwoSteps());
    // A list shorter than the stored version (1 step against version 2) is refused, and the
    // version stays at 2.
    EXPECT_THROW(EnsureSchema(db, "one", {TwoSteps()[0]}), EStorageError);
    EXPECT_EQ(SchemaVersion(db, "one"), 2);
}

TEST_P(InstallationDbTest, AFailingMigrationLeavesTheOldVersion) {
    Database db(location_);
    // Both steps run in one transaction: when "NOT SQL" fails, the CREATE is undone too and the
    // version stays at 0.
    EXPECT_THROW(EnsureSchema(db, "one", {"CREATE TABLE T (A INTEGER)", "NOT SQL"}), EStorageError);
    EXPECT_EQ(SchemaVersion(db, "one"), 0);
    EnsureSchema(db, "one", {"CREATE TABLE T (A INTEGER)"});  // the first step rolled back with the second
    EXPECT_EQ(SchemaVersion(db, "one"), 1);
}

TEST_P(InstallationDbTest, TwoConnectionsUpgradingAtOnceUpgradeOnce) {
    // Each thread opens its own connection and migrates; an exception thrown inside a thread would
    // end the process, so both must succeed.
    auto open = [&] {
        Database db(location_);
        EnsureSchema(db, "one", TwoSteps());
    };
    std::thread a(open), b(open);
    a.join();
    b.join();
    Database db(location_);
    EXPECT_EQ(SchemaVersion(db, "one"), 2);
}

// Texts are bytes in the database code page: every byte value comes back, and order and equality
// are those of the bytes (a code-page-936 text's 0xFF end of range follows every other byte).
TEST_P(InstallationDbTest, TextsAreKeptAndOrderedByteForByte) {
    Database db(location_);
    // Byte column types, so no text encoding or collation touches the keys.
    db.Exec(Pg() ? "CREATE TABLE T (K BYTEA)" : "CREATE TABLE T (K BLOB)");
    std::string every;
    for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
    // The keys include the empty text, every byte value 0 to 255, high bytes alone and a key with
    // an embedded NUL.
    const std::vector<std::string> keys = {every, "", "z", "\x80", "\xff", "\xd5\xc5\xc8\xfd", std::string("A\0B", 3)};
    for (const std::string& key : keys) {
        Statement s(db, "INSERT INTO T (K) VALUES (?)");
        s.Bind(key);
        s.Run();
    }
    Statement null(db, "INSERT INTO T (K) VALUES (?)");
    null.BindNull();
    null.Run();
    Statement read(db, "SELECT K FROM T WHERE K IS NOT NULL ORDER BY K");
    std::vector<std::string> ordered;
    while (read.Step()) ordered.push_back(read.Text(0));
    // The order is byte-wise: "" first, then every (it starts with 0x00), "A\0B", "z", 0x80, the
    // code-page-936 pair and 0xff last.
    EXPECT_EQ(ordered, (std::vector<std::string>{"", every, std::string("A\0B", 3), "z", "\x80", "\xd5\xc5\xc8\xfd", "\xff"}));
    Statement nulls(db, "SELECT K FROM T WHERE K IS NULL");
    ASSERT_TRUE(nulls.Step());
    EXPECT_TRUE(nulls.IsNull(0));
    // Reading a NULL gives an empty text and the integer 0.
    EXPECT_EQ(nulls.Text(0), "");
    EXPECT_EQ(nulls.Int(0), 0);
}

TEST_P(InstallationDbTest, NumberedParametersChangesAndTransactions) {
    Database db(location_);
    db.Exec(Pg() ? "CREATE TABLE T (A BYTEA, N INTEGER, D DOUBLE PRECISION)" : "CREATE TABLE T (A BLOB, N INTEGER, D REAL)");
    {
        Transaction transaction(db);
        for (int i = 0; i < 3; ++i) {
            Statement s(db, "INSERT INTO T (A, N, D) VALUES (?, ?, ?)");
            // Chained Bind calls fill the placeholders in order: key, number and moment.
            s.Bind(std::string("ab") + char('0' + i)).Bind(i).Bind(1700000000.125 + i);
            s.Run();
        }
        transaction.Commit();
    }
    {
        // Without Commit, the transaction is rolled back when it is destroyed, so the DELETE is
        // undone.
        Transaction rolledBack(db);
        db.Exec("DELETE FROM T");
    }
    // ?1 appears twice but is bound once; the chained Bind fills ?1, then ?2. Rows N=1 and N=2
    // match, hence two steps and then the end.
    Statement same(db, "SELECT N, D FROM T WHERE substr(A, 1, length(?1)) = ?1 AND N >= ?2 ORDER BY N");
    same.Bind(std::string("ab")).Bind(1);
    ASSERT_TRUE(same.Step());
    EXPECT_EQ(same.Int(0), 1);
    // The fraction .125 is exact in a double, so exact equality holds.
    EXPECT_EQ(same.Double(1), 1700000001.125);  // moments keep their fractions exactly
    ASSERT_TRUE(same.Step());
    EXPECT_FALSE(same.Step());
    Statement update(db, "UPDATE T SET N = N + 10 WHERE N < ?");
    update.Bind(2);
    update.Run();
    // Changes counts rows touched by the last statement: N=0 and N=1 are below 2, giving 2.
    EXPECT_EQ(db.Changes(), 2);
}

// A report's rows come in batches: more rows than one batch holds, other statements between
// them, and a statement reset halfway that runs again from its first row.
TEST_P(InstallationDbTest, ALargeResultIsReadInBatchesWithOtherStatementsBetweenItsRows) {
    Database db(location_);
    db.Exec("CREATE TABLE T (N INTEGER)");
    {
        Transaction transaction(db);
        Statement insert(db, "INSERT INTO T (N) VALUES (?)");
        // One prepared insert is reused, with Reset after each Run before the next Bind.
        for (int i = 0; i < 4500; ++i) {
            insert.Bind(i);
            insert.Run();
            insert.Reset();
        }
        transaction.Commit();
    }
    // InBatches fetches the result in portions; 4400 rows from 100 span several batches.
    Statement rows(db, "SELECT N FROM T WHERE N >= ? ORDER BY N", Statement::Rows::InBatches);
    Statement probe(db, "SELECT count(*) FROM T WHERE N < ?");
    rows.Bind(100);
    std::int64_t expected = 100;
    while (rows.Step()) {
        ASSERT_EQ(rows.Int(0), expected);
        // At every thousandth row, another statement runs on the same connection while the batched
        // result is still open.
        if (expected % 1000 == 0) {
            probe.Bind(expected);
            ASSERT_TRUE(probe.Step());
            EXPECT_EQ(probe.Int(0), expected);
            probe.Reset();
        }
        ++expected;
    }
    // Rows 100 to 4499 were read, so the counter ends at 4500.
    EXPECT_EQ(expected, 4500);
    rows.Reset();
    rows.Bind(4499);
    ASSERT_TRUE(rows.Step());
    EXPECT_EQ(rows.Int(0), 4499);
    // Reset in the middle of a result, then rebinding, must start the query again from its first
    // row.
    rows.Reset();  // halfway through a result
    rows.Bind(0);
    for (int i = 0; i < 2500; ++i) ASSERT_TRUE(rows.Step());
    rows.Reset();
    rows.Bind(4400);
    int count = 0;
    while (rows.Step()) ++count;
    // From 4400, rows 4400 to 4499 remain: 100.
    EXPECT_EQ(count, 100);
}

TEST_P(InstallationDbTest, AFailingStatementNamesTheDatabaseAndTheReason) {
    Database db(location_);
    try {
        Statement s(db, "SELECT NOSUCHCOLUMN FROM NOSUCHTABLE");
        s.Step();
        FAIL() << "a statement on a missing table ran";
    } catch (const EStorageError& e) {
        const std::string text = e.what();
        // The message must name the database so that a failure can be traced to its installation.
        EXPECT_NE(text.find(db.Name()), std::string::npos) << text;
        // PostgreSQL folds unquoted identifiers to lower case, so its message names the table in
        // lower case.
        EXPECT_NE(text.find(Pg() ? "nosuchtable" : "NOSUCHTABLE"), std::string::npos) << text;
    }
}

// Programs of a new installation start together: each must open the new file, not find it locked
// while another switches it to its write-ahead log.
TEST(InstallationDb, ProgramsOpeningANewFileAtOnceAllOpenIt) {
    test::TempDir dir;
    // Thirty rounds, each with six processes racing to create the same new file.
    for (int round = 0; round < 30; ++round) {
        const std::string path = (dir.Path() / ("new" + std::to_string(round) + ".db")).string();
        std::vector<pid_t> programs;
        for (int i = 0; i < 6; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                try {
                    // _exit ends the child without running the parent's exit handlers or test
                    // teardown; the exit code tells whether the open succeeded.
                    Database db(path);
                    _exit(0);
                } catch (const EStorageError&) {
                    _exit(1);
                }
            }
            programs.push_back(pid);
        }
        int failed = 0;
        for (pid_t pid : programs) {
            int status = 0;
            waitpid(pid, &status, 0);
            // A child that died abnormally, or exited non-zero, counts as failed.
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
        }
        ASSERT_EQ(failed, 0) << "round " << round;
    }
}

TEST(InstallationDb, AFolderThatCannotHoldTheFileIsAClearError) {
    try {
        // The file cannot be created under /proc; the error must name the file.
        Database bad("/proc/kvtr42.db");
        FAIL() << "opened a database under /proc";
    } catch (const EStorageError& e) {
        EXPECT_NE(std::string(e.what()).find("kvtr42.db"), std::string::npos);
    }
}

TEST(InstallationDb, PostgresLocationsAreUrisAndArePrintedWithoutTheirPassword) {
    struct Case {
        std::string host;
        int port;
        std::string user, password, location, shown;
    } cases[] = {
        {"db1.example.org", 5433, "kv", "p@ss&w=rd", "postgresql:///kvtr42?host=db1.example.org&port=5433&user=kv&password=p%40ss%26w%3Drd&connect_timeout=9",
         "postgresql:///kvtr42?host=db1.example.org&port=5433&user=kv&connect_timeout=9"},
        {"/tmp/pg socket", 0, "", "", "postgresql:///kvtr42?host=%2Ftmp%2Fpg%20socket&connect_timeout=9",
         "postgresql:///kvtr42?host=%2Ftmp%2Fpg%20socket&connect_timeout=9"},
        {"", 0, "", "secret", "postgresql:///kvtr42?password=secret&connect_timeout=9", "postgresql:///kvtr42?connect_timeout=9"},
    };
    for (const Case& c : cases) {
        // The database goes in the URI path, and host, port, user, password and timeout become
        // query parameters with percent-encoded values. Port 0 and an empty user or password are
        // left out.
        const std::string location = PostgresLocation(c.host, c.port, "kvtr42", c.user, c.password, 9);
        EXPECT_EQ(location, c.location);
        EXPECT_TRUE(IsPostgresLocation(location));
        // DisplayName drops the password parameter and keeps the rest in order.
        EXPECT_EQ(DisplayName(location), c.shown);
    }
    // In the authority form, ":secret" is removed from the user part.
    EXPECT_EQ(DisplayName("postgresql://kv:secret@db:5432/kvtr42"), "postgresql://kv@db:5432/kvtr42");
    EXPECT_EQ(DisplayName("postgresql:///kvtr42?user=kv&password=secret"), "postgresql:///kvtr42?user=kv");
    // A file path is shown unchanged and is not a PostgreSQL location.
    EXPECT_EQ(DisplayName("/srv/kvtr42.db"), "/srv/kvtr42.db");
    EXPECT_FALSE(IsPostgresLocation("/srv/kvtr42.db"));
}

// The server settings choose the store: an installation without them keeps its SQLite file.
class InstalledDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saves any existing values of both variables, so TearDown can put them back.
        for (const char* name : {"ZNP_INSTALL", "ZNP_REGISTRY"})
            if (const char* value = getenv(name)) saved_.emplace_back(name, value);
        setenv("ZNP_INSTALL", dir_.Path().c_str(), 1);
        // The registry file names the temporary folder as ServerPath.
        std::ofstream(dir_.Path() / "registry.ini")
            << "[HKEY_LOCAL_MACHINE\\Software\\ZNP\\Trovane]\nServerPath=" << dir_.Path().string() << "\n";
        setenv("ZNP_REGISTRY", (dir_.Path() / "registry.ini").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ZNP_INSTALL");
        unsetenv("ZNP_REGISTRY");
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    }
    // Overwrites TrovaneS.ini each time, so each call replaces the previous settings.
    void Settings(const std::string& text) { std::ofstream(dir_.Path() / "TrovaneS.ini") << text; }

    test::TempDir dir_;
    std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(InstalledDatabaseTest, TheServerSettingsChooseTheStore) {
    const std::string file = (dir_.Path() / "kvtr42.db").string();
    // Without a settings file, the store is kvtr42.db in the installation folder.
    EXPECT_EQ(InstalledDatabase().Location, file);  // no settings file
    Settings("[DBE Setting]\nMainDBType=MSSQL\nMainDBName=x\n");
    // A database type other than PostgreSQL keeps the SQLite file.
    EXPECT_EQ(InstalledDatabase().Location, file);
    // The type name is matched without regard to case. The server "host:port" is split into host
    // and port, and the scrambled password is unscrambled into the URI.
    Settings("[DBE Setting]\nMainDBType=postgresql\nMainServerName=db.example.org:5433\nMainDBName=kvtr42\n"
             "MainUserName=kv\nXXXXXX=" + ScramblePassword("s3cret") + "\nMainConnectionTimeOut=7\n");
    DatabaseLocation where = InstalledDatabase();
    EXPECT_EQ(where.Location,
              "postgresql:///kvtr42?host=db.example.org&port=5433&user=kv&password=s3cret&connect_timeout=7");
    // Without a JobChannel setting, the default channel is used.
    EXPECT_EQ(where.Channel, kDefaultJobChannel);
    Settings("[DBE Setting]\nMainDBType=PostgreSQL\nMainServerName=/run/pg\nMainDBName=kvtr42\nJobChannel=jobs_b\n");
    where = InstalledDatabase();
    // A socket path as server gives no port, and defaults fill in user "sa" and timeout 300.
    EXPECT_EQ(where.Location, "postgresql:///kvtr42?host=%2Frun%2Fpg&user=sa&connect_timeout=300");
    EXPECT_EQ(where.Channel, "jobs_b");
}

TEST_F(InstalledDatabaseTest, PostgresWithoutADatabaseNameIsRefusedWithTheReason) {
    Settings("[DBE Setting]\nMainDBType=PostgreSQL\nMainServerName=db\n");
    try {
        InstalledDatabase();
        FAIL() << "a PostgreSQL setting without a database was taken";
    } catch (const EStorageError& e) {
        EXPECT_NE(std::string(e.what()).find("MainDBName"), std::string::npos) << e.what();
    }
}

namespace fs = std::filesystem;

// What counts as an installation folder for the programs: a folder with its settings, registry
// file or database, or the one the registry names; nothing else gets a database from them.
TEST_F(InstalledDatabaseTest, OnlyAnInstallationFolderIsOne) {
    const fs::path root = dir_.Path() / "folders";
    fs::create_directories(root);
    const fs::path named = root / "named";
    fs::create_directories(named);
    // The registry is rewritten to name the "named" folder, which needs no marker file of its own.
    std::ofstream(dir_.Path() / "registry.ini")
        << "[HKEY_LOCAL_MACHINE\\Software\\ZNP\\Trovane]\nServerPath=" << named.string() << "\n";
    struct Case {
        const char* name;
        const char* marker;  // a file put there, or null
        bool folder;
        const char* problem;  // empty: an installation
    } cases[] = {
        {"client", "TrovaneC.ini", true, ""},
        {"server", "TrovaneS.ini", true, ""},
        {"registry", "registry.ini", true, ""},
        {"database", "kvtr42.db", true, ""},
        {"named", nullptr, true, ""},
        {"empty", nullptr, true, "is no installation folder"},
        {"other files", "passwd", true, "is no installation folder"},
        {"missing", nullptr, false, "does not exist"},
    };
    for (const Case& c : cases) {
        // Only "named" lives where the registry points; every other case is a folder under root.
        const fs::path folder = c.name == std::string("named") ? named : root / c.name;
        if (c.folder) fs::create_directories(folder);
        // The marker file's content doesn't matter; its presence decides.
        if (c.marker) std::ofstream(folder / c.marker) << "x\n";
        const std::string problem = InstallationFolderProblem(folder.string());
        // An empty problem text means the folder is an installation.
        if (std::string(c.problem).empty()) EXPECT_EQ(problem, "") << c.name;
        else EXPECT_NE(problem.find(c.problem), std::string::npos) << c.name << ": " << problem;
    }
    std::ofstream(root / "a file") << "x";
    // A plain file is refused with its own message.
    EXPECT_NE(InstallationFolderProblem((root / "a file").string()).find("is no folder"), std::string::npos);

    // The programs' database: refused for a folder that is none, and nothing is made there.
    setenv("ZNP_INSTALL", (root / "empty").c_str(), 1);
    // ProgramDatabase refuses a folder that is not an installation, and leaves it empty: no
    // database file is created.
    EXPECT_THROW(ProgramDatabase(), EStorageError);
    EXPECT_TRUE(fs::is_empty(root / "empty"));
    setenv("ZNP_INSTALL", (root / "server").c_str(), 1);
    // An installation folder gets kvtr42.db inside it.
    EXPECT_EQ(ProgramDatabase().Location, (root / "server" / "kvtr42.db").string());
    unsetenv("ZNP_INSTALL");
    // With ZNP_INSTALL unset, ProgramDatabase also throws.
    EXPECT_THROW(ProgramDatabase(), EStorageError);
}

}  // namespace
}  // namespace znp::storage
