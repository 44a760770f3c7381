// The message center of the client: when to ask the report server for the person's new notices,
// what to show of them, and marking them read once shown. No window toolkit here: the window asks
// Due() on its timer, shows what Check() hands it and calls Seen() for what the person saw.
//
// The rules come from section "TaskMessageCenter Setting" of the client settings:
//   LoginCheck       check once when the client starts
//   AutoCheckNewMsg  check again every CheckInterval minutes while on
//   CheckInterval    minutes; anything that is no whole number of at least 1 counts as 1
//   PopupMsg         show each new notice at once; off: they wait, unread, in Pending()
// CheckNow() checks whatever the settings say (the person asked, or the server said a run ended).
// Moments come from the platform clock (OLE dates), so tests set the time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Kvtr42C/JobList.h"

namespace znp {

class TTrovaneIniC;

struct MessageCenterSettings {
    bool AutoCheck = true;
    int IntervalMinutes = 1;
    bool Popup = true;
    bool LoginCheck = false;

    static MessageCenterSettings From(const TTrovaneIniC& settings);
    // The four texts as the settings file holds them.
    static MessageCenterSettings FromTexts(const std::string& autoCheck, const std::string& interval,
                                           const std::string& popup, const std::string& loginCheck);
};

// Where notices come from: the report server's NewNotices and MarkNoticeRead, local or remote.
struct NoticeSource {
    std::function<std::vector<protocol::NoticeRow>()> Fetch;   // raises on failure
    std::function<std::string(std::int64_t id)> MarkRead;      // "" or why not
};

class MessageCenter {
public:
    MessageCenter(MessageCenterSettings settings, NoticeSource source);

    // The client has started: checks at once when LoginCheck is on; answers what to pop up.
    std::vector<protocol::NoticeRow> Start();
    // Whether a timed check is due now.
    bool Due() const;
    // Checks when due; answers the notices to pop up (none when not due or PopupMsg is off).
    std::vector<protocol::NoticeRow> Tick();
    // Checks now, whatever the timer says.
    std::vector<protocol::NoticeRow> CheckNow();
    // The report server said a notice was written (NoticePush): checks now while AutoCheckNewMsg
    // is on; with it off the person is asked nothing they did not ask for.
    std::vector<protocol::NoticeRow> ServerSaid();
    // Whether the server's word is listened for at all.
    bool ListensToServer() const { return settings_.AutoCheck; }
    // The person saw the notice: it is marked read on the server and leaves Pending(). Answers
    // "" or why it could not be marked (it is then asked for again at the next check).
    std::string Seen(std::int64_t id);

    // New notices not shown yet (PopupMsg off, or not seen yet).
    const std::vector<protocol::NoticeRow>& Pending() const { return pending_; }
    // When the next timed check is; none when AutoCheckNewMsg is off.
    std::optional<double> NextCheck() const { return next_; }
    // Why the last check failed; "" after a good one.
    const std::string& LastError() const { return lastError_; }
    const MessageCenterSettings& Settings() const { return settings_; }

private:
    MessageCenterSettings settings_;
    NoticeSource source_;
    std::optional<double> next_;
    std::vector<protocol::NoticeRow> pending_;
    std::set<std::int64_t> popped_;  // handed out for a pop-up, not yet marked read
    std::string lastError_;

    std::vector<protocol::NoticeRow> Check();
    void PlanNext();
};

// Waits on a thread of its own for the report server's word that a notice of the person was
// written (its call WaitNotices), and calls News from that thread each time; the window moves
// it to its own thread and checks there (MessageCenter::ServerSaid). The first call only learns
// the newest notice, so what was there before is left to the start check. A call that fails, or
// that answers at once without waiting (the server lets only some calls wait), is made again
// after Backoff seconds, so a busy server is not asked in a loop.
class NoticePush {
public:
    // AfterId, Seconds -> the notices above AfterId; raises on failure.
    using WaitFn = std::function<std::vector<protocol::NoticeRow>(std::int64_t afterId, double seconds)>;
    NoticePush(WaitFn wait, std::function<void()> news, double waitSeconds = 25, double backoff = 5);
    // Stops: no News after it returns. Waits a moment for a call in progress and otherwise
    // leaves the thread to end with that call (it holds what it uses).
    ~NoticePush();
    NoticePush(const NoticePush&) = delete;
    NoticePush& operator=(const NoticePush&) = delete;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// The text of a notice as the pop-up shows it: the report, the job number, done or failed with
// the reason, and a word when the job was deleted since; in the language of the interface code
// page (437 English, 950 traditional Chinese, otherwise simplified), as code-page-936 bytes like
// the notice's own texts (GBK holds the traditional characters too).
std::string NoticeText(const protocol::NoticeRow& notice, const std::string& codePage = "936");

}  // namespace znp
