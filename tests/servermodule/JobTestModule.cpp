// The server module of the program "TESTJ" as the job-runner tests load it: condition 1 says what
// the run does ("ok", "noop", "raise", "crash", "pause:MS" waits MS milliseconds first, "sleep-once:MARKER"
// sleeps 30 s unless MARKER exists, creating it first with the module's process id, "fork:MS"
// starts a child that sleeps MS milliseconds holding everything the module holds and writes the
// child's process id to "<ZNP_INSTALL>/child.pid"). A run that gets through writes every condition value, one line each, to
// "<ZNP_INSTALL>/Reports/TESTJ-<report number>.txt", appends "<job> <report number>" to
// "<ZNP_INSTALL>/runs.log" and names the report in its status text. "noop" only appends that line
// to runs.log (kept open): the job of the throughput benchmarks, which the queues it is compared with run as a
// function that does nothing.
//
// Every run appends "<job> <report number>" to "<ZNP_INSTALL>/starts.log" first, and holds a lock
// on "<ZNP_INSTALL>/Reports/<job>.lock" while it runs: a run that finds it held (the same job
// running twice at once) appends the job to "<ZNP_INSTALL>/overlaps.log"; the lock goes when the
// run ends, however it ends. Every load of the module appends its process id to
// "<ZNP_INSTALL>/loads.log".
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "Kvtr42C/SvrController.h"

namespace {

std::string Text(const znp::Variant& value) {
    if (!value.IsArray()) return znp::VarToStr(value);
    std::string text;
    for (int i = value.LowBound(); i <= value.HighBound(); ++i) text += (i > value.LowBound() ? "|" : "") + Text(value[i]);
    return text;
}

void Append(const std::string& path, const std::string& line) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd >= 0) {
        (void)!write(fd, line.data(), line.size());
        close(fd);
    }
}

// The benchmarks' runs.log, open for the module process's life: a no-op run is only this write.
void AppendKept(const std::string& path, const std::string& line) {
    static std::string openPath;
    static int fd = -1;
    if (path != openPath) {
        if (fd >= 0) close(fd);
        fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        openPath = path;
    }
    if (fd >= 0) (void)!write(fd, line.data(), line.size());
}

// Counts the loads of the module: a module process that stays loads it once.
__attribute__((constructor)) void CountLoad() {
    const char* install = getenv("ZNP_INSTALL");
    Append(std::string(install ? install : "/tmp") + "/loads.log", std::to_string(getpid()) + "\n");
}

// Held while a run goes on: a module process runs job after job.
struct HeldLock {
    int Fd;
    ~HeldLock() {
        if (Fd >= 0) close(Fd);
    }
};

class TestController : public znp::TSvrController {
public:
    void Run(const znp::Variant& params) override {
        const znp::Variant& values = params[5];
        const std::string mode = znp::VarToStr(values[values.LowBound()]);
        const std::string install = getenv("ZNP_INSTALL") ? getenv("ZNP_INSTALL") : "/tmp";
        const std::string job = znp::VarToStr(params[0]);
        const std::string report = znp::VarToStr(params[8]);
        if (mode == "noop") {
            AppendKept(install + "/runs.log", job + " " + report + "\n");
            return;
        }
        Append(install + "/starts.log", job + " " + report + "\n");
        std::filesystem::create_directories(install + "/Reports");
        // Locked until the run ends (a crash: until the process ends).
        const HeldLock lock{open((install + "/Reports/" + job + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)};
        if (lock.Fd >= 0 && flock(lock.Fd, LOCK_EX | LOCK_NB) != 0) Append(install + "/overlaps.log", job + "\n");
        if (mode == "raise") {
            status_ = u"module status before failing";
            throw znp::Exception("TESTJ: no rows for these conditions");
        }
        if (mode == "crash") {
            // A crash as a module without a handler of its own meets it, also under a sanitizer
            // that would otherwise catch the signal and exit with a report.
            std::signal(SIGSEGV, SIG_DFL);
            std::raise(SIGSEGV);
        }
        if (mode.rfind("pause:", 0) == 0) usleep(static_cast<useconds_t>(std::stoi(mode.substr(6)) * 1000));
        if (mode.rfind("sleep-once:", 0) == 0) {
            const std::string marker = mode.substr(11);
            if (!std::filesystem::exists(marker)) {
                // Whole or not at all: a test that sees the marker reads the process id at once.
                std::ofstream(marker + ".part") << getpid() << "\n";
                std::filesystem::rename(marker + ".part", marker);
                sleep(30);
            }
        }
        if (mode.rfind("fork:", 0) == 0) {
            const pid_t child = fork();
            if (child == 0) {
                usleep(static_cast<useconds_t>(std::stoi(mode.substr(5)) * 1000));
                _exit(0);
            }
            std::ofstream(install + "/child.pid") << child << "\n";
        }
        const std::string path = install + "/Reports/TESTJ-" + report + ".txt";
        std::ofstream out(path);
        for (int i = values.LowBound(); i <= values.HighBound(); ++i) out << Text(values[i]) << "\n";
        out.close();
        status_ = znp::Variant(std::string("报表已产生: ") + path).AsWide();
        // The last act of the run: the fault runs count a run that got this far as done.
        Append(install + "/runs.log", job + " " + report + "\n");
    }
    std::u16string MessageText() override { return status_; }
    void Free() override { delete this; }

private:
    ~TestController() override = default;
    std::u16string status_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) znp::TSvrController* GetSvrController() { return new TestController; }
