/*
 * Decides when the client asks for notices and which ones it shows. The settings texts are parsed
 * into switches and an interval, and MessageCenter plans the next timed check as an OLE date. It
 * also keeps pending notices and the ids already handed out for pop-ups, and Seen clears them once
 * the server accepts the read mark. NoticePush long-polls a wait function on a detached thread and
 * calls News when ids above the last known one arrive. It shares its state through a shared
 * pointer, so the thread may outlive the object. NoticeText renders a notice in one of three
 * languages chosen by code page.
 */
#include "MessageCenter.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/Clock.h"
#include "runtime/TrovaneINI.h"

namespace znp {

namespace {

// One minute as a fraction of a day, 1/1440.
constexpr double kMinute = 1.0 / (24 * 60);  // in OLE days

// Blanks are dropped and letters are upper-cased before comparing, so " yes " becomes "YES" and is
// true. "on", "0" and "" are false.
bool Switch(const std::string& text) {
    std::string t;
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) t += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t == "1" || t == "Y" || t == "YES" || t == "TRUE";
}

}  // namespace

MessageCenterSettings MessageCenterSettings::FromTexts(const std::string& autoCheck, const std::string& interval,
                                                       const std::string& popup, const std::string& loginCheck) {
    MessageCenterSettings s;
    s.AutoCheck = Switch(autoCheck);
    s.Popup = Switch(popup);
    s.LoginCheck = Switch(loginCheck);
    // A client asking the server in a tight loop helps nobody: less than a minute counts as one.
    s.IntervalMinutes = 1;
    std::size_t used = 0;
    try {
        // stol accepts leading blanks, but used must cover the whole text. So "5x" or "5 " keep 1,
        // and "0" or "-3" keep 1 as well. "90" gives 90, and anything above 1440 is capped at
        // 1440. A parse failure or overflow throws, is caught, and keeps 1.
        const long minutes = std::stol(interval, &used);
        if (used == interval.size() && minutes >= 1) s.IntervalMinutes = static_cast<int>(std::min(minutes, 24L * 60));
    } catch (const std::exception&) {
    }
    return s;
}

MessageCenterSettings MessageCenterSettings::From(const TTrovaneIniC& settings) {
    return FromTexts(settings.AutoCheckNewMsg(), settings.CheckInterval(), settings.PopupMsg(), settings.LoginCheck());
}

MessageCenter::MessageCenter(MessageCenterSettings settings, NoticeSource source)
    : settings_(settings), source_(std::move(source)) {}

std::vector<protocol::NoticeRow> MessageCenter::Start() {
    // The next timed check is planned before any login check, so the interval runs from the start
    // either way.
    PlanNext();
    return settings_.LoginCheck ? Check() : std::vector<protocol::NoticeRow>{};
}

// This is false whenever next_ is empty, which is the case while AutoCheck is off.
bool MessageCenter::Due() const { return next_ && Now() >= *next_; }

std::vector<protocol::NoticeRow> MessageCenter::Tick() {
    if (!Due()) return {};
    // The next check is rescheduled from now before checking, so a failing check still leaves a
    // next one planned.
    PlanNext();
    return Check();
}

std::vector<protocol::NoticeRow> MessageCenter::CheckNow() { return Check(); }

std::vector<protocol::NoticeRow> MessageCenter::ServerSaid() {
    if (!settings_.AutoCheck) return {};
    return Check();
}

struct NoticePush::State {
    std::mutex Mutex;
    std::condition_variable Wake;
    bool Stop = false, Ended = false;
    WaitFn Wait;
    std::function<void()> News;
    double Seconds, Backoff;

