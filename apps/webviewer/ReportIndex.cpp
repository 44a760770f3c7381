#include "ReportIndex.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

#include "ReportViewer.h"

namespace znp::webviewer {

namespace {

// Reports read and kept at most; beyond it the kept ones are dropped and read again as asked for.
constexpr std::size_t kMaxKeptBytes = 128u << 20;
constexpr std::size_t kShown = 500;
// Without inotify, the folder is scanned again at least this often.
constexpr long long kScanEveryMs = 1000;

long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long long StampOf(const struct stat& info) {
    return static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
}

// The report a folder entry is, by its name: "<plain name>.html"; "" for anything else.
std::string ReportName(const std::string& file) {
    if (file.size() <= 5 || file.compare(file.size() - 5, 5, ".html") != 0) return "";
    std::string name = file.substr(0, file.size() - 5);
    return PlainName(name) ? name : "";
}

}  // namespace

std::string RenderReportList(const std::vector<ReportIndex::Report>& items) {
    std::string b = "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>报表清单</title></head><body>\n"
                    "<h1>报表清单</h1>\n";
    if (items.empty()) b += "<p id=\"none\">目前没有报表</p>\n";
    b += "<table id=\"jobs\" border=\"1\" cellpadding=\"3\"><tr><th>报表</th><th>大小</th><th>文件</th></tr>\n";
    const std::size_t shown = std::min(items.size(), kShown);
    b.reserve(b.size() + shown * 160 + 32);
    for (std::size_t i = 0; i < shown; ++i) {
        // Plain names only: nothing in them needs escaping.
        const std::string& n = items[i].Name;
        b.append("<tr><td><a href=\"/Server/ReportView.aspx?ReportID=KVTR42&amp;MainTable=").append(n).append("\">").append(n);
        b.append("</a></td><td>").append(std::to_string(items[i].Size)).append("</td><td>").append(n).append(".html</td></tr>\n");
    }
    b += "</table>\n</body></html>\n";
    return b;
}

ReportIndex::ReportIndex(std::string folder) : folder_(std::move(folder)) {
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

ReportIndex::~ReportIndex() {
    if (inotify_ >= 0) ::close(inotify_);
}

void ReportIndex::Watch() {
    if (inotify_ < 0 || watch_ >= 0) return;
    // Only what changes the list or a report's bytes; IN_ONLYDIR: a file of that name is no folder.
    watch_ = inotify_add_watch(inotify_, folder_.c_str(),
                               IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    // Whatever happened before the watch was set is read by the scan that follows.
    if (watch_ >= 0) rescan_ = true;
}

void ReportIndex::Refresh() {
    Drain();
    if (watch_ < 0) {
        struct stat info {};
        const long long stamp = ::stat(folder_.c_str(), &info) == 0 ? StampOf(info) ^ static_cast<long long>(info.st_ino) : -2;
        if (stamp != folderStamp_ || NowMs() - lastScan_ >= kScanEveryMs) rescan_ = true;
        folderStamp_ = stamp;
    }
    if (rescan_) Scan();
}

void ReportIndex::Drain() {
    Watch();
    if (watch_ >= 0) {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                if (e->mask & IN_Q_OVERFLOW) {
                    rescan_ = true;
                } else if (e->wd == watch_ && (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT))) {
                    // The folder that was watched is gone or elsewhere: the name is watched anew.
                    if (watch_ >= 0 && !(e->mask & IN_IGNORED)) inotify_rm_watch(inotify_, watch_);
                    watch_ = -1;
                    rescan_ = true;
                } else if (e->len > 0 && e->wd == watch_) {
                    Update(e->name);
                }
            }
        }
        // The folder was lost above: a new one of that name is watched, and scanned, at once.
        if (watch_ < 0) Watch();
    }
}

bool ReportIndex::InMemory() {
    Drain();
    return watch_ >= 0 && !rescan_;
}

// A worker scanning or rendering holds the lock for milliseconds: the loop does not wait for it.
// The other event loop holds it for a microsecond or two, answering from memory as well: the loop
// tries again for about that long, as giving up at once sent a good part of the requests of two
// loops to the workers (a hand-off and back) for nothing but each other.
std::unique_lock<std::mutex> ReportIndex::QuickLock() {
    std::unique_lock lock(mutex_, std::try_to_lock);
    for (int tries = 0; !lock && tries < 200; ++tries) {
        __builtin_ia32_pause();
        lock.try_lock();
    }
    return lock;
}

