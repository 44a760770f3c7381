// The installation, requests and programs of the job runner's tests (JobRunnerTest.cpp,
// RunnerFaultsTest.cpp).
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "InstallationDb.h"
#include "JobRunner.h"
#include "JobSchedule.h"
#include "RunnerWake.h"
#include "ServerDatabase.h"
#include "Kvtr42C/Protocol.h"
#include "platform/Calendar.h"
#include "fixture/PostgresCluster.h"
#include "fixture/TestPaths.h"
#include "platform/VariantStream.h"

using namespace znp;
using namespace znp::report;
namespace fs = std::filesystem;

namespace {

inline const std::string kRangeEntry = "0\x03sp02\x03Y\x03-1\x03" "1\x03" "1\x03" "0\x03Y\x03-1\x03" "1\x03" "2\x03" "0\x03" "D\x03" "2";

// A request of the test program TESTJ: condition 1 tells the module what to do, condition 2 is a
// date range.
inline protocol::ConditionPackage Request(const std::string& mode, const std::string& program = "TESTJ") {
    // Builds the TESTJ request as the tests send it: two conditions, so ConditionCount, Texts and
    // Values each hold two entries in the same order. The mode string goes to the module as
    // condition 1, and the tests use it to pick the module's behaviour: "ok", "raise", "crash",
    // "pause:N" or "sleep-once:path". Condition 2 carries December 2023 as a date range, which the
    // module writes back into its report.
    protocol::ConditionPackage p;
    p.Env.ProgramId = program;
    p.Env.EnvCount = protocol::Environment::kReportCount;
    p.Env.ConditionCount = 2;
    p.Env.UserId = "U01";
    p.Env.CompanyId = "C01";
    p.Env.ProgramKind = "R";
    p.Env.FormatCode = "01";
    p.Texts = {{"模式", "edMode"}, {"单据日期", "sp02"}};
    p.Values = {Variant(mode), protocol::RangeValue{"20231201", "20231231"}.ToVariant()};
    return p;
}

// Makes the request periodic: kind "r", generation mode 2, and a schedule at 07:05 on day 15 of
// every month, with a range from 20240110 that has no end. The tests queue it due at 2024-01-15
// 07:05, and each run moves the next due date by one month. kRangeEntry is attached as its only
// dynamic field.
inline protocol::ConditionPackage MonthlyOn15th(const std::string& mode) {
    protocol::ConditionPackage p = Request(mode);
    p.Env.ProgramKind = "r";
    p.Env.GenerationMode = 2;
    protocol::Schedule s;
    s.RunTime = "07:05";
    s.Cycle.Kind = protocol::CycleMode::kMonths;
    s.Cycle.MonthKind = 0;
    s.Cycle.Every = "1";
    s.Cycle.Day = "15";
    s.Range = {"20240110", protocol::CycleRange::kNoEnd, "", ""};
    p.Periodic = s;
    p.DynamicFields = protocol::DynamicFieldList{{kRangeEntry}};
    return p;
}

// A missing file reads as an empty string, so the tests can compare against "" without first
// checking that the file exists.
inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Forks and execs args in the child. execv does not search PATH, so args[0] must be a full path.
// If exec fails, the child exits with 127, which Wait then returns. With ownGroup the child leads
// a process group of its own. The parent gets the pid, or -1 when fork fails.
inline pid_t Spawn(const std::vector<std::string>& args, bool ownGroup = false) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (ownGroup) setpgid(0, 0);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Returns the exit code, or -1 when the process ended by a signal (for example SIGKILL) rather
// than by exiting.
inline int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whether the process has ended (a zombie nobody reaped yet counts as ended) within Seconds.
inline bool GoneWithin(pid_t pid, double seconds) {
    // Polls every 20 ms. A missing /proc entry means the process was reaped. Otherwise the state
    // is the field two characters after the last ')'; rfind is used because the command name in
    // parentheses may itself hold ')'. Example: "4321 (reportd) Z ..." has 'Z' at close+2, so it
    // counts as ended.
    for (double waited = 0;; waited += 0.02) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) return true;
        const std::size_t close = line.rfind(')');
        if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return true;
        if (waited >= seconds) return false;
        usleep(20000);
    }
}

// An empty value is taken to mean the variable was unset before the test, because SetUp only fills
// the values that were present. A variable that was set to an empty string therefore comes back
// unset.
inline void RestoreEnv(const char* name, const std::string& value) {
    if (value.empty()) unsetenv(name);
    else setenv(name, value.c_str(), 1);
}

