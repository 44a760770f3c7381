/*
 * Picks how idle runners are woken, by the database path: for a SQLite file, a folder of Unix
 * datagram sockets, one per runner; for PostgreSQL, a storage::Listener on the given channel.
 * WakeSocket binds its runner's socket file and removes it on destruction; WakeRunners walks the
 * folder and sends one byte to each socket. RunnerWakeup owns whichever of the two could be made,
 * and RunnersWaiting counts sockets or listening connections.
 */
#include "RunnerWake.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "InstallationDb.h"
#include "JobStore.h"

namespace znp::report {

namespace fs = std::filesystem;

namespace {

// Copies the path with its terminating null, so a path of exactly sizeof sun_path bytes is
// refused.
bool FillAddress(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace

std::string WakeFolderOf(const std::string& databasePath) {
    // Example: "/srv/x/report.db" gives "/srv/x/ReportServer/wake"; the empty answer makes
    // WakeRunners do nothing and WakeSocket fail.
    if (databasePath.empty() || databasePath == ":memory:" || storage::IsPostgresLocation(databasePath)) return "";
    return (std::filesystem::path(databasePath).parent_path() / "ReportServer" / "wake").string();
}

void WakeRunners(const std::string& folder) {
    if (folder.empty()) return;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    // A non-blocking socket means a runner whose queue is full makes sendto fail at once instead
    // of stalling the caller; only ECONNREFUSED removes the file.
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            // Requires at least one character before ".sock", which also skips "." and "..".
            if (name.size() < 6 || name.compare(name.size() - 5, 5, ".sock") != 0) continue;
            const std::string path = folder + "/" + name;
            sockaddr_un address;
            if (!FillAddress(path, address)) continue;
            const char byte = 1;
            if (sendto(fd, &byte, 1, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 &&
                errno == ECONNREFUSED)
                unlink(path.c_str());  // its runner is gone
        }
        close(fd);
    }
    closedir(dir);
}

WakeSocket::WakeSocket(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        error_ = "the database is in memory";
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    path_ = folder + "/" + name + ".sock";
    sockaddr_un address;
    if (!FillAddress(path_, address)) {
        error_ = "the path " + path_ + " is too long for a socket";
        path_.clear();
        return;
    }
    fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error_ = std::string("socket: ") + strerror(errno);
        path_.clear();
        return;
    }
    // Removes a file left by an earlier runner of the same name; bind would otherwise fail on the
    // existing path.
    unlink(path_.c_str());
    if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error_ = "bind " + path_ + ": " + strerror(errno);
        close(fd_);
        fd_ = -1;
        path_.clear();
    }
}

WakeSocket::~WakeSocket() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) unlink(path_.c_str());
}

bool WakeSocket::Wait(double seconds) {
    // Rounds up to whole milliseconds and caps at the int maximum: 0.0015 s gives 2 ms, and zero
    // or less returns at once.
    const int ms = seconds <= 0 ? 0 : static_cast<int>(std::min(std::ceil(seconds * 1000), 2147483647.0));
    if (fd_ < 0) {
        // Without a socket the caller still sleeps, so its loop keeps its pace.
        if (ms > 0) poll(nullptr, 0, ms);
        return false;
    }
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buffer[64];
    // Drains every queued byte, so several wake-ups sent while asleep are taken as one.
    while (recv(fd_, buffer, sizeof buffer, 0) > 0) {
    }
    return true;
}

int RunnersWaiting(JobStore& store) {
    if (!storage::IsPostgresLocation(store.Path())) {
        std::error_code error;
        fs::directory_iterator files(WakeFolderOf(store.Path()), error);
        // Counts every entry of the folder, including sockets of dead runners not yet removed; a
        // missing folder gives 0.
        return error ? 0 : static_cast<int>(std::distance(files, fs::directory_iterator()));
    }
    storage::Statement s(store.Db(),
                         "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND query LIKE 'LISTEN %'");
    return s.Step() ? static_cast<int>(s.Int(0)) : 0;
}

RunnerWakeup::RunnerWakeup(const std::string& databasePath, const std::string& channel, const std::string& name) {
    if (!storage::IsPostgresLocation(databasePath)) {
        socket_ = std::make_unique<WakeSocket>(WakeFolderOf(databasePath), name);
        if (!socket_->Valid()) error_ = socket_->Error();
        return;
    }
    // A listener that cannot be made leaves error_ set, and Wait then only sleeps.
    try {
        listener_ = std::make_unique<storage::Listener>(databasePath, channel);
    } catch (const std::exception& e) {
        error_ = e.what();
    }
}

RunnerWakeup::~RunnerWakeup() = default;

int RunnerWakeup::Fd() const {
    if (listener_) return listener_->Fd();
    if (socket_) return socket_->Fd();
    return -1;
}

bool RunnerWakeup::Wait(double seconds) {
    if (listener_) return listener_->Wait(seconds);
    if (socket_) return socket_->Wait(seconds);
    if (seconds > 0) poll(nullptr, 0, static_cast<int>(std::min(std::ceil(seconds * 1000), 2147483647.0)));
    return false;
}

}  // namespace znp::report
