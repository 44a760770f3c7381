// The web report site over the installation's job store: the job list (newest first, paged,
// searched, hostile searches harmless), the outputs of a job served with their types from the
// reports folder only, and the login an address other than loopback needs.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <time.h>
#include <thread>

#include "JobStore.h"
#include "ReportViewer.h"
#include "fixture/TestPaths.h"

namespace znp::test {
namespace {

namespace fs = std::filesystem;
using webviewer::ReportViewer;
using webviewer::ViewerOptions;

std::string U8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

protocol::ConditionPackage Request(const std::string& user, const std::string& customer) {
    protocol::ConditionPackage p;
    p.Env.ProgramId = "KVTR42";
    p.Env.EnvCount = protocol::Environment::kReportCount;
    p.Env.UserId = user;
    p.Env.ConditionCount = 1;
    p.Texts.push_back(protocol::ConditionText{"CUST", "edCustomer"});
    p.Values.push_back(Variant(customer));
    return p;
}

// Jobs 1-120 of U01, U02 alternating; each done with its PDF, HTML and CSV in the reports folder.
class JobSite : public ::testing::Test {
protected:
    JobSite() {
        fs::create_directories(reports_);
        const std::string db = (dir_.Path() / "kvtr42.db").string();
        {
            report::JobStore store(db);
            for (int i = 1; i <= 120; ++i) {
                const auto request = Request(i % 2 ? "U01" : "U02", "C" + std::to_string(i));
                store.Add(request.ToVariant(), request, "Q", "", 1000 + i, 1000 + i);
            }
            while (auto claim = store.Claim("runner", 2000, 60)) {
                report::RunOutcome outcome;
                outcome.Ok = true;
                outcome.Detail = "叫修单列表: 共列出 3 张叫修单";
                for (const char* ext : {".pdf", ".html", ".csv"}) {
                    const std::string file = "KVTR42" + claim->Job.Number + "00010001A" + ext;
                    std::ofstream(reports_ / file) << "file of " << claim->Job.Number << ext;
                    outcome.Outputs.push_back((reports_ / file).string());
                }
                store.Finish(*claim, outcome, 2000);
            }
        }
        options_.Reports = reports_.string();
        options_.Database = db;
        options_.Users = {{"U01", "secret-1"}, {"U02", "secret-2"}};
    }
    ~JobSite() override {
        if (viewer_) viewer_->Stop();
        if (thread_.joinable()) thread_.join();
    }
    void Start(const std::string& host) {
        viewer_ = std::make_unique<ReportViewer>(options_);
        port_ = viewer_->Bind(host, 0);
        ASSERT_GT(port_, 0);
        host_ = host;
        thread_ = std::thread([this] { viewer_->Listen(); });
        for (int i = 0; i < 200 && !viewer_->Running(); ++i) usleep(5000);
    }
    httplib::Result Get(const std::string& path, const std::string& user = "", const std::string& password = "") {
        httplib::Client client(host_, port_);
        // The first sort or search of a million rows reads the whole file: on a busy machine that
        // can take longer than the client's usual five seconds. Paging is timed on its own.
        client.set_read_timeout(60, 0);
        if (!user.empty()) client.set_basic_auth(user, password);
        return client.Get(path);
    }
    static int Rows(const std::string& body) {
        int n = 0;
        for (auto at = body.find("<tr class=\"job\">"); at != std::string::npos; at = body.find("<tr class=\"job\">", at + 1)) ++n;
        return n;
    }

