/*
 * Serves a folder of reports over HTTP through an `http::FrontServer`, with an optional job store
 * (`report::JobBrowser`) that lists jobs and ties each output file to the job and user that made
 * it. `Routes` wires the paths to handlers. "/Server/ReportView.aspx" turns its query into a
 * report name with `ReportOf` and answers from `ReportIndex` memory or through `Load`, which opens
 * the file only via `OpenReport`. "/", "/Output", "/Table" and "/Rows" use `Jobs`, `Owned` and the
 * CSV paging code. Files up to 16 MiB go out as shared strings and larger ones are streamed from
 * the descriptor that was checked. `mutex_` guards the caches kept here (`cache_`, `jobPages_`,
 * `lineIndexes_`, `sortOrders_`), while `Bind` decides `login_`, which every handler reads, before
 * `Listen` serves.
 */
#include "ReportViewer.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <sstream>
#include <thread>
#include <vector>

#include "HttpFront.h"
#include "JobBrowse.h"
#include "ReportIndex.h"
#include "Kvtr42C/Protocol.h"
#include "ReportText.h"
#include "platform/Markup.h"

namespace znp::webviewer {

namespace fs = std::filesystem;

// The site's own texts in the language of the address's "Culture" ("en", "zh-CHT", else
// simplified Chinese): the requester's interface language, as the report form sends it.
struct SiteTexts {
    // Goes into the pages' `html lang` attribute, so a page states the language it was written in,
    // whatever `Culture` value chose it.
    const char* Lang;
    // Link text back to "/" on every page built by `Page` with these texts.
    const char* List;
    const char* BadRequest;
    const char* TooLong;
    const char* Repeated;  // followed by the key, then RepeatedAfter
    const char* RepeatedAfter;
    const char* BadTable;
    const char* BadReportId;
    const char* NotFound;
    // The body text of the 404 page that `Load` gives when `OpenReport` refuses or cannot open the
    // path.
    const char* NotFoundText;
    const char* ReadFailed;
    const char* ReadFailedText;
};

namespace {

// Longest query value accepted by `ReportOf` and `BuildJobs`; a longer one is answered with 414
// before any name is checked.
constexpr std::size_t kMaxValue = 256;
// 16 MiB: a file larger than this is never read into memory or cached; `Load` hands back its
// descriptor to be streamed instead.
constexpr std::size_t kMaxCachedFile = 16u << 20;
// 128 MiB: the bound on the sum of bodies in `cache_`; when adding one would pass it, the whole
// cache is emptied first.
constexpr std::size_t kMaxCache = 128u << 20;

// Every value that comes from a request, a file name or the job store goes through this before it
// is placed in a page.
std::string Html(const std::string& text) { return EscapeMarkup(text); }

// The default: used when `Culture` is absent, too long or not recognised by `TextsFor`, and by
// every page outside the report view.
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

// Compares case-insensitively: "EN-us" becomes "en-us", which starts with "en", so English;
// "zh-CHT" becomes "zh-cht", so traditional; "" or "fr" falls through to simplified.
const SiteTexts& TextsFor(const std::string& culture) {
    std::string lower = culture;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.rfind("en", 0) == 0) return kEnglish;
    if (lower == "zh-cht" || lower == "zh-tw" || lower == "zh-hk") return kTraditional;
    return kSimplified;
}

// A complete HTML page with one heading and one paragraph; the title and text are escaped, and the
// back link comes from the constant texts.
ReportViewer::Answer Page(int status, const std::string& title, const std::string& text, const SiteTexts& t = kSimplified) {
    ReportViewer::Answer a;
    a.Status = status;
    a.Body = "<!DOCTYPE html>\n<html lang=\"" + std::string(t.Lang) + "\"><head><meta charset=\"utf-8\"><title>" +
             Html(title) + "</title></head><body><h1>" + Html(title) + "</h1><p>" + Html(text) + "</p><p><a href=\"/\">" +
             t.List + "</a></p></body></html>\n";
    return a;
}

}  // namespace

// 1 to 100 ASCII letters, digits, "-" or "_", so with no "." or "/" a name cannot leave the
// reports folder once ".html" is added. "KVTR42_0001" passes; "a/b", "" and any byte above 0x7F
// fail.
bool PlainName(const std::string& text) {
    if (text.empty() || text.size() > 100) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '_';
    });
}

namespace {

// The front server's bounds on request size, header count, buffered bytes and time, applied before
// any route sees a request.
http::FrontLimits ViewerLimits() {
    http::FrontLimits limits;
    limits.MaxBodyBytes = 64 * 1024;
    limits.MaxHeadBytes = 16 * 1024;
    limits.MaxHeaders = 64;
    limits.MaxBufferedBytes = 64u << 20;
    limits.HeadTimeoutMs = 5000;
    limits.BodyTimeoutMs = 10000;
    limits.KeepAliveMs = 10000;
    // The handlers that may read files or query the job store run on these threads; the loops only
    // give quick answers from memory.
    limits.Workers = 16;
    // A loop per core: the pages in memory are answered by the loops themselves.
    limits.Loops = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    return limits;
}

}  // namespace

// No database (so no job store), no users and no forced login: `Bind` then demands a login only
// for a non-loopback host, and with no users such a `Bind` fails.
ReportViewer::ReportViewer(std::string reportsFolder) : ReportViewer(ViewerOptions{std::move(reportsFolder), "", {}, false}) {}

// `index_` starts watching the folder as the viewer is built; routes are installed here, while
// `login_` is only decided later in `Bind`.
ReportViewer::ReportViewer(ViewerOptions options)
    : folder_(options.Reports), options_(std::move(options)), index_(std::make_unique<ReportIndex>(folder_)),
      server_(std::make_unique<http::FrontServer>(ViewerLimits())) {
    // Without a database `jobs_` stays null: "/" then shows the folder's list page, and `Owned`
    // lets outputs through only when no login is required.
    if (!options_.Database.empty()) jobs_ = std::make_unique<report::JobBrowser>(options_.Database);
    Routes();
}

