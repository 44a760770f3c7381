#include "JobRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "CompletionMail.h"
#include "JobSchedule.h"
#include "Kvtr42C/SvrController.h"
#include "ServerDatabase.h"
#include "platform/DynamicLibrary.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "platform/VariantStream.h"
#include "runtime/DateRule.h"
#include "runtime/LibStrs.h"
#include "runtime/Logs.h"
#include "runtime/TrovaneINI.h"

namespace znp::report {

namespace {

constexpr const char* kLogName = "ReportRunner";

void WriteRunnerLog(const std::vector<std::string>& lines) {
    static TAlertLogWriter log(kLogName);
    log.Write(lines);
}

// What a module process answers for a job: [ok, status text, failure, whether processes the
// module started are still running].
struct ModuleResult {
    bool Finished = false;  // the module process answered
    bool Ok = false;
    std::string Status;
    std::string Failure;
    bool LeftBehind = false;
    bool LeaseLost = false;
    std::string Run;  // the name of the run's result file, as the module process was given it
};

std::string TextOfException(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "the server module raised an exception of an unknown kind";
    }
}

using SteadyClock = std::chrono::steady_clock;

SteadyClock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
}

// The signal a module process gets when its runner dies (the parent-death signal): its handler
// kills the module's whole process group, the children it started included.
const int kRunnerGoneSignal = SIGRTMIN + 4;

void KillOwnGroup(int) { kill(0, SIGKILL); }

// The answer of a module process: its length (four bytes, big-endian), then the stored variant
// [ok, status text, failure]. Answers are small; anything claiming more is no answer.
constexpr std::size_t kMaxAnswer = 64u << 20;

std::string FrameAnswer(const std::string& message) {
    const auto n = static_cast<std::uint32_t>(message.size());
    std::string framed{static_cast<char>(n >> 24), static_cast<char>(n >> 16), static_cast<char>(n >> 8),
                       static_cast<char>(n)};
    return framed + message;
}

std::size_t FrameLength(const std::string& bytes) {
    return (static_cast<std::size_t>(static_cast<unsigned char>(bytes[0])) << 24) |
           (static_cast<std::size_t>(static_cast<unsigned char>(bytes[1])) << 16) |
           (static_cast<std::size_t>(static_cast<unsigned char>(bytes[2])) << 8) |
           static_cast<std::size_t>(static_cast<unsigned char>(bytes[3]));
}

// The message of a complete framed answer at the start of Bytes; none while it is incomplete.
std::optional<std::string> UnframeAnswer(const std::string& bytes) {
    if (bytes.size() < 4) return std::nullopt;
    const std::uint32_t n = (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[0])) << 24) |
                            (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[1])) << 16) |
                            (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[2])) << 8) |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[3]));
    if (n > kMaxAnswer || bytes.size() < 4 + static_cast<std::size_t>(n)) return std::nullopt;
    return bytes.substr(4, n);
}

// All of Bytes, at the file's offset At when it is given (over what is there), else where the
// descriptor stands.
bool WriteAll(int fd, const std::string& bytes, off_t at = -1) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = at < 0 ? write(fd, bytes.data() + done, bytes.size() - done)
                                 : pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Where a module process leaves its answer for the run of Job (run number Run, claim Generation).
std::string ResultFile(const std::string& folder, const std::string& job, int run, std::int64_t generation) {
    return folder + "/" + job + "-" + std::to_string(run) + "-" + std::to_string(generation) + ".result";
}

// A slot's spare answer file: ".spare-<runner's process id>-<runner in that process>-<slot>". The
// leading dot keeps it out of the result files' names, which a runner taking over looks for.
std::string SpareFileName(const std::string& folder, pid_t runner, long instance, int slot) {
    return folder + "/.spare-" + std::to_string(runner) + "-" + std::to_string(instance) + "-" + std::to_string(slot);
}

// A slot's spare file holds the answer of the slot's last run: "KVA1", an FNV-1a checksum of the
// framed answer (eight bytes, big-endian), then the framed answer, whose message names the run
// (its result file's name). It is written over in place with one write per job, no file made,
// renamed or removed: a longer earlier answer's tail lies beyond the frame, and a write cut short
// (the process killed in the middle of it, the machine stopped) fails the checksum.
constexpr char kSpareMagic[4] = {'K', 'V', 'A', '1'};

std::string SpareRecord(const std::string& frame) {
    std::string record(kSpareMagic, sizeof kSpareMagic);
    const std::uint64_t sum = Fnv1a64(frame);
    for (int shift = 56; shift >= 0; shift -= 8) record += static_cast<char>((sum >> shift) & 0xff);
    return record + frame;
}

// The message of the answer a file holds: a spare's record whose checksum holds, or (a result file
// an earlier version of the runner named) a bare frame; none for anything else.
std::optional<std::string> AnswerIn(const std::string& bytes) {
    if (bytes.size() < 12 || bytes.compare(0, 4, kSpareMagic, 4) != 0) return UnframeAnswer(bytes);
    auto message = UnframeAnswer(bytes.substr(12));
    if (!message) return std::nullopt;
    std::uint64_t sum = 0;
    for (int i = 4; i < 12; ++i) sum = (sum << 8) | static_cast<unsigned char>(bytes[i]);
    if (Fnv1a64(std::string_view(bytes).substr(12, 4 + message->size())) != sum) return std::nullopt;
    return message;
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    if (in) bytes << in.rdbuf();
    return bytes.str();
}

// The process id in a spare's name (".spare-<pid>-..."); 0 for another name.
long SpareOwner(const std::string& name) {
    if (name.rfind(".spare-", 0) != 0) return 0;
    return std::strtol(name.c_str() + 7, nullptr, 10);
}

bool ProcessGone(long pid) { return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// The spares of runners that are gone (killed before they could remove theirs), which would
// otherwise gather in the folder: one without an answer goes at once; one with an answer stays a
// day, for the runner that takes its job over (it may be the answer of a run not yet recorded).
void RemoveOrphanedSpares(const std::string& folder) {
    if (folder.empty()) return;
    std::error_code error;
    const auto dayAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!ProcessGone(SpareOwner(name))) continue;
        std::error_code timeError;
        const auto written = std::filesystem::last_write_time(it->path(), timeError);
        if (!timeError && written > dayAgo && AnswerIn(ReadWhole(it->path().string()))) continue;
        unlink(it->path().c_str());
    }
}

// Reads one framed message from Fd, waiting for it; none at the end of the stream or for a frame
// that claims more than any message holds.
std::optional<std::string> ReadFrame(int fd) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        if (auto message = UnframeAnswer(bytes)) return message;
        if (bytes.size() >= 4 && FrameLength(bytes) > kMaxAnswer) return std::nullopt;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

