// The client machine's objects through the shipped class configuration: the queue manager's
// answers, the browser keeping its address, and the HTTP request object against a loopback
// server (an answer of any status, a refused port, a server that never answers).

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "ServiceTestSupport.h"
#include "fixture/LoopbackHttp.h"
#include "fixture/FormFixture.h"
#include "fixture/TestPaths.h"
#include "platform/ClassRegistry.h"
#include "platform/SysUtils.h"

using namespace znp;
using namespace znp::test;

namespace {

// Nested calls build the request shape the queue manager reads: an outer array whose first item is
// an inner array of four items, followed by the user and a flag.
Variant Row(std::vector<Variant> items) { return Variant::ArrayOf(std::move(items)); }

class ClientObjects : public ::testing::Test {
protected:
    // Runs UseInstalledServices before every test body, ahead of any CreateOleObject call below.
    ClientObjects() { UseInstalledServices(); }
};

TEST_F(ClientObjects, TheQueueManagerOpensOnlyARequestThatNamesAJob) {
    Variant manager = CreateOleObject("QueueManagerC.Class1");
    const Variant good = Row({Row({"20261211", "202612110001", "U01", 3}), "U01", true});
    EXPECT_EQ(OleCall(manager, "OpenReport", {good}), Variant(0));
    // LastRequest joins the first three items of the inner row with spaces ("20261211 202612110001
    // U01"); the count 3 and the two outer items are not part of it.
    EXPECT_EQ(OleGet(manager, "LastRequest"), Variant("20261211 202612110001 U01"));
    // Each of these is answered 1: a plain string instead of an array, empty first fields, the
    // ERROR values, and an inner row of a single item.
    for (const Variant& bad : {Variant("x"), Row({Row({"", "", "U01", 3}), "U01", true}),
                               Row({Row({"ERROR", "ERROR0001", "U01", 3}), "U01", true}), Row({Row({"J1"}), "U", true})})
        EXPECT_EQ(OleCall(manager, "OpenReport", {bad}), Variant(1));
}

// On a desktop the designer has to be reachable: the installation names it, and it is started
// with the job; with none, or one that cannot run, the answer is the failure the form reports.
TEST_F(ClientObjects, OnADesktopTheQueueManagerStartsTheInstallationsDesignerOrFails) {
    TempDir install("kvdesigner");
    const std::string seen = (install.Path() / "seen.txt").string();
    const std::string designer = install.Write("designer.sh", "#!/bin/sh\necho \"$@\" > '" + seen + "'\n").string();
    ::chmod(designer.c_str(), 0755);
    const std::string notRunnable = install.Write("plain.txt", "x").string();
    // A non-empty DISPLAY makes this the desktop case the test's name refers to.
    ScopedEnv display("DISPLAY", ":99");
    ScopedEnv where("ZNP_INSTALL", install.Path().c_str());
    const Variant request = Row({Row({"20261211", "202612110001", "U01", 3}), "U01", true});
    const struct {
        std::string program;
        int answer;
    } cases[] = {{"", 1}, {"/nonexistent/designer", 1}, {notRunnable, 1}, {designer, 0}};
    for (const auto& c : cases) {
        // hostdata.ini is rewritten and a new manager is created for each case, so every case
        // reads its own Program line.
        install.Write("hostdata.ini", "[ReportDesigner]\nProgram=" + c.program + "\n");
        Variant manager = CreateOleObject("QueueManagerC.Class1");
        EXPECT_EQ(OleCall(manager, "OpenReport", {request}), Variant(c.answer)) << c.program;
    }
    std::string text;
    // The designer may finish after OpenReport returns, so seen.txt is polled up to 100 times at
    // 20 ms (about two seconds) until its first line is non-empty; the script echoes its arguments
    // there.
    for (int i = 0; i < 100 && text.empty(); ++i) {
        ::usleep(20000);
        std::ifstream in(seen);
        std::getline(in, text);
    }
    EXPECT_EQ(text, "20261211 202612110001 U01") << "the designer is started with the job";
}

TEST_F(ClientObjects, TheBrowserKeepsTheAddressAsGiven) {
    // Both display variables are emptied for the browser test.
    ScopedEnv noDisplay("DISPLAY", "");
    ScopedEnv noWayland("WAYLAND_DISPLAY", "");
    Variant browser = CreateOleObject("InternetExplorer.Application");
    OleSet(browser, "Visible", Variant(true));
    OleSet(browser, "addressbar", Variant(false));
    // The quotes, ampersands and query must come back from LocationURL exactly as given.
    const std::string address = "/Server/ReportView.aspx?UserID=U1&IsPageBreak='N'&SendKey=K";
    OleCall(browser, "Navigate", {Variant(address)});
    EXPECT_EQ(OleGet(browser, "LocationURL"), Variant(address));
    EXPECT_EQ(OleGet(browser, "addressbar"), Variant(false));
    EXPECT_THROW(OleCall(browser, "Navigate", {Variant("")}), EOleError);
}

TEST_F(ClientObjects, TheHttpRequestGetsTheAnswerWhateverItsStatus) {
    for (const char* status : {"200 OK", "404 Not Found"}) {
        // The body is the two bytes "ok", matching Content-Length: 2.
        LoopbackServer server(std::string("HTTP/1.0 ") + status + "\r\nContent-Length: 2\r\n\r\nok");
        Variant request = CreateOleObject("ZnpXml.XMLHTTP");
        const std::string url = server.Url("/Server/ReportView.aspx?ReportID=KVTR42&IsPageBreak='N'&SendKey=1");
        OleCall(request, "open", {Variant("Get"), Variant(url), Variant(false)});
        OleCall(request, "send");
        // std::atoi reads only the leading digits of the status text, giving 200 or 404.
        EXPECT_EQ(OleGet(request, "status"), Variant(std::atoi(status))) << status;
        EXPECT_EQ(OleGet(request, "responseText"), Variant("ok")) << status;
        // rfind with position 0 tests that the request begins with the given text: the method
        // passed as "Get" goes out as "GET", followed by the path and query unchanged and a space.
        EXPECT_EQ(server.Request().rfind("GET /Server/ReportView.aspx?ReportID=KVTR42&IsPageBreak='N'&SendKey=1 ", 0), 0u)
            << "the address goes out as it is";
    }
}

TEST_F(ClientObjects, TheHttpRequestRaisesWithoutAnAnswer) {
    {
        LoopbackServer refusing("", false);
        Variant request = CreateOleObject("ZnpXml.XMLHTTP");
        OleCall(request, "open", {Variant("Get"), Variant(refusing.Url("/")), Variant(false)});
        EXPECT_THROW(OleCall(request, "send"), EOleError);
    }
    {
        LoopbackServer silent("");
        Variant request = CreateOleObject("ZnpXml.XMLHTTP");
        // With Timeout set to 1, send against the silent server is expected to raise instead of
        // waiting for ever.
        OleSet(request, "Timeout", Variant(1));
        OleCall(request, "open", {Variant("Get"), Variant(silent.Url("/")), Variant(false)});
        EXPECT_THROW(OleCall(request, "send"), EOleError) << "the wait is bounded";
    }
    Variant request = CreateOleObject("ZnpXml.XMLHTTP");
    // send on an object that was never opened raises.
    EXPECT_THROW(OleCall(request, "send"), EOleError) << "not opened";
    // open accepts a file URL; the refusal only comes at send.
    OleCall(request, "open", {Variant("Get"), Variant("file:///etc/passwd"), Variant(false)});
    EXPECT_THROW(OleCall(request, "send"), EOleError) << "only HTTP";
}

}  // namespace
