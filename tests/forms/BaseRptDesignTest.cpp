// Report design and the web report: registration and run of the job, the waiting window, the
// queue manager, the web report's address, its check and the browser, and every way out.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixture/FormFixture.h"
#include "fixture/OpeningFakes.h"
#include "forms/report/Kvtr42CF.h"
#include "forms/report/RunningWinCF.h"
#include "platform/Application.h"
#include "platform/Buttons.h"
#include "platform/ClassRegistry.h"
#include "platform/Clock.h"
#include "platform/ComCtrls.h"
#include "platform/Graphics.h"
#include "platform/StdButtons.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "runtime/CodeConverter.h"
#include "runtime/LibStrs.h"

using namespace znp;
using namespace znp::test;
namespace fs = std::filesystem;

namespace {

// Wraps the items in a Variant array. The tests use it for fake query answers, expected call
// arguments and the nested parameter rows given to RunWithParams.
Variant Row(std::vector<Variant> items) { return Variant::ArrayOf(std::move(items)); }

// rfind with start position 0 can only match at index 0, so this tests for a prefix without
// searching the rest of the text. An empty prefix always matches.
bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Builds a date-time as whole days plus the fraction of a day. Example: 9:05:07 is 9*3600+5*60+7 =
// 32707 seconds, and 32707/86400 ≈ 0.37855 is added to the encoded date. Seconds are a double, so
// fractional seconds such as 59.9 carry through.
double Moment(int y, int m, int d, int hh, int mm, double ss) {
    double date = 0;
    TryEncodeDate(y, m, d, date);
    return date + (hh * 3600 + mm * 60 + ss) / 86400.0;
}

// Each test gets a fixed clock, a fake server module class whose Run can be made to throw, and the
// opening fakes for request, browser, shell and queue manager. The report server, validator and
// message fakes are given answers that make the web report succeed unless a test overrides them.
class DesignAndWeb : public FormTest {
protected:
    // The fixed moment is the one whose send key Expected appends, so every address built during a
    // test ends with the same key.
    DesignAndWeb() : clock_(Moment(2026, 12, 11, 9, 5, 7)), sink_("ZnpTest.ServerModuleSink", "Module") {
        // Run takes one argument, the run's parameter array, and throws with RunFailure's text
        // when that is set. That is how AFailedRunIsReportedAndNothingIsOpened makes the run fail
        // after registration.
        sink_.Object().Method("Run", 1, [this](std::vector<Variant>&) -> Variant {
            if (!RunFailure.empty()) throw Exception(RunFailure);
            return Variant();
        });
        sink_.Object().Method("MessageText", 0, [](std::vector<Variant>&) { return Variant(""); });
        sink_.Object().Method("Free", 0, [](std::vector<Variant>&) { return Variant(); });
        // The %s takes the report server's error text, so a refused registration shows this
        // message's prefix followed by that text.
        fakes_.Manager().SetMessage("E", "000013", "后台处理失败: %s");
        // The site query answers with one row holding the site address. Tests that change this
        // answer set it back to this same row.
        fakes_.Validator().SetQueryAnswer("CMSMA", "02", true, Row({"http://reports.example"}));
        // The job number the fake report server registers. It becomes Outcome.ResultValue and the
        // job part of the address in Expected.
        fakes_.ReportServer().JobAnswer = "20261211";
    }

    // Appends ServerPath to the file named by ZNP_REGISTRY and points Path0 of TrovaneS.ini's
    // WorkDLLPath section at a new S_PKG folder. It then copies the test module there as
    // KVTR42S.so. Only the tests that check the recorded runs or a failing run call this.
    void InstallServerModule() {
        const std::string folder = installation_->Folder() + "/S_PKG/";
        fs::create_directories(folder);
        std::ofstream(getenv("ZNP_REGISTRY"), std::ios::app) << "ServerPath=" << installation_->Folder() << "\n";
        std::ofstream(installation_->Folder() + "/TrovaneS.ini") << "[WorkDLLPath]\nPath0=" << folder << "\n";
        fs::copy_file(KV_TEST_SERVER_MODULE, folder + "KVTR42S.so", fs::copy_options::overwrite_existing);
    }

    // Setup must succeed. The dialogs and the fake log are then cleared, so Boxes() and the logged
    // calls hold only what the test's own clicks produce.
    TfrmKvtr42* SetUpForm() {
        auto* form = CreateForm<TfrmKvtr42>();
        EXPECT_TRUE(form->Setup(HostParams()));
        dialogs_->Clear();
        fakes_.Log().Clear();
        return form;
    }

