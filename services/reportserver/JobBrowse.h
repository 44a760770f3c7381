// The job list as the web report site shows it: a page of jobs, newest first, filtered by number,
// requester and day, read from the installation's database through a connection of its own that
// never writes (SQLite "query_only", a read-only session on PostgreSQL). Every filter value is a
// bound parameter; the values are checked for shape before they get there.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "JobStore.h"

namespace znp::report {

struct JobFilter {
    std::string Number;  // the start of the job number: 1-8 digits, or ""
    std::string User;    // a requester exactly, or ""
    std::string Day;     // "yyyy-mm-dd": jobs whose status changed that day (local time), or ""
    std::string Owner;   // only this requester's jobs ("" = everybody's)
    int Page = 1;        // from 1
    int PerPage = 50;
};

// "" when the filter's values have the right shape, otherwise which one is wrong (its key).
std::string JobFilterError(const JobFilter& filter);

struct JobPage {
    std::vector<JobInfo> Jobs;  // whole rows, read as the job store reads them (ReadJobRow)
    int Total = 0;              // the jobs the filter takes, on all pages
};

class JobBrowser {
public:
    // Location: a database location (InstallationDb.h) that exists; raises EStorageError when it
    // cannot be opened. A database without the job tables lists no jobs.
    explicit JobBrowser(const std::string& location);
    ~JobBrowser();
    JobBrowser(const JobBrowser&) = delete;
    JobBrowser& operator=(const JobBrowser&) = delete;

    // The filter's page; raises std::invalid_argument for a filter JobFilterError refuses.
    JobPage Browse(const JobFilter& filter);
    // One job, when Owner ("" = anybody) requested it.
    std::optional<JobInfo> Find(const std::string& number, const std::string& owner);
    // A number that differs after any other connection committed to the store (SQLite's
    // data_version), so a page built from it stays right while it stays the same; nullopt where the
    // store cannot tell that cheaply (PostgreSQL).
    std::optional<std::int64_t> ChangeMark();

private:
    std::mutex mutex_;
    std::unique_ptr<storage::Database> db_;
    bool hasJobs_ = false;
};

}  // namespace znp::report
