// The web report site: "/Server/ReportView.aspx" with the query keys the report form builds
// (UserID, CompanyID, DbName, Culture, ReportID, ExtName, MainTable, IsPageBreak, SendKey) answers
// the HTML report "<reports>/<MainTable>.html"; "/" lists the reports there. Query values are
// checked before any file is touched: MainTable and ReportID are plain names (letters, digits,
// "-", "_"), every value is short, so no request reaches outside the reports folder. A report is
// opened without following a link, and only when its real path lies in the reports folder: a link
// placed there that points elsewhere answers 404. Requests come through the bounded front
// (services/httpfront), so slow clients cost no worker.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace znp::http {
class FrontServer;
}

namespace znp::webviewer {

// The site's own texts in one language.
struct SiteTexts;

class ReportViewer {
public:
    explicit ReportViewer(std::string reportsFolder);
    ~ReportViewer();
    ReportViewer(const ReportViewer&) = delete;
    ReportViewer& operator=(const ReportViewer&) = delete;

    // Binds (port 0 = any free port) and returns the port, or -1 when it cannot bind.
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
        std::string StreamFile;  // a report too large to cache: sent from this file
        std::shared_ptr<int> StreamFd;  // ... opened and checked already
    };
    Answer ReportView(const std::multimap<std::string, std::string>& query);
    Answer JobList();

private:
    std::string folder_;
    std::unique_ptr<http::FrontServer> server_;
    struct Cached {
        long long Stamp = 0;
        std::size_t Size = 0;
        std::shared_ptr<const std::string> Body;
    };
    std::mutex mutex_;
    std::map<std::string, Cached> cache_;
    std::size_t cachedBytes_ = 0;

    std::shared_ptr<const std::string> Load(const std::string& path, Answer& failure, std::shared_ptr<int>& fd,
                                            const SiteTexts& texts);
    // The report's file opened for reading: a regular file of the reports folder itself, reached
    // through no link; -1 otherwise.
    int OpenReport(const std::string& path);
};

// True for a plain name: 1-100 characters of letters, digits, "-" and "_".
bool PlainName(const std::string& text);

}  // namespace znp::webviewer
