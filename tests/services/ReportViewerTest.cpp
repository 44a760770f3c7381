// The web report site: the address the report form builds opens the job's HTML report; odd or
// hostile query keys get an HTTP error and touch nothing outside the reports folder; a browser
// renders the page.
#include "ReportViewer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <algorithm>
#include <functional>

#include "fixture/HostileClients.h"
#include "fixture/TestPaths.h"

namespace znp::test {
namespace {

namespace fs = std::filesystem;
using webviewer::ReportViewer;

class ReportViewerSite : public ::testing::Test {
protected:
    ReportViewerSite() : viewer_((dir_.Path() / "Reports").string()) {
        fs::create_directories(dir_.Path() / "Reports");
        Write("KVTR4200000007000000070001B", "<html><body><h1 id=\"title\">叫修单列表</h1><td>RM01-20260105001</td></body></html>");
        port_ = viewer_.Bind("127.0.0.1", 0);
        EXPECT_GT(port_, 0);
        thread_ = std::thread([this] { viewer_.Listen(); });
        for (int i = 0; i < 200 && !viewer_.Running(); ++i) usleep(5000);
    }
    ~ReportViewerSite() override {
        viewer_.Stop();
        thread_.join();
    }

    void Write(const std::string& table, const std::string& html) {
        std::ofstream(dir_.Path() / "Reports" / (table + ".html"), std::ios::binary) << html;
    }

    // The address as the report form builds it: no part escaped.
    static std::string Address(const std::string& mainTable) {
        return "/Server/ReportView.aspx?UserID=U01&CompanyID=C01&DbName=DEMO&Culture=zh-CHS&ReportID=KVTR42&ExtName=B&MainTable=" +
               mainTable + "&IsPageBreak='N'&SendKey=20261213101010";
    }

    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    TempDir dir_{"kvviewer"};
    ReportViewer viewer_;
    int port_ = -1;
    std::thread thread_;
};

TEST_F(ReportViewerSite, TheFormsAddressOpensTheJobsReportAndTheListNamesIt) {
    httplib::Client client("127.0.0.1", port_);
    auto answer = client.Get(Address("KVTR4200000007000000070001B").c_str());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(answer->body.find("RM01-20260105001"), std::string::npos);

    // A report written again is served anew, not from the cache.
    usleep(20000);
    Write("KVTR4200000007000000070001B", "<html><body>RM02-20260103001</body></html>");
    answer = client.Get(Address("KVTR4200000007000000070001B").c_str());
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->body.find("RM02-20260103001"), std::string::npos);

    answer = client.Get("/");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_NE(answer->body.find("MainTable=KVTR4200000007000000070001B\""), std::string::npos) << answer->body;
    // The site's own texts are UTF-8, as the page says.
    EXPECT_NE(answer->body.find(reinterpret_cast<const char*>(u8"报表清单")), std::string::npos) << answer->body;
    answer = client.Get(Address("KVTR42NONE").c_str());
    ASSERT_TRUE(answer);
    EXPECT_NE(answer->body.find(reinterpret_cast<const char*>(u8"报表不存在")), std::string::npos) << answer->body;
}

// The site's own pages speak the requester's language, which the form's address carries as its
// "Culture"; the report itself is the file the job wrote in that language.
TEST_F(ReportViewerSite, ItsOwnPagesFollowTheAddressesCulture) {
    auto utf8 = [](const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); };
    struct Case {
        const char* culture;
        std::string lang, notFound, list;
    } cases[] = {
        {"en", "en", "Report not found", "Reports"},
        {"zh-CHT", "zh-TW", utf8(u8"報表不存在"), utf8(u8"報表清單")},
        {"zh-CHS", "zh-CN", utf8(u8"报表不存在"), utf8(u8"报表清单")},
        {"", "zh-CN", utf8(u8"报表不存在"), utf8(u8"报表清单")},
    };
    httplib::Client client("127.0.0.1", port_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.culture);
        const std::string path =
            "/Server/ReportView.aspx?ReportID=KVTR42&Culture=" + std::string(c.culture) + "&MainTable=KVTR42NONE";
        auto answer = client.Get(path.c_str());
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 404);
        EXPECT_NE(answer->body.find("<html lang=\"" + c.lang + "\">"), std::string::npos) << answer->body;
        EXPECT_NE(answer->body.find(c.notFound), std::string::npos) << answer->body;
        EXPECT_NE(answer->body.find(c.list), std::string::npos) << answer->body;
    }
}

