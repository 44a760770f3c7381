// scripts/make-installation.sh as the run and deployment scripts use it: the demo data of a new
// installation go to the database of that installation's own settings, whatever registry the
// caller has set, and an installation that shares a database another one filled leaves it alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "InstallationDb.h"
#include "fixture/PostgresCluster.h"
#include "fixture/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using namespace znp;

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The repair-call orders a database holds; -1 when it has no order table.
long Orders(const std::string& location) {
    storage::Database db(location);
    if (!db.HasTable("RMATA")) return -1;
    storage::Statement count(db, "SELECT count(*) FROM RMATA");
    return count.Step() ? static_cast<long>(count.Int(0)) : -1;
}

class InstallationLayout : public ::testing::Test {
protected:
    // Lays out Folder with the script, Environment put before it ("NAME=value ..."); the exit code.
    int Layout(const fs::path& folder, const std::string& environment) {
        const std::string command = "env " + environment + " " +
                                    Quoted((test::SourceDir() / "scripts" / "make-installation.sh").string()) + " " +
                                    Quoted(test::BuildDir().string()) + " " + Quoted(folder.string()) + " >/dev/null 2>&1";
        return WEXITSTATUS(std::system(command.c_str()));
    }
    // A folder whose registry and server settings choose Database, as a server installation has.
    void ChoosePostgres(const fs::path& folder, const test::PostgresDatabase& database) {
        fs::create_directories(folder);
        std::ofstream(folder / "TrovaneS.ini") << database.SettingsSection();
        std::ofstream(folder / "registry.ini") << "[HKEY_LOCAL_MACHINE\\Software\\ZNP\\Trovane]\nServerPath=" << folder.string()
                                               << "\n";
    }

    test::TempDir root_{"kvlayout"};
};

TEST_F(InstallationLayout, DemoDataGoToTheInstallationsOwnDatabase) {
    test::PostgresDatabase other, shared;
    KV_REQUIRE_POSTGRES(other);
    // A caller whose registry names another installation, kept on PostgreSQL.
    const fs::path elsewhere = root_.Path() / "elsewhere";
    ChoosePostgres(elsewhere, other);
    const std::string callerRegistry = "ZNP_REGISTRY=" + Quoted((elsewhere / "registry.ini").string());

    // A plain installation fills its own file.
    const fs::path plain = root_.Path() / "plain";
    ASSERT_EQ(Layout(plain, callerRegistry + " KV_DEMO_ORDERS=20"), 0);
    EXPECT_EQ(Orders((plain / "kvtr42.db").string()), 20);
    EXPECT_EQ(Orders(other.Location()), -1) << "the caller's installation database was written";

    // A server installation whose settings choose PostgreSQL fills that database and keeps no file.
    const fs::path server = root_.Path() / "server";
    ChoosePostgres(server, shared);
    ASSERT_EQ(Layout(server, callerRegistry + " KV_DEMO_ORDERS=20"), 0);
    EXPECT_EQ(Orders(shared.Location()), 20);
    EXPECT_FALSE(fs::exists(server / "kvtr42.db"));
    EXPECT_NE(std::ifstream(server / "TrovaneS.ini").peek(), EOF) << "the server settings were kept";

    // A second machine of the same database leaves the orders another one generated alone.
    {
        storage::Database db(shared.Location());
        db.Exec("DELETE FROM RMATA WHERE RMA_KEY IN (SELECT RMA_KEY FROM RMATA ORDER BY RMA_KEY LIMIT 5)");
    }
    const fs::path second = root_.Path() / "second";
    ChoosePostgres(second, shared);
    ASSERT_EQ(Layout(second, callerRegistry + " KV_DEMO_ORDERS=none"), 0);
    EXPECT_EQ(Orders(shared.Location()), 15);
    EXPECT_FALSE(fs::exists(second / "kvtr42.db"));
    EXPECT_EQ(Orders(other.Location()), -1);
}

// What a shell command writes to standard output.
std::string Output(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[1024];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return out;
}

TEST_F(InstallationLayout, TheEnvironmentFileNamesTheInstallationSourcedOrRun) {
    // A folder name that quoting must survive; the caller's own variables name another installation.
    const fs::path folder = root_.Path() / "it's a $HOME folder";
    ASSERT_EQ(Layout(folder, "KV_DEMO_ORDERS=none"), 0);
    const std::string inst = folder.string();
    const std::string file = Quoted(inst + "/environment.sh");
    const std::string caller = "env ZNP_INSTALL=/elsewhere ZNP_REGISTRY=/elsewhere/r.ini ZNP_AUTOMATION=/elsewhere/a.ini "
                               "ZNP_LIBRARY_PATH=/elsewhere ";
    const std::string expected = inst + "\n" + inst + "/registry.ini\n" + inst + "/automation.ini\n" + inst + "\n";
    const std::string print = "printf '%s\\n' \"$ZNP_INSTALL\" \"$ZNP_REGISTRY\" \"$ZNP_AUTOMATION\" \"$ZNP_LIBRARY_PATH\"";

    // Sourced by a script that has arguments of its own: the variables are set, nothing is run.
    EXPECT_EQ(Output(caller + "bash -c " + Quoted(". " + file + " && " + print) + " script.sh printenv"), expected);
    // Run with a command: the command runs in the installation's environment.
    EXPECT_EQ(Output(caller + file + " bash -c " + Quoted(print)), expected);
    // The programs find the installation through it (its registry names the folder).
    EXPECT_NE(Output(file + " sh -c " + Quoted("cat \"$ZNP_REGISTRY\"")).find("ClientPath=" + inst), std::string::npos);
}

}  // namespace
