// The message center's rules over the four client settings, on a clock the test moves.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <stdexcept>

#include "platform/Clock.h"
#include "runtime/MessageCenter.h"

namespace znp {
namespace {

// The clock counts in days, so one minute is 1/1440 of a day and every time below is a day count.
constexpr double kMinute = 1.0 / 1440;
// This is a fixed starting day count; tests move now_ forward from it.
constexpr double kStart = 46000.5;

// Builds a notice whose Number is "0000001" followed by the id, so id 1 gives 00000011, which the
// texts in the last test expect.
protocol::NoticeRow Notice(std::int64_t id, const std::string& status = "Done") {
    protocol::NoticeRow n;
    n.Id = id;
    n.Number = "0000001" + std::to_string(id);
    n.Program = "KVTR42";
    n.Status = status;
    return n;
}

// The report server as the client sees it: unread notices, marked read on request.
class MessageCenterTest : public ::testing::Test {
protected:
    // Every clock read during a test returns now_, so a test moves time only by changing now_.
    // TearDown clears the clock source again.
    void SetUp() override { SetClockSource([this] { return now_; }); }
    void TearDown() override { SetClockSource({}); }

    // Wires a center to this fake server. Fetch counts each call, throws failure_ when it is set,
    // and otherwise returns the server_ notices whose ids are not in read_. MarkRead adds an id to
    // read_ and returns "no unread notice" for an id already read.
    MessageCenter Center(const MessageCenterSettings& settings) {
        NoticeSource source;
        source.Fetch = [this] {
            ++fetches_;
            if (!failure_.empty()) throw std::runtime_error(failure_);
            std::vector<protocol::NoticeRow> unread;
            for (const auto& n : server_)
                if (!read_.count(n.Id)) unread.push_back(n);
            return unread;
        };
        source.MarkRead = [this](std::int64_t id) {
            if (!read_.insert(id).second) return std::string("no unread notice");
            return std::string();
        };
        return MessageCenter(settings, source);
    }