TEST_F(ReportViewerSite, OddOrHostileQueryKeysGetAnHttpError) {
    std::ofstream(dir_.Path() / "secret.html") << "secret";
    struct Case {
        const char* name;
        std::string path;
        int status;
    };
    const Case cases[] = {
        {"no report named", "/Server/ReportView.aspx?ReportID=KVTR42", 400},
        {"path pieces", Address("../secret"), 400},
        {"encoded path pieces", Address("..%2Fsecret"), 400},
        {"absolute path", Address("%2Fetc%2Fpasswd"), 400},
        {"SQL-looking text", Address("KVTR42'%20OR%20'1'='1"), 400},
        {"very long value", Address(std::string(5000, 'A')), 414},
        {"a NUL byte", Address("KVTR42%00x"), 400},
        {"two different tables", Address("KVTR4200000007000000070001B") + "&MainTable=secret", 400},
        {"hostile report id", "/Server/ReportView.aspx?ReportID=..%2F..&MainTable=KVTR4200000007000000070001B", 400},
        {"no such report", Address("KVTR42NONE"), 404},
        {"another path", "/Server/../secret.html", 404},
    };
    httplib::Client client("127.0.0.1", port_);
    for (const Case& c : cases) {
        auto answer = client.Get(c.path.c_str());
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->status, c.status) << c.name;
        EXPECT_EQ(answer->body.find("secret\n"), std::string::npos) << c.name;
        EXPECT_EQ(answer->body.find("<script"), std::string::npos) << c.name;
    }
    // Still serving.
    auto answer = client.Get(Address("KVTR4200000007000000070001B").c_str());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
}

// A link in the reports folder is never followed: not to a file outside it (a secret of the
// machine), not to a folder, not even to another report; none is listed.
TEST_F(ReportViewerSite, ALinkInTheReportsFolderIsNeverServed) {
    const fs::path reports = dir_.Path() / "Reports";
    std::ofstream(dir_.Path() / "shadow") << "root:secret-hash:19000:0:99999:7:::\n";
    fs::create_symlink(dir_.Path() / "shadow", reports / "shadow.html");
    fs::create_symlink(reports / "KVTR4200000007000000070001B.html", reports / "alias.html");
    fs::create_directory(dir_.Path() / "elsewhere");
    std::ofstream(dir_.Path() / "elsewhere" / "inner.html") << "secret-inner";
    fs::create_directory_symlink(dir_.Path() / "elsewhere", reports / "dir.html");
    httplib::Client client("127.0.0.1", port_);
    for (const char* name : {"shadow", "alias", "dir"}) {
        auto answer = client.Get(Address(name).c_str());
        ASSERT_TRUE(answer) << name;
        EXPECT_EQ(answer->status, 404) << name;
        EXPECT_EQ(answer->body.find("secret"), std::string::npos) << name;
    }
    auto list = client.Get("/");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->body.find("shadow"), std::string::npos) << list->body;
    EXPECT_EQ(list->body.find("alias"), std::string::npos) << list->body;
    EXPECT_NE(list->body.find("KVTR4200000007000000070001B"), std::string::npos) << list->body;
    // The report itself is served as before.
    auto answer = client.Get(Address("KVTR4200000007000000070001B").c_str());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
}

// 300 slow clients (half idle, half sending a head a byte at a time) beside a browser: each of its
// pages comes at once.
TEST_F(ReportViewerSite, SlowClientsDoNotStopAGoodOne) {
    SlowClients slow("127.0.0.1", port_, 300);
    ASSERT_EQ(slow.Connected(), 300u);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(5, 0);
    auto longest = std::chrono::milliseconds(0);
    for (int i = 0; i < 20; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto answer = client.Get(Address("KVTR4200000007000000070001B").c_str());
        ASSERT_TRUE(answer) << i;
        EXPECT_EQ(answer->status, 200);
        longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start));
    }
    EXPECT_LT(longest.count(), 1000) << "the longest page took " << longest.count() << " ms";
}

// A large report is sent from the file as it was opened: a stream, not a cached copy.
TEST_F(ReportViewerSite, ALargeReportIsStreamedWhole) {
    std::string big = "<html><body>";
    while (big.size() < (17u << 20)) big += "<p>RM01-20260105001 row</p>\n";
    big += "</body></html>";
    Write("KVTR42BIG", big);
    httplib::Client client("127.0.0.1", port_);
    auto answer = client.Get(Address("KVTR42BIG").c_str());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->body.size(), big.size());
    EXPECT_TRUE(answer->body == big);
}

