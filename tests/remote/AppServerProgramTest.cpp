// kvtr42-appserver as an installation runs it: its settings from the registry stand-in and the
// two settings files, the real report server behind it, stopped by SIGTERM.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "RemoteSupport.h"
#include "fixture/FormFixture.h"
#include "fixture/PostgresCluster.h"
#include "fixture/TestPaths.h"
#include "runtime/PasswordScramble.h"

// Declaring environ lets posix_spawn hand the child this process's environment, including the
// variables the fixture's ScopedEnv members set.
extern char** environ;

using namespace znp;
using namespace znp::test;

namespace {

// The program running with Options; its standard output and error are read from a pipe.
class Program {
public:
    // Both standard output and standard error of the child go to one pipe's write end, so log
    // lines and the "listening" line arrive interleaved in one stream.
    explicit Program(std::vector<std::string> options) {
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<char*> argv{const_cast<char*>(KV_APPSERVER)};
        // Options are moved into options_ before their data() pointers are taken, so argv points
        // into strings that outlive the spawn; argv[0] is the program path itself.
        for (std::string& o : options_ = std::move(options)) argv.push_back(o.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, KV_APPSERVER, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its copy of the write end; otherwise the pipe never reaches end of
        // file and Line and Rest would block after the child exits.
        close(out[1]);
        output_ = fdopen(out[0], "r");
    }
    // A program not yet reaped by Wait is killed and reaped here; Wait sets pid_ to -1, so a
    // stopped program is not signalled again.
    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_) fclose(output_);
    }
    // Returns at most 1023 characters with the newline kept, so a longer line arrives in pieces;
    // an empty string means end of output, which Rest and the callers' loops rely on.
    std::string Line() {
        char line[1024];
        return fgets(line, sizeof line, output_) ? std::string(line) : std::string();
    }
    // Reads until end of file, which comes only when the child exits, so calling it on a running
    // server blocks until that server stops.
    std::string Rest() {
        std::string all;
        for (std::string line; !(line = Line()).empty();) all += line;
        return all;
    }
    int Stop(int signal) {
        kill(pid_, signal);
        return Wait();
    }
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        // Mirrors the shell convention: a normal exit gives its code, a child killed by SIGTERM
        // (15) gives 143.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    std::vector<std::string> options_;
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
};

class AppServerProgram : public ::testing::Test {
protected:
    // Members are built in declaration order, so folder_ exists before registry_ and install_ read
    // its path.
    AppServerProgram()
        : registry_("ZNP_REGISTRY", (folder_.Path() / "registry.ini").string()),
          install_("ZNP_INSTALL", folder_.Path().string()),
          automation_("ZNP_AUTOMATION", (SourceDir() / "data" / "automation.ini").string()),
          libraries_("ZNP_LIBRARY_PATH", (BuildDir() / "services" / "reportserver").string()) {
        // ServerPort=0 leaves the port open; the tests read the actual one from the "listening"
        // line instead of assuming it.
        folder_.Write("registry.ini", "[HKEY_LOCAL_MACHINE\\Software\\ZNP\\Trovane]\nClientPath=" + folder_.Path().string() +
                                          "\nServerPath=" + folder_.Path().string() + "\n");
        folder_.Write("TrovaneC.ini", std::string("[Server Information]\nComputerName=") + kServerAddress + "\nServerPort=0\n");
    }
    // The password is written scrambled, and the first test checks the plain secret never reaches
    // the log.
    void WriteServerSettings(const std::string& user, const std::string& secret) {
        folder_.Write("TrovaneS.ini", "[AppServer]\nUserName=" + user + "\nPassword=" + ScramblePassword(secret) + "\n");
    }

    TempDir folder_{"kvappserver"};
    ScopedEnv registry_, install_, automation_, libraries_;
};

TEST_F(AppServerProgram, ServesTheReportServerOnTheConfiguredAddressUntilStopped) {
    WriteServerSettings(kUser, kSecret);
    Program program({});
    const std::string prefix = std::string("listening ") + kServerAddress + ":";
    std::string line, before;
    // The log (standard error) may come first.
    while (!(line = program.Line()).empty() && line.compare(0, 10, "listening ") != 0) before += line;
    ASSERT_EQ(line.compare(0, prefix.size(), prefix), 0) << before << line;
    // stoi parses the digits after the prefix and stops at the trailing newline.
    const int port = std::stoi(line.substr(prefix.size()));

    Variant server = remote::ConnectRemote(kServerAddress, port, "ReportCounterS.dmReportCounter", 2, 10, GoodCredentials());
    EXPECT_EQ(OleGet(server, "JobCount"), Variant(0));
    EXPECT_EQ(OleCall(server, "Request", {Variant("no package")}), Variant("ERROR"));
    // The session keeps its object: the reason of the last failure is asked in a call of its own.
    EXPECT_FALSE(VarToStr(OleCall(server, "errordescript")).empty());
    // The refused connect is what puts "wrong credentials" into the log checked after stopping.
    EXPECT_THROW(remote::ConnectRemote(kServerAddress, port, "ReportCounterS.dmReportCounter", 2, 10, {kUser, "nope", ""}),
                 EOleError);

    // Exit code 0 means the server handled SIGTERM and stopped cleanly; being killed by it would
    // give 143.
    EXPECT_EQ(program.Stop(SIGTERM), 0);
    const std::string log = program.Rest();
    EXPECT_NE(log.find("wrong credentials"), std::string::npos) << log;
    EXPECT_EQ(log.find(kSecret), std::string::npos) << log;
}