    double now_ = kStart;
    // Counts Fetch calls, which tells a check that reached the server apart from one that did not.
    int fetches_ = 0;
    std::string failure_;
    // Holds every notice on the server. read_ holds the ids marked read, and Fetch leaves those
    // out.
    std::vector<protocol::NoticeRow> server_;
    std::set<std::int64_t> read_;
};

// The texts come in the order AutoCheck, interval, Popup, LoginCheck, which is also the order of
// the braced settings in the tests below. 1, Y and y count as true. The interval must be a whole
// number, leading spaces allowed, and otherwise becomes 1. Values below 1 are raised to 1 and
// values above 1440 are cut to 1440.
TEST(MessageCenterSettings, AreReadAsTheSettingsFileWritesThem) {
    struct Case {
        const char *autoCheck, *interval, *popup, *login;
        bool wantAuto;
        int wantMinutes;
        bool wantPopup, wantLogin;
    };
    const Case cases[] = {
        {"1", "1", "1", "0", true, 1, true, false},   // the defaults
        {"0", "15", "0", "1", false, 15, false, true},
        {"Y", " 5", "y", "N", true, 5, true, false},
        {"1", "5m", "1", "0", true, 1, true, false},  // not a whole number: one minute
        {"1", "0", "1", "1", true, 1, true, true},    // never a tight loop
        {"1", "-3", "1", "1", true, 1, true, true},
        {"1", "abc", "", "", true, 1, false, false},
        {"1", "99999", "1", "1", true, 1440, true, true},
    };
    for (const Case& c : cases) {
        const auto s = MessageCenterSettings::FromTexts(c.autoCheck, c.interval, c.popup, c.login);
        EXPECT_EQ(s.AutoCheck, c.wantAuto) << c.autoCheck;
        EXPECT_EQ(s.IntervalMinutes, c.wantMinutes) << c.interval;
        EXPECT_EQ(s.Popup, c.wantPopup) << c.popup;
        EXPECT_EQ(s.LoginCheck, c.wantLogin) << c.login;
    }
}

// With automatic checks off, Start checks once and returns the notice to show, and NextCheck has
// no time. An hour later Tick is not due and fetches nothing.
TEST_F(MessageCenterTest, LoginCheckAloneChecksOnceAtStart) {
    server_ = {Notice(1)};
    MessageCenter center = Center({false, 1, true, true});
    EXPECT_EQ(center.Start().size(), 1u);
    EXPECT_EQ(fetches_, 1);
    EXPECT_FALSE(center.NextCheck());
    now_ += 60 * kMinute;
    EXPECT_FALSE(center.Due());
    EXPECT_TRUE(center.Tick().empty());
    EXPECT_EQ(fetches_, 1);
}

TEST_F(MessageCenterTest, AutoCheckWithoutLoginCheckWaitsOneIntervalThenEveryInterval) {
    MessageCenter center = Center({true, 5, true, false});
    EXPECT_TRUE(center.Start().empty());
    EXPECT_EQ(fetches_, 0);
    server_ = {Notice(1)};
    // 1e-7 of a day is under 10 ms. That far before the interval nothing is fetched, and exactly
    // at the interval the check runs.
    now_ = kStart + 5 * kMinute - 1e-7;
    EXPECT_TRUE(center.Tick().empty());
    EXPECT_EQ(fetches_, 0);
    now_ = kStart + 5 * kMinute;
    const auto shown = center.Tick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Id, 1);
    EXPECT_EQ(fetches_, 1);
    // The next one counts from this check; a notice not seen yet is not popped up again.
    EXPECT_NEAR(*center.NextCheck(), now_ + 5 * kMinute, 1e-9);
    now_ += 5 * kMinute;
    // The second check fetches notice 1 again because it was never marked read. Tick returns only
    // notices not shown before, so notice 1 stays in Pending instead.
    EXPECT_TRUE(center.Tick().empty());
    EXPECT_EQ(fetches_, 2);
    EXPECT_EQ(center.Pending().size(), 1u);
}

// With Popup off, Start returns nothing to show and every unread notice goes to Pending. Nothing
// is marked read until Seen is called.
TEST_F(MessageCenterTest, WithoutPopupNoticesWaitUnreadUntilSeen) {
    server_ = {Notice(1), Notice(2, "Failed")};
    MessageCenter center = Center({true, 1, false, true});
    EXPECT_TRUE(center.Start().empty());
    ASSERT_EQ(center.Pending().size(), 2u);
    EXPECT_TRUE(read_.empty());
    // Seen returns an empty string when the server accepts the mark, and the notice leaves
    // Pending.
    EXPECT_EQ(center.Seen(2), "");
    EXPECT_EQ(read_.count(2), 1u);
    ASSERT_EQ(center.Pending().size(), 1u);
    now_ += kMinute;
    center.Tick();
    EXPECT_EQ(center.Pending().size(), 1u) << "a notice asked for again is not listed twice";
}

TEST_F(MessageCenterTest, SeenMarksReadSoTheNextCheckDoesNotShowItAgain) {
    server_ = {Notice(1)};
    MessageCenter center = Center({true, 1, true, true});
    ASSERT_EQ(center.Start().size(), 1u);
    EXPECT_EQ(center.Seen(1), "");
    server_.push_back(Notice(2));
    now_ += kMinute;
    const auto shown = center.Tick();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Id, 2);
    // A mark the server refuses keeps the notice to be shown again.
    EXPECT_EQ(center.Seen(2), "");
    // The fake server answers the second mark of id 2 with "no unread notice", and Seen passes
    // that text back.
    EXPECT_NE(center.Seen(2), "");
}

TEST_F(MessageCenterTest, AFailedCheckLosesNothingAndTheTimerGoesOn) {
    server_ = {Notice(1)};
    failure_ = "the application server does not answer";
    MessageCenter center = Center({true, 2, true, true});
    // The failed fetch at Start shows nothing and keeps its message in LastError, but the next
    // check is still scheduled.
    EXPECT_TRUE(center.Start().empty());
    EXPECT_EQ(center.LastError(), failure_);
    EXPECT_TRUE(center.NextCheck());
    failure_.clear();
    now_ += 2 * kMinute;
    EXPECT_EQ(center.Tick().size(), 1u);
    EXPECT_EQ(center.LastError(), "");
    // Asked for at once (the server said a run ended) whatever the timer says.
    server_.push_back(Notice(3));
    // CheckNow fetches before the interval has passed and returns only notice 3, since notice 1
    // was already shown.
    EXPECT_EQ(center.CheckNow().size(), 1u);
}