// Three reply forms: `reply` copies `Body`; `send` also handles a shared body (`Shared`) and a
// descriptor to stream (`StreamFd`), which takes precedence.
void ReportViewer::Routes() {
    auto reply = [](httplib::Response& res, const Answer& a) {
        res.status = a.Status;
        res.set_content(a.Body, a.ContentType.c_str());
    };
    auto send = [reply](httplib::Response& res, const Answer& a) {
        if (!a.StreamFd) {
            if (a.Shared) {
                // The cached body is shared, not copied, by every request that sends it.
                std::shared_ptr<const std::string> body = a.Shared;
                res.status = a.Status;
                // The provider's lambda holds the `shared_ptr`, so the string lives until the
                // response is written even if the cache drops it. For a 100-byte body asked at
                // offset 64 for 64 bytes, it writes min(64, 36) = 36.
                res.set_content_provider(body->size(), a.ContentType.c_str(),
                                         [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                             return sink.write(body->data() + offset, std::min(length, body->size() - offset));
                                         });
                return;
            }
            return reply(res, a);
        }
        // Sent from the descriptor that was checked, never from the name opened again.
        std::shared_ptr<int> fd = a.StreamFd;
        // Reads 64 KiB at a time from the descriptor's current offset. End of file calls `done`
        // and returns true; a read error returns false, which ends the response. The captured
        // `shared_ptr` closes the descriptor when the provider is destroyed.
        res.set_chunked_content_provider(a.ContentType.c_str(), [fd](size_t, httplib::DataSink& sink) {
            char buffer[1 << 16];
            const ssize_t n = ::read(*fd, buffer, sizeof buffer);
            if (n > 0) return sink.write(buffer, static_cast<size_t>(n));
            if (n == 0) sink.done();
            return n == 0;
        });
    };
    server_->Get("/Server/ReportView.aspx", [this, send](const httplib::Request& req, httplib::Response& res) {
        // A multimap keeps every repeated key, so `ReportOf` can refuse one given twice with
        // different values.
        std::multimap<std::string, std::string> query(req.params.begin(), req.params.end());
        Answer a = ReportView(query);
        // `ReportOf` has already refused differing repeats, so the loop below finds the table the
        // report was served for.
        if (login_ && a.Status == 200) {
            // Behind a login a report is the user's only when one of their jobs wrote it.
            std::string table;
            for (const auto& [key, value] : query) {
                std::string lower = key;
                std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                if (lower == "maintable") table = value;
            }
            // A table such as "KVTR4212345678_x" (at least 14 chars, prefix "KVTR42") gives job
            // number "12345678"; any other table gives "", which `Owned` then has to accept or
            // refuse.
            const std::string number = table.size() >= 14 && table.rfind("KVTR42", 0) == 0 ? table.substr(6, 8) : "";
            // `Output` checks the job and file for this user and reads the file again; only its
            // failure is used, replacing the report with a 403-like or 404/503 page.
            const Answer own = Output(number, table + ".html", UserOf(req));
            if (own.Status != 200) a = own;
        }
        send(res, a);
    });
    // An absent "from" becomes "0"; the other absent parameters arrive as "" from
    // `get_param_value`.
    server_->Get("/Rows", [this, reply](const httplib::Request& req, httplib::Response& res) {
        reply(res, Rows(req.get_param_value("job"), req.get_param_value("file"),
                        req.has_param("from") ? req.get_param_value("from") : "0", req.get_param_value("q"), UserOf(req),
                        req.get_param_value("sort")));
    });
    server_->Get("/Table", [this, reply](const httplib::Request& req, httplib::Response& res) {
        reply(res, Table(req.get_param_value("job"), req.get_param_value("file"), UserOf(req)));
    });
    server_->Get("/Output", [this, send](const httplib::Request& req, httplib::Response& res) {
        send(res, Output(req.get_param_value("job"), req.get_param_value("file"), UserOf(req)));
    });
    // Without a job store the query is ignored and every request gets the folder's list page.
    server_->Get("/", [this, reply, send](const httplib::Request& req, httplib::Response& res) {
        if (!jobs_) return send(res, JobList());
        std::multimap<std::string, std::string> query(req.params.begin(), req.params.end());
        send(res, Jobs(query, UserOf(req)));
    });
    // Runs before routing for every path: without a login requirement, or with credentials that
    // `CheckLogin` accepts, the request goes on to its route; otherwise a 401 with a Basic
    // challenge makes browsers ask for a user.
    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (!login_ || CheckLogin(req.get_header_value("Authorization"))) return httplib::Server::HandlerResponse::Unhandled;
        const Answer a = Page(401, "需要登录", "请以报表服务器设定中的用户登录");
        res.status = 401;
        res.set_header("WWW-Authenticate", "Basic realm=\"kvtr42-webviewer\", charset=\"UTF-8\"");
        res.set_content(a.Body, a.ContentType.c_str());
        return httplib::Server::HandlerResponse::Handled;
    });
    // Fills only an empty body, such as httplib's own 404 for an unknown path; pages the handlers
    // built are left as they are.
    server_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        const Answer a = Page(res.status, "错误 " + std::to_string(res.status), "无此页面或请求无效");
        res.set_content(a.Body, a.ContentType.c_str());
    });
    // The loop answers itself what is in memory already: the list page of the folder and the
    // reports read before and not touched since. Behind a login (which may need the job store)
    // every request goes to a worker.
    server_->SetQuickAnswer([this](const http::QuickRequest& request, http::QuickAnswer& answer) {
        // Returning false passes the request to a worker, which runs the full route.
        if (login_) return false;
        const std::size_t mark = request.Target.find('?');
        const std::string_view path = request.Target.substr(0, mark);
        if (path == "/") {
            // With a job store "/" is per-user and per-query, and any query on "/" is left to the
            // worker too.
            if (jobs_ || mark != std::string_view::npos) return false;
            answer.Body = index_->QuickListPage();
        } else if (path == "/Server/ReportView.aspx" && mark != std::string_view::npos) {
            // The report an address names depends on the address alone: a browser's or a form's
            // address, asked again and again, is decoded and checked once.
            const std::string target(request.Target);
            // The key is the raw target, so "?MainTable=a" and "?maintable=a" are separate entries
            // naming the same table.
            std::string table;
            {
                std::shared_lock lock(quickMutex_);
                auto it = quickTables_.find(target);
                if (it != quickTables_.end()) table = it->second;
            }
            // Only addresses that decode to a table are remembered; a failing one returns false so
            // a worker builds the error page in the requested language.
            if (table.empty()) {
                httplib::Params params;
                httplib::detail::parse_query_text(target.substr(mark + 1), params);
                Answer failure;
                const SiteTexts* texts = nullptr;
                table = ReportOf(std::multimap<std::string, std::string>(params.begin(), params.end()), failure, texts);
                if (table.empty()) return false;
                std::unique_lock lock(quickMutex_);
                // At 4096 entries the whole map is dropped rather than one entry; `emplace` keeps
                // an entry another loop stored first.
                if (quickTables_.size() >= 4096) quickTables_.clear();
                quickTables_.emplace(target, table);
            }
            answer.Body = index_->QuickCached(table);
        } else {
            return false;
        }
        answer.ContentType = "text/html; charset=utf-8";
        return answer.Body != nullptr;
    });
    // The page for requests the front server refuses itself (limits or timeouts), before any route
    // runs.
    server_->SetRefusalBody([](int status, std::string& type, std::string& body) {
        const Answer a = Page(status, "错误 " + std::to_string(status), "请求无效或未及时送达");
        type = a.ContentType;
        body = a.Body;
    });
}

