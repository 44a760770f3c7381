#include "NoticeWait.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "InstallationDb.h"

namespace znp::report {

namespace {

using Clock = std::chrono::steady_clock;

// One LISTEN connection of the process for one database's notice channel. Waiters read the
// generation before they look at the table and sleep until it moves, so a notice committed
// between their look and their sleep still wakes them. The watch listens while someone waits
// and a minute after, then lets its connection go.
class NoticeWatch {
public:
    NoticeWatch(std::string location, std::string channel) : location_(std::move(location)), channel_(std::move(channel)) {}
    ~NoticeWatch() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        if (thread_.joinable()) thread_.join();
    }

    std::uint64_t Generation() {
        std::lock_guard lock(mutex_);
        EnsureListening();
        lastWanted_ = Clock::now();
        return generation_;
    }
    void WaitPast(std::uint64_t seen, Clock::time_point until) {
        std::unique_lock lock(mutex_);
        changed_.wait_until(lock, until, [&] { return generation_ != seen || stop_; });
        lastWanted_ = Clock::now();
    }

private:
    std::string location_, channel_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t generation_ = 0;
    bool stop_ = false, running_ = false;
    Clock::time_point lastWanted_ = Clock::now();
    std::thread thread_;

    void EnsureListening() {
        if (running_) return;
        if (thread_.joinable()) thread_.join();
        running_ = true;
        thread_ = std::thread([this] { Listen(); });
    }
    void Bump() {
        std::lock_guard lock(mutex_);
        ++generation_;
        changed_.notify_all();
    }
    bool Idle() {
        std::lock_guard lock(mutex_);
        if (stop_ || Clock::now() - lastWanted_ > std::chrono::minutes(1)) {
            running_ = false;
            return true;
        }
        return false;
    }
    void Listen() {
        std::unique_ptr<storage::Listener> listener;
        while (!Idle()) {
            if (!listener) {
                try {
                    listener = std::make_unique<storage::Listener>(location_, channel_);
                    Bump();  // what came while nobody listened is looked at again
                } catch (const std::exception&) {
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                    continue;
                }
            }
            // A short wait keeps the end of the process and the idle check prompt.
            if (listener->Wait(0.25)) Bump();
        }
    }
};

NoticeWatch& WatchOf(const std::string& location, const std::string& channel) {
    // Never destroyed: a waiter may still sleep on a watch while the process ends (a client's
    // waiting thread is left to end with its call), and a condition variable must not go under it.
    static std::mutex& mutex = *new std::mutex;
    static auto& watches = *new std::map<std::pair<std::string, std::string>, std::unique_ptr<NoticeWatch>>;
    std::lock_guard lock(mutex);
    auto& watch = watches[{location, channel}];
    if (!watch) watch = std::make_unique<NoticeWatch>(location, channel);
    return *watch;
}

std::vector<JobStore::Notice> After(JobStore& store, const std::string& user, std::int64_t afterId) {
    std::vector<JobStore::Notice> notices = store.NoticesFor(user);
    notices.erase(std::remove_if(notices.begin(), notices.end(), [&](const auto& n) { return n.Record.Id <= afterId; }),
                  notices.end());
    return notices;
}

}  // namespace

std::string NoticeChannelOf(const std::string& jobChannel) { return jobChannel + "_notices"; }

std::vector<JobStore::Notice> WaitForNotices(JobStore& store, const std::string& user, std::int64_t afterId,
                                             double seconds) {
    seconds = std::clamp(seconds, 0.0, kMaxNoticeWaitSeconds);
    const Clock::time_point until =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    if (store.Db().IsPostgres()) {
        NoticeWatch& watch = WatchOf(store.Path(), NoticeChannelOf(store.Channel()));
        for (;;) {
            const std::uint64_t seen = watch.Generation();
            auto notices = After(store, user, afterId);
            if (!notices.empty() || Clock::now() >= until) return notices;
            watch.WaitPast(seen, until);
        }
    }
    std::int64_t last = store.LastNoticeId();
    auto notices = After(store, user, afterId);
    while (notices.empty() && Clock::now() < until) {
        std::this_thread::sleep_for(std::min<Clock::duration>(std::chrono::milliseconds(100), until - Clock::now()));
        const std::int64_t now = store.LastNoticeId();
        if (now != last) {
            last = now;
            notices = After(store, user, afterId);
        }
    }
    return notices;
}

}  // namespace znp::report
