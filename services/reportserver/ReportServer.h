// The report server "ReportCounterS.dmReportCounter": job numbers, the job queue, registered jobs
// and their status, rights, and the condition-scheme table behind the provider "pvdConSave".
//
// Jobs (JobStore) and condition schemes (SchemeStore) are kept in the installation's database,
// shared by every server object, every process and the job runners; what a connection chose with
// LoadTable is its own. A queued job waits for a job runner (apps/reportd) from its start moment:
// at once for the job queue and the "at once" mode, at the moment asked for otherwise. Arguments and answers have the layouts of Kvtr42C/Protocol.h,
// texts read in the database code page.
//
// Calls:
//   Request(Package) -> job number        queue a job; "ERROR" when the package is no request
//                                         (ErrorDescript says what is wrong with it)
//   Request1(Package, Machine) -> number  register a job that the client runs itself
//   ErrorDescript() -> text               why the last call of this connection failed
//   UpdateStatus1(var JobNo, Status, When) record the outcome of a registered job
//   GetPower([DbName, UserId, ProgramId, ""]) -> the rights record
//   LoadTable([UserId, ProgramId])        choose the schemes that GetRecords delivers
//   InsertConTable, DeleteConTable, ChangeConName  scheme changes; "" or the reason of refusal
//   GetRecords(Provider) -> SchemeTable   the provider's records, row 0 the field names
//   GetJob(JobNo) -> JobRecord            Empty for an unknown number
//   property JobCount
// "My requests" and the message center (ReportServerRequests.cpp); a connection serves one user,
// the first one it names (here or in a request's environment), and refuses calls for another:
//   ListJobs(User, Limit, Offset) -> [JobListRow..]   newest first (Kvtr42C/JobList.h)
//   JobCountOf(User) -> count
//   JobHistory(JobNo) -> [JobRunRow..]   CancelJob, RerunJob, PauseJob, ResumeJob(JobNo) -> "" or why
//   NewNotices(User) -> [NoticeRow..]    MarkNoticeRead(Id) -> "" or why
//   WaitNotices(User, AfterId, Seconds) -> [NoticeRow..]  the notices above AfterId as soon as
//                                         there is one; empty after Seconds (at most 30)
// Job numbers are eight digits counting from 00000001.
//
// Creating the object opens no database: the job store is opened by the first call that needs it
// (a request, a status, a job or the lists above), so that a form that only asks for its rights
// and its schemes when it opens does not pay for it. A store that cannot be opened fails that call
// (a request answers "ERROR" with the reason in ErrorDescript, the others raise) and is tried again
// by the next; the schemes are kept apart (SchemeStore) and opened by the first scheme call.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/DispatchObject.h"

namespace znp::report {

inline constexpr const char* kServerClass = "ReportCounterS.dmReportCounter";

class JobStore;

class ReportServer : public DispatchObject {
public:
    ReportServer();

private:
    std::mutex storeMutex_;
    std::shared_ptr<JobStore> store_;  // set by the first Jobs()
    std::string lastError_;
    std::string schemeUser_;
    std::string schemeProgram_;
    bool schemesLoaded_ = false;
    std::string user_;  // the user this connection serves, once named

    // The installation's job store, opened at the first call that needs it and then kept: the
    // object stays with the database it first used. Raises when the store cannot be opened.
    JobStore& Jobs();

    void RegisterRequestCalls();
    // Binds the connection to User on first use; raises EOleError for another user.
    void RequireUser(const std::string& user);
    // The bound user's job Number; raises EOleError when it is none of theirs.
    void RequireOwnJob(const std::string& number);

    void RegisterJobCalls();
    void RegisterSchemeCalls();
    Variant Queue(const Variant& package, const std::string& kind, const std::string& machine);
    Variant UpdateStatus(Variant& jobNo, const Variant& status, const Variant& when);
    Variant Rights(const Variant& request);
    Variant Records(const std::string& provider);
    Variant Job(const std::string& jobNo);
};

}  // namespace znp::report