ReportViewer::~ReportViewer() { Stop(); }

int ReportViewer::Bind(const std::string& host, int port) {
    // Only the loopback addresses are the machine's own: any other one is reachable by others.
    login_ = options_.RequireLogin || !(host == "127.0.0.1" || host == "::1" || host == "localhost");
    // A login with no users could never succeed, so binding fails with -1 and nothing is served.
    if (login_ && options_.Users.empty()) return -1;
    return server_->Bind(host, port);
}

namespace {

// Standard alphabet; stops at the first "=" and returns "" for any other byte, whitespace
// included, which `CheckLogin` then refuses for lack of a colon.
std::string Base64Decode(const std::string& text) {
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        int d;
        if (c >= 'A' && c <= 'Z') d = c - 'A';
        else if (c >= 'a' && c <= 'z') d = c - 'a' + 26;
        else if (c >= '0' && c <= '9') d = c - '0' + 52;
        else if (c == '+') d = 62;
        else if (c == '/') d = 63;
        else if (c == '=') break;
        else return "";
        // `value` keeps growing and wraps as unsigned, but each output byte takes the 8 bits just
        // above the leftover ones. For "TQ==": T=19, then 19<<6|16 = 1232 with 12 bits; 4 bits are
        // left, and (1232>>4)&0xff = 77, "M".
        value = (value << 6) | static_cast<unsigned>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xff);
        }
    }
    return out;
}

// Compares without stopping at the first difference, so the time taken tells nothing of the
// password.
bool SameSecret(const std::string& a, const std::string& b) {
    // A length difference alone makes `diff` nonzero; bytes of `a` past the end of `b` are
    // compared with 0, so "ab" against "abc" is false.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    return diff == 0;
}

}  // namespace

// The header is capped at 1024 chars and the scheme must be exactly "Basic ". The user is
// everything before the first colon, so a password may hold colons. An empty user, an unknown user
// or one with an empty stored password is refused; the user's name is returned.
std::optional<std::string> ReportViewer::CheckLogin(const std::string& authorization) const {
    if (authorization.size() > 1024 || authorization.rfind("Basic ", 0) != 0) return std::nullopt;
    const std::string pair = Base64Decode(authorization.substr(6));
    const auto colon = pair.find(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    const std::string user = pair.substr(0, colon);
    const auto it = options_.Users.find(user);
    if (it == options_.Users.end() || it->second.empty() || !SameSecret(pair.substr(colon + 1), it->second)) return std::nullopt;
    return user;
}

// "" without a login, which `Owned` and `Jobs` pass on as the owner. With a login, the pre-routing
// handler has already refused bad credentials, so here the name is found.
std::string ReportViewer::UserOf(const httplib::Request& request) const {
    if (!login_) return "";
    return CheckLogin(request.get_header_value("Authorization")).value_or("");
}

void ReportViewer::Listen() { server_->Serve(); }
// Also reached from the destructor; the null check covers a viewer whose server was never made.
void ReportViewer::Stop() {
    if (server_) server_->Stop();
}
bool ReportViewer::Running() const { return server_->Running(); }

// Two passes: the first finds "Culture" (any case, at most 16 chars, the last one wins), so that
// errors found in the second are in that language; `texts` is set even on failure. An empty result
// means failure, since `PlainName` refuses "".
std::string ReportViewer::ReportOf(const std::multimap<std::string, std::string>& query, Answer& failure, const SiteTexts*& texts) {
    std::map<std::string, std::string> keys;
    std::string culture;
    for (const auto& [key, value] : query) {
        std::string lower = key;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower == "culture" && value.size() <= 16) culture = value;
    }
    const SiteTexts& t = TextsFor(culture);
    texts = &t;
    for (const auto& [key, value] : query) {
        // A key over 64 chars or a value over 256 stops the whole request with 414, whichever key
        // it is.
        if (key.size() > 64 || value.size() > kMaxValue) {
            failure = Page(414, t.BadRequest, t.TooLong, t);
            return "";
        }
        std::string lower = key;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // Keys match case-insensitively: "MainTable=A&maintable=A" passes;
        // "MainTable=A&MAINTABLE=B" gives 400 naming "MAINTABLE" as it was written.
        if (keys.count(lower) && keys[lower] != value) {
            failure = Page(400, t.BadRequest, t.Repeated + key + t.RepeatedAfter, t);
            return "";
        }
        keys[lower] = value;
    }
    const std::string table = keys["maintable"];
    const std::string report = keys["reportid"];
    if (!PlainName(table)) {
        failure = Page(400, t.BadRequest, t.BadTable, t);
        return "";
    }
    // ReportID is optional and only checked; the report served depends on MainTable alone.
    if (!report.empty() && !PlainName(report)) {
        failure = Page(400, t.BadRequest, t.BadReportId, t);
        return "";
    }
    return table;
}

