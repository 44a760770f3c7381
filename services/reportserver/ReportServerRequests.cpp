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
#include "ReportServer.h"
#include "RunnerWake.h"
#include "ServerDatabase.h"

namespace znp::report {

using protocol::DbText;

namespace {

constexpr int kMaxListRows = 500;

const char* WeekdayName(int day) {
    static const char* const names[] = {"日", "一", "二", "三", "四", "五", "六"};
    return names[((day % 7) + 7) % 7];
}

std::string TwoDigits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

std::string Every(int n, const char* unit) { return n <= 1 ? std::string("每") + unit : "每 " + std::to_string(n) + " " + unit; }

}  // namespace

// A periodic job's schedule in the words a person reads it in; "" for a schedule that cannot be
// read (the runner fails such a job with the reason).
std::string ScheduleWords(const Variant& package) {
    JobPlan plan;
    try {
        plan = JobPlan::FromSchedule(package[package.LowBound() + 3]);
    } catch (const std::exception&) {
        return "";
    }
    const ScheduleCycle& c = plan.Cycle;
    const std::string at = " " + TwoDigits(plan.Hour) + ":" + TwoDigits(plan.Minute);
    std::string words;
    switch (c.Kind) {
    case ScheduleCycle::Mode::EveryNDays: words = (c.Every <= 1 ? std::string("每天") : Every(c.Every, "天")) + at; break;
    case ScheduleCycle::Mode::Weekly: words = Every(c.Every, "周") + "的星期" + WeekdayName(c.Weekday) + at; break;
    case ScheduleCycle::Mode::Monthly:
        if (c.ByWeekday) {
            static const char* const ordinals[] = {"第一个", "第二个", "第三个", "第四个", "最后一个"};
            words = Every(c.Every, c.Every <= 1 ? "月" : "个月") + "的" + ordinals[std::clamp(c.Ordinal, 0, 4)] + "星期" +
                    WeekdayName(c.Weekday) + at;
        } else {
            words = Every(c.Every, c.Every <= 1 ? "月" : "个月") + "的 " + std::to_string(c.DayOfMonth) + " 日" + at;
        }
        break;
    case ScheduleCycle::Mode::Hourly: {
        char hours[32];
        std::snprintf(hours, sizeof hours, "%g", c.Hours);
        words = std::string("每 ") + hours + " 小时";
        break;
    }
    }
    if (plan.RangeKind == protocol::CycleRange::kRepeats) words += "，共 " + std::to_string(plan.Repeats) + " 次";
    else if (plan.RangeKind == protocol::CycleRange::kEndDate && plan.EndDate.size() == 8)
        words += "，至 " + plan.EndDate.substr(0, 4) + "/" + plan.EndDate.substr(4, 2) + "/" + plan.EndDate.substr(6, 2);
    return words;
}

namespace {

protocol::JobListRow ListRow(const JobInfo& job, double submitted) {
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
        row.Schedule = ScheduleWords(job.Package);
    }
    // A paused job keeps the run it waits for, but no runner takes it until it is resumed.
    if (job.DueAt && job.Status != status::kRunning) row.NextRun = LocalMomentText(*job.DueAt);
    row.LastResult = job.LastResult;
    row.LastOk = job.LastOk ? (*job.LastOk ? 1 : 0) : -1;
    row.Outputs = job.Outputs;
    return row;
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
    const auto job = store_->Get(number);
    if (!job || job->UserId != user_) throw EOleError("no job " + number + " of " + user_);
}

void ReportServer::RegisterRequestCalls() {
    Method("ListJobs", 3, [this](std::vector<Variant>& args) {
        RequireUser(DbText(args[0]));
        const int limit = Count(args[1], "the number of rows");
        const int offset = Count(args[2], "the first row");
        if (limit < 0 || offset < 0) throw EOleError("the number of rows and the first row cannot be negative");
        std::vector<protocol::JobListRow> rows;
        for (const auto& [job, submitted] : store_->ListOf(user_, std::min(limit, kMaxListRows), offset))
            rows.push_back(ListRow(job, submitted));
        return protocol::RowsToVariant(rows);
    });
    Method("JobCountOf", 1, [this](std::vector<Variant>& args) {
        RequireUser(DbText(args[0]));
        return Variant(store_->CountOf(user_));
    });
    Method("JobHistory", 1, [this](std::vector<Variant>& args) {
        const std::string number = DbText(args[0]);
        RequireOwnJob(number);
        std::vector<protocol::JobRunRow> rows;
        for (const JobEvent& e : store_->History(number))
            rows.push_back({LocalMomentText(e.At), e.Status, e.Run, e.Detail, e.Outputs});
        return protocol::RowsToVariant(rows);
    });
    Method("CancelJob", 1, [this](std::vector<Variant>& args) {
        const std::string number = DbText(args[0]);
        RequireOwnJob(number);
        return Variant(store_->Cancel(number, EpochNow()));
    });
    Method("RerunJob", 1, [this](std::vector<Variant>& args) {
        const std::string number = DbText(args[0]);
        RequireOwnJob(number);
        // Running a paused job again would let its schedule go on: resuming is asked for apart.
        if (store_->Get(number)->Status == status::kPaused)
            return Variant("job " + number + " is paused; resume it first");
        const std::string refused = store_->Rerun(number, EpochNow());
        if (refused.empty()) WakeRunners(WakeFolderOf(store_->Path()));
        return Variant(refused);
    });
    Method("PauseJob", 1, [this](std::vector<Variant>& args) {
        const std::string number = DbText(args[0]);
        RequireOwnJob(number);
        return Variant(store_->Pause(number, EpochNow()));
    });
    Method("ResumeJob", 1, [this](std::vector<Variant>& args) {
        const std::string number = DbText(args[0]);
        RequireOwnJob(number);
        const std::string refused = store_->Resume(number, EpochNow());
        if (refused.empty()) WakeRunners(WakeFolderOf(store_->Path()));
        return Variant(refused);
    });
    Method("NewNotices", 1, [this](std::vector<Variant>& args) {
        RequireUser(DbText(args[0]));
        std::vector<protocol::NoticeRow> rows;
        for (const JobStore::Notice& n : store_->NoticesFor(user_)) {
            const OutboxRecord& r = n.Record;
            rows.push_back({r.Id, r.JobNo, n.ProgramId, r.Run, r.JobStatus, r.Detail, r.Outputs,
                            LocalMomentText(r.Created), n.JobKnown});
        }
        return protocol::RowsToVariant(rows);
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
        return Variant(store_->MarkNoticeRead(id, user_, EpochNow()));
    });
}

}  // namespace znp::report
