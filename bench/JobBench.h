// What the job-queue benchmarks share: an installation folder whose jobs live in the SQLite file
// of the folder or in a fresh database of a PostgreSQL cluster the benchmark starts for itself
// (scripts/pg-cluster.sh, in a temporary folder below /tmp, removed at the end), the runner
// processes, and the arithmetic of the figures.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "InstallationDb.h"
#include "JobStore.h"
#include "RunnerWake.h"

namespace znp::bench {

namespace fs = std::filesystem;

// Set by SIGINT/SIGTERM: the benchmark stops waiting and still cleans up (runners, cluster).
inline volatile sig_atomic_t g_interrupted = 0;

inline void CatchInterrupts() {
    struct sigaction action{};
    action.sa_handler = [](int) { g_interrupted = 1; };
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

inline fs::path MakeTempFolder(const std::string& prefix) {
    const char* temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/" + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
    return pattern;
}

// Runs a command through the shell; its output, or a failure with the output.
inline std::string Shell(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pclose(pipe);
    while (!output.empty() && output.back() == '\n') output.pop_back();
    if (status != 0) throw std::runtime_error(command + " failed: " + output);
    return output;
}

// A PostgreSQL cluster of the benchmark's own: started in a new folder below /tmp (the
// "postgres" account must reach it when the benchmark runs as root), stopped and removed again.
// With KV_BENCH_PG_DIR set (bench/peers/run.sh) the benchmark uses the cluster in that folder
// instead, so the project and its peers share one server, and leaves it running.
class TemporaryCluster {
public:
    explicit TemporaryCluster(std::string script) : script_(std::move(script)) {
        const char* shared = std::getenv("KV_BENCH_PG_DIR");
        shared_ = shared && *shared;
        dir_ = shared_ ? fs::path(shared) : MakeTempFolder("kv_bench_pg");
        try {
            admin_ = Shell("'" + script_ + "' start '" + dir_.string() + "'");
        } catch (...) {
            Destroy();
            throw;
        }
        if (!storage::IsPostgresLocation(admin_)) {
            Destroy();
            throw std::runtime_error("scripts/pg-cluster.sh answered no location: " + admin_);
        }
    }
    ~TemporaryCluster() { Destroy(); }
    TemporaryCluster(const TemporaryCluster&) = delete;
    TemporaryCluster& operator=(const TemporaryCluster&) = delete;

    const fs::path& Folder() const { return dir_; }

    // A new empty database of the cluster.
    void CreateDatabase(const std::string& name) {
        storage::Database admin(admin_);
        admin.Exec("DROP DATABASE IF EXISTS " + name);
        admin.Exec("CREATE DATABASE " + name);
    }
    // The server settings' section choosing that database, as an installation writes it.
    std::string SettingsSection(const std::string& name) const {
        return "[DBE Setting]\nMainDBType=PostgreSQL\nMainServerName=" + (dir_ / "socket").string() +
               ":5432\nMainDBName=" + name + "\nMainUserName=kvtr42\n";
    }

private:
    std::string script_;
    fs::path dir_;
    std::string admin_;
    bool shared_ = false;

    void Destroy() {
        if (dir_.empty() || shared_) return;
        try {
            Shell("'" + script_ + "' destroy '" + dir_.string() + "'");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the cluster in %s was not removed: %s\n", dir_.c_str(), e.what());
        }
        dir_.clear();
    }
};

// A temporary installation folder (ZNP_INSTALL, with its "registry.ini" as ZNP_REGISTRY) whose
// store is its SQLite file or, with a cluster, a fresh database of it that the folder's
// "TrovaneS.ini" chooses, so every program started from here finds the same store. Removed at
// the end.
class Installation {
public:
    Installation(const std::string& prefix, TemporaryCluster* cluster) : dir_(MakeTempFolder(prefix)) {
        setenv("ZNP_INSTALL", dir_.c_str(), 1);
        // The registry names the folder, so the runners' logs are written here too.
        std::ofstream(dir_ / "registry.ini") << "[HKEY_LOCAL_MACHINE\\Software\\ZNP\\Trovane]\nServerPath="
                                             << dir_.string() << "\nProfileType=0\n";
        setenv("ZNP_REGISTRY", (dir_ / "registry.ini").c_str(), 1);
        if (cluster) {
            const std::string name = "kvbench_" + std::to_string(getpid());
            cluster->CreateDatabase(name);
            std::ofstream(dir_ / "TrovaneS.ini") << cluster->SettingsSection(name);
        }
        const storage::DatabaseLocation where = storage::InstalledDatabase();
        if (storage::IsPostgresLocation(where.Location) != (cluster != nullptr))
            throw std::runtime_error("the installation does not choose the intended store: " + where.Location);
        store_ = std::make_unique<report::JobStore>(where.Location, where.Channel);
    }
    ~Installation() {
        store_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    const fs::path& Folder() const { return dir_; }
    report::JobStore& Store() { return *store_; }
    bool OnPostgres() const { return storage::IsPostgresLocation(store_->Path()); }

    int RunnersAsleep() { return report::RunnersWaiting(*store_); }
    // Waits up to Seconds until Count runners sleep; false when they do not.
    bool AwaitRunners(int count, double seconds) {
        for (double waited = 0; waited < seconds && !g_interrupted; waited += 0.01) {
            if (RunnersAsleep() >= count) return true;
            usleep(10000);
        }
        return false;
    }

private:
    fs::path dir_;
    std::unique_ptr<report::JobStore> store_;
};

// What a runner's log ("<installation>/Log/Alert_ReportRunner_<day>.log") says of a job's last
// run: when its claim was committed ("job N started") and when its end was ("job N done" or
// "failed"), in seconds since 1970, -1 where the log has no line. The stamps are local time to
// the millisecond.
struct LoggedRun {
    double Started = -1;
    double Recorded = -1;
};

inline double StampOf(const std::string& line) {
    std::tm t{};
    int ms = 0;
    if (std::sscanf(line.c_str(), "[%d/%d/%d %d:%d:%d:%d]", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                    &t.tm_sec, &ms) != 7)
        return -1;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    t.tm_isdst = -1;
    return static_cast<double>(std::mktime(&t)) + ms / 1000.0;
}

inline std::map<std::string, LoggedRun> ReadRunnerLogs(const fs::path& installation) {
    std::map<std::string, LoggedRun> runs;
    std::error_code ec;
    for (fs::directory_iterator it(installation / "Log", ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().filename().string().rfind("Alert_ReportRunner_", 0) != 0) continue;
        std::ifstream in(it->path());
        for (std::string line; std::getline(in, line);) {
            const auto job = line.find("] job ");
            if (job == std::string::npos || line.size() < job + 16) continue;
            const std::string number = line.substr(job + 6, 8);
            const std::string rest = line.substr(job + 15);
            if (rest.rfind("started", 0) == 0) runs[number].Started = StampOf(line);
            else if (rest.rfind("done", 0) == 0 || rest.rfind("failed", 0) == 0) runs[number].Recorded = StampOf(line);
        }
    }
    return runs;
}

inline pid_t Spawn(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    return pid;
}

// Stops a serving runner (it finishes its running job first); its exit code, -1 for a signal.
inline int Stop(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// User and system CPU seconds a process has used.
inline double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::vector<std::string> fields;
    std::string field;
    for (std::size_t i = close + 2; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ' ') {
            fields.push_back(field);
            field.clear();
        } else {
            field += text[i];
        }
    }
    // utime and stime are fields 14 and 15 of the line (11 and 12 after the name).
    return (std::stod(fields.at(11)) + std::stod(fields.at(12))) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CPU seconds of a PostgreSQL cluster's server so far: the postmaster, its live backends and
// workers, and the backends that have ended (the postmaster has waited for them). Needs the
// cluster's folder (the one scripts/pg-cluster.sh was given); 0 when it cannot be read.
inline double ClusterCpuSeconds(const fs::path& folder) {
    std::ifstream pidFile(folder / "data" / "postmaster.pid");
    long postmaster = 0;
    if (!(pidFile >> postmaster) || postmaster <= 0) return 0;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    double total = 0;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(it->path() / "stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(text.substr(close + 2));
        std::vector<std::string> f{std::istream_iterator<std::string>(rest), std::istream_iterator<std::string>()};
        if (f.size() < 15) continue;
        const long pid = std::atol(name.c_str()), parent = std::atol(f[1].c_str());
        // After the name: state, ppid, ..., utime (11), stime (12), cutime (13), cstime (14).
        if (pid == postmaster)
            total += (std::stod(f[11]) + std::stod(f[12]) + std::stod(f[13]) + std::stod(f[14])) / tick;
        else if (parent == postmaster)
            total += (std::stod(f[11]) + std::stod(f[12])) / tick;
    }
    return total;
}

inline double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
}

inline std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace znp::bench