// The index's memory is tried first. The change count is taken before the read, so that `Keep` can
// drop bytes that changed while they were being read.
ReportViewer::Answer ReportViewer::ReportView(const std::multimap<std::string, std::string>& query) {
    Answer failure;
    const SiteTexts* texts = nullptr;
    const std::string table = ReportOf(query, failure, texts);
    if (table.empty()) return failure;
    const SiteTexts& t = *texts;
    Answer a;
    if ((a.Shared = index_->Cached(table))) return a;
    // The bytes are kept for the next requests only when nothing changed while they were read.
    const std::uint64_t seen = index_->Changes();
    const std::string path = (fs::path(folder_) / (table + ".html")).string();
    std::shared_ptr<int> fd;
    // The time and size of a file written twice within the clock's step may not tell the two
    // apart: while the folder is watched, what the index does not hold is read afresh.
    auto body = Load(path, failure, fd, t, !index_->Watching());
    if (!body) return failure;
    // A file over the cap comes back as an empty body plus `fd`; it is streamed and never given to
    // `Keep`.
    if (fd) {
        a.StreamFile = path;
        a.StreamFd = fd;
        return a;
    }
    index_->Keep(table, seen, body);
    a.Shared = body;
    return a;
}

// Returns an open descriptor the caller must close, or -1. The file must be regular, and the
// resolved path's parent must equal the resolved folder, so a folder reached through a link still
// matches.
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
    // The check is done, so the descriptor is put back to blocking for the reads and streaming
    // that follow.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Three outcomes: null with `failure` set; an empty non-null body with `stream` set, meaning the
// caller streams from that descriptor; or the file's bytes.
std::shared_ptr<const std::string> ReportViewer::Load(const std::string& path, Answer& failure, std::shared_ptr<int>& stream,
                                                      const SiteTexts& t, bool reuse) {
    const int opened = OpenReport(path);
    if (opened < 0) {
        failure = Page(404, t.NotFound, t.NotFoundText, t);
        return nullptr;
    }
    // The deleter closes the descriptor when the last holder drops it: at return on the in-memory
    // paths, or when a streamed response ends.
    auto fd = std::shared_ptr<int>(new int(opened), [](int* f) {
        ::close(*f);
        delete f;
    });
    struct stat info {};
    ::fstat(*fd, &info);
    // Nanoseconds since the epoch: `tv_sec` 2 and `tv_nsec` 500 give 2000000500, compared together
    // with the size to decide whether cached bytes still match.
    const long long stamp = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    if (reuse) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = cache_.find(path);
        if (it != cache_.end() && it->second.Stamp == stamp && it->second.Size == size) return it->second.Body;
    }
    // Judged on the size at `fstat`; the read loop below catches a file that grew past the cap
    // afterwards.
    if (size > kMaxCachedFile) {
        stream = fd;
        return std::make_shared<const std::string>();
    }
    std::string text;
    text.reserve(size);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(*fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried; any other error gives the 500 page.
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
    // Without reuse the bytes are only returned; keeping them is then left to the index through
    // `Keep`.
    if (!reuse) return body;
    std::lock_guard<std::mutex> lock(mutex_);
    auto& entry = cache_[path];
    // The old bytes of this path are subtracted first. With 120 MiB cached and a 5 MiB entry
    // replaced by 14 MiB, 115 + 14 = 129 exceeds 128, so everything is cleared and only the new 14
    // MiB remain.
    cachedBytes_ -= entry.Body ? entry.Body->size() : 0;
    if (cachedBytes_ + body->size() > kMaxCache) {
        cache_.clear();
        cachedBytes_ = 0;
    }
    cache_[path] = Cached{stamp, size, body};
    cachedBytes_ += body->size();
    return body;
}

// Answered with the `Answer` defaults for status and type; the page body is shared, not copied.
ReportViewer::Answer ReportViewer::JobList() {
    // The index's page, shared by every request until the folder changes.
    Answer a;
    a.Shared = index_->ListPage();
    return a;
}

}  // namespace znp::webviewer