    TempDir dir_{"kvviewjobs"};
    fs::path reports_ = dir_.Path() / "Reports";
    ViewerOptions options_;
    std::unique_ptr<ReportViewer> viewer_;
    std::string host_;
    int port_ = -1;
    std::thread thread_;
};

TEST_F(JobSite, TheListShowsEachJobNewestFirstInPagesOfFifty) {
    Start("127.0.0.1");
    auto first = Get("/");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    const std::string& b = first->body;
    EXPECT_EQ(Rows(b), 50);
    EXPECT_NE(b.find(U8(u8"共 120 个作业, 第 1/3 页")), std::string::npos) << b;
    // Newest first: 120 before 071, and 070 on the next page.
    ASSERT_NE(b.find("<td>00000120</td>"), std::string::npos) << b;
    EXPECT_LT(b.find("<td>00000120</td>"), b.find("<td>00000071</td>"));
    EXPECT_EQ(b.find("<td>00000070</td>"), std::string::npos);
    // Per job: title, requester, status, conditions in short, a link to every output.
    const std::string row = b.substr(b.find("<td>00000120</td>"), b.find("</tr>", b.find("<td>00000120</td>")) - b.find("<td>00000120</td>"));
    for (const std::string& part : {U8(u8"叫修单列表"), std::string("<td>U02</td>"), U8(u8"完成"), std::string("CUST C120"),
                                    std::string("/Output?job=00000120&amp;file=KVTR420000012000010001A.pdf\">PDF</a>"),
                                    std::string("file=KVTR420000012000010001A.html\">HTML</a>"),
                                    std::string("file=KVTR420000012000010001A.csv\">CSV</a>")})
        EXPECT_NE(row.find(part), std::string::npos) << part << "\n" << row;
    EXPECT_NE(b.find("id=\"next\" href=\"/?page=2\""), std::string::npos);

    auto last = Get("/?page=3");
    ASSERT_TRUE(last);
    EXPECT_EQ(Rows(last->body), 20);
    EXPECT_NE(last->body.find("<td>00000001</td>"), std::string::npos);
    EXPECT_EQ(last->body.find("id=\"next\""), std::string::npos);

    auto past = Get("/?page=4");
    ASSERT_TRUE(past);
    EXPECT_EQ(past->status, 404);
    EXPECT_NE(past->body.find(U8(u8"第 4 页不存在: 共 120 个作业, 3 页")), std::string::npos) << past->body;
}

// The list pages are built again only after the store changed: a job added or finished by another
// connection shows on the next request, on every page and search that holds it.
TEST_F(JobSite, TheListShowsTheStoresChangesOnTheNextRequest) {
    Start("127.0.0.1");
    for (int i = 0; i < 2; ++i) {
        auto page = Get("/");
        ASSERT_TRUE(page);
        EXPECT_NE(page->body.find(U8(u8"共 120 个作业, 第 1/3 页")), std::string::npos) << page->body;
    }
    ASSERT_TRUE(Get("/?user=U01"));
    report::JobStore store((dir_.Path() / "kvtr42.db").string());
    const auto request = Request("U01", "C121");
    store.Add(request.ToVariant(), request, "Q", "", 3000, 3000);
    auto page = Get("/");
    ASSERT_TRUE(page);
    EXPECT_NE(page->body.find(U8(u8"共 121 个作业, 第 1/3 页")), std::string::npos) << page->body;
    ASSERT_NE(page->body.find("<td>00000121</td>"), std::string::npos);
    EXPECT_NE(page->body.find(U8(u8"排队中")), std::string::npos);
    auto mine = Get("/?user=U01");
    ASSERT_TRUE(mine);
    EXPECT_NE(mine->body.find("<td>00000121</td>"), std::string::npos);

    auto claim = store.Claim("runner", 4000, 60);
    ASSERT_TRUE(claim);
    report::RunOutcome outcome;
    outcome.Ok = true;
    outcome.Detail = "done";
    store.Finish(*claim, outcome, 4000);
    page = Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body.find(U8(u8"排队中")), std::string::npos) << "the job is done now";
}

TEST_F(JobSite, SearchesByNumberRequesterAndDayAndRefusesBadValues) {
    Start("127.0.0.1");
    char today[16];
    const std::time_t at = 2000;
    std::tm tm{};
    localtime_r(&at, &tm);
    std::strftime(today, sizeof today, "%Y-%m-%d", &tm);
    struct Case {
        std::string query;
        int status, rows;
        std::string total;
    } cases[] = {
        {"number=0000011", 200, 10, U8(u8"共 10 个作业")},  // 110-119
        {"number=00000007", 200, 1, U8(u8"共 1 个作业")},
        {"user=U01", 200, 50, U8(u8"共 60 个作业")},
        {"user=U01&number=0000011", 200, 5, U8(u8"共 5 个作业")},
        {std::string("date=") + today, 200, 50, U8(u8"共 120 个作业")},
        {"date=2030-01-01", 200, 0, U8(u8"没有符合条件的作业")},
        // Hostile or odd values: refused, or found nothing; never run, never echoed as markup.
        {"user=U01%27%20OR%20%271%27%3D%271", 200, 0, U8(u8"共 0 个作业")},
        {"user=%3Cscript%3Ealert(1)%3C%2Fscript%3E", 200, 0, "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"number=1%20OR%201%3D1", 400, 0, U8(u8"单号应为")},
        {"number=123456789", 400, 0, U8(u8"单号应为")},
        {"date=2026-02-31", 400, 0, U8(u8"日期应为")},
        {"date=%3Cb%3E", 400, 0, U8(u8"日期应为")},
        {"page=0", 400, 0, U8(u8"页码")},
        {"page=-1", 400, 0, U8(u8"页码")},
        {"page=abc", 400, 0, U8(u8"页码")},
        {"user=a%0Ab", 400, 0, U8(u8"申请人")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        auto answer = Get("/?" + c.query);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_EQ(Rows(answer->body), c.rows);
        EXPECT_NE(answer->body.find(c.total), std::string::npos) << answer->body;
        EXPECT_EQ(answer->body.find("<script>"), std::string::npos);
    }
    // The search is kept in the page links.
    auto answer = Get("/?user=U01");
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->body.find("href=\"/?page=2&amp;user=U01\""), std::string::npos) << answer->body;
}

// Requester ids are kept in the database's code page (GBK); the browser searches in UTF-8.
TEST_F(JobSite, AChineseRequesterIsFoundByTheTextTheBrowserSends) {
    const std::string gbkId = "\xD5\xC5\xC8\xFD";  // 张三 in GBK
    {
        report::JobStore store((dir_.Path() / "kvtr42.db").string());
        const auto request = Request(gbkId, "C9");
        store.Add(request.ToVariant(), request, "Q", "", 3000, 3000);
    }
    Start("127.0.0.1");
    struct Case {
        std::string query;
        int rows;
    } cases[] = {
        {"user=%E5%BC%A0%E4%B8%89", 1},   // 张三 in UTF-8
        {"user=%E5%BC%A0", 0},            // 张 alone: the id is compared whole
        {"user=%F0%A0%80%80", 0},         // a character GBK lacks finds nothing
        {"user=%D5%C5%C8%FD", 0},         // GBK bytes are no UTF-8 text: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        auto answer = Get("/?" + c.query);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_EQ(Rows(answer->body), c.rows) << answer->body;
    }
    auto answer = Get("/?user=%E5%BC%A0%E4%B8%89");
    ASSERT_TRUE(answer);
    // Shown, echoed in the search box and kept in the links as the browser's UTF-8.
    EXPECT_NE(answer->body.find(U8(u8"<td>张三</td>")), std::string::npos) << answer->body;
    EXPECT_NE(answer->body.find(U8(u8"name=\"user\" value=\"张三\"")), std::string::npos);
    EXPECT_EQ(answer->body.find(gbkId), std::string::npos) << "no GBK bytes in the UTF-8 page";
}

TEST_F(JobSite, OutputsAreServedWithTheirTypesOnlyWhenTheJobListsThem) {
    std::ofstream(reports_ / "KVTR420000000700010001A.xlsx") << "xlsx bytes";
    std::ofstream(reports_ / "loose.pdf") << "not a job's";
    fs::remove(reports_ / "KVTR420000000800010001A.csv");
    fs::create_symlink("/etc/passwd", reports_ / "KVTR420000000800010001A.csv");
    fs::remove(reports_ / "KVTR420000000900010001A.pdf");
    fs::remove(reports_ / "KVTR420000000900010001A.csv");
    Start("127.0.0.1");
    struct Case {
        std::string path;
        int status;
        std::string type, body;
    } cases[] = {
        {"/Output?job=00000007&file=KVTR420000000700010001A.pdf", 200, "application/pdf", "file of 00000007.pdf"},
        {"/Output?job=00000007&file=KVTR420000000700010001A.csv", 200, "text/csv; charset=utf-8", "file of 00000007.csv"},
        {"/Output?job=00000007&file=KVTR420000000700010001A.html", 200, "text/html; charset=utf-8", "file of 00000007.html"},
        // In the folder but not among the job's outputs; another job's file; no such job.
        {"/Output?job=00000007&file=KVTR420000000700010001A.xlsx", 404, "", ""},
        {"/Output?job=00000007&file=loose.pdf", 404, "", ""},
        {"/Output?job=00000007&file=KVTR420000000600010001A.pdf", 404, "", ""},
        {"/Output?job=99999999&file=KVTR429999999900010001A.pdf", 404, "", ""},
        // A link in the folder, a file that is gone, names outside the folder or of other kinds.
        {"/Output?job=00000008&file=KVTR420000000800010001A.csv", 404, "", ""},
        {"/Output?job=00000009&file=KVTR420000000900010001A.pdf", 404, "", ""},
        {"/Table?job=00000009&file=KVTR420000000900010001A.csv", 404, "", ""},
        {"/Rows?job=00000009&file=KVTR420000000900010001A.csv", 404, "", ""},
        {"/Table?job=00000008&file=KVTR420000000800010001A.csv", 404, "", ""},
        {"/Output?job=00000007&file=..%2F..%2Fetc%2Fpasswd.pdf", 400, "", ""},
        {"/Output?job=00000007&file=kvtr42.db", 400, "", ""},
        {"/Output?job=1%27%20OR%201&file=KVTR420000000700010001A.pdf", 404, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto answer = Get(c.path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        if (c.status != 200) {
            EXPECT_EQ(answer->body.find("root:"), std::string::npos);
            continue;
        }
        EXPECT_EQ(answer->get_header_value("Content-Type"), c.type);
        EXPECT_EQ(answer->body, c.body);
    }
}

TEST_F(JobSite, AnAddressOtherThanLoopbackNeedsALoginAndShowsOnlyTheUsersJobs) {
    Start("127.0.0.2");
    struct Case {
        std::string user, password;
        int status;
    } cases[] = {{"", "", 401}, {"U01", "wrong", 401}, {"U01", "", 401}, {"nobody", "secret-1", 401}, {"U01", "secret-1", 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user + ":" + c.password);
        auto answer = Get("/", c.user, c.password);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        if (c.status == 401) {
            EXPECT_NE(answer->get_header_value("WWW-Authenticate").find("Basic"), std::string::npos);
            EXPECT_EQ(answer->body.find("00000"), std::string::npos);
        }
    }
    auto own = Get("/", "U01", "secret-1");
    ASSERT_TRUE(own);
    EXPECT_NE(own->body.find(U8(u8"共 60 个作业")), std::string::npos);
    EXPECT_EQ(own->body.find("<td>U02</td>"), std::string::npos);
    // Another user's job and its files are not found, even with the right names.
    auto theirs = Get("/Output?job=00000008&file=KVTR420000000800010001A.pdf", "U01", "secret-1");
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->status, 404);
    auto report = Get("/Server/ReportView.aspx?ReportID=KVTR42&MainTable=KVTR420000000800010001A", "U01", "secret-1");
    ASSERT_TRUE(report);
    EXPECT_EQ(report->status, 404);
    auto mine = Get("/Output?job=00000007&file=KVTR420000000700010001A.pdf", "U01", "secret-1");
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->status, 200);
    mine = Get("/Server/ReportView.aspx?ReportID=KVTR42&MainTable=KVTR420000000700010001A", "U01", "secret-1");
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->status, 200);
    EXPECT_EQ(mine->body, "file of 00000007.html");
    auto searched = Get("/?user=U02", "U01", "secret-1");
    ASSERT_TRUE(searched);
    EXPECT_EQ(Rows(searched->body), 0);
}

TEST_F(JobSite, LoopbackNeedsNoLoginButAnotherAddressWithoutUsersDoesNotStart) {
    Start("127.0.0.1");
    auto answer = Get("/");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    options_.Users.clear();
    ReportViewer lonely(options_);
    EXPECT_EQ(lonely.Bind("127.0.0.2", 0), -1);
    EXPECT_TRUE(lonely.NeedsLogin());
}

// A report of a million orders: the table page is small, and each page of rows is read where it
// lies in the CSV, answered in under 50 ms, searched without sending the file.
TEST_F(JobSite, AMillionRowReportIsPagedAndSearchedFromItsCsv) {
    {
        std::ofstream csv(reports_ / "KVTR420000000700010001A.csv", std::ios::binary);
        csv << "\xEF\xBB\xBF" << "order,customer,fault\r\n";
        csv << "RM01-0,\"C, \"\"quoted\"\"\",\"two\r\nlines\"\r\n";
        for (int i = 1; i < 1000000; ++i) csv << "RM01-" << i << ",C" << i % 977 << ",none\r\n";
    }
    Start("127.0.0.1");
    auto page = Get("/Table?job=00000007&file=KVTR420000000700010001A.csv");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_LT(page->body.size(), 4096u);
    EXPECT_NE(page->body.find("/Rows?job=00000007&file=KVTR420000000700010001A.csv"), std::string::npos);

    auto first = Get("/Rows?job=00000007&file=KVTR420000000700010001A.csv&from=0");  // builds the line index
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(first->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(first->body.rfind("{\"total\":1000000,\"from\":0,\"head\":[\"order\",\"customer\",\"fault\"],"
                                "\"rows\":[[\"RM01-0\",\"C, \\\"quoted\\\"\",\"two\\u000d\\u000alines\"],[\"RM01-1\"", 0),
              0u) << first->body.substr(0, 300);
    EXPECT_NE(first->body.find("\"next\":50}"), std::string::npos);

    struct Case {
        std::string query;
        std::string has;
    } cases[] = {
        {"from=999990", "[\"RM01-999999\",\"C"},
        {"from=999999", "\"next\":-1}"},
        {"from=5000000", "\"rows\":[],\"next\":-1}"},
        {"from=0&q=RM01-765432%2C", "\"rows\":[[\"RM01-765432\""},
        {"from=0&q=%3C%2Fscript%3E", "\"rows\":[],\"next\":-1}"},
        // Sorted by the order column descending (texts), by the customer number: the first sort
        // builds the order, then pages read their rows.
        {"from=0&sort=-0", "\"rows\":[[\"RM01-999999\",\"C528\",\"none\"],[\"RM01-999998\","},
        {"from=0&sort=-0", "\"rows\":[[\"RM01-999999\",\"C528\",\"none\"],[\"RM01-999998\","},
        {"from=999999&sort=-0", "\"rows\":[[\"RM01-0\","},
        {"from=0&sort=2&q=RM01-12345%2C", "\"rows\":[[\"RM01-12345\",\"C621\",\"none\"]],\"next\":-1}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        timespec start{}, end{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        auto answer = Get("/Rows?job=00000007&file=KVTR420000000700010001A.csv&" + c.query);
        clock_gettime(CLOCK_MONOTONIC, &end);
        const double tookMs = (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
        EXPECT_NE(answer->body.find(c.has), std::string::npos) << answer->body.substr(0, 300);
        EXPECT_LT(answer->body.size(), 64u * 1024);
        // A search over the whole file reads it; paging reads one range.
        if (c.query.find("q=") == std::string::npos && c.query.find("sort") == std::string::npos) {
            EXPECT_LT(tookMs, 50);
        }
    }
    for (const std::string bad : {"from=-1", "from=x", "from=1e3", "sort=a", "sort=-", "sort=100", "sort=1%3B"}) {
        auto answer = Get("/Rows?job=00000007&file=KVTR420000000700010001A.csv&" + bad);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400) << bad;
    }
    auto notCsv = Get("/Rows?job=00000007&file=KVTR420000000700010001A.pdf&from=0");
    ASSERT_TRUE(notCsv);
    EXPECT_EQ(notCsv->status, 400);
}

}  // namespace
}  // namespace znp::test
