/*
 * Lists and looks up stored report jobs for the web site through one connection that refuses
 * writes. JobFilterError checks a filter's shape, and Browse turns a filter that passes into one
 * page plus a total. Browse builds its WHERE clause from fixed pieces and binds the values through
 * one lambda, shared by the count query and the page query. Find fetches one job by its exact
 * number, limited to an owner when one is given. A mutex serialises every use of the connection,
 * and the RS_JOB table is looked for again on each call until it exists.
 */
#include "JobBrowse.h"

#include <algorithm>
#include <ctime>
#include <stdexcept>

namespace znp::report {

using storage::Statement;

namespace {

// True for an empty string as well, so an empty Number passes here; Find refuses empty numbers on
// its own.
bool Digits(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The local day "yyyy-mm-dd" as [from, to) in seconds since 1970; false for no real day.
bool DayRange(const std::string& day, double& from, double& to) {
    // The shape is checked first, so the stoi calls below only ever see digits.
    if (day.size() != 10 || day[4] != '-' || day[7] != '-' || !Digits(day.substr(0, 4)) || !Digits(day.substr(5, 2)) ||
        !Digits(day.substr(8, 2)))
        return false;
    std::tm tm{};
    tm.tm_year = std::stoi(day.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(day.substr(5, 2)) - 1;
    tm.tm_mday = std::stoi(day.substr(8, 2));
    // -1 lets mktime choose daylight saving itself, so a day when the clocks change spans 23 or 25
    // hours.
    tm.tm_isdst = -1;
    std::tm check = tm;
    const std::time_t start = std::mktime(&check);
    // mktime folds 2026-02-31 into March: such a day is no day.
    if (start == -1 || check.tm_mday != tm.tm_mday || check.tm_mon != tm.tm_mon) return false;
    std::tm next = tm;
    // mktime normalises the overflow: 2026-01-31 becomes 2026-02-01.
    next.tm_mday += 1;
    from = static_cast<double>(start);
    to = static_cast<double>(std::mktime(&next));
    return true;
}

}  // namespace

std::string JobFilterError(const JobFilter& filter) {
    if (filter.Number.size() > 8 || !Digits(filter.Number)) return "number";
    if (filter.User.size() > 64 ||
        std::any_of(filter.User.begin(), filter.User.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
        return "user";
    double from = 0, to = 0;
    // The range found here is thrown away; Browse computes it again when it binds.
    if (!filter.Day.empty() && !DayRange(filter.Day, from, to)) return "date";
    if (filter.Page < 1 || filter.Page > 1000000) return "page";
    if (filter.PerPage < 1 || filter.PerPage > 500) return "per page";
    return "";
}

JobBrowser::JobBrowser(const std::string& location) {
    if (!storage::DatabaseExists(location))
        throw storage::EStorageError("no job database at " + storage::DisplayName(location));
    db_ = std::make_unique<storage::Database>(location);
    // This connection lists; the server's statements write. Refusing writes here keeps a fault of
    // the site from ever changing a job.
    db_->Exec(db_->IsPostgres() ? "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY" : "PRAGMA query_only = ON");
    hasJobs_ = db_->HasTable("RS_JOB");
}

JobBrowser::~JobBrowser() = default;

JobPage JobBrowser::Browse(const JobFilter& filter) {
    const std::string error = JobFilterError(filter);
    if (!error.empty()) throw std::invalid_argument(error);
    JobPage page;
    std::lock_guard lock(mutex_);
    // A database that gains the table later starts listing without a new browser.
    if (!hasJobs_) hasJobs_ = db_->HasTable("RS_JOB");
    if (!hasJobs_) return page;
    // Fixed clauses for the filters given; every value is bound.
    std::string where = " WHERE 1 = 1";
    if (!filter.Number.empty()) where += " AND JOB_NO LIKE ?";
    if (!filter.User.empty()) where += " AND USER_ID = ?";
    // When User and Owner are both given, a row must equal both, so two different names give an
    // empty page.
    if (!filter.Owner.empty()) where += " AND USER_ID = ?";
    if (!filter.Day.empty()) where += " AND STATUS_AT >= ? AND STATUS_AT < ?";
    // Binds in the same order the clauses were added above; both statements depend on that order
    // matching.
    auto bind = [&](Statement& s) {
        // A prefix match: "12" becomes "12%". Number holds only digits, so it carries no LIKE
        // wildcards.
        if (!filter.Number.empty()) s.BindText(filter.Number + "%");
        if (!filter.User.empty()) s.Bind(filter.User);
        if (!filter.Owner.empty()) s.Bind(filter.Owner);
        if (!filter.Day.empty()) {
            double from = 0, to = 0;
            DayRange(filter.Day, from, to);
            s.Bind(from).Bind(to);
        }
    };
    {
        Statement count(*db_, "SELECT COUNT(*) FROM RS_JOB" + where);
        bind(count);
        count.Step();
        page.Total = static_cast<int>(count.Int(0));
    }
    Statement s(*db_, std::string("SELECT ") + JobColumnList() + " FROM RS_JOB" + where + " ORDER BY JOB_NO DESC LIMIT ? OFFSET ?");
    bind(s);
    // The offset is computed in 64 bits. Page 3 with 50 per page skips 100 rows.
    s.Bind(filter.PerPage).Bind(static_cast<std::int64_t>(filter.Page - 1) * filter.PerPage);
    while (s.Step()) page.Jobs.push_back(ReadJobRow(s));
    return page;
}

std::optional<std::int64_t> JobBrowser::ChangeMark() {
    std::lock_guard lock(mutex_);
    if (db_->IsPostgres()) return std::nullopt;
    Statement s(*db_, "PRAGMA data_version");
    if (!s.Step()) return std::nullopt;
    return s.Int(0);
}

std::optional<JobInfo> JobBrowser::Find(const std::string& number, const std::string& owner) {
    if (number.empty() || number.size() > 8 || !Digits(number)) return std::nullopt;
    std::lock_guard lock(mutex_);
    if (!hasJobs_) hasJobs_ = db_->HasTable("RS_JOB");
    if (!hasJobs_) return std::nullopt;
    Statement s(*db_, std::string("SELECT ") + JobColumnList() + " FROM RS_JOB WHERE JOB_NO = ?" +
                          (owner.empty() ? "" : " AND USER_ID = ?"));
    s.BindText(number);
    if (!owner.empty()) s.Bind(owner);
    if (!s.Step()) return std::nullopt;
    return ReadJobRow(s);
}

}  // namespace znp::report