    // Each recorded Run keeps its argument list. Args[0] is the run's parameter array, where the
    // tests read index 7 as the program kind and index 10 as a flag that is 0 for the web report.
    std::vector<RecordedCall> Runs() { return sink_.Log().Of("Module", "Run"); }

    // The address the form builds for the job at the fixed clock.
    static std::string Expected(const std::string& site, const std::string& job) {
        // MainTable is KVTR42, then the job, then at most the job's first eight characters, then
        // 0001B. With a job shorter than eight characters, substr returns it whole, so J1 gives
        // KVTR42J1J10001B. User U01, company C01, DbName DEMO and zh-CHS are what the fixture's
        // host parameters and interface code page produce.
        return site + "/Server/ReportView.aspx?UserID=U01&CompanyID=C01&DbName=DEMO&Culture=zh-CHS&ReportID=KVTR42"
                      "&ExtName=B&MainTable=KVTR42" +
               job + job.substr(0, 8) + "0001B&IsPageBreak='N'&SendKey=20261211090507";
    }

    FixedClock clock_;
    // Registers the fake server module class for the fixture's lifetime and records each call made
    // on its object.
    ScopedFakeClass sink_;
    // Fakes for the HTTP request, browser, desktop shell and queue manager. Its log records every
    // call the opening makes, and WhileOpening runs during the opening.
    OpeningFakes opening_;
    // Empty means Run succeeds; any other text becomes the thrown exception's message.
    std::string RunFailure;
};

TEST_F(DesignAndWeb, TheAddressOfTheExampleIsExact) {
    auto* form = SetUpForm();
    form->Session.UserId = "U1";
    form->Session.CompanyId = "C1";
    form->Session.DbName = "D1";
    form->Output.FormatCode = "B";
    // Code page 950 is what makes the culture zh-CHT in the address below, as
    // CultureFollowsTheInterfacesCodePage lays out.
    form->ZnConverter->Configure("950", "950", "950", 0, 0);
    ASSERT_EQ(form->Program.ProgramId, "KVTR42");
    EXPECT_EQ(form->WebReportAddress("S", "J1", "K"),
              "S/Server/ReportView.aspx?UserID=U1&CompanyID=C1&DbName=D1&Culture=zh-CHT&ReportID=KVTR42&ExtName=B"
              "&MainTable=KVTR42J1J10001B&IsPageBreak='N'&SendKey=K");
    // Nothing is escaped: what the parts hold goes into the address as it is.
    form->Session.UserId = "a b&c=d";
    // The raw ampersand and equals sign from UserId appear unchanged right after UserID=.
    EXPECT_NE(form->WebReportAddress("", "J1", "K").find("UserID=a b&c=d&CompanyID="), std::string::npos);
}

TEST_F(DesignAndWeb, CultureFollowsTheInterfacesCodePage) {
    // Only 437 and 936 have their own culture. Every other code page, including an empty one,
    // falls back to zh-CHT.
    const std::pair<const char*, const char*> cases[] = {
        {"437", "en"}, {"936", "zh-CHS"}, {"950", "zh-CHT"}, {"1252", "zh-CHT"}, {"", "zh-CHT"}};
    for (const auto& [page, culture] : cases) EXPECT_EQ(TfrmBaseRpt::WebCulture(page), culture) << page;
}

TEST_F(DesignAndWeb, TheSendKeyIsTheMomentToTheSecond) {
    const std::pair<double, const char*> cases[] = {
        {Moment(2026, 12, 11, 9, 5, 7), "20261211090507"},
        {Moment(2026, 1, 1, 0, 0, 0), "20260101000000"},
        // The last instant of a day never becomes hour 24 or the next day.
        {Moment(2026, 12, 31, 23, 59, 59.9), "20261231235959"},
    };
    // The key is year, month, day, hour, minute and second, each zero-padded and cut at the
    // second. So 59.9 seconds stays 59 rather than rounding into the next minute or day.
    for (const auto& [moment, key] : cases) EXPECT_EQ(TfrmBaseRpt::SendKeyOf(moment), key) << key;
}

TEST_F(DesignAndWeb, TheWebReportRegistersRunsChecksAndOpensTheAddress) {
    InstallServerModule();
    auto* form = SetUpForm();
    bool windowShown = false;
    // Runs while the report is being opened. At that point the waiting window must be visible with
    // its animation running, the button must be disabled and the program kind must be CR for the
    // duration.
    opening_.WhileOpening = [&] {
        ASSERT_NE(form->RunningWin, nullptr);
        windowShown = form->RunningWin->Visible() && form->RunningWin->Animate1->Active();
        EXPECT_FALSE(form->btnWebDesign->Enabled());
        EXPECT_EQ(form->Program.ProgramKind, "CR");
    };
    form->btnWebDesign->Click();

    const std::string address = Expected("http://reports.example", "20261211");
    const RecordedCall* registered = fakes_.Log().Last("ReportServer", "Request1");
    ASSERT_NE(registered, nullptr);
    ASSERT_EQ(Runs().size(), 1u);
    // The run made for the web report carries kind CR instead of the plain report's R.
    EXPECT_EQ(Runs()[0].Args[0][7], Variant("CR"));
    EXPECT_EQ(Runs()[0].Args[0][10], Variant(0)) << "texts are not collected again";
    const RecordedCall* status = fakes_.Log().Last("ReportServer", "UpdateStatus1");
    ASSERT_NE(status, nullptr);
    // The status update receives the registered job number.
    EXPECT_EQ(status->Args[0], Variant("20261211"));

    const auto open = opening_.Log().Of("HttpRequest", "open");
    ASSERT_EQ(open.size(), 1u);
    // The address is checked with a GET whose third argument is false before the browser is sent
    // there.
    EXPECT_EQ(open[0].Args, (std::vector<Variant>{Variant("Get"), Variant(address), Variant(false)}));
    EXPECT_EQ(opening_.Log().Count("HttpRequest", "send"), 1);
    EXPECT_EQ(opening_.Navigated(), address);
    // The browser window is made visible at 1024 by 720, with address bar, toolbar and menu bar
    // switched off.
    EXPECT_EQ(opening_.BrowserProperties["Visible"], Variant(true));
    EXPECT_EQ(opening_.BrowserProperties["height"], Variant(720));
    EXPECT_EQ(opening_.BrowserProperties["width"], Variant(1024));
    EXPECT_EQ(opening_.BrowserProperties["addressbar"], Variant(false));
    EXPECT_EQ(opening_.BrowserProperties["toolbar"], Variant(0));
    EXPECT_EQ(opening_.BrowserProperties["menubar"], Variant(0));
    // With a working browser the desktop shell is never asked to open the address.
    EXPECT_TRUE(opening_.Desktop.Verbs.empty());

    EXPECT_TRUE(windowShown);
    // Afterwards the waiting window is gone, the kind is back to R, the button is enabled again
    // and the result holds the job.
    EXPECT_EQ(form->RunningWin, nullptr);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(form->Outcome.ResultCode, 1);
    EXPECT_EQ(form->Outcome.ResultValue, Variant("20261211"));
    EXPECT_EQ(form->Program.ProgramKind, "R");
    EXPECT_TRUE(form->btnWebDesign->Enabled());

    // A direct query afterwards runs as a plain report again.
    form->btnQuery->Click();
    // The second run comes from the query button and carries R, so the CR kind did not outlive the
    // web report.
    ASSERT_EQ(Runs().size(), 2u);
    EXPECT_EQ(Runs()[1].Args[0][7], Variant("R"));
}

TEST_F(DesignAndWeb, AnEmptySiteStillGivesTheViewersPath) {
    // A row with an empty string, an empty Variant and an empty array with bounds 0..-1 all count
    // as no site. Each gives an address that starts with the viewer's path and shows no box.
    for (const Variant& answer : {Row({""}), Variant(), Variant::Array(0, -1)}) {
        fakes_.Validator().SetQueryAnswer("CMSMA", "02", true, answer);
        auto* form = SetUpForm();
        form->btnWebDesign->Click();
        EXPECT_EQ(opening_.Navigated(), Expected("", "20261211"));
        EXPECT_TRUE(StartsWith(opening_.Navigated(), "/Server/ReportView.aspx?"));
        EXPECT_TRUE(Boxes().empty());
        // Clears the opening log so the next case's navigation and calls are seen on their own.
        opening_.Log().Clear();
    }
}

TEST_F(DesignAndWeb, TheServerMayRenumberTheJobBeforeItIsOpened) {
    // The status update hands back a different job number. The address uses that new number, while
    // the result keeps the number first registered.
    fakes_.ReportServer().UpdatedJobNo = "20261299";
    auto* form = SetUpForm();
    form->btnWebDesign->Click();
    EXPECT_EQ(opening_.Navigated(), Expected("http://reports.example", "20261299"));
    EXPECT_EQ(form->Outcome.ResultValue, Variant("20261211")) << "the registered job stays the result";
}

TEST_F(DesignAndWeb, AFailingStatusRecordDoesNotStopTheOpening) {
    // The failing status update shows no box and still lets the address be checked and opened.
    fakes_.ReportServer().FailOn("UpdateStatus1");
    auto* form = SetUpForm();
    form->btnWebDesign->Click();
    EXPECT_EQ(opening_.Navigated(), Expected("http://reports.example", "20261211"));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(DesignAndWeb, WebReportFailuresAndWhatTheyLeave) {
    struct Case {
        const char* name;
        std::function<void(DesignAndWeb&)> arrange;
        std::vector<std::string> boxPrefixes;
        // The address was checked, the browser was asked to go there, the shell opened it.
        bool checked, navigated, shellOpened;
    };
    // A failed site query shows two boxes and checks nothing. A failed send or a missing request
    // object shows the address box. A missing browser or a failed Navigate shows no box and has
    // the shell open the address instead.
    const Case cases[] = {
        {"site query fails",
         [this](DesignAndWeb&) { fakes_.Validator().SetQueryAnswer("CMSMA", "02", false, Variant()); },
         {"WebReportSiteUrl not Exists, Please Check the table WebReportConfig", "开启报表失败! "},
         false, false, false},
        {"site does not answer",
         [this](DesignAndWeb&) { opening_.HttpRequest.Object().FailOn("send", "连接被拒绝"); },
         {"web报表网址配置不正确或无法访问！\r"}, true, false, false},
        {"no HTTP request object", [this](DesignAndWeb&) { opening_.HttpRequest.FailCreation = true; },
         {"web报表网址配置不正确或无法访问！\r"}, false, false, false},
        {"no browser object", [this](DesignAndWeb&) { opening_.Browser.FailCreation = true; }, {}, true, false, true},
        {"browser cannot navigate", [this](DesignAndWeb&) { opening_.Browser.Object().FailOn("Navigate"); }, {},
         true, true, true},
    };
    for (const Case& c : cases) {
        auto* form = SetUpForm();
        c.arrange(*this);
        form->btnWebDesign->Click();
        const std::vector<std::string> boxes = Boxes();
        ASSERT_EQ(boxes.size(), c.boxPrefixes.size()) << c.name;
        for (size_t i = 0; i < boxes.size(); ++i)
            EXPECT_TRUE(StartsWith(boxes[i], c.boxPrefixes[i])) << c.name << ": " << boxes[i];
        // Checked means at least one send was logged, so a request object that was never created
        // counts as unchecked.
        EXPECT_EQ(opening_.Log().Count("HttpRequest", "send") > 0, c.checked) << c.name;
        EXPECT_EQ(!opening_.Navigated().empty(), c.navigated) << c.name;
        const std::string address = Expected("http://reports.example", "20261211");
        if (c.shellOpened) {
            ASSERT_EQ(opening_.Desktop.Verbs.size(), 1u) << c.name;
            EXPECT_EQ(opening_.Desktop.Verbs[0], std::make_pair(std::string("open"), address)) << c.name;
        } else {
            EXPECT_TRUE(opening_.Desktop.Verbs.empty()) << c.name;
        }
        // In every case the job was registered before the failure, so the result code is 1 and the
        // form is left as before the click.
        EXPECT_EQ(form->Outcome.ResultCode, 1) << c.name << ": the job was registered";
        EXPECT_EQ(form->Program.ProgramKind, "R") << c.name;
        EXPECT_EQ(form->RunningWin, nullptr) << c.name;
        EXPECT_TRUE(form->btnWebDesign->Enabled()) << c.name;
        // Back to a working set-up for the next case.
        opening_.Log().Clear();
        opening_.Desktop.Verbs.clear();
        opening_.HttpRequest.Object().StopFailing("send");
        opening_.HttpRequest.FailCreation = false;
        opening_.Browser.FailCreation = false;
        opening_.Browser.Object().StopFailing("Navigate");
        fakes_.Validator().SetQueryAnswer("CMSMA", "02", true, Row({"http://reports.example"}));
    }
}

TEST_F(DesignAndWeb, ARefusedRegistrationOpensNothing) {
    // An answer of ERROR makes the registration fail, and ErrorText fills the %s of message
    // E/000013.
    fakes_.ReportServer().JobAnswer = "ERROR";
    fakes_.ReportServer().ErrorText = "作业表已满";
    for (const char* button : {"btnDesign", "btnWebDesign"}) {
        auto* form = SetUpForm();
        // Looks the button up by name so the same checks run for both design and web design.
        dynamic_cast<TControl*>(form->FindComponent(button))->Click();
        ASSERT_EQ(Boxes().size(), 1u) << button;
        EXPECT_TRUE(StartsWith(Boxes()[0], "后台处理失败: 作业表已满")) << button;
        EXPECT_TRUE(Runs().empty()) << button;
        EXPECT_EQ(fakes_.Log().Count("ReportServer", "UpdateStatus1"), 0) << button;
        EXPECT_TRUE(opening_.Log().All().empty()) << button;
        // When registration is refused nothing runs, no status is written, nothing is opened and
        // the result code stays 0.
        EXPECT_EQ(form->Outcome.ResultCode, 0) << button;
        EXPECT_EQ(form->Program.ProgramKind, "R") << button;
        EXPECT_TRUE(dynamic_cast<TControl*>(form->FindComponent(button))->Enabled()) << button;
    }
}

TEST_F(DesignAndWeb, AFailedRunIsReportedAndNothingIsOpened) {
    InstallServerModule();
    RunFailure = "磁盘已满";
    for (const char* button : {"btnDesign", "btnWebDesign"}) {
        auto* form = SetUpForm();
        dynamic_cast<TControl*>(form->FindComponent(button))->Click();
        ASSERT_EQ(Boxes().size(), 1u) << button;
        // The run's exception text follows the fixed reason prefix after a carriage return.
        EXPECT_TRUE(StartsWith(Boxes()[0], "产生报表失败! 原因: \r磁盘已满")) << button << ": " << Boxes()[0];
        EXPECT_TRUE(opening_.Log().All().empty()) << button;
        // Registration came before the run, so the result already holds the job even though the
        // run failed.
        EXPECT_EQ(form->Outcome.ResultCode, 1) << button;
        EXPECT_EQ(form->Outcome.ResultValue, Variant("20261211")) << button;
        EXPECT_EQ(form->Program.ProgramKind, "R") << button;
        EXPECT_TRUE(dynamic_cast<TControl*>(form->FindComponent(button))->Enabled()) << button;
    }
}

TEST_F(DesignAndWeb, DesignAsksTheQueueManagerToOpenTheJobsReport) {
    auto* form = SetUpForm();
    bool windowShown = false;
    opening_.WhileOpening = [&] {
        windowShown = form->RunningWin && form->RunningWin->Visible() && form->RunningWin->Animate1->Active();
        EXPECT_FALSE(form->btnDesign->Enabled());
    };
    form->btnDesign->Click();
    const RecordedCall* open = opening_.Log().Last("QueueManager", "OpenReport");
    ASSERT_NE(open, nullptr);
    ASSERT_EQ(open->Args.size(), 1u);
    // OpenReport gets a single row: an inner row of the job, the job followed by 0001, the user
    // and the host's product code, then the user again and true.
    EXPECT_EQ(open->Args[0], Row({Row({"20261211", "202612110001", "U01", form->Host.ProductCode}), "U01", true}));
    EXPECT_EQ(fakes_.Log().Count("ReportServer", "UpdateStatus1"), 1);
    EXPECT_TRUE(windowShown);
    EXPECT_EQ(form->RunningWin, nullptr);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(form->Outcome.ResultCode, 1);
    EXPECT_EQ(form->Program.ProgramKind, "R");
    EXPECT_TRUE(form->btnDesign->Enabled());
}

TEST_F(DesignAndWeb, DesignFailures) {
    struct Case {
        const char* name;
        bool failCreation;
        Variant answer;
        const char* box;
    };
    const Case cases[] = {
        {"no queue manager", true, Variant(0), "启动队列管理员失败! "},
        {"report not opened", false, Variant(1), "开启报表失败! "},
        {"answer is no number", false, Variant("busy"), "开启报表失败! "},
    };
    for (const Case& c : cases) {
        opening_.QueueManager.FailCreation = c.failCreation;
        // A creation failure stops before OpenReport. An answer of 1, or one that is not a number,
        // reports that the report was not opened.
        opening_.OpenReportAnswer = c.answer;
        auto* form = SetUpForm();
        form->btnDesign->Click();
        ASSERT_EQ(Boxes().size(), 1u) << c.name;
        EXPECT_TRUE(StartsWith(Boxes()[0], c.box)) << c.name << ": " << Boxes()[0];
        EXPECT_EQ(opening_.Log().Count("QueueManager", "OpenReport"), c.failCreation ? 0 : 1) << c.name;
        EXPECT_EQ(form->RunningWin, nullptr) << c.name;
        EXPECT_TRUE(form->btnDesign->Enabled()) << c.name;
        EXPECT_EQ(form->Outcome.ResultCode, 1) << c.name;
        opening_.Log().Clear();
    }
}

TEST_F(DesignAndWeb, HostDrivenMode3DesignsAndCloses) {
    auto* form = SetUpForm();
    // The nested row asks for mode 3 with option chk10 set. It must design through the queue
    // manager and then close the form.
    form->RunWithParams(Row({true, Row({3, Row({true, Row({Row({"chk10", true})})})})}));
    EXPECT_EQ(opening_.Log().Count("QueueManager", "OpenReport"), 1);
    // No ReportServer Request call is logged in this mode.
    EXPECT_EQ(fakes_.Log().Count("ReportServer", "Request"), 0);
    // The form stays alive until the message queue is processed, so the close is carried out only
    // when the queued messages run.
    Application().ProcessMessages();
    EXPECT_FALSE(IsAlive(form));
}

TEST_F(DesignAndWeb, TheWebReportButtonStaysHiddenWithSys181N) {
    fakes_.Counter().SetSysParam("SYS181", "N");
    auto* form = SetUpForm();
    form->Show();
    EXPECT_FALSE(form->btnWebDesign->Visible());
    // Clicking btnPeriod twice applies the enabling rules, and they still leave the button hidden.
    form->btnPeriod->Click();
    form->btnPeriod->Click();
    EXPECT_FALSE(form->btnWebDesign->Visible()) << "the enabling rules never show it";
    // Even while hidden, the button sits 15 pixels right of btnPeriod's right edge.
    EXPECT_EQ(form->btnWebDesign->Left(), form->btnPeriod->Left() + form->btnPeriod->Width() + 15);
}

TEST_F(DesignAndWeb, TheWaitingWindow) {
    auto* form = SetUpForm();
    // Created through the class registry with the form as owner, so the checks see the window's
    // design-time layout before it is shown.
    auto* window = dynamic_cast<TfrmRunningWinC*>(TfrmRunningWinC::StaticClass().Create(form));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Caption(), "报表开启中，请稍候...");
    EXPECT_EQ(window->Width(), 158);
    EXPECT_EQ(window->Height(), 51);
    EXPECT_EQ(window->Color(), clAqua);
    ASSERT_NE(window->Label1, nullptr);
    EXPECT_EQ(window->Label1->Caption(), "报表开启中，请稍候...");
    EXPECT_EQ(window->Label1->Left(), 12);
    EXPECT_EQ(window->Label1->Top(), 30);
    EXPECT_EQ(window->Label1->Font()->Color(), clRed);
    ASSERT_NE(window->Animate1, nullptr);
    EXPECT_EQ(window->Animate1->CommonAVI, TCommonAVI::aviFindFile);
    EXPECT_EQ(window->Animate1->Left(), 68);
    EXPECT_EQ(window->Animate1->Width(), 16);
    EXPECT_FALSE(window->Animate1->Active());
    EXPECT_FALSE(window->Visible());
    form->SetBounds(100, 50, 600, 460);
    // ShowRunning shows the window, starts the animation and centres it on the owner form.
    window->ShowRunning();
    EXPECT_TRUE(window->Visible());
    EXPECT_TRUE(window->Animate1->Active());
    // Centred on the owner: left is 100 + (600 - 158) / 2 = 321 and top is 50 + (460 - 51) / 2 =
    // 254, using integer division.
    EXPECT_EQ(window->Left(), 100 + (600 - 158) / 2);
    EXPECT_EQ(window->Top(), 50 + (460 - 51) / 2);
    // Showing records no dialog, so the window is not shown modally and the caller keeps running
    // while it is up.
    EXPECT_EQ(dialogs_->Records().size(), 0u) << "not modal";
    // The test created this window directly, so it frees it.
    TObject::Free(window);
}

}  // namespace