TEST_F(MessageCenterTest, TheServersWordChecksOnlyWhileAutomaticChecksAreOn) {
    server_ = {Notice(1)};
    MessageCenter listening = Center({true, 30, true, false});
    listening.Start();
    EXPECT_TRUE(listening.ListensToServer());
    EXPECT_EQ(listening.ServerSaid().size(), 1u) << "at once, not after 30 minutes";
    MessageCenter quiet = Center({false, 1, true, true});
    quiet.Start();
    const int fetches = fetches_;
    EXPECT_FALSE(quiet.ListensToServer());
    EXPECT_TRUE(quiet.ServerSaid().empty());
    EXPECT_EQ(fetches_, fetches) << "the person turned automatic checks off";
    // PopupMsg off: the word fills Pending() and pops nothing up.
    MessageCenter noPopup = Center({true, 1, false, false});
    noPopup.Start();
    EXPECT_TRUE(noPopup.ServerSaid().empty());
    // Notice 1 was never marked read, so this new center finds it unread and puts it in Pending.
    EXPECT_EQ(noPopup.Pending().size(), 1u);
}

// The report server's waiting call as NoticePush sees it: answers what is above the number it is
// given, at once when there is something, otherwise after its seconds (here: a short sleep).
class NoticePushTest : public MessageCenterTest {
protected:
    // One recorded wait call: the id the push asked to hear above, and how long it let the server
    // wait.
    struct Call {
        std::int64_t After;
        double Seconds;
    };
    // Records each call and throws while failures_ is above zero. Otherwise, unless unwaited_ is
    // set, it waits on changed_ for up to the given seconds until a notice above after exists or
    // TearDown is closing. It then returns every notice above after.
    NoticePush::WaitFn Wait() {
        return [this](std::int64_t after, double seconds) {
            std::unique_lock lock(mutex_);
            calls_.push_back({after, seconds});
            if (failures_ > 0) {
                --failures_;
                throw std::runtime_error("the application server does not answer");
            }
            const auto ready = [&] {
                for (const auto& n : notices_)
                    if (n.Id > after) return true;
                return false;
            };
            // active_ counts calls inside the wait so TearDown can wait for them to leave. The
            // notify after the decrement is what wakes TearDown.
            ++active_;
            if (!unwaited_) changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return ready() || closing_; });
            --active_;
            changed_.notify_all();
            std::vector<protocol::NoticeRow> rows;
            for (const auto& n : notices_)
                if (n.Id > after) rows.push_back(n);
            return rows;
        };
    }
    // A push the test let go may still be in a call: it ends before the fixture does.
    void TearDown() override {
        MessageCenterTest::TearDown();
        std::unique_lock lock(mutex_);
        closing_ = true;
        changed_.notify_all();
        // closing_ ends any wait at once. After active_ reaches zero, the short sleep leaves time
        // for a call that just returned to finish before the fixture's members are destroyed.
        changed_.wait(lock, [&] { return active_ == 0; });
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    void Write(std::int64_t id) {
        std::lock_guard lock(mutex_);
        notices_.push_back(Notice(id));
        changed_.notify_all();
    }
    std::vector<Call> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Polls what every 5 ms for up to seconds, then asks once more at the end so a condition that
    // turns true at the last moment still counts.
    bool Within(double seconds, const std::function<bool()>& what) {
        for (double waited = 0; waited < seconds; waited += 0.005) {
            if (what()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return what();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<protocol::NoticeRow> notices_;
    std::vector<Call> calls_;
    int failures_ = 0, active_ = 0;
    bool unwaited_ = false, closing_ = false;
    // Counts callback runs. It is atomic because the test reads it while the push may be changing
    // it.
    std::atomic<int> news_{0};
};

TEST_F(NoticePushTest, SaysEachNewNoticeOnceAndNotThoseThatWereThereBefore) {
    Write(4);
    // After the two functions come the wait seconds, 5 here, and the pause. The first call asks
    // with 0 seconds only to learn the newest id, 4, and the next call asks for ids above 4.
    NoticePush push(Wait(), [this] { ++news_; }, 5, 0.05);
    ASSERT_TRUE(Within(2, [&] { return Calls().size() >= 2; }));
    EXPECT_EQ(Calls()[0].Seconds, 0) << "the first call only learns the newest notice";
    EXPECT_EQ(Calls()[1].After, 4);
    EXPECT_EQ(news_, 0) << "an old notice is the start check's";
    Write(5);
    // Write notifies changed_, so the waiting call returns notice 5 at once and the callback runs
    // long before the 5 s wait would end.
    ASSERT_TRUE(Within(1, [&] { return news_ == 1; })) << "a written notice is told at once, not after the 5 s wait";
    ASSERT_TRUE(Within(1, [&] { return Calls().back().After == 5; }));
    EXPECT_EQ(news_, 1);
}

TEST_F(NoticePushTest, AFailingOrUnwaitedCallIsMadeAgainOnlyAfterThePause) {
    // Three calls fail. With a 0.2 s pause, 500 ms leaves room for calls at about 0, 0.2 and 0.4
    // s, and the bound of 4 allows for timing.
    failures_ = 3;
    {
        NoticePush push(Wait(), [this] { ++news_; }, 5, 0.2);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_LE(Calls().size(), 4u) << "a server that fails is not asked in a loop";
        EXPECT_GE(Calls().size(), 2u) << "but it is asked again";
    }
    // The server answers at once without waiting (it lets only some calls wait).
    {
        std::lock_guard lock(mutex_);
        calls_.clear();
        // unwaited_ makes every call return at once, so only the pause keeps the push from asking
        // in a loop.
        unwaited_ = true;
    }
    NoticePush push(Wait(), [this] { ++news_; }, 5, 0.2);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LE(Calls().size(), 4u);
}

TEST_F(NoticePushTest, NothingIsSaidAfterItIsGone) {
    {
        // The push is destroyed at the end of this block after at least two calls. A notice
        // written afterwards must bring no callback.
        NoticePush push(Wait(), [this] { ++news_; }, 0.2, 0.05);
        ASSERT_TRUE(Within(2, [&] { return Calls().size() >= 2; }));
    }
    Write(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(news_, 0);
}

// Done and failed notices are worded per code page. The failure detail appears exactly as stored
// in every language. A notice with JobKnown false and no program must mention that it was deleted.
TEST(MessageCenterText, SaysTheReportTheJobAndTheOutcomeInTheInterfacesLanguage) {
    struct Case {
        const char* codePage;
        const char *done, *failed, *deleted;
    };
    const Case cases[] = {
        {"936", "报表 KVTR42 (工作编号 00000011) 已完成", "报表 KVTR42 (工作编号 00000011) 失败: 数据库无法打开", "已被删除"},
        {"950", "報表 KVTR42 (工作編號 00000011) 已完成", "報表 KVTR42 (工作編號 00000011) 失敗: 数据库无法打开", "已被刪除"},
        {"437", "Report KVTR42 (job 00000011) is ready", "Report KVTR42 (job 00000011) failed: 数据库无法打开", "deleted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        protocol::NoticeRow n = Notice(1);
        EXPECT_EQ(NoticeText(n, c.codePage), c.done);
        n.Status = "Failed";
        n.Detail = "数据库无法打开";  // the data as stored, whatever the language
        EXPECT_EQ(NoticeText(n, c.codePage), c.failed);
        n.JobKnown = false;
        n.Program.clear();
        EXPECT_NE(NoticeText(n, c.codePage).find(c.deleted), std::string::npos);
    }
}

}  // namespace
}  // namespace znp