// An installation whose jobs are kept in the SQLite file of its folder, or (its server settings
// say so) in a PostgreSQL database of its own; runners started by the tests find the same store.
class JobRunnerTest : public ::testing::Test {
protected:
    // SQLite unless a parameterised subclass passes PostgreSQL.
    explicit JobRunnerTest(storage::Engine engine = storage::Engine::SQLite) : engine_(engine) {}

    // The old values are saved before anything is overwritten. TZ=UTC0 makes local time equal to
    // UTC, so the dates the tests compute with EpochOfLocal do not depend on the machine.
    // ZNP_INSTALL and ZNP_REGISTRY are set before the store is opened, because InstalledDatabase
    // reads them; runners spawned later inherit the same variables and so find the same store. The
    // assertion catches a PostgreSQL run that fell back to the folder's file. The Clock lambda
    // reads now_, so the tests move time by assigning to now_.
    void SetUp() override {
        for (auto& [name, value] : oldEnv_)
            if (const char* old = getenv(name)) value = old;
        setenv("TZ", "UTC0", 1);
        tzset();
        // Short: the runner's wake-up socket lives below it, and socket paths are short.
        dir_ = test::MakeTempFolder("kvjobs");
        setenv("ZNP_INSTALL", dir_.c_str(), 1);
        unsetenv("ZNP_REGISTRY");
        if (engine_ == storage::Engine::PostgreSQL) {
            postgres_ = std::make_unique<test::PostgresDatabase>();
            KV_REQUIRE_POSTGRES(*postgres_);
            setenv("ZNP_REGISTRY", postgres_->ChooseIn(dir_.string()).c_str(), 1);
        }
        const storage::DatabaseLocation where = storage::InstalledDatabase();
        ASSERT_EQ(storage::IsPostgresLocation(where.Location), engine_ == storage::Engine::PostgreSQL) << where.Location;
        store_ = std::make_unique<JobStore>(where.Location, where.Channel);
        options_.ModuleFolders = {KV_TEST_JOB_MODULES};
        options_.Clock = [this] { return now_; };
    }
    // The store is closed first, then the environment is restored and the folder removed. The
    // PostgreSQL database is dropped last, once nothing holds it open.
    void TearDown() override {
        store_.reset();
        for (const auto& [name, value] : oldEnv_) RestoreEnv(name, value);
        unsetenv("TZ");
        tzset();
        fs::remove_all(dir_);
        postgres_.reset();
    }

    int RunnersAsleep() { return RunnersWaiting(*store_); }
    bool RunnerAsleep() { return RunnersAsleep() > 0; }
    // Polls the stored status every 20 ms in real time, not in now_. It is used where a spawned
    // runner does the work.
    bool DoneWithin(const std::string& number, double seconds) {
        for (double waited = 0; waited < seconds; waited += 0.02) {
            if (Job(number).Status == status::kDone) return true;
            usleep(20000);
        }
        return false;
    }

    // Stores the request both serialised and as itself, with now_ as the time it was added.
    // Returns the new job number.
    std::string Add(const protocol::ConditionPackage& request, double dueAt) {
        return store_->Add(request.ToVariant(), request, "Q", "", dueAt, now_);
    }
    // The number must exist: Get's result is dereferenced unchecked.
    JobInfo Job(const std::string& number) { return *store_->Get(number); }
    std::vector<std::string> Statuses(const std::string& number) {
        std::vector<std::string> s;
        for (const JobEvent& e : store_->History(number)) s.push_back(e.Status);
        return s;
    }
    // The argv for a spawned runner: the runner binary's path first (as execv needs), then the
    // test's own options, then the test module folder.
    std::vector<std::string> Runner(const std::vector<std::string>& extra) {
        std::vector<std::string> args = {KV_REPORTD};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), {"--modules", KV_TEST_JOB_MODULES});
        return args;
    }

    storage::Engine engine_;
    std::unique_ptr<test::PostgresDatabase> postgres_;
    // Only these variables are saved and restored by SetUp and TearDown.
    std::map<const char*, std::string> oldEnv_{{"ZNP_INSTALL", ""}, {"ZNP_REGISTRY", ""}};
    fs::path dir_;
    std::unique_ptr<JobStore> store_;
    RunnerOptions options_;
    // The starting fake time that options_.Clock returns; tests add to it to make jobs due.
    double now_ = 1700000000;
};

// Names the parameterised instances by store, so a failure shows which engine it happened on.
inline std::string EngineName(const ::testing::TestParamInfo<storage::Engine>& info) {
    return info.param == storage::Engine::PostgreSQL ? "PostgreSQL" : "SQLite";
}

}  // namespace
