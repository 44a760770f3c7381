// "My requests" driven through its real widgets on each store (SQLite, PostgreSQL): the person's
// jobs newest first, cancel, run again, pause and resume, history, and an output that is gone;
// the ways to it (the window's button and shortcut, the summary after a background request) and
// the message center's pop-up when a runner records a notice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <cstdlib>

#include "Kvtr42C/Protocol.h"
#include "platform/ClassRegistry.h"
#include "services/JobRunnerFixture.h"
#include "services/ServiceTestSupport.h"
#include "view/qt/MyRequestsWindow.h"
#include "view/qt/RequestsShell.h"

namespace znp::view {
namespace {

// Each test runs once per store; the base fixture takes the engine from GetParam when constructed.
class MyRequestsWindowTest : public JobRunnerTest, public ::testing::WithParamInterface<storage::Engine> {
protected:
    MyRequestsWindowTest() : JobRunnerTest(GetParam()) {}

    void SetUp() override {
        JobRunnerTest::SetUp();
        // If the base fixture skipped or failed, nothing else is set up and the test body does not
        // run.
        if (IsSkipped() || HasFatalFailure()) return;
        // Automatic checks and pop-ups on, unless a test writes other settings.
        Settings("1", "1");
        test::UseInstalledServices();
        // The server object is created only after the settings files and the environment point at
        // the test directory.
        server_ = CreateOleObject("ReportCounterS.dmReportCounter");
    }
    void TearDown() override {
        // Windows and pop-ups opened by clicks are deleted, so none of them lingers into the next
        // test.
        for (QWidget* w : QApplication::topLevelWidgets()) delete w;
        server_ = Variant();
        JobRunnerTest::TearDown();
    }

