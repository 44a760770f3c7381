// The reports folder as the web report site sees it, kept in memory: which HTML reports it holds
// (name, size, time), the list page rendered from them once per change and shared by every request,
// and the reports already read, each kept while the folder says it is unchanged.
//
// The folder is watched with inotify (a report made, removed, moved in or out, written, closed after
// writing, its attributes changed). The kernel queues an event when the change is made, and every
// call drains that queue before it answers, so a change made before a request is seen by it: the
// folder is never scanned per request. When the queue overflows, or the folder itself is moved or
// removed, the folder is scanned once again. Where inotify cannot be had (no folder yet, no
// watches left), the folder is scanned when its own time changed and at least once a second, and
// no report is answered from memory: it is opened and checked each time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace znp::webviewer {

class ReportIndex {
public:
    struct Report {
        std::string Name;  // without ".html"
        std::uint64_t Size = 0;
        long long Stamp = 0;  // last write, nanoseconds
    };

    explicit ReportIndex(std::string folder);
    ~ReportIndex();
    ReportIndex(const ReportIndex&) = delete;
    ReportIndex& operator=(const ReportIndex&) = delete;

    // The list page ("/" without a job store) as of now.
    std::shared_ptr<const std::string> ListPage();
    // The reports as of now, newest first.
    std::vector<Report> Reports();

    // A report's bytes when they were read through the checks and nothing touched the report since;
    // null otherwise (the caller opens and checks it).
    std::shared_ptr<const std::string> Cached(const std::string& name);
    // The count of changes seen so far: taken before a report is read, given back to Keep.
    std::uint64_t Changes();
    // Keeps the bytes read of a report, unless anything changed in the folder since Changes gave
    // Seen (the bytes might then be older than the report).
    void Keep(const std::string& name, std::uint64_t seen, std::shared_ptr<const std::string> body);

    // The same, only when at hand without a scan, a rendering or a file read (else null): for the
    // server's event loop, which must not wait.
    std::shared_ptr<const std::string> QuickListPage();
    std::shared_ptr<const std::string> QuickCached(const std::string& name);

    // Whether the folder is watched now (else it is scanned).
    bool Watching();
    // How often the folder was scanned whole (for tests).
    std::size_t Scans() const { return scans_; }

private:
    void Refresh();  // under mutex_
    void Drain();    // the events queued so far
    bool InMemory();  // drained, and nothing that needs a scan
    std::unique_lock<std::mutex> QuickLock();  // the lock, unless another holds it for long
    void Watch();
    void Scan();
    void Update(const std::string& file);
    void Forget(const std::string& name);
    void Put(const Report& report);
    void Remove(const std::string& name);

    std::string folder_;
    std::mutex mutex_;
    int inotify_ = -1;
    int watch_ = -1;
    bool rescan_ = true;
    long long folderStamp_ = -1;
    long long lastScan_ = 0;  // steady clock, milliseconds
    std::size_t scans_ = 0;
    std::uint64_t changes_ = 0;
    struct NewerFirst {
        bool operator()(const Report& a, const Report& b) const {
            return a.Stamp > b.Stamp || (a.Stamp == b.Stamp && a.Name < b.Name);
        }
    };
    std::unordered_map<std::string, Report> reports_;
    std::set<Report, NewerFirst> order_;  // the same, in the list's order: a change re-sorts nothing
    std::shared_ptr<const std::string> page_;  // null: to be rendered
    std::unordered_map<std::string, std::shared_ptr<const std::string>> bodies_;
    std::size_t bodyBytes_ = 0;
};

// The list page of these reports (newest first; at most the first 500 shown).
std::string RenderReportList(const std::vector<ReportIndex::Report>& newestFirst);

}  // namespace znp::webviewer