// The module process of a slot: runs the jobs the runner sends through Socket, one after another,
// and answers each; never returns. A module is loaded once and stays loaded for the process's
// life. Answering: set (in memory the runner shares; the runner clears it before each job) once a
// module's run is over and only its answer is still to be written, which the runner then lets
// finish within the lease.
[[noreturn]] void ServeJobs(int socket, int* answering) {
    sigset_t runnerGone;
    sigemptyset(&runnerGone);
    sigaddset(&runnerGone, kRunnerGoneSignal);
    signal(SIGPIPE, SIG_IGN);  // a runner that is gone reads nothing: the result file keeps the answer
    // Processes a module started and left behind come back to this process when their parent
    // ends, so one look tells whether any are left.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // A module stays loaded, and its export is looked up once.
    struct LoadedModule {
        DynamicLibrary Library;
        GetSvrControllerFn Get = nullptr;
    };
    std::map<std::string, LoadedModule> modules;
    // The slot's spare stays open from job to job: its name is the slot's for this process's life,
    // and the runner copies an answer out of it rather than moving it.
    std::string spareOpen;
    int spareFd = -1;
    for (;;) {
        sigprocmask(SIG_UNBLOCK, &runnerGone, nullptr);
        bool blocked = false;
        const auto request = ReadFrame(socket);
        if (!request) _exit(0);  // the runner let this process go, or is gone
        std::string modulePath, resultFile, spareFile;
        Variant params;
        try {
            Variant job = ReadVariant(*request);
            modulePath = job[0].AsString();
            params = std::move(job[1]);
            resultFile = job[2].AsString();
            spareFile = job[3].AsString();
        } catch (...) {
            _exit(6);
        }
        bool ok = false;
        std::string statusText, failure;
        try {
            auto found = modules.find(modulePath);
            if (found == modules.end()) {
                DynamicLibrary library(modulePath);
                if (library.Loaded()) {
                    const auto get = library.Function<GetSvrControllerFn>(kGetSvrControllerExport);
                    found = modules.emplace(modulePath, LoadedModule{std::move(library), get}).first;
                } else {
                    failure = "the server module " + modulePath + " cannot be loaded: " + LastLibraryError();
                }
            }
            if (found != modules.end()) {
                const GetSvrControllerFn get = found->second.Get;
                if (!get) {
                    failure = "the server module " + modulePath + " has no export " + kGetSvrControllerExport;
                } else if (TSvrController* controller = get(); !controller) {
                    failure = "the server module " + modulePath + " gave no controller";
                } else {
                    try {
                        controller->Run(params);
                        ok = true;
                    } catch (...) {
                        failure = TextOfException(std::current_exception());
                    }
                    // The run is over: its answer is kept and given even when the runner dies now.
                    sigprocmask(SIG_BLOCK, &runnerGone, nullptr);
                    __atomic_store_n(answering, 1, __ATOMIC_SEQ_CST);
                    blocked = true;
                    try {
                        statusText = WideToBytes(controller->MessageText(), protocol::kDbCodePage);
                    } catch (...) {
                        if (failure.empty()) failure = TextOfException(std::current_exception());
                        ok = false;
                    }
                    try {
                        controller->Free();
                    } catch (...) {
                    }
                }
            }
        } catch (...) {
            failure = TextOfException(std::current_exception());
            ok = false;
        }
        if (!blocked) {
            sigprocmask(SIG_BLOCK, &runnerGone, nullptr);
            __atomic_store_n(answering, 1, __ATOMIC_SEQ_CST);
        }
        // Processes of the module that ended are collected; any still running end with this
        // process (the runner ends its group after reading the answer).
        pid_t collected;
        while ((collected = waitpid(-1, nullptr, WNOHANG)) > 0) {
        }
        // No child at all (the common case) needs no second look.
        siginfo_t info{};
        const bool leftBehind = !(collected < 0 && errno == ECHILD) && waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
        std::string answer;
        try {
            const std::string runName = std::filesystem::path(resultFile).filename().string();
            answer = FrameAnswer(WriteVariant(Variant::ArrayOf(
                {Variant(ok), Variant(statusText), Variant(failure), Variant(leftBehind), Variant(runName)})));
        } catch (...) {
            _exit(3);
        }
        // Kept in the slot's spare before it is sent: a runner taking the job over after this
        // runner died finds it there (see SpareRecord).
        if (!resultFile.empty() && !spareFile.empty()) {
            if (spareFile != spareOpen) {
                if (spareFd >= 0) close(spareFd);
                spareFd = open(spareFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
                spareOpen = spareFd >= 0 ? spareFile : std::string();
            }
            if (spareFd >= 0) WriteAll(spareFd, SpareRecord(answer), 0);
        }
        if (!WriteAll(socket, answer)) _exit(4);
        if (leftBehind) {
            sigprocmask(SIG_UNBLOCK, &runnerGone, nullptr);
            for (;;) pause();  // the runner ends this process with what the module left
        }
    }
}

int OpenProcessFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// The runner's side of a slot's module process.
struct WorkerProcess {
    pid_t Pid = -1;
    int Socket = -1;     // the runner's end, not blocking
    int ProcessFd = -1;  // readable when the process has ended (-1 where the kernel has none)
    int* Answering = nullptr;
};

// Starts a module process; "" or the reason it cannot be started. Others: the runner's ends of the
// other slots, which the new process closes.
std::string StartWorker(WorkerProcess& worker, const std::vector<int>& others) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return std::string("no socket for the module process: ") + strerror(errno);
    // One flag the module process sets and the runner reads (MAP_SHARED survives the fork).
    void* shared = mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        close(fds[0]);
        close(fds[1]);
        return std::string("no shared memory for the module process: ") + strerror(errno);
    }
    int* answering = static_cast<int*>(shared);
    *answering = 0;
    const pid_t runner = getpid();
    const pid_t child = fork();
    if (child < 0) {
        munmap(shared, sizeof(int));
        close(fds[0]);
        close(fds[1]);
        return std::string("the module process cannot be started: ") + strerror(errno);
    }
    if (child == 0) {
        close(fds[0]);
        for (int fd : others) close(fd);
        setpgid(0, 0);
        struct sigaction gone{};
        gone.sa_handler = KillOwnGroup;
        sigaction(kRunnerGoneSignal, &gone, nullptr);
        sigset_t all;
        sigemptyset(&all);
        sigprocmask(SIG_SETMASK, &all, nullptr);
        prctl(PR_SET_PDEATHSIG, kRunnerGoneSignal);
        if (getppid() != runner) _exit(5);  // the runner died before the signal was set
        ServeJobs(fds[1], answering);
    }
    setpgid(child, child);  // also here: the group exists before the runner may have to kill it
    close(fds[1]);
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    worker.Pid = child;
    worker.Socket = fds[0];
    worker.ProcessFd = OpenProcessFd(child);
    worker.Answering = answering;
    return std::string();
}

