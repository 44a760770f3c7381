#include "ReportViewer.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <sstream>
#include <vector>

#include "HttpFront.h"

namespace znp::webviewer {

namespace fs = std::filesystem;

// The site's own texts in the language of the address's "Culture" ("en", "zh-CHT", else
// simplified Chinese): the requester's interface language, as the report form sends it.
struct SiteTexts {
    const char* Lang;
    const char* List;
    const char* BadRequest;
    const char* TooLong;
    const char* Repeated;  // followed by the key, then RepeatedAfter
    const char* RepeatedAfter;
    const char* BadTable;
    const char* BadReportId;
    const char* NotFound;
    const char* NotFoundText;
    const char* ReadFailed;
    const char* ReadFailedText;
};

namespace {

constexpr std::size_t kMaxValue = 256;
constexpr std::size_t kMaxCachedFile = 16u << 20;
constexpr std::size_t kMaxCache = 128u << 20;

std::string Html(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

const SiteTexts kSimplified = {"zh-CN", "报表清单", "请求无效", "查询参数过长", "查询参数 ", " 重复且不一致",
                               "MainTable 应为字母、数字、\"-\" 或 \"_\" 组成的报表名", "ReportID 无效", "报表不存在",
                               "找不到此报表, 可能尚未产生或已被删除", "读取失败", "无法读取报表"};
const SiteTexts kTraditional = {"zh-TW", "報表清單", "請求無效", "查詢參數過長", "查詢參數 ", " 重複且不一致",
                                "MainTable 應為字母、數字、\"-\" 或 \"_\" 組成的報表名", "ReportID 無效", "報表不存在",
                                "找不到此報表, 可能尚未產生或已被刪除", "讀取失敗", "無法讀取報表"};
const SiteTexts kEnglish = {"en", "Reports", "Bad request", "A query value is too long.", "The query key ",
                            " is given twice with different values.",
                            "MainTable must be a report name of letters, digits, \"-\" and \"_\".",
                            "ReportID is not valid.", "Report not found",
                            "There is no such report; it may not have been made yet, or it was deleted.", "Read error",
                            "The report could not be read."};

const SiteTexts& TextsFor(const std::string& culture) {
    std::string lower = culture;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.rfind("en", 0) == 0) return kEnglish;
    if (lower == "zh-cht" || lower == "zh-tw" || lower == "zh-hk") return kTraditional;
    return kSimplified;
}

ReportViewer::Answer Page(int status, const std::string& title, const std::string& text, const SiteTexts& t = kSimplified) {
    ReportViewer::Answer a;
    a.Status = status;
    a.Body = "<!DOCTYPE html>\n<html lang=\"" + std::string(t.Lang) + "\"><head><meta charset=\"utf-8\"><title>" +
             Html(title) + "</title></head><body><h1>" + Html(title) + "</h1><p>" + Html(text) + "</p><p><a href=\"/\">" +
             t.List + "</a></p></body></html>\n";
    return a;
}

}  // namespace

bool PlainName(const std::string& text) {
    if (text.empty() || text.size() > 100) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
    });
}

namespace {

http::FrontLimits ViewerLimits() {
    http::FrontLimits limits;
    limits.MaxBodyBytes = 64 * 1024;
    limits.MaxHeadBytes = 16 * 1024;
    limits.MaxHeaders = 64;
    limits.MaxBufferedBytes = 64u << 20;
    limits.HeadTimeoutMs = 5000;
    limits.BodyTimeoutMs = 10000;
    limits.KeepAliveMs = 10000;
    limits.Workers = 16;
    return limits;
}

}  // namespace

ReportViewer::ReportViewer(std::string reportsFolder)
    : folder_(std::move(reportsFolder)), server_(std::make_unique<http::FrontServer>(ViewerLimits())) {
    auto reply = [](httplib::Response& res, const Answer& a) {
        res.status = a.Status;
        res.set_content(a.Body, a.ContentType.c_str());
    };
    server_->Get("/Server/ReportView.aspx", [this, reply](const httplib::Request& req, httplib::Response& res) {
        std::multimap<std::string, std::string> query(req.params.begin(), req.params.end());
        Answer a = ReportView(query);
        if (a.StreamFd) {
            // Sent from the descriptor that was checked, never from the name opened again.
            std::shared_ptr<int> fd = a.StreamFd;
            res.set_chunked_content_provider("text/html; charset=utf-8", [fd](size_t, httplib::DataSink& sink) {
                char buffer[1 << 16];
                const ssize_t n = ::read(*fd, buffer, sizeof buffer);
                if (n > 0) return sink.write(buffer, static_cast<size_t>(n));
                if (n == 0) sink.done();
                return n == 0;
            });
            return;
        }
        reply(res, a);
    });
    server_->Get("/", [this, reply](const httplib::Request&, httplib::Response& res) { reply(res, JobList()); });
    server_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        const Answer a = Page(res.status, "错误 " + std::to_string(res.status), "无此页面或请求无效");
        res.set_content(a.Body, a.ContentType.c_str());
    });
    server_->SetRefusalBody([](int status, std::string& type, std::string& body) {
        const Answer a = Page(status, "错误 " + std::to_string(status), "请求无效或未及时送达");
        type = a.ContentType;
        body = a.Body;
    });
}

ReportViewer::~ReportViewer() { Stop(); }

int ReportViewer::Bind(const std::string& host, int port) { return server_->Bind(host, port); }

