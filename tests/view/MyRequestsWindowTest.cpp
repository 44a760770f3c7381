// "My requests" driven through its real widgets on an SQLite store: the person's jobs newest
// first, cancel, run again, pause and resume, history, and an output that is gone.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>

#include "InstallationDb.h"
#include "JobStore.h"
#include "Kvtr42C/Protocol.h"
#include "fixture/TestPaths.h"
#include "platform/ClassRegistry.h"
#include "services/ServiceTestSupport.h"
#include "view/qt/MyRequestsWindow.h"

namespace znp::view {
namespace {

Variant Package(const std::string& user, bool periodic) {
    protocol::ConditionPackage p;
    p.Env.ProgramId = "TESTJ";
    p.Env.EnvCount = protocol::Environment::kReportCount;
    p.Env.UserId = user;
    p.Env.ConditionCount = 2;
    p.Texts = {{"模式", "edMode"}, {"单据日期", "sp02"}};
    p.Values = {Variant("A"), protocol::RangeValue{"20231201", "20231231"}.ToVariant()};
    if (periodic) {
        p.Env.ProgramKind = "r";
        p.Env.GenerationMode = 2;
        protocol::Schedule s;
        s.RunTime = "07:05";
        s.Cycle.Kind = protocol::CycleMode::kMonths;
        s.Cycle.MonthKind = 0;
        s.Cycle.Every = "1";
        s.Cycle.Day = "15";
        s.Range = {"20240110", protocol::CycleRange::kNoEnd, "", ""};
        p.Periodic = s;
        // The second condition's dates move with each run.
        p.DynamicFields = protocol::DynamicFieldList{{"0\x03sp02\x03Y\x03-1\x03" "1\x03" "1\x03" "0\x03Y\x03-1\x03" "1\x03" "2\x03" "0\x03" "D\x03" "2"}};
    }
    return p.ToVariant();
}

class MyRequestsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("ZNP_INSTALL")) oldInstall_ = old;
        setenv("ZNP_INSTALL", dir_.Path().c_str(), 1);
        test::UseInstalledServices();
        server_ = CreateOleObject("ReportCounterS.dmReportCounter");
    }
    void TearDown() override {
        if (oldInstall_.empty()) unsetenv("ZNP_INSTALL");
        else setenv("ZNP_INSTALL", oldInstall_.c_str(), 1);
    }

    std::string Queue(const Variant& server, const std::string& user, bool periodic = false) {
        return VarToStr(OleCall(server, "Request", {Package(user, periodic)}));
    }
    int RowOf(MyRequestsWindow& w, const std::string& job) {
        for (int r = 0; r < w.Jobs()->rowCount(); ++r)
            if (w.Jobs()->item(r, 0)->text().toStdString() == job) return r;
        return -1;
    }
    std::string StatusOf(MyRequestsWindow& w, const std::string& job) {
        const int r = RowOf(w, job);
        return r < 0 ? "" : w.Jobs()->item(r, 4)->text().toStdString();
    }
    void Click(MyRequestsWindow& w, const char* button) {
        QTest::mouseClick(w.findChild<QPushButton*>(button), Qt::LeftButton);
    }

    test::TempDir dir_{"kvmyreq"};
    std::string oldInstall_;
    Variant server_;
};

TEST_F(MyRequestsWindowTest, ListsTheJobsAndCancelsRerunsPausesAndResumesThem) {
    const std::string once = Queue(server_, "U01");
    const std::string periodic = Queue(server_, "U01", true);
    Queue(CreateOleObject("ReportCounterS.dmReportCounter"), "U02");

    MyRequestsWindow window(server_, "U01", "936");
    window.show();
    ASSERT_EQ(window.Jobs()->rowCount(), 2) << "only U01's jobs";
    EXPECT_EQ(window.Jobs()->item(0, 0)->text().toStdString(), periodic) << "newest first";
    EXPECT_FALSE(window.Jobs()->item(0, 6)->text().isEmpty()) << "the schedule in words";

    Click(window, "cancel");
    EXPECT_FALSE(window.Message()->text().isEmpty()) << "nothing chosen";

    window.Jobs()->selectRow(RowOf(window, once));
    Click(window, "cancel");
    EXPECT_EQ(StatusOf(window, once), "Cancelled");
    Click(window, "cancel");
    EXPECT_TRUE(window.Message()->text().contains("already cancelled")) << window.Message()->text().toStdString();
    Click(window, "rerun");
    EXPECT_EQ(StatusOf(window, once), "Queued");
    Click(window, "history");
    EXPECT_EQ(window.History()->rowCount(), 3);
    Click(window, "pause");
    EXPECT_TRUE(window.Message()->text().contains("not periodic"));

    window.Jobs()->selectRow(RowOf(window, periodic));
    Click(window, "pause");
    EXPECT_EQ(StatusOf(window, periodic), "Paused");
    EXPECT_TRUE(window.Jobs()->item(RowOf(window, periodic), 5)->text().isEmpty()) << "no next run while paused";
    Click(window, "resume");
    EXPECT_EQ(StatusOf(window, periodic), "Queued");
}

TEST_F(MyRequestsWindowTest, AnOutputThatIsGoneIsSaidNotOpened) {
    const std::string job = Queue(server_, "U01");
    {
        report::JobStore store(storage::InstalledDatabase().Location);
        auto claim = store.Claim("r1", 4e9, 600);
        ASSERT_TRUE(claim);
        report::RunOutcome outcome;
        outcome.Ok = true;
        outcome.Outputs = {(dir_.Path() / "Reports" / "gone.pdf").string()};
        ASSERT_TRUE(store.Finish(*claim, outcome, 4e9));
    }
    MyRequestsWindow window(server_, "U01", "936");
    window.Jobs()->selectRow(RowOf(window, job));
    EXPECT_TRUE(window.Jobs()->item(0, 8)->text().contains("gone.pdf"));
    Click(window, "open");
    EXPECT_TRUE(window.Message()->text().contains("gone")) << window.Message()->text().toStdString();
}

}  // namespace
}  // namespace znp::view