bool WorkerEnded(const WorkerProcess& worker) {
    siginfo_t info{};
    return waitid(P_PID, static_cast<id_t>(worker.Pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == worker.Pid;
}

// Ends a module process and whatever it started (its group), collects it and answers its wait
// status.
int StopWorker(WorkerProcess& worker) {
    int wstatus = 0;
    if (worker.Pid > 0) {
        kill(-worker.Pid, SIGKILL);
        while (waitpid(worker.Pid, &wstatus, 0) < 0 && errno == EINTR) {
        }
    }
    if (worker.Socket >= 0) close(worker.Socket);
    if (worker.ProcessFd >= 0) close(worker.ProcessFd);
    if (worker.Answering) munmap(worker.Answering, sizeof(int));
    worker = WorkerProcess{};
    return wstatus;
}

// Sends a job to a module process; false when it cannot take it (it has ended).
bool SendJob(const WorkerProcess& worker, const std::string& frame) {
    for (std::size_t done = 0; done < frame.size();) {
        const ssize_t n = send(worker.Socket, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (WorkerEnded(worker)) return false;
            pollfd p{worker.Socket, POLLOUT, 0};
            poll(&p, 1, 100);
            continue;
        }
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Kills a slot's module process group when its claim would lapse: at the end of the lease of the
// last heartbeat that got through, less a fifth of the lease. A heartbeat may block (a database
// locked by another program waits for its lock), so the clock of each claim runs beside it. A
// module process that is only writing its answer gets until a twentieth of the lease is left:
// killing it then would lose a run that happened. One thread watches every slot.
class SlotWatchdogImpl {
public:
    explicit SlotWatchdogImpl(double lease) : grace_(Seconds(lease * 0.15)) {}
    ~SlotWatchdogImpl() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    SlotWatchdogImpl(const SlotWatchdogImpl&) = delete;
    SlotWatchdogImpl& operator=(const SlotWatchdogImpl&) = delete;

    // The watching thread is woken only for a deadline earlier than the one it sleeps until: a
    // runner of short jobs arms a slot for every job, and waking the thread each time (a futex
    // wake and a switch to it and back) cost a fifth of the runner's time.
    void Arm(int slot, pid_t group, SteadyClock::time_point deadline, const int* answering) {
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            watches_[slot] = {group, deadline, answering, false, false};
            if (!thread_.joinable()) thread_ = std::thread([this] { Watch(); });
            wake = deadline < sleepsUntil_;
        }
        if (wake) wake_.notify_all();
    }
    void Renewed(int slot, SteadyClock::time_point deadline) {
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            const auto found = watches_.find(slot);
            if (found == watches_.end()) return;
            found->second.Deadline = deadline;
            found->second.Graced = false;
            wake = deadline < sleepsUntil_;
        }
        if (wake) wake_.notify_all();
    }
    bool Fired(int slot) {
        std::lock_guard lock(mutex_);
        const auto found = watches_.find(slot);
        return found != watches_.end() && found->second.Fired;
    }
    // No more killing for the slot (before its process is collected, so a group id used again is
    // never hit); answers whether it fired.
    bool Disarm(int slot) {
        std::lock_guard lock(mutex_);
        const auto found = watches_.find(slot);
        if (found == watches_.end()) return false;
        const bool fired = found->second.Fired;
        watches_.erase(found);
        return fired;
    }

private:
    struct Entry {
        pid_t Group;
        SteadyClock::time_point Deadline;
        const int* Answering;
        bool Graced, Fired;
    };
    void Watch() {
        std::unique_lock lock(mutex_);
        while (!done_) {
            const auto now = SteadyClock::now();
            auto next = SteadyClock::time_point::max();
            for (auto& [slot, w] : watches_) {
                if (w.Fired) continue;
                if (now >= w.Deadline) {
                    if (!w.Graced && __atomic_load_n(w.Answering, __ATOMIC_SEQ_CST)) {
                        w.Graced = true;
                        w.Deadline += grace_;
                    } else {
                        kill(-w.Group, SIGKILL);
                        w.Fired = true;
                        continue;
                    }
                }
                next = std::min(next, w.Deadline);
            }
            // A deadline pushed later than this (a renewal, a slot armed again) does not wake the
            // thread: it wakes at the earlier one and only looks again.
            sleepsUntil_ = next;
            if (next == SteadyClock::time_point::max()) wake_.wait(lock);
            else wake_.wait_until(lock, next);
            sleepsUntil_ = SteadyClock::time_point::min();
        }
    }

    SteadyClock::duration grace_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<int, Entry> watches_;
    bool done_ = false;
    // What the watching thread sleeps until; min() while it is not waiting (it looks at every
    // watch before it waits again, so nothing set meanwhile needs to wake it).
    SteadyClock::time_point sleepsUntil_ = SteadyClock::time_point::min();
    std::thread thread_;
};

ModuleResult ResultOf(const std::string& message) {
    ModuleResult result;
    const Variant reply = ReadVariant(message);
    result.Finished = true;
    result.Ok = reply[0].AsBoolean();
    result.Status = reply[1].AsString();
    result.Failure = reply[2].AsString();
    if (reply.HighBound() - reply.LowBound() >= 3) result.LeftBehind = reply[3].AsBoolean();
    if (reply.HighBound() - reply.LowBound() >= 4) result.Run = reply[4].AsString();
    return result;
}

// The answer a module process of an earlier claim of this run left before its runner stopped:
// under the run's result name (a runner that kept it, or an earlier version of the runner), or
// in a slot's spare. An answer that names another run counts for nothing.
std::optional<ModuleResult> LeftResult(const std::string& folder, const JobClaim& claim, std::string* file) {
    if (folder.empty()) return std::nullopt;
    const int run = claim.Job.RunCount + 1;
    std::vector<std::string> names;
    for (std::int64_t generation = claim.Generation - 1; generation > 0 && generation >= claim.Generation - 8;
         --generation)
        names.push_back(std::filesystem::path(ResultFile(folder, claim.Job.Number, run, generation)).filename().string());
    const auto answerOf = [&](const std::string& path, const std::string* name) -> std::optional<ModuleResult> {
        const auto message = AnswerIn(ReadWhole(path));
        if (!message) return std::nullopt;
        try {
            ModuleResult result = ResultOf(*message);
            // A file under a run's name: an answer that names no run is that run's (the runner's
            // earlier version wrote none). A spare: only an answer naming one of the runs.
            const bool ours = name ? result.Run.empty() || result.Run == *name
                                   : std::find(names.begin(), names.end(), result.Run) != names.end();
            if (!ours) return std::nullopt;
            *file = path;
            return result;
        } catch (const Exception&) {
            return std::nullopt;
        }
    };
    for (const std::string& name : names)
        if (auto found = answerOf(folder + "/" + name, &name)) return found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (SpareOwner(it->path().filename().string()) == 0) continue;
        if (auto found = answerOf(it->path().string(), nullptr)) return found;
    }
    return std::nullopt;
}

std::string FindModule(const std::string& programId, std::vector<std::string> folders) {
    if (folders.empty()) TTrovaneIniS().GetWorkFolders(folders);
    const std::string fileName = programId + "S.DLL";
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;  // no folder: never the loader's own search path
        std::string candidate = folder;
        if (!candidate.empty() && candidate.back() != '/') candidate += '/';
        candidate += fileName;
        const std::string path = ResolveLibraryPath(candidate);
        if (!path.empty()) return path;
    }
    std::string searched;
    for (const std::string& folder : folders) searched += (searched.empty() ? "" : ", ") + folder;
    throw Exception("the server module " + fileName + " is not in the module folders (" + searched + ")");
}