    // Sleeps Seconds unless stopped; false when stopped.
    bool Pause(double seconds) {
        std::unique_lock lock(Mutex);
        // The wait ends early once the destructor sets Stop and notifies.
        Wake.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return Stop; });
        return !Stop;
    }
    bool Stopped() {
        std::lock_guard lock(Mutex);
        return Stop;
    }
    void Run() {
        // after stays empty until the first call succeeds. That first call waits 0 seconds and
        // only learns the newest id.
        std::optional<std::int64_t> after;
        while (!Stopped()) {
            const auto began = std::chrono::steady_clock::now();
            std::vector<protocol::NoticeRow> rows;
            try {
                rows = Wait(after.value_or(0), after ? Seconds : 0);
            } catch (const std::exception&) {
                if (!Pause(Backoff)) break;
                continue;
            }
            // For example, with after at 40 and rows 41 and 43, newest becomes 43. An empty answer
            // keeps 40.
            std::int64_t newest = after.value_or(0);
            for (const auto& n : rows) newest = std::max(newest, n.Id);
            const bool first = !after;
            after = newest;
            if (first) continue;
            if (!rows.empty()) {
                // News runs under the mutex and after a Stop check. Because the destructor sets
                // Stop under the same mutex, no News can start after it returns.
                std::lock_guard lock(Mutex);
                if (Stop) break;
                News();
                continue;
            }
            // Nothing, and at once: the server did not let this call wait.
            if (std::chrono::steady_clock::now() - began < std::chrono::duration<double>(std::min(1.0, Seconds / 2)) &&
                !Pause(Backoff))
                break;
        }
        std::lock_guard lock(Mutex);
        // This tells a destructor that is still waiting that the thread is done with State.
        Ended = true;
        Wake.notify_all();
    }
};

NoticePush::NoticePush(WaitFn wait, std::function<void()> news, double waitSeconds, double backoff)
    : state_(std::make_shared<State>()) {
    state_->Wait = std::move(wait);
    state_->News = std::move(news);
    state_->Seconds = waitSeconds;
    state_->Backoff = backoff;
    // The thread holds its own copy of the shared pointer, so State stays alive until Run returns.
    std::thread([state = state_] { state->Run(); }).detach();
}

NoticePush::~NoticePush() {
    std::unique_lock lock(state_->Mutex);
    state_->Stop = true;
    state_->Wake.notify_all();
    // The destructor waits at most 300 ms. A Wait call still in progress may last longer, and the
    // thread then ends on its own.
    state_->Wake.wait_for(lock, std::chrono::milliseconds(300), [this] { return state_->Ended; });
}

void MessageCenter::PlanNext() {
    // For example, 5 minutes gives Now() + 5/1440 ≈ Now() + 0.00347 days.
    if (settings_.AutoCheck) next_ = Now() + settings_.IntervalMinutes * kMinute;
    else next_.reset();
}

std::vector<protocol::NoticeRow> MessageCenter::Check() {
    std::vector<protocol::NoticeRow> fresh;
    try {
        fresh = source_.Fetch();
        lastError_.clear();
    } catch (const std::exception& e) {
        // Nothing is lost: the notices stay unread on the server for the next check.
        lastError_ = e.what();
        // On failure, pending_ and popped_ stay unchanged and nothing is shown.
        return {};
    }
    std::vector<protocol::NoticeRow> show;
    for (const protocol::NoticeRow& n : fresh) {
        // Ids are matched with a linear search, so a notice fetched again is not added to pending_
        // twice.
        const bool known = std::any_of(pending_.begin(), pending_.end(), [&](const auto& p) { return p.Id == n.Id; });
        if (!known) pending_.push_back(n);
        // A notice popped up once is not popped up again while the person has not seen it.
        if (settings_.Popup && popped_.insert(n.Id).second) show.push_back(n);
    }
    return show;
}

std::string MessageCenter::Seen(std::int64_t id) {
    // A source without MarkRead counts as a successful mark.
    const std::string refused = source_.MarkRead ? source_.MarkRead(id) : std::string();
    // The id leaves popped_ even when the mark is refused, so the next check can pop it up again.
    // pending_ keeps it in that case.
    popped_.erase(id);
    if (!refused.empty()) return refused;
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [id](const auto& p) { return p.Id == id; }),
                   pending_.end());
    return "";
}

std::string NoticeText(const protocol::NoticeRow& n, const std::string& codePage) {
    // Only "437" and "950" switch the language; every other code page gives simplified Chinese.
    const bool english = codePage == "437", traditional = codePage == "950";
    const auto say = [&](const char* simplified, const char* trad, const char* eng) {
        return std::string(english ? eng : traditional ? trad : simplified);
    };
    const bool done = n.Status == "Done";
    const std::string report = n.Program.empty() ? std::string("?") : n.Program;
    std::string text = say("报表 ", "報表 ", "Report ") + report + say(" (工作编号 ", " (工作編號 ", " (job ") + n.Number + ") " +
                       (done ? say("已完成", "已完成", "is ready") : say("失败", "失敗", "failed"));
    // A reason is appended only to a failed job, and only when there is one.
    if (!done && !n.Detail.empty()) text += ": " + n.Detail;
    if (!n.JobKnown) text += say(" (此工作已被删除)", " (此工作已被刪除)", " (the job was deleted since)");
    return text;
}

}  // namespace znp