void ReportViewer::Listen() { server_->Serve(); }
void ReportViewer::Stop() {
    if (server_) server_->Stop();
}
bool ReportViewer::Running() const { return server_->Running(); }

ReportViewer::Answer ReportViewer::ReportView(const std::multimap<std::string, std::string>& query) {
    std::map<std::string, std::string> keys;
    std::string culture;
    for (const auto& [key, value] : query) {
        std::string lower = key;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower == "culture" && value.size() <= 16) culture = value;
    }
    const SiteTexts& t = TextsFor(culture);
    for (const auto& [key, value] : query) {
        if (key.size() > 64 || value.size() > kMaxValue) return Page(414, t.BadRequest, t.TooLong, t);
        std::string lower = key;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (keys.count(lower) && keys[lower] != value) return Page(400, t.BadRequest, t.Repeated + key + t.RepeatedAfter, t);
        keys[lower] = value;
    }
    const std::string table = keys["maintable"];
    const std::string report = keys["reportid"];
    if (!PlainName(table)) return Page(400, t.BadRequest, t.BadTable, t);
    if (!report.empty() && !PlainName(report)) return Page(400, t.BadRequest, t.BadReportId, t);
    const std::string path = (fs::path(folder_) / (table + ".html")).string();
    Answer failure;
    std::shared_ptr<int> fd;
    auto body = Load(path, failure, fd, t);
    if (!body) return failure;
    Answer a;
    if (fd) {
        a.StreamFile = path;
        a.StreamFd = fd;
        return a;
    }
    a.Body = *body;
    return a;
}

int ReportViewer::OpenReport(const std::string& path) {
    // O_NOFOLLOW: a link in the reports folder is never followed; O_NONBLOCK: a FIFO placed there
    // does not hang the worker (it is no regular file and is refused below).
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat info {};
    // The folder's real path is taken each time: it may be made, or moved, after the site starts.
    char real[PATH_MAX], folder[PATH_MAX];
    const bool inside = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::realpath(folder_.c_str(), folder) &&
                        ::realpath(path.c_str(), real) && fs::path(real).parent_path() == fs::path(folder);
    if (!inside) {
        ::close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::shared_ptr<const std::string> ReportViewer::Load(const std::string& path, Answer& failure, std::shared_ptr<int>& stream,
                                                      const SiteTexts& t) {
    const int opened = OpenReport(path);
    if (opened < 0) {
        failure = Page(404, t.NotFound, t.NotFoundText, t);
        return nullptr;
    }
    auto fd = std::shared_ptr<int>(new int(opened), [](int* f) {
        ::close(*f);
        delete f;
    });
    struct stat info {};
    ::fstat(*fd, &info);
    const long long stamp = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = cache_.find(path);
        if (it != cache_.end() && it->second.Stamp == stamp && it->second.Size == size) return it->second.Body;
    }
    if (size > kMaxCachedFile) {
        stream = fd;
        return std::make_shared<const std::string>();
    }
    std::string text;
    text.reserve(size);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(*fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failure = Page(500, t.ReadFailed, t.ReadFailedText, t);
            return nullptr;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > kMaxCachedFile) {
            // It grew since it was measured: sent as a stream from the start.
            ::lseek(*fd, 0, SEEK_SET);
            stream = fd;
            return std::make_shared<const std::string>();
        }
    }
    auto body = std::make_shared<const std::string>(std::move(text));
    std::lock_guard<std::mutex> lock(mutex_);
    auto& entry = cache_[path];
    cachedBytes_ -= entry.Body ? entry.Body->size() : 0;
    if (cachedBytes_ + body->size() > kMaxCache) {
        cache_.clear();
        cachedBytes_ = 0;
    }
    cache_[path] = Cached{stamp, size, body};
    cachedBytes_ += body->size();
    return body;
}

ReportViewer::Answer ReportViewer::JobList() {
    struct Item {
        fs::file_time_type When;
        std::string Name;
        std::uintmax_t Size;
    };
    std::vector<Item> items;
    std::error_code error;
    for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
        const fs::path& p = it->path();
        // A link is not listed: it would not be served.
        if (p.extension() != ".html" || it->symlink_status(error).type() != fs::file_type::regular) continue;
        const std::string name = p.stem().string();
        if (!PlainName(name)) continue;
        items.push_back({it->last_write_time(error), name, it->file_size(error)});
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.When > b.When || (a.When == b.When && a.Name < b.Name); });
    Answer a;
    a.Body = "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>报表清单</title></head><body>\n"
             "<h1>报表清单</h1>\n";
    if (items.empty()) a.Body += "<p id=\"none\">目前没有报表</p>\n";
    a.Body += "<table id=\"jobs\" border=\"1\" cellpadding=\"3\"><tr><th>报表</th><th>大小</th><th>文件</th></tr>\n";
    const std::size_t shown = std::min<std::size_t>(items.size(), 500);
    for (std::size_t i = 0; i < shown; ++i) {
        const std::string& n = items[i].Name;
        a.Body += "<tr><td><a href=\"/Server/ReportView.aspx?ReportID=KVTR42&amp;MainTable=" + n + "\">" + n + "</a></td><td>" +
                  std::to_string(items[i].Size) + "</td><td>" + n + ".html</td></tr>\n";
    }
    a.Body += "</table>\n</body></html>\n";
    return a;
}

}  // namespace znp::webviewer