// The interface code page the module's report speaks: the request carries none, so the
// installation's client settings decide (the language its users work in).
std::string InterfaceCodePage() { return InstallationCodePage(); }

// Built by moving: the condition values are the bulk of a job's parameters, and copying them
// (an array of arrays) twice a job showed in a runner's profile.
Variant ModuleParams(const protocol::ConditionPackage& request, Variant values, const std::string& jobNo, int run,
                     const std::string& codePage) {
    char reportNo[16];
    std::snprintf(reportNo, sizeof reportNo, "%04d", run % 10000);
    const std::string reportNumber = jobNo.substr(0, 8) + reportNo;
    const std::string kind = UpperCase(request.Env.ProgramKind);
    const int productCode = 3;
    std::vector<Variant> items;
    items.reserve(12);
    items.emplace_back(jobNo);
    if (kind == "B") {
        items.emplace_back(request.Env.CompanyId);
        items.emplace_back(request.Env.UserId);
        items.push_back(std::move(values));
        items.emplace_back(request.Env.DbName);
        items.emplace_back(reportNumber);
        items.emplace_back(productCode);
        return Variant::ArrayOf(std::move(items));
    }
    items.emplace_back(request.Env.FormatCode);
    items.emplace_back(request.Env.CompanyId);
    items.emplace_back(request.Env.UserId);
    items.emplace_back(request.Env.DbName);
    items.push_back(std::move(values));
    items.emplace_back(1);
    items.emplace_back(kind);
    items.emplace_back(reportNumber);
    items.emplace_back(productCode);
    items.emplace_back(1);
    items.emplace_back(codePage);
    return Variant::ArrayOf(std::move(items));
}

}  // namespace

// A claimed job made ready for its module: the module and its parameters, or the outcome of a
// run that ends before it (Concluded), or the answer an earlier claim's module process left.
struct PreparedRun {
    RunOutcome Outcome;
    bool Concluded = false;
    std::optional<ModuleResult> Left;
    std::string LeftFile;
    std::string ModulePath;
    Variant Params;
    std::string ResultFile;
    std::string SpareFile;  // the slot's spare (see JobRunner::SpareFile)
};

// Everything a run needs before its module runs; a run that cannot start ends here with its reason.
PreparedRun JobRunner::Prepare(const JobClaim& claim) {
    PreparedRun prep;
    RunOutcome& outcome = prep.Outcome;
    const JobInfo& job = claim.Job;
    const double now = Now();
    auto fail = [&](const std::string& reason) {
        outcome.Ok = false;
        outcome.Detail = reason;
        prep.Concluded = true;
        return std::move(prep);
    };
    outcome.MailServer = !options_.MailServer.empty();
    // A run whose module finished before its runner stopped is recorded from its answer, however
    // often runners stopped on it.
    std::optional<ModuleResult>& left = prep.Left;
    if (claim.Attempt > 1) left = LeftResult(options_.ResultFolder, claim, &prep.LeftFile);
    if (claim.Attempt > options_.MaxAttempts && !left) {
        // This period is given up; a periodic job still keeps its later runs.
        outcome.Ran = false;
        try {
            if (job.Periodic) {
                const JobPlan plan = JobPlan::FromSchedule(job.Package[job.Package.LowBound() + 3]);
                const double nominal = LatestDue(plan, job.Nominal.value_or(job.StartAt), now);
                outcome.NextNominal = NextAfter(plan, nominal, job.RunCount, &outcome.NextNote);
            }
        } catch (const Exception&) {
            outcome.NextNominal.reset();
        }
        return fail("given up: the runner stopped " + std::to_string(claim.Attempt - 1) + " times while running this job");
    }
    if (job.Package.IsEmpty()) return fail("the stored request cannot be read");
    protocol::ConditionPackage request;
    try {
        request = protocol::ConditionPackage::FromVariant(job.Package, protocol::kDbCodePage);
    } catch (const Exception& e) {
        return fail(std::string("the stored package is no report request: ") + e.what());
    }
    outcome.Notify = ParseRecipients(request.Env.Recipients);
    Variant values = job.Package[job.Package.LowBound() + 2];
    if (job.Periodic || request.Periodic) {
        JobPlan plan;
        try {
            plan = JobPlan::FromSchedule(job.Package[job.Package.LowBound() + 3]);
        } catch (const EScheduleError& e) {
            outcome.Ran = false;
            return fail(std::string("the schedule cannot be run: ") + e.what());
        }
        const double nominal = LatestDue(plan, job.Nominal.value_or(job.StartAt), now);
        if (!WithinEndDate(plan, nominal)) {
            outcome.Ran = false;
            return fail("the first run day lies after the end date " + plan.EndDate);
        }
        outcome.NextNominal = NextAfter(plan, nominal, job.RunCount + 1, &outcome.NextNote);
        try {
            values = ApplyDynamicDates(values, job.Package[job.Package.LowBound() + 4], LocalDateText(nominal));
        } catch (const Exception& e) {
            return fail(std::string("the dynamic dates cannot be applied: ") + e.what());
        }
    }
    // The id names a library to load: a path in it would load any file of the machine.
    if (!IsPlainProgramId(request.Env.ProgramId))
        return fail("the program id \"" + request.Env.ProgramId + "\" is not a plain name; no server module is loaded for it");
    if (left) return prep;
    // Where a program's module lies is looked up again after a few seconds (finding it reads the
    // settings and the module folders); a module not found is looked for again on its next job.
    const auto looked = SteadyClock::now();
    auto known = modulePaths_.find(request.Env.ProgramId);
    if (known != modulePaths_.end() && looked - known->second.second <= Seconds(5)) {
        prep.ModulePath = known->second.first;
    } else {
        try {
            prep.ModulePath = FindModule(request.Env.ProgramId, options_.ModuleFolders);
        } catch (const Exception& e) {
            if (known != modulePaths_.end()) modulePaths_.erase(known);
            return fail(e.what());
        }
        modulePaths_[request.Env.ProgramId] = {prep.ModulePath, looked};
    }
    // The settings are read again at most every few seconds: a runner of short jobs would
    // otherwise parse them for each job.
    if (codePage_.empty() || looked - codePageAt_ > Seconds(5)) {
        codePage_ = InterfaceCodePage();
        codePageAt_ = looked;
    }
    prep.Params = ModuleParams(request, std::move(values), job.Number, job.RunCount + 1, codePage_);
    if (!options_.ResultFolder.empty()) {
        std::error_code error;
        if (!resultFolderMade_) resultFolderMade_ = std::filesystem::create_directories(options_.ResultFolder, error) || !error;
        if (resultFolderMade_) prep.ResultFile = ResultFile(options_.ResultFolder, job.Number, job.RunCount + 1, claim.Generation);
    }
    return prep;
}

