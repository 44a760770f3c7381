// Waking idle job runners the moment a job is queued.
//
// On PostgreSQL the job store notifies the channel of the server settings when it queues a job,
// in the same transaction, and every runner on every machine listens on it; the first runner to
// claim the job wins (the others find it locked or leased). On SQLite the runners of the machine
// are woken through the installation folder:
// A runner that serves binds a Unix datagram socket in the installation's wake folder
// ("<installation>/ReportServer/wake/<runner>.sock") and sleeps in poll() on it, with a timer to
// the earliest due job and a slow poll only as a fall-back. Queueing a job sends one byte to every
// socket of the folder; a socket nobody listens on any more (its runner died) is removed by the
// first sender that finds it dead. Waking is a hint: a lost datagram only delays a job until the
// timer or the fall-back poll.
#pragma once

#include <memory>
#include <string>

namespace znp::storage {
class Listener;
}

namespace znp::report {
class JobStore;
}

namespace znp::report {

// The wake folder of an installation database; "" for a database in memory or on PostgreSQL.
std::string WakeFolderOf(const std::string& databasePath);

// Sends a wake-up to every runner listening in Folder; never raises or blocks.
void WakeRunners(const std::string& folder);

// A runner's socket; Valid() is false (and Error() says why) when it could not be made.
class WakeSocket {
public:
    WakeSocket(const std::string& folder, const std::string& name);
    ~WakeSocket();
    WakeSocket(const WakeSocket&) = delete;
    WakeSocket& operator=(const WakeSocket&) = delete;

    bool Valid() const { return fd_ >= 0; }
    const std::string& Error() const { return error_; }
    int Fd() const { return fd_; }
    // Waits until a wake-up arrives or Seconds pass (a signal ends the wait too); true when woken.
    // Reads every wake-up that is waiting.
    bool Wait(double seconds);

private:
    int fd_ = -1;
    std::string path_;
    std::string error_;
};

// How many serving runners of the store sleep waiting for work: the listeners of a PostgreSQL
// database's connections, or the wake sockets beside a SQLite file.
int RunnersWaiting(JobStore& store);

// What a serving runner sleeps on: its wake socket beside a SQLite file, or the notification
// channel of a PostgreSQL database. Valid() is false (and Error() says why) when neither could be
// made; Wait then only waits.
class RunnerWakeup {
public:
    RunnerWakeup(const std::string& databasePath, const std::string& channel, const std::string& name);
    ~RunnerWakeup();
    RunnerWakeup(const RunnerWakeup&) = delete;
    RunnerWakeup& operator=(const RunnerWakeup&) = delete;

    bool Valid() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    bool Wait(double seconds);
    // What becomes readable when a wake-up comes (-1 when nothing does): a runner running jobs
    // with a slot free polls it beside its module processes, then takes the wake-ups with Wait(0).
    int Fd() const;

private:
    std::unique_ptr<WakeSocket> socket_;
    std::unique_ptr<storage::Listener> listener_;
    std::string error_;
};

}  // namespace znp::report
