// The web report site: "/Server/ReportView.aspx" with the query keys the report form builds
// (UserID, CompanyID, DbName, Culture, ReportID, ExtName, MainTable, IsPageBreak, SendKey) answers
// the HTML report "<reports>/<MainTable>.html"; "/" lists the reports there. Query values are
// checked before any file is touched: MainTable and ReportID are plain names (letters, digits,
// "-", "_"), every value is short, so no request reaches outside the reports folder. A report is
// opened without following a link, and only when its real path lies in the reports folder: a link
// placed there that points elsewhere answers 404. Requests come through the bounded front
// (services/httpfront), so slow clients cost no worker.
//
// With the installation's job store, "/" lists the jobs (newest first, 50 a page, searched by
// number, requester and day) with a link to each of their outputs, and "/Output?job=N&file=F"
// serves an output F that job N lists, from the reports folder only, with its content type. On
// loopback nobody logs in and every job is listed; on any other address every request needs a
// user of the server settings (HTTP Basic), who sees only their own jobs.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>
#include <cstdint>

namespace httplib {
struct Request;
}
namespace znp::http {
class FrontServer;
}
namespace znp::report {
class JobBrowser;
}

namespace znp::webviewer {

// The site's own texts in one language.
struct SiteTexts;
class ReportIndex;

struct ViewerOptions {
    std::string Reports;   // the reports folder
    std::string Database;  // the job store's location; "" lists the folder's HTML reports instead
    // The users who may log in and their passwords; a login is needed on an address other than
    // loopback, or everywhere with RequireLogin.
    std::map<std::string, std::string> Users;
    bool RequireLogin = false;
};

class ReportViewer {
public:
    explicit ReportViewer(std::string reportsFolder);
    // Raises (storage::EStorageError) when the job store cannot be opened.
    explicit ReportViewer(ViewerOptions options);
    ~ReportViewer();
    ReportViewer(const ReportViewer&) = delete;
    ReportViewer& operator=(const ReportViewer&) = delete;

    // Binds (port 0 = any free port) and returns the port, or -1 when it cannot bind or when the
    // address needs a login and no user is set.
    int Bind(const std::string& host, int port);
    // Serves until Stop (blocks); call from a thread of its own.
    void Listen();
    void Stop();
    bool Running() const;

    // The answer of one request, without a socket: status, content type and body.
    struct Answer {
        int Status = 200;
        std::string ContentType = "text/html; charset=utf-8";
        std::string Body;
        std::shared_ptr<const std::string> Shared;  // instead of Body: a cached file, not copied
        std::string StreamFile;  // a report too large to cache: sent from this file
        std::shared_ptr<int> StreamFd;  // ... opened and checked already
    };
    Answer ReportView(const std::multimap<std::string, std::string>& query);
    Answer JobList();
    // The job list page for User ("" = every job): the query's "page", "number", "user", "date".
    // A page built before is answered again while the store has no new commit (SQLite).
    Answer Jobs(const std::multimap<std::string, std::string>& query, const std::string& user);
    // The output File of job Number, when User ("" = anybody) requested it.
    Answer Output(const std::string& number, const std::string& file, const std::string& user);
    // A report's rows from its CSV output, a page at a time, as JSON: {"total":T,"from":F,
    // "head":[...],"rows":[[...],...],"next":N} - rows From.. of those containing Search ("" = all);
    // Next is where the following page starts (-1 at the end). The file is read where the page
    // lies (a line index kept per file), never whole per request.
    // Sort: a column's number ("-" before it: descending); rows then come in that column's order,
    // numbers by value (an order kept per file and column).
    Answer Rows(const std::string& number, const std::string& file, const std::string& from, const std::string& search,
                const std::string& user, const std::string& sort = std::string());
    // A page that shows a CSV output through Rows, 50 rows at a time, with a search field.
    Answer Table(const std::string& number, const std::string& file, const std::string& user);
    // Whether requests need a login (after Bind).
    bool NeedsLogin() const { return login_; }
    // The user an "Authorization" header names with the right password; nullopt otherwise.
    std::optional<std::string> CheckLogin(const std::string& authorization) const;

private:
    std::string folder_;
    ViewerOptions options_;
    std::unique_ptr<report::JobBrowser> jobs_;
    std::unique_ptr<ReportIndex> index_;
    bool login_ = false;
    std::unique_ptr<http::FrontServer> server_;
    struct Cached {
        long long Stamp = 0;
        std::size_t Size = 0;
        std::shared_ptr<const std::string> Body;
    };
    std::mutex mutex_;
    std::map<std::string, Cached> cache_;
    std::size_t cachedBytes_ = 0;
    // Where each line of a CSV output begins (and the file's end), by path; rebuilt when the
    // file's time or size changes.
    struct LineIndex {
        long long Stamp = 0;
        std::size_t Size = 0;
        std::vector<std::uint64_t> Starts;
    };
    std::map<std::string, std::shared_ptr<const LineIndex>> lineIndexes_;
    // The report each address answered quickly named (its query checked), by the address as sent.
    // Read by both event loops for every report asked for, written when an address is new: the
    // loops read side by side instead of taking turns.
    std::shared_mutex quickMutex_;
    std::unordered_map<std::string, std::string> quickTables_;
    // The job list pages built at the store's change mark JobPagesMark, by user and query.
    std::int64_t jobPagesMark_ = -1;
    std::map<std::string, std::shared_ptr<const std::string>> jobPages_;
    Answer BuildJobs(const std::multimap<std::string, std::string>& query, const std::string& user);
    std::map<std::string, std::shared_ptr<const std::vector<std::uint32_t>>> sortOrders_;

    // Reuse: answer the bytes read before when the file's time and size are the same, and keep what
    // is read for that; false: the caller keeps the bytes (the report index), so they are not kept
    // twice.
    std::shared_ptr<const std::string> Load(const std::string& path, Answer& failure, std::shared_ptr<int>& fd,
                                            const SiteTexts& texts, bool reuse = true);
    // The report's file opened for reading: a regular file of the reports folder itself, reached
    // through no link; -1 otherwise.
    int OpenReport(const std::string& path);
    void Routes();
    // The report a query names once its values are checked; "" and Failure (in the address's
    // language, Texts) otherwise.
    std::string ReportOf(const std::multimap<std::string, std::string>& query, Answer& failure, const SiteTexts*& texts);
    std::string UserOf(const httplib::Request& request) const;
    // Whether File is an output of job Number that User ("" = anybody) may have; else Failure.
    bool Owned(const std::string& number, const std::string& file, const std::string& user, Answer& failure);
};

// True for a plain name: 1-100 characters of letters, digits, "-" and "_".
bool PlainName(const std::string& text);

}  // namespace znp::webviewer