// The outcome of a run from its module's answer.
static RunOutcome Complete(const PreparedRun& prep, const ModuleResult& result) {
    RunOutcome outcome = prep.Outcome;
    if (result.LeaseLost) {
        outcome.Ok = false;
        outcome.Detail = "the run was stopped: the lease could not be renewed, or the job was cancelled or taken over";
        return outcome;
    }
    outcome.Ok = result.Finished && result.Ok;
    if (outcome.Ok) {
        outcome.Detail = result.Status;
    } else {
        outcome.Detail = result.Failure.empty() ? result.Status : result.Failure;
        if (!result.Failure.empty() && !result.Status.empty() && result.Status != result.Failure)
            outcome.Detail += " (" + result.Status + ")";
    }
    outcome.Outputs = OutputFilesOf(result.Status);
    return outcome;
}

// A runner's place for one job at a time: its module process and the run in hand.
struct RunSlot {
    int Index = 0;
    WorkerProcess Worker;
    bool Busy = false;
    JobClaim Claim;
    SteadyClock::time_point Started, NextHeartbeat;
    PreparedRun Prep;
    std::string Answer;
    SteadyClock::time_point AnsweredAt;  // when its module process last answered
    // A run that ended, until it is concluded: its outcome, and whether its module was stopped.
    RunOutcome Outcome;
    bool Stopped = false;
};

class SlotWatchdog : public SlotWatchdogImpl {
public:
    using SlotWatchdogImpl::SlotWatchdogImpl;
};

JobRunner::JobRunner(JobStore& store, RunnerOptions options) : store_(store), options_(std::move(options)) {
    if (options_.Name.empty()) {
        char host[256] = {};
        gethostname(host, sizeof host - 1);
        options_.Name = std::string(host) + ":" + std::to_string(getpid());
    }
    options_.Jobs = std::max(1, options_.Jobs);
    for (int i = 0; i < options_.Jobs; ++i) {
        slots_.push_back(std::make_unique<RunSlot>());
        slots_.back()->Index = i;
    }
    watchdog_ = std::make_unique<SlotWatchdog>(options_.Lease);
    static std::atomic<long> instances{0};
    instance_ = ++instances;
    pid_ = getpid();
    RemoveOrphanedSpares(options_.ResultFolder);
}

JobRunner::~JobRunner() {
    FlushLog();
    for (auto& slot : slots_) {
        watchdog_->Disarm(slot->Index);
        StopWorker(slot->Worker);
        if (!options_.ResultFolder.empty()) unlink(SpareFile(*slot).c_str());
    }
}

std::string JobRunner::SpareFile(const RunSlot& slot) const {
    return SpareFileName(options_.ResultFolder, pid_, instance_, slot.Index);
}

void JobRunner::Log(const std::string& message) {
    logLines_.push_back(message);
    FlushLog();
}

void JobRunner::LogLater(std::string message) { logLines_.push_back(std::move(message)); }

void JobRunner::FlushLog() {
    if (logLines_.empty()) return;
    WriteRunnerLog(logLines_);
    logLines_.clear();
}

double JobRunner::Now() const { return options_.Clock ? options_.Clock() : EpochNow(); }

std::string JobRunner::NextOwner() { return options_.Name + ":" + std::to_string(++claims_); }

RunnerOptions JobRunner::InstalledOptions() {
    RunnerOptions options;
    const char* install = std::getenv("ZNP_INSTALL");
    if (install && *install) {
        IniFile ini((std::filesystem::path(install) / "hostdata.ini").string());
        options.MailServer = Trim(ini.ReadString("Mail", "Server", ""));
        options.MailFrom = Trim(ini.ReadString("Mail", "From", ""));
        options.ResultFolder = (std::filesystem::path(install) / "ReportServer" / "results").string();
    }
    return options;
}

bool JobRunner::RunOne() { return RunJobs(1, 1) > 0; }

int JobRunner::RunDue() { return RunJobs(std::numeric_limits<int>::max(), static_cast<int>(slots_.size())); }

// Claims Count jobs at most (one statement); Claimed: how many the store gave. A claim that waited
// long for the database's lock was written with a lease that is mostly over: it is renewed before
// its module starts, or left to the next runner.
std::vector<JobClaim> JobRunner::ClaimUpTo(int count, int* claimed) {
    if (claimedAhead_) {
        // Claimed with the record of the runs that ended last (ConcludeEnded).
        claimedAhead_ = false;
        *claimed = static_cast<int>(ahead_.size());
        return KeepFresh(std::exchange(ahead_, {}), aheadAsked_);
    }
    const auto asked = SteadyClock::now();
    std::vector<JobClaim> claims = store_.ClaimMany(NextOwner(), Now(), options_.Lease, count);
    *claimed = static_cast<int>(claims.size());
    return KeepFresh(std::move(claims), asked);
}

std::vector<JobClaim> JobRunner::KeepFresh(std::vector<JobClaim> claims, SteadyClock::time_point asked) {
    if (claims.empty() || SteadyClock::now() - asked <= Seconds(options_.Lease * 0.1)) return claims;
    std::vector<JobClaim> kept;
    for (JobClaim& claim : claims) {
        bool renewed = false;
        try {
            renewed = store_.Heartbeat(claim, Now(), options_.Lease);
        } catch (const std::exception& e) {
            Log(std::string("heartbeat failed: ") + e.what());
        }
        if (renewed) kept.push_back(std::move(claim));
        else Log("job " + claim.Job.Number + ": its claim could not be renewed in time; not run by " + claim.Owner);
    }
    return kept;
}