namespace znp::webviewer {

namespace {

// The content type of an output by its extension; "" for a kind the site does not serve.
std::string OutputType(const std::string& file) {
    // The part before the last dot must be a `PlainName`: "KVTR42_1.csv" gives CSV, while
    // "a.b.html", "x" or "../a.pdf" give "".
    const auto dot = file.rfind('.');
    if (dot == std::string::npos || !PlainName(file.substr(0, dot))) return "";
    const std::string ext = file.substr(dot + 1);
    if (ext == "html") return "text/html; charset=utf-8";
    if (ext == "pdf") return "application/pdf";
    if (ext == "csv") return "text/csv; charset=utf-8";
    if (ext == "xlsx") return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    return "";
}

// Percent-encodes each byte other than ASCII letters, digits, "-", "_" and ".": "a b" becomes
// "a%20b", and each byte of a UTF-8 character becomes its own "%XX".
std::string UrlPart(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.') out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Seconds since the epoch, truncated, shown in the server's local zone; zero or less means no time
// and gives "".
std::string LocalTime(double at) {
    if (at <= 0) return "";
    const std::time_t t = static_cast<std::time_t>(at);
    std::tm tm{};
    localtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &tm);
    return text;
}

// The conditions of a request in a line: "caption value" of those given, cut short.
std::string ConditionsInShort(const Variant& package) {
    std::string line;
    try {
        const auto request = protocol::ConditionPackage::FromVariant(package, protocol::kDbCodePage);
        for (std::size_t i = 0; i < request.Texts.size() && i < request.Values.size(); ++i) {
            if (request.Values[i].IsArray()) continue;
            const std::string value = VarToStr(request.Values[i]);
            if (value.empty()) continue;
            if (!line.empty()) line += "; ";
            line += request.Texts[i].Caption + " " + value;
            if (line.size() > 200) break;
        }
    } catch (const std::exception&) {
        return "";
    }
    const std::string cut = repaircalls::CutDbText(line, 160);
    return repaircalls::DbToUtf8(cut) + (cut.size() < line.size() ? "…" : "");
}

// An unknown status gives "", and the caller then shows the raw status text instead.
const char* StatusText(const std::string& status) {
    if (status == report::status::kQueued) return "排队中";
    if (status == report::status::kRegistered) return "由客户端执行";
    if (status == report::status::kRunning) return "执行中";
    if (status == report::status::kScheduled) return "等待下次执行";
    if (status == report::status::kDone) return "完成";
    if (status == report::status::kFailed) return "失败";
    if (status == report::status::kCancelled) return "已取消";
    return "";
}

// Outputs are stored as paths but matched and linked by file name alone.
std::string FileName(const std::string& path) { return fs::path(path).filename().string(); }

}  // namespace

// Whole pages are cached per user and query, e.g. user "ann" with page=2 gives key "ann\0page=2".
// They live until the store's change mark moves. If the mark cannot be read, nothing is cached or
// looked up and the page is built afresh.
ReportViewer::Answer ReportViewer::Jobs(const std::multimap<std::string, std::string>& query, const std::string& user) {
    std::optional<std::int64_t> mark;
    try {
        mark = jobs_->ChangeMark();
    } catch (const std::exception&) {
    }
    std::string key = user;
    for (const auto& [k, v] : query) key.append(1, '\0').append(k).append(1, '=').append(v);
    if (mark) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (*mark != jobPagesMark_) {
            jobPages_.clear();
            jobPagesMark_ = *mark;
        }
        auto it = jobPages_.find(key);
        if (it != jobPages_.end()) {
            Answer a;
            a.Shared = it->second;
            return a;
        }
    }
    Answer a = BuildJobs(query, user);
    // Only 200 pages with a key of at most 4096 bytes are kept; at 256 pages the whole map is
    // dropped.
    if (mark && a.Status == 200 && key.size() <= 4096) {
        auto body = std::make_shared<const std::string>(std::move(a.Body));
        a.Body.clear();
        a.Shared = body;
        std::lock_guard<std::mutex> lock(mutex_);
        // Only a page built at the mark still current is kept: a commit since then may be missing.
        if (*mark == jobPagesMark_) {
            if (jobPages_.size() >= 256) jobPages_.clear();
            jobPages_[key] = body;
        }
    }
    return a;
}

