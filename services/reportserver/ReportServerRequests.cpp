// The report server's calls for "my requests" and the message center. A connection (a local
// object, or an application server's session) serves one person: the first user it is asked
// about, or whose request it queued. A job or notice of someone else is answered as if it did not
// exist, so one person cannot learn another's job numbers by trying them.
#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "Kvtr42C/Exception.h"
#include "Kvtr42C/JobList.h"
#include "JobSchedule.h"
#include "JobStore.h"
#include "NoticeWait.h"
#include "ReportServer.h"
#include "RunnerWake.h"
#include "ServerDatabase.h"
#include "ServerLanguage.h"

namespace znp::report {

using protocol::DbText;

namespace {

constexpr int kMaxListRows = 500;

// A schedule's words in one language (code-page-936 bytes).
struct ScheduleTexts {
    const char* Weekdays[7];
    const char* Ordinals[5];  // first .. fourth, last
    const char* Daily;
    const char* EveryDays;      // %d
    const char* Weekly;         // %s weekday
    const char* EveryWeeks;     // %d, %s weekday
    const char* MonthlyDay;     // %d day
    const char* EveryMonthsDay; // %d months, %d day
    const char* MonthlyNth;     // %s ordinal, %s weekday
    const char* EveryMonthsNth; // %d months, %s ordinal, %s weekday
    const char* Hourly;         // %s hours
    const char* At;             // %02d:%02d
    const char* Times;          // %d
    const char* Until;          // %s date
};

const ScheduleTexts& TextsOf(ServerLanguage language) {
    static const ScheduleTexts simplified{
        {"日", "一", "二", "三", "四", "五", "六"}, {"第一个", "第二个", "第三个", "第四个", "最后一个"},
        "每天", "每 %d 天", "每周的星期%s", "每 %d 周的星期%s", "每月的 %d 日", "每 %d 个月的 %d 日", "每月的%s星期%s",
        "每 %d 个月的%s星期%s", "每 %s 小时", " %02d:%02d", "，共 %d 次", "，至 %s"};
    static const ScheduleTexts traditional{
        {"日", "一", "二", "三", "四", "五", "六"}, {"第一個", "第二個", "第三個", "第四個", "最後一個"},
        "每天", "每 %d 天", "每週的星期%s", "每 %d 週的星期%s", "每月的 %d 日", "每 %d 個月的 %d 日", "每月的%s星期%s",
        "每 %d 個月的%s星期%s", "每 %s 小時", " %02d:%02d", "，共 %d 次", "，至 %s"};
    static const ScheduleTexts english{
        {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
        {"first", "second", "third", "fourth", "last"},
        "daily", "every %d days", "weekly on %s", "every %d weeks on %s", "monthly on day %d", "every %d months on day %d",
        "monthly on the %s %s", "every %d months on the %s %s", "every %s hours", " at %02d:%02d", ", %d times",
        ", until %s"};
    return language == ServerLanguage::English ? english : language == ServerLanguage::Traditional ? traditional : simplified;
}

template <typename... Args>
std::string Format(const char* pattern, Args... args) {
    char text[256];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

}  // namespace

// A periodic job's schedule in the words a person reads it in; "" for a schedule that cannot be
// read (the runner fails such a job with the reason).
std::string ScheduleWords(const Variant& package, ServerLanguage language) {
    JobPlan plan;
    try {
        plan = JobPlan::FromSchedule(package[package.LowBound() + 3]);
    } catch (const std::exception&) {
        return "";
    }
    const ScheduleTexts& t = TextsOf(language);
    const ScheduleCycle& c = plan.Cycle;
    const char* weekday = t.Weekdays[((c.Weekday % 7) + 7) % 7];
    const std::string at = Format(t.At, plan.Hour, plan.Minute);
    std::string words;
    switch (c.Kind) {
    case ScheduleCycle::Mode::EveryNDays: words = (c.Every <= 1 ? std::string(t.Daily) : Format(t.EveryDays, c.Every)) + at; break;
    case ScheduleCycle::Mode::Weekly:
        words = (c.Every <= 1 ? Format(t.Weekly, weekday) : Format(t.EveryWeeks, c.Every, weekday)) + at;
        break;
    case ScheduleCycle::Mode::Monthly:
        if (c.ByWeekday) {
            const char* ordinal = t.Ordinals[std::clamp(c.Ordinal, 0, 4)];
            words = (c.Every <= 1 ? Format(t.MonthlyNth, ordinal, weekday) : Format(t.EveryMonthsNth, c.Every, ordinal, weekday)) + at;
        } else {
            words = (c.Every <= 1 ? Format(t.MonthlyDay, c.DayOfMonth) : Format(t.EveryMonthsDay, c.Every, c.DayOfMonth)) + at;
        }
        break;
    case ScheduleCycle::Mode::Hourly: words = Format(t.Hourly, Format("%g", c.Hours).c_str()); break;
    }
    if (plan.RangeKind == protocol::CycleRange::kRepeats) words += Format(t.Times, plan.Repeats);
    else if (plan.RangeKind == protocol::CycleRange::kEndDate && plan.EndDate.size() == 8)
        words += Format(t.Until, (plan.EndDate.substr(0, 4) + "/" + plan.EndDate.substr(4, 2) + "/" + plan.EndDate.substr(6, 2)).c_str());
    return words;
}

namespace {

protocol::JobListRow ListRow(const JobInfo& job, double submitted, ServerLanguage language) {
    protocol::JobListRow row;
    row.Number = job.Number;
    row.Program = job.ProgramId;
    row.Submitted = LocalMomentText(submitted);
    row.Status = job.Status;
    row.Mode = 0;
    try {
        const auto request = protocol::ConditionPackage::FromVariant(job.Package, protocol::kDbCodePage);
        row.Mode = request.Env.GenerationMode;
    } catch (const Exception&) {
    }
    if (job.Periodic) {
        row.Mode = 3;
        row.Schedule = ScheduleWords(job.Package, language);
    }
    // A paused job keeps the run it waits for, but no runner takes it until it is resumed.
    if (job.DueAt && job.Status != status::kRunning) row.NextRun = LocalMomentText(*job.DueAt);
    row.LastResult = job.LastResult;
    row.LastOk = job.LastOk ? (*job.LastOk ? 1 : 0) : -1;
    row.Outputs = job.Outputs;
    return row;
}

Variant NoticeRows(const std::vector<JobStore::Notice>& notices) {
    std::vector<protocol::NoticeRow> rows;
    for (const JobStore::Notice& n : notices) {
        const OutboxRecord& r = n.Record;
        rows.push_back({r.Id, r.JobNo, n.ProgramId, r.Run, r.JobStatus, r.Detail, r.Outputs, LocalMomentText(r.Created),
                        n.JobKnown});
    }
    return protocol::RowsToVariant(rows);
}

int Count(const Variant& value, const char* what) {
    try {
        return value.AsInteger();
    } catch (const Exception&) {
        throw EOleError(std::string(what) + " is no number");
    }
}

}  // namespace

void ReportServer::RequireUser(const std::string& user) {
    if (user.empty()) throw EOleError("no user named");
    if (user_.empty()) user_ = user;
    else if (user != user_) throw EOleError("this connection serves " + user_ + ", not " + user);
}

void ReportServer::RequireOwnJob(const std::string& number) {
    if (user_.empty()) throw EOleError("this connection has named no user yet");
    const auto job = Jobs().Get(number);
    if (!job || job->UserId != user_) throw EOleError("no job " + number + " of " + user_);
}

void ReportServer::RegisterRequestCalls() {
    Method("ListJobs", 3, [this](std::vector<Variant>& args) {
        RequireUser(DbText(args[0]));
        const int limit = Count(args[1], "the number of rows");
        const int offset = Count(args[2], "the first row");
        if (limit < 0 || offset < 0) throw EOleError("the number of rows and the first row cannot be negative");
        std::vector<protocol::JobListRow> rows;
        const ServerLanguage language = LanguageOfCodePage(InstallationCodePage());
        for (const auto& [job, submitted] : Jobs().ListOf(user_, std::min(limit, kMaxListRows), offset))
            rows.push_back(ListRow(job, submitted, language));
        return protocol::RowsToVariant(rows);
    });
    Method("JobCountOf", 1, [this](std::vector<Variant>& args) {
        RequireUser(DbText(args[0]));
        return Variant(Jobs().CountOf(user_));
    });
    Method("JobHistory", 1, [this](std::vector<Variant>& args) {
        const std::string number = DbText(args[0]);
        RequireOwnJob(number);
        std::vector<protocol::JobRunRow> rows;
        for (const JobEvent& e : Jobs().History(number))
            rows.push_back({LocalMomentText(e.At), e.Status, e.Run, e.Detail, e.Outputs});
        return protocol::RowsToVariant(rows);
    });
    Method("CancelJob", 1, [this](std::vector<Variant>& args) {
        const std::string number = DbText(args[0]);
        RequireOwnJob(number);
        return Variant(Jobs().Cancel(number, EpochNow()));
    });
    Method("RerunJob", 1, [this](std::vector<Variant>& args) {
        const std::string number = DbText(args[0]);
        RequireOwnJob(number);
        // Running a paused job again would let its schedule go on: resuming is asked for apart.
        if (Jobs().Get(number)->Status == status::kPaused)
            return Variant("job " + number + " is paused; resume it first");
        const std::string refused = Jobs().Rerun(number, EpochNow());
        if (refused.empty()) WakeRunners(WakeFolderOf(Jobs().Path()));
        return Variant(refused);
    });
    Method("PauseJob", 1, [this](std::vector<Variant>& args) {
        const std::string number = DbText(args[0]);
        RequireOwnJob(number);
        return Variant(Jobs().Pause(number, EpochNow()));
    });
    Method("ResumeJob", 1, [this](std::vector<Variant>& args) {
        const std::string number = DbText(args[0]);
        RequireOwnJob(number);
        const std::string refused = Jobs().Resume(number, EpochNow());
        if (refused.empty()) WakeRunners(WakeFolderOf(Jobs().Path()));
        return Variant(refused);
    });
    Method("NewNotices", 1, [this](std::vector<Variant>& args) {
        RequireUser(DbText(args[0]));
        return NoticeRows(Jobs().NoticesFor(user_));
    });
    // Answers as soon as the person has a notice newer than AfterId, or empty when Seconds pass
    // (at most kMaxNoticeWaitSeconds): a client hears of a finished run at once.
    Method("WaitNotices", 3, [this](std::vector<Variant>& args) {
        RequireUser(DbText(args[0]));
        double afterId = 0, seconds = 0;
        try {
            afterId = args[1].AsDouble();
            seconds = args[2].AsDouble();
        } catch (const Exception&) {
            throw EOleError("the last notice and the seconds to wait must be numbers");
        }
        if (!(afterId >= 0) || !(seconds >= 0)) throw EOleError("the last notice and the seconds to wait cannot be negative");
        return NoticeRows(WaitForNotices(Jobs(), user_, static_cast<std::int64_t>(afterId), seconds));
    });
    Method("MarkNoticeRead", 1, [this](std::vector<Variant>& args) {
        if (user_.empty()) throw EOleError("this connection has named no user yet");
        const std::string text = DbText(args[0]);
        std::int64_t id = 0;
        try {
            std::size_t used = 0;
            id = std::stoll(text, &used);
            if (used != text.size()) throw std::invalid_argument(text);
        } catch (const std::exception&) {
            return Variant("no notice " + text);
        }
        return Variant(Jobs().MarkNoticeRead(id, user_, EpochNow()));
    });
}

}  // namespace znp::report