TEST_F(AppServerProgram, RefusesToStartWithoutCredentials) {
    struct Case {
        const char* what;
        const char* settings;
    };
    for (const Case& c : {Case{"no server settings", nullptr}, Case{"no password", "[AppServer]\nUserName=kv\n"},
                          Case{"no user", "[AppServer]\nPassword=4142\n"}}) {
        // The file is removed first so the "no server settings" case starts without one and no
        // case inherits the previous case's file.
        std::filesystem::remove(folder_.Path() / "TrovaneS.ini");
        if (c.settings) folder_.Write("TrovaneS.ini", c.settings);
        Program program({});
        const std::string output = program.Rest();
        EXPECT_EQ(program.Wait(), 1) << c.what;
        EXPECT_NE(output.find("[AppServer]"), std::string::npos) << c.what << ": " << output;
    }
    WriteServerSettings(kUser, kSecret);
    // Valid settings are written first so only the unknown option can cause the refusal with exit
    // code 2.
    Program wrongOption({"--color"});
    EXPECT_NE(wrongOption.Rest().find("usage"), std::string::npos);
    EXPECT_EQ(wrongOption.Wait(), 2);
}

// Two application servers of one installation on one PostgreSQL database, as on two machines:
// each serves the same queue and the same schemes.
TEST_F(AppServerProgram, TwoServersOnOnePostgresDatabaseShareJobsAndSchemes) {
    PostgresDatabase postgres;
    KV_REQUIRE_POSTGRES(postgres);
    folder_.Write("TrovaneS.ini", "[AppServer]\nUserName=" + std::string(kUser) + "\nPassword=" + ScramblePassword(kSecret) +
                                      "\n" + postgres.SettingsSection());
    std::vector<std::unique_ptr<Program>> programs;
    std::vector<Variant> servers;
    for (int i = 0; i < 2; ++i) {
        programs.push_back(std::make_unique<Program>(std::vector<std::string>{}));
        const std::string prefix = std::string("listening ") + kServerAddress + ":";
        std::string line;
        // Log lines are skipped until the listening prefix; an empty line means output ended
        // because the server exited.
        while (!(line = programs.back()->Line()).empty() && line.compare(0, prefix.size(), prefix) != 0) {}
        ASSERT_FALSE(line.empty()) << "server " << i << " did not start";
        servers.push_back(remote::ConnectRemote(kServerAddress, std::stoi(line.substr(prefix.size())),
                                                "ReportCounterS.dmReportCounter", 2, 10, GoodCredentials()));
    }
    protocol::ConditionPackage request;
    request.Env.ProgramId = "KVTR42";
    request.Env.EnvCount = protocol::Environment::kReportCount;
    request.Env.ConditionCount = 1;
    request.Env.UserId = "U01";
    request.Texts = {{"单据日期", "sp02"}};
    request.Values = {protocol::RangeValue{"20260101", "20260131"}.ToVariant()};
    // Numbering is shared through the database: the first server hands out 00000001 and the second
    // continues with 00000002, and JobCount on the first counts both.
    EXPECT_EQ(OleCall(servers[0], "Request", {request.ToVariant()}), Variant("00000001"));
    EXPECT_EQ(OleCall(servers[1], "Request", {request.ToVariant()}), Variant("00000002"));
    EXPECT_EQ(OleGet(servers[0], "JobCount"), Variant(2));
    const Variant job = OleCall(servers[1], "GetJob", {Variant("00000001")});
    EXPECT_EQ(protocol::JobRecord::FromVariant(job).Number, "00000001");

    protocol::SchemeInsert insert;
    insert.Record = {"月报", "U01", "KVTR42", "keys", "values", "20261213"};
    // An empty answer means the scheme was inserted; the second server's non-empty answer shows it
    // saw the row the first one wrote.
    EXPECT_EQ(OleCall(servers[0], "InsertConTable", {insert.ToVariant()}), Variant(""));
    EXPECT_NE(OleCall(servers[1], "InsertConTable", {insert.ToVariant()}), Variant(""))  // it exists
        << "the second server did not see the first one's scheme";
    // LoadTable fills the table for this user and program before GetRecords reads it.
    OleCall(servers[1], "LoadTable", {protocol::SchemeOwner{"U01", "KVTR42"}.ToVariant()});
    const auto table = protocol::SchemeTable::FromVariant(OleCall(servers[1], "GetRecords", {Variant("pvdConSave")}));
    ASSERT_EQ(table.Rows.size(), 1u);
    EXPECT_EQ(table.Rows[0].Name, "月报");
    for (auto& program : programs) EXPECT_EQ(program->Stop(SIGTERM), 0);
}

}  // namespace
