#include "ReportViewer.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <sstream>
#include <vector>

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

ReportViewer::ReportViewer(std::string reportsFolder)
    : folder_(std::move(reportsFolder)), server_(std::make_unique<httplib::Server>()) {
    auto reply = [](httplib::Response& res, const Answer& a) {
        res.status = a.Status;
        res.set_content(a.Body, a.ContentType.c_str());
    };
    server_->Get("/Server/ReportView.aspx", [this, reply](const httplib::Request& req, httplib::Response& res) {
        std::multimap<std::string, std::string> query(req.params.begin(), req.params.end());
        Answer a = ReportView(query);
        if (!a.StreamFile.empty()) {
            auto file = std::make_shared<std::ifstream>(a.StreamFile, std::ios::binary);
            res.set_content_provider("text/html; charset=utf-8", [file](size_t, httplib::DataSink& sink) {
                char buffer[1 << 16];
                file->read(buffer, sizeof buffer);
                const std::streamsize n = file->gcount();
                if (n > 0) sink.write(buffer, static_cast<size_t>(n));
                if (!*file) sink.done();
                return true;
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
    server_->set_payload_max_length(64 * 1024);
    // Small answers on a kept-alive connection would otherwise wait for the delayed ACK.
    server_->set_tcp_nodelay(true);
}

ReportViewer::~ReportViewer() { Stop(); }

int ReportViewer::Bind(const std::string& host, int port) {
    if (port == 0) return server_->bind_to_any_port(host.c_str());
    return server_->bind_to_port(host.c_str(), port) ? port : -1;
}

void ReportViewer::Listen() { server_->listen_after_bind(); }
void ReportViewer::Stop() {
    if (server_) server_->stop();
}
bool ReportViewer::Running() const { return server_->is_running(); }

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
    auto body = Load(path, failure, t);
    if (!body) return failure;
    Answer a;
    if (body->empty()) {
        a.StreamFile = path;
        return a;
    }
    a.Body = *body;
    return a;
}

std::shared_ptr<const std::string> ReportViewer::Load(const std::string& path, Answer& failure, const SiteTexts& t) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        failure = Page(404, t.NotFound, t.NotFoundText, t);
        return nullptr;
    }
    const long long stamp = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = cache_.find(path);
        if (it != cache_.end() && it->second.Stamp == stamp && it->second.Size == size) return it->second.Body;
    }
    if (size > kMaxCachedFile) return std::make_shared<const std::string>();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        failure = Page(500, t.ReadFailed, t.ReadFailedText, t);
        return nullptr;
    }
    auto body = std::make_shared<const std::string>(text.str());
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
        if (p.extension() != ".html" || !it->is_regular_file(error)) continue;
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