    // The message center's switches of the client settings; the timer is an hour, so only the
    // server's word can bring a pop-up within the test.
    void Settings(const char* autoCheck, const char* popup) {
        // The registry file points the client path at the test directory; a server path is added
        // only for PostgreSQL.
        std::ofstream(dir_ / "registry.ini") << "[HKEY_LOCAL_MACHINE\\Software\\ZNP\\Trovane]\nClientPath=" << dir_.string()
                                             << (postgres_ ? "\nServerPath=" + dir_.string() : std::string()) << "\nProfileType=0\n";
        // setenv with overwrite 1 replaces any earlier value, so each call to Settings takes
        // effect.
        setenv("ZNP_REGISTRY", (dir_ / "registry.ini").c_str(), 1);
        std::ofstream(dir_ / "TrovaneC.ini") << "[TaskMessageCenter Setting]\nAutoCheckNewMsg=" << autoCheck
                                             << "\nCheckInterval=60\nPopupMsg=" << popup << "\nLoginCheck=0\n[Client Components]\nLangType=CHS\n";
    }
    std::string Queue(const Variant& server, const std::string& user, bool periodic = false) {
        // A periodic request is monthly on the 15th; otherwise a one-off request.
        protocol::ConditionPackage request = periodic ? MonthlyOn15th("A") : Request("A");
        request.Env.UserId = user;
        // Returns what Request returns, the text the job list shows in its first column.
        return VarToStr(OleCall(server, "Request", {request.ToVariant()}));
    }
    // The runner's record of the next due job, with an on-screen notice to U01.
    void RunnerRecords(const std::vector<std::string>& outputs) {
        // Claims the next due job for runner r1; the assert fails if none is due.
        auto claim = store_->Claim("r1", 4e9, 600);
        ASSERT_TRUE(claim);
        RunOutcome outcome;
        outcome.Ok = true;
        outcome.Outputs = outputs;
        Recipient to;
        to.Id = "U01";
        to.Channels = "YNN";
        outcome.Notify = {to};
        // Finishes the claimed job as succeeded, with the given outputs and the notice.
        ASSERT_TRUE(store_->Finish(*claim, outcome, 4e9));
    }
    int RowOf(MyRequestsWindow& w, const std::string& job) {
        // Searches the first column row by row; -1 means the job is not listed.
        for (int r = 0; r < w.Jobs()->rowCount(); ++r)
            if (w.Jobs()->item(r, 0)->text().toStdString() == job) return r;
        return -1;
    }
    std::string StatusOf(MyRequestsWindow& w, const std::string& job) {
        const int r = RowOf(w, job);
        // Column 4 holds the status; an unlisted job gives an empty string.
        return r < 0 ? "" : w.Jobs()->item(r, 4)->text().toStdString();
    }
    void Click(QWidget& w, const char* button) {
        // findChild looks among all descendants by object name.
        auto* b = w.findChild<QAbstractButton*>(button);
        ASSERT_TRUE(b) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    template <typename T>
    T* Shown(const char* name, double seconds) {
        // Polls: handle events, look for a visible widget with that name and type, then wait 10
        // ms. waited counts the waits, so seconds 1 gives about 100 waits before giving up.
        for (double waited = 0;; waited += 0.01) {
            QApplication::processEvents();
            for (QWidget* w : QApplication::allWidgets())
                if (w->objectName() == name && w->isVisible())
                    if (auto* t = dynamic_cast<T*>(w)) return t;
            if (waited >= seconds) return nullptr;
            QTest::qWait(10);
        }
    }

    Variant server_;
};

// Runs every test once on SQLite and once on PostgreSQL, naming instances with EngineName.
INSTANTIATE_TEST_SUITE_P(Stores, MyRequestsWindowTest,
                         ::testing::Values(storage::Engine::SQLite, storage::Engine::PostgreSQL), EngineName);

TEST_P(MyRequestsWindowTest, ListsTheJobsAndCancelsRerunsPausesAndResumesThem) {
    const std::string once = Queue(server_, "U01");
    const std::string periodic = Queue(server_, "U01", true);
    // A second server object queues U02's job, which must not reach U01's list.
    Queue(CreateOleObject("ReportCounterS.dmReportCounter"), "U02");

    MyRequestsWindow window(server_, "U01", "936");
    window.show();
    ASSERT_EQ(window.Jobs()->rowCount(), 2) << "only U01's jobs";
    EXPECT_EQ(window.Jobs()->item(0, 0)->text().toStdString(), periodic) << "newest first";
    EXPECT_FALSE(window.Jobs()->item(0, 6)->text().isEmpty()) << "the schedule in words";

    // With no row selected, cancel only puts a message in the window.
    Click(window, "cancel");
    EXPECT_FALSE(window.Message()->text().isEmpty()) << "nothing chosen";

    window.Jobs()->selectRow(RowOf(window, once));
    Click(window, "cancel");
    EXPECT_EQ(StatusOf(window, once), "已取消");
    // A second cancel of the same job is refused with a message.
    Click(window, "cancel");
    EXPECT_TRUE(window.Message()->text().contains("already cancelled")) << window.Message()->text().toStdString();
    Click(window, "rerun");
    EXPECT_EQ(StatusOf(window, once), "排队中");
    Click(window, "history");
    // History is read for the selected job after its cancel and rerun.
    EXPECT_EQ(window.History()->rowCount(), 3);
    // The one-off job cannot be paused; the window says so.
    Click(window, "pause");
    EXPECT_TRUE(window.Message()->text().contains("not periodic"));

    window.Jobs()->selectRow(RowOf(window, periodic));
    Click(window, "pause");
    EXPECT_EQ(StatusOf(window, periodic), "已暂停");
    // Column 5 holds the next run, empty while the job is paused.
    EXPECT_TRUE(window.Jobs()->item(RowOf(window, periodic), 5)->text().isEmpty()) << "no next run while paused";
    Click(window, "resume");
    EXPECT_EQ(StatusOf(window, periodic), "排队中");
}

TEST_P(MyRequestsWindowTest, AnOutputThatIsGoneIsSaidNotOpened) {
    const std::string job = Queue(server_, "U01");
    // The recorded output file is never created.
    RunnerRecords({(dir_ / "Reports" / "gone.pdf").string()});
    MyRequestsWindow window(server_, "U01", "936");
    window.Jobs()->selectRow(RowOf(window, job));
    // Column 8 lists the outputs; the only job sits in row 0.
    EXPECT_TRUE(window.Jobs()->item(0, 8)->text().contains("gone.pdf"));
    Click(window, "open");
    EXPECT_TRUE(window.Message()->text().contains("gone.pdf")) << window.Message()->text().toStdString();
}

// The window's button and shortcut, in each interface's words.
TEST_P(MyRequestsWindowTest, TheWindowsButtonAndShortcutOpenMyRequests) {
    Queue(server_, "U01");
    struct Case {
        const char* codePage;
        const char16_t* caption;
        const char16_t* title;
    };
    // Per code page, the button's caption and the window's title in that language.
    const Case cases[] = {{"936", u"我的请求", u"我的请求"}, {"950", u"我的請求", u"我的請求"}, {"437", u"My requests", u"My requests"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        // A fresh host window for each case, so every case gets its own button.
        QWidget window;
        window.resize(640, 480);
        window.show();
        AttachRequests(window, server_, "U01", c.codePage);
        auto* button = window.findChild<QToolButton*>("myRequestsButton");
        ASSERT_TRUE(button);
        EXPECT_EQ(button->text(), QString::fromUtf16(c.caption));
        // Right of the middle of the 640-pixel-wide window, so x above 320.
        EXPECT_GT(button->x(), 640 / 2) << "at the top right corner";
        EXPECT_LT(button->y(), 10);
        QTest::mouseClick(button, Qt::LeftButton);
        auto* requests = Shown<MyRequestsWindow>("MyRequests", 1);
        ASSERT_TRUE(requests);
        EXPECT_EQ(requests->windowTitle(), QString::fromUtf16(c.title));
        EXPECT_EQ(requests->Jobs()->rowCount(), 1);
        requests->close();
        QApplication::processEvents();
        // The window must be active for the key shortcut to reach it.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
        requests = Shown<MyRequestsWindow>("MyRequests", 1);
        ASSERT_TRUE(requests) << "Ctrl+Shift+J";
        requests->close();
        QApplication::processEvents();
    }
}

// The last word after "后台处理": its "My requests" opens the person's requests directly.
TEST_P(MyRequestsWindowTest, TheSummarysButtonOpensMyRequestsWithTheJob) {
    const std::string job = Queue(server_, "U01");
    RunnerRecords({});  // the run was over before the person looked
    // The summary shown after a background request; the unique_ptr owns and deletes it.
    std::unique_ptr<QMessageBox> summary(SubmittedBox(QStringLiteral("job %1").arg(QString::fromStdString(job)), server_,
                                                      "U01", "936"));
    summary->show();
    Click(*summary, "myRequests");
    EXPECT_FALSE(summary->isVisible());
    auto* requests = Shown<MyRequestsWindow>("MyRequests", 1);
    ASSERT_TRUE(requests);
    EXPECT_FALSE(requests->parentWidget()) << "a window of its own: it stays when the form is gone";
    // Row 0, since the list shows newest first and this is the only job.
    EXPECT_EQ(RowOf(*requests, job), 0);
    EXPECT_TRUE(Shown<QMessageBox>("notice", 1)) << "its notice is shown at once, not at the next timed check";
}

// A notice the runner records pops up within a second, while the message center's switches say
// so: not with automatic checks off, and not as a pop-up with PopupMsg off.
TEST_P(MyRequestsWindowTest, ANoticeRecordedByTheRunnerPopsUpWithinASecond) {
    // A real file, so the notice's output button refers to a report that exists.
    const std::filesystem::path report = dir_ / "KVTR4200000001.pdf";
    std::ofstream(report) << "%PDF-1.4\n";
    struct Case {
        const char *autoCheck, *popup;
        bool pops;
    };
    // Only with both switches on is a pop-up expected.
    for (const Case& c : {Case{"1", "1", true}, Case{"0", "1", false}, Case{"1", "0", false}}) {
        SCOPED_TRACE(std::string("AutoCheckNewMsg=") + c.autoCheck + " PopupMsg=" + c.popup);
        Settings(c.autoCheck, c.popup);
        const std::string job = Queue(server_, "U01");
        // The list stays open through the case, to show that it follows the run.
        MyRequestsWindow* list = OpenMyRequests(nullptr, server_, "U01", "936");
        ASSERT_EQ(StatusOf(*list, job), "排队中");
        QWidget window;
        window.show();
        RequestsOptions options;
        // A short wait and a short backoff, so the pop-up can appear within a second.
        options.PushWaitSeconds = 5;
        options.PushBackoffSeconds = 0.2;
        AttachRequests(window, server_, "U01", "936", options);
        QTest::qWait(300);  // the push has learnt the newest notice
        RunnerRecords({report.string()});
        // With no pop-up expected the poll waits 1.5 s, so a late pop-up would still be caught.
        auto* notice = Shown<QMessageBox>("notice", c.pops ? 1.0 : 1.5);
        ASSERT_EQ(notice != nullptr, c.pops);
        if (!notice) {
            // Left unread for the next check the person makes.
            EXPECT_FALSE(protocol::RowsFromVariant<protocol::NoticeRow>(OleCall(server_, "NewNotices", {"U01"})).empty());
            // Marks the notice read, so the next case starts with none unread.
            OleCall(server_, "MarkNoticeRead",
                    {std::to_string(protocol::RowsFromVariant<protocol::NoticeRow>(OleCall(server_, "NewNotices", {"U01"}))[0].Id)});
            list->close();
            continue;
        }
        EXPECT_TRUE(notice->text().contains(QStringLiteral("已完成"))) << notice->text().toStdString();
        EXPECT_EQ(StatusOf(*list, job), "已完成") << "an open list shows the run's end";
        auto* output = notice->findChild<QPushButton*>("output");
        ASSERT_TRUE(output) << "a button opens the report";
        EXPECT_EQ(output->text(), QStringLiteral("打开 PDF"));
        // The button's tooltip is the report's full path.
        EXPECT_EQ(output->toolTip().toStdString(), report.string());
        Click(*notice, "myRequests");
        auto* requests = Shown<MyRequestsWindow>("MyRequests", 1);
        ASSERT_TRUE(requests);
        requests->close();
        list->close();
        // Closing the notice marks it read, as the check below requires.
        notice->reject();
        QApplication::processEvents();
        EXPECT_TRUE(protocol::RowsFromVariant<protocol::NoticeRow>(OleCall(server_, "NewNotices", {"U01"})).empty())
            << "marked read once closed";
    }
}

}  // namespace
}  // namespace znp::view