int JobRunner::RunJobs(int most, int width) {
    int taken = 0;
    bool more = true;  // the queue may hold due jobs
    for (;;) {
        const bool stopping = options_.Stop && *options_.Stop;
        int busy = 0;
        for (int i = 0; i < width; ++i) busy += slots_[i]->Busy ? 1 : 0;
        if (claimedAhead_ && stopping) {
            // Claimed with the last record, but the runner stops: the jobs are given back at once.
            claimedAhead_ = false;
            for (const JobClaim& claim : std::exchange(ahead_, {})) {
                try {
                    store_.Release(claim, Now());
                } catch (const std::exception& e) {
                    Log("job " + claim.Job.Number + ": the claim could not be given back (" + e.what() +
                        "); it is due again when its lease ends");
                }
            }
        }
        if (claimedAhead_ || (more && !stopping && taken < most && busy < width)) {
            const int wanted = claimedAhead_ ? aheadWanted_ : std::min(width - busy, most - taken);
            int claimed = 0;
            const auto claimedAt = SteadyClock::now();
            std::vector<JobClaim> claims = ClaimUpTo(wanted, &claimed);
            taken += claimed;
            if (claimed < wanted) more = false;
            for (const JobClaim& claim : claims) {
                for (int i = 0; i < width; ++i) {
                    if (slots_[i]->Busy) continue;
                    Start(*slots_[i], claim, claimedAt);
                    break;
                }
            }
            continue;
        }
        if (busy == 0) {
            if (!more || stopping || taken >= most) break;
            continue;
        }
        // Sleeps until an answer, the end of a module process, a heartbeat or a time-out is due.
        std::vector<pollfd> watched;
        std::vector<RunSlot*> of;
        auto until = SteadyClock::time_point::max();
        bool look = false;  // a module process without a process handle: look at it often
        for (int i = 0; i < width; ++i) {
            RunSlot& slot = *slots_[i];
            if (!slot.Busy) continue;
            until = std::min({until, slot.NextHeartbeat, slot.Started + Seconds(options_.JobTimeout)});
            watched.push_back({slot.Worker.Socket, POLLIN, 0});
            of.push_back(&slot);
            if (slot.Worker.ProcessFd >= 0) {
                watched.push_back({slot.Worker.ProcessFd, POLLIN, 0});
                of.push_back(&slot);
            } else {
                look = true;
            }
        }
        // A slot free: a job queued meanwhile is taken at once.
        const int wakeFd = options_.WakeFd && busy < width && !stopping && taken < most ? options_.WakeFd() : -1;
        const bool wakeable = wakeFd >= 0;
        if (wakeable) {
            watched.push_back({wakeFd, POLLIN, 0});
            of.push_back(nullptr);
        }
        double wait = std::chrono::duration<double>(until - SteadyClock::now()).count();
        if (look) wait = std::min(wait, 0.05);
        // At most a second between looks: the watchdog may have stopped a module meanwhile.
        wait = std::clamp(wait, 0.0, 1.0);
        FlushLog();
        const int ready = poll(watched.data(), watched.size(), static_cast<int>(wait * 1000) + 1);
        if (ready < 0 && errno != EINTR) usleep(1000);
        if (wakeable && (watched.back().revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
            if (options_.TakeWake) options_.TakeWake();
            more = true;
        }
        std::vector<RunSlot*> ended;
        for (int i = 0; i < width; ++i) {
            RunSlot& slot = *slots_[i];
            if (!slot.Busy) continue;
            // Whether the process may have ended is asked of the kernel only when its handle (or
            // socket) says so: with many slots, asking for each at every wake-up cost more than
            // the jobs.
            bool readable = false, mayHaveEnded = slot.Worker.ProcessFd < 0;
            for (std::size_t k = 0; k < watched.size(); ++k) {
                if (of[k] != &slot || !(watched[k].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) continue;
                if (watched[k].fd == slot.Worker.Socket) readable = true;
                mayHaveEnded = true;
            }
            if (Step(slot, readable, mayHaveEnded)) {
                ended.push_back(&slot);
                more = true;  // a slot is free: jobs may have come meanwhile
            }
        }
        // The jobs for the slots now free are claimed with the record of those that ended.
        int free = 0;
        for (int i = 0; i < width; ++i) free += slots_[i]->Busy ? 0 : 1;
        const bool stopNow = options_.Stop && *options_.Stop;
        ConcludeEnded(ended, ended.empty() || stopNow || taken >= most ? 0 : std::min(free, most - taken));
    }
    FlushLog();
    return taken;
}

bool JobRunner::Start(RunSlot& slot, const JobClaim& claim, SteadyClock::time_point claimedAt) {
    LogLater("job " + claim.Job.Number + " started (" + claim.Owner + ")");
    slot.Prep = Prepare(claim);
    if (slot.Prep.Concluded) {
        Conclude(claim, slot.Prep.Outcome, false, slot.Prep);
        return true;
    }
    if (slot.Prep.Left) {
        Conclude(claim, Complete(slot.Prep, *slot.Prep.Left), false, slot.Prep);
        return true;
    }
    // The slot's module process takes the job; one that has ended since its last job (or cannot
    // take it) is replaced once.
    if (!slot.Prep.ResultFile.empty()) slot.Prep.SpareFile = SpareFile(slot);
    std::vector<Variant> request;
    request.reserve(4);
    request.emplace_back(slot.Prep.ModulePath);
    request.push_back(std::move(slot.Prep.Params));  // sent once; not needed after
    request.emplace_back(slot.Prep.ResultFile);
    request.emplace_back(slot.Prep.SpareFile);
    const std::string frame = FrameAnswer(WriteVariant(Variant::ArrayOf(std::move(request))));
    std::string refused;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A process that answered a moment ago is not asked again whether it has ended (a look
        // per job); one that ends after all is seen by its handle while it runs the job.
        if (slot.Worker.Pid > 0 && (attempt > 0 || SteadyClock::now() - slot.AnsweredAt > std::chrono::milliseconds(50)) &&
            WorkerEnded(slot.Worker))
            StopWorker(slot.Worker);
        if (slot.Worker.Pid <= 0) {
            std::vector<int> others;
            for (const auto& other : slots_) {
                if (other.get() == &slot || other->Worker.Pid <= 0) continue;
                others.push_back(other->Worker.Socket);
                if (other->Worker.ProcessFd >= 0) others.push_back(other->Worker.ProcessFd);
            }
            refused = StartWorker(slot.Worker, others);
            if (!refused.empty()) break;
        }
        __atomic_store_n(slot.Worker.Answering, 0, __ATOMIC_SEQ_CST);
        if (SendJob(slot.Worker, frame)) {
            refused.clear();
            break;
        }
        refused = "the module process could not take the job";
        StopWorker(slot.Worker);
    }
    if (!refused.empty()) {
        ModuleResult failed;
        failed.Failure = refused;
        Conclude(claim, Complete(slot.Prep, failed), false, slot.Prep);
        return true;
    }
    slot.Busy = true;
    slot.Claim = claim;
    slot.Answer.clear();
    slot.Started = SteadyClock::now();
    slot.NextHeartbeat = slot.Started + Seconds(options_.HeartbeatEvery);
    watchdog_->Arm(slot.Index, slot.Worker.Pid, claimedAt + Seconds(options_.Lease * 0.8), slot.Worker.Answering);
    return false;
}

bool JobRunner::Step(RunSlot& slot, bool readable, bool mayHaveEnded) {
    WorkerProcess& worker = slot.Worker;
    // Reads what is there, stopping at a whole answer (no read more to learn that nothing follows).
    auto readAnswer = [&] {
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(worker.Socket, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            slot.Answer.append(buffer, static_cast<std::size_t>(n));
            if (slot.Answer.size() >= 4 && slot.Answer.size() >= 4 + FrameLength(slot.Answer)) break;
        }
    };
    if (readable) readAnswer();
    std::optional<std::string> message = UnframeAnswer(slot.Answer);
    // What the module process wrote before it ended, without waiting for an end of the socket
    // that a child of the module may still hold.
    const bool ended = !message && mayHaveEnded && WorkerEnded(worker);
    if (ended) {
        readAnswer();
        message = UnframeAnswer(slot.Answer);
    }
    ModuleResult result;
    bool over = false, timedOut = false, stop = ended;
    if (message) {
        over = true;
        slot.AnsweredAt = SteadyClock::now();
        try {
            result = ResultOf(*message);
            // What the module left running ends with the run, and with it this module process.
            if (result.LeftBehind) stop = true;
        } catch (const Exception&) {
            message.reset();
            stop = true;
        }
    } else if (ended) {
        over = true;
    } else if (watchdog_->Fired(slot.Index)) {
        over = true;
        result.LeaseLost = true;
        stop = true;
    } else if (SteadyClock::now() >= slot.Started + Seconds(options_.JobTimeout)) {
        over = timedOut = stop = true;
    } else if (SteadyClock::now() >= slot.NextHeartbeat) {
        const auto sent = SteadyClock::now();
        bool kept = false, failed = false;
        try {
            kept = store_.Heartbeat(slot.Claim, Now(), options_.Lease);
        } catch (const std::exception& e) {
            failed = true;
            Log(std::string("heartbeat failed: ") + e.what());
        }
        // A heartbeat the database could not take while the module writes its answer: the answer
        // is awaited (the watchdog still bounds it by the lease).
        if (failed && __atomic_load_n(worker.Answering, __ATOMIC_SEQ_CST) && !watchdog_->Fired(slot.Index)) {
            slot.NextHeartbeat = SteadyClock::now() + Seconds(options_.HeartbeatEvery);
        } else if (!kept || watchdog_->Fired(slot.Index)) {
            over = stop = true;
            result.LeaseLost = true;
        } else {
            watchdog_->Renewed(slot.Index, sent + Seconds(options_.Lease * 0.8));
            slot.NextHeartbeat = SteadyClock::now() + Seconds(options_.HeartbeatEvery);
        }
    }
    if (!over) return false;
    // On every way out but a plain answer: the module process and whatever it started end.
    const bool fired = watchdog_->Disarm(slot.Index);
    int wstatus = 0;
    if (stop) wstatus = StopWorker(worker);
    if (!message && fired) result.LeaseLost = true;
    slot.Busy = false;
    if (!message && !result.LeaseLost) {
        if (timedOut) {
            char limit[32];
            std::snprintf(limit, sizeof limit, "%g", options_.JobTimeout);
            result.Failure = std::string("the server module did not finish within ") + limit + " s; its process was stopped";
        } else if (WIFSIGNALED(wstatus)) {
            const int sig = WTERMSIG(wstatus);
            result.Failure = "the server module crashed (signal " + std::to_string(sig) + ", " + strsignal(sig) + ")";
        } else {
            result.Failure = "the server module process ended without a result (exit code " +
                             std::to_string(WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1) + ")";
        }
    }
    slot.Outcome = Complete(slot.Prep, result);
    slot.Stopped = result.LeaseLost;
    return true;
}

void JobRunner::Conclude(const JobClaim& claim, const RunOutcome& outcome, bool stopped, const PreparedRun& prep) {
    if (stopped) {
        // The module was killed and collected: the claim goes back, and the job runs again
        // (unless its module had answered: then its answer is recorded).
        KeepAnswer(prep);
        try {
            store_.Release(claim, Now());
        } catch (const std::exception& e) {
            Log("job " + claim.Job.Number + ": the claim could not be given back (" + e.what() +
                "); it is due again when its lease ends");
        }
        Log("job " + claim.Job.Number + ": " + outcome.Detail);
        return;
    }
    if (!Record(claim, outcome, prep)) return;
    LogLater("job " + claim.Job.Number + (outcome.Ok ? " done: " : " failed: ") + outcome.Detail);
}

// The runs that ended in one look at the slots: a run whose module was stopped gives its claim
// back; the others are recorded in one statement when there are several, and one by one (each
// with its retries) when that statement fails.
void JobRunner::ConcludeEnded(const std::vector<RunSlot*>& ended, int wanted) {
    std::vector<RunSlot*> record;
    for (RunSlot* slot : ended) {
        if (slot->Stopped) Conclude(slot->Claim, slot->Outcome, true, slot->Prep);
        else record.push_back(slot);
    }
    if (record.size() == 1 && wanted == 0) Conclude(record[0]->Claim, record[0]->Outcome, false, record[0]->Prep);
    if (record.empty() || (record.size() == 1 && wanted == 0)) return;
    std::vector<JobStore::Ended> runs;
    for (RunSlot* slot : record) runs.push_back({&slot->Claim, &slot->Outcome});
    std::vector<bool> recorded;
    try {
        std::vector<JobClaim> claims;
        const auto asked = SteadyClock::now();
        recorded = store_.FinishAndClaim(runs, Now(), NextOwner(), options_.Lease, wanted, claims);
        if (wanted > 0) {
            claimedAhead_ = true;
            ahead_ = std::move(claims);
            aheadAsked_ = asked;
            aheadWanted_ = wanted;
        }
    } catch (const std::exception& e) {
        Log(std::string("the results of ") + std::to_string(record.size()) + " runs cannot be recorded together: " + e.what());
        for (RunSlot* slot : record) Conclude(slot->Claim, slot->Outcome, false, slot->Prep);
        return;
    }
    for (std::size_t i = 0; i < record.size(); ++i) {
        const RunSlot& slot = *record[i];
        ForgetAnswer(slot.Prep);
        if (recorded[i])
            LogLater("job " + slot.Claim.Job.Number + (slot.Outcome.Ok ? " done: " : " failed: ") + slot.Outcome.Detail);
        else
            Log("job " + slot.Claim.Job.Number + ": the result of this run was not recorded; the job was cancelled or "
                "taken over by another runner meanwhile");
    }
}

// A recorded (or refused) run's answer is not needed any more. The slot's own answer stays in its
// spare until the next job writes over it; an answer an earlier claim left goes, unless it is in
// the spare of a runner still running (whose slot writes over it).
void JobRunner::ForgetAnswer(const PreparedRun& prep) {
    if (prep.LeftFile.empty()) return;
    const long owner = SpareOwner(std::filesystem::path(prep.LeftFile).filename().string());
    if (owner == 0 || ProcessGone(owner)) unlink(prep.LeftFile.c_str());
}

// A run whose module answered but whose outcome is not recorded (its module was stopped while
// writing it, or the lease ended while the database was away): the answer is copied from the
// slot's spare to the run's result name, where the runner that takes the job over finds it, since
// the slot's next job would write over the spare. Copied, not moved: the slot's module process
// keeps the spare open. The copy is written beside the spare and renamed into place, so the result
// name holds a whole answer or none; one left half-written by a runner that died is a dead
// runner's spare, cleared like the others.
void JobRunner::KeepAnswer(const PreparedRun& prep) {
    if (prep.SpareFile.empty() || prep.ResultFile.empty()) return;
    const std::string record = ReadWhole(prep.SpareFile);
    const auto message = AnswerIn(record);
    if (!message) return;
    try {
        if (ResultOf(*message).Run != std::filesystem::path(prep.ResultFile).filename().string()) return;
    } catch (const Exception&) {
        return;
    }
    const std::string copy = prep.SpareFile + ".keep";
    const int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    const bool written = WriteAll(fd, record, 0);
    close(fd);
    if (!written || rename(copy.c_str(), prep.ResultFile.c_str()) != 0) unlink(copy.c_str());
}

// Records the outcome while the claim is this runner's: a database that is busy or away for a
// moment is tried again (the lease kept alive meanwhile), as a run that happened must not be run
// again for want of its record.
bool JobRunner::Record(const JobClaim& claim, const RunOutcome& outcome, const PreparedRun& prep) {
    auto forget = [&] { ForgetAnswer(prep); };
    auto renewed = std::chrono::steady_clock::now() - Seconds(options_.HeartbeatEvery);
    double backoff = 0.05;
    for (;;) {
        try {
            if (store_.Finish(claim, outcome, Now())) {
                forget();
                return true;
            }
            forget();
            Log("job " + claim.Job.Number + ": the result of this run was not recorded; the job was cancelled or "
                "taken over by another runner meanwhile");
            return false;
        } catch (const std::exception& e) {
            Log("job " + claim.Job.Number + ": the result cannot be recorded yet: " + e.what());
        }
        usleep(static_cast<useconds_t>(backoff * 1e6));
        backoff = std::min(backoff * 2, 1.0);
        try {
            const auto sent = std::chrono::steady_clock::now();
            if (!store_.Heartbeat(claim, Now(), options_.Lease)) {
                forget();
                return false;
            }
            renewed = sent;
        } catch (const std::exception&) {
        }
        if (std::chrono::steady_clock::now() - renewed > Seconds(options_.Lease * 0.8)) {
            // The claim lapses now; the answer stays in the result folder for the runner that
            // takes the job over.
            Log("job " + claim.Job.Number + ": the result was not recorded; the lease ended meanwhile");
            KeepAnswer(prep);
            return false;
        }
    }
}

int JobRunner::DeliverMail() {
    if (options_.MailServer.empty()) return 0;
    return DeliverMail([this](const OutboxRecord& r) {
        return SendMailSmtp(options_.MailServer, options_.MailFrom, r,
                            CompletionMailText(options_.MailFrom, r, store_.Get(r.JobNo), MailSite::Installed(), Now()));
    });
}

int JobRunner::DeliverMail(const MailSender& send) {
    int sent = 0;
    for (int round = 0; round < 50 && !(options_.Stop && *options_.Stop); ++round) {
        const auto claimedAt = SteadyClock::now();
        const auto record = store_.ClaimMail(NextOwner(), Now(), options_.MailHold);
        if (!record) break;
        // What became of a notice is written while it is held, through a database that is away
        // for a moment (a restart): a mail the server took must not be sent again for want of
        // its record.
        auto keep = [&](const std::function<bool()>& write) {
            double backoff = 0.1;
            for (;;) {
                try {
                    return write();
                } catch (const std::exception& e) {
                    if (SteadyClock::now() - claimedAt > Seconds(options_.MailHold * 0.75)) {
                        Log("notification " + std::to_string(record->Id) + ": its delivery cannot be recorded: " +
                            e.what());
                        return false;
                    }
                }
                usleep(static_cast<useconds_t>(backoff * 1e6));
                backoff = std::min(backoff * 2, 2.0);
            }
        };
        // Checked again before mailing: a record written before addresses were checked, or
        // changed in the database since, never reaches an SMTP command.
        if (const std::string refused = MailAddressError(record->To.Mail); !refused.empty()) {
            keep([&] { return store_.MailRefused(*record, refused); });
            Log("notification " + std::to_string(record->Id) + " of job " + record->JobNo + " refused: " + refused);
            continue;
        }
        std::string error;
        try {
            error = send(*record);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (error.empty()) {
            if (keep([&] { return store_.MailSent(*record, Now()); })) ++sent;
            continue;
        }
        const double wait = std::min(3600.0, 60.0 * (1 << std::min(record->Attempts, 6)));
        keep([&] { return store_.MailFailed(*record, error, Now() + wait); });
        Log("notification " + std::to_string(record->Id) + " of job " + record->JobNo + " to " + record->To.Mail +
            " not delivered (tried again later): " + error);
    }
    return sent;
}

std::vector<std::string> OutputFilesOf(const std::string& statusText) {
    std::vector<std::string> files;
    std::size_t i = 0;
    while ((i = statusText.find('/', i)) != std::string::npos) {
        const bool starts = i == 0 || statusText[i - 1] == ' ' || statusText[i - 1] == ':' ||
                            statusText[i - 1] == '\n' || statusText[i - 1] == '\t' || statusText[i - 1] == '"';
        if (!starts) {
            ++i;
            continue;
        }
        std::size_t end = statusText.find_first_of(" \t\r\n\",;", i);
        if (end == std::string::npos) end = statusText.size();
        std::string path = statusText.substr(i, end - i);
        while (!path.empty() && (path.back() == '.' || path.back() == ')')) path.pop_back();
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error) &&
            std::find(files.begin(), files.end(), path) == files.end())
            files.push_back(path);
        i = end;
    }
    return files;
}

}  // namespace znp::report

