// What a person asks of their own requests: the list of their jobs, holding and letting go a
// periodic job, and the notices of finished runs that the message center shows.
#include "JobStore.h"

namespace znp::report {

using storage::Statement;
using storage::Transaction;

std::vector<std::pair<JobInfo, double>> JobStore::ListOf(const std::string& user, int limit, int offset) {
    std::lock_guard lock(mutex_);
    // The submission is the job's first history event: the job row keeps only its last status.
    Statement s(*db_, std::string("SELECT ") + JobColumnList() +
                          ", (SELECT MIN(H.AT) FROM RS_JOB_HISTORY H WHERE H.JOB_NO = RS_JOB.JOB_NO) "
                          "FROM RS_JOB WHERE USER_ID = ? ORDER BY JOB_NO DESC LIMIT ? OFFSET ?");
    s.Bind(user).Bind(limit).Bind(offset);
    std::vector<std::pair<JobInfo, double>> jobs;
    while (s.Step()) {
        JobInfo job = ReadJobRow(s);
        constexpr int kSubmitted = kJobColumns.Count();  // the column after the job's
        const double submitted = s.IsNull(kSubmitted) ? job.StatusAt : s.Double(kSubmitted);
        jobs.emplace_back(std::move(job), submitted);
    }
    return jobs;
}

int JobStore::CountOf(const std::string& user) {
    std::lock_guard lock(mutex_);
    Statement s(*db_, "SELECT COUNT(*) FROM RS_JOB WHERE USER_ID = ?");
    s.Bind(user);
    s.Step();
    return static_cast<int>(s.Int(0));
}

std::string JobStore::Pause(const std::string& number, double now) {
    std::lock_guard lock(mutex_);
    Transaction transaction(*db_);
    std::string current;
    bool periodic = false;
    {
        static constexpr storage::ColumnList c = "STATUS, PERIODIC";
        Statement s(*db_, std::string("SELECT ") + c.Sql() + " FROM RS_JOB WHERE JOB_NO = ?" + db_->RowLock(false));
        s.BindText(number);
        if (!s.Step()) return "no job " + number;
        current = s.Text(c["STATUS"]);
        periodic = s.Int(c["PERIODIC"]) != 0;
    }
    if (!periodic) return "job " + number + " is not periodic";
    if (current == status::kPaused) return "job " + number + " is already paused";
    if (current == status::kRunning) return "job " + number + " is running; pause it when this run has ended";
    if (current != status::kScheduled && current != status::kQueued)
        return "job " + number + " has ended (" + current + ")";
    {
        // Without DUE_AT no runner claims the job; NOMINAL keeps the run it was waiting for.
        Statement s(*db_, "UPDATE RS_JOB SET STATUS = 'Paused', STATUS_AT = ?, DUE_AT = NULL WHERE JOB_NO = ?");
        s.Bind(now).BindText(number);
        s.Run();
    }
    AddEvent(number, now, status::kPaused, 0, current);
    transaction.Commit();
    return "";
}

std::string JobStore::Resume(const std::string& number, double now) {
    std::lock_guard lock(mutex_);
    Transaction transaction(*db_);
    std::string current;
    int runs = 0;
    {
        static constexpr storage::ColumnList c = "STATUS, RUN_COUNT";
        Statement s(*db_, std::string("SELECT ") + c.Sql() + " FROM RS_JOB WHERE JOB_NO = ?" + db_->RowLock(false));
        s.BindText(number);
        if (!s.Step()) return "no job " + number;
        current = s.Text(c["STATUS"]);
        runs = static_cast<int>(s.Int(c["RUN_COUNT"]));
    }
    if (current != status::kPaused) return "job " + number + " is not paused (" + current + ")";
    {
        // Due again at the run it was waiting for; when that passed while paused, the runner
        // runs the latest period once and skips the ones before, as after a runner that was down.
        Statement s(*db_,
                    "UPDATE RS_JOB SET STATUS = ?, STATUS_AT = ?, NOMINAL = COALESCE(NOMINAL, ?), "
                    "DUE_AT = COALESCE(NOMINAL, ?) WHERE JOB_NO = ?");
        s.BindText(runs > 0 ? status::kScheduled : status::kQueued).Bind(now).Bind(now).Bind(now).BindText(number);
        s.Run();
    }
    AddEvent(number, now, runs > 0 ? status::kScheduled : status::kQueued, runs, "resumed");
    db_->Notify(channel_, number);
    transaction.Commit();
    return "";
}

std::vector<JobStore::Notice> JobStore::NoticesFor(const std::string& user) {
    std::lock_guard lock(mutex_);
    // Every outbox column read through the alias O.
    std::string aliased;
    {
        std::string list = OutboxColumnList();
        std::size_t start = 0;
        while (start < list.size()) {
            std::size_t end = list.find(',', start);
            if (end == std::string::npos) end = list.size();
            std::string name = list.substr(start, end - start);
            while (!name.empty() && name.front() == ' ') name.erase(0, 1);
            aliased += (aliased.empty() ? "O." : ", O.") + name;
            start = end + 1;
        }
    }
    Statement s(*db_, "SELECT " + aliased + ", J.PROGRAM_ID, J.JOB_NO FROM RS_OUTBOX O LEFT JOIN RS_JOB J "
                      "ON J.JOB_NO = O.JOB_NO WHERE O.RECIPIENT_ID = ? AND O.READ_AT IS NULL "
                      "AND SUBSTR(O.CHANNELS, 1, 1) = 'Y' ORDER BY O.ID");
    s.Bind(user);
    std::vector<Notice> notices;
    while (s.Step()) {
        Notice n;
        n.Record = ReadOutboxRow(s);
        // After the outbox's columns: the job's program and number.
        constexpr int kProgram = kOutboxColumns.Count(), kJobNo = kProgram + 1;
        n.JobKnown = !s.IsNull(kJobNo);
        if (n.JobKnown) n.ProgramId = s.Text(kProgram);
        notices.push_back(std::move(n));
    }
    return notices;
}

std::string JobStore::MarkNoticeRead(std::int64_t id, const std::string& user, double now) {
    std::lock_guard lock(mutex_);
    Statement s(*db_, "UPDATE RS_OUTBOX SET READ_AT = ? WHERE ID = ? AND RECIPIENT_ID = ? AND READ_AT IS NULL "
                      "AND SUBSTR(CHANNELS, 1, 1) = 'Y'");
    s.Bind(now).Bind(id).Bind(user);
    s.Run();
    // A notice of another recipient is answered like one that does not exist.
    if (db_->Changes() == 0) return "no unread notice " + std::to_string(id) + " for " + user;
    return "";
}

std::int64_t JobStore::LastNoticeId() {
    std::lock_guard lock(mutex_);
    Use s(*this, "SELECT MAX(ID) FROM RS_OUTBOX");
    return s->Step() ? s->Int(0) : 0;
}

}  // namespace znp::report