std::shared_ptr<const std::string> ReportIndex::QuickListPage() {
    const auto lock = QuickLock();
    return lock && InMemory() ? page_ : nullptr;
}

std::shared_ptr<const std::string> ReportIndex::QuickCached(const std::string& name) {
    const auto lock = QuickLock();
    if (!lock || !InMemory()) return nullptr;
    auto it = bodies_.find(name);
    return it == bodies_.end() ? nullptr : it->second;
}

void ReportIndex::Scan() {
    rescan_ = false;
    lastScan_ = NowMs();
    ++scans_;
    ++changes_;
    reports_.clear();
    order_.clear();
    bodies_.clear();
    bodyBytes_ = 0;
    page_.reset();
    DIR* dir = ::opendir(folder_.c_str());
    if (!dir) return;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        std::string name = ReportName(entry->d_name);
        if (name.empty()) continue;
        struct stat info {};
        // A link is not listed: it would not be served.
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
        Put(Report{name, static_cast<std::uint64_t>(info.st_size), StampOf(info)});
    }
    ::closedir(dir);
}

void ReportIndex::Update(const std::string& file) {
    const std::string name = ReportName(file);
    if (name.empty()) return;
    ++changes_;
    Forget(name);
    page_.reset();
    struct stat info {};
    const std::string path = folder_ + "/" + file;
    if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        Put(Report{name, static_cast<std::uint64_t>(info.st_size), StampOf(info)});
    else
        Remove(name);
}

void ReportIndex::Put(const Report& report) {
    Remove(report.Name);
    reports_[report.Name] = report;
    order_.insert(report);
}

void ReportIndex::Remove(const std::string& name) {
    auto it = reports_.find(name);
    if (it == reports_.end()) return;
    order_.erase(it->second);
    reports_.erase(it);
}

void ReportIndex::Forget(const std::string& name) {
    auto it = bodies_.find(name);
    if (it == bodies_.end()) return;
    bodyBytes_ -= it->second->size();
    bodies_.erase(it);
}

std::vector<ReportIndex::Report> ReportIndex::Reports() {
    std::lock_guard lock(mutex_);
    Refresh();
    return std::vector<Report>(order_.begin(), order_.end());
}

std::shared_ptr<const std::string> ReportIndex::ListPage() {
    std::lock_guard lock(mutex_);
    Refresh();
    if (!page_) {
        std::vector<Report> shown;
        shown.reserve(std::min(order_.size(), kShown));
        for (auto it = order_.begin(); it != order_.end() && shown.size() < kShown; ++it) shown.push_back(*it);
        page_ = std::make_shared<const std::string>(RenderReportList(shown));
    }
    return page_;
}

std::shared_ptr<const std::string> ReportIndex::Cached(const std::string& name) {
    std::lock_guard lock(mutex_);
    Refresh();
    if (watch_ < 0) return nullptr;
    auto it = bodies_.find(name);
    return it == bodies_.end() ? nullptr : it->second;
}

std::uint64_t ReportIndex::Changes() {
    std::lock_guard lock(mutex_);
    Refresh();
    return changes_;
}

void ReportIndex::Keep(const std::string& name, std::uint64_t seen, std::shared_ptr<const std::string> body) {
    std::lock_guard lock(mutex_);
    Refresh();
    // A change while the report was read (even of another report: the count is the folder's) may
    // mean these bytes are already old; they are read again on the next request.
    if (watch_ < 0 || changes_ != seen || !body || !reports_.count(name)) return;
    Forget(name);
    if (bodyBytes_ + body->size() > kMaxKeptBytes) {
        bodies_.clear();
        bodyBytes_ = 0;
    }
    bodyBytes_ += body->size();
    bodies_[name] = std::move(body);
}

bool ReportIndex::Watching() {
    std::lock_guard lock(mutex_);
    Refresh();
    return watch_ >= 0;
}

}  // namespace znp::webviewer
