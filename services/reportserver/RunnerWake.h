// Waking idle job runners of this machine the moment a job is queued.
//
// A runner that serves binds a Unix datagram socket in the installation's wake folder
// ("<installation>/ReportServer/wake/<runner>.sock") and sleeps in poll() on it, with a timer to
// the earliest due job and a slow poll only as a fall-back. Queueing a job sends one byte to every
// socket of the folder; a socket nobody listens on any more (its runner died) is removed by the
// first sender that finds it dead. Waking is a hint: a lost datagram only delays a job until the
// timer or the fall-back poll.
#pragma once

#include <string>

namespace znp::report {

// The wake folder of an installation database; "" for a database in memory.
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

}  // namespace znp::report