// What the folder holds is what the site shows on the very next request, page and list alike,
// over a kept-alive connection (the answers then come from memory): a report added, written again
// with the same size at once, moved away, removed; a link placed there is still neither listed nor
// served.
TEST_F(ReportViewerSite, ChangesToTheFolderShowOnTheNextRequest) {
    const fs::path reports = dir_.Path() / "Reports";
    httplib::Client client("127.0.0.1", port_);
    client.set_keep_alive(true);
    auto page = [&](const std::string& name) {
        auto answer = client.Get(Address(name).c_str());
        return answer ? std::to_string(answer->status) + " " + answer->body : std::string("no answer");
    };
    auto listed = [&](const std::string& name) {
        auto answer = client.Get("/");
        return answer && answer->body.find("MainTable=" + name + "\"") != std::string::npos;
    };
    const std::string old = "KVTR4200000007000000070001B";
    // Read twice: the second time from memory.
    for (int i = 0; i < 2; ++i) EXPECT_NE(page(old).find("RM01-20260105001"), std::string::npos);
    ASSERT_TRUE(listed(old));

    struct Step {
        const char* what;
        std::function<void()> change;
        std::string name, expect;  // the page's status and a text of it
        bool listed;
    };
    const Step steps[] = {
        {"a report added", [&] { Write("KVTR42NEW", "<p>new-one</p>"); }, "KVTR42NEW", "200 <p>new-one</p>", true},
        {"written again at once, same size", [&] { Write("KVTR42NEW", "<p>new-two</p>"); }, "KVTR42NEW", "200 <p>new-two</p>", true},
        {"moved out of the folder", [&] { fs::rename(reports / "KVTR42NEW.html", dir_.Path() / "moved.html"); }, "KVTR42NEW", "404", false},
        {"moved back in", [&] { fs::rename(dir_.Path() / "moved.html", reports / "KVTR42NEW.html"); }, "KVTR42NEW", "200 <p>new-two</p>", true},
        {"removed", [&] { fs::remove(reports / (old + ".html")); }, old, "404", false},
        {"a link in its place", [&] { fs::create_symlink(reports / "KVTR42NEW.html", reports / (old + ".html")); }, old, "404", false},
    };
    for (const Step& step : steps) {
        step.change();
        for (int i = 0; i < 2; ++i) EXPECT_EQ(page(step.name).substr(0, step.expect.size()), step.expect) << step.what;
        EXPECT_EQ(listed(step.name), step.listed) << step.what;
    }
}

TEST(ReportViewerNames, OnlyPlainNamesAreReportNames) {
    for (const char* good : {"KVTR42", "KVTR4200000007000000070001B", "KVTR42Q20261213_1_1B", "a-b"})
        EXPECT_TRUE(webviewer::PlainName(good)) << good;
    for (const std::string& bad : {std::string(), std::string(".."), std::string("a/b"), std::string("a.b"), std::string("a b"),
                                  std::string(101, 'a'), std::string("\xBD\xD0")})
        EXPECT_FALSE(webviewer::PlainName(bad)) << bad;
}

// A headless browser renders the page the site serves; the screenshot is kept with the build.
TEST_F(ReportViewerSite, ABrowserRendersTheReport) {
    const char* chromium = nullptr;
    for (const char* candidate : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (access(candidate, X_OK) == 0) chromium = candidate;
    if (!chromium) GTEST_SKIP() << "Chromium is not installed (scripts/setup.sh installs the package chromium)";
    // UTF-8 whatever the execution character set of this file.
    auto utf8 = [](const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); };
    const std::string title = utf8(u8"叫修单列表");
    Write("KVTR4200000007000000070001B",
          "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>"
          "<h1 id=\"title\">" + title + "</h1><table id=\"orders\"><tr><td>RM01-20260105001</td><td>" +
          utf8(u8"上海宏达电子有限公司") + "</td></tr></table></body></html>");
    TempDir profile{"kvchromium"};
    const fs::path artefacts = BuildDir() / "test-artifacts";
    fs::create_directories(artefacts);
    const fs::path shot = artefacts / "webviewer-report.png";
    fs::remove(shot);
    const std::string flags = std::string(chromium) +
                              " --headless --no-sandbox --disable-gpu --no-first-run --disable-background-networking"
                              " --disable-component-update --disable-sync --user-data-dir='" +
                              profile.Path().string() + "' --window-size=1024,600";
    const std::string url = "'" + Url(Address("KVTR4200000007000000070001B")) + "'";

    std::string dom;
    FILE* pipe = popen(("timeout 60 " + flags + " --dump-dom " + url + " 2>/dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) dom.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_NE(dom.find("<h1 id=\"title\">" + title + "</h1>"), std::string::npos) << dom;
    EXPECT_NE(dom.find("RM01-20260105001"), std::string::npos) << dom;

    EXPECT_EQ(std::system(("timeout 60 " + flags + " --screenshot='" + shot.string() + "' " + url + " >/dev/null 2>&1").c_str()), 0);
    ASSERT_TRUE(fs::exists(shot));
    std::ifstream png(shot, std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    EXPECT_GT(fs::file_size(shot), 2000u);
}

}  // namespace
}  // namespace znp::test