// Keys match case-sensitively, unlike `ReportOf`, and the last of a repeated key wins. An absent
// page means 1, while a page that is not 1 to 7 digits becomes 0, left for `JobFilterError` to
// judge.
ReportViewer::Answer ReportViewer::BuildJobs(const std::multimap<std::string, std::string>& query, const std::string& user) {
    report::JobFilter filter;
    filter.Owner = user;
    std::string pageText = "1", userText;
    for (const auto& [key, value] : query) {
        if (value.size() > kMaxValue) return Page(414, "请求无效", "查询参数过长");
        if (key == "number") filter.Number = value;
        else if (key == "user") userText = value;
        else if (key == "date") filter.Day = value;
        else if (key == "page") pageText = value;
    }
    // Requester ids are stored in the database's code page; the browser's text is UTF-8. A
    // character that code page lacks becomes "?", which no id holds.
    filter.User = userText.empty() ? std::string() : WideToBytes(BytesToWide(userText, "65001"), protocol::kDbCodePage);
    const bool pageOk = !pageText.empty() && pageText.size() <= 7 &&
                        std::all_of(pageText.begin(), pageText.end(), [](char c) { return c >= '0' && c <= '9'; });
    filter.Page = pageOk ? std::stoi(pageText) : 0;
    const std::string wrong = report::JobFilterError(filter);
    if (wrong == "number") return Page(400, "请求无效", "单号应为 1 到 8 位数字");
    if (wrong == "user") return Page(400, "请求无效", "申请人不应含控制字符, 且至多 64 个字符");
    if (wrong == "date") return Page(400, "请求无效", "日期应为实际的日期, 格式 yyyy-mm-dd");
    if (!wrong.empty()) return Page(400, "请求无效", "页码应为从 1 开始的数字");
    report::JobPage page;
    try {
        page = jobs_->Browse(filter);
    } catch (const std::exception&) {
        return Page(503, "读取失败", "暂时无法读取作业记录, 请稍后再试");
    }
    // At least one page even with no jobs. Total 51 with 25 per page gives (51+24)/25 = 3; Total 0
    // gives max(1, 0) = 1.
    const int pages = std::max(1, (page.Total + filter.PerPage - 1) / filter.PerPage);
    // The search as query text, for the page links.
    std::string search;
    if (!filter.Number.empty()) search += "&number=" + UrlPart(filter.Number);
    if (!userText.empty()) search += "&user=" + UrlPart(userText);
    if (!filter.Day.empty()) search += "&date=" + UrlPart(filter.Day);
    // A page past the last one is a 404 that still links to page 1 of the same search; `search` is
    // escaped because it sits in an attribute, so "&" becomes "&amp;".
    if (filter.Page > pages) {
        Answer a = Page(404, "没有这一页",
                        "第 " + std::to_string(filter.Page) + " 页不存在: 共 " + std::to_string(page.Total) + " 个作业, " +
                            std::to_string(pages) + " 页");
        const std::string first = "<p><a id=\"first\" href=\"/?page=1" + Html(search) + "\">第 1 页</a></p>";
        a.Body.insert(a.Body.rfind("</body>"), first);
        return a;
    }
    Answer a;
    std::string& b = a.Body;
    b = "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>报表清单</title></head><body>\n"
        "<h1>报表清单</h1>\n<form method=\"get\" action=\"/\">单号 <input name=\"number\" value=\"" + Html(filter.Number) +
        "\"> 申请人 <input name=\"user\" value=\"" + Html(userText) + "\"> 日期 <input name=\"date\" type=\"date\" value=\"" +
        Html(filter.Day) + "\"> <button>查询</button></form>\n";
    b += "<p id=\"count\">共 " + std::to_string(page.Total) + " 个作业, 第 " + std::to_string(filter.Page) + "/" +
         std::to_string(pages) + " 页</p>\n";
    if (page.Jobs.empty()) b += "<p id=\"none\">没有符合条件的作业</p>\n";
    b += "<table id=\"jobs\" border=\"1\" cellpadding=\"3\"><tr><th>单号</th><th>报表</th><th>申请人</th><th>时间</th>"
         "<th>状态</th><th>条件</th><th>输出</th></tr>\n";
    for (const auto& job : page.Jobs) {
        // The module's status begins with the report's title ("叫修单列表: ...").
        std::string title = repaircalls::DbToUtf8(job.ProgramId);
        const std::string result = repaircalls::DbToUtf8(job.LastResult);
        const auto colon = result.find(": ");
        // Only after a successful run, and when ": " occurs within the result's first 60 bytes,
        // does the text before it replace the program id as the title.
        if (job.LastOk.value_or(false) && colon != std::string::npos && colon <= 60) title = result.substr(0, colon);
        std::string state = StatusText(job.Status);
        if (state.empty()) state = job.Status;
        b += "<tr class=\"job\"><td>" + Html(job.Number) + "</td><td>" + Html(title) + "</td><td>" +
             Html(repaircalls::DbToUtf8(job.UserId)) + "</td><td>" + Html(LocalTime(job.StatusAt)) + "</td><td title=\"" +
             Html(result) + "\">" + Html(state) + "</td><td>" + Html(ConditionsInShort(job.Package)) + "</td><td>";
        // Servable outputs link to "/Output" with the uppercased extension as the label ("csv"
        // becomes "CSV"); others are shown as plain names; CSV also gets a "/Table" link.
        for (const auto& output : job.Outputs) {
            const std::string file = FileName(output);
            const auto dot = file.rfind('.');
            const std::string kind = dot == std::string::npos ? file : file.substr(dot + 1);
            if (OutputType(file).empty()) {
                b += Html(file) + " ";
                continue;
            }
            std::string label = kind;
            std::transform(label.begin(), label.end(), label.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            b += "<a href=\"/Output?job=" + UrlPart(job.Number) + "&amp;file=" + UrlPart(file) + "\">" + Html(label) + "</a> ";
            if (kind == "csv")
                b += "<a href=\"/Table?job=" + UrlPart(job.Number) + "&amp;file=" + UrlPart(file) + "\">" + "表格</a> ";
        }
        b += "</td></tr>\n";
    }
    b += "</table>\n<p>";
    // Previous and next links carry the same search, so paging keeps the filter.
    if (filter.Page > 1)
        b += "<a id=\"prev\" href=\"/?page=" + std::to_string(filter.Page - 1) + Html(search) + "\">上一页</a> ";
    if (filter.Page < pages)
        b += "<a id=\"next\" href=\"/?page=" + std::to_string(filter.Page + 1) + Html(search) + "\">下一页</a>";
    b += "</p>\n</body></html>\n";
    return a;
}

// The file type is checked first. Without a job store, only a site without a login may serve the
// file, since there is no owner to check. With a store, the job must be found for this number and
// user, and the file must be one of its outputs by name; a store exception gives 503.
bool ReportViewer::Owned(const std::string& number, const std::string& file, const std::string& user, Answer& failure) {
    if (OutputType(file).empty()) {
        failure = Page(400, "请求无效", "文件名无效");
        return false;
    }
    if (!jobs_) {
        // Without a job store only the reports themselves are served, as "/Server/ReportView.aspx".
        if (!login_) return true;
        failure = Page(404, "报表不存在", "找不到此作业");
        return false;
    }
    std::optional<report::JobInfo> job;
    try {
        job = jobs_->Find(number, user);
    } catch (const std::exception&) {
        failure = Page(503, "读取失败", "暂时无法读取作业记录, 请稍后再试");
        return false;
    }
    if (!job) {
        failure = Page(404, "报表不存在", "找不到此作业");
        return false;
    }
    if (std::none_of(job->Outputs.begin(), job->Outputs.end(), [&](const std::string& o) { return FileName(o) == file; })) {
        failure = Page(404, "报表不存在", "此作业没有这个文件");
        return false;
    }
    return true;
}

// The content type comes from the extension alone; a file over the cap is streamed from the
// descriptor `Load` checked.
ReportViewer::Answer ReportViewer::Output(const std::string& number, const std::string& file, const std::string& user) {
    Answer failure;
    if (!Owned(number, file, user, failure)) return failure;
    const std::string type = OutputType(file);
    std::shared_ptr<int> fd;
    const std::string path = (fs::path(folder_) / file).string();
    auto body = Load(path, failure, fd, kSimplified);
    if (!body) return failure;
    Answer a;
    a.ContentType = type;
    if (fd) a.StreamFd = fd;
    else a.Shared = body;
    return a;
}

namespace {

constexpr int kRowsPerPage = 50;

std::string Json(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else if (c == '<') {
            out += "\\u003c";  // never "</script>" in a reply a page might inline
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The fields of one CSV line (quotes as the report's CSV writes them).
std::vector<std::string> CsvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') fields.back() += '"', ++i;
            else if (c == '"') quoted = false;
            else fields.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else if (c != '\r' && c != '\n') {
            fields.back() += c;
        }
    }
    return fields;
}

std::string JsonRow(const std::vector<std::string>& fields) {
    std::string out = "[";
    for (std::size_t i = 0; i < fields.size(); ++i) out += (i ? "," : "") + Json(fields[i]);
    return out + "]";
}

// `pread` reads at absolute offsets without moving the descriptor's position, and short reads
// continue. End of file before `length` bytes (the file shrank) returns false.
bool ReadAt(int fd, std::uint64_t offset, std::size_t length, std::string& out) {
    out.resize(length);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, out.data() + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// Validation first: only ".csv", ownership, "from" of 1 to 9 digits, a search of at most 100
// bytes, and a sort of "" or one or two digits with an optional leading "-" ("-3" is column 3
// descending).
ReportViewer::Answer ReportViewer::Rows(const std::string& number, const std::string& file, const std::string& from,
                                        const std::string& search, const std::string& user, const std::string& sort) {
    Answer failure;
    if (file.size() < 5 || file.compare(file.size() - 4, 4, ".csv") != 0) return Page(400, "请求无效", "只有 CSV 输出可以分页");
    if (!Owned(number, file, user, failure)) return failure;
    if (from.empty() || from.size() > 9 || !std::all_of(from.begin(), from.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return Page(400, "请求无效", "起始行应为数字");
    if (search.size() > 100) return Page(414, "请求无效", "查询参数过长");
    const bool descending = !sort.empty() && sort[0] == '-';
    const std::string column = descending ? sort.substr(1) : sort;
    if (!sort.empty() && (column.empty() || column.size() > 2 ||
                          !std::all_of(column.begin(), column.end(), [](char c) { return c >= '0' && c <= '9'; })))
        return Page(400, "请求无效", "排序应为栏位序号, 倒序前加 \"-\"");
    const std::string path = (fs::path(folder_) / file).string();
    const int opened = OpenReport(path);
    if (opened < 0) return Page(404, "报表不存在", "找不到此报表, 可能尚未产生或已被删除");
    std::shared_ptr<int> fd(new int(opened), [](int* f) {
        ::close(*f);
        delete f;
    });
    struct stat info {};
    ::fstat(*fd, &info);
    const long long stamp = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    // The line index is reused only while the file's stamp and size match what it was built from.
    std::shared_ptr<const LineIndex> index;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = lineIndexes_.find(path);
        if (it != lineIndexes_.end() && it->second->Stamp == stamp && it->second->Size == size) index = it->second;
    }
    if (!index) {
        // One pass over the file; a quoted field may hold a line break, so quotes are followed.
        auto built = std::make_shared<LineIndex>();
        built->Stamp = stamp;
        built->Size = size;
        // Doubled quotes toggle twice and leave the state as it was. For "h\nr1\nr2" the starts
        // are {0,2,5} and then the end 7 is pushed, giving 3 lines, the head and 2 rows. Line i
        // always spans Starts[i] to Starts[i+1].
        built->Starts.push_back(0);
        bool quoted = false;
        std::uint64_t offset = 0;
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::pread(*fd, buffer, sizeof buffer, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Page(500, "读取失败", "无法读取报表");
            if (n == 0) break;
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] == '"') quoted = !quoted;
                else if (buffer[i] == '\n' && !quoted) built->Starts.push_back(offset + static_cast<std::uint64_t>(i) + 1);
            }
            offset += static_cast<std::uint64_t>(n);
        }
        // A last line without a newline still gets its end; a file ending in "\n", or an empty
        // one, adds nothing.
        if (built->Starts.back() != offset) built->Starts.push_back(offset);
        index = built;
        std::lock_guard<std::mutex> lock(mutex_);
        // At more than 64 files the whole map is dropped before this one is stored.
        if (lineIndexes_.size() > 64) lineIndexes_.clear();
        lineIndexes_[path] = index;
    }
    const auto& starts = index->Starts;
    const std::size_t lines = starts.size() - 1;  // the head and the rows
    const std::size_t rows = lines > 0 ? lines - 1 : 0;
    std::string line;
    auto lineAt = [&](std::size_t i) {
        return ReadAt(*fd, starts[i], static_cast<std::size_t>(starts[i + 1] - starts[i]), line);
    };
    std::string head = "[]";
    if (lines > 0 && lineAt(0)) {
        // A UTF-8 byte-order mark at the file's start would otherwise become part of the first
        // column's name.
        if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        head = JsonRow(CsvFields(line));
    }
    // Cannot throw: "from" was checked to be 1 to 9 digits.
    const std::size_t first = std::stoul(from);
    std::string out = "{\"total\":" + std::to_string(rows) + ",\"from\":" + std::to_string(first) + ",\"head\":" + head +
                      ",\"rows\":[";
    long long next = -1;
    int taken = 0;
    if (!sort.empty()) {
        // The rows in the column's order: built once per file and column, then a page reads its
        // rows where they lie.
        const std::string key = path + "\n" + std::to_string(stamp) + "\n" + std::to_string(size) + "\n" + sort;
        std::shared_ptr<const std::vector<std::uint32_t>> order;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = sortOrders_.find(key);
            if (it != sortOrders_.end()) order = it->second;
        }
        if (!order) {
            // The column is 0-based as the head is numbered; a row with fewer fields sorts with an
            // empty key.
            const std::size_t k = std::stoul(column);
            std::vector<std::string> keys(rows);
            std::vector<double> numbers(rows);
            std::vector<char> numeric(rows);
            for (std::size_t i = 1; i <= rows;) {
                const std::size_t chunkStart = i, chunkEnd = std::min(i + 4096, rows + 1);
                std::string block;
                if (!ReadAt(*fd, starts[chunkStart], static_cast<std::size_t>(starts[chunkEnd] - starts[chunkStart]), block))
                    return Page(500, "读取失败", "无法读取报表");
                for (; i < chunkEnd; ++i) {
                    auto fields = CsvFields(block.substr(starts[i] - starts[chunkStart], starts[i + 1] - starts[i]));
                    std::string& text = keys[i - 1];
                    if (k < fields.size()) text = std::move(fields[k]);
                    char* end = nullptr;
                    numbers[i - 1] = text.empty() ? 0 : std::strtod(text.c_str(), &end);
                    // Numeric only when the whole field parses: "12.5" is, but "12a" and "" are
                    // not.
                    numeric[i - 1] = !text.empty() && end && *end == 0;
                }
            }
            auto built = std::make_shared<std::vector<std::uint32_t>>(rows);
            for (std::size_t i = 0; i < rows; ++i) (*built)[i] = static_cast<std::uint32_t>(i);
            // Numbers by value, before texts; texts byte by byte; equal keys keep the report's order.
            std::stable_sort(built->begin(), built->end(), [&](std::uint32_t a, std::uint32_t b) {
                // Ascending puts numbers before texts, and descending reverses that: "b", "10",
                // "9" sort to 9, 10, b, or descending to b, 10, 9.
                if (numeric[a] != numeric[b]) return (numeric[a] > numeric[b]) != descending;
                if (numeric[a]) return descending ? numbers[b] < numbers[a] : numbers[a] < numbers[b];
                return descending ? keys[b] < keys[a] : keys[a] < keys[b];
            });
            order = built;
            std::lock_guard<std::mutex> lock(mutex_);
            if (sortOrders_.size() >= 16) sortOrders_.clear();
            sortOrders_[key] = order;
        }
        // "from" and "next" are positions in the sorted order. Each row is read where it lies, and
        // the search filters after sorting.
        std::size_t p = std::min(first, rows);
        for (; p < rows && taken < kRowsPerPage; ++p) {
            if (!lineAt((*order)[p] + 1)) return Page(500, "读取失败", "无法读取报表");
            if (!search.empty() && line.find(search) == std::string::npos) continue;
            out += (taken++ ? "," : "") + JsonRow(CsvFields(line));
        }
        if (p < rows) next = static_cast<long long>(p);
    } else if (search.empty()) {
        // The page's lines are one range of the file: one read.
        const std::size_t begin = std::min(first, rows) + 1, end = std::min(first + kRowsPerPage, rows) + 1;
        std::string block;
        if (begin < end && !ReadAt(*fd, starts[begin], static_cast<std::size_t>(starts[end] - starts[begin]), block))
            return Page(500, "读取失败", "无法读取报表");
        for (std::size_t i = begin; i < end; ++i) {
            out += (taken++ ? "," : "") + JsonRow(CsvFields(block.substr(starts[i] - starts[begin], starts[i + 1] - starts[i])));
        }
        if (end <= rows) next = static_cast<long long>(end - 1);
    } else {
        // A search reads on from the start row, a chunk of rows at a time, until a page is found.
        std::size_t i = std::min(first, rows) + 1;
        while (i <= rows && taken < kRowsPerPage) {
            const std::size_t chunkStart = i, chunkEnd = std::min(i + 4096, rows + 1);
            std::string block;
            if (!ReadAt(*fd, starts[chunkStart], static_cast<std::size_t>(starts[chunkEnd] - starts[chunkStart]), block))
                return Page(500, "读取失败", "无法读取报表");
            for (; i < chunkEnd && taken < kRowsPerPage; ++i) {
                const std::size_t at = static_cast<std::size_t>(starts[i] - starts[chunkStart]);
                const std::string text = block.substr(at, static_cast<std::size_t>(starts[i + 1] - starts[i]));
                if (text.find(search) == std::string::npos) continue;
                out += (taken++ ? "," : "") + JsonRow(CsvFields(text));
            }
        }
        if (i <= rows) next = static_cast<long long>(i - 1);
    }
    // `next` is -1 when no row is left to show; the page script then ignores its next button.
    out += "],\"next\":" + std::to_string(next) + "}";
    Answer a;
    a.ContentType = "application/json";
    a.Body = std::move(out);
    return a;
}

ReportViewer::Answer ReportViewer::Table(const std::string& number, const std::string& file, const std::string& user) {
    Answer failure;
    if (file.size() < 5 || file.compare(file.size() - 4, 4, ".csv") != 0) return Page(400, "请求无效", "只有 CSV 输出可以分页");
    if (!Owned(number, file, user, failure)) return failure;
    // The file is opened only to confirm that it exists and passes the folder checks; the rows are
    // read later by "/Rows".
    const int fd = OpenReport((fs::path(folder_) / file).string());
    if (fd < 0) return Page(404, "报表不存在", "找不到此报表, 可能尚未产生或已被删除");
    ::close(fd);
    // The page is small and the same for every size of report: the rows come from "/Rows" as the
    // reader pages or searches.
    const std::string rows = "/Rows?job=" + UrlPart(number) + "&file=" + UrlPart(file);
    Answer a;
    // The script asks "/Rows" for the rows. A click on a heading sets the sort to that column,
    // then to "-" with it, and back again. `back` holds earlier start rows for the previous
    // button, and a new search or sort empties it.
    a.Body = "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + Html(file) +
             "</title></head><body>\n<h1>" + Html(file) +
             "</h1>\n<p><input id=\"q\" placeholder=\"查询\"> <button id=\"go\">查询</button> <button id=\"prev\">上一页</button> "
             "<button id=\"next\">下一页</button> <span id=\"where\"></span> <a href=\"/\">报表清单</a></p>\n"
             "<table id=\"rows\" border=\"1\" cellpadding=\"3\"></table>\n<script>\n"
             "const base = " + Json(rows) + ";\n"
             "let from = 0, back = [], next = -1, sort = '';\n"
             "function cell(tag, text) { const c = document.createElement(tag); c.textContent = text; return c; }\n"
             "async function show(start) {\n"
             "  const q = document.getElementById('q').value;\n"
             "  const r = await fetch(base + '&from=' + start + '&sort=' + sort + '&q=' + encodeURIComponent(q));\n"
             "  if (!r.ok) { document.getElementById('where').textContent = r.status; return; }\n"
             "  const d = await r.json(); from = start; next = d.next;\n"
             "  const t = document.getElementById('rows'); t.replaceChildren();\n"
             "  const h = t.insertRow(); d.head.forEach((x, k) => { const c = h.appendChild(cell('th', x)); c.style.cursor = 'pointer';\n"
             "    c.onclick = () => { sort = sort === String(k) ? '-' + k : String(k); back = []; show(0); }; });\n"
             "  d.rows.forEach(row => { const tr = t.insertRow(); row.forEach(x => tr.appendChild(cell('td', x))); });\n"
             "  document.getElementById('where').textContent = '共 ' + d.total + ' 行, 自第 ' + (start + 1) + ' 行';\n"
             "}\n"
             "document.getElementById('next').onclick = () => { if (next >= 0) { back.push(from); show(next); } };\n"
             "document.getElementById('prev').onclick = () => { if (back.length) show(back.pop()); };\n"
             "document.getElementById('go').onclick = () => { back = []; show(0); };\n"
             "show(0);\n</script>\n</body></html>\n";
    return a;
}

}  // namespace znp::webviewer

